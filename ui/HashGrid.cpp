#include "ui/HashGrid.h"

#include "ui/Images.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace {

QToolButton* flatButton(QWidget* parent, const QString& name, int image, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(Images::Icon(image));
    b->setAutoRaise(true);
    b->setStatusTip(QString::fromUtf8(hint));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

THashGrid::THashGrid(QMenu* hashTypesMenu, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HashGrid"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 4, 16, 4);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    QFont digestFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digestFont.setPixelSize(13);
    for (THashType t = htFirst; t <= htLastClassic; ++t) {
        const QString suffix = QLatin1String(HashTypeInfo(t)->ShortName);
        THashTypeRow& row = Rows[std::size_t(t)];
        row.SelectButton =
            flatButton(this, "SB_Select" + suffix, Images::SelectOne, "Keep only this type");
        row.SelectButton->setFixedSize(16, 24);
        row.SelectButton->setFocusPolicy(Qt::TabFocus);
        row.CheckBox = new QCheckBox(suffix, this);
        row.CheckBox->setObjectName("CheckBox" + suffix);
        QFont boxFont = row.CheckBox->font();
        boxFont.setPixelSize(15);
        row.CheckBox->setFont(boxFont);
        row.CheckBox->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row.CheckBox, &QWidget::customContextMenuRequested, this,
                [box = row.CheckBox, hashTypesMenu](const QPoint& p) {
                    if (hashTypesMenu)
                        hashTypesMenu->popup(box->mapToGlobal(p));
                });
        row.Edit = new QLineEdit(this);
        row.Edit->setObjectName("Edit" + suffix);
        row.Edit->setReadOnly(true);
        row.Edit->setFont(digestFont);
        row.Edit->setMinimumWidth(280);
        row.CopyButton =
            flatButton(this, "SB_Copy" + suffix, Images::CopyToClipboard, "Copy to clipboard");
        row.CompareButton =
            flatButton(this, "SB_Compare" + suffix, Images::CompareHash, "Compare hash");
        row.CopyButton->setFixedSize(23, 24);
        row.CompareButton->setFixedSize(23, 24);
        // Reachable with Tab, yet a click leaves the focus where it was.
        row.CopyButton->setFocusPolicy(Qt::TabFocus);
        row.CompareButton->setFocusPolicy(Qt::TabFocus);
        grid->addWidget(row.SelectButton, t, 0);
        grid->addWidget(row.CheckBox, t, 1);
        grid->addWidget(row.Edit, t, 2);
        grid->addWidget(row.CopyButton, t, 3);
        grid->addWidget(row.CompareButton, t, 4);
        connect(row.CheckBox, &QCheckBox::toggled, this, [this] {
            if (!Setting)
                emit SelectionChanged(Selected());
        });
        connect(row.SelectButton, &QToolButton::clicked, this,
                [this, t] { SetSelected(HashTypeBit(t)); });
        connect(row.CopyButton, &QToolButton::clicked, this, [this, t] { emit CopyRequested(t); });
        connect(row.CompareButton, &QToolButton::clicked, this,
                [this, t] { emit CompareRequested(t); });
    }
    grid->setColumnStretch(2, 1);
}

THashTypes THashGrid::Selected() const {
    THashTypes types = 0;
    for (THashType t = htFirst; t <= htLastClassic; ++t)
        if (Rows[std::size_t(t)].CheckBox->isChecked())
            types |= HashTypeBit(t);
    return types;
}

void THashGrid::SetSelected(THashTypes types) {
    Setting = true;
    for (THashType t = htFirst; t <= htLastClassic; ++t)
        Rows[std::size_t(t)].CheckBox->setChecked(HasHashType(types, t));
    Setting = false;
    emit SelectionChanged(Selected());
}

void THashGrid::ShowHashes(const THashList& list, bool upper) {
    for (THashType t = htFirst; t <= htLastClassic; ++t) {
        QLineEdit* e = Rows[std::size_t(t)].Edit;
        e->setText(QString::fromStdString(ApplyHashCase(list.GetHash(t), upper)));
        e->setCursorPosition(0); // long digests show their beginning
    }
}

void THashGrid::Recase(bool upper) {
    for (THashType t = htFirst; t <= htLastClassic; ++t) {
        QLineEdit* e = Rows[std::size_t(t)].Edit;
        e->setText(QString::fromStdString(ApplyHashCase(e->text().toStdString(), upper)));
    }
}

void THashGrid::Clear() {
    for (THashType t = htFirst; t <= htLastClassic; ++t)
        Rows[std::size_t(t)].Edit->clear();
}

void THashGrid::FillHashList(THashList& list) const {
    list.Clear();
    for (THashType t = htFirst; t <= htLastClassic; ++t) {
        const THashTypeRow& row = Rows[std::size_t(t)];
        if (row.CheckBox->isChecked() && !row.Edit->text().isEmpty())
            list.SetHash(t, row.Edit->text().toStdString());
    }
}

QString THashGrid::Text(THashType t) const {
    return Rows[std::size_t(t)].Edit->text();
}
