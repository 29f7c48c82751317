#include "export/ChecksumFile.h"

#include "engine/FileProperties.h"
#include "export/VerificationWriter.h"
#include "texts/ResourceStrings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

SUMORA_RESOURCESTRING(sNameMismatch, "uchecksumfile.snamemismatch",
                      "%s: its name says %s, but it holds digests of another length; those lines "
                      "were not checked");

// How one line reads in each form.
struct TChecksumLineReading {
    bool Sum = false, Tag = false, Sfv = false;
    // The ' ' or '*' after a sum line's digest and its space, taken as md5sum's mark of text
    // or binary mode; 0 when the name follows the space at once.
    char Mark = 0;
    TChecksumEntry AsSum, AsSfv;
};

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string lowerText(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = lowerAscii(c);
    return r;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool allHex(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!isHex(c))
            return false;
    return true;
}

// Undoes the escaped form; false on an escape coreutils does not write.
bool unescapeName(std::string_view s, std::string& name) {
    name.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            name += s[i];
            continue;
        }
        if (++i == s.size())
            return false;
        switch (s[i]) {
        case '\\':
            name += '\\';
            break;
        case 'n':
            name += '\n';
            break;
        case 'r':
            name += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

bool isWhite(char c) {
    return c == ' ' || c == '\t';
}

struct TTagParts {
    std::string_view Tag, Name, Digest;
};

// "TYPE (name) = digest", rhash pads TYPE with spaces; openssl writes "TYPE(name)= digest".
// Any TYPE: a tag of a type we do not know is still no SFV line.
bool splitTag(std::string_view line, TTagParts& parts) {
    std::size_t i = 0;
    while (i < line.size() && line[i] != ' ' && line[i] != '(')
        ++i;
    parts.Tag = line.substr(0, i);
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (parts.Tag.empty() || i == line.size() || line[i] != '(')
        return false;
    const std::size_t nameStart = i + 1;
    // The name may hold ") = " itself: the digest follows the last one.
    const std::size_t close = line.rfind(')');
    if (close == std::string_view::npos || close < nameStart)
        return false;
    std::size_t j = close + 1;
    while (j < line.size() && line[j] == ' ')
        ++j;
    if (j == line.size() || line[j] != '=')
        return false;
    ++j;
    while (j < line.size() && line[j] == ' ')
        ++j;
    parts.Name = line.substr(nameStart, close - nameStart);
    parts.Digest = line.substr(j);
    return allHex(parts.Digest);
}

// The tag a line was split into (splitTag), if it is one of a type we know.
bool parseTag(const TTagParts& parts, TChecksumEntry& entry) {
    const THashType type = HashTypeFromTag(parts.Tag);
    if (type == htNone || parts.Digest.size() != std::size_t(HashTypeInfo(type)->DigestBytes) * 2)
        return false;
    entry.Name = std::string(parts.Name);
    entry.Digest = std::string(parts.Digest);
    entry.Types = HashTypeBit(type);
    entry.Syntax = TChecksumSyntax::BSD;
    return !entry.Name.empty();
}

// "digest  name" and "digest *name"; as md5sum, also "digest name" and a tab for the space.
// afterNul: a NUL cut the line here. md5sum reads a line as a C string but measures it whole,
// so the NUL counts as a byte when it looks for a mark, and the name ends there.
bool parseGnu(std::string_view line, THashType fileType, bool afterNul, TChecksumEntry& entry,
              char& mark) {
    // xxhsum 0.8.2 and later mark an XXH3 digest so, since sixteen digits alone are XXH64 to it.
    const std::size_t start = line.starts_with("XXH3_") ? 5 : 0;
    std::size_t n = start;
    while (n < line.size() && isHex(line[n]))
        ++n;
    const THashTypes byLength = start == 0        ? HashTypesOfDigestLength(n)
                                : n - start == 16 ? HashTypeBit(htXXH3)
                                                  : 0;
    const std::size_t size = line.size() + (afterNul ? 1 : 0);
    if (byLength == 0 || n + 1 >= size || !isWhite(line[n]))
        return false;
    std::size_t name = n + 1;
    // The mark of text or binary mode, unless it is all that is left.
    mark = 0;
    if (size - name > 1 && (line[name] == ' ' || line[name] == '*'))
        mark = line[name++];
    entry.Name = std::string(line.substr(std::min(name, line.size())));
    entry.Digest = std::string(line.substr(start, n - start));
    // The file's extension decides, unless the digest cannot be of that type.
    entry.TypeFromLength = start == 0 && !HasHashType(byLength, fileType);
    entry.Types = entry.TypeFromLength || start != 0 ? byLength : HashTypeBit(fileType);
    entry.Syntax = TChecksumSyntax::GNU;
    return true;
}

// "name CRC32", the name may hold spaces. Our writer lays out every type this way, so a digest
// of another length is of a type of that length. Eight digits are CRC32 or, as rhash --crc32c
// writes them, CRC32C: both CRCs, so the list says it means one, and either may be its type.
bool parseSfv(std::string_view line, THashType fileType, TChecksumEntry& entry) {
    const std::size_t space = line.rfind(' ');
    if (space == std::string_view::npos)
        return false;
    const std::string_view digest = line.substr(space + 1);
    if (!allHex(digest))
        return false;
    const THashTypes byLength = HashTypesOfDigestLength(digest.size());
    if (byLength == 0)
        return false;
    std::size_t end = space;
    while (end > 0 && line[end - 1] == ' ')
        --end;
    if (end == 0)
        return false;
    entry.Name = std::string(line.substr(0, end));
    entry.Digest = std::string(digest);
    entry.TypeFromLength = false;
    if (HasHashType(byLength, fileType))
        entry.Types = HashTypeBit(fileType);
    else if (digest.size() == 8)
        entry.Types = HashTypeBit(htCRC32) | HashTypeBit(htCRC32C);
    else {
        entry.Types = byLength;
        entry.TypeFromLength = true;
    }
    entry.Syntax = TChecksumSyntax::SFV;
    return true;
}

TChecksumLineReading readLine(std::string_view line, THashType fileType, bool afterNul) {
    TChecksumLineReading r;
    std::string_view rest = line;
    while (!rest.empty() && isWhite(rest.front()))
        rest.remove_prefix(1);
    const bool escaped = rest.starts_with('\\');
    if (escaped)
        rest.remove_prefix(1);
    TTagParts tag;
    const bool tagShaped = splitTag(rest, tag);
    r.Tag = tagShaped && parseTag(tag, r.AsSum);
    r.Sum = r.Tag || parseGnu(rest, fileType, afterNul, r.AsSum, r.Mark);
    if (r.Sum && escaped) {
        std::string name;
        // md5sum finds no name in an escaped line that a NUL cut short.
        r.Sum = unescapeName(r.AsSum.Name, name) && !name.empty();
        r.Tag = r.Tag && r.Sum;
        r.AsSum.Name = std::move(name);
    }
    // A tag's digest ends the line too; only a CRC32 of a known tag could ever be read as SFV
    // there, and a tag of an unknown type ("SHA2-128 (f) = ...") is no SFV line either.
    r.Sfv = !escaped && parseSfv(line, fileType, r.AsSfv) &&
            !(tagShaped && !(r.Tag && r.AsSfv.Digest.size() == 8));
    return r;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

THashType HashTypeFromTag(std::string_view tag) {
    return HashTypeFromAlias(tag);
}

THashType HashTypeFromChecksumFileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    std::string word = lowerText(dot == std::string_view::npos ? name : name.substr(dot + 1));
    // "SHA256SUMS", "x.md5sum"
    for (const char* suffix : {"sums", "sum"})
        if (word.size() > std::string_view(suffix).size() && word.ends_with(suffix)) {
            word.resize(word.size() - std::string_view(suffix).size());
            break;
        }
    return HashTypeFromAlias(word);
}

std::string ChecksumFilePatterns() {
    std::string patterns;
    for (THashType t = htFirst; t <= htLast; ++t)
        for (const char* extension : HashTypeInfo(t)->Extensions)
            if (extension)
                patterns += std::string("*.") + extension + " ";
    return patterns + "*SUMS";
}

THashTypes HashTypesOfDigestLength(std::size_t hexDigits) {
    THashTypes types = 0;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (std::size_t(HashTypeInfo(t)->DigestBytes) * 2 == hexDigits)
            types |= HashTypeBit(t);
    return types;
}

std::string ChecksumNameMismatchText(const std::string& listPath, THashType nameType) {
    return FormatText(sNameMismatch.Text(), {listPath, HashTypeName(nameType)});
}

// ---- The reader ---------------------------------------------------------------------------

TChecksumReader::TChecksumReader(std::string_view listPath, std::string folder,
                                 std::size_t badLinesKept)
    : NameType(HashTypeFromChecksumFileName(listPath)), Folder(std::move(folder)),
      BadLinesKept(badLinesKept) {
    // The name tells the form when it names SFV or a type of sum list ("x.crc32" may be
    // either, so its lines decide).
    const std::size_t slash = listPath.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? listPath : listPath.substr(slash + 1);
    NamedSfv = lowerText(name).ends_with(".sfv");
    LineNameType = NamedSfv ? htNone : NameType;
    if (NamedSfv)
        Form = TForm::SFV;
    else if (NameType != htNone && NameType != htCRC32)
        Form = TForm::Sum;
}

void TChecksumReader::ForceType(THashType type) {
    Forced = type;
    if (type != htNone && type != htCRC32)
        Form = TForm::Sum;
}

void TChecksumReader::Feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string_view piece = bytes.substr(0, lf);
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        if (!AfterNul && !Overlong) {
            // md5sum reads a line as a C string: a NUL ends it.
            const std::size_t nul = piece.find('\0');
            if (nul != std::string_view::npos) {
                piece = piece.substr(0, nul);
                AfterNul = true;
            }
            if (Partial.size() + piece.size() > kMaxLine) {
                Overlong = true;
                // A comment of any length is still a comment.
                const char first = Partial.empty() ? piece.front() : Partial.front();
                OverlongComment = first == '#' || first == ';';
                std::string().swap(Partial);
            } else if (lf != std::string_view::npos && Partial.empty()) {
                Line(piece); // whole in this piece: no copy
                AfterNul = false;
                continue;
            } else {
                Partial.append(piece);
            }
        }
        if (lf == std::string_view::npos)
            break;
        if (Overlong)
            OverlongLine();
        else
            Line(Partial);
        Partial.clear();
        Overlong = AfterNul = false;
    }
}

void TChecksumReader::End() {
    if (Overlong)
        OverlongLine();
    else if (!Partial.empty() || AfterNul)
        Line(Partial);
    Partial.clear();
    Overlong = AfterNul = false;
    if (Form == TForm::Unknown && !Held.empty())
        Decide(TForm::Sum);
}

bool TChecksumReader::Take(TChecksumEntry& entry) {
    if (Entries.empty())
        return false;
    entry = std::move(Entries.front());
    Entries.pop_front();
    return true;
}

void TChecksumReader::OverlongLine() {
    ++Number;
    if (!OverlongComment)
        Bad(Number);
}

void TChecksumReader::Bad(int number) {
    ++BadCount;
    if (BadNumbers.size() < BadLinesKept)
        BadNumbers.push_back(number);
    if (OnBadLine)
        OnBadLine(number);
}

void TChecksumReader::Line(std::string_view line) {
    const int number = ++Number;
    if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
        line.remove_prefix(3);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    // Bytes that a NUL cuts down to nothing are no blank line for md5sum.
    if (line.empty() && AfterNul) {
        Bad(number);
        return;
    }
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == ';' ||
        line.front() == '#') {
        // Ours: "# Generated by Sumora" (";" in SFV, and in sum files of earlier versions).
        constexpr std::string_view kGenerated = " Generated by ";
        if (Number == 1 && line.size() > kGenerated.size() &&
            line.substr(1).starts_with(kGenerated) &&
            line.substr(1 + kGenerated.size()).starts_with(TVerificationWriter::ProductName))
            OurList = true;
        return;
    }
    TChecksumLineReading r = readLine(line, LineNameType, AfterNul);
    if (r.Sum && r.Sfv && !r.Tag) {
        // Either form fits: the list's decides.
        if (Form == TForm::Unknown && Held.size() < kMaxHeld) {
            Held.push_back({number, std::string(line), AfterNul});
            return;
        }
        if (Form == TForm::Unknown)
            Decide(TForm::Sum);
    } else if (Form == TForm::Unknown && (r.Sum || r.Sfv)) {
        Decide(r.Sum ? TForm::Sum : TForm::SFV);
    }
    Emit(number, r, Form);
}

void TChecksumReader::Decide(TForm form) {
    Form = form;
    for (const THeldLine& held : Held) {
        TChecksumLineReading r = readLine(held.Text, LineNameType, held.AfterNul);
        Emit(held.Number, r, form);
    }
    Held.clear();
    Held.shrink_to_fit();
}

void TChecksumReader::Emit(int number, TChecksumLineReading& r, TForm form) {
    if (form == TForm::Sum ? !r.Sum : !r.Sfv) {
        Bad(number);
        return;
    }
    TChecksumEntry& chosen = form == TForm::Sum ? r.AsSum : r.AsSfv;
    if (OnStandardInput && chosen.Name == "-") {
        Bad(number);
        return;
    }
    if (Forced != htNone) {
        if (!HasHashType(chosen.Types, Forced)) {
            Bad(number);
            return;
        }
        chosen.Types = HashTypeBit(Forced);
        chosen.TypeFromLength = false;
    } else if (chosen.TypeFromLength && NameType != htNone &&
               !(chosen.Syntax == TChecksumSyntax::SFV && NamedSfv)) {
        // The name says the type, and a digest of another length cannot be of it: checked
        // by its length it could pass as any type, a CRC among them. ".sfv" tells the form
        // only, which our writer lays out for every type.
        ++NameMismatches;
        Bad(number);
        return;
    }
    if (form == TForm::Sum && chosen.Syntax == TChecksumSyntax::GNU) {
        // As md5sum: the list's first sum line tells whether a mark stands between digest and
        // name; without one, a later line's ' ' or '*' there is the start of its name, and
        // with one, a later line lacking it is improperly formatted.
        if (Marks == TMarks::Unknown)
            Marks = r.Mark != 0 ? TMarks::Always : TMarks::Never;
        else if (Marks == TMarks::Never && r.Mark != 0)
            chosen.Name.insert(chosen.Name.begin(), r.Mark);
        else if (Marks == TMarks::Always && r.Mark == 0) {
            Bad(number);
            return;
        }
    }
    TChecksumEntry& entry = Entries.emplace_back(std::move(chosen));
    entry.Line = number;
    entry.AnyTypeOfLength = entry.Syntax == TChecksumSyntax::SFV || OurList;
    // "-" is standard input to every tool that reads such lists, wherever the list lies.
    // md5sum opens an empty name as it is, which fails; joined to the folder, it would name
    // the folder itself.
    if (entry.Name == "-")
        entry.Path = kStandardInputPath;
    else if (entry.Name.empty() || entry.Name.front() == '/')
        entry.Path = entry.Name;
    else
        entry.Path = Folder + entry.Name;
    if (std::popcount(entry.Types) == 1)
        LastType = THashType(std::countr_zero(entry.Types));
}

TChecksumFile ParseChecksumText(std::string_view text, const std::string& path) {
    TChecksumFile file;
    file.Path = path;
    TChecksumReader reader(path, folderOf(path));
    reader.Feed(text);
    reader.End();
    file.Entries.reserve(reader.Ready());
    TChecksumEntry entry;
    while (reader.Take(entry))
        file.Entries.push_back(std::move(entry));
    file.BadLines = reader.BadLines();
    file.NameType = reader.ListNameType();
    file.NameMismatches = reader.NameMismatchCount();
    return file;
}

// ---- The list file ----------------------------------------------------------------------

namespace {
constexpr std::size_t kReadSize = 65536;
}

TChecksumListFile::~TChecksumListFile() {
    if (Fd >= 0)
        ::close(Fd);
}

bool TChecksumListFile::Open(const std::string& path, int& error) {
    error = 0;
    // Without O_NONBLOCK, opening a FIFO waits for a writer and nothing can stop the wait.
    Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Fd < 0) {
        error = errno;
        return false;
    }
    struct stat st {};
    const bool inFolder = ::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          !path.starts_with("/dev/") && !path.starts_with("/proc/");
    NamesFolder = inFolder ? folderOf(path) : std::string();
    Buffer.resize(kReadSize);
    return true;
}

int TChecksumListFile::Read(TChecksumReader& reader, int waitMs, int& error) {
    pollfd p{Fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready < 0 && errno != EINTR) {
        error = errno;
        return -1;
    }
    if (ready <= 0)
        return 1;
    const ssize_t n = ::read(Fd, Buffer.data(), Buffer.size());
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return 1;
        error = errno;
        return -1;
    }
    if (n == 0) {
        reader.End();
        return 0;
    }
    reader.Feed(std::string_view(Buffer.data(), std::size_t(n)));
    return 1;
}

bool LoadChecksumFile(const std::string& path, TChecksumFile& file, int& error,
                      const std::atomic<bool>* cancel) {
    std::vector<TChecksumEntry> entries;
    const bool read = LoadChecksumFile(path, file, error, cancel, [&](TChecksumEntry&& entry) {
        entries.push_back(std::move(entry));
    });
    file.Entries = std::move(entries);
    return read;
}

bool LoadChecksumFile(const std::string& path, TChecksumFile& file, int& error,
                      const std::atomic<bool>* cancel,
                      const std::function<void(TChecksumEntry&& entry)>& take) {
    TChecksumListFile list;
    if (!list.Open(path, error))
        return false;
    TChecksumReader reader(path, list.Folder());
    file = TChecksumFile();
    file.Path = path;
    TChecksumEntry entry;
    for (;;) {
        if (cancel && cancel->load()) {
            error = ECANCELED;
            return false;
        }
        const int r = list.Read(reader, 100, error);
        while (reader.Take(entry))
            take(std::move(entry));
        if (r < 0)
            return false;
        if (r == 0)
            break;
    }
    file.BadLines = reader.BadLines();
    file.NameType = reader.ListNameType();
    file.NameMismatches = reader.NameMismatchCount();
    return true;
}
