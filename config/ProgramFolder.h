#pragma once

#include <string>

// The folder of the running executable, from its real path, ending with "/". Everything that
// lies beside the program (settings, catalogues, documents) is found from here. Computed on
// first use and kept for the run.
const std::string& ProgramFolder();

// The executable's file name without folder and without its last extension ("sumora").
const std::string& ApplicationName();

// Folder part of a path including its trailing "/", and the name without its last extension;
// the pure halves of the two functions above.
std::string FolderOfPath(const std::string& path);
std::string NameWithoutExtension(const std::string& path);
