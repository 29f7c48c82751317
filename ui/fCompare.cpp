#include "ui/fCompare.h"

#include "texts/ResourceStrings.h"
#include "ui/FormTranslator.h"
#include "ui/Images.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>

SUMORA_RESOURCESTRING(sAutoPastedFromClipboard, "fcompare.sautopastedfromclipboard",
                      "Auto pasted from clipboard");
SUMORA_RESOURCESTRING(sHashesMatch, "fcompare.shashesmatch", "Match");
SUMORA_RESOURCESTRING(sHashesDoNotMatch, "fcompare.shashesdonotmatch", "No match");

QString TrimControlAndSpace(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

namespace {

QFont digestFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(13);
    return f;
}

QLabel* resultPicture(QWidget* parent, const char* name, const QPixmap& picture) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(picture);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(56, 82);
    return label;
}

} // namespace

TFormCompare::TFormCompare(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("FormCompare"));
    setWindowTitle(QStringLiteral("Compare Hash"));

    auto* label1 = new QLabel(QStringLiteral("Your hash:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    EditHashUser = new QLineEdit(this);
    EditHashUser->setObjectName(QStringLiteral("EditHashUser"));
    EditHashUser->setFont(digestFont());
    Label_Pasted = new QLabel(this);
    Label_Pasted->setObjectName(QStringLiteral("Label_Pasted"));
    auto* label2 = new QLabel(QStringLiteral("Comparing to:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    EditHashCompare = new QLineEdit(this);
    EditHashCompare->setObjectName(QStringLiteral("EditHashCompare"));
    EditHashCompare->setReadOnly(true);
    EditHashCompare->setFont(digestFont());
    Label_HashType = new QLabel(this);
    Label_HashType->setObjectName(QStringLiteral("Label_HashType"));
    for (QLabel* small : {Label_Pasted, Label_HashType}) {
        QFont f = small->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        small->setFont(f);
        small->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    }
    Image_Good = resultPicture(this, "Image_Good", Images::GoodPicture());
    Image_Bad = resultPicture(this, "Image_Bad", Images::BadPicture());
    Label_Result = new QLabel(this);
    Label_Result->setObjectName(QStringLiteral("Label_Result"));
    QFont bold = Label_Result->font();
    bold.setBold(true);
    Label_Result->setFont(bold);
    CB_CompareToAnyHash =
        new QCheckBox(QStringLiteral("Compare to any of the available hash types"), this);
    CB_CompareToAnyHash->setObjectName(QStringLiteral("CB_CompareToAnyHash"));

    auto* pictures = new QStackedLayout;
    pictures->setStackingMode(QStackedLayout::StackAll);
    pictures->addWidget(Image_Good);
    pictures->addWidget(Image_Bad);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(Label_Pasted, 0, 1);
    grid->addWidget(EditHashUser, 1, 0, 1, 2);
    grid->addWidget(label2, 2, 0);
    grid->addWidget(Label_HashType, 2, 1);
    grid->addWidget(EditHashCompare, 3, 0, 1, 2);
    grid->addLayout(pictures, 0, 2, 4, 1, Qt::AlignCenter);
    grid->addWidget(Label_Result, 4, 0, 1, 3);
    grid->addWidget(CB_CompareToAnyHash, 5, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    Image_Good->hide();
    TranslateForm(this, "TFormCompare");
    // A fixed dialog; sized after translation, which may lengthen the captions.
    setFixedSize(sizeHint().expandedTo(QSize(481, 0)));
    connect(EditHashUser, &QLineEdit::textChanged, this, &TFormCompare::HandleHashChange);
    connect(CB_CompareToAnyHash, &QCheckBox::toggled, this,
            &TFormCompare::CB_CompareToAnyHashChange);
}

void TFormCompare::SetCompareToAnyHash(bool on) {
    Updating = true;
    CB_CompareToAnyHash->setChecked(on);
    Updating = false;
}

void TFormCompare::SetCompare(THashType hashType, const QString& digest) {
    CompareHashType = hashType;
    CompareHash = digest;
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show(); // the paste happens in showEvent, once per opening
    }
    UpdateComparison();
}

void TFormCompare::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QString pasted = TrimControlAndSpace(QApplication::clipboard()->text());
    if (pasted.isEmpty()) {
        Label_Pasted->clear();
        return;
    }
    EditHashUser->setText(pasted);
    Label_Pasted->setText(QString::fromStdString(sAutoPastedFromClipboard.Text()));
}

void TFormCompare::HandleHashChange() {
    Label_Pasted->clear();
    UpdateComparison();
}

void TFormCompare::CB_CompareToAnyHashChange() {
    if (!Updating && OnCompareToAnyHashChanged)
        OnCompareToAnyHashChanged(CB_CompareToAnyHash->isChecked());
    UpdateComparison();
}

void TFormCompare::UpdateComparison() {
    const std::string user = TrimControlAndSpace(EditHashUser->text()).toStdString();
    QString shown = CompareHash;
    QString typeName = !CompareHash.isEmpty() && CompareHashType != htNone
                           ? QString::fromStdString(HashTypeName(CompareHashType))
                           : QString();
    bool match = SameHash(user, CompareHash.toStdString());
    if (!match && CB_CompareToAnyHash->isChecked()) {
        const THashType found = HashList.FindType(user);
        if (found != htNone) {
            match = true;
            shown = QString::fromStdString(HashList.GetHash(found));
            typeName = QString::fromStdString(HashTypeName(found));
        }
    }
    EditHashCompare->setText(shown);
    Label_HashType->setText(typeName);
    Image_Good->setVisible(match);
    Image_Bad->setVisible(!match);
    const QString verdict =
        QString::fromStdString((match ? sHashesMatch : sHashesDoNotMatch).Text());
    Label_Result->setText(verdict);
    Label_Result->setStyleSheet(match ? QStringLiteral("color: darkgreen")
                                      : QStringLiteral("color: darkred"));
    for (QLabel* picture : {Image_Good, Image_Bad})
        picture->setAccessibleName(verdict);
    if (EditHashUser->isVisible() && EditHashUser->isEnabled())
        EditHashUser->setFocus();
}

bool TFormCompare::Matched() const {
    return !Image_Good->isHidden();
}
