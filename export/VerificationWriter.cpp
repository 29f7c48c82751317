#include "export/VerificationWriter.h"

#include "engine/FileErrors.h"
#include "engine/FileNameEscape.h"
#include "engine/HashResults.h"
#include "texts/ResourceStrings.h"
#include "texts/SystemErrors.h"

#include "SumoraBuild.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

SUMORA_RESOURCESTRING(sNotSupportedVerificationFormat,
                      "uverificationfile.snotsupportedverificationformat",
                      "Not supported verification format (%d)");
SUMORA_RESOURCESTRING(sSfvLineBreak, "uverificationfile.ssfvlinebreak",
                      "%s: an SFV line cannot hold a name with a line break; save a sum file");
SUMORA_RESOURCESTRING(sSfvSemicolon, "uverificationfile.ssfvsemicolon",
                      "%s: an SFV line cannot hold a name that begins with ';', which SFV "
                      "readers take for a comment; save a sum file");
SUMORA_RESOURCESTRING(sSfvTrailingSpace, "uverificationfile.ssfvtrailingspace",
                      "%s: an SFV line cannot hold a name that ends in a space, which SFV "
                      "readers drop; save a sum file");
SUMORA_RESOURCESTRING(sCannotCreateFile, "uverificationfile.scannotcreatefile",
                      "Cannot create file \"%s\": %s");
SUMORA_RESOURCESTRING(sUnableToWriteFile, "uverificationfile.sunabletowritefile",
                      "Unable to write file \"%s\": %s");
SUMORA_RESOURCESTRING(sStreamWriteError, "uverificationfile.sstreamwriteerror",
                      "Stream write error");

// The project has no web site: the version stands where an address would.
const char* const TVerificationWriter::ProgramVersion = SUMORA_VERSION_STRING;

namespace {

// An unbuffered stream onto a file descriptor: every line reaches the file when it is written,
// so a failure is reported at the line that met it, with the system's reason.
class TFileStreamBuf : public std::streambuf {
public:
    explicit TFileStreamBuf(const std::string& path) : Path(path) {
        // Non-blocking, so that a FIFO without a reader fails at once instead of hanging the
        // caller; writes block again as usual.
        Fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                    0666);
        if (Fd < 0)
            throw EFCreateError(FormatText(sCannotCreateFile, {path, SystemErrorText(errno)}));
        const int flags = ::fcntl(Fd, F_GETFL);
        if (flags != -1)
            ::fcntl(Fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    ~TFileStreamBuf() override {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFileStreamBuf(const TFileStreamBuf&) = delete;
    TFileStreamBuf& operator=(const TFileStreamBuf&) = delete;

    // A failed close can be the first report of a failed write (network file systems, quotas).
    void Close() {
        const int fd = Fd;
        Fd = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            Error = errno;
            throw WriteError();
        }
    }

    EWriteError WriteError() const {
        return EWriteError(FormatText(sUnableToWriteFile, {Path, SystemErrorText(Error)}));
    }

    const std::string Path;
    int Error = 0; // errno of the failed write

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize done = 0;
        while (done < n) {
            const ssize_t got = ::write(Fd, s + done, std::size_t(n - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                Error = got < 0 ? errno : EIO;
                break;
            }
            done += got;
        }
        return done;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    int Fd = -1;
};

ETVerificationError unsupportedFormat(TVerificationFormat format) {
    return ETVerificationError(
        FormatText(sNotSupportedVerificationFormat, {std::to_string(int(format))}));
}

// The text after the last '/'. A colon is an ordinary character in a Linux file name, so
// there is no drive part to cut off.
std::string bareFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The components of a full path, "." dropped and ".." taking back the one before.
std::vector<std::string_view> pathParts(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    return parts;
}

// The user's short date and long time, as the C library's locale gives them.
std::string localDateTimeText(std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local))
        return {};
    char text[256];
    const std::size_t n = std::strftime(text, sizeof text, "%x %X", &local);
    return std::string(text, n);
}

} // namespace

void TVerificationWriter::SaveToFile(const std::string& path) const {
    TFileStreamBuf file(path);
    std::ostream stream(&file);
    WriteToStream(stream);
    file.Close();
}

void TVerificationWriter::WriteToStream(std::ostream& stream) const {
    const std::string_view ending = LineEnding();
    if (Layout() == TSumLines::Classic) // HeaderLine refuses an unknown format
        WriteLine(stream, HeaderLine(), ending);
    if (!OnNextFile)
        return;
    const THashFile* entry = nullptr;
    while (OnNextFile(entry))
        WriteLine(stream, EntryLine(*entry), ending);
}

TSumLines TVerificationWriter::Layout() const {
    const THashTypeInfo* info = HashTypeInfo(HashType);
    return Format == vfSUM && info ? info->SumLines : TSumLines::Classic;
}

std::string_view TVerificationWriter::LineEnding() const {
    return Layout() == TSumLines::Classic && LineEnds == TLineEnding::CRLF ? "\r\n" : "\n";
}

std::string TVerificationWriter::HeaderLine(std::time_t when) const {
    if (Format != vfSFV && Format != vfSUM)
        throw unsupportedFormat(Format);
    // A sum file's comment is md5sum's '#', which sha256sum --strict -c passes over; SFV's is
    // ';', which its readers pass over.
    return (Format == vfSUM ? "# " : "; ") +
           FormatText("Generated by %s (%s) on %s",
                      {ProductName, ProgramVersion, localDateTimeText(when)});
}

std::string SfvNameFault(std::string_view name, const std::string& shown) {
    if (name.find_first_of("\r\n") != std::string_view::npos)
        return FormatText(sSfvLineBreak.Text(), {shown});
    if (name.starts_with(';'))
        return FormatText(sSfvSemicolon.Text(), {shown});
    if (name.ends_with(' ') || name.ends_with('\t'))
        return FormatText(sSfvTrailingSpace.Text(), {shown});
    return {};
}

std::string TVerificationWriter::EntryLine(const THashFile& entry) const {
    const THashList hashes = entry.HashesSnapshot();
    const std::string digest = HashType == htNone ? hashes.GetFirst() : hashes.GetHash(HashType);
    const std::string name = !RelativeTo.empty() ? RelativePath(entry.FileName, RelativeTo)
                             : UseFullPath       ? entry.FileName
                                                 : bareFileName(entry.FileName);
    switch (Format) {
    case vfSFV:
        if (const std::string fault = SfvNameFault(name, entry.FileName); !fault.empty())
            throw ETVerificationError(fault);
        return name + " " + digest;
    case vfSUM: {
        // A line break would end the line, and coreutils reads a backslash as an escape.
        const bool escape = FileNameNeedsEscape(name);
        const std::string written = escape ? EscapeFileName(name) : name;
        const THashTypeInfo* info =
            HashTypeInfo(HashType == htNone ? hashes.FirstType() : HashType);
        if (info && info->SumLines == TSumLines::Tagged)
            return (escape ? "\\" : "") + std::string(info->Name) + " (" + written +
                   ") = " + digest;
        return (escape ? "\\" : "") + digest + "  " + written;
    }
    default:
        throw unsupportedFormat(Format);
    }
}

void TVerificationWriter::WriteLine(std::ostream& stream, std::string_view text,
                                    std::string_view ending) {
    std::string line(text);
    line += ending;
    stream.write(line.data(), std::streamsize(line.size()));
    if (stream)
        return;
    if (auto* file = dynamic_cast<TFileStreamBuf*>(stream.rdbuf()); file && file->Error)
        throw file->WriteError();
    throw EWriteError(sStreamWriteError.Text());
}

namespace {

// What a save holds before it writes: enough for the system to take large pieces.
constexpr std::size_t kSaveBuffer = 256 * 1024;

// The folder part of path, with its slash; empty for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Opens a file that did not exist beside real, with the process's umask applied as to any
// file the program creates. -1 with errno set when none could be made.
int createBeside(const std::string& real, std::string& made) {
    const std::string start = folderOf(real) + "." + bareFileName(real) + ".";
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = start + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".part";
        const int fd =
            ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

TVerificationFileSave::TVerificationFileSave(const TVerificationWriter& writer,
                                             const std::string& path)
    : Writer(writer), Target(path), Real(path), Ending(Writer.LineEnding()) {
    if (Writer.Layout() == TSumLines::Classic) // refuses an unknown format before any file
        Buffer = Writer.HeaderLine() + std::string(Ending);
    const auto cannotCreate = [&] {
        return EFCreateError(FormatText(sCannotCreateFile, {Target, SystemErrorText(errno)}));
    };
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) == 0 && S_ISLNK(seen.st_mode)) {
        // The file the link names is replaced; a dangling link gets its file created.
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            Real = resolved;
            std::free(resolved);
        }
    }
    const bool exists = ::stat(Real.c_str(), &seen) == 0;
    if (path.empty() || (exists && !S_ISREG(seen.st_mode))) {
        // As SaveToFile: a FIFO without a reader fails at once instead of hanging the caller.
        Fd = ::open(Real.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                    0666);
        if (Fd < 0)
            throw cannotCreate();
        const int flags = ::fcntl(Fd, F_GETFL);
        if (flags != -1)
            ::fcntl(Fd, F_SETFL, flags & ~O_NONBLOCK);
        return;
    }
    if (exists) {
        // A file the user may not write is not replaced behind its back.
        if (::access(Real.c_str(), W_OK) != 0)
            throw cannotCreate();
        Replaces = true;
        Mode = unsigned(seen.st_mode & 07777);
        Owner = seen.st_uid;
        Group = seen.st_gid;
    }
    Fd = createBeside(Real, Partial);
    if (Fd < 0) {
        Partial.clear();
        // A list the user may write in a folder that takes no new file is written where it
        // is, as it always was: a save that stops half-way then leaves it cut short.
        if (!exists || (errno != EACCES && errno != EPERM))
            throw cannotCreate();
        Replaces = false;
        Fd = ::open(Real.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (Fd < 0)
            throw cannotCreate();
    }
}

TVerificationFileSave::~TVerificationFileSave() {
    if (Fd >= 0)
        ::close(Fd);
    if (!Done && !Partial.empty())
        ::unlink(Partial.c_str());
}

void TVerificationFileSave::Fail(int error) const {
    throw EWriteError(FormatText(sUnableToWriteFile, {Target, SystemErrorText(error)}));
}

void TVerificationFileSave::Flush() {
    std::size_t done = 0;
    while (done < Buffer.size()) {
        const ssize_t got = ::write(Fd, Buffer.data() + done, Buffer.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            Fail(got < 0 ? errno : EIO);
        done += std::size_t(got);
    }
    Buffer.clear();
}

bool TVerificationFileSave::WriteSome(int count) {
    if (Done)
        return false;
    const THashFile* entry = nullptr;
    for (int i = 0; i < count; ++i) {
        if (!Writer.OnNextFile || !Writer.OnNextFile(entry))
            return false;
        Buffer += Writer.EntryLine(*entry);
        Buffer += Ending;
        ++Written;
        if (Buffer.size() >= kSaveBuffer)
            Flush();
    }
    return true;
}

void TVerificationFileSave::Finish() {
    while (WriteSome(4096)) {
    }
    Flush();
    if (!Partial.empty()) {
        if (Replaces) {
            if (::fchmod(Fd, Mode) != 0)
                Fail(errno);
            // Only the superuser may give the file away; anyone else keeps it as their own.
            if ((Owner != ::geteuid() || Group != ::getegid()) && ::fchown(Fd, Owner, Group) != 0 &&
                ::fchown(Fd, uid_t(-1), Group) != 0) {
                // the file stays the user's own, as any file they write
            }
        }
        // Space may be found missing only when the blocks are written.
        if (::fsync(Fd) != 0)
            Fail(errno);
    }
    const int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Fail(errno);
    if (!Partial.empty()) {
        if (::rename(Partial.c_str(), Real.c_str()) != 0)
            Fail(errno);
        // The new name itself reaches the disk with its folder.
        const std::string folder = folderOf(Real);
        const int dir =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            if (::fsync(dir) != 0) {
                // the file is in place; only a crash could still lose its new name
            }
            ::close(dir);
        }
    }
    Done = true;
}

std::string RelativePath(const std::string& path, const std::string& folder) {
    if (path.empty() || path[0] != '/' || folder.empty() || folder[0] != '/')
        return path;
    const auto target = pathParts(path);
    const auto base = pathParts(folder);
    std::size_t common = 0;
    while (common < target.size() && common < base.size() && target[common] == base[common])
        ++common;
    std::string relative;
    for (std::size_t i = common; i < base.size(); ++i)
        relative += "../";
    for (std::size_t i = common; i < target.size(); ++i) {
        relative += target[i];
        if (i + 1 < target.size())
            relative += '/';
    }
    return relative.empty() ? "." : relative;
}

bool AppendToListFile(int fd, long long size, std::string_view text, int& error) {
    std::size_t done = 0;
    error = 0;
    while (done < text.size()) {
        const ssize_t got =
            ::pwrite(fd, text.data() + done, text.size() - done, off_t(size) + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : EIO;
            break;
        }
        done += std::size_t(got);
    }
    // Space may be found missing only when the blocks are written.
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (error == 0)
        return true;
    while (::ftruncate(fd, off_t(size)) != 0 && errno == EINTR) {
    }
    return false;
}
