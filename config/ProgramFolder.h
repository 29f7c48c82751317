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

// The folder of the installed data (catalogues, documents) when the program was installed as
// PREFIX/bin/sumora: PREFIX/share/sumora/, found from the program's own folder so that an
// unpacked package works wherever it lies. Pure form: for a program folder ending with "/".
std::string SharedDataFolderFor(const std::string& programFolder);

// A file or folder of the program's data: beside the program when it is there (the portable
// folder, the build folder), else in the shared data folder when it is there, else beside the
// program (so that a message names the place it was looked for first).
std::string DataPath(const std::string& name);
std::string DataPathFor(const std::string& programFolder, const std::string& name);

// True when the program runs from an installed layout: its catalogues are not beside it but
// in the shared data folder.
bool IsInstalledLayout(const std::string& programFolder);
