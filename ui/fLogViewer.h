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
class THashFileList;
class THashJob;

// The rows of the log viewer over the hash log itself: one per record, in log order, its texts
// made when a cell is drawn or copied. Column 0 is the number, 1 the path, 2 the size, and
// t + 2 the digest of hash type t. A record whose file is still being hashed shows its path
// only: the worker may be writing the rest.
class TLogViewerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int FixedColumns = 3;
    static constexpr int ColumnCount = FixedColumns + htLast;
    static int HashColumn(THashType t) { return t + 2; }

    using QAbstractTableModel::QAbstractTableModel;
    // Shows log, which must outlive the model or be replaced first; nullptr shows nothing.
    void SetLog(const THashFileList* log);
    // Takes in the records added to the log since the last call. open: the record whose
    // file is being hashed (the log's last), or nullptr.
    void Update(const THashFile* open);
    // The log was emptied: no rows, numbering starts again.
    void Clear();
    // The types of the digests of the rows shown so far, since the model was made.
    THashTypes SeenTypes() const { return Seen; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;

    // The text of a cell as copied: column 0 is the row number.
    QString CellText(int row, int column) const;

private:
    const THashFileList* Log = nullptr;
    int Shown = 0;    // rows shown: the log's records as of the last Update
    int OpenRow = -1; // the row whose file is being hashed
    THashTypes Seen = 0;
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
    // The same by hand: shows log, then the records added since, with open the one still
    // being hashed (Refresh); a digest column appears with its type's first digest.
    void Show(const THashFileList* log);
    void Refresh(const THashFile* open);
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
};
