#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

// Edits four display settings: digest letter case, toolbar captions, and whether the main
// window's and the log viewer's locations are remembered.
//
// The main window runs it modally (Dialogs::Exec(FormSettings)) and ignores the result. Each
// opening shows the values held in Config. Save stores the boxes into Config and announces the
// change (Config.Changed()), so the main window, which listens, re-cases its digests and shows
// or hides its toolbar captions at once; Cancel, Esc and the close box store nothing.
class TFormSettings : public QDialog {
    Q_OBJECT
public:
    explicit TFormSettings(QWidget* mainWindow = nullptr);

public slots:
    void SaveButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    QGroupBox* OptionsGroup;
    QCheckBox* UpperCaseHashCheck;
    QCheckBox* ShowToolbarCaptionsCheck;
    QCheckBox* RememberMainWindowLocationCheck;
    QCheckBox* RememberLogViewerLocationCheck;
    QPushButton* SaveButton;
    QPushButton* CancelButton;
};
