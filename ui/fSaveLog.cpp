/*
 * Lets the user choose the format, hash type, form of names, line ends and target of a saved hash
 * log, and shows the progress of such a save. The constructor builds and translates the controls;
 * FormCreate then fills them from Config and connects the two lists last, so that later changes
 * adjust the allowed types, the line-end box and the proposed name. SetHeldTypes, SetAutoTypes and
 * SetSeveralFolders describe the log and belong before the dialog runs, because the choices and
 * checks rest on them. SaveButtonClick stores the choices, makes three checks in turn and accepts
 * the dialog only when all are passed.
 */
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
// TargetProblem puts the typed path on a line of its own after the colon.
SUMORA_RESOURCESTRING(sTargetPathNotFull, "fsavelog.stargetpathnotfull",
                      "The target file path must be a full path, beginning with \"/\":");
// Filled in this order: the file's name without its folder, the type that name tells, and the
// types the list would hold besides that one.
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
// The order here is the order in the combo box, and the first entry is the fallback when the
// stored format is not in the table.
constexpr TFormatCaption kFormatCaptions[] = {
    {vfSFV, "Simple file verification (SFV)"},
    {vfSUM, "Sum file (MD5SUM, SHA1SUM, etc)"},
};

// "Any files" matches every name: "*.*" would hide the files without a dot here.
const char* const kSaveDialogFilter = "Any files (*);;Simple file verification (*.sfv);;"
                                      "MD5 sum files (*.md5sum);;SHA1 sum files (*.sha1sum)";

// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Finds the entry by the number stored as its data, not by its position. A number that no entry
// carries, such as an outdated one from the settings, selects fallbackIndex instead of leaving the
// box without a choice.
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
    FileFormatCombo = named(new QComboBox(this), "ComboBox_FileFormat");
    auto* labelHashType = named(new QLabel(QStringLiteral("Hash type:"), this), "Label_HashType");
    HashTypeCombo = named(new QComboBox(this), "ComboBox_HashType");
    FileNameOnlyRadio = named(new QRadioButton(QStringLiteral("Use file names only"), this),
                              "RadioButton_UseFileNameOnly");
    FilePathRadio =
        named(new QRadioButton(QStringLiteral("Use file paths"), this), "RadioButton_UseFilePath");
    RelativePathRadio =
        named(new QRadioButton(QStringLiteral("Use paths relative to the list's folder"), this),
              "RadioButton_UseRelativePath");
    // The radio buttons share one parent, so Qt keeps them exclusive: checking one here or later
    // clears the others.
    FileNameOnlyRadio->setChecked(true);
    LfLineEndsCheck =
        named(new QCheckBox(QStringLiteral("End lines with LF, as Linux tools do"), this),
              "CB_LineEndLF");
    auto* labelTarget =
        named(new QLabel(QStringLiteral("Target file path:"), this), "Label_TargetPath");
    TargetPathEdit = named(new QLineEdit(this), "Edit_TargetPath");
    BrowseButton = named(new QToolButton(this), "SpeedButton_Browse");
    BrowseButton->setIcon(Images::Small(Images::AddFolder));
    BrowseButton->setAutoRaise(true);
    SaveButton = named(new QPushButton(QStringLiteral("Save"), this), "BitBtn_Save");
    SaveButton->setIcon(Images::Small(Images::SaveLog));
    SaveButton->setDefault(true);
    CancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "BitBtn_Cancel");
    labelFormat->setBuddy(FileFormatCombo);
    labelHashType->setBuddy(HashTypeCombo);
    labelTarget->setBuddy(TargetPathEdit);

    auto* target = new QHBoxLayout;
    target->setSpacing(2);
    target->addWidget(TargetPathEdit, 1);
    target->addWidget(BrowseButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(labelFormat);
    layout->addWidget(FileFormatCombo);
    layout->addSpacing(6);
    layout->addWidget(labelHashType);
    layout->addWidget(HashTypeCombo);
    layout->addSpacing(6);
    layout->addWidget(FileNameOnlyRadio);
    layout->addWidget(FilePathRadio);
    layout->addWidget(RelativePathRadio);
    layout->addSpacing(6);
    layout->addWidget(LfLineEndsCheck);
    layout->addSpacing(6);
    layout->addWidget(labelTarget);
    layout->addLayout(target);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(SaveButton, &QPushButton::clicked, this, &TFormSaveLog::SaveButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(BrowseButton, &QToolButton::clicked, this, &TFormSaveLog::BrowseButtonClick);

    // Translated before the lists and the path are filled: those are data, not captions.
    TranslateForm(this, "TFormSaveLog");
    // Measured after translation, so that longer captions enlarge the dialog, and before the lists
    // are filled, so that their entries do not. A hint of 400 by 250 gives 400 by 275.
    setFixedSize(sizeHint().expandedTo(QSize(345, 275)));
    FormCreate();
}

// Takes the stored choices into the controls. Of the two stored flags for names, relative paths
// win over full paths; names only is chosen when both are off.
void TFormSaveLog::FormCreate() {
    for (const TFormatCaption& c : kFormatCaptions)
        FileFormatCombo->addItem(QString::fromLatin1(c.Caption), int(c.Format));
    selectNumber(FileFormatCombo, Config.SaveLogFormat, 0);

    // "Auto" comes first, so index 0 is the fallback for a stored type that is not in the list.
    HashTypeCombo->addItem(QString::fromStdString(sHashTypeAuto.Text()), int(htNone));
    for (THashType t = htFirst; t <= htLast; ++t)
        HashTypeCombo->addItem(QString::fromStdString(HashTypeName(t)), int(t));
    selectNumber(HashTypeCombo, Config.SaveLogHashType, 0);

    TargetPathEdit->setText(QString::fromStdString(Config.SaveLogFileName));
    (Config.SaveLogRelativePaths ? RelativePathRadio
     : Config.SaveLogUseFullPath ? FilePathRadio
                                 : FileNameOnlyRadio)
        ->setChecked(true);
    LfLineEndsCheck->setChecked(Config.SaveLogLineEnding == TLineEnding::LF);
    // Both run by hand here because the signals are not connected yet. HeldTypes still admits
    // every type at this point, so only the SFV rule can turn one off.
    UpdateTypeChoices();
    UpdateLineEndChoice();
    // Connected once the choices are in place: what was stored is not renamed on opening.
    connect(FileFormatCombo, &QComboBox::currentIndexChanged, this, [this] {
        UpdateTypeChoices();
        UpdateLineEndChoice();
        ProposeName();
    });
    // UpdateTypeChoices is not needed here: which types are allowed depends on the format and the
    // log, not on the type chosen.
    connect(HashTypeCombo, &QComboBox::currentIndexChanged, this, [this] {
        UpdateLineEndChoice();
        ProposeName();
    });
}

// Moves the choice only away from names only; full paths stay as chosen. A later call with false
// does not bring names only back.
void TFormSaveLog::SetSeveralFolders(bool several) {
    SeveralFolders = several;
    if (several && FileNameOnlyRadio->isChecked())
        RelativePathRadio->setChecked(true);
}

QString TFormSaveLog::NamesOnlyProblem() const {
    if (!SeveralFolders || !FileNameOnlyRadio->isChecked())
        return {};
    return QString::fromStdString(sNamesOnlyProblem.Text());
}

// When the current type is not among these, the choice changes, and the connected handler then
// also renames the target's extension.
void TFormSaveLog::SetHeldTypes(THashTypes types) {
    HeldTypes = types;
    UpdateTypeChoices();
}

// Greys out the types that cannot be written, then moves the choice if it fell on one of them,
// since disabling an entry does not deselect it.
void TFormSaveLog::UpdateTypeChoices() {
    // A QComboBox uses a QStandardItemModel unless given another model; only its items can be
    // disabled one by one.
    auto* model = qobject_cast<QStandardItemModel*>(HashTypeCombo->model());
    const bool sfv = SelectedFormat() == vfSFV;
    // "Auto" is exempt, so there is always an entry to fall back on. The htNone test also comes
    // first so that HashTypeInfo is asked only about real types.
    const auto off = [&](THashType t) {
        return t != htNone && (!HasHashType(HeldTypes, t) ||
                               (sfv && t != htCRC32 && HashTypeInfo(t)->DigestBytes == 4));
    };
    for (int i = 0; i < HashTypeCombo->count(); ++i)
        model->item(i)->setEnabled(!off(HashTypeCombo->itemData(i).toInt()));
    // SFV prefers CRC32 when the log holds it; otherwise the choice becomes "Auto". Once the
    // signals are connected, this change runs the type list's handler before the format's handler
    // goes on, and the repeated name proposal gives the same path.
    if (const THashType chosen = SelectedHashType(); off(chosen))
        selectNumber(HashTypeCombo, sfv && !off(htCRC32) ? htCRC32 : htNone, 0);
}

// Only the enabled state changes. The tick stays as it was, so LineEnds still returns it and Save
// still stores it. Without type information the box stays enabled.
void TFormSaveLog::UpdateLineEndChoice() {
    const THashTypeInfo* info = HashTypeInfo(SelectedHashType());
    LfLineEndsCheck->setEnabled(
        !(SelectedFormat() == vfSUM && info && info->SumLines != TSumLines::Classic));
}

void TFormSaveLog::ProposeName() {
    TargetPathEdit->setText(ProposedPath(TargetPath(), SelectedFormat(), SelectedHashType()));
}

// Replaces only what follows the last dot of the name. For "/tmp/x.md5" slash is 4 and dot is 1,
// so the first 7 characters, "/tmp/x.", are kept and the new extension is added.
QString TFormSaveLog::ProposedPath(const QString& path, TVerificationFormat format,
                                   THashType type) {
    // Without a slash this is -1, and slash + 1 makes the whole path the name. Splitting first
    // keeps a dot in a folder's name from being taken for the extension.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (name.isEmpty() || dot <= 0)
        return path; // no name, a hidden file's, or one without an extension ("SHA256SUMS")
    const QString extension = name.mid(dot + 1).toLower();
    // An extension the user made up, as in "/tmp/log.txt", is kept; "sfv" and "sum" are tested by
    // themselves, so they count whether or not a type is read from the name.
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
    // "Auto" can write several types, so the comparison is between sets. If it would write MD5 and
    // SHA1 under a name that tells MD5, other holds SHA1 alone and the warning names just that.
    // With AutoTypes empty there is no warning.
    const THashTypes written =
        SelectedHashType() == htNone ? AutoTypes : HashTypeBit(SelectedHashType());
    const THashTypes other = written & ~HashTypeBit(named);
    if (other == 0)
        return {};
    std::string names;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(other, t))
            names += (names.empty() ? "" : ", ") + HashTypeName(t);
    // Without a slash, npos + 1 wraps to 0 and the whole path is taken as the name.
    const std::size_t slash = path.rfind('/');
    return QString::fromStdString(
        FormatText(sNameContradicts.Text(), {path.substr(slash + 1), HashTypeName(named), names}));
}

TVerificationFormat TFormSaveLog::SelectedFormat() const {
    return TVerificationFormat(selectedNumber(FileFormatCombo));
}

THashType TFormSaveLog::SelectedHashType() const {
    return selectedNumber(HashTypeCombo);
}

// When this and UseRelativePaths are both false, names only is chosen.
bool TFormSaveLog::UseFullPath() const {
    return FilePathRadio->isChecked();
}

bool TFormSaveLog::UseRelativePaths() const {
    return RelativePathRadio->isChecked();
}

TLineEnding TFormSaveLog::LineEnds() const {
    return LfLineEndsCheck->isChecked() ? TLineEnding::LF : TLineEnding::CRLF;
}

QString TFormSaveLog::TargetPath() const {
    return TargetPathEdit->text();
}

QString TFormSaveLog::TargetProblem() const {
    const QString path = TargetPath();
    // Trimming serves only the test for blanks; the path itself is judged as typed. So "
    // /tmp/x.md5" with a leading space is refused as not full, and so is "~/x.md5", since no shell
    // expands it here.
    if (path.trimmed().isEmpty())
        return QString::fromStdString(sTargetPathEmpty.Text());
    // A relative path would land in whatever folder the program was started from.
    if (!path.startsWith(QLatin1Char('/')))
        return QString::fromStdString(sTargetPathNotFull.Text()) + QLatin1String("\r\n") + path;
    return {};
}

// The target is checked first, so the two questions are asked only about a full path. Answering no
// to either returns the focus to the control that can settle it, and the dialog stays open.
void TFormSaveLog::SaveButtonClick() {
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
        TargetPathEdit->setFocus();
        return;
    }
    const QString contradiction = NameContradiction();
    if (!contradiction.isEmpty() && !Dialogs::Ask(this, contradiction)) {
        TargetPathEdit->setFocus();
        return;
    }
    if (const QString names = NamesOnlyProblem(); !names.isEmpty() && !Dialogs::Ask(this, names)) {
        RelativePathRadio->setFocus();
        return;
    }
    // Reached only with a usable target and every question answered with yes; a caller can
    // therefore take Accepted as leave to write.
    accept();
}

void TFormSaveLog::BrowseButtonClick() {
    const QString path =
        Dialogs::GetSaveFileName(this, QString(), QString::fromLatin1(kSaveDialogFilter));
    // An empty result leaves the typed path alone. A chosen path is taken as it is; its extension
    // is adapted only when the format or type changes next.
    if (!path.isEmpty())
        TargetPathEdit->setText(path);
}

// ---- Saving in slices -----------------------------------------------------------------------

TSlicedProgress* FollowLogSave(TLogSave* save, QWidget* window, const QString& title) {
    // The text function captures nothing and looks its caption up at each call, so it does not
    // depend on the save dialog or on this call's arguments.
    return new TSlicedProgress(
        save, window, QStringLiteral("ProgressSaveLog"), title,
        QString::fromStdString(sCancelSave.Text()),
        [](std::int64_t done, std::int64_t total) {
            return QString::fromStdString(FormatText(
                sSavingLog.Text(), {IntToThousands(done, ','), IntToThousands(total, ',')}));
        },
        true);
}
