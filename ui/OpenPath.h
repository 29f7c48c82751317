#pragma once

#include <QString>

class QWidget;

// Opens a path or web address with the system's default handler. When that fails, a warning
// box names the path and the result is false.
bool OpenPath(QWidget* parent, const QString& path);

// The warning box of a path that could not be opened.
void ShowOpenPathError(QWidget* parent, const QString& path);
