/*
 * Shows whether two hashed files agree, with a written report of the digests behind the verdict.
 * Compare opens or raises the dialog, puts the earlier file in as A and the later one as B, and
 * has CompareFilesReport build the lines and set the verdict. The report works on two sets of hash
 * types, the equal and the different, which THashList's Compare fills in. The pictures carry the
 * verdict afterwards, and Matched reads it back from them.
 */
#include "ui/fCompareFiles.h"

#include "engine/HashResults.h"
#include "texts/ResourceStrings.h"
#include "ui/FormTranslator.h"
#include "ui/Images.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedLayout>

SUMORA_RESOURCESTRING(sNumMatchedHashes, "fcomparefiles.snummatchedhashes",
                      "Result: %d out of %d available hashes matched.");
SUMORA_RESOURCESTRING(sMatchingHashes, "fcomparefiles.smatchinghashes", "Matching:");
SUMORA_RESOURCESTRING(sNotMatchingHashes, "fcomparefiles.snotmatchinghashes", "Not matching:");

namespace {
// "CRC32, MD2, MD5": the names with a space after each comma, so a long list reads and wraps.
QString typeList(THashTypes types) {
    QStringList names;
    // Names follow the order of the type enumeration, as do the digest lines of the report, so a
    // list and the lines beneath it run in step.
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(types, t))
            names << QString::fromStdString(HashTypeName(t));
    return names.join(QStringLiteral(", "));
}
} // namespace

// Returns the report one line per element and hands the verdict back through matched, which is
// overwritten whatever it held before. It touches no widget, so it can be used without the dialog.
QStringList CompareFilesReport(const THashFile& fileA, const THashFile& fileB, bool& matched) {
    THashTypes same = 0, different = 0;
    matched = fileA.Hashes.Compare(fileB.Hashes, same, different);
    // The total counts the types in either set, not every type there is: 2 equal and 1 different
    // read "2 out of 3". A type in neither set has no part in the report.
    const int m = HashTypesCount(same), x = HashTypesCount(different);
    auto line = [](THashType t, const THashFile& f) {
        return QStringLiteral("* %1: %2")
            .arg(QString::fromStdString(HashTypeName(t)),
                 QString::fromStdString(f.Hashes.GetHash(t)));
    };

    QStringList lines{QString::fromStdString(
        FormatText(sNumMatchedHashes, {std::to_string(m), std::to_string(m + x)}))};
    // A section with nothing in it is left out along with its heading, so when both sets are empty
    // the result line stands alone.
    if (m > 0) {
        // The empty string puts a blank line before the heading.
        lines << QString() << QString::fromStdString(sMatchingHashes.Text()) + ' ' + typeList(same);
        // Equal digests are listed once, taken from file A.
        for (THashType t = htFirst; t <= htLast; ++t)
            if (HasHashType(same, t))
                lines << line(t, fileA);
    }
    if (x > 0) {
        lines << QString()
              << QString::fromStdString(sNotMatchingHashes.Text()) + ' ' + typeList(different);
        // Different digests come in pairs, A's line directly above B's. The lines carry no file
        // name, so their order is what tells the two apart.
        for (THashType t = htFirst; t <= htLast; ++t)
            if (HasHashType(different, t))
                lines << line(t, fileA) << line(t, fileB);
    }
    return lines;
}

TFormCompareFiles::TFormCompareFiles(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("FormCompareFiles"));
    setWindowTitle(QStringLiteral("Compare Files"));

    auto* labelA = new QLabel(QStringLiteral("File A:"), this);
    labelA->setObjectName(QStringLiteral("Label_FileA"));
    auto* labelB = new QLabel(QStringLiteral("File B:"), this);
    labelB->setObjectName(QStringLiteral("Label_FileB"));
    FileAEdit = new QLineEdit(this);
    FileAEdit->setObjectName(QStringLiteral("Edit_FileA"));
    FileBEdit = new QLineEdit(this);
    FileBEdit->setObjectName(QStringLiteral("Edit_FileB"));
    for (QLineEdit* e : {FileAEdit, FileBEdit})
        e->setReadOnly(true);
    GoodImage = new QLabel(this);
    GoodImage->setObjectName(QStringLiteral("Image_Good"));
    GoodImage->setPixmap(Images::GoodPicture());
    BadImage = new QLabel(this);
    BadImage->setObjectName(QStringLiteral("Image_Bad"));
    BadImage->setPixmap(Images::BadPicture());
    for (QLabel* p : {GoodImage, BadImage}) {
        p->setAlignment(Qt::AlignCenter);
        p->setFixedSize(56, 82);
    }
    auto* label1 = new QLabel(QStringLiteral("Additional information:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    NotesBox = new QPlainTextEdit(this);
    NotesBox->setObjectName(QStringLiteral("Memo_Notes"));
    NotesBox->setReadOnly(true);
    // Long lines (a list of every type, a SHA512 digest) wrap rather than run out of sight.
    NotesBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    NotesBox->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    auto* pictures = new QStackedLayout;
    // The two pictures share one place in the grid, and showing one while hiding the other swaps
    // the verdict.
    pictures->setStackingMode(QStackedLayout::StackAll);
    pictures->addWidget(GoodImage);
    pictures->addWidget(BadImage);

    auto* grid = new QGridLayout(this);
    grid->addWidget(labelA, 0, 0);
    grid->addWidget(FileAEdit, 1, 0);
    grid->addWidget(labelB, 2, 0);
    grid->addWidget(FileBEdit, 3, 0);
    grid->addLayout(pictures, 0, 1, 4, 1, Qt::AlignCenter);
    grid->addWidget(label1, 4, 0, 1, 2);
    grid->addWidget(NotesBox, 5, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    // The notes box takes the height left over when the dialog is taller than its rows need.
    grid->setRowStretch(5, 1);
    // Until the first comparison the dialog stands at "no match".
    GoodImage->hide();
    TranslateForm(this, "TFormCompareFiles");
    // A fixed dialog; sized after translation, which may lengthen the captions.
    setFixedSize(sizeHint().expandedTo(QSize(481, 257)));
}

// The later file comes first in the parameters but is shown as B, so swapping the arguments swaps
// the two names and the order of each differing pair in the report.
bool TFormCompareFiles::Compare(const THashFile& latest, const THashFile& previous) {
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
    }
    // File A is the one hashed first, as a user who drops A and then B reads it.
    const THashFile& fileA = previous;
    const THashFile& fileB = latest;
    NotesBox->clear();
    // The stored name is in the file system's byte encoding; decodeName turns it into text the way
    // Qt does for paths.
    FileAEdit->setText(QFile::decodeName(QByteArray::fromStdString(fileA.FileName)));
    FileBEdit->setText(QFile::decodeName(QByteArray::fromStdString(fileB.FileName)));
    bool matched = false;
    const QStringList report = CompareFilesReport(fileA, fileB, matched);
    // Exactly one picture is left showing, and Matched depends on this pair being set together.
    GoodImage->setVisible(matched);
    BadImage->setVisible(!matched);
    NotesBox->setPlainText(report.join(QLatin1Char('\n')));
    return matched;
}

bool TFormCompareFiles::Matched() const {
    // Reads the picture's own hidden state, which holds the last verdict even while the dialog is
    // closed.
    return !GoodImage->isHidden();
}
