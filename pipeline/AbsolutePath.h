#pragma once

#include <functional>
#include <string>

// A path made absolute when it is added, so that the log and saved lists name the file from
// anywhere. Links are not resolved: the path keeps the names the user gave.
//
// "." components and repeated or trailing "/" are dropped. A ".." drops the component before it
// only when that component is a real folder (not a link): after a link, "link/.." means the
// parent of the link's target, and a lexical drop would name another file. Such a ".." is kept,
// so the result always names what the system would open for the path as given. A path that is
// empty stays empty.
std::string AbsolutePath(const std::string& path);

// The same against another working folder (absolute), the file system telling about links.
std::string AbsolutePath(const std::string& path, const std::string& workingFolder);
// The pure form: workingFolder is absolute; isRealFolder(prefix) tells whether an absolute
// prefix names a folder that is not a link.
std::string AbsolutePath(const std::string& path, const std::string& workingFolder,
                         const std::function<bool(const std::string&)>& isRealFolder);
