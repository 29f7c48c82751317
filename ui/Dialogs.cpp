/*
 * Shows the program's modal dialogs, or answers them from an installed script. Each function
 * checks the script first and creates a Qt dialog or message box only when there is none. The one
 * Script pointer is shared by all of them, and answers are taken from the front of its queue, so a
 * test has to queue them in the order in which the dialogs come up.
 */
#include "ui/Dialogs.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace Dialogs {

namespace {
TScript* Script = nullptr;

// Returns whether a script is installed, not whether it had an answer. Without a fitting answer
// the argument stays untouched, so callers must preset it to the cancelled value. An answer of
// another type stays at the front and holds back those behind it until a call that takes its type.
template <class T> bool scripted(T& answer) {
    if (!Script)
        return false;
    if (!Script->Answers.empty() && std::holds_alternative<T>(Script->Answers.front())) {
        answer = std::get<T>(Script->Answers.front());
        Script->Answers.pop_front();
    }
    return true; // a script never lets a real dialog open; unanswered means cancelled
}
// Paths answer a dialog that gives URLs as well.
bool scriptedUrls(QList<QUrl>& answer) {
    if (Script && !Script->Answers.empty() &&
        std::holds_alternative<QStringList>(Script->Answers.front())) {
        // The loop reads the list inside the queue, so it is popped only afterwards. An empty list
        // adds no URL, which callers see as cancelled.
        for (const QString& path : std::get<QStringList>(Script->Answers.front()))
            answer << QUrl::fromLocalFile(path);
        Script->Answers.pop_front();
        return true;
    }
    return scripted(answer);
}
} // namespace

// Only the pointer is kept: the script must live until another script or nullptr is installed.
void UseScript(TScript* script) {
    Script = script;
}

QList<QUrl> GetOpenFileUrls(QWidget* parent, const QString& title, const QString& filter) {
    QList<QUrl> files;
    if (scriptedUrls(files))
        return files;
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setViewMode(QFileDialog::Detail);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedUrls() : QList<QUrl>();
}

QList<QUrl> GetExistingDirectoryUrls(QWidget* parent, const QString& title) {
    QList<QUrl> folders;
    if (scriptedUrls(folders))
        return folders;
    // The platform's folder dialogs pick one folder; Qt's own can be told to take several.
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Finds the views of Qt's own dialog, which is why the native one has to be ruled out first.
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedUrls() : QList<QUrl>();
}

QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter) {
    QStringList answer;
    // An empty list gives an empty name here, the same as cancelling.
    if (scripted(answer))
        return answer.value(0);
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void Message(QWidget* parent, TMessageKind kind, const QString& text) {
    // Recorded before the line breaks are changed, so Shown holds the text with its CR LF.
    if (Script) {
        Script->Shown << text;
        return;
    }
    // The program's texts break lines with CR LF; on screen a line feed does it.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    switch (kind) {
    case TMessageKind::Information:
        QMessageBox::information(parent, QString(), shown);
        break;
    case TMessageKind::Warning:
        QMessageBox::warning(parent, QString(), shown);
        break;
    case TMessageKind::Error:
        QMessageBox::critical(parent, QString(), shown);
        break;
    }
}

bool Ask(QWidget* parent, const QString& text) {
    // Stays No when the script has no int at the front of its queue.
    int answer = QMessageBox::No;
    if (Script) {
        Script->Shown << text;
        scripted(answer);
        return answer == QMessageBox::Yes;
    }
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // No is the default button, and closing the box without choosing counts as No too.
    return QMessageBox::warning(parent, QString(), shown, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

// Under a script the dialog is never run, so its widgets keep the state the caller gave them. The
// scripted int is returned unchecked and may be a custom result code.
int Exec(QDialog* dialog) {
    int result = QDialog::Rejected;
    if (scripted(result))
        return result;
    return dialog->exec();
}

} // namespace Dialogs
