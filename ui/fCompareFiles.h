#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class THashFile;

// The digest-by-digest comparison of a finished file with the one hashed before it: the earlier
// is File A, the later File B.
class TFormCompareFiles : public QDialog {
    Q_OBJECT
public:
    explicit TFormCompareFiles(QWidget* mainWindow = nullptr);

    // Shows the dialog with the report; true when the two files match.
    bool Compare(const THashFile& latest, const THashFile& previous);

    bool Matched() const;

private:
    QLineEdit* FileAEdit;
    QLineEdit* FileBEdit;
    QLabel* GoodImage;
    QLabel* BadImage;
    QPlainTextEdit* NotesBox;
};

// The report lines of a comparison, as the dialog shows them.
QStringList CompareFilesReport(const THashFile& fileA, const THashFile& fileB, bool& matched);
