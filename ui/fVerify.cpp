#include "ui/fVerify.h"

#include "config/Config.h"
#include "engine/FileErrors.h"
#include "engine/HashResults.h"
#include "export/VerificationWriter.h"
#include "pipeline/AbsolutePath.h"
#include "pipeline/FolderExpansion.h"
#include "session/HashJob.h"
#include "texts/ResourceStrings.h"
#include "texts/SystemErrors.h"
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
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_set>

SUMORA_RESOURCESTRING(sReadingLists, "fverify.sreadinglists", "Reading the checksum files...");
SUMORA_RESOURCESTRING(sCannotReadChecksumFile, "fverify.scannotreadchecksumfile",
                      "Cannot read %s: %s");
SUMORA_RESOURCESTRING(sBadLine, "fverify.sbadline", "%s: line %s");
SUMORA_RESOURCESTRING(sStatusNew, "fverify.sstatusnew", "NEW");
SUMORA_RESOURCESTRING(sSummaryNew, "fverify.ssummarynew", "%d NEW");
SUMORA_RESOURCESTRING(sAddCancelled, "fverify.saddcancelled",
                      "%s: cancelled; it was left as it was");
SUMORA_RESOURCESTRING(sBadLines, "fverify.sbadlines", "%s: lines %s");
SUMORA_RESOURCESTRING(sListsTitle, "fverify.sliststitle", "%d lists");
SUMORA_RESOURCESTRING(sListUnreadable, "fverify.slistunreadable",
                      "%d checksum file could not be read");
SUMORA_RESOURCESTRING(sListsUnreadable, "fverify.slistsunreadable",
                      "%d checksum files could not be read");

namespace {

// Paths waiting in the job's queue are topped up to this many, in steps of kFeedStep: the
// queue never runs dry between two deliveries, and no event-loop turn looks at more than a
// step of paths.
constexpr int kQueueTarget = 2000;
constexpr std::size_t kFeedStep = 1000;
constexpr std::size_t kFeedMost = 2000;
// Improperly formatted lines named per checksum file; the count says the rest.
constexpr std::size_t kBadLinesNamed = 1000;

QString tr8(const TResourceString& s) {
    return QString::fromStdString(s.Text());
}
QString fromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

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
    Widest.fill(-1);
}

bool TVerifyModel::IsProblem(TVerifyStatus status) {
    return status == TVerifyStatus::Failed || status == TVerifyStatus::Missing ||
           status == TVerifyStatus::Error;
}

int TVerifyModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return (OnlyProblems ? int(Problems.size()) : Verifier.Count()) +
           (ShowNew ? int(New.size()) : 0);
}

int TVerifyModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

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
    New = std::move(files);
    // Their names may be the widest of the name column.
    WidestNew = -1;
    std::size_t bytes = 0;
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
        if (!result.Reason.empty())
            text += " (" + result.Reason + ')';
        return text;
    }
    default:
        return {};
    }
}

} // namespace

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
    Lists = std::move(lists);
    Reset();
}

void TVerifyModel::Measure(int entry) {
    for (int column = 0; column < ColumnCount; ++column) {
        if (column == ColumnList)
            continue; // a few names, measured in Reset
        // The texts a list gives are measured without copies: a list may have a million lines.
        const std::size_t bytes = column == ColumnName ? Verifier.EntryName(entry).size()
                                  : column == ColumnDigest
                                      ? Verifier.EntryDigest(entry).size()
                                      : cellText(Verifier, entry, column).size();
        if (Widest[std::size_t(column)] < 0 || bytes > WidestBytes[std::size_t(column)]) {
            Widest[std::size_t(column)] = entry;
            WidestBytes[std::size_t(column)] = bytes;
            ++Generation;
        }
    }
}

TColumnText TVerifyModel::WidestText(int column) const {
    TColumnText widest;
    if (column == ColumnName && WidestNew >= 0) {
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
    if (entry < 0 || entry >= Verifier.Count())
        return widest;
    widest.Text = column == ColumnList ? ListOf(entry)
                                       : QString::fromStdString(cellText(Verifier, entry, column));
    if (column == ColumnDigest || column == ColumnComputed)
        widest.Font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (column == ColumnStatus)
        widest.Icon = kStatusIcon;
    return widest;
}

QVariant TVerifyModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int i = EntryOf(index.row());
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
    const std::string& list = Lists[std::size_t(file.List)].second;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case ColumnName: // as the list would name it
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
    Flush();
    beginResetModel();
    OnlyProblems = on;
    RebuildProblems();
    endResetModel();
}

void TVerifyModel::RebuildProblems() {
    Problems.clear();
    Pending.clear();
    if (!OnlyProblems)
        return;
    for (int i = 0; i < Verifier.Count(); ++i)
        if (IsProblem(Verifier.Status(i)))
            Problems.push_back(i);
}

void TVerifyModel::Decided(const std::vector<int>& entries) {
    Pending.insert(Pending.end(), entries.begin(), entries.end());
}

void TVerifyModel::Flush() {
    if (Pending.empty())
        return;
    std::vector<int> decided;
    decided.swap(Pending);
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
        const auto at = std::lower_bound(Problems.begin(), Problems.end(), entry);
        if (at != Problems.end() && *at == entry)
            continue;
        const int row = int(at - Problems.begin());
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
    ++Generation;
    for (int i = Verifier.First(); i < Verifier.Count(); ++i)
        Measure(i);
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
    : QWidget(mainWindow, Qt::Window), Job(job), FModel(new TVerifyModel(FVerifier, this)) {
    setObjectName(QStringLiteral("FormVerify"));
    setWindowTitle(QStringLiteral("Verify Checksum File"));
    setWindowIcon(QIcon(Images::GoodPicture(32)));
    resize(780, 440);

    Label_Summary = new QLabel(this);
    Label_Summary->setObjectName(QStringLiteral("Label_Summary"));
    QFont bold = Label_Summary->font();
    bold.setBold(true);
    Label_Summary->setFont(bold);
    Label_Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    FListView = new QTableView(this);
    FListView->setObjectName(QStringLiteral("ListView"));
    FListView->setModel(FModel);
    SetUpRowView(FListView, 6);
    Fitter =
        new TColumnFitter(FListView, [this](int column) { return FModel->WidestText(column); });
    // Every column in sight at the window's first size: long names and digests keep their
    // beginnings and ends, which is what tells them apart.
    Fitter->SetSqueezable(
        {TVerifyModel::ColumnName, TVerifyModel::ColumnDigest, TVerifyModel::ColumnComputed});
    FListView->setTextElideMode(Qt::ElideMiddle);

    // Lists that could not be read are no badly formatted lines: nothing of them was checked.
    Label_Unreadable = new QLabel(this);
    Label_Unreadable->setObjectName(QStringLiteral("Label_Unreadable"));
    Label_Unreadable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label_Unreadable->setWordWrap(true);
    Label_Unreadable->setTextFormat(Qt::PlainText);
    QPalette red = Label_Unreadable->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    Label_Unreadable->setPalette(red);

    Label_BadLines = new QLabel(QStringLiteral("Improperly formatted lines:"), this);
    Label_BadLines->setObjectName(QStringLiteral("Label_BadLines"));
    Memo_BadLines = new QPlainTextEdit(this);
    Memo_BadLines->setObjectName(QStringLiteral("Memo_BadLines"));
    Memo_BadLines->setReadOnly(true);
    Memo_BadLines->setLineWrapMode(QPlainTextEdit::NoWrap);
    // What Add New Files did to each list: no formatting fault, so under a heading of its own.
    Label_Notes = new QLabel(QStringLiteral("Notes:"), this);
    Label_Notes->setObjectName(QStringLiteral("Label_Notes"));
    Memo_Notes = new QPlainTextEdit(this);
    Memo_Notes->setObjectName(QStringLiteral("Memo_Notes"));
    Memo_Notes->setReadOnly(true);
    Memo_Notes->setLineWrapMode(QPlainTextEdit::NoWrap);

    CB_ProblemsOnly = new QCheckBox(QStringLiteral("Show only problems"), this);
    CB_ProblemsOnly->setObjectName(QStringLiteral("CB_ProblemsOnly"));
    CB_ShowNew = new QCheckBox(QStringLiteral("Show new files"), this);
    CB_ShowNew->setObjectName(QStringLiteral("CB_ShowNew"));
    CB_ShowNew->setChecked(true);
    BB_CopyFailed = new QPushButton(QStringLiteral("Copy Failed Names"), this);
    BB_CopyFailed->setObjectName(QStringLiteral("BB_CopyFailed"));
    BB_CopyFailed->setIcon(Images::Icon(Images::CopyToClipboard));
    BB_VerifyAgain = new QPushButton(QStringLiteral("Verify Again"), this);
    BB_VerifyAgain->setObjectName(QStringLiteral("BB_VerifyAgain"));
    BB_VerifyAgain->setIcon(Images::Icon(Images::Rehash));
    BB_AddNew = new QPushButton(QStringLiteral("Add New Files to the List"), this);
    BB_AddNew->setObjectName(QStringLiteral("BB_AddNew"));
    BB_AddNew->setEnabled(false);
    BB_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BB_Cancel->setObjectName(QStringLiteral("BB_Cancel"));
    BB_Cancel->setIcon(Images::Icon(Images::Cancel));
    BB_Close = new QPushButton(QStringLiteral("Close"), this);
    BB_Close->setObjectName(QStringLiteral("BB_Close"));

    // The check boxes above the buttons: in one row they made the window wider than a small
    // screen (or a larger scale) has room for.
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(CB_ProblemsOnly);
    boxes->addWidget(CB_ShowNew);
    boxes->addStretch(1);
    ActionRow = new QHBoxLayout;
    ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch(1);
    for (QPushButton* b : {BB_CopyFailed, BB_VerifyAgain, BB_AddNew, BB_Cancel, BB_Close}) {
        b->setAutoDefault(false);
        ButtonRow->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_Summary);
    layout->addWidget(Label_Unreadable);
    layout->addWidget(FListView, 1);
    layout->addWidget(Label_Notes);
    layout->addWidget(Memo_Notes);
    layout->addWidget(Label_BadLines);
    layout->addWidget(Memo_BadLines);
    layout->addLayout(boxes);
    layout->addLayout(ActionRow);
    layout->addLayout(ButtonRow);

    connect(CB_ProblemsOnly, &QCheckBox::toggled, FModel, &TVerifyModel::SetProblemsOnly);
    connect(CB_ShowNew, &QCheckBox::toggled, FModel, &TVerifyModel::SetNewShown);
    connect(BB_CopyFailed, &QPushButton::clicked, this, &TFormVerify::BB_CopyFailedClick);
    connect(BB_VerifyAgain, &QPushButton::clicked, this, &TFormVerify::VerifyAgain);
    connect(BB_AddNew, &QPushButton::clicked, this, &TFormVerify::AddNewFiles);
    connect(this, &TFormVerify::NewFilesReady, this, &TFormVerify::NewFilesFound,
            Qt::QueuedConnection);
    connect(BB_Cancel, &QPushButton::clicked, this, &TFormVerify::Cancel);
    connect(BB_Close, &QPushButton::clicked, this, &QWidget::close);
    connect(this, &TFormVerify::ListsReady, this, &TFormVerify::ListsRead, Qt::QueuedConnection);

    TranslateForm(this, "TFormVerify");
    BaseTitle = windowTitle();
    for (int c = 0; c < TVerifyModel::ColumnCount; ++c) {
        const QString caption = FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        FModel->setHeaderData(
            c, Qt::Horizontal,
            TranslateFormText("TFormVerify", "ListView", "CAPTION", caption, "COLUMNS", c),
            Qt::EditRole);
    }
    FitColumns();

    if (Job) {
        connect(Job, &THashJob::FileEnded, this,
                [this](THashFile* file, THashJob::TRunId run, THashJob::TFileEnd how) {
                    if (FActive && run == Run)
                        FileEnded(file, how);
                    else if (Adding.contains(run))
                        NewFileEnded(file, run, how);
                });
        connect(Job, &THashJob::RunCancelled, this, [this](THashJob::TRunId run) {
            if (run == Run) {
                Cancel();
            } else if (const auto it = Adding.find(run); it != Adding.end()) {
                AddedNotes << QString::fromStdString(
                    FormatText(sAddCancelled, {it->second.Updater->Shown()}));
                Adding.erase(it);
                UpdateControls();
            }
        });
        connect(Job, &THashJob::Flushed, this, [this] {
            if (FActive)
                Advance(); // the queue may want topping up
            FModel->Flush();
            UpdateControls();
        });
    }
    UpdateControls();
}

void TFormVerify::keyPressEvent(QKeyEvent* event) {
    // Esc closes it, as Close does: a run goes on in the main window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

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
        for (QPushButton* b : {BB_CopyFailed, BB_VerifyAgain, BB_AddNew}) {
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

TFormVerify::~TFormVerify() {
    // The read ends within one wait of its own (a tenth of a second).
    CancelRead = true;
    CancelNew = true;
    if (ReadThread.joinable())
        ReadThread.join();
    if (NewThread.joinable())
        NewThread.join();
}

void TFormVerify::LeaveEntriesToExit() {
    CancelRead = true;
    // Never freed: the process ends next, and the system takes the memory back at once.
    [[maybe_unused]] auto* left = new TChecksumVerifier(std::move(FVerifier));
    FVerifier = TChecksumVerifier();
    FModel->Reset();
}

void TFormVerify::Verify(const std::vector<std::string>& checksumFiles) {
    if (checksumFiles.empty())
        return;
    if (Running()) {
        Waiting.insert(Waiting.end(), checksumFiles.begin(), checksumFiles.end());
        return;
    }
    // The last verification's entries are freed on the reading thread: a million took seconds.
    auto previous = std::make_unique<TChecksumVerifier>(std::move(FVerifier));
    FVerifier = TChecksumVerifier();
    ++Searches;
    if (!Reverifying)
        AddedNotes.clear();
    FModel->SetNewFiles({});
    FModel->SetLists({});
    ChecksumFiles.clear();
    Unreadable.clear();
    NameWarnings.clear();
    BadLines.clear();
    std::vector<std::string> paths;
    for (const std::string& name : checksumFiles)
        paths.push_back(AbsolutePath(name));
    CancelRead = false;
    if (Job)
        Run = Job->Open(); // what is added meanwhile waits for this verification
    ReadThread = std::thread([this, paths, previous = std::move(previous)]() mutable {
        previous.reset();
        std::vector<TReadList> lists;
        auto verifier = std::make_unique<TChecksumVerifier>();
        for (const std::string& path : paths) {
            TReadList& list = lists.emplace_back();
            list.Path = path;
            verifier->BeginList();
            // Each entry goes into the verifier as it is read: a million lines are never held
            // twice. Those read before an error are checked too.
            const auto take = [&](TChecksumEntry&& entry) {
                // Names from a pipe are relative to the folder the program was started in.
                if (!entry.Path.starts_with('/'))
                    entry.Path = AbsolutePath(entry.Path);
                verifier->Add(std::move(entry));
                ++list.Entries;
            };
            if (LoadChecksumFile(path, list.File, list.Error, &CancelRead, take))
                verifier->AddBadLines(int(list.File.BadLines.size()));
        }
        {
            const std::lock_guard<std::mutex> lock(ReadLock);
            ReadLists = std::move(lists);
            ReadVerifier = std::move(verifier);
        }
        emit ListsReady();
    });
    UpdateControls();
}

void TFormVerify::ListsRead() {
    ReadThread.join();
    std::vector<TReadList> lists;
    std::unique_ptr<TChecksumVerifier> verifier;
    {
        const std::lock_guard<std::mutex> lock(ReadLock);
        lists.swap(ReadLists);
        verifier = std::move(ReadVerifier);
    }
    FVerifier = std::move(*verifier);
    std::vector<std::pair<int, std::string>> ranges; // each list's first entry
    int first = 0;
    for (TReadList& list : lists) {
        // A list that failed part way keeps the entries read before: they are checked too.
        if (list.Entries > 0)
            ranges.emplace_back(first, list.Path);
        first += list.Entries;
        if (list.Error != 0) {
            Unreadable << QString::fromStdString(FormatText(
                sCannotReadChecksumFile.Text(), {list.Path, SystemErrorText(list.Error)}));
            continue;
        }
        ChecksumFiles << fromPath(list.Path);
        if (list.File.NameMismatches > 0)
            NameWarnings << QString::fromStdString(
                ChecksumNameMismatchText(list.Path, list.File.NameType));
        if (!list.File.BadLines.empty())
            BadLines.emplace_back(list.Path, list.File.BadLines);
    }
    Label_Unreadable->setText(UnreadableText());
    setWindowTitle(TitleText());
    FModel->SetLists(std::move(ranges));
    if (CancelRead) {
        // Cancelled while reading: what was read stays unchecked.
        FVerifier.Cancel();
        Finish();
        return;
    }
    Start();
}

void TFormVerify::VerifyAgain() {
    if (Running())
        return;
    ++Searches;
    FModel->SetNewFiles({});
    FVerifier.Restart();
    FModel->Reset();
    if (Job)
        Run = Job->Open();
    Start();
}

void TFormVerify::Start() {
    if (FVerifier.Count() == 0 || !Job) {
        Finish();
        return;
    }
    FActive = true;
    Batch.clear();
    Fed = 0;
    Advance();
    UpdateControls();
}

void TFormVerify::FileEnded(THashFile* file, THashJob::TFileEnd how) {
    switch (how) {
    case THashJob::TFileEnd::Done:
        Report(FVerifier.FileDone(file->FileName, file->Hashes));
        break;
    case THashJob::TFileEnd::Failed:
        Report(FVerifier.FileFailed(file->FileName, file->ErrorText));
        break;
    case THashJob::TFileEnd::Skipped:
    case THashJob::TFileEnd::Cancelled:
        FVerifier.FileSkipped(file->FileName);
        Report({});
        break;
    }
}

void TFormVerify::Report(const std::vector<int>& decided) {
    FModel->Decided(decided);
    // A file's end only matters here when it ends its batch; the queue is topped up once per
    // delivery (Advance from Flushed), not once per file.
    if (FActive && FVerifier.Outstanding() == 0)
        Advance();
}

void TFormVerify::Advance() {
    if (!FActive || Advancing)
        return;
    Advancing = true;
    for (;;) {
        Feed();
        if (!FActive || Fed < Batch.size())
            break;
        // The batch is queued whole. The next may join it at once when it has the same types;
        // others wait until the job is done, since it takes its types as it opens a file.
        const bool idle = FVerifier.Outstanding() == 0;
        if (!idle && FVerifier.NextTypes() != BatchTypes)
            break;
        THashTypes types = 0;
        if (!FVerifier.NextBatch(types, Batch, BatchMost)) {
            Batch.clear();
            Fed = 0;
            if (idle)
                Finish();
            break;
        }
        Fed = 0;
        BatchTypes = types;
    }
    Advancing = false;
}

void TFormVerify::Feed() {
    // A few steps per call at most: the next come with the next delivery, or from the event
    // loop's next turn when the job has nothing to deliver (missing files queue nothing).
    for (std::size_t looked = 0;
         looked < kFeedMost && Fed < Batch.size() && Job->Waiting(Run) < kQueueTarget;
         looked += kFeedStep) {
        const std::size_t end = std::min(Batch.size(), Fed + kFeedStep);
        std::vector<std::string> files;
        files.reserve(end - Fed);
        for (; Fed < end; ++Fed) {
            const std::string& path = Batch[Fed];
            int error = 0;
            switch (GetPathKind(path, &error)) {
            case TPathKind::None:
                FModel->Decided(FVerifier.FileFailed(path, SystemErrorText(error)));
                break;
            case TPathKind::Folder: // the job would hash the files below it
                FModel->Decided(FVerifier.FileFailed(path, SystemErrorText(EISDIR)));
                break;
            case TPathKind::File:
                files.push_back(path);
                break;
            }
        }
        // Gone since it was looked at: the job names it.
        for (const THashJob::TMissing& missing : Job->Add(Run, files, BatchTypes))
            FModel->Decided(FVerifier.FileFailed(missing.Path, SystemErrorText(missing.Error)));
    }
    if (Fed < Batch.size() && Job->Waiting(Run) < kQueueTarget && !FeedScheduled) {
        FeedScheduled = true;
        QTimer::singleShot(0, this, [this] {
            FeedScheduled = false;
            Advance();
            FModel->Flush();
            UpdateControls();
        });
    }
}

void TFormVerify::Cancel() {
    Waiting.clear();
    if (!Adding.empty()) {
        // Nothing is written: each list stays as it was.
        std::vector<THashJob::TRunId> runs;
        for (const auto& adding : Adding)
            runs.push_back(adding.first);
        for (THashJob::TRunId run : runs) {
            Job->Cancel(run);
            if (const auto it = Adding.find(run); it != Adding.end()) {
                AddedNotes << QString::fromStdString(
                    FormatText(sAddCancelled, {it->second.Updater->Shown()}));
                Adding.erase(it);
            }
        }
        UpdateControls();
        return;
    }
    if (Reading()) {
        CancelRead = true; // ListsRead ends the run
        return;
    }
    if (!FActive)
        return;
    Job->Cancel(Run);
    FVerifier.Cancel();
    Finish();
}

void TFormVerify::Finish() {
    FActive = false;
    if (Job && Run != 0)
        Job->Close(Run);
    Run = 0;
    Batch.clear();
    Fed = 0;
    FModel->Flush();
    UpdateControls();
    emit Finished();
    if (!Waiting.empty()) {
        const std::vector<std::string> next = std::move(Waiting);
        Waiting.clear();
        Verify(next);
        return;
    }
    FindNewFiles();
}

void TFormVerify::FindNewFiles() {
    const std::vector<std::string> lists = FModel->ListPaths();
    if (NewThread.joinable() || lists.empty())
        return; // a search still going on starts this one when it ends
    NewThread = std::thread([this, lists, search = Searches] {
        std::vector<TVerifyModel::TNewFile> found;
        for (std::size_t i = 0; i < lists.size() && !CancelNew; ++i) {
            // Only lists that could take the files: a read-only list or one that does not tell
            // its type shows none.
            TListUpdater updater;
            if (!updater.Open(lists[i], {}, 0))
                continue;
            updater.FindNew({}, &CancelNew);
            for (const std::string& path : updater.NewFiles())
                found.push_back({path, int(i)});
        }
        {
            const std::lock_guard<std::mutex> lock(ReadLock);
            FoundNew = std::move(found);
            FoundFor = search;
        }
        emit NewFilesReady();
    });
}

void TFormVerify::NewFilesFound() {
    NewThread.join();
    std::vector<TVerifyModel::TNewFile> found;
    int search = 0;
    {
        const std::lock_guard<std::mutex> lock(ReadLock);
        found.swap(FoundNew);
        search = FoundFor;
    }
    if (search != Searches) { // for a verification since replaced
        if (!Running())
            FindNewFiles();
        return;
    }
    FModel->SetNewFiles(std::move(found));
    UpdateControls();
}

void TFormVerify::AddNewFiles() {
    if (Running() || !Job || FModel->NewFiles().empty())
        return;
    const std::vector<std::string> lists = FModel->ListPaths();
    std::map<int, std::vector<std::string>> byList;
    for (const TVerifyModel::TNewFile& file : FModel->NewFiles())
        byList[file.List].push_back(file.Path);
    AddedNotes.clear();
    for (auto& [list, paths] : byList) {
        auto updater = std::make_unique<TListUpdater>();
        if (!updater->Open(lists[std::size_t(list)], {}, 0, TListUpdater::TLock::Try)) {
            AddedNotes << QString::fromStdString(updater->Problem());
            continue;
        }
        // An open run, so that a cancel says so (RunCancelled) and nothing is written.
        const THashJob::TRunId run = Job->Open();
        const int missing = int(Job->Add(run, paths, updater->Types()).size());
        TAdding& adding = Adding[run];
        adding.Updater = std::move(updater);
        adding.Left = int(paths.size()) - missing;
        if (adding.Left == 0) {
            Job->Close(run);
            Adding.erase(run);
        }
    }
    if (Adding.empty())
        EndAdding();
    UpdateControls();
}

void TFormVerify::NewFileEnded(THashFile* file, THashJob::TRunId run, THashJob::TFileEnd how) {
    TAdding& adding = Adding[run];
    if (how == THashJob::TFileEnd::Done && !adding.Updater->Add(*file))
        AddedNotes << QString::fromStdString(adding.Updater->Problem());
    else if (how == THashJob::TFileEnd::Failed)
        AddedNotes << fromPath(file->FileName) + QStringLiteral(": ") +
                          QString::fromStdString(ExceptionMessage(file->ErrorText));
    if (--adding.Left > 0)
        return;
    Job->Close(run);
    if (adding.Updater->Write())
        AddedNotes << QString::fromStdString(adding.Updater->AddedText());
    else
        AddedNotes << QString::fromStdString(adding.Updater->Problem());
    Adding.erase(run);
    if (Adding.empty())
        EndAdding();
}

void TFormVerify::EndAdding() {
    // The lists are read again, so the files just added show among their entries.
    const std::vector<std::string> lists = FModel->ListPaths();
    Reverifying = true;
    Verify(lists);
    Reverifying = false;
}

void TFormVerify::UpdateControls() {
    QString summary;
    if (Reading()) {
        summary = tr8(sReadingLists);
    } else {
        // With no entry at all, "0 OK" would say nothing of what went wrong.
        if (FVerifier.Count() > 0 || Unreadable.isEmpty())
            summary = QString::fromStdString(VerifySummaryText(FVerifier.Counts()));
        if (!FModel->NewFiles().empty())
            summary += QStringLiteral(", ") +
                       QString::fromStdString(
                           FormatText(sSummaryNew, {std::to_string(FModel->NewFiles().size())}));
        if (!Unreadable.isEmpty())
            summary += (summary.isEmpty() ? QString() : QStringLiteral(", ")) +
                       QString::fromStdString(FormatText(
                           (Unreadable.size() == 1 ? sListUnreadable : sListsUnreadable).Text(),
                           {std::to_string(Unreadable.size())}));
    }
    Label_Summary->setText(summary);
    const TVerifyCounts& c = FVerifier.Counts();
    const bool problems = c.Failed + c.Missing + c.Error > 0 || !Unreadable.isEmpty();
    QPalette palette = Label_Summary->palette();
    palette.setColor(QPalette::WindowText,
                     problems ? QColor(192, 0, 0)
                     : !Running() && c.Pending == 0 && c.OK > 0
                         ? QColor(0, 128, 0)
                         : QApplication::palette().color(QPalette::WindowText));
    Label_Summary->setPalette(palette);
    ShowLines(Label_BadLines, Memo_BadLines, BadLinesText());
    ShowLines(Label_Notes, Memo_Notes, NotesText());
    Label_Unreadable->setVisible(!Unreadable.isEmpty() && !Reading());
    BB_CopyFailed->setEnabled(c.Failed + c.Missing + c.Error > 0);
    if (FModel->WidestGeneration() != FittedGeneration)
        FitColumns();
    BB_VerifyAgain->setEnabled(!Running() && FVerifier.Count() > 0);
    BB_AddNew->setEnabled(!Running() && Job && !FModel->NewFiles().empty());
    BB_Cancel->setEnabled(Running());
}

QString TFormVerify::SummaryText() const {
    return Label_Summary->text();
}

QString TFormVerify::FailedNamesText() const {
    // Each file once, though several lists name it, as the first list to name it does: that is
    // the name relative to the list's folder, which a user can pass on or look up.
    QString text;
    std::unordered_set<std::string_view> named;
    for (int i = 0; i < FVerifier.Count(); ++i)
        if (TVerifyModel::IsProblem(FVerifier.Status(i)) &&
            named.insert(FVerifier.EntryPath(i)).second)
            text += QString::fromUtf8(FVerifier.EntryName(i)) + QLatin1Char('\n');
    return text;
}

QString TFormVerify::UnreadableText() const {
    return Unreadable.join(QLatin1Char('\n'));
}

void TFormVerify::ShowLines(QLabel* heading, QPlainTextEdit* box, const QString& text) {
    heading->setVisible(!text.isEmpty());
    box->setVisible(!text.isEmpty());
    if (box->toPlainText() == text)
        return;
    box->setPlainText(text);
    // As high as its lines, up to six; more scroll.
    const int lines = std::clamp(int(text.count(QLatin1Char('\n'))) + 1, 1, 6);
    const int margins = 2 * (box->frameWidth() + int(box->document()->documentMargin()));
    box->setFixedHeight(lines * box->fontMetrics().lineSpacing() + margins + 2);
}

QString TFormVerify::NotesText() const {
    return AddedNotes.join(QLatin1Char('\n'));
}

QString TFormVerify::TitleText() const {
    // Every list is named, as a user checking several at once tells the windows apart by them.
    if (ChecksumFiles.isEmpty())
        return BaseTitle;
    QStringList names;
    for (const QString& file : ChecksumFiles)
        names << QFileInfo(file).fileName();
    names.removeDuplicates();
    const QString named = names.join(QStringLiteral(", "));
    if (ChecksumFiles.size() == 1)
        return BaseTitle + QStringLiteral(" - ") + named;
    return BaseTitle + QStringLiteral(" - ") +
           QString::fromStdString(
               FormatText(sListsTitle.Text(), {std::to_string(ChecksumFiles.size())})) +
           QStringLiteral(": ") + named;
}

QString TFormVerify::BadLinesText() const {
    QStringList lines = NameWarnings;
    for (const auto& [path, numbers] : BadLines) {
        QStringList named;
        for (std::size_t k = 0; k < numbers.size() && k < kBadLinesNamed; ++k)
            named << QString::number(numbers[k]);
        if (numbers.size() > kBadLinesNamed)
            named << QStringLiteral("... (%1)").arg(numbers.size());
        lines << QString::fromStdString(
            FormatText((numbers.size() == 1 ? sBadLine : sBadLines).Text(),
                       {path, named.join(QStringLiteral(", ")).toStdString()}));
    }
    return lines.join(QLatin1Char('\n'));
}

void TFormVerify::BB_CopyFailedClick() {
    QApplication::clipboard()->setText(FailedNamesText());
}
