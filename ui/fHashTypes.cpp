/*
 * Lays out a tick box for each hash type and turns the boxes into a bit set and back. Boxes,
 * indexed by type, is the shared state: SetChosen writes it, Chosen reads it, and every toggle
 * runs UpdateOK, which asks Chosen whether anything is left.
 */
#include "ui/fHashTypes.h"

#include "ui/FormTranslator.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormHashTypes::TFormHashTypes(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("FormHashTypes"));
    setWindowTitle(QStringLiteral("Digest Types"));

    auto* label = new QLabel(QStringLiteral("Show a row in the main window for:"), this);
    label->setObjectName(QStringLiteral("Label_Rows"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(2);
    for (THashType t = htFirst; t <= htLast; ++t) {
        // Type names are the same in every language: the box has no key of its own.
        const QString name = QString::fromStdString(HashTypeName(t));
        auto* box = new QCheckBox(name, this);
        // The hyphens are dropped from the object name: a type named SHA-256 gives CheckBoxSHA256.
        box->setObjectName(QStringLiteral("CheckBox") + QString(name).remove(QLatin1Char('-')));
        connect(box, &QCheckBox::toggled, this, &TFormHashTypes::UpdateOK);
        Boxes[std::size_t(t)] = box;
        const bool classic = t <= htLastClassic;
        // Each column counts its rows from 0: htFirst lands in row 0 on the left, htLastClassic +
        // 1 in row 0 on the right.
        const int row = classic ? t - htFirst : t - htLastClassic - 1;
        grid->addWidget(box, row, classic ? 0 : 1);
    }

    DefaultsButton = new QPushButton(QStringLiteral("&Defaults"), this);
    DefaultsButton->setObjectName(QStringLiteral("BB_Defaults"));
    // A dialog's push buttons are auto-default, so Enter would press this one while it has the
    // focus.
    DefaultsButton->setAutoDefault(false);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("BB_OK"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("BB_Cancel"));
    CancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DefaultsButton);
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(label);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(DefaultsButton, &QPushButton::clicked, this, [this] { SetChosen(ClassicHashTypes()); });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(this, "TFormHashTypes");
    // The first ticks wait until here: a toggle runs UpdateOK, which needs OkButton and a full
    // Boxes.
    SetChosen(ClassicHashTypes());
}

THashTypes TFormHashTypes::Chosen() const {
    THashTypes types = 0;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (Boxes[std::size_t(t)]->isChecked())
            types |= HashTypeBit(t);
    return types;
}

void TFormHashTypes::SetChosen(THashTypes types) {
    for (THashType t = htFirst; t <= htLast; ++t)
        Boxes[std::size_t(t)]->setChecked(HasHashType(types, t));
    // Toggles fire only for boxes that change. An empty set given to unticked boxes changes none,
    // and OK would stay enabled without this call.
    UpdateOK();
}

void TFormHashTypes::UpdateOK() {
    OkButton->setEnabled(Chosen() != 0);
}
