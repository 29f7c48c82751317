/*
 * Holds the job and the windows as global pointers and joins them with callbacks. CreateForms
 * builds the job first because the main, log and verification windows are given it, then the main
 * window, which is passed to the others as they are made. DestroyForms goes the other way, windows
 * before job. The remaining functions connect windows, show them or set up their tables;
 * ChooseHashTypes and ShowNonModal do nothing when their window is null.
 */
#include "ui/Forms.h"

#include "config/Config.h"
#include "pipeline/Queues.h"
#include "session/HashJob.h"
#include "ui/Dialogs.h"
#include "ui/fAbout.h"
#include "ui/fCompare.h"
#include "ui/fCompareFiles.h"
#include "ui/fHashTypes.h"
#include "ui/fLogViewer.h"
#include "ui/fMain.h"
#include "ui/fSaveLog.h"
#include "ui/fSettings.h"
#include "ui/fText.h"
#include "ui/fVerify.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QWidget>

THashJob* HashJob = nullptr;
TFormMain* FormMain = nullptr;
TFormText* FormText = nullptr;
TFormLogViewer* FormLogViewer = nullptr;
TFormAbout* FormAbout = nullptr;
TFormCompare* FormCompare = nullptr;
TFormCompareFiles* FormCompareFiles = nullptr;
TFormSaveLog* FormSaveLog = nullptr;
TFormSettings* FormSettings = nullptr;
TFormHashTypes* FormHashTypes = nullptr;
TFormVerify* FormVerify = nullptr;

void ShowNonModal(QWidget* window) {
    if (!window)
        return;
    // A maximised window skips showNormal, which would shrink it back to its normal size.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void CreateForms(const std::vector<std::string>& arguments) {
    HashJob = new THashJob(FileQueue);
    FormMain = new TFormMain(*HashJob, arguments);
    FormText = new TFormText(FormMain);
    WireText(FormMain, FormText);
    FormLogViewer = new TFormLogViewer(FormMain);
    FormLogViewer->BindActions(FormMain->ActionClearLog, FormMain->ActionSaveLog);
    FormLogViewer->Follow(HashJob);
    FormAbout = new TFormAbout(FormMain);
    FormCompare = new TFormCompare(FormMain);
    FormCompare->SetCompareToAnyHash(Config.CompareToAnyHash);
    // Assigned after the starting value is set, so this handler cannot write that value straight
    // back to the configuration.
    FormCompare->OnCompareToAnyHashChanged = [](bool on) { Config.SetCompareToAnyHash(on); };
    FormCompareFiles = new TFormCompareFiles(FormMain);
    FormSaveLog = new TFormSaveLog(FormMain);
    FormSettings = new TFormSettings(FormMain);
    FormHashTypes = new TFormHashTypes(FormMain);
    FormVerify = new TFormVerify(HashJob, FormMain);
    WireVerification(FormMain, FormVerify);
    // Started last, when the windows are built and joined to it.
    HashJob->Start();
}

void DestroyForms() {
    delete FormMain;
    // Deleting the main window has destroyed its children too, so their pointers are cleared, not
    // deleted a second time.
    FormMain = nullptr;
    FormText = nullptr;
    FormLogViewer = nullptr;
    FormAbout = nullptr;
    FormCompare = nullptr;
    FormCompareFiles = nullptr;
    FormSaveLog = nullptr;
    FormSettings = nullptr;
    FormHashTypes = nullptr;
    FormVerify = nullptr;
    delete HashJob;
    HashJob = nullptr;
}

void WireText(TFormMain* main, TFormText* text) {
    // The lambdas keep plain pointers to the windows, so they must not be called once either
    // window is gone.
    text->OnHashData = [main, text](const QByteArray& bytes) {
        main->HashData(bytes, text->SourceName());
    };
    text->RowsArea = [main] { return main->RowsArea(); };
    // Text is hashed with the main window's rows, so its types are chosen there too.
    QObject::connect(text->HashTypesButton, &QPushButton::clicked, main->ActionHashTypes,
                     &QAction::trigger);
}

void ChooseHashTypes() {
    if (!FormHashTypes)
        return;
    FormHashTypes->SetChosen(Config.ShownHashTypes);
    // Cancelling leaves the setting as it was, and the next call loads the dialog from it again.
    if (Dialogs::Exec(FormHashTypes) == QDialog::Accepted)
        Config.SetShownHashTypes(FormHashTypes->Chosen());
}

void WireVerification(TFormMain* main, TFormVerify* verification) {
    main->OnVerify = [verification](const std::vector<std::string>& files) {
        ShowNonModal(verification);
        verification->Verify(files);
    };
}

void SetUpRowView(QTableView* view, int rowPadding) {
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Taken from the font as it is now: a text height of 17 with a padding of 5 gives rows of 22
    // pixels. A later font change needs another call.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + rowPadding);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setHighlightSections(false);
}
