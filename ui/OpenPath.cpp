/*
 * Opens a path or address through the desktop's default handler and shows a warning box when that
 * does not work.
 */
#include "ui/OpenPath.h"

#include "texts/ResourceStrings.h"
#include "ui/Dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

SUMORA_RESOURCESTRING(sShellOpenFileError, "ufunctions.sshellopenfileerror",
                      "Could not open the following path:");

bool OpenPath(QWidget* parent, const QString& path) {
    // A path that names a file is opened as a file, never read as an address.
    const QUrl asAddress(path);
    // A one-letter scheme does not count as an address, so "C:/a.txt" is still treated as a file
    // path.
    const bool isAddress =
        !QFileInfo::exists(path) && asAddress.isValid() && asAddress.scheme().size() > 1;
    const QUrl url = isAddress ? asAddress : QUrl::fromLocalFile(path);
    bool opened = false;
    // Text that neither exists as a file nor reads as an address skips the handler and goes
    // straight to the warning.
    if (isAddress || QFileInfo::exists(path))
        opened = QDesktopServices::openUrl(url);
    if (!opened)
        ShowOpenPathError(parent, path);
    return opened;
}

void ShowOpenPathError(QWidget* parent, const QString& path) {
    Dialogs::Message(parent, Dialogs::TMessageKind::Warning,
                     QString::fromStdString(sShellOpenFileError.Text()) +
                         QLatin1String("\r\n\r\n") + path);
}
