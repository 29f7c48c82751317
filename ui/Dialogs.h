#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <variant>

class QDialog;
class QWidget;

// Every modal dialog and message box of the program goes through here, so that a test can
// answer it in advance instead of leaving a window waiting for a user.
namespace Dialogs {

enum class TMessageKind { Information, Warning, Error };

// Files chosen in the open dialog, as URLs: a platform dialog hands over names that are not
// UTF-8 intact that way (PathFromUrl). Empty when cancelled.
QList<QUrl> GetOpenFileUrls(QWidget* parent, const QString& title, const QString& filter);
// Folders chosen in the folder dialog (several may be chosen); empty when cancelled.
QList<QUrl> GetExistingDirectoryUrls(QWidget* parent, const QString& title);
// The full path of the file chosen in the save dialog; empty when cancelled. No default
// extension is added, and choosing an existing file asks no question.
QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter);
// A message box with one OK button.
void Message(QWidget* parent, TMessageKind kind, const QString& text);
// A warning that asks: true for Yes. Scripted by an int (QMessageBox::Yes or No), recorded in
// Shown; unanswered means No.
bool Ask(QWidget* parent, const QString& text);
// Runs a dialog modally; returns its result code.
int Exec(QDialog* dialog);

// Test seam: answers queued here are used, in order, instead of showing anything.
// A QStringList answers a file or folder dialog (its first entry a save dialog; an empty
// list cancels), a QList<QUrl> answers an open or folder dialog with URLs as the platform
// gives them, an int answers Exec, and every message
// box is recorded in Shown (and needs no answer).
struct TScript {
    std::deque<std::variant<QStringList, int, QList<QUrl>>> Answers;
    QStringList Shown;
};
// Installs a script (nullptr: real dialogs again).
void UseScript(TScript* script);

} // namespace Dialogs
