#pragma once

#include "config/FormLocation.h"
#include "config/ProgramFolder.h"
#include "engine/HashTypes.h"
#include "export/VerificationFormat.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one settings file. Beside the program when it runs from a folder of its own that this user
// can write (the portable use); otherwise, installed under /usr or in a folder it cannot write,
// $XDG_CONFIG_HOME/sumora/Settings.ini (~/.config/sumora/ when that is not set). Decided once.
const std::string& SettingsFileName();
// The rule above on given facts: portable means a writable program folder that is not an
// installed layout. xdgConfigHome counts only when it is an absolute path.
std::string SettingsFileNameFor(bool portable, const std::string& programFolder,
                                const std::string& xdgConfigHome, const std::string& home);

// The settings, named for those who listen to their changes.
enum class TSettingKey {
    UpperCaseHash,
    HashTypes,
    ShownHashTypes,
    SaveLogHashType,
    SaveLogFormat,
    SaveLogFileName,
    SaveLogUseFullPath,
    SaveLogRelativePaths,
    SaveLogLineEnding,
    ToolbarCaptions,
    CompareToAnyHash,
    LanguageCode,
    MainFormLocation,
    LogViewerLocation,
};

// Every setting that outlives a run. Read once at start-up, changed in memory by the windows,
// written once at the end of the run. Only the user-interface thread touches it. The fields are
// read directly; the windows change them only through the setters, which tell the listeners
// which key changed (nothing is told when the value stays the same).
//
// Settings.ini, as written (CR LF line ends, UTF-8, no byte-order mark):
//   [General]   UpperCaseHash, HashTypes, ShownHashTypes, ToolbarCaptions, CompareToAnyHash,
//               LanguageCode
//   [SaveLog]   HashType, VerifyFormat, FileName, UseFullPath, RelativePaths, LineEnding
//   [Location]  MainForm, LogViewer
class TConfig {
public:
    bool UpperCaseHash = false;
    THashTypes HashTypes = ClassicHashTypes(); // ticked
    // The types that have a row in the main window, always the ticked ones among them. A file
    // written before there were more than ten types has no such key and means the ten.
    THashTypes ShownHashTypes = ClassicHashTypes();
    THashType SaveLogHashType = htNone; // 0 is "Auto"
    TVerificationFormat SaveLogFormat = vfSFV;
    std::string SaveLogFileName;
    bool SaveLogUseFullPath = false;
    // Names relative to the list's folder; UseFullPath stays false then, so a file written
    // before these keys, or read by an older build, still means names or full paths.
    bool SaveLogRelativePaths = false;
    // The classic layout's line ends; the newer types' lists always end lines with LF.
    TLineEnding SaveLogLineEnding = TLineEnding::CRLF;
    bool ToolbarCaptions = false;
    bool CompareToAnyHash = false;
    std::string LanguageCode; // empty: nobody chose; start-up then autodetects
    TFormLocation MainFormLocation;
    TFormLocation LogViewerLocation;

    void SetDefaults();

    // Reads the file when it exists as a file; returns false only when it exists but could
    // not be read (the fields then keep what they had).
    bool Load(const std::string& fileName = SettingsFileName());
    // Reads the twelve keys; a missing key leaves its field as it is, except the two location
    // keys, whose absence resets the location. Returns false when the file cannot be read.
    bool LoadFromFile(const std::string& fileName);
    // The reading rules on INI text already in memory.
    void LoadFromText(std::string_view text);

    void Save(const std::string& fileName = SettingsFileName()) const;
    // Writes the whole file anew; sections and keys the program does not know are dropped.
    // The text goes to a temporary file beside the target, which then replaces the target in
    // one rename, so a full disk or a crash never leaves a half-written settings file.
    // A symbolic link is written through only when it leads to a regular file, which keeps
    // its permissions (and its owner, where the user may set it). Nothing is written over a
    // link to anything else, a dangling link, a file that is not regular, or a read-only
    // file (no write permission bit, or one this user may not write).
    // Throws std::system_error on failure, and in each of those cases.
    void SaveToFile(const std::string& fileName) const;
    // Save, with every error swallowed: settings that cannot be written are simply lost.
    bool TrySave(const std::string& fileName = SettingsFileName()) const noexcept;
    // The text that SaveToFile writes.
    std::string ToText() const;

    void SetUpperCaseHash(bool on);
    void SetHashTypes(THashTypes types);
    // Types shown go with their rows: ticks of types no longer shown are dropped (HashTypes
    // is told first). An empty set means the ten.
    void SetShownHashTypes(THashTypes types);
    void SetSaveLogHashType(THashType type);
    void SetSaveLogFormat(TVerificationFormat format);
    void SetSaveLogFileName(const std::string& name);
    void SetSaveLogUseFullPath(bool on);
    void SetSaveLogRelativePaths(bool on);
    void SetSaveLogLineEnding(TLineEnding ending);
    void SetToolbarCaptions(bool on);
    void SetCompareToAnyHash(bool on);
    void SetLanguageCode(const std::string& code);
    void SetMainFormLocation(const TFormLocation& location);
    void SetLogViewerLocation(const TFormLocation& location);

    // Whoever shows a setting listens for changes instead of being called by the window that
    // changes it. Subscribe returns an id for Unsubscribe; Changed calls every listener in the
    // order they subscribed. The listeners are not settings: SetDefaults and Load keep them.
    using TListener = std::function<void(TSettingKey)>;
    int Subscribe(TListener listener);
    void Unsubscribe(int id);
    void Changed(TSettingKey key) const;

private:
    template <class T> void Set(T& field, const T& value, TSettingKey key) {
        if (field == value)
            return;
        field = value;
        Changed(key);
    }

    std::vector<std::pair<int, TListener>> Listeners;
    int NextListener = 1;
};

// Creates the folder a file goes into, with its missing parents, private to the user (0700);
// for the per-user settings folder, which may not exist yet. True when the folder exists after.
bool CreateFileFolder(const std::string& fileName) noexcept;

// The program-wide settings, alive for the whole process.
extern TConfig Config;
