#pragma once

#include <string>

// Reads a whole file into text as bytes. False when it cannot be opened or read (a folder,
// no permission, an I/O error); the text is then empty.
bool ReadTextFile(const std::string& fileName, std::string& text);
