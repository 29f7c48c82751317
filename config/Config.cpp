/*
 * Holds the program's settings in memory and moves them to and from an INI file. Loading goes from
 * file to text to TIniFile to fields; saving goes the other way and ends in a temporary file
 * renamed over the target. Loading assigns the fields directly and tells no listener, while the
 * setters compare, assign and then notify. The default file name is worked out on first use from
 * the program's folder and the environment. Saving does not create the target's folder, so
 * CreateFileFolder has to come first where it may be missing.
 */
#include "config/Config.h"

#include "config/IniFile.h"
#include "config/TextFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

TConfig Config;

namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kSaveLog = "SaveLog";
constexpr const char* kLocation = "Location";

// Empty keeps the default; otherwise only a leading "1" means true ("10" is true, "yes" not).
bool readBool(const TIniFile& ini, const char* section, const char* key, bool def) {
    std::string v = ini.ReadString(section, key, "");
    if (v.empty())
        return def;
    return v.front() == '1';
}

const char* boolText(bool b) {
    return b ? "1" : "0";
}

// Takes the error code from errno, so callers that refuse something without a failed system call
// set errno themselves first.
[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void writeAll(int fd, const std::string& text, const std::string& path) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write() may take only part of the text, so the loop goes on from where it stopped, and a
        // call interrupted by a signal is simply repeated.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so an I/O error is put there for the exception to
            // carry.
            if (n == 0)
                errno = EIO;
            throwErrno("cannot write " + path);
        }
        p += n;
        left -= std::size_t(n);
    }
}

// Works upwards until it meets a folder that exists, then creates the missing ones on the way
// back. Trailing slashes go first, as otherwise the part before the last slash would be the same
// folder again and not its parent.
bool createFolders(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat st {};
    // An empty name means the current folder and counts as there. A name that exists but is no
    // folder gives false.
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) || folder.empty();
    std::size_t slash = folder.rfind('/');
    // A relative name without a slash, or one directly under the root, has no parent to create.
    if (slash != std::string::npos && slash > 0 && !createFolders(folder.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may have made the folder since the stat()
    // above.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // Without a usable HOME the password database is asked. If that fails too, the empty result
    // tells SettingsFileNameFor that there is no home.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

} // namespace

std::string SettingsFileNameFor(bool portable, const std::string& programFolder,
                                const std::string& xdgConfigHome, const std::string& home) {
    // The name is appended without a slash, so programFolder must already end in one.
    if (portable)
        return programFolder + "Settings.ini";
    std::string base;
    if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/')
        base = xdgConfigHome;
    else if (!home.empty())
        base = home + "/.config";
    else
        return programFolder + "Settings.ini"; // nowhere else to go
    // "/home/u/.config/" and "/home/u/.config" thus both give
    // "/home/u/.config/sumora/Settings.ini".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/sumora/Settings.ini";
}

bool CreateFileFolder(const std::string& fileName) noexcept {
    // Building the strings can throw, and an exception leaving a noexcept function would end the
    // program.
    try {
        return createFolders(FolderOfPath(fileName));
    } catch (...) {
        return false;
    }
}

const std::string& SettingsFileName() {
    // The lambda runs on the first call only, so later changes to the environment or to the
    // folder's permissions do not move the file during a run.
    static const std::string name = [] {
        const std::string& folder = ProgramFolder();
        // Root may write anywhere, so the installed layout decides for /usr/bin, not access().
        const bool portable = !IsInstalledLayout(folder) && ::access(folder.c_str(), W_OK) == 0;
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        return SettingsFileNameFor(portable, folder, xdg ? xdg : "", homeFolder());
    }();
    return name;
}

// These values repeat the field initialisers in the class, so a default has to be changed in both
// places. The assignments bypass the setters, so listeners are not told.
void TConfig::SetDefaults() {
    UpperCaseHash = false;
    HashTypes = ClassicHashTypes();
    ShownHashTypes = ClassicHashTypes();
    SaveLogHashType = htNone;
    SaveLogFormat = vfSFV;
    SaveLogFileName.clear();
    SaveLogUseFullPath = false;
    SaveLogRelativePaths = false;
    SaveLogLineEnding = TLineEnding::CRLF;
    ToolbarCaptions = false;
    CompareToAnyHash = false;
    LanguageCode.clear();
    MainFormLocation.Reset();
    LogViewerLocation.Reset();
}

bool TConfig::Load(const std::string& fileName) {
    struct stat st {};
    // A missing file is no error: the fields keep their values. stat() follows links, so a link to
    // a regular file is read, while a folder or a FIFO is never opened.
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    return LoadFromFile(fileName);
}

bool TConfig::LoadFromFile(const std::string& fileName) {
    std::string text;
    if (!ReadTextFile(fileName, text))
        return false;
    LoadFromText(text);
    return true;
}

// Each key is read with the field's present value, in its text form, as the default, which is how
// a missing key leaves its field alone. HashTypes must be read before ShownHashTypes, which is
// completed from it below.
void TConfig::LoadFromText(std::string_view text) {
    TIniFile ini;
    ini.Parse(text);
    UpperCaseHash = readBool(ini, kGeneral, "UpperCaseHash", UpperCaseHash);
    HashTypes =
        HashTypesFromText(ini.ReadString(kGeneral, "HashTypes", HashTypesToText(HashTypes)));
    ShownHashTypes = HashTypesFromText(ini.ReadString(kGeneral, "ShownHashTypes",
                                                      HashTypesToText(ShownHashTypes))) &
                     AllHashTypes();
    // A hand-edited file may tick a type without a row: the row appears, the tick is kept.
    if (ShownHashTypes == 0)
        ShownHashTypes = ClassicHashTypes();
    // This follows the test for an empty set, so a file that shows no rows but ticks a type gets
    // the classic rows and that type's.
    ShownHashTypes |= HashTypes;
    ToolbarCaptions = readBool(ini, kGeneral, "ToolbarCaptions", ToolbarCaptions);
    CompareToAnyHash = readBool(ini, kGeneral, "CompareToAnyHash", CompareToAnyHash);
    LanguageCode = ini.ReadString(kGeneral, "LanguageCode", LanguageCode);
    SaveLogHashType =
        HashTypeFromName(ini.ReadString(kSaveLog, "HashType", HashTypeName(SaveLogHashType)));
    SaveLogFormat = VerifyFormatFromName(
        ini.ReadString(kSaveLog, "VerifyFormat", VerifyFormatName(SaveLogFormat)));
    SaveLogFileName = ini.ReadString(kSaveLog, "FileName", SaveLogFileName);
    SaveLogUseFullPath = readBool(ini, kSaveLog, "UseFullPath", SaveLogUseFullPath);
    SaveLogRelativePaths = readBool(ini, kSaveLog, "RelativePaths", SaveLogRelativePaths);
    SaveLogLineEnding = LineEndingFromName(
        ini.ReadString(kSaveLog, "LineEnding", LineEndingName(SaveLogLineEnding)));
    MainFormLocation.FromText(ini.ReadString(kLocation, "MainForm", ""));
    LogViewerLocation.FromText(ini.ReadString(kLocation, "LogViewer", ""));
}

// TIniFile appends sections and keys as they are first written, so the order of these calls is the
// order in the file. The names must match those in LoadFromText.
std::string TConfig::ToText() const {
    TIniFile ini;
    ini.WriteString(kGeneral, "UpperCaseHash", boolText(UpperCaseHash));
    ini.WriteString(kGeneral, "HashTypes", HashTypesToText(HashTypes));
    ini.WriteString(kGeneral, "ShownHashTypes", HashTypesToText(ShownHashTypes));
    ini.WriteString(kGeneral, "ToolbarCaptions", boolText(ToolbarCaptions));
    ini.WriteString(kGeneral, "CompareToAnyHash", boolText(CompareToAnyHash));
    ini.WriteString(kGeneral, "LanguageCode", LanguageCode);
    ini.WriteString(kSaveLog, "HashType", HashTypeName(SaveLogHashType));
    ini.WriteString(kSaveLog, "VerifyFormat", VerifyFormatName(SaveLogFormat));
    ini.WriteString(kSaveLog, "FileName", SaveLogFileName);
    ini.WriteString(kSaveLog, "UseFullPath", boolText(SaveLogUseFullPath));
    ini.WriteString(kSaveLog, "RelativePaths", boolText(SaveLogRelativePaths));
    ini.WriteString(kSaveLog, "LineEnding", LineEndingName(SaveLogLineEnding));
    ini.WriteString(kLocation, "MainForm", MainFormLocation.ToText());
    ini.WriteString(kLocation, "LogViewer", LogViewerLocation.ToText());
    return ini.ToText();
}

void TConfig::Save(const std::string& fileName) const {
    SaveToFile(fileName);
}

void TConfig::SaveToFile(const std::string& fileName) const {
    // The text is made before anything on disk is touched, so a failure here leaves no trace.
    const std::string text = ToText();

    // A link is written through only to a regular file: replacing what a link to a device or
    // a FIFO names would turn a device (even /dev/null, for root) into a settings file. A
    // dangling link, or one to anything else, is left alone.
    std::string target = fileName;
    struct stat lst {};
    if (::lstat(fileName.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        // realpath() allocates the result, which is freed below, and fails on a dangling link.
        // Working on the resolved name keeps the link itself, since the rename would otherwise
        // replace it.
        char* resolved = ::realpath(fileName.c_str(), nullptr);
        if (!resolved)
            throwErrno("cannot follow the link " + fileName);
        target = resolved;
        std::free(resolved);
    }

    // A new file gets 0666 less the umask from open(); a replaced one keeps its permissions.
    struct stat st {};
    const bool replacing = ::lstat(target.c_str(), &st) == 0;
    if (replacing && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        throwErrno("not a regular file: " + target);
    }
    // A file its user made read-only stays as it is, also for root, who could replace it;
    // so does one this user may not write although the folder would let it be replaced.
    if (replacing && ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        errno = EACCES;
        throwErrno("read-only: " + target);
    }

    // The temporary file sits in the target's own folder because rename() cannot move a file
    // between file systems.
    const std::string stem = FolderOfPath(target) + "." + NameWithoutExtension(target) + ".tmp";
    std::string tmp;
    int fd = -1;
    std::random_device random;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = stem + std::to_string(random() % 1000000u);
        // O_EXCL makes open() fail when the name is taken, so no existing file is overwritten.
        // Only that failure is worth another number; with any other error the loop ends at once.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throwErrno("cannot create a file beside " + target);
    try {
        // open() takes the umask off the mode it is given, so the old permissions are set
        // explicitly afterwards.
        if (replacing && ::fchmod(fd, st.st_mode & 07777) != 0)
            throwErrno("cannot set the permissions of " + tmp);
        // The owner too where that is allowed (root writing another user's file); elsewhere
        // the file can only be this user's own.
        if (replacing && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
            (void)!::fchown(fd, st.st_uid, st.st_gid);
        writeAll(fd, text, tmp);
        // The data must reach the disk before the rename, or a crash could leave the new name on
        // an incomplete file.
        if (::fsync(fd) != 0)
            throwErrno("cannot write " + tmp);
        int rc = ::close(fd);
        // Cleared before the result is looked at, so that the handler below does not close the
        // descriptor a second time.
        fd = -1;
        if (rc != 0)
            throwErrno("cannot write " + tmp);
        if (::rename(tmp.c_str(), target.c_str()) != 0)
            throwErrno("cannot replace " + target);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(tmp.c_str());
        // The exception already holds its own copy of the error code, so the clean-up calls cannot
        // change what the caller sees.
        throw;
    }
}

bool TConfig::TrySave(const std::string& fileName) const noexcept {
    try {
        Save(fileName);
        return true;
    } catch (...) {
        return false;
    }
}

// Like the other one-line setters, this goes through Set, which stores the value before it calls
// Changed, so a listener that reads the field finds the new value.
void TConfig::SetUpperCaseHash(bool on) {
    Set(UpperCaseHash, on, TSettingKey::UpperCaseHash);
}
void TConfig::SetHashTypes(THashTypes types) {
    Set(HashTypes, types, TSettingKey::HashTypes);
}
void TConfig::SetShownHashTypes(THashTypes types) {
    types &= AllHashTypes();
    if (types == 0)
        types = ClassicHashTypes();
    // A row added is meant to be computed: it comes ticked. A row hidden loses its tick.
    const THashTypes added = types & ~ShownHashTypes;
    // With rows A and B, A ticked and B and C asked for, C is added, A loses its tick and only C
    // ends up ticked. The added types must be worked out while ShownHashTypes still holds the old
    // rows, and listeners told of HashTypes here still see those.
    SetHashTypes((HashTypes & types) | added);
    Set(ShownHashTypes, types, TSettingKey::ShownHashTypes);
}
void TConfig::SetSaveLogHashType(THashType type) {
    Set(SaveLogHashType, type, TSettingKey::SaveLogHashType);
}
void TConfig::SetSaveLogFormat(TVerificationFormat format) {
    Set(SaveLogFormat, format, TSettingKey::SaveLogFormat);
}
void TConfig::SetSaveLogFileName(const std::string& name) {
    Set(SaveLogFileName, name, TSettingKey::SaveLogFileName);
}
void TConfig::SetSaveLogUseFullPath(bool on) {
    Set(SaveLogUseFullPath, on, TSettingKey::SaveLogUseFullPath);
}
void TConfig::SetSaveLogRelativePaths(bool on) {
    Set(SaveLogRelativePaths, on, TSettingKey::SaveLogRelativePaths);
}
void TConfig::SetSaveLogLineEnding(TLineEnding ending) {
    Set(SaveLogLineEnding, ending, TSettingKey::SaveLogLineEnding);
}
void TConfig::SetToolbarCaptions(bool on) {
    Set(ToolbarCaptions, on, TSettingKey::ToolbarCaptions);
}
void TConfig::SetCompareToAnyHash(bool on) {
    Set(CompareToAnyHash, on, TSettingKey::CompareToAnyHash);
}
void TConfig::SetLanguageCode(const std::string& code) {
    Set(LanguageCode, code, TSettingKey::LanguageCode);
}
void TConfig::SetMainFormLocation(const TFormLocation& location) {
    Set(MainFormLocation, location, TSettingKey::MainFormLocation);
}
void TConfig::SetLogViewerLocation(const TFormLocation& location) {
    Set(LogViewerLocation, location, TSettingKey::LogViewerLocation);
}

int TConfig::Subscribe(TListener listener) {
    // Ids count up from 1 and are not handed out again after Unsubscribe, so an old id cannot
    // remove a later listener.
    Listeners.emplace_back(NextListener, std::move(listener));
    return NextListener++;
}

void TConfig::Unsubscribe(int id) {
    std::erase_if(Listeners, [id](const auto& l) { return l.first == id; });
}

void TConfig::Changed(TSettingKey key) const {
    // A copy, so that a listener may subscribe or unsubscribe while it is told.
    const auto listeners = Listeners;
    // A listener removed during this round is still called from the copy, so whatever it uses must
    // last until the round ends. One added now is first called at the next change.
    for (const auto& l : listeners)
        l.second(key);
}
