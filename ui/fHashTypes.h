#pragma once

#include "engine/HashTypes.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QPushButton;

// Chooses which hash types have a row in the main window: a tick box per type of the table,
// the ten that were always there in the left column, the newer ones in the right. It changes
// no setting itself; the caller sets Chosen() before and reads it after an accepted Exec.
class TFormHashTypes : public QDialog {
    Q_OBJECT
public:
    explicit TFormHashTypes(QWidget* mainWindow = nullptr);

    THashTypes Chosen() const;
    void SetChosen(THashTypes types);
    QCheckBox* Box(THashType t) const { return Boxes[std::size_t(t)]; }

    QPushButton* DefaultsButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    // A main window without a single row could show nothing: OK waits for a tick.
    void UpdateOK();

    std::array<QCheckBox*, htLast + 1> Boxes{};
};
