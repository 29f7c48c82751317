#pragma once

#include "engine/HashTypes.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <vector>

class QAction;
class QTableView;
class QToolBar;
class QToolButton;
class THashFile;
class THashJob;

// The rows of the log viewer: one per log entry, in log order. Column 0 is the number,
// 1 the path, 2 the size, and t + 2 the digest of hash type t.
class TLogViewerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int FixedColumns = 3;
    static constexpr int ColumnCount = FixedColumns + htLast;
    static int HashColumn(THashType t) { return t + 2; }

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;

    int AppendRow(const QString& fileName);
    // Appends several rows in one insertion, which a view takes in at the cost of one.
    void AppendRows(std::vector<QString> fileNames);
    void FillRow(int row, const QString& size, THashTypes types,
                 const std::array<QString, htLast + 1>& hashes);
    void Clear();
    // The text of a cell as copied: column 0 is the row number.
    QString CellText(int row, int column) const;

private:
    struct Row {
        QString File;
        QString Size;
        std::array<QString, htLast + 1> Hashes; // index 0 unused
    };
    std::vector<Row> Rows;
    std::array<QString, ColumnCount> Captions{QStringLiteral("#"), QStringLiteral("File"),
                                              QStringLiteral("Size")};
};

class TFormLogViewer : public QWidget {
    Q_OBJECT
public:
    explicit TFormLogViewer(QWidget* mainWindow = nullptr);

    // The main window's actions behind the Clear Log and Save Log buttons.
    void BindActions(QAction* clearLog, QAction* saveLog);

    // Shows the log of job as it grows: the rows of the files started and the digests of the
    // files done in one event-loop turn are added together when the job has delivered them.
    void Follow(THashJob* job);

    void AddFile(THashFile* entry);
    void UpdateFile(const THashFile* entry);
    void Clear();
    // The selected rows, or all rows when none is selected, as TAB-separated lines with CR LF.
    QString SelectedRowsText() const;

    TLogViewerModel* Model() const { return FModel; }
    QTableView* ListView() const { return FListView; }

public slots:
    void TB_CopyToClipboardClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QToolBar* FToolBar;
    QToolButton* FClearLog;
    QToolButton* FCopyToClipboard;
    QToolButton* FSaveToFile;
    QTableView* FListView;
    TLogViewerModel* FModel;
    bool Placed = false;
    void FlushPending();
    std::vector<THashFile*> PendingRows;
    std::vector<const THashFile*> PendingUpdates;
};
