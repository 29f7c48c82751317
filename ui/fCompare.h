#pragma once

#include "engine/HashResults.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

// Checks a digest from elsewhere, pasted from the clipboard when the dialog opens, against a
// digest the main window shows; optionally against every digest it shows.
class TFormCompare : public QDialog {
    Q_OBJECT
public:
    explicit TFormCompare(QWidget* mainWindow = nullptr);

    // Filled by the main window before each call: the digests it shows, one per type.
    THashList HashList;

    // Called by a compare button: shows the dialog (or raises it) and compares.
    void SetCompare(THashType hashType, const QString& digest);

    // The remembered state of the "compare to any" box, read at creation and written back
    // whenever the user changes it.
    void SetCompareToAnyHash(bool on);
    std::function<void(bool)> OnCompareToAnyHashChanged;

    bool Matched() const;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void HandleHashChange();
    void CompareToAnyHashCheckChange();

private:
    void UpdateComparison();

    QLineEdit* YourHashEdit;
    QLineEdit* ComparedHashEdit;
    QLabel* PastedLabel;
    QLabel* HashTypeLabel;
    QLabel* GoodImage;
    QLabel* BadImage;
    QLabel* ResultLabel; // the picture's verdict in words, for every reader
    QCheckBox* CompareToAnyHashCheck;
    THashType CompareHashType = htNone;
    QString CompareHash;
    bool Updating = false;
};

// Trims the characters up to and including the space from both ends, as pasted text needs.
QString TrimControlAndSpace(const QString& text);

// The digest of this type inside pasted text (a list's line, "SHA256: ..." from a web page):
// a hex run of the type's length that is no part of a longer one. Of several, the first that
// the type's name labels (on its line before it, or on the line above), else the first. Empty
// when none fits.
QString FindDigestInText(const QString& text, THashType type);
