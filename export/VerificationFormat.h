#pragma once

#include "engine/HashTypes.h"

#include <string>
#include <string_view>

// Layout of a written verification file. The numbers are stored in the settings file, so
// they never change.
enum TVerificationFormat : int {
    vfNone = 0,
    vfSFV = 1,
    vfSUM = 2,
};

constexpr TVerificationFormat vfFirst = vfNone;
constexpr TVerificationFormat vfLast = vfSUM;

// "" for vfNone, "SFV", "SUM"; an out-of-range value gives "". Not translated.
std::string VerifyFormatName(TVerificationFormat format);

// Exact, case-sensitive match against the names, the empty name first; vfNone when nothing
// matches.
TVerificationFormat VerifyFormatFromName(std::string_view name);

// The extension a list of this format and type is saved under, so that its name tells both
// (other tools and the checksum reader go by it): "sfv" for SFV, the type's usual one for a sum
// list ("md5", "sha3-256", "b3"), "sum" for a sum list whose type is not known ("Auto").
std::string VerificationFileExtension(TVerificationFormat format, THashType type);

// The line ends of a list in the classic layout: CR LF as the program always wrote them, or
// LF as the Linux tools write. Stored in the settings file by name.
enum class TLineEnding { CRLF, LF };

// "CRLF", "LF"; not translated.
std::string LineEndingName(TLineEnding ending);
// Exact match against the names; CR LF for anything else, as lists were written before.
TLineEnding LineEndingFromName(std::string_view name);
