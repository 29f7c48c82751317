/*
 * Shows the progress and results of checking files against checksum lists. A TVerification does
 * the work and signals the window; TVerifyModel presents the verifier's entries as table rows,
 * with new files after them. Decided entries are only queued in the model, and the Changed signal
 * then runs Flush, which measures them and tells the view, followed by UpdateControls, which
 * refreshes summary, colours and buttons. The model also remembers which entry has the longest
 * text per column, and a generation counter tells the window when the columns need fitting again.
 */
#include "ui/fVerify.h"

#include "config/Config.h"
#include "engine/HashResults.h"
#include "export/VerificationWriter.h"
#include "session/HashJob.h"
#include "texts/ResourceStrings.h"
#include "ui/ColumnFit.h"
#include "ui/FormLocationQt.h"
#include "ui/FormTranslator.h"
#include "ui/Forms.h"
#include "ui/Images.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <unordered_set>

SUMORA_RESOURCESTRING(sReadingLists, "fverify.sreadinglists", "Reading the checksum files...");
SUMORA_RESOURCESTRING(sBadLine, "fverify.sbadline", "%s: line %s");
SUMORA_RESOURCESTRING(sStatusNew, "fverify.sstatusnew", "NEW");
SUMORA_RESOURCESTRING(sSummaryNew, "fverify.ssummarynew", "%d NEW");
SUMORA_RESOURCESTRING(sBadLines, "fverify.sbadlines", "%s: lines %s");
SUMORA_RESOURCESTRING(sListsTitle, "fverify.sliststitle", "%d lists");
// Singular and plural are separate strings; UpdateControls takes the singular for a count of
// exactly one.
SUMORA_RESOURCESTRING(sListUnreadable, "fverify.slistunreadable",
                      "%d checksum file could not be read");
SUMORA_RESOURCESTRING(sListsUnreadable, "fverify.slistsunreadable",
                      "%d checksum files could not be read");

namespace {

// Improperly formatted lines named per checksum file; the count says the rest.
constexpr std::size_t kBadLinesNamed = 1000;

QString tr8(const TResourceString& s) {
    return QString::fromStdString(s.Text());
}
// Paths are decoded by the platform's rules for file names, while other strings here are read as
// UTF-8. Showing a path with fromStdString instead could garble it where the two differ.
QString fromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Joins the names of the types in the set with slashes, in the order of the types' numbers; an
// empty set gives an empty string.
std::string typesText(THashTypes types) {
    std::string names;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(types, t))
            names += (names.empty() ? "" : "/") + HashTypeName(t);
    return names;
}

// The status picture's width beside its text.
constexpr int kStatusIcon = 16;

struct TStatusLook {
    QColor Text;
    QColor Background;
    QIcon Icon;
};

// The status's number is the index into the table, so the rows must keep the order of
// TVerifyStatus, and a new status needs a row of its own. The table is built at the first call and
// not at program start, because Qt's pixmaps need a running application object.
const TStatusLook& lookOf(TVerifyStatus status) {
    static const TStatusLook looks[] = {
        {QColor(), QColor(), QIcon()},
        {QColor(0, 128, 0), QColor(), QIcon(Images::GoodPicture(16))},
        {QColor(192, 0, 0), QColor(255, 216, 216), QIcon(Images::BadPicture(16))},
        {QColor(160, 88, 0), QColor(255, 238, 186), QIcon(Images::Small(Images::Warnings))},
        {QColor(192, 0, 0), QColor(255, 216, 216), QIcon(Images::Small(Images::Errors))},
    };
    return looks[int(status)];
}

} // namespace

// ---- The model --------------------------------------------------------------------------------

TVerifyModel::TVerifyModel(const TChecksumVerifier& verifier, QObject* parent)
    : QAbstractTableModel(parent),
      Verifier(verifier), Captions{QStringLiteral("Name"),     QStringLiteral("Checksum File"),
                                   QStringLiteral("Type"),     QStringLiteral("Status"),
                                   QStringLiteral("Expected"), QStringLiteral("Computed")} {
    // -1 marks a column for which no entry has been measured yet.
    Widest.fill(-1);
}

bool TVerifyModel::IsProblem(TVerifyStatus status) {
    return status == TVerifyStatus::Failed || status == TVerifyStatus::Missing ||
           status == TVerifyStatus::Error;
}

// The rows are the entries, either all or just the problems, followed by the new files if they are
// shown. With 3 problems among 100 entries and 2 new files, the filtered table has 5 rows. A valid
// parent gets 0, as a table has no rows below its cells.
int TVerifyModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return (OnlyProblems ? int(Problems.size()) : Verifier.Count()) +
           (ShowNew ? int(New.size()) : 0);
}

int TVerifyModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Maps a row to the verifier's entry number. Rows past the entries belong to new files and give
// -1, so callers must test for that before asking the verifier.
int TVerifyModel::EntryOf(int row) const {
    const int entries = OnlyProblems ? int(Problems.size()) : Verifier.Count();
    if (row >= entries)
        return -1;
    return OnlyProblems ? Problems[std::size_t(row)] : row;
}

void TVerifyModel::SetNewShown(bool on) {
    if (on == ShowNew)
        return;
    beginResetModel();
    ShowNew = on;
    endResetModel();
}

void TVerifyModel::SetNewFiles(std::vector<TNewFile> files) {
    beginResetModel();
    // The model takes over the vector, and row numbers from before are void; hence the full reset
    // around it.
    New = std::move(files);
    // Their names may be the widest of the name column.
    WidestNew = -1;
    std::size_t bytes = 0;
    // Finds the longest path by its bytes. The test for -1 lets the first file in even if its path
    // is empty, and among equals the first one stays.
    for (std::size_t k = 0; k < New.size(); ++k)
        if (WidestNew < 0 || New[k].Path.size() > bytes) {
            WidestNew = int(k);
            bytes = New[k].Path.size();
        }
    ++Generation;
    endResetModel();
}

namespace {

// The text of a cell, as bytes of UTF-8 but the list's name (see ListOf).
std::string cellText(const TChecksumVerifier& verifier, int i, int column) {
    const TVerifyResult& result = verifier.Result(i);
    switch (column) {
    case TVerifyModel::ColumnName:
        return std::string(verifier.EntryName(i));
    case TVerifyModel::ColumnType:
        // Only an OK entry has a type that matched. Until then, and for a problem, the cell names
        // the types that ListTypes gives for the entry.
        if (result.Status != TVerifyStatus::OK)
            return typesText(verifier.ListTypes(i));
        return result.ED2KWithEmptyBlock ? VerifyED2KEmptyBlockText()
                                         : HashTypeName(result.Matched);
    case TVerifyModel::ColumnDigest:
        return std::string(verifier.EntryDigest(i));
    case TVerifyModel::ColumnComputed:
        return verifier.Computed(i);
    case TVerifyModel::ColumnStatus: {
        std::string text = VerifyStatusText(result.Status);
        // A reason is put in brackets after the status text; without one the text stands alone.
        if (!result.Reason.empty())
            text += " (" + result.Reason + ')';
        return text;
    }
    default:
        return {};
    }
}

} // namespace

// Lists holds pairs of a list's first entry and its path, and must be sorted by that entry. The
// search finds the first list that starts after the entry, so the one before it owns the entry:
// with starts 0, 10 and 25, entry 12 stops at 25 and belongs to the list at 10. If two lists start
// at 10, the earlier one is empty and the later one is rightly found.
QString TVerifyModel::ListOf(int entry, bool fullPath) const {
    const auto after = std::upper_bound(Lists.begin(), Lists.end(), entry,
                                        [](int e, const auto& list) { return e < list.first; });
    if (after == Lists.begin())
        return {};
    const QString path = fromPath(std::prev(after)->second);
    return fullPath ? path : QFileInfo(path).fileName();
}

std::vector<std::string> TVerifyModel::ListPaths() const {
    std::vector<std::string> paths;
    for (const auto& list : Lists)
        paths.push_back(list.second);
    return paths;
}

void TVerifyModel::SetLists(std::vector<std::pair<int, std::string>> lists) {
    // The lists must be in place before Reset, which measures their names.
    Lists = std::move(lists);
    Reset();
}

// Keeps, for each column, the entry with the longest text. Length in bytes stands in for the width
// on the screen, which would need a font and a layout for each text. The record only grows: an
// entry whose text gets shorter keeps its place until Reset clears it.
void TVerifyModel::Measure(int entry) {
    for (int column = 0; column < ColumnCount; ++column) {
        if (column == ColumnList)
            continue; // a few names, measured in Reset
        // The texts a list gives are measured without copies: a list may have a million lines.
        const std::size_t bytes = column == ColumnName ? Verifier.EntryName(entry).size()
                                  : column == ColumnDigest
                                      ? Verifier.EntryDigest(entry).size()
                                      : cellText(Verifier, entry, column).size();
        // The comparison is strict, so a text of equal length leaves Generation alone and causes
        // no new fitting of the columns. The test for -1 lets an entry with an empty text become
        // the first record.
        if (Widest[std::size_t(column)] < 0 || bytes > WidestBytes[std::size_t(column)]) {
            Widest[std::size_t(column)] = entry;
            WidestBytes[std::size_t(column)] = bytes;
            ++Generation;
        }
    }
}

// Gives the column fitter one sample per column in place of a walk over the rows. The text is
// fetched at the time of the call, since only the entry number and the length are stored.
TColumnText TVerifyModel::WidestText(int column) const {
    TColumnText widest;
    if (column == ColumnName && WidestNew >= 0) {
        // A new file was picked by its full path, but its name is shown relative to the list. So
        // the shown name is measured again, in UTF-8 bytes like the entry names, before it may win
        // the column.
        const QString name =
            newFileData(New[std::size_t(WidestNew)], column, Qt::DisplayRole).toString();
        const int entry = Widest[std::size_t(column)];
        if (entry < 0 || entry >= Verifier.Count() ||
            std::size_t(name.toUtf8().size()) > Verifier.EntryName(entry).size()) {
            widest.Text = name;
            return widest;
        }
    }
    const int entry = Widest[std::size_t(column)];
    // Without a measured entry, or with a number the verifier no longer has, the sample stays
    // empty.
    if (entry < 0 || entry >= Verifier.Count())
        return widest;
    widest.Text = column == ColumnList ? ListOf(entry)
                                       : QString::fromStdString(cellText(Verifier, entry, column));
    // Font and icon width must agree with what data() returns for these columns, or the fitted
    // width would not suit the cells.
    if (column == ColumnDigest || column == ColumnComputed)
        widest.Font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (column == ColumnStatus)
        widest.Icon = kStatusIcon;
    return widest;
}

QVariant TVerifyModel::data(const QModelIndex& index, int role) const {
    // A row past the end gets an empty value, so the entry and new-file lookups below stay within
    // their ranges.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int i = EntryOf(index.row());
    // Taking off the number of entry rows gives the place among the new files: behind 3 filtered
    // problems, row 4 is New[1].
    if (i < 0)
        return newFileData(New[std::size_t(index.row() - (OnlyProblems ? int(Problems.size())
                                                                       : Verifier.Count()))],
                           index.column(), role);
    const TVerifyResult& result = Verifier.Result(i);
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == ColumnList)
            return ListOf(i);
        return QString::fromStdString(cellText(Verifier, i, index.column()));
    case Qt::ToolTipRole:
        if (index.column() == ColumnList)
            return ListOf(i, true);
        return {};
    case Qt::DecorationRole:
        if (index.column() == ColumnStatus && result.Status != TVerifyStatus::Pending)
            return lookOf(result.Status).Icon;
        return {};
    case Qt::ForegroundRole:
        if (index.column() == ColumnStatus && result.Status != TVerifyStatus::Pending)
            return lookOf(result.Status).Text;
        return {};
    case Qt::BackgroundRole:
        // The column is not asked here, so a problem tints its whole row, while icon and text
        // colour are limited to the status cell.
        if (IsProblem(result.Status))
            return lookOf(result.Status).Background;
        return {};
    case Qt::FontRole:
        if (index.column() == ColumnDigest || index.column() == ColumnComputed)
            return QFontDatabase::systemFont(QFontDatabase::FixedFont);
        return {};
    default:
        return {};
    }
}

QVariant TVerifyModel::newFileData(const TNewFile& file, int column, int role) const {
    // A new file's List is an index into Lists, so the lists must be set before the new files that
    // refer to them are shown.
    const std::string& list = Lists[std::size_t(file.List)].second;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case ColumnName: // as the list would name it
            // The list's path up to its last slash is its folder: "/data/a/sums.md5" gives
            // "/data/a", and the file is named relative to that.
            return fromPath(RelativePath(file.Path, list.substr(0, list.rfind('/'))));
        case ColumnList:
            return QFileInfo(fromPath(list)).fileName();
        case ColumnStatus:
            return tr8(sStatusNew);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        return column == ColumnList ? fromPath(list) : QVariant();
    case Qt::ForegroundRole:
        return column == ColumnStatus ? QColor(0, 64, 192) : QVariant();
    case Qt::BackgroundRole:
        return QColor(222, 234, 255);
    default:
        return {};
    }
}

QVariant TVerifyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return {};
    return Captions[section];
}

// The window's constructor uses this to store the translated captions. Only horizontal headers,
// the edit role and existing columns are taken; anything else changes nothing and returns false.
bool TVerifyModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                 int role) {
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 ||
        section >= ColumnCount)
        return false;
    Captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void TVerifyModel::SetProblemsOnly(bool on) {
    if (on == OnlyProblems)
        return;
    // RebuildProblems empties Pending, so queued entries are flushed first; otherwise they would
    // never be measured for the column widths.
    Flush();
    beginResetModel();
    OnlyProblems = on;
    RebuildProblems();
    endResetModel();
}

// Must run between beginResetModel and endResetModel, as it replaces the rows wholesale. The queue
// can go because a reset makes the view read its rows anew. Scanning from 0 upwards leaves
// Problems in ascending order, which the binary search in Flush relies on.
void TVerifyModel::RebuildProblems() {
    Problems.clear();
    Pending.clear();
    if (!OnlyProblems)
        return;
    for (int i = 0; i < Verifier.Count(); ++i)
        if (IsProblem(Verifier.Status(i)))
            Problems.push_back(i);
}

// Only queues the entries. Until Flush runs, the view has not been told of them and the filtered
// rows lack them.
void TVerifyModel::Decided(const std::vector<int>& entries) {
    Pending.insert(Pending.end(), entries.begin(), entries.end());
}

void TVerifyModel::Flush() {
    if (Pending.empty())
        return;
    std::vector<int> decided;
    // The queue is emptied before any signal goes out, so entries queued meanwhile wait for the
    // next Flush and the vector being walked does not change.
    decided.swap(Pending);
    // Sorted, the first and last element bound the range to repaint: entries 7, 3 and 5 give rows
    // 3 to 7. This works because a row number equals the entry number while the filter is off.
    std::sort(decided.begin(), decided.end());
    for (int entry : decided)
        Measure(entry);
    if (!OnlyProblems) {
        // One range for the whole delivery: the view repaints only what it shows of it.
        emit dataChanged(index(decided.front(), 0), index(decided.back(), ColumnCount - 1));
        return;
    }
    for (int entry : decided) {
        if (!IsProblem(Verifier.Status(entry)))
            continue;
        // Finds the place that keeps Problems ascending: with 2 and 9 present, entry 5 goes to row
        // 1. An entry that is already there is skipped, so a second decision adds no second row.
        const auto at = std::lower_bound(Problems.begin(), Problems.end(), entry);
        if (at != Problems.end() && *at == entry)
            continue;
        const int row = int(at - Problems.begin());
        // Rows are announced one at a time because the new entries need not be neighbours, and a
        // single announcement can cover only adjoining rows.
        beginInsertRows({}, row, row);
        Problems.insert(Problems.begin() + row, entry);
        endInsertRows();
    }
}

void TVerifyModel::Reset() {
    beginResetModel();
    RebuildProblems();
    Widest.fill(-1);
    WidestBytes.fill(0);
    // Raised even if nothing is measured below, so the columns are fitted again after a reset to
    // an empty table.
    ++Generation;
    for (int i = Verifier.First(); i < Verifier.Count(); ++i)
        Measure(i);
    // The list column stores a list's first entry, from which WidestText finds the name again
    // through ListOf. A list that starts at or past the end has no entry to stand for it and is
    // left out.
    for (const auto& [first, path] : Lists) {
        const std::size_t bytes = std::size_t(QFileInfo(fromPath(path)).fileName().size());
        if (first < Verifier.Count() && bytes > WidestBytes[ColumnList]) {
            Widest[ColumnList] = first;
            WidestBytes[ColumnList] = bytes;
        }
    }
    endResetModel();
}

// ---- The window -------------------------------------------------------------------------------

TFormVerify::TFormVerify(THashJob* job, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), Job(job), Check(new TVerification(job, this)),
      FModel(new TVerifyModel(Check->Verifier(), this)) {
    setObjectName(QStringLiteral("FormVerify"));
    setWindowTitle(QStringLiteral("Verify Checksum File"));
    setWindowIcon(QIcon(Images::GoodPicture(32)));
    resize(780, 440);

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("Label_Summary"));
    QFont bold = SummaryLabel->font();
    bold.setBold(true);
    SummaryLabel->setFont(bold);
    SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    FListView = new QTableView(this);
    FListView->setObjectName(QStringLiteral("ListView"));
    FListView->setModel(FModel);
    SetUpRowView(FListView, 6);
    // The fitter asks the model for the longest text of a column, so it needs no pass over a table
    // that may be very long.
    Fitter =
        new TColumnFitter(FListView, [this](int column) { return FModel->WidestText(column); });
    // Every column in sight at the window's first size: long names and digests keep their
    // beginnings and ends, which is what tells them apart.
    Fitter->SetSqueezable(
        {TVerifyModel::ColumnName, TVerifyModel::ColumnDigest, TVerifyModel::ColumnComputed});
    FListView->setTextElideMode(Qt::ElideMiddle);

    // Lists that could not be read are no badly formatted lines: nothing of them was checked.
    UnreadableLabel = new QLabel(this);
    UnreadableLabel->setObjectName(QStringLiteral("Label_Unreadable"));
    UnreadableLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    UnreadableLabel->setWordWrap(true);
    UnreadableLabel->setTextFormat(Qt::PlainText);
    QPalette red = UnreadableLabel->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    UnreadableLabel->setPalette(red);

    BadLinesLabel = new QLabel(QStringLiteral("Improperly formatted lines:"), this);
    BadLinesLabel->setObjectName(QStringLiteral("Label_BadLines"));
    BadLinesBox = new QPlainTextEdit(this);
    BadLinesBox->setObjectName(QStringLiteral("Memo_BadLines"));
    BadLinesBox->setReadOnly(true);
    BadLinesBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    // What Add New Files did to each list: no formatting fault, so under a heading of its own.
    NotesLabel = new QLabel(QStringLiteral("Notes:"), this);
    NotesLabel->setObjectName(QStringLiteral("Label_Notes"));
    NotesBox = new QPlainTextEdit(this);
    NotesBox->setObjectName(QStringLiteral("Memo_Notes"));
    NotesBox->setReadOnly(true);
    NotesBox->setLineWrapMode(QPlainTextEdit::NoWrap);

    ProblemsOnlyCheck = new QCheckBox(QStringLiteral("Show only problems"), this);
    ProblemsOnlyCheck->setObjectName(QStringLiteral("CB_ProblemsOnly"));
    ShowNewCheck = new QCheckBox(QStringLiteral("Show new files"), this);
    ShowNewCheck->setObjectName(QStringLiteral("CB_ShowNew"));
    // Set before the signal is connected, so the model is not told of it; the model's own starting
    // value has to agree.
    ShowNewCheck->setChecked(true);
    CopyFailedButton = new QPushButton(QStringLiteral("Copy Failed Names"), this);
    CopyFailedButton->setObjectName(QStringLiteral("BB_CopyFailed"));
    CopyFailedButton->setIcon(Images::Icon(Images::CopyToClipboard));
    VerifyAgainButton = new QPushButton(QStringLiteral("Verify Again"), this);
    VerifyAgainButton->setObjectName(QStringLiteral("BB_VerifyAgain"));
    VerifyAgainButton->setIcon(Images::Icon(Images::Rehash));
    AddNewButton = new QPushButton(QStringLiteral("Add New Files to the List"), this);
    AddNewButton->setObjectName(QStringLiteral("BB_AddNew"));
    AddNewButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("BB_Cancel"));
    CancelButton->setIcon(Images::Icon(Images::Cancel));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("BB_Close"));

    // The check boxes above the buttons: in one row they made the window wider than a small
    // screen (or a larger scale) has room for.
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(ProblemsOnlyCheck);
    boxes->addWidget(ShowNewCheck);
    boxes->addStretch(1);
    // Stays empty unless showEvent finds the window too wide for the screen and moves three
    // buttons into it.
    ActionRow = new QHBoxLayout;
    ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch(1);
    for (QPushButton* b :
         {CopyFailedButton, VerifyAgainButton, AddNewButton, CancelButton, CloseButton}) {
        b->setAutoDefault(false);
        ButtonRow->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SummaryLabel);
    layout->addWidget(UnreadableLabel);
    layout->addWidget(FListView, 1);
    layout->addWidget(NotesLabel);
    layout->addWidget(NotesBox);
    layout->addWidget(BadLinesLabel);
    layout->addWidget(BadLinesBox);
    layout->addLayout(boxes);
    layout->addLayout(ActionRow);
    layout->addLayout(ButtonRow);

    connect(ProblemsOnlyCheck, &QCheckBox::toggled, FModel, &TVerifyModel::SetProblemsOnly);
    connect(ShowNewCheck, &QCheckBox::toggled, FModel, &TVerifyModel::SetNewShown);
    connect(CopyFailedButton, &QPushButton::clicked, this, &TFormVerify::CopyFailedButtonClick);
    connect(VerifyAgainButton, &QPushButton::clicked, this, &TFormVerify::VerifyAgain);
    connect(AddNewButton, &QPushButton::clicked, Check, &TVerification::AddNewFiles);
    connect(CancelButton, &QPushButton::clicked, this, &TFormVerify::Cancel);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    TranslateForm(this, "TFormVerify");
    // Taken after the translation, because TitleText puts the names of the lists behind it each
    // time.
    BaseTitle = windowTitle();
    // The column captions live in the model and not in widgets, so they are translated one by one,
    // with the column's number as part of the key.
    for (int c = 0; c < TVerifyModel::ColumnCount; ++c) {
        const QString caption = FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        FModel->setHeaderData(
            c, Qt::Horizontal,
            TranslateFormText("TFormVerify", "ListView", "CAPTION", caption, "COLUMNS", c),
            Qt::EditRole);
    }
    // Sets FittedGeneration for the first time, which UpdateControls at the end of the constructor
    // compares.
    FitColumns();

    // The check's events: entries are shown once per delivery (Changed), not once per file.
    connect(Check, &TVerification::ListsChanged, this, [this] {
        FModel->SetLists(Check->Lists());
        UnreadableLabel->setText(UnreadableText());
        setWindowTitle(TitleText());
    });
    connect(Check, &TVerification::EntriesReset, FModel, &TVerifyModel::Reset);
    connect(Check, &TVerification::EntriesDecided, FModel, &TVerifyModel::Decided);
    connect(Check, &TVerification::NewFilesChanged, this,
            [this] { FModel->SetNewFiles(Check->NewFiles()); });
    connect(Check, &TVerification::Changed, this, [this] {
        // Flush has to come first: it may find a longer text and raise the generation, and
        // UpdateControls looks at that to decide whether to fit the columns.
        FModel->Flush();
        UpdateControls();
    });
    connect(Check, &TVerification::Finished, this, &TFormVerify::Finished);
    UpdateControls();
}

void TFormVerify::keyPressEvent(QKeyEvent* event) {
    // Esc closes it, as Close does: a run goes on in the main window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

// Notes which generation of longest texts the widths were made for. While the number stays the
// same, UpdateControls leaves the columns alone, and with them widths the user may have set.
void TFormVerify::FitColumns() {
    FittedGeneration = FModel->WidestGeneration();
    Fitter->Fit();
}

void TFormVerify::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Placed)
        return;
    // Buttons wider than the screen (long translations, a large scale) go into two rows: the
    // actions above, Cancel and Close below.
    if (QScreen* screen = this->screen();
        screen && minimumSizeHint().width() > screen->availableGeometry().width()) {
        for (QPushButton* b : {CopyFailedButton, VerifyAgainButton, AddNewButton}) {
            // The buttons only change rows; they remain children of this window, and their
            // connections and states are kept. As Placed is set below, this is decided once, at
            // the first opening.
            ButtonRow->removeWidget(b);
            ActionRow->addWidget(b);
        }
        ActionRow->addStretch(1);
        layout()->activate(); // the smaller least width, before the window is fitted
    }
    // The first time it opens centred over the main window, and whole on the screen: a main
    // window near the screen's edge, or a screen smaller than the window, would leave part of
    // it off the screen.
    if (QWidget* main = parentWidget()) {
        QRect r = geometry();
        r.moveCenter(main->geometry().center());
        setGeometry(r);
    }
    FitToScreen(this);
    Placed = true;
}

TFormVerify::~TFormVerify() = default;

void TFormVerify::LeaveEntriesToExit() {
    Check->LeaveEntriesToExit();
}

// Only passes the request on. What comes of it arrives through the signals connected in the
// constructor, so no state of a run is kept here.
void TFormVerify::Verify(const std::vector<std::string>& checksumFiles) {
    Check->Verify(checksumFiles);
}

void TFormVerify::VerifyAgain() {
    Check->VerifyAgain();
}

void TFormVerify::Cancel() {
    Check->Cancel();
}

// Works out labels, colours and buttons from the present state of the check and not from the last
// event, so it can be called at any time and repeated without harm.
void TFormVerify::UpdateControls() {
    QString summary;
    if (Reading()) {
        summary = tr8(sReadingLists);
    } else {
        // With no entry at all, "0 OK" would say nothing of what went wrong.
        if (Verifier().Count() > 0 || Check->Unreadable().empty())
            summary = QString::fromStdString(VerifySummaryText(Verifier().Counts()));
        if (!FModel->NewFiles().empty())
            summary += QStringLiteral(", ") +
                       QString::fromStdString(
                           FormatText(sSummaryNew, {std::to_string(FModel->NewFiles().size())}));
        // The comma is set only if something stands before it: with no entries and one unreadable
        // list, the sentence about that list is the whole summary.
        if (const std::size_t unreadable = Check->Unreadable().size(); unreadable > 0)
            summary += (summary.isEmpty() ? QString() : QStringLiteral(", ")) +
                       QString::fromStdString(
                           FormatText((unreadable == 1 ? sListUnreadable : sListsUnreadable).Text(),
                                      {std::to_string(unreadable)}));
    }
    SummaryLabel->setText(summary);
    const TVerifyCounts& c = Verifier().Counts();
    // Red wins as soon as one problem or unreadable list is known, even during a run. Green needs
    // a finished run with nothing pending and at least one OK, so an empty check is not green.
    const bool problems = c.Failed + c.Missing + c.Error > 0 || !Check->Unreadable().empty();
    QPalette palette = SummaryLabel->palette();
    // The neutral colour comes from the application's palette, as the label's own may still hold
    // the red or green of an earlier call.
    palette.setColor(QPalette::WindowText,
                     problems ? QColor(192, 0, 0)
                     : !Running() && c.Pending == 0 && c.OK > 0
                         ? QColor(0, 128, 0)
                         : QApplication::palette().color(QPalette::WindowText));
    SummaryLabel->setPalette(palette);
    ShowLines(BadLinesLabel, BadLinesBox, BadLinesText());
    ShowLines(NotesLabel, NotesBox, NotesText());
    UnreadableLabel->setVisible(!Check->Unreadable().empty() && !Reading());
    CopyFailedButton->setEnabled(c.Failed + c.Missing + c.Error > 0);
    // Comparing the two numbers spares a new fitting at each delivery that brought no longer text.
    if (FModel->WidestGeneration() != FittedGeneration)
        FitColumns();
    VerifyAgainButton->setEnabled(!Running() && Verifier().Count() > 0);
    // The Job pointer may be null, in which case new files are still listed but cannot be added
    // from here.
    AddNewButton->setEnabled(!Running() && Job && !Check->NewFiles().empty());
    CancelButton->setEnabled(Running());
}

QString TFormVerify::SummaryText() const {
    return SummaryLabel->text();
}

QString TFormVerify::FailedNamesText() const {
    // Each file once, though several lists name it, as the first list to name it does: that is
    // the name relative to the list's folder, which a user can pass on or look up.
    QString text;
    // Holds views and not copies, which is enough because the verifier's entries are not changed
    // while the loop runs.
    std::unordered_set<std::string_view> named;
    const TChecksumVerifier& verifier = Verifier();
    // The status is tested before the path is recorded. A file that is OK in one list and fails in
    // a later one is therefore still named, in the words of the list where it failed.
    for (int i = 0; i < verifier.Count(); ++i)
        if (TVerifyModel::IsProblem(verifier.Status(i)) &&
            named.insert(verifier.EntryPath(i)).second)
            text += QString::fromUtf8(verifier.EntryName(i)) + QLatin1Char('\n');
    return text;
}

QString TFormVerify::UnreadableText() const {
    QStringList lines;
    for (const std::string& line : Check->Unreadable())
        lines << QString::fromStdString(line);
    return lines.join(QLatin1Char('\n'));
}

void TFormVerify::ShowLines(QLabel* heading, QPlainTextEdit* box, const QString& text) {
    heading->setVisible(!text.isEmpty());
    box->setVisible(!text.isEmpty());
    // This runs at each delivery; leaving equal text alone keeps the reader's selection and scroll
    // position.
    if (box->toPlainText() == text)
        return;
    box->setPlainText(text);
    // As high as its lines, up to six; more scroll.
    const int lines = std::clamp(int(text.count(QLatin1Char('\n'))) + 1, 1, 6);
    // The frame and the document's margin take up height at the top and at the bottom, hence
    // twice. Text with two line breaks gets a box three lines high, while eight lines get six and
    // a scroll bar.
    const int margins = 2 * (box->frameWidth() + int(box->document()->documentMargin()));
    box->setFixedHeight(lines * box->fontMetrics().lineSpacing() + margins + 2);
}

QString TFormVerify::NotesText() const {
    QStringList lines;
    // Notes are decoded by the rules for file names, unlike the unreadable-list lines above, which
    // are read as UTF-8.
    for (const std::string& line : Check->Notes())
        lines << fromPath(line);
    return lines.join(QLatin1Char('\n'));
}

QString TFormVerify::TitleText() const {
    // Every list is named, as a user checking several at once tells the windows apart by them.
    const std::vector<std::string>& lists = Check->ReadLists();
    if (lists.empty())
        return BaseTitle;
    QStringList names;
    for (const std::string& file : lists)
        names << QFileInfo(fromPath(file)).fileName();
    // Equal names are shown once, but the count below still comes from the lists: two files called
    // sums.md5 in different folders give "2 lists: sums.md5".
    names.removeDuplicates();
    const QString named = names.join(QStringLiteral(", "));
    if (lists.size() == 1)
        return BaseTitle + QStringLiteral(" - ") + named;
    return BaseTitle + QStringLiteral(" - ") +
           QString::fromStdString(FormatText(sListsTitle.Text(), {std::to_string(lists.size())})) +
           QStringLiteral(": ") + named;
}

QString TFormVerify::BadLinesText() const {
    QStringList lines;
    // Warnings about names come first, each on a line of its own, before the line numbers grouped
    // by checksum file.
    for (const std::string& warning : Check->NameWarnings())
        lines << QString::fromStdString(warning);
    for (const auto& [path, numbers] : Check->BadLines()) {
        QStringList named;
        for (std::size_t k = 0; k < numbers.size() && k < kBadLinesNamed; ++k)
            named << QString::number(numbers[k]);
        // Past the limit the total follows the named lines: of 1500 bad lines the first 1000 are
        // numbered, and "... (1500)" closes the row.
        if (numbers.size() > kBadLinesNamed)
            named << QStringLiteral("... (%1)").arg(numbers.size());
        lines << QString::fromStdString(
            FormatText((numbers.size() == 1 ? sBadLine : sBadLines).Text(),
                       {path, named.join(QStringLiteral(", ")).toStdString()}));
    }
    return lines.join(QLatin1Char('\n'));
}

// Replaces what the clipboard holds. UpdateControls enables the button only while there is a
// failed, missing or unreadable entry, so a click has names to copy.
void TFormVerify::CopyFailedButtonClick() {
    QApplication::clipboard()->setText(FailedNamesText());
}
