#pragma once

#include "engine/HashTypes.h"
#include "export/VerificationFormat.h"
#include "export/VerificationWriter.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class THashFileList;
class TLogSave;
class TSlicedProgress;

// Chooses how the hash log is saved as a verification file; writes nothing itself.
//
// The main window runs it modally (Dialogs::Exec(FormSaveLog)) for every save. Only when that
// returns QDialog::Accepted does it read SelectedFormat, SelectedHashType, the names' form
// (UseFullPath, UseRelativePaths), LineEnds and TargetPath and hand them to the verification
// writer. Save with a blank or relative target path says so and keeps the dialog open. Save
// stores the choices in Config in either case;
// Cancel, Esc and the close box store nothing, but the controls keep what they showed for the
// next opening.
class TFormSaveLog : public QDialog {
    Q_OBJECT
public:
    explicit TFormSaveLog(QWidget* mainWindow = nullptr);

    // The format number of the selected entry; vfNone when none is selected.
    TVerificationFormat SelectedFormat() const;
    // The hash type number of the selected entry, 0 ("Auto") included; 0 when none is selected.
    THashType SelectedHashType() const;
    bool UseFullPath() const;
    // Names relative to the target's folder.
    bool UseRelativePaths() const;
    // What the box chooses; a newer type's sum list ends its lines with LF whatever it says.
    TLineEnding LineEnds() const;
    // The target path exactly as typed.
    QString TargetPath() const;
    // Why the target path cannot be saved to (blank, or not a full path), or empty.
    QString TargetProblem() const;
    // The types "Auto" writes for the log about to be saved: each file's first digest's.
    void SetAutoTypes(THashTypes types) { AutoTypes = types; }
    // The types every file of the log with digests holds: only those can be chosen, since a
    // list of another type would hold lines without a digest. A choice of another type
    // (remembered from an earlier save) becomes "Auto".
    void SetHeldTypes(THashTypes types);
    // Whether the log's files lie in more than one folder. Then names alone cannot find them:
    // the dialog proposes relative paths in place of names only, and a save with names only
    // asks first.
    void SetSeveralFolders(bool several);
    // The question Save asks for names only of files in several folders; empty otherwise.
    QString NamesOnlyProblem() const;
    // When the target's name tells a type (x.md5, SHA256SUMS) that the list would not hold,
    // the warning that says so; empty otherwise. An SFV list named .sfv is read by its
    // digests' length, so any type fits it.
    QString NameContradiction() const;

    // The path with its extension made to name the format and type, when it is empty or
    // already names a list's ("x.md5" becomes "x.sha256"); other names are left alone.
    static QString ProposedPath(const QString& path, TVerificationFormat format, THashType type);

public slots:
    void SaveButtonClick();
    void BrowseButtonClick();

private:
    void FormCreate();
    void ProposeName();
    // SFV takes eight digits for CRC32, as every SFV reader does: the other types of that
    // length cannot be chosen for it; nor can a type the log does not hold for every file.
    void UpdateTypeChoices();
    // The box has no say where the type's own tools require LF.
    void UpdateLineEndChoice();

    QComboBox* FileFormatCombo;
    QComboBox* HashTypeCombo;
    QRadioButton* FileNameOnlyRadio;
    QRadioButton* FilePathRadio;
    QRadioButton* RelativePathRadio;
    QCheckBox* LfLineEndsCheck;
    QLineEdit* TargetPathEdit;
    QToolButton* BrowseButton;
    QPushButton* SaveButton;
    QPushButton* CancelButton;
    THashTypes AutoTypes = 0;
    bool SeveralFolders = false;
    THashTypes HeldTypes = AllHashTypes();
};

// Shows a save's progress over window (the dialog "ProgressSaveLog", titled title), with the
// busy cursor while it runs.
TSlicedProgress* FollowLogSave(TLogSave* save, QWidget* window, const QString& title);
