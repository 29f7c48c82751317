#pragma once

// Reading checksum files: SFV, GNU sum files (md5sum and friends, with their escaped form) and
// BSD tags ("TYPE (name) = digest"), detected line by line. Nothing here touches the files the
// lines name; TChecksumVerifier checks them.

#include "engine/HashTypes.h"

#include <string>
#include <string_view>
#include <vector>

// The layout a checksum line was written in.
enum class TChecksumSyntax { SFV, GNU, BSD };

// One line that names a file and its expected digest.
struct TChecksumEntry {
    int Line = 0;     // 1-based line number in the checksum file
    std::string Name; // as the line gives it, unescaped
    std::string Path; // Name, or Name joined to the checksum file's folder when relative
    std::string Digest;
    // The types the digest may be: one from a tag, an SFV line or the file's extension;
    // every type of the digest's length otherwise (32 hex digits fit five).
    THashTypes Types = 0;
    TChecksumSyntax Syntax = TChecksumSyntax::GNU;
};

struct TChecksumFile {
    std::string Path; // of the checksum file itself
    std::vector<TChecksumEntry> Entries;
    std::vector<int> BadLines; // 1-based numbers of the improperly formatted lines
};

// Parses text as the checksum file at path (the path gives the folder for relative names and
// the extension for the type of GNU lines). Blank lines and ';' or '#' comments are skipped;
// any other line that is not a checksum line is counted in BadLines and the rest goes on.
TChecksumFile ParseChecksumText(std::string_view text, const std::string& path);

// Reads and parses the file at path. False, with errno in error, when it cannot be read.
bool LoadChecksumFile(const std::string& path, TChecksumFile& file, int& error);

// The type a GNU line in a file of this name has: "x.sha256", "SHA256SUMS", "x.md5sum"; 0 when
// the name does not tell.
THashType HashTypeFromChecksumFileName(std::string_view path);

// The type named by a BSD tag: our names and the other tools' spellings (SHA256, SHA2-256,
// RMD160, ...), ASCII case ignored; 0 when unknown.
THashType HashTypeFromTag(std::string_view tag);

// Every type whose digest has this many hex digits.
THashTypes HashTypesOfDigestLength(std::size_t hexDigits);
