/*
 * Picks the text for an errno value from two sources: a translatable string registered here, or
 * the C library's own message. Each SUMORA_RESOURCESTRING line runs during static initialization
 * and registers one text, whose value stays English until a catalogue is applied. SystemErrorText
 * maps the number to one of these through its switch and uses the text only if it was really
 * translated. Covering another error takes both a registration and a case.
 */
#include "texts/SystemErrors.h"

#include "texts/ResourceStrings.h"

#include <cerrno>
#include <cstring>

// The English texts are the C library's own in the C locale, so an untranslated run reads as
// every other program on the system.
SUMORA_RESOURCESTRING(sENOENT, "usystemerrors.senoent", "No such file or directory");
SUMORA_RESOURCESTRING(sEACCES, "usystemerrors.seacces", "Permission denied");
SUMORA_RESOURCESTRING(sEPERM, "usystemerrors.seperm", "Operation not permitted");
SUMORA_RESOURCESTRING(sEISDIR, "usystemerrors.seisdir", "Is a directory");
SUMORA_RESOURCESTRING(sENOTDIR, "usystemerrors.senotdir", "Not a directory");
SUMORA_RESOURCESTRING(sEIO, "usystemerrors.seio", "Input/output error");
SUMORA_RESOURCESTRING(sENOSPC, "usystemerrors.senospc", "No space left on device");
SUMORA_RESOURCESTRING(sEROFS, "usystemerrors.serofs", "Read-only file system");
SUMORA_RESOURCESTRING(sELOOP, "usystemerrors.seloop", "Too many levels of symbolic links");
SUMORA_RESOURCESTRING(sENAMETOOLONG, "usystemerrors.senametoolong", "File name too long");
SUMORA_RESOURCESTRING(sEBUSY, "usystemerrors.sebusy", "Device or resource busy");
SUMORA_RESOURCESTRING(sENXIO, "usystemerrors.senxio", "No such device or address");
SUMORA_RESOURCESTRING(sEMFILE, "usystemerrors.semfile", "Too many open files");
SUMORA_RESOURCESTRING(sEDQUOT, "usystemerrors.sedquot", "Disk quota exceeded");
SUMORA_RESOURCESTRING(sEFBIG, "usystemerrors.sefbig", "File too large");

// The translation is recognised by comparing Value with English, so a catalogue entry identical to
// the English text counts as untranslated. For ENOSPC, a Value still reading "No space left on
// device" leads to strerror, and any other wording is returned as it is.
std::string SystemErrorText(int error) {
    const TResourceString* text = nullptr;
    switch (error) {
    case ENOENT:
        text = &sENOENT;
        break;
    case EACCES:
        text = &sEACCES;
        break;
    case EPERM:
        text = &sEPERM;
        break;
    case EISDIR:
        text = &sEISDIR;
        break;
    case ENOTDIR:
        text = &sENOTDIR;
        break;
    case EIO:
        text = &sEIO;
        break;
    case ENOSPC:
        text = &sENOSPC;
        break;
    case EROFS:
        text = &sEROFS;
        break;
    case ELOOP:
        text = &sELOOP;
        break;
    case ENAMETOOLONG:
        text = &sENAMETOOLONG;
        break;
    case EBUSY:
        text = &sEBUSY;
        break;
    case ENXIO:
        text = &sENXIO;
        break;
    case EMFILE:
        text = &sEMFILE;
        break;
    case EDQUOT:
        text = &sEDQUOT;
        break;
    case EFBIG:
        text = &sEFBIG;
        break;
    default:
        break;
    }
    // Untranslated, the system's text: it may be in the system's language.
    if (text && text->Value != text->English)
        return text->Value;
    // Numbers without a case arrive here too, with text still null. The conversion to std::string
    // copies the message at once, which matters because strerror may reuse its buffer on a later
    // call.
    return std::strerror(error);
}
