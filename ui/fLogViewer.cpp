#include "ui/fLogViewer.h"

#include "config/Config.h"
#include "engine/HashResults.h"
#include "pipeline/DisplayText.h"
#include "session/HashJob.h"
#include "ui/FormLocationQt.h"
#include "ui/FormTranslator.h"
#include "ui/Forms.h"
#include "ui/Images.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QShortcut>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

int TLogViewerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(Rows.size());
}

int TLogViewerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString TLogViewerModel::CellText(int row, int column) const {
    const Row& r = Rows[std::size_t(row)];
    switch (column) {
    case 0:
        return QString::number(row + 1);
    case 1:
        return r.File;
    case 2:
        return r.Size;
    default:
        return r.Hashes[std::size_t(column - 2)];
    }
}

QVariant TLogViewerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(Rows.size()))
        return {};
    if (role == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

QVariant TLogViewerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Captions[std::size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return int((section == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

bool TLogViewerModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                    int role) {
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 ||
        section >= ColumnCount)
        return false;
    Captions[std::size_t(section)] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

int TLogViewerModel::AppendRow(const QString& fileName) {
    const int row = int(Rows.size());
    beginInsertRows({}, row, row);
    Rows.push_back(Row{fileName, {}, {}});
    endInsertRows();
    return row;
}

void TLogViewerModel::AppendRows(std::vector<QString> fileNames) {
    if (fileNames.empty())
        return;
    const int first = int(Rows.size());
    beginInsertRows({}, first, first + int(fileNames.size()) - 1);
    for (QString& name : fileNames)
        Rows.push_back(Row{std::move(name), {}, {}});
    endInsertRows();
}

void TLogViewerModel::FillRow(int row, const QString& size, THashTypes types,
                              const std::array<QString, htLast + 1>& hashes) {
    if (row < 0 || row >= int(Rows.size()))
        return;
    Row& r = Rows[std::size_t(row)];
    if (!size.isNull())
        r.Size = size;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(types, t))
            r.Hashes[std::size_t(t)] = hashes[std::size_t(t)];
    emit dataChanged(index(row, 2), index(row, ColumnCount - 1));
}

void TLogViewerModel::Clear() {
    beginResetModel();
    Rows.clear();
    Rows.shrink_to_fit();
    endResetModel();
}

TFormLogViewer::TFormLogViewer(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), FToolBar(new QToolBar(this)),
      FClearLog(new QToolButton(this)), FCopyToClipboard(new QToolButton(this)),
      FSaveToFile(new QToolButton(this)), FListView(new QTableView(this)),
      FModel(new TLogViewerModel(this)) {
    setObjectName(QStringLiteral("FormLogViewer"));
    setWindowTitle(QStringLiteral("Log Viewer"));
    resize(515, 308);

    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setIconSize(QSize(16, 16));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FClearLog->setObjectName(QStringLiteral("TB_ClearLog"));
    FCopyToClipboard->setObjectName(QStringLiteral("TB_CopyToClipboard"));
    FCopyToClipboard->setText(QStringLiteral("Copy to clipboard"));
    FCopyToClipboard->setIcon(Images::Icon(Images::CopyToClipboard));
    FSaveToFile->setObjectName(QStringLiteral("TB_SaveToFile"));
    for (QToolButton* b : {FClearLog, FCopyToClipboard, FSaveToFile}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        FToolBar->addWidget(b);
    }
    connect(FCopyToClipboard, &QToolButton::clicked, this,
            &TFormLogViewer::TB_CopyToClipboardClick);
    // Esc closes the viewer as it closes the program's dialogs.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("ShortcutClose"));
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    FListView->setObjectName(QStringLiteral("ListView"));
    FListView->setModel(FModel);
    SetUpRowView(FListView, 4);
    const int widths[TLogViewerModel::FixedColumns] = {30, 200, 80};
    for (int c = 0; c < TLogViewerModel::ColumnCount; ++c)
        FListView->setColumnWidth(c, c < TLogViewerModel::FixedColumns ? widths[c] : 80);
    // The hash columns are named by type and appear with their first digest.
    for (THashType t = htFirst; t <= htLast; ++t) {
        FModel->setHeaderData(TLogViewerModel::HashColumn(t), Qt::Horizontal,
                              QString::fromLatin1(HashTypeInfo(t)->Name), Qt::EditRole);
        FListView->setColumnHidden(TLogViewerModel::HashColumn(t), true);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolBar);
    layout->addWidget(FListView);

    TranslateForm(this, "TFormLogViewer");
    for (int c = 0; c < TLogViewerModel::FixedColumns; ++c) {
        const QString caption = FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        FModel->setHeaderData(
            c, Qt::Horizontal,
            TranslateFormText("TFormLogViewer", "ListView", "CAPTION", caption, "COLUMNS", c),
            Qt::EditRole);
    }
}

void TFormLogViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (ApplyAndFit(Config.LogViewerLocation, this) || Placed)
        return;
    // By default the viewer opens centred over the main window.
    if (QWidget* main = parentWidget()) {
        QRect r = geometry();
        r.moveCenter(main->geometry().center());
        setGeometry(r);
    }
    FitToScreen(this);
    Placed = true;
}

bool TFormLogViewer::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        Capture(Config.LogViewerLocation, this);
    return QWidget::event(event);
}

void TFormLogViewer::BindActions(QAction* clearLog, QAction* saveLog) {
    FClearLog->setDefaultAction(clearLog);
    FSaveToFile->setDefaultAction(saveLog);
}

void TFormLogViewer::Follow(THashJob* job) {
    connect(job, &THashJob::FileStarted, this, [this](THashFile* entry) {
        entry->LogIndex = FModel->rowCount() + int(PendingRows.size());
        PendingRows.push_back(entry);
    });
    connect(job, &THashJob::FileEnded, this,
            [this](THashFile* entry, THashJob::TRunId, THashJob::TFileEnd how) {
                if (how == THashJob::TFileEnd::Done)
                    PendingUpdates.push_back(entry);
            });
    connect(job, &THashJob::Flushed, this, &TFormLogViewer::FlushPending);
    connect(job, &THashJob::LogCleared, this, &TFormLogViewer::Clear);
}

void TFormLogViewer::FlushPending() {
    if (!PendingRows.empty()) {
        std::vector<QString> names;
        names.reserve(PendingRows.size());
        for (const THashFile* entry : PendingRows)
            names.push_back(QFile::decodeName(QByteArray::fromStdString(entry->FileName)));
        PendingRows.clear();
        FModel->AppendRows(std::move(names));
    }
    for (const THashFile* entry : PendingUpdates)
        UpdateFile(entry);
    PendingUpdates.clear();
}

void TFormLogViewer::AddFile(THashFile* entry) {
    entry->LogIndex =
        FModel->AppendRow(QFile::decodeName(QByteArray::fromStdString(entry->FileName)));
}

void TFormLogViewer::UpdateFile(const THashFile* entry) {
    std::array<QString, htLast + 1> hashes;
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (!entry->Hashes.Has(t))
            continue;
        hashes[std::size_t(t)] = QString::fromStdString(entry->Hashes.GetHash(t));
        const int column = TLogViewerModel::HashColumn(t);
        if (FListView->isColumnHidden(column))
            FListView->setColumnHidden(column, false);
    }
    FModel->FillRow(entry->LogIndex,
                    entry->Properties.Valid
                        ? QString::fromStdString(IntToThousands(entry->Properties.Size, ','))
                        : QString(),
                    entry->Hashes.Types, hashes);
}

void TFormLogViewer::Clear() {
    PendingRows.clear();
    PendingUpdates.clear();
    FModel->Clear();
}

QString TFormLogViewer::SelectedRowsText() const {
    std::vector<int> rows;
    for (const QModelIndex& i : FListView->selectionModel()->selectedRows())
        rows.push_back(i.row());
    if (rows.empty()) {
        rows.resize(std::size_t(FModel->rowCount()));
        for (int r = 0; r < int(rows.size()); ++r)
            rows[std::size_t(r)] = r;
    }
    std::sort(rows.begin(), rows.end());

    std::vector<int> columns;
    for (int c = 0; c < TLogViewerModel::ColumnCount; ++c)
        if (!FListView->isColumnHidden(c))
            columns.push_back(c);

    QString text;
    for (int r : rows) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k > 0)
                text += QLatin1Char('\t');
            text += FModel->CellText(r, columns[k]);
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

void TFormLogViewer::TB_CopyToClipboardClick() {
    QApplication::clipboard()->setText(SelectedRowsText());
}
