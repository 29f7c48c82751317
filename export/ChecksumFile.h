#pragma once

// Reading checksum files: SFV, GNU sum files (md5sum and friends, with their escaped form) and
// BSD tags ("TYPE (name) = digest"). Nothing here touches the files the
// lines name; TChecksumVerifier checks them.

#include "engine/HashTypes.h"

#include <atomic>
#include <deque>
#include <functional>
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
    // The types the digest may be: one from a tag, an SFV line of eight digits or the file's
    // extension; every type of the digest's length otherwise (32 hex digits fit several).
    THashTypes Types = 0;
    // Types came from the digest's length alone: no tag, list name or SFV's CRC told them.
    bool TypeFromLength = false;
    // The list may hold any type of that length, costly ones (MD2) too: an SFV line, or a line
    // of a list our own writer made (its comment first), which lays out every type. Other
    // tools' sum lists never hold MD2.
    bool AnyTypeOfLength = false;
    TChecksumSyntax Syntax = TChecksumSyntax::GNU;
};

struct TChecksumFile {
    std::string Path; // of the checksum file itself
    std::vector<TChecksumEntry> Entries;
    std::vector<int> BadLines;   // 1-based numbers of the improperly formatted lines
    THashType NameType = htNone; // the type the list's name tells
    // Lines whose digests are not of NameType's length, left unchecked (among BadLines).
    int NameMismatches = 0;
};

struct TChecksumLineReading;

// Reads a checksum list as it streams in: Feed it pieces of any size, then End; entries come
// out in the list's order. Memory stays bounded whatever the input: a line longer than any path
// and digest is dropped as it streams, and only lines that fit two forms wait, until the list's
// form is known.
//
// A list is either SFV ("name CRC32") or a sum list (md5sum's "digest  name" and BSD tags
// "TYPE (name) = digest", which md5sum mixes). Its name decides when it can ("x.sfv" against
// "x.md5", "SHA256SUMS"), else its first line that fits only one of them, else its first tag;
// lines that fit neither the list's form are improperly formatted. Lines that fit both
// ("900150983cd24fb0d6963f7d28e17f72 352441C2") take the list's form, and a sum list's when
// nothing else tells, as md5sum reads them.
//
// An SFV line's digest is CRC32 when it has eight digits, else of a type of its length, as our
// writer lays out any type. A line whose digest's length contradicts the type the list's name
// tells ("x.md5" holding CRC32 values) is improperly formatted, as the list's own tool has it,
// and counted in NameMismatchCount too, so a caller warns once per list; ".sfv" tells the form,
// not the type.
//
// Lines are read as md5sum reads them: spaces and tabs before the digest or tag are skipped,
// a space or tab ends the digest, a NUL ends the line, and a trailing CR is dropped. Blank
// lines and ';' or '#' comments are skipped. The first sum line read tells whether md5sum's
// mark (' ' or '*') follows the digest's space on every line: without it, what follows the
// space is the name, whatever it starts with; with it, a line lacking it is improperly
// formatted. "XXH3_DIGEST  NAME" (xxhsum 0.8.2) is an XXH3 line; a tag of an unknown type is
// improperly formatted.
class TChecksumReader {
public:
    // Longer than any path written in escaped form plus any digest and tag.
    static constexpr std::size_t kMaxLine = 16384;
    // Lines that fit both forms held back while the form is unknown; past that, the list is
    // taken for a sum list.
    static constexpr std::size_t kMaxHeld = 256;

    // listPath: the list's name, which may tell its form and the type of its sum lines. folder
    // is put before relative names: the list's folder with its '/', or empty for names taken
    // from the current folder. Only the first badLinesKept bad line numbers are kept; all are
    // counted.
    TChecksumReader(std::string_view listPath, std::string folder,
                    std::size_t badLinesKept = std::size_t(-1));

    // Every line's type is this one, whatever the list's name says, as md5sum's lines are MD5:
    // lines of other types or lengths are improperly formatted. Called before the first Feed.
    void ForceType(THashType type);

    // The list is read from standard input ("-c -"): an entry naming "-" would read it a
    // second time, and is improperly formatted, as md5sum has it. Called before the first Feed.
    void ListOnStandardInput() { OnStandardInput = true; }

    void Feed(std::string_view bytes);
    // The list has ended: a last line without line feed and the held lines are read.
    void End();

    // The next entry read, in the list's order; false when none is ready yet.
    bool Take(TChecksumEntry& entry);
    std::size_t Ready() const { return Entries.size(); }

    int LineCount() const { return Number; }
    int BadLineCount() const { return BadCount; }
    // The type the list's name tells, htNone when it tells none.
    THashType ListNameType() const { return NameType; }
    // Lines read so far whose digest length contradicts ListNameType (bad lines).
    int NameMismatchCount() const { return NameMismatches; }
    // Ascending, at most badLinesKept of them.
    const std::vector<int>& BadLines() const { return BadNumbers; }
    // The type of every line: the forced one, else the one the list's name tells.
    THashType LineType() const { return Forced != htNone ? Forced : NameType; }
    // The type the lines are of so far, as cksum names it when it warns: LineType, else that
    // of the last entry read whose line told one type (a tag); htNone while none has.
    THashType TypeSoFar() const { return LineType() != htNone ? LineType() : LastType; }
    // The list's first sum line had one space between digest and name and no mark, so every
    // sum line has: a line written into it must have the same.
    bool OneSpaceSumLines() const { return Marks == TMarks::Never; }

    // Told each improperly formatted line's number as it is found. Lines held until the
    // list's form is known are told late, so numbers may come out of order.
    std::function<void(int line)> OnBadLine;

private:
    enum class TForm { Unknown, SFV, Sum };
    // Whether the list's sum lines put md5sum's mark (' ' or '*') before the name.
    enum class TMarks { Unknown, Always, Never };
    struct THeldLine {
        int Number;
        std::string Text;
        bool AfterNul; // a NUL cut it there
    };
    void Line(std::string_view line);
    void Decide(TForm form);
    void Emit(int number, TChecksumLineReading& reading, TForm form);
    void Bad(int number);
    // A line dropped as it streamed, being longer than kMaxLine, has ended.
    void OverlongLine();

    const THashType NameType;
    bool NamedSfv = false;
    THashType LineNameType = htNone; // NameType, unless it only came from ".sfv"
    THashType Forced = htNone;
    bool OnStandardInput = false;
    const std::string Folder;
    const std::size_t BadLinesKept;
    TForm Form = TForm::Unknown;
    TMarks Marks = TMarks::Unknown;
    THashType LastType = htNone;
    bool OurList = false; // our writer's comment came first
    std::string Partial;  // the line being read
    bool Overlong = false, AfterNul = false;
    bool OverlongComment = false; // the overlong line starts as a comment
    int Number = 0;
    int BadCount = 0;
    int NameMismatches = 0;
    std::vector<int> BadNumbers;
    std::vector<THeldLine> Held;        // lines that fit both forms
    std::deque<TChecksumEntry> Entries; // read, not yet taken
};

// Parses text as the checksum file at path (the path gives the folder for relative names and
// may tell the list's form and type). Every line is read; the bad ones are counted in BadLines.
TChecksumFile ParseChecksumText(std::string_view text, const std::string& path);

// A checksum list opened for reading as it streams: a regular file, or a pipe, FIFO or device.
// Opening never blocks (a FIFO with no writer yet is opened at once, and read once one comes),
// and no read waits longer than it is asked to, so a caller can give up at any time.
class TChecksumListFile {
public:
    TChecksumListFile() = default;
    TChecksumListFile(const TChecksumListFile&) = delete;
    TChecksumListFile& operator=(const TChecksumListFile&) = delete;
    ~TChecksumListFile();

    // False, with errno in error, when the list cannot be opened.
    bool Open(const std::string& path, int& error);
    // Names in a list are relative to its folder ("dir/"), except in a list read from a pipe,
    // FIFO or device (standard input, "<(md5sum x)", /dev/stdin), whose names are relative to
    // the current folder (empty), as the tools that write them to a pipe mean them.
    const std::string& Folder() const { return NamesFolder; }

    // Feeds what can be read within waitMs into reader. 1 when something was fed or the wait
    // ended without data, 0 at the end of the list (reader.End() has been called), -1 on a read
    // error with errno in error.
    int Read(TChecksumReader& reader, int waitMs, int& error);

private:
    int Fd = -1;
    std::string NamesFolder;
    std::vector<char> Buffer;
};

// Reads and parses the whole file at path. False, with errno in error, when it cannot be read,
// and with ECANCELED when cancel was set (looked at while a FIFO waits or a device streams).
bool LoadChecksumFile(const std::string& path, TChecksumFile& file, int& error,
                      const std::atomic<bool>* cancel = nullptr);
// The same, handing each entry to take as it is read instead of keeping it in file.Entries: a
// caller that keeps entries in a form of its own never holds the whole list twice.
bool LoadChecksumFile(const std::string& path, TChecksumFile& file, int& error,
                      const std::atomic<bool>* cancel,
                      const std::function<void(TChecksumEntry&& entry)>& take);

// The type a GNU line in a file of this name has: "x.sha256", "SHA256SUMS", "x.md5sum"; 0 when
// the name does not tell.
THashType HashTypeFromChecksumFileName(std::string_view path);

// The type named by a BSD tag: our names and the other tools' spellings (SHA256, SHA2-256,
// RMD160, ...), ASCII case ignored; 0 when unknown.
THashType HashTypeFromTag(std::string_view tag);

// File-name patterns of checksum lists, for a file dialog: "*.sfv *.md2 ... *SUMS".
std::string ChecksumFilePatterns();

// Every type whose digest has this many hex digits.
THashTypes HashTypesOfDigestLength(std::size_t hexDigits);

// The warning for a list whose digests contradict its name (NameMismatchCount), translated:
// one line, naming the list and the type its name tells.
std::string ChecksumNameMismatchText(const std::string& listPath, THashType nameType);
