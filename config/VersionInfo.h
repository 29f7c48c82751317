#pragma once

#include <cstdint>
#include <string>

// The four file-version numbers: major.minor.release.build.
struct TFileVersion {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;

    friend bool operator==(const TFileVersion&, const TFileVersion&) = default;
};

// The version numbers the build recorded in the program (from the CMake project version);
// Linux executables carry no version resource, so the build is where they come from.
class TVersionInfo {
public:
    TVersionInfo();
    virtual ~TVersionInfo() = default;
    const TFileVersion& FixedFileInfo() const { return Version; }

private:
    TFileVersion Version;
};

// The running program's file version.
TFileVersion ReadFileVersion();

// "major.minor", then ".release" when release or build is not zero, then ".build Beta" when
// build is not zero: 3.2, 3.2.1, 3.2.0.7 Beta.
std::string FormatVersionText(const TFileVersion& v);
// The running program's version text; the numbers are read once and kept.
const std::string& VersionText();

struct TReleaseDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
};

// The release date fixed when the program was built, not the date of the file.
TReleaseDate ReleaseDate();
// Always "YYYY-MM-DD", whatever the locale.
std::string ReleaseDateText();
std::string FormatReleaseDate(const TReleaseDate& d);
