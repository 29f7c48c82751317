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
        box->setObjectName(QStringLiteral("CheckBox") + QString(name).remove(QLatin1Char('-')));
        connect(box, &QCheckBox::toggled, this, &TFormHashTypes::UpdateOK);
        Boxes[std::size_t(t)] = box;
        const bool classic = t <= htLastClassic;
        const int row = classic ? t - htFirst : t - htLastClassic - 1;
        grid->addWidget(box, row, classic ? 0 : 1);
    }

    BB_Defaults = new QPushButton(QStringLiteral("&Defaults"), this);
    BB_Defaults->setObjectName(QStringLiteral("BB_Defaults"));
    BB_Defaults->setAutoDefault(false);
    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setDefault(true);
    BB_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BB_Cancel->setObjectName(QStringLiteral("BB_Cancel"));
    BB_Cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BB_Defaults);
    buttons->addStretch(1);
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(label);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(BB_Defaults, &QPushButton::clicked, this, [this] { SetChosen(ClassicHashTypes()); });
    connect(BB_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BB_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(this, "TFormHashTypes");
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
    UpdateOK();
}

void TFormHashTypes::UpdateOK() {
    BB_OK->setEnabled(Chosen() != 0);
}
