#include "export/ChecksumFile.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

struct TAlias {
    const char* Name; // lower case, without '-' or '_'
    THashType Type;
};

// Our names and the other tools' spellings, folded to lower case without separators.
constexpr std::array<TAlias, 17> kAliases{{
    {"crc32", htCRC32},
    {"md2", htMD2},
    {"md4", htMD4},
    {"md5", htMD5},
    {"sha1", htSHA1},
    {"sha256", htSHA256},
    {"sha2256", htSHA256},
    {"sha512", htSHA512},
    {"sha2512", htSHA512},
    {"ripemd128", htRipeMD128},
    {"rmd128", htRipeMD128},
    {"ripemd160", htRipeMD160},
    {"rmd160", htRipeMD160},
    {"ed2k", htED2K},
    {"edonkey", htED2K},
    {"sfv", htCRC32},
    {"crc", htCRC32},
}};

THashType typeFromAlias(std::string_view name) {
    std::string folded;
    for (char c : name)
        if (c != '-' && c != '_')
            folded += lowerAscii(c);
    for (const TAlias& a : kAliases)
        if (folded == a.Name)
            return a.Type;
    return htNone;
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

// "TYPE (name) = digest", rhash pads TYPE with spaces; openssl writes "TYPE(name)= digest".
bool parseTag(std::string_view line, TChecksumEntry& entry) {
    std::size_t i = 0;
    while (i < line.size() && line[i] != ' ' && line[i] != '(')
        ++i;
    const std::string_view tag = line.substr(0, i);
    const THashType type = HashTypeFromTag(tag);
    if (type == htNone)
        return false;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i == line.size() || line[i] != '(')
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
    const std::string_view digest = line.substr(j);
    const THashTypeInfo* info = HashTypeInfo(type);
    if (!allHex(digest) || digest.size() != std::size_t(info->DigestBytes) * 2)
        return false;
    entry.Name = std::string(line.substr(nameStart, close - nameStart));
    entry.Digest = std::string(digest);
    entry.Types = HashTypeBit(type);
    entry.Syntax = TChecksumSyntax::BSD;
    return !entry.Name.empty();
}

// "digest  name" or "digest *name"; with oneSpace also "digest name", as coreutils accepts.
bool parseGnu(std::string_view line, THashType fileType, bool oneSpace, TChecksumEntry& entry) {
    std::size_t n = 0;
    while (n < line.size() && isHex(line[n]))
        ++n;
    const THashTypes byLength = HashTypesOfDigestLength(n);
    if (byLength == 0 || n + 1 >= line.size() || line[n] != ' ')
        return false;
    std::size_t name = n + 1;
    if (line[name] == ' ' || line[name] == '*')
        ++name;
    else if (!oneSpace)
        return false;
    entry.Name = std::string(line.substr(name));
    if (entry.Name.empty())
        return false;
    entry.Digest = std::string(line.substr(0, n));
    // The file's extension decides, unless the digest cannot be of that type.
    entry.Types = HasHashType(byLength, fileType) ? HashTypeBit(fileType) : byLength;
    entry.Syntax = TChecksumSyntax::GNU;
    return true;
}

// "name CRC32", the name may hold spaces.
bool parseSfv(std::string_view line, TChecksumEntry& entry) {
    const std::size_t space = line.rfind(' ');
    if (space == std::string_view::npos)
        return false;
    const std::string_view digest = line.substr(space + 1);
    if (digest.size() != 8 || !allHex(digest))
        return false;
    std::size_t end = space;
    while (end > 0 && line[end - 1] == ' ')
        --end;
    if (end == 0)
        return false;
    entry.Name = std::string(line.substr(0, end));
    entry.Digest = std::string(digest);
    entry.Types = HashTypeBit(htCRC32);
    entry.Syntax = TChecksumSyntax::SFV;
    return true;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

THashType HashTypeFromTag(std::string_view tag) {
    return tag.empty() ? htNone : typeFromAlias(tag);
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
    return typeFromAlias(word);
}

THashTypes HashTypesOfDigestLength(std::size_t hexDigits) {
    THashTypes types = 0;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (std::size_t(HashTypeInfo(t)->DigestBytes) * 2 == hexDigits)
            types |= HashTypeBit(t);
    return types;
}

TChecksumFile ParseChecksumText(std::string_view text, const std::string& path) {
    TChecksumFile file;
    file.Path = path;
    const std::string folder = folderOf(path);
    const THashType fileType = HashTypeFromChecksumFileName(path);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == ';' ||
            line.front() == '#')
            continue;
        TChecksumEntry entry;
        entry.Line = number;
        const bool escaped = line.front() == '\\';
        if (escaped)
            line.remove_prefix(1);
        bool ok = line.find('\0') == std::string_view::npos &&
                  (parseGnu(line, fileType, false, entry) || parseTag(line, entry) ||
                   (!escaped && parseSfv(line, entry)) || parseGnu(line, fileType, true, entry));
        if (ok && escaped) {
            std::string name;
            ok = unescapeName(entry.Name, name);
            entry.Name = std::move(name);
        }
        if (!ok) {
            file.BadLines.push_back(number);
            continue;
        }
        entry.Path = entry.Name.front() == '/' ? entry.Name : folder + entry.Name;
        file.Entries.push_back(std::move(entry));
    }
    return file;
}

bool LoadChecksumFile(const std::string& path, TChecksumFile& file, int& error) {
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return false;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    file = ParseChecksumText(text, path);
    return true;
}
