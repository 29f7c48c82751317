/*
 * Maps list formats and line endings to and from fixed names, and picks a list's file extension;
 * both format lookups share one table.
 */
#include "export/VerificationFormat.h"

namespace {

// Indexed by the format's number, so the order must follow the enum, and raising vfLast needs a
// name added here.
constexpr const char* kNames[] = {"", "SFV", "SUM"};

} // namespace

std::string VerifyFormatName(TVerificationFormat format) {
    // Keeps a cast, out-of-range number from indexing outside kNames.
    if (format < vfFirst || format > vfLast)
        return {};
    return kNames[format];
}

TVerificationFormat VerifyFormatFromName(std::string_view name) {
    for (int f = vfFirst; f <= vfLast; ++f)
        if (name == kNames[f])
            return TVerificationFormat(f);
    return vfNone;
}

std::string VerificationFileExtension(TVerificationFormat format, THashType type) {
    if (format == vfSFV)
        return "sfv";
    const std::string extension = HashTypeExtension(type);
    return extension.empty() ? "sum" : extension;
}

std::string LineEndingName(TLineEnding ending) {
    return ending == TLineEnding::LF ? "LF" : "CRLF";
}

TLineEnding LineEndingFromName(std::string_view name) {
    return name == "LF" ? TLineEnding::LF : TLineEnding::CRLF;
}
