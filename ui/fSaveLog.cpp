#include "ui/fSaveLog.h"

#include "config/Config.h"
#include "engine/HashResults.h"
#include "export/ChecksumFile.h"
#include "pipeline/DisplayText.h"
#include "session/LogSave.h"
#include "texts/ResourceStrings.h"
#include "ui/Dialogs.h"
#include "ui/FormTranslator.h"
#include "ui/Images.h"
#include "ui/SlicedProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

SUMORA_RESOURCESTRING(sHashTypeAuto, "fsavelog.shashtypeauto", "Auto");
SUMORA_RESOURCESTRING(sNamesOnlyProblem, "fsavelog.snamesonlyproblem",
                      "The files of the log lie in more than one folder: a list of their names "
                      "alone cannot find them. Save it anyway?");
SUMORA_RESOURCESTRING(sTargetPathEmpty, "fsavelog.stargetpathempty",
                      "Enter the file to save the log to.");
SUMORA_RESOURCESTRING(sTargetPathNotFull, "fsavelog.stargetpathnotfull",
                      "The target file path must be a full path, beginning with \"/\":");
SUMORA_RESOURCESTRING(sNameContradicts, "fsavelog.snamecontradicts",
                      "The name %s says %s, but the list would hold %s digests, which a checker "
                      "going by the name rejects. Save under this name anyway?");

SUMORA_RESOURCESTRING(sSavingLog, "fsavelog.ssavinglog", "Saving the log: %s of %s files");
SUMORA_RESOURCESTRING(sCancelSave, "fsavelog.scancelsave", "Cancel");

namespace {

// The captions of formats 1 and 2; fixed texts, not translated.
struct TFormatCaption {
    TVerificationFormat Format;
    const char* Caption;
};
constexpr TFormatCaption kFormatCaptions[] = {
    {vfSFV, "Simple file verification (SFV)"},
    {vfSUM, "Sum file (MD5SUM, SHA1SUM, etc)"},
};

// "Any files" matches every name: "*.*" would hide the files without a dot here.
const char* const kSaveDialogFilter = "Any files (*);;Simple file verification (*.sfv);;"
                                      "MD5 sum files (*.md5sum);;SHA1 sum files (*.sha1sum)";

template <class T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

void selectNumber(QComboBox* box, int number, int fallbackIndex) {
    const int index = box->findData(number);
    box->setCurrentIndex(index >= 0 ? index : fallbackIndex);
}

int selectedNumber(const QComboBox* box) {
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

} // namespace

TFormSaveLog::TFormSaveLog(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("FormSaveLog"));
    setWindowTitle(QStringLiteral("Save Log"));

    auto* labelFormat = named(new QLabel(QStringLiteral("File format:"), this), "Label_FileFormat");
    ComboBox_FileFormat = named(new QComboBox(this), "ComboBox_FileFormat");
    auto* labelHashType = named(new QLabel(QStringLiteral("Hash type:"), this), "Label_HashType");
    ComboBox_HashType = named(new QComboBox(this), "ComboBox_HashType");
    RadioButton_UseFileNameOnly =
        named(new QRadioButton(QStringLiteral("Use file names only"), this),
              "RadioButton_UseFileNameOnly");
    RadioButton_UseFilePath =
        named(new QRadioButton(QStringLiteral("Use file paths"), this), "RadioButton_UseFilePath");
    RadioButton_UseRelativePath =
        named(new QRadioButton(QStringLiteral("Use paths relative to the list's folder"), this),
              "RadioButton_UseRelativePath");
    RadioButton_UseFileNameOnly->setChecked(true);
    CB_LineEndLF =
        named(new QCheckBox(QStringLiteral("End lines with LF, as Linux tools do"), this),
              "CB_LineEndLF");
    auto* labelTarget =
        named(new QLabel(QStringLiteral("Target file path:"), this), "Label_TargetPath");
    Edit_TargetPath = named(new QLineEdit(this), "Edit_TargetPath");
    SpeedButton_Browse = named(new QToolButton(this), "SpeedButton_Browse");
    SpeedButton_Browse->setIcon(Images::Small(Images::AddFolder));
    SpeedButton_Browse->setAutoRaise(true);
    BitBtn_Save = named(new QPushButton(QStringLiteral("Save"), this), "BitBtn_Save");
    BitBtn_Save->setIcon(Images::Small(Images::SaveLog));
    BitBtn_Save->setDefault(true);
    BitBtn_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "BitBtn_Cancel");
    labelFormat->setBuddy(ComboBox_FileFormat);
    labelHashType->setBuddy(ComboBox_HashType);
    labelTarget->setBuddy(Edit_TargetPath);

    auto* target = new QHBoxLayout;
    target->setSpacing(2);
    target->addWidget(Edit_TargetPath, 1);
    target->addWidget(SpeedButton_Browse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_Save);
    buttons->addWidget(BitBtn_Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(labelFormat);
    layout->addWidget(ComboBox_FileFormat);
    layout->addSpacing(6);
    layout->addWidget(labelHashType);
    layout->addWidget(ComboBox_HashType);
    layout->addSpacing(6);
    layout->addWidget(RadioButton_UseFileNameOnly);
    layout->addWidget(RadioButton_UseFilePath);
    layout->addWidget(RadioButton_UseRelativePath);
    layout->addSpacing(6);
    layout->addWidget(CB_LineEndLF);
    layout->addSpacing(6);
    layout->addWidget(labelTarget);
    layout->addLayout(target);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(BitBtn_Save, &QPushButton::clicked, this, &TFormSaveLog::BitBtn_SaveClick);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton_Browse, &QToolButton::clicked, this,
            &TFormSaveLog::SpeedButton_BrowseClick);

    // Translated before the lists and the path are filled: those are data, not captions.
    TranslateForm(this, "TFormSaveLog");
    setFixedSize(sizeHint().expandedTo(QSize(345, 275)));
    FormCreate();
}

void TFormSaveLog::FormCreate() {
    for (const TFormatCaption& c : kFormatCaptions)
        ComboBox_FileFormat->addItem(QString::fromLatin1(c.Caption), int(c.Format));
    selectNumber(ComboBox_FileFormat, Config.SaveLogFormat, 0);

    ComboBox_HashType->addItem(QString::fromStdString(sHashTypeAuto.Text()), int(htNone));
    for (THashType t = htFirst; t <= htLast; ++t)
        ComboBox_HashType->addItem(QString::fromStdString(HashTypeName(t)), int(t));
    selectNumber(ComboBox_HashType, Config.SaveLogHashType, 0);

    Edit_TargetPath->setText(QString::fromStdString(Config.SaveLogFileName));
    (Config.SaveLogRelativePaths ? RadioButton_UseRelativePath
     : Config.SaveLogUseFullPath ? RadioButton_UseFilePath
                                 : RadioButton_UseFileNameOnly)
        ->setChecked(true);
    CB_LineEndLF->setChecked(Config.SaveLogLineEnding == TLineEnding::LF);
    UpdateTypeChoices();
    UpdateLineEndChoice();
    // Connected once the choices are in place: what was stored is not renamed on opening.
    connect(ComboBox_FileFormat, &QComboBox::currentIndexChanged, this, [this] {
        UpdateTypeChoices();
        UpdateLineEndChoice();
        ProposeName();
    });
    connect(ComboBox_HashType, &QComboBox::currentIndexChanged, this, [this] {
        UpdateLineEndChoice();
        ProposeName();
    });
}

void TFormSaveLog::SetSeveralFolders(bool several) {
    SeveralFolders = several;
    if (several && RadioButton_UseFileNameOnly->isChecked())
        RadioButton_UseRelativePath->setChecked(true);
}

QString TFormSaveLog::NamesOnlyProblem() const {
    if (!SeveralFolders || !RadioButton_UseFileNameOnly->isChecked())
        return {};
    return QString::fromStdString(sNamesOnlyProblem.Text());
}

void TFormSaveLog::SetHeldTypes(THashTypes types) {
    HeldTypes = types;
    UpdateTypeChoices();
}

void TFormSaveLog::UpdateTypeChoices() {
    auto* model = qobject_cast<QStandardItemModel*>(ComboBox_HashType->model());
    const bool sfv = SelectedFormat() == vfSFV;
    const auto off = [&](THashType t) {
        return t != htNone && (!HasHashType(HeldTypes, t) ||
                               (sfv && t != htCRC32 && HashTypeInfo(t)->DigestBytes == 4));
    };
    for (int i = 0; i < ComboBox_HashType->count(); ++i)
        model->item(i)->setEnabled(!off(ComboBox_HashType->itemData(i).toInt()));
    if (const THashType chosen = SelectedHashType(); off(chosen))
        selectNumber(ComboBox_HashType, sfv && !off(htCRC32) ? htCRC32 : htNone, 0);
}

void TFormSaveLog::UpdateLineEndChoice() {
    const THashTypeInfo* info = HashTypeInfo(SelectedHashType());
    CB_LineEndLF->setEnabled(
        !(SelectedFormat() == vfSUM && info && info->SumLines != TSumLines::Classic));
}

void TFormSaveLog::ProposeName() {
    Edit_TargetPath->setText(ProposedPath(TargetPath(), SelectedFormat(), SelectedHashType()));
}

QString TFormSaveLog::ProposedPath(const QString& path, TVerificationFormat format,
                                   THashType type) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (name.isEmpty() || dot <= 0)
        return path; // no name, a hidden file's, or one without an extension ("SHA256SUMS")
    const QString extension = name.mid(dot + 1).toLower();
    const bool listExtension = HashTypeFromChecksumFileName(name.toStdString()) != htNone ||
                               extension == QLatin1String("sfv") ||
                               extension == QLatin1String("sum");
    if (!listExtension)
        return path;
    return path.left(slash + 1 + dot + 1) +
           QString::fromStdString(VerificationFileExtension(format, type));
}

QString TFormSaveLog::NameContradiction() const {
    const std::string path = TargetPath().toStdString();
    const THashType named = HashTypeFromChecksumFileName(path);
    if (named == htNone)
        return {};
    if (SelectedFormat() == vfSFV &&
        TargetPath().endsWith(QLatin1String(".sfv"), Qt::CaseInsensitive))
        return {};
    const THashTypes written =
        SelectedHashType() == htNone ? AutoTypes : HashTypeBit(SelectedHashType());
    const THashTypes other = written & ~HashTypeBit(named);
    if (other == 0)
        return {};
    std::string names;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(other, t))
            names += (names.empty() ? "" : ", ") + HashTypeName(t);
    const std::size_t slash = path.rfind('/');
    return QString::fromStdString(
        FormatText(sNameContradicts.Text(), {path.substr(slash + 1), HashTypeName(named), names}));
}

TVerificationFormat TFormSaveLog::SelectedFormat() const {
    return TVerificationFormat(selectedNumber(ComboBox_FileFormat));
}

THashType TFormSaveLog::SelectedHashType() const {
    return selectedNumber(ComboBox_HashType);
}

bool TFormSaveLog::UseFullPath() const {
    return RadioButton_UseFilePath->isChecked();
}

bool TFormSaveLog::UseRelativePaths() const {
    return RadioButton_UseRelativePath->isChecked();
}

TLineEnding TFormSaveLog::LineEnds() const {
    return CB_LineEndLF->isChecked() ? TLineEnding::LF : TLineEnding::CRLF;
}

QString TFormSaveLog::TargetPath() const {
    return Edit_TargetPath->text();
}

QString TFormSaveLog::TargetProblem() const {
    const QString path = TargetPath();
    if (path.trimmed().isEmpty())
        return QString::fromStdString(sTargetPathEmpty.Text());
    // A relative path would land in whatever folder the program was started from.
    if (!path.startsWith(QLatin1Char('/')))
        return QString::fromStdString(sTargetPathNotFull.Text()) + QLatin1String("\r\n") + path;
    return {};
}

void TFormSaveLog::BitBtn_SaveClick() {
    // Stored even when nothing is saved, so an emptied path is remembered as such.
    Config.SetSaveLogFileName(TargetPath().toStdString());
    Config.SetSaveLogFormat(SelectedFormat());
    Config.SetSaveLogHashType(SelectedHashType());
    Config.SetSaveLogUseFullPath(UseFullPath());
    Config.SetSaveLogRelativePaths(UseRelativePaths());
    Config.SetSaveLogLineEnding(LineEnds());
    // The dialog stays open on an unusable target, so the path can be put right at once.
    const QString problem = TargetProblem();
    if (!problem.isEmpty()) {
        Dialogs::Message(this, Dialogs::TMessageKind::Warning, problem);
        Edit_TargetPath->setFocus();
        return;
    }
    const QString contradiction = NameContradiction();
    if (!contradiction.isEmpty() && !Dialogs::Ask(this, contradiction)) {
        Edit_TargetPath->setFocus();
        return;
    }
    if (const QString names = NamesOnlyProblem(); !names.isEmpty() && !Dialogs::Ask(this, names)) {
        RadioButton_UseRelativePath->setFocus();
        return;
    }
    accept();
}

void TFormSaveLog::SpeedButton_BrowseClick() {
    const QString path =
        Dialogs::GetSaveFileName(this, QString(), QString::fromLatin1(kSaveDialogFilter));
    if (!path.isEmpty())
        Edit_TargetPath->setText(path);
}

// ---- Saving in slices -----------------------------------------------------------------------

TSlicedProgress* FollowLogSave(TLogSave* save, QWidget* window, const QString& title) {
    return new TSlicedProgress(
        save, window, QStringLiteral("ProgressSaveLog"), title,
        QString::fromStdString(sCancelSave.Text()),
        [](std::int64_t done, std::int64_t total) {
            return QString::fromStdString(FormatText(
                sSavingLog.Text(), {IntToThousands(done, ','), IntToThousands(total, ',')}));
        },
        true);
}
