#pragma once

#include "engine/Errors.h"
#include "engine/HashTypes.h"
#include "export/VerificationFormat.h"

#include <ctime>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

class THashFile;

// Raised for a format the writer cannot lay out.
class ETVerificationError : public EError {
public:
    using EError::EError;
    const char* ClassName() const noexcept override { return "ETVerificationError"; }
};

// Writes the hash log as an SFV or sum file that other checksum tools read back. It does not
// know the log: it pulls the entries one at a time through OnNextFile, so the caller chooses
// what is written and in which order. The entries are not owned.
//
// Entries may still be filled by the worker while they are written: each digest is read
// through THashFile::HashesSnapshot, so an entry in progress is written without its digest.
class TVerificationWriter {
public:
    // Sets entry to the next log entry and returns true, or returns false when none is left.
    using TNextFileEvent = std::function<bool(const THashFile*& entry)>;

    static constexpr const char* ProductName = "Sumora";
    static constexpr const char* WebAddress = "https://sumora.example.org/";

    // Creates the file or empties an existing one, writes onto it and closes it, also when an
    // error occurs. EFCreateError when it cannot be opened; EWriteError when a write fails,
    // leaving what was written; ETVerificationError for an unsupported Format (the emptied
    // file remains).
    void SaveToFile(const std::string& path) const;
    // The header line, then one line per entry that OnNextFile delivers; with OnNextFile unset
    // only the header.
    void WriteToStream(std::ostream& stream) const;

    // Both without their line ending. ETVerificationError unless Format is vfSFV or vfSUM.
    std::string HeaderLine() const { return HeaderLine(std::time(nullptr)); }
    std::string HeaderLine(std::time_t when) const;
    std::string EntryLine(const THashFile& entry) const;

    // text and the line ending; EWriteError unless every byte was written.
    static void WriteLine(std::ostream& stream, std::string_view text,
                          std::string_view ending = "\r\n");
    // How the list is laid out: a sum list of a newer type as its own tools write it (the
    // type's row), everything else as the program always wrote it: a comment line first, CR LF.
    // "Auto" takes the classic layout; an entry whose first type reads tags gets a tag line.
    TSumLines Layout() const;
    std::string_view LineEnding() const;

    THashType HashType = htNone; // htNone is "Auto": the entry's lowest-numbered digest
    TVerificationFormat Format = vfNone;
    bool UseFullPath = false; // otherwise the bare file name
    TNextFileEvent OnNextFile;
};
