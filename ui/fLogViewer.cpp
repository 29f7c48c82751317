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

void TLogViewerModel::SetLog(const THashFileList* log) {
    beginResetModel();
    Log = log;
    Shown = 0;
    OpenRow = -1;
    endResetModel();
    Update(nullptr);
}

void TLogViewerModel::Update(const THashFile* open) {
    const int count = Log ? Log->Count() : 0;
    if (count < Shown) { // emptied without a Clear
        Clear();
        return;
    }
    // Rows end in log order: the row open before has ended unless it is open still.
    const int ended = OpenRow >= 0 && Log->Items(OpenRow) != open ? OpenRow : -1;
    const int first = Shown;
    if (count > Shown) {
        beginInsertRows({}, Shown, count - 1);
        Shown = count;
        endInsertRows();
    }
    OpenRow = count > 0 && open && Log->Items(count - 1) == open ? count - 1 : -1;
    for (int row = ended >= 0 ? ended : first; row < Shown; ++row)
        if (row != OpenRow)
            Seen |= Log->Items(row)->Hashes.Types;
    if (ended >= 0)
        emit dataChanged(index(ended, 0), index(ended, ColumnCount - 1));
}

void TLogViewerModel::Clear() {
    beginResetModel();
    Shown = 0;
    OpenRow = -1;
    endResetModel();
}

int TLogViewerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Shown;
}

int TLogViewerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString TLogViewerModel::CellText(int row, int column) const {
    if (row < 0 || row >= Shown)
        return {};
    const THashFile& r = *Log->Items(row);
    if (column == 0)
        return QString::number(row + 1);
    if (column == 1)
        return QFile::decodeName(QByteArray::fromStdString(r.FileName));
    if (row == OpenRow)
        return {};
    if (column == 2)
        return r.Properties.Valid ? QString::fromStdString(IntToThousands(r.Properties.Size, ','))
                                  : QString();
    const THashType t = column - 2;
    return r.Hashes.Has(t) ? QString::fromStdString(r.Hashes.GetHash(t)) : QString();
}

QVariant TLogViewerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Shown)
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
    if (event->type() == QEvent::WindowDeactivate) {
        TFormLocation location = Config.LogViewerLocation;
        Capture(location, this);
        Config.SetLogViewerLocation(location);
    }
    return QWidget::event(event);
}

void TFormLogViewer::BindActions(QAction* clearLog, QAction* saveLog) {
    FClearLog->setDefaultAction(clearLog);
    FSaveToFile->setDefaultAction(saveLog);
}

void TFormLogViewer::Follow(THashJob* job) {
    Show(&job->Log());
    connect(job, &THashJob::Flushed, this, [this, job] { Refresh(job->InProgress()); });
    connect(job, &THashJob::LogCleared, this, &TFormLogViewer::Clear);
}

void TFormLogViewer::Show(const THashFileList* log) {
    FModel->SetLog(log);
    Refresh(nullptr);
}

void TFormLogViewer::Refresh(const THashFile* open) {
    FModel->Update(open);
    const THashTypes seen = FModel->SeenTypes();
    for (THashType t = htFirst; t <= htLast; ++t) {
        const int column = TLogViewerModel::HashColumn(t);
        if (HasHashType(seen, t) && FListView->isColumnHidden(column))
            FListView->setColumnHidden(column, false);
    }
}

void TFormLogViewer::Clear() {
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
