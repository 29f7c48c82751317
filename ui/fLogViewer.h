#pragma once

#include "engine/HashTypes.h"
#include "session/HashJob.h"
#include "session/SlicedTask.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QTableView;
class QToolBar;
class QToolButton;
class THashFile;
class THashFileList;
class TColumnFitter;
class TSlicedProgress;

// The rows of the log viewer over the hash log itself: one per record, in log order, its texts
// made when a cell is drawn or copied. Column 0 is the number, 1 the path, 2 the size, 3 why a
// row has no digests, and t + 3 the digest of hash type t, in the letter case chosen. A record
// whose file is still being hashed shows its path only: the worker may be writing the rest.
class TLogViewerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int StatusColumn = 3;
    static constexpr int FixedColumns = 4;
    static constexpr int ColumnCount = FixedColumns + htLast;
    static int HashColumn(THashType t) { return t + StatusColumn; }

    using QAbstractTableModel::QAbstractTableModel;
    // Shows log, which must outlive the model or be replaced first; nullptr shows nothing.
    void SetLog(const THashFileList* log);
    // Takes in the records added to the log since the last call. open: the record whose
    // file is being hashed (the log's last), or nullptr.
    void Update(const THashFile* open);
    // The log was emptied: no rows, numbering starts again.
    void Clear();
    // How the hashing of file, a record of the log, ended; only the ends without digests are
    // kept. A failed record says why by itself.
    void Ended(const THashFile* file, THashJob::TFileEnd how);
    // Digests in upper or lower case, as the main window shows them.
    void SetUpperCase(bool upper);
    // The types of the digests of the rows shown so far, since the model was made.
    THashTypes SeenTypes() const { return Seen; }
    // Whether a row shown so far ended without its digests.
    bool SeenStatus() const { return SeenEnds; }
    // The widest text of a column among the rows shown, and a number that changes whenever
    // one of them may have.
    QString WidestText(int column) const;
    int WidestGeneration() const { return Generation; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;

    // The text of a cell as copied: column 0 is the row number.
    QString CellText(int row, int column) const;
    // CellText's text as UTF-8, added to out.
    void AppendCellUtf8(QByteArray& out, int row, int column) const;
    // Whether row a comes before row b by column, as the header's sort orders them: by the
    // name's bytes (letter case aside), the size, the status or the digest; rows without a
    // value first, and equal ones in log order.
    bool RowLess(int a, int b, int column) const;
    // The place of each row when sorted by column (RowLess), by row.
    std::vector<int> SortRanks(int column) const;
    // Whether the row's path holds needle, letter case aside. folded: needle in lower case
    // when it is ASCII only (then the path's bytes are searched as they are), else empty.
    bool NameHolds(int row, const QString& needle, std::string_view folded) const;

private:
    QString StatusText(int row) const;
    void Measure(int row);

    const THashFileList* Log = nullptr;
    int Shown = 0;    // rows shown: the log's records as of the last Update
    int OpenRow = -1; // the row whose file is being hashed
    THashTypes Seen = 0;
    bool SeenEnds = false;
    bool UpperCase = false;
    // The rows that ended without digests other than by failing, ascending: one pair each, so
    // a log of many thousand files costs nothing more here.
    std::vector<std::pair<int, THashJob::TFileEnd>> Ends;
    // The rows of the widest texts: digests of one type are all as long.
    int LongestName = -1, LongestStatus = -1;
    std::int64_t LargestSize = -1;
    std::array<int, htLast + 1> DigestRow{};
    int Generation = 0;
    std::array<QString, ColumnCount> Captions{QStringLiteral("#"), QStringLiteral("File"),
                                              QStringLiteral("Size"), QStringLiteral("Status")};
};

// The rows in the order the header chooses and those whose path holds the text of the find
// field. Asks the log model for the values themselves, so neither sorting nor filtering makes
// the texts of rows that are not shown.
class TLogViewerProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetNeedle(const QString& needle);
    QString Needle() const { return FNeedle; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString FNeedle;
    std::string Folded;
    std::vector<int> Ranks; // while sort runs
};

// Rows of the log viewer copied to the clipboard a slice per event-loop turn, as the log is
// saved: a million rows take seconds to write out, and the window stays live meanwhile. A
// copy that outlasts half a second shows its progress in a dialog whose Cancel stops it. The
// clipboard must hold the text whole, so it is made in memory and handed over at the end.
// The rows are the model's, taken when the copy began; the viewer cancels the copy when its
// log is cleared or replaced.
class TRowsCopy : public TSlicedTask {
    Q_OBJECT
public:
    TRowsCopy(QWidget* window, const TLogViewerModel& model, std::vector<int> rows,
              std::vector<int> columns);

    // Appends rows [from, to) of rows to text as TAB-separated lines with CR LF.
    static void AppendRows(QByteArray& text, const TLogViewerModel& model,
                           const std::vector<int>& rows, const std::vector<int>& columns,
                           std::size_t from, std::size_t to);

    // The rows copied, once Finished says Done.
    const QByteArray& Text() const { return Copied; }
    // The progress dialog, once shown.
    QProgressDialog* Progress() const;

protected:
    bool StepOnce() override;
    void Stopping(TEnd end) override;
    std::int64_t DoneCount() const override { return std::int64_t(Cursor); }
    std::int64_t TotalCount() const override { return std::int64_t(Rows.size()); }

private:
    const TLogViewerModel& Model;
    const std::vector<int> Rows;
    const std::vector<int> Columns;
    QByteArray Copied;
    TSlicedProgress* Shown;
    std::size_t Cursor = 0;
};

class TFormLogViewer : public QWidget {
    Q_OBJECT
public:
    explicit TFormLogViewer(QWidget* mainWindow = nullptr);
    ~TFormLogViewer() override;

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
    // The selected rows, or all rows shown when none is selected, in the order shown, as
    // TAB-separated lines with CR LF: the visible columns but the status, which the
    // clipboard's readers do not expect.
    QString SelectedRowsText() const;
    // The same as UTF-8, as the clipboard takes it.
    QByteArray SelectedRowsBytes() const;
    // The copy to the clipboard under way, if any.
    TRowsCopy* Copying() const { return FCopying; }

    // The log's rows; the view shows them through Proxy().
    TLogViewerModel* Model() const { return FModel; }
    TLogViewerProxy* Proxy() const { return FProxy; }
    QLineEdit* FilterEdit() const { return FFilter; }
    QTableView* ListView() const { return FListView; }

public slots:
    void CopyToClipboardClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitColumns();
    // The log's rows of what SelectedRowsText copies, in the order shown, and the columns.
    std::pair<std::vector<int>, std::vector<int>> RowsToCopy() const;
    void CancelCopy();

    QToolBar* FToolBar;
    QToolButton* FClearLog;
    QToolButton* FCopyToClipboard;
    QToolButton* FSaveToFile;
    QLabel* FFilterLabel;
    QLineEdit* FFilter;
    QTableView* FListView;
    TLogViewerModel* FModel;
    TLogViewerProxy* FProxy;
    TColumnFitter* Fitter;
    QPointer<TRowsCopy> FCopying;
    int FittedGeneration = -1;
    int ConfigListener = 0;
    bool Placed = false;
};
