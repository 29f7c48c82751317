/*
 * Turns the version numbers and release date that the build passes as macros into typed values and
 * text. Both are checked by static assertions, so a malformed value stops the build and the
 * run-time code needs no error path. The version passes through TVersionInfo to the formatter and
 * its text is kept; the date text is formatted anew at each call.
 */
#include "config/VersionInfo.h"

#include "SumoraBuild.h"

#include <cstdio>
#include <string_view>

namespace {

// "+ 0" keeps a version part that CMake left empty (a three-part version) compiling as 0.
constexpr long kMajor = SUMORA_VERSION_MAJOR + 0;
constexpr long kMinor = SUMORA_VERSION_MINOR + 0;
constexpr long kRelease = SUMORA_VERSION_RELEASE + 0;
constexpr long kBuild = SUMORA_VERSION_BUILD + 0;
// Tested as long, before the constructor narrows to 16 bits, where 65536 would silently become 0.
static_assert(kMajor >= 0 && kMajor <= 0xFFFF && kMinor >= 0 && kMinor <= 0xFFFF && kRelease >= 0 &&
                  kRelease <= 0xFFFF && kBuild >= 0 && kBuild <= 0xFFFF,
              "each version number must fit in 16 bits");

constexpr bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    // The loop lets an empty text through, so it is refused here.
    return !s.empty();
}

// Expects digits only, as the assertion on kDate ensures: "07" gives 7.
constexpr int number(std::string_view s) {
    int n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

constexpr std::string_view kDate = SUMORA_RELEASE_DATE;
// The length comes first because the indexes and substr calls after it rely on ten characters.
static_assert(kDate.size() == 10 && kDate[4] == '-' && kDate[7] == '-' &&
                  digits(kDate.substr(0, 4)) && digits(kDate.substr(5, 2)) &&
                  digits(kDate.substr(8, 2)),
              "SUMORA_RELEASE_DATE must be YYYY-MM-DD");
constexpr TReleaseDate kReleaseDate{number(kDate.substr(0, 4)), number(kDate.substr(5, 2)),
                                    number(kDate.substr(8, 2))};
static_assert(kReleaseDate.Month >= 1 && kReleaseDate.Month <= 12 && kReleaseDate.Day >= 1 &&
                  kReleaseDate.Day <= 31,
              "SUMORA_RELEASE_DATE is not a date");

} // namespace

TVersionInfo::TVersionInfo()
    : Version{std::uint16_t(kMajor), std::uint16_t(kMinor), std::uint16_t(kRelease),
              std::uint16_t(kBuild)} {}

TFileVersion ReadFileVersion() {
    TVersionInfo info;
    return info.FixedFileInfo();
}

std::string FormatVersionText(const TFileVersion& v) {
    std::string text = std::to_string(v.Major) + "." + std::to_string(v.Minor);
    // A zero release is still written when a build follows, which keeps the build in fourth place.
    if (v.Release != 0 || v.Build != 0)
        text += "." + std::to_string(v.Release);
    if (v.Build != 0)
        text += "." + std::to_string(v.Build) + " Beta";
    return text;
}

const std::string& VersionText() {
    static const std::string text = FormatVersionText(ReadFileVersion());
    return text;
}

TReleaseDate ReleaseDate() {
    return kReleaseDate;
}

std::string FormatReleaseDate(const TReleaseDate& d) {
    char buf[32];
    // Zero padding keeps the width fixed: 2024, 3, 5 gives "2024-03-05".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
    return buf;
}

std::string ReleaseDateText() {
    return FormatReleaseDate(ReleaseDate());
}
