#pragma once

// True when the open file lies on a pseudo file system (procfs, sysfs and their kin), whose
// files are made up as they are read: the size they report says nothing about their content.
bool OnPseudoFileSystem(int fd);
