/*
 * Converts file names between URLs, system bytes and display text, keeping the original bytes
 * where it can.
 */
#include "ui/PathEntry.h"

#include <QFile>

std::string PathFromUrl(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and "%FF" comes out as the
    // single byte 0xFF.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::vector<std::string> PathsFromUrls(const QList<QUrl>& urls) {
    std::vector<std::string> paths;
    for (const QUrl& url : urls)
        if (std::string path = PathFromUrl(url); !path.empty())
            paths.push_back(std::move(path));
    return paths;
}

std::string PathFromText(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

QString PathToText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathOfField(const QString& text, const std::string& shownPath) {
    // Encoding the shown text again would not bring back bytes that decodeName had replaced.
    if (!shownPath.empty() && text == PathToText(shownPath))
        return shownPath;
    return PathFromText(text);
}
