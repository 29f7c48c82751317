#pragma once

#include "engine/HashResults.h"

#include <QWidget>

#include <array>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QToolButton;

// A flat button showing a 16-pixel picture: the picture keeps its full size in a button only a
// little larger (the style's margins shrank it to 10 on the 16-pixel select button), and its
// focus shows as a frame in the highlight colour, where the style's dotted one was hard to see.
QToolButton* NewPictureButton(QWidget* parent);

// The controls of one hash type's row.
struct THashTypeRow {
    QLineEdit* Edit = nullptr;
    QCheckBox* CheckBox = nullptr;
    QToolButton* CopyButton = nullptr;
    QToolButton* CompareButton = nullptr;
    QToolButton* SelectButton = nullptr;
    // The list verdict's icon inside the field, hidden while the row has none.
    QAction* VerdictIcon = nullptr;
};

// The hash-type rows of the main window, one per type of the table and in its order, of which
// the types shown (SetShown, the ten at first) are visible: a select button (keeps only its
// type), a tick box (pop-up menu: the one given), the read-only digest field, and copy and
// compare buttons. A hidden row is never ticked.
// The controls' object names tell the type (CheckBoxMD5, EditMD5, SB_CopyMD5, SB_CompareMD5,
// SB_SelectMD5).
// The grid keeps the digests on screen; what a copy or compare means is its owner's business.
class THashGrid : public QWidget {
    Q_OBJECT
public:
    explicit THashGrid(QMenu* hashTypesMenu, QWidget* parent = nullptr);

    const THashTypeRow& Row(THashType t) const { return Rows[std::size_t(t)]; }

    THashTypes Selected() const;
    // Ticks exactly these types among those shown; SelectionChanged follows once.
    void SetSelected(THashTypes types);
    THashTypes Shown() const { return ShownTypes; }
    // Shows the rows of these types and hides the others, unticking them.
    void SetShown(THashTypes types);

    // Every field shows the list's digest of its type (empty when absent), upper-case or not.
    void ShowHashes(const THashList& list, bool upper);
    void Recase(bool upper);
    void Clear();
    // Marks a row's digest as matching a list or not: green or red text, and an icon in the
    // field, so the colour is not the only sign; the text is the hint (in the status bar), and
    // is announced to screen readers. The next ShowHashes or Clear removes it.
    void ShowListVerdict(THashType t, bool match, const QString& text);
    // The verdict text of a row, empty when it has none.
    QString ListVerdict(THashType t) const;
    // The ticked rows that show a digest.
    void FillHashList(THashList& list) const;
    QString Text(THashType t) const;
    // How many pixels the digest fields lack to show this many digits whole; 0 when none.
    int FieldShortfall(int digits) const;

signals:
    void SelectionChanged(THashTypes types);
    void CopyRequested(THashType t);
    void CompareRequested(THashType t);

private:
    std::array<THashTypeRow, htLast + 1> Rows;
    void ClearVerdicts();

    THashTypes ShownTypes = 0;
    THashTypes Verdicts = 0; // rows marked by ShowListVerdict
    bool Setting = false;
};
