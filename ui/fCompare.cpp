/*
 * Compares a digest the user typed or pasted with one handed over by SetCompare, and shows the
 * outcome as a picture and in words. SetCompare stores the type and digest, then opens or raises
 * the dialog; on opening, showEvent fills the input field from the clipboard. Edits, the check box
 * and SetCompare itself all end in UpdateComparison, which works the verdict out afresh from the
 * field, the stored digest and HashList. FindDigestInText serves both the paste and the
 * comparison, so a digest may stand amid other text. HashList has to be filled before a comparison
 * that may look at other types.
 */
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

#include <cctype>
#include <cstring>

SUMORA_RESOURCESTRING(sAutoPastedFromClipboard, "fcompare.sautopastedfromclipboard",
                      "Auto pasted from clipboard");
SUMORA_RESOURCESTRING(sHashesMatch, "fcompare.shashesmatch", "Match");
SUMORA_RESOURCESTRING(sHashesDoNotMatch, "fcompare.shashesdonotmatch", "No match");

// Text made up of such characters alone gives an empty string, as the two ends meet.
QString TrimControlAndSpace(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

namespace {

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Hyphen and underscore count, so "SHA-256" stays one word. The test for codes below 128 also
// keeps the argument of isalnum within its valid range.
bool isWordChar(QChar c) {
    const char16_t u = c.unicode();
    return u < 128 && (std::isalnum(int(u)) || u == '-' || u == '_');
}

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Where the line before the one holding position at begins.
qsizetype previousLineStart(const QString& text, qsizetype at) {
    // Walks back to the start of the current line, over one line break, then to the start of the
    // line above. In "MD5:\nab12" with at = 5 the steps reach 5, 4 and 0. On the first line the
    // result is 0.
    qsizetype i = at;
    while (i > 0 && !isLineBreak(text[i - 1]))
        --i;
    // One break, CR LF counted once.
    if (i > 0 && text[i - 1] == QLatin1Char('\n'))
        --i;
    if (i > 0 && text[i - 1] == QLatin1Char('\r'))
        --i;
    while (i > 0 && !isLineBreak(text[i - 1]))
        --i;
    return i;
}

// Whether a word in text[from, to) names the type: "SHA256:", "SHA-256", "sha256sum", "MD5 (".
bool namesType(const QString& text, qsizetype from, qsizetype to, THashType type) {
    qsizetype i = from;
    while (i < to) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < to && isWordChar(text[end]))
            ++end;
        std::string word = text.mid(i, end - i).toLower().toStdString();
        for (const char* suffix : {"sums", "sum"}) {
            const std::size_t n = std::strlen(suffix);
            // The word must be longer than the suffix, so a bare "sum" is left as it is. "sums" is
            // tried before "sum" and at most one is cut: "sha256sums" becomes "sha256".
            if (word.size() > n && word.compare(word.size() - n, n, suffix) == 0) {
                word.resize(word.size() - n);
                break;
            }
        }
        if (HashTypeFromAlias(word) == type)
            return true;
        i = end;
    }
    return false;
}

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
    YourHashEdit = new QLineEdit(this);
    YourHashEdit->setObjectName(QStringLiteral("EditHashUser"));
    YourHashEdit->setFont(digestFont());
    PastedLabel = new QLabel(this);
    PastedLabel->setObjectName(QStringLiteral("Label_Pasted"));
    auto* label2 = new QLabel(QStringLiteral("Comparing to:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    ComparedHashEdit = new QLineEdit(this);
    ComparedHashEdit->setObjectName(QStringLiteral("EditHashCompare"));
    ComparedHashEdit->setReadOnly(true);
    ComparedHashEdit->setFont(digestFont());
    HashTypeLabel = new QLabel(this);
    HashTypeLabel->setObjectName(QStringLiteral("Label_HashType"));
    for (QLabel* small : {PastedLabel, HashTypeLabel}) {
        QFont f = small->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        small->setFont(f);
        small->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    }
    GoodImage = resultPicture(this, "Image_Good", Images::GoodPicture());
    BadImage = resultPicture(this, "Image_Bad", Images::BadPicture());
    ResultLabel = new QLabel(this);
    ResultLabel->setObjectName(QStringLiteral("Label_Result"));
    QFont bold = ResultLabel->font();
    bold.setBold(true);
    ResultLabel->setFont(bold);
    CompareToAnyHashCheck =
        new QCheckBox(QStringLiteral("Compare to any of the available hash types"), this);
    CompareToAnyHashCheck->setObjectName(QStringLiteral("CB_CompareToAnyHash"));

    auto* pictures = new QStackedLayout;
    // Both pictures lie in the same place, and their visibility decides which is seen.
    pictures->setStackingMode(QStackedLayout::StackAll);
    pictures->addWidget(GoodImage);
    pictures->addWidget(BadImage);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(PastedLabel, 0, 1);
    grid->addWidget(YourHashEdit, 1, 0, 1, 2);
    grid->addWidget(label2, 2, 0);
    grid->addWidget(HashTypeLabel, 2, 1);
    grid->addWidget(ComparedHashEdit, 3, 0, 1, 2);
    grid->addLayout(pictures, 0, 2, 4, 1, Qt::AlignCenter);
    grid->addWidget(ResultLabel, 4, 0, 1, 3);
    grid->addWidget(CompareToAnyHashCheck, 5, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    // The dialog starts out as "no match", which is also what Matched() reads from this picture.
    GoodImage->hide();
    TranslateForm(this, "TFormCompare");
    // A fixed dialog; sized after translation, which may lengthen the captions.
    setFixedSize(sizeHint().expandedTo(QSize(481, 0)));
    // Connected after the setup above, so building and translating the form cannot set off a
    // comparison.
    connect(YourHashEdit, &QLineEdit::textChanged, this, &TFormCompare::HandleHashChange);
    connect(CompareToAnyHashCheck, &QCheckBox::toggled, this,
            &TFormCompare::CompareToAnyHashCheckChange);
}

QString FindDigestInText(const QString& text, THashType type) {
    const THashTypeInfo* info = HashTypeInfo(type);
    if (!info)
        return {};
    // Two hex digits per byte: 16 bytes for MD5 make a run of 32.
    const qsizetype length = qsizetype(info->DigestBytes) * 2;
    qsizetype first = -1;
    for (qsizetype i = 0; i < text.size();) {
        if (!isHexDigit(text[i])) {
            ++i;
            continue;
        }
        // The run is taken to its full extent before its length is checked, so 32 digits inside a
        // SHA256's 64 are not mistaken for an MD5.
        qsizetype end = i;
        while (end < text.size() && isHexDigit(text[end]))
            ++end;
        if (end - i == length) {
            // A labelled run wins at once, while an unlabelled one is only remembered. With two
            // MD5-sized runs, the second after "MD5:" and the first with no label near it, the
            // second is returned.
            if (namesType(text, previousLineStart(text, i), i, type))
                return text.mid(i, length);
            if (first < 0)
                first = i;
        }
        i = end;
    }
    return first < 0 ? QString() : text.mid(first, length);
}

void TFormCompare::SetCompareToAnyHash(bool on) {
    // setChecked emits toggled when the state changes. The flag keeps that from reaching
    // OnCompareToAnyHashChanged, which is meant for the user's own changes; the comparison still
    // runs.
    Updating = true;
    CompareToAnyHashCheck->setChecked(on);
    Updating = false;
}

void TFormCompare::SetCompare(THashType hashType, const QString& digest) {
    // Stored before show(), because showEvent picks the digest out of the clipboard by this type.
    CompareHashType = hashType;
    CompareHash = digest;
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show(); // the paste happens in showEvent, once per opening
    }
    // Needed even after a paste: setting the field to the text it already holds emits no
    // textChanged, and a dialog already open gets no paste at all.
    UpdateComparison();
}

void TFormCompare::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QString clipboard = TrimControlAndSpace(QApplication::clipboard()->text());
    // Text around a digest (a list's line, a web page's) is left behind; text with no digest
    // of the type is pasted whole, as the user may mean another type.
    const QString digest = FindDigestInText(clipboard, CompareHashType);
    const QString pasted = digest.isEmpty() ? clipboard : digest;
    // With nothing to paste, the field keeps its earlier text and only the notice goes.
    if (pasted.isEmpty()) {
        PastedLabel->clear();
        return;
    }
    // This order matters: a changed text runs HandleHashChange, which clears the notice, so the
    // notice is set afterwards.
    YourHashEdit->setText(pasted);
    PastedLabel->setText(QString::fromStdString(sAutoPastedFromClipboard.Text()));
}

void TFormCompare::HandleHashChange() {
    // Once edited, the text is no longer what was pasted.
    PastedLabel->clear();
    UpdateComparison();
}

void TFormCompare::CompareToAnyHashCheckChange() {
    if (!Updating && OnCompareToAnyHashChanged)
        OnCompareToAnyHashChanged(CompareToAnyHashCheck->isChecked());
    UpdateComparison();
}

void TFormCompare::UpdateComparison() {
    const QString typed = TrimControlAndSpace(YourHashEdit->text());
    const QString digest = FindDigestInText(typed, CompareHashType);
    // Without a digest of the requested type the whole trimmed text is compared, which lets
    // FindType below try it against the other types.
    const std::string user = (digest.isEmpty() ? typed : digest).toStdString();
    QString shown = CompareHash;
    QString typeName = !CompareHash.isEmpty() && CompareHashType != htNone
                           ? QString::fromStdString(HashTypeName(CompareHashType))
                           : QString();
    bool match = SameHash(user, CompareHash.toStdString());
    // Other types are tried only when the requested one fails, so a direct match keeps its own
    // type on show.
    if (!match && CompareToAnyHashCheck->isChecked()) {
        THashType found = HashList.FindType(user);
        // A line typed or pasted into the field may hold another type's digest.
        for (THashType t = htFirst; found == htNone && t <= htLast; ++t) {
            // The text is searched again for each type, since each has its own digest length;
            // types without a listed digest are passed over.
            const std::string listed = HashList.GetHash(t);
            if (!listed.empty() && SameHash(FindDigestInText(typed, t).toStdString(), listed))
                found = t;
        }
        if (found != htNone) {
            match = true;
            // Shows the digest that did match: an MD5 typed while a SHA256 was asked for switches
            // both the field and the type name to MD5. CompareHash stays as it was, so the next
            // update starts from the requested type again.
            shown = QString::fromStdString(HashList.GetHash(found));
            typeName = QString::fromStdString(HashTypeName(found));
        }
    }
    ComparedHashEdit->setText(shown);
    HashTypeLabel->setText(typeName);
    GoodImage->setVisible(match);
    BadImage->setVisible(!match);
    const QString verdict =
        QString::fromStdString((match ? sHashesMatch : sHashesDoNotMatch).Text());
    ResultLabel->setText(verdict);
    ResultLabel->setStyleSheet(match ? QStringLiteral("color: darkgreen")
                                     : QStringLiteral("color: darkred"));
    for (QLabel* picture : {GoodImage, BadImage})
        picture->setAccessibleName(verdict);
    // Returns the caret to the input after each comparison, for instance when the check box took
    // the focus.
    if (YourHashEdit->isVisible() && YourHashEdit->isEnabled())
        YourHashEdit->setFocus();
}

bool TFormCompare::Matched() const {
    // isHidden tells whether the picture itself was hidden, not whether it is on screen, so the
    // verdict can still be read while the dialog is closed.
    return !GoodImage->isHidden();
}
