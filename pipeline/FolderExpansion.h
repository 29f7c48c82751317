#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

// What a path names, links followed: a folder, something else that exists, or nothing.
enum class TPathKind { None, File, Folder };

using TPathCallback = std::function<void(const std::string& path)>;
// A folder that could not be listed, or not to its end, with the system's error number.
using TFolderErrorCallback = std::function<void(const std::string& folder, int error)>;

// The kind of path; for None, *error (when given) receives the system's error number.
TPathKind GetPathKind(const std::string& path, int* error = nullptr);

// Hands every file below folder to push the moment it is found, as the folder path with a
// trailing "/" and the entry's name. Each folder is listed once, its names sorted in byte
// order (as `ls` sorts them in the C locale), and gone over twice in that order: first every
// entry that is not a folder (hidden files, FIFOs and devices included: the worker decides what
// it can read), then each sub-folder not hidden by a leading "." is searched the same way,
// depth first. A link to a folder is followed, but each real folder (device and inode) is
// entered at most once, so a link loop ends. A folder that
// cannot be listed, in whole or in part, gives what was read and is named to onError.
// The search ends early, pushing nothing more, once *cancel (when given) is true.
void ExpandFolder(const std::string& folder, const TPathCallback& push,
                  const TFolderErrorCallback& onError = {},
                  const std::atomic<bool>* cancel = nullptr);

// How many names of one folder are held in memory before they are sorted and written out to
// a temporary file ($TMPDIR, else /tmp), to be merged when the folder has been read. Tests set
// it low; it is some hundred thousand.
void SetFolderRunNames(std::size_t names);

// Adding one path: a file is handed to push, a folder expanded as above; returns the kind, so
// that the caller can report None ("File not found").
TPathKind QueuePath(const std::string& path, const TPathCallback& push,
                    const TFolderErrorCallback& onError = {}, int* error = nullptr,
                    const std::atomic<bool>* cancel = nullptr);
