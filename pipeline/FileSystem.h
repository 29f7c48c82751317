#pragma once

#include <cstdint>

// True when the open file lies on a pseudo file system (procfs, sysfs and their kin), whose
// files are made up as they are read: the size they report says nothing about their content.
// dev is the file's device number: the answer is kept for the last device each thread asked
// about, so a tree of small files costs one look per file system, not one per file.
bool OnPseudoFileSystem(int fd, std::uint64_t dev);
