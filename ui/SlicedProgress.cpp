/*
 * Ties a progress dialog and an optional busy cursor to a sliced task's signals: the first
 * Progress builds the dialog, later ones update it, and Finished hides it.
 */
#include "ui/SlicedProgress.h"

#include "session/SlicedTask.h"

#include <QApplication>
#include <QProgressDialog>
#include <QWidget>

TSlicedProgress::TSlicedProgress(TSlicedTask* task, QWidget* window, const QString& objectName,
                                 const QString& title, const QString& cancelText, TLabel label,
                                 bool busyCursor)
    : QObject(task), Task(task), Window(window), Name(objectName), Title(title),
      CancelText(cancelText), Label(std::move(label)) {
    connect(task, &TSlicedTask::Progress, this, &TSlicedProgress::Show);
    connect(task, &TSlicedTask::Finished, this, &TSlicedProgress::End);
    if (busyCursor) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        CursorSet = true;
    }
}

TSlicedProgress::~TSlicedProgress() {
    // The dialog is a child of Window, not of this object, so it is deleted here. If Window has
    // already destroyed it, the QPointer is null and the delete does nothing.
    delete ProgressDialog.data();
    End();
}

void TSlicedProgress::Show(std::int64_t done, std::int64_t total) {
    if (!ProgressDialog) {
        ProgressDialog = new QProgressDialog(Window);
        ProgressDialog->setObjectName(Name);
        ProgressDialog->setWindowModality(Qt::NonModal);
        ProgressDialog->setWindowTitle(Title);
        ProgressDialog->setCancelButtonText(CancelText);
        // With these two left on, the dialog would reset and hide itself on reaching its maximum
        // instead of waiting for End.
        ProgressDialog->setAutoClose(false);
        ProgressDialog->setAutoReset(false);
        ProgressDialog->setMinimumDuration(0);
        ProgressDialog->setRange(0, int(total));
        connect(ProgressDialog, &QProgressDialog::canceled, Task, &TSlicedTask::Cancel);
        ProgressDialog->show();
    }
    ProgressDialog->setLabelText(Label(done, total));
    ProgressDialog->setValue(int(done));
}

void TSlicedProgress::End() {
    if (ProgressDialog)
        ProgressDialog->hide();
    // End can run on Finished and again from the destructor. Override cursors form a stack, so the
    // flag makes sure ours is taken off just once.
    if (CursorSet) {
        QApplication::restoreOverrideCursor();
        CursorSet = false;
    }
}
