#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

// File names travel as the system's bytes from where they enter the window to the worker. A
// QString form replaces bytes that are not UTF-8 (QFile::decodeName cannot give them back), so
// it serves for display only.

// The bytes of a local file URL: percent-decoded from the URL's encoded path, which keeps
// bytes that are not UTF-8 as they came. Empty for anything but a local file.
std::string PathFromUrl(const QUrl& url);
std::vector<std::string> PathsFromUrls(const QList<QUrl>& urls);
// Typed text in the system's encoding.
std::string PathFromText(const QString& text);
// For display.
QString PathToText(const std::string& path);
// The path behind the path field: the bytes of the name the window last put there while the
// field still reads as that name, otherwise the typed text.
std::string PathOfField(const QString& text, const std::string& shownPath);
