/*
 * Shows the records of a hash log as a table that can be searched, sorted and copied as
 * tab-separated text. The model reads the records in place, the proxy filters and orders them, and
 * the window ties both to a running job. A job's FileEnded notes how a file ended; its Flushed
 * leads through Refresh to Update, which adds rows and measures those that have ended. The last
 * row may still be in work, and then shows only its number and name. Columns are fitted again only
 * when WidestGeneration has moved.
 */
#include "ui/fLogViewer.h"

#include "config/Config.h"
#include "engine/FileErrors.h"
#include "engine/HashResults.h"
#include "pipeline/DisplayText.h"
#include "session/HashJob.h"
#include "texts/ResourceStrings.h"
#include "ui/ColumnFit.h"
#include "ui/FormLocationQt.h"
#include "ui/FormTranslator.h"
#include "ui/Forms.h"
#include "ui/Images.h"
#include "ui/SlicedProgress.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

SUMORA_RESOURCESTRING(sRowFailed, "flogviewer.srowfailed", "Failed: %s");
SUMORA_RESOURCESTRING(sRowSkipped, "flogviewer.srowskipped", "Skipped");
SUMORA_RESOURCESTRING(sRowCancelled, "flogviewer.srowcancelled", "Cancelled");
SUMORA_RESOURCESTRING(sCopyingRows, "flogviewer.scopyingrows",
                      "Copying to the clipboard: %s of %s rows");
SUMORA_RESOURCESTRING(sCancelCopy, "flogviewer.scancelcopy", "Cancel");

namespace {

// Only A to Z change; the bytes of multi-byte UTF-8 characters are all 0x80 or above and pass
// through untouched.
char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Bytes in order with ASCII letters folded; other bytes by value, as UTF-8 keeps code points
// in order.
int compareFolded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    // Paths share long beginnings: those are skipped at memory speed.
    const std::size_t same =
        std::size_t(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
    // The first differing byte may still be equal once folded: "Abc" and "abd" part at 0, but the
    // loop goes on to c against d and returns -1.
    for (std::size_t i = same; i < n; ++i) {
        // Plain char may be signed, which would put bytes from 0x80 up before the ASCII ones.
        const auto x = static_cast<unsigned char>(foldAscii(a[i]));
        const auto y = static_cast<unsigned char>(foldAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // One text is the beginning of the other, or they are equal: the shorter comes first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Looks for folded in text, ignoring ASCII case. The caller must pass folded in lower case and not
// empty, as its first byte is read at once.
bool holdsFolded(std::string_view text, std::string_view folded) {
    if (folded.size() > text.size())
        return false;
    const char first = folded[0];
    const char other = first >= 'a' && first <= 'z' ? char(first - 'a' + 'A') : first;
    // The first byte is tested in both cases before anything else. For "ab" in "xAB", position 0
    // is passed over, position 1 matches the capital, and B folds to b. The bound keeps text[at +
    // i] inside the text.
    for (std::size_t at = 0; at + folded.size() <= text.size(); ++at) {
        if (text[at] != first && text[at] != other)
            continue;
        std::size_t i = 1;
        while (i < folded.size() && foldAscii(text[at + i]) == folded[i])
            ++i;
        if (i == folded.size())
            return true;
    }
    return false;
}

} // namespace

// Points the model at another log, or at none when null. The reset leaves the table empty, and the
// Update at the end brings in the rows the log already holds.
void TLogViewerModel::SetLog(const THashFileList* log) {
    beginResetModel();
    Log = log;
    Shown = 0;
    OpenRow = -1;
    Ends.clear();
    LongestName = LongestStatus = -1;
    LargestSize = -1;
    DigestRow.fill(0);
    ++Generation;
    endResetModel();
    Update(nullptr);
}

// Catches up with the log; open is the file still in work, or null. Say 3 rows are shown with row
// 2 open, and the log now holds 5 with the last one open: rows 3 and 4 are inserted, OpenRow
// becomes 4, rows 2 and 3 are measured, and row 2 is reported as changed.
void TLogViewerModel::Update(const THashFile* open) {
    const int count = Log ? Log->Count() : 0;
    if (count < Shown) { // emptied without a Clear
        Clear();
        return;
    }
    // Rows end in log order: the row open before has ended unless it is open still.
    const int ended = OpenRow >= 0 && Log->Items(OpenRow) != open ? OpenRow : -1;
    // Kept from before the insertion: the rows from here on are new and not yet measured.
    const int first = Shown;
    if (count > Shown) {
        // The range is inclusive, and Shown may change only between the begin and end calls, so
        // that views never see a count that was not announced.
        beginInsertRows({}, Shown, count - 1);
        Shown = count;
        endInsertRows();
    }
    // Only the last record can count as open. Its size, status and digests are withheld until a
    // later Update finds that it has ended.
    OpenRow = count > 0 && open && Log->Items(count - 1) == open ? count - 1 : -1;
    if (std::to_string(Shown).size() != std::to_string(first).size())
        ++Generation; // the numbers grew by a digit
    // The row that ended was the last of the old ones, so starting from it runs straight on into
    // the new rows and measures none twice.
    for (int row = ended >= 0 ? ended : first; row < Shown; ++row)
        if (row != OpenRow)
            Measure(row);
    if (ended >= 0)
        emit dataChanged(index(ended, 0), index(ended, ColumnCount - 1));
}

// Notes, for a row that has ended, whether it holds the widest text of some column. WidestText can
// then answer from one remembered row per column instead of going through the log, and a raised
// Generation tells the window to fit again.
void TLogViewerModel::Measure(int row) {
    const THashFile& r = *Log->Items(row);
    // One digest per type is enough to remember, since all digests of a type have the same length.
    const THashTypes fresh = r.Hashes.Types & ~Seen;
    Seen |= r.Hashes.Types;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(fresh, t)) {
            DigestRow[std::size_t(t)] = row;
            ++Generation;
        }
    // The length in bytes stands in for the width on screen, which would need fonts to work out.
    if (LongestName < 0 || r.FileName.size() > Log->Items(LongestName)->FileName.size()) {
        LongestName = row;
        ++Generation;
    }
    // After a largest size of 999, a file of 1000 bytes brings a fourth digit and raises
    // Generation; one of 2000 bytes after that only replaces the value.
    if (r.Properties.Valid && r.Properties.Size > LargestSize) {
        // Only a new digit widens the column.
        if (std::to_string(r.Properties.Size).size() > std::to_string(LargestSize).size())
            ++Generation;
        LargestSize = r.Properties.Size;
    }
    const QString status = StatusText(row);
    if (!status.isEmpty()) {
        SeenEnds = true;
        if (LongestStatus < 0 || status.size() > StatusText(LongestStatus).size()) {
            LongestStatus = row;
            ++Generation;
        }
    }
}

// Empties the table but keeps the Log pointer, so the next Update shows whatever the same list
// holds by then.
void TLogViewerModel::Clear() {
    beginResetModel();
    Shown = 0;
    OpenRow = -1;
    Ends.clear();
    LongestName = LongestStatus = -1;
    LargestSize = -1;
    ++Generation;
    endResetModel();
}

// Remembers only the ends that the record's error text does not tell: skipped and cancelled. A
// failed file gets its status from ErrorText, and one that is done needs none. The row is noted
// even if Update has not shown it yet, so that Measure finds its status later.
void TLogViewerModel::Ended(const THashFile* file, THashJob::TFileEnd how) {
    if (how == THashJob::TFileEnd::Done || how == THashJob::TFileEnd::Failed || !Log)
        return;
    // Files end in the order they started: the one ending is the log's last but for a file
    // that has started since.
    for (int row = Log->Count() - 1; row >= 0 && row >= Log->Count() - 2; --row)
        if (Log->Items(row) == file) {
            // Ends stays in ascending row order without duplicates, which the binary search in
            // StatusText relies on. A second report for the same row is dropped.
            if (Ends.empty() || Ends.back().first < row)
                Ends.emplace_back(row, how);
            return;
        }
}

// The case is applied whenever a cell's text is made, so a change only needs the digest cells
// redrawn and the columns measured anew.
void TLogViewerModel::SetUpperCase(bool upper) {
    if (upper == UpperCase)
        return;
    UpperCase = upper;
    ++Generation; // letters of the other case are not as wide
    if (Shown > 0)
        emit dataChanged(index(0, HashColumn(htFirst)), index(Shown - 1, ColumnCount - 1));
}

// A noted end goes before the record's error text; a row with neither has an empty status, which
// Measure takes as nothing to show.
QString TLogViewerModel::StatusText(int row) const {
    // Finds the first entry at or after the row; it counts only if it is for this very row.
    const auto at = std::lower_bound(Ends.begin(), Ends.end(), row,
                                     [](const auto& end, int r) { return end.first < r; });
    if (at != Ends.end() && at->first == row)
        return QString::fromStdString(
            (at->second == THashJob::TFileEnd::Skipped ? sRowSkipped : sRowCancelled).Text());
    const std::string& error = Log->Items(row)->ErrorText;
    if (error.empty())
        return {};
    return QString::fromStdString(FormatText(sRowFailed.Text(), {ExceptionMessage(error)}));
}

// Gives the text a column must have room for. It is empty while nothing has been measured for the
// column.
QString TLogViewerModel::WidestText(int column) const {
    if (Shown == 0)
        return {};
    // The last row has the highest number, and so the longest one.
    if (column == 0)
        return QString::number(Shown);
    if (column == 1)
        return LongestName >= 0 ? CellText(LongestName, 1) : QString();
    if (column == 2)
        return LargestSize >= 0 ? QString::fromStdString(IntToThousands(LargestSize, ','))
                                : QString();
    if (column == StatusColumn)
        return LongestStatus >= 0 ? StatusText(LongestStatus) : QString();
    // A digest column's type is its distance from StatusColumn. Seen is asked first, because
    // DigestRow holds 0 also for types that never came.
    const THashType t = column - StatusColumn;
    return HasHashType(Seen, t) ? CellText(DigestRow[std::size_t(t)], column) : QString();
}

int TLogViewerModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a cell has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : Shown;
}

int TLogViewerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The order of the checks matters: the number and name are given for every row, then the open row
// is turned away before any field that may still be written is read.
QString TLogViewerModel::CellText(int row, int column) const {
    if (row < 0 || row >= Shown)
        return {};
    const THashFile& r = *Log->Items(row);
    if (column == 0)
        return QString::number(row + 1);
    // File names are bytes in the system's encoding and are decoded only for showing.
    if (column == 1)
        return QFile::decodeName(QByteArray::fromStdString(r.FileName));
    if (row == OpenRow)
        return {};
    if (column == 2)
        return r.Properties.Valid ? QString::fromStdString(IntToThousands(r.Properties.Size, ','))
                                  : QString();
    if (column == StatusColumn)
        return StatusText(row);
    const THashType t = column - StatusColumn;
    // Files may carry different types, so a row can be blank in a column that others fill.
    return r.Hashes.Has(t) ? QString::fromStdString(ApplyHashCase(r.Hashes.GetHash(t), UpperCase))
                           : QString();
}

// Must yield the same text as CellText, as the copied rows should read like the shown ones. It
// skips the way through QString wherever the bytes can be used directly.
void TLogViewerModel::AppendCellUtf8(QByteArray& out, int row, int column) const {
    if (row < 0 || row >= Shown)
        return;
    const THashFile& r = *Log->Items(row);
    if (column == 0) {
        out += QByteArray::number(row + 1);
    } else if (column == 1) {
        // Names are UTF-8 nearly always; the others are shown, and so copied, as decoded.
        const bool ascii = std::all_of(r.FileName.begin(), r.FileName.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // Pure ASCII reads the same before and after decoding, so the bytes are taken as they are.
        if (ascii)
            out.append(r.FileName.data(), qsizetype(r.FileName.size()));
        else
            out += CellText(row, column).toUtf8();
    } else if (row == OpenRow) {
        // Nothing is added for the open row beyond its number and name, as in CellText.
        return;
    } else if (column == 2) {
        if (r.Properties.Valid)
            out += IntToThousands(r.Properties.Size, ',');
    } else if (column == StatusColumn) {
        out += StatusText(row).toUtf8();
    } else if (column > StatusColumn && column < ColumnCount) {
        const THashType t = column - StatusColumn;
        if (r.Hashes.Has(t))
            out += ApplyHashCase(r.Hashes.GetHash(t), UpperCase);
    }
}

// Decides whether row a stands before row b in a column. Equal rows keep log order, and so do all
// rows in the number column, where order stays 0.
bool TLogViewerModel::RowLess(int a, int b, int column) const {
    if (a < 0 || b < 0 || a >= Shown || b >= Shown)
        return a < b;
    const THashFile& x = *Log->Items(a);
    const THashFile& y = *Log->Items(b);
    int order = 0;
    if (column == 1) {
        // Names that differ only in case are told apart by their exact bytes: "A.txt" comes before
        // "a.txt".
        order = compareFolded(x.FileName, y.FileName);
        if (order == 0)
            order = x.FileName.compare(y.FileName);
    } else if (column == 2) {
        // The open row shows no size yet: the worker may be writing it.
        const auto size = [this](int row, const THashFile& r) {
            return row != OpenRow && r.Properties.Valid ? r.Properties.Size : std::int64_t(-1);
        };
        // A row without a size counts as -1 and stands before an empty file of size 0.
        const std::int64_t p = size(a, x), q = size(b, y);
        order = p < q ? -1 : p > q ? 1 : 0;
    } else if (column == StatusColumn) {
        order = StatusText(a).compare(StatusText(b));
    } else if (column > StatusColumn && column < ColumnCount) {
        const THashType t = column - StatusColumn;
        const auto digest = [this, t](int row, const THashFile& r) {
            return row != OpenRow && r.Hashes.Has(t) ? r.Hashes.GetHash(t) : std::string();
        };
        order = compareFolded(digest(a, x), digest(b, y));
    }
    // The row number as last resort means that two different rows never count as equal.
    return order != 0 ? order < 0 : a < b;
}

// Works out the whole order of a column at once and returns, for each log row, its place in it.
// The order must agree with RowLess, which lessThan uses for rows without a rank. The number
// column takes none of the branches and keeps log order.
std::vector<int> TLogViewerModel::SortRanks(int column) const {
    std::vector<int> order(static_cast<std::size_t>(Shown));
    for (int row = 0; row < Shown; ++row)
        order[std::size_t(row)] = row;
    // std::sort does not keep equal elements in order, so the row number settles ties.
    const auto byKeys = [&order](const auto& keys, auto less) {
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const auto& x = keys[std::size_t(a)];
            const auto& y = keys[std::size_t(b)];
            return less(x, y) || (!less(y, x) && a < b);
        });
    };
    // Texts folded side by side: the comparisons then read neighbouring memory instead of a
    // record and its text wherever they lie.
    const auto byFoldedTexts = [&](auto textOf, auto tie, std::size_t total) {
        // All folded texts lie in one string, and spans holds the offset and length of each.
        std::string folded;
        folded.reserve(total);
        std::vector<std::pair<std::size_t, std::size_t>> spans(order.size());
        for (int row = 0; row < Shown; ++row) {
            // For digests textOf returns a temporary; binding it to this reference keeps it alive
            // until the end of the round.
            const std::string& text = textOf(row);
            spans[std::size_t(row)] = {folded.size(), text.size()};
            for (char c : text)
                folded += foldAscii(c);
        }
        // The beginning all share (a folder) is passed over; the next eight bytes, as one
        // number, settle most comparisons without reading the texts.
        std::size_t common = order.empty() ? 0 : spans[0].second;
        // Shrinks the shared beginning until every text has it in common with the first. For
        // "/data/a.txt" and "/data/b.txt" it comes down to 6, so the lead starts at a and b.
        for (const auto& [at, size] : spans) {
            common = std::min(common, size);
            while (common > 0 && folded.compare(at, common, folded, spans[0].first, common) != 0)
                --common;
        }
        struct TKey {
            std::uint64_t Lead;
            int Row;
        };
        std::vector<TKey> keys(order.size());
        for (std::size_t row = 0; row < keys.size(); ++row) {
            const auto [at, size] = spans[row];
            // The first byte goes to the top, so comparing numbers gives the order of the bytes. A
            // text that ends early is filled up with zeros: "ab" becomes 0x6162 followed by six
            // zero bytes.
            std::uint64_t lead = 0;
            for (std::size_t i = 0; i < 8; ++i)
                lead =
                    lead << 8 |
                    (common + i < size ? static_cast<unsigned char>(folded[at + common + i]) : 0u);
            keys[row] = {lead, int(row)};
        }
        std::sort(keys.begin(), keys.end(), [&](const TKey& x, const TKey& y) {
            if (x.Lead != y.Lead)
                return x.Lead < y.Lead;
            // Equal leads do not mean equal texts, as they may differ further on or only in the
            // zero filling, so the folded texts decide.
            const auto [at, size] = spans[std::size_t(x.Row)];
            const auto [bt, bsize] = spans[std::size_t(y.Row)];
            const int byFolded = std::string_view(folded).substr(at, size).compare(
                std::string_view(folded).substr(bt, bsize));
            // The texts are equal once folded; tie must still give a strict order for two
            // different rows.
            return byFolded != 0 ? byFolded < 0 : tie(x.Row, y.Row);
        });
        for (std::size_t i = 0; i < keys.size(); ++i)
            order[i] = keys[i].Row;
    };
    if (column == 1) {
        std::size_t total = 0;
        for (int row = 0; row < Shown; ++row)
            total += Log->Items(row)->FileName.size();
        // The tie goes to RowLess, which compares the exact names and then the row numbers, as it
        // does outside this sort.
        byFoldedTexts([this](int row) -> const std::string& { return Log->Items(row)->FileName; },
                      [this](int a, int b) { return RowLess(a, b, 1); }, total);
    } else if (column == 2) {
        std::vector<std::int64_t> sizes(order.size());
        for (int row = 0; row < Shown; ++row) {
            const THashFile& r = *Log->Items(row);
            // The open row and those without valid properties get the same -1 as in RowLess.
            sizes[std::size_t(row)] =
                row != OpenRow && r.Properties.Valid ? r.Properties.Size : std::int64_t(-1);
        }
        byKeys(sizes, std::less<>());
    } else if (column == StatusColumn) {
        // Each status text is made once up front instead of in every comparison.
        std::vector<QString> texts(order.size());
        for (int row = 0; row < Shown; ++row)
            texts[std::size_t(row)] = StatusText(row);
        byKeys(texts, std::less<>());
    } else if (column > StatusColumn && column < ColumnCount) {
        // Each digest made once, not once for each of the comparisons it takes part in.
        const THashType t = column - StatusColumn;
        // Rows without the digest, the open one included, have an empty text and come first. The
        // room asked for is two hex digits per byte, so 64 characters a row for a digest of 32
        // bytes.
        byFoldedTexts(
            [this, t](int row) {
                const THashFile& r = *Log->Items(row);
                return row != OpenRow && r.Hashes.Has(t) ? r.Hashes.GetHash(t) : std::string();
            },
            [](int a, int b) { return a < b; },
            order.size() * std::size_t(2 * HashTypeInfo(t)->DigestBytes));
    }
    // Turns the list of rows by place into places by row: an order of 2, 0, 1 gives the ranks 1,
    // 2, 0.
    std::vector<int> ranks(order.size());
    for (std::size_t at = 0; at < order.size(); ++at)
        ranks[std::size_t(order[at])] = int(at);
    return ranks;
}

// Tells whether a row passes the filter. An empty needle lets every row through. A filled folded
// means the needle is plain ASCII and the name's bytes can be searched without decoding.
bool TLogViewerModel::NameHolds(int row, const QString& needle, std::string_view folded) const {
    if (row < 0 || row >= Shown)
        return false;
    if (needle.isEmpty())
        return true;
    const std::string& name = Log->Items(row)->FileName;
    if (!folded.empty())
        return holdsFolded(name, folded);
    // Letters beyond ASCII need Unicode case rules, so the name is decoded for this slower search.
    return QFile::decodeName(QByteArray::fromStdString(name)).contains(needle, Qt::CaseInsensitive);
}

// Folded is set only for a needle that is ASCII throughout; left empty, it sends NameHolds to the
// decoding search. Both must be in place before the filter runs again.
void TLogViewerProxy::SetNeedle(const QString& needle) {
    if (needle == FNeedle)
        return;
    FNeedle = needle;
    Folded.clear();
    bool ascii = true;
    for (QChar c : needle)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        Folded = needle.toLower().toStdString();
    invalidateRowsFilter();
}

void TLogViewerProxy::sort(int column, Qt::SortOrder order) {
    // The proxy compares rows some n log n times: with the ranks worked out once beforehand,
    // each comparison is two numbers. Rows that come later are compared as they are.
    if (column >= 0)
        Ranks = static_cast<const TLogViewerModel*>(sourceModel())->SortRanks(column);
    // The base class calls lessThan while it sorts, so the ranks must be ready by now. Column -1
    // brings back the source order and needs none.
    QSortFilterProxyModel::sort(column, order);
    // The ranks fit the rows only as they are at this moment; kept longer, they would give old
    // places to rows that have changed since.
    Ranks = {};
}

// Both indexes belong to the source model, so their rows are log rows. Without ranks the size is 0
// and RowLess decides.
bool TLogViewerProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto a = std::size_t(left.row()), b = std::size_t(right.row());
    if (a < Ranks.size() && b < Ranks.size())
        return Ranks[a] < Ranks[b];
    const auto* model = static_cast<const TLogViewerModel*>(sourceModel());
    return model->RowLess(left.row(), right.row(), left.column());
}

bool TLogViewerProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* model = static_cast<const TLogViewerModel*>(sourceModel());
    return model->NameHolds(sourceRow, FNeedle, Folded);
}

QVariant TLogViewerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Shown)
        return {};
    if (role == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    // Sizes stand to the right so that their digits line up; headerData aligns the caption alike.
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

// The captions live in the model, so the window can set the type names and the translated texts
// after building it.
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
      FSaveToFile(new QToolButton(this)), FFilterLabel(new QLabel(QStringLiteral("Find:"), this)),
      FFilter(new QLineEdit(this)), FListView(new QTableView(this)),
      FModel(new TLogViewerModel(this)), FProxy(new TLogViewerProxy(this)),
      Fitter(new TColumnFitter(FListView, [this](int column) {
          TColumnText widest;
          widest.Text = FModel->WidestText(column);
          // Only the number of digits is taken from the digest. Filling it with the widest digit
          // of the chosen case gives a width that suits any digest of that length.
          if (column >= TLogViewerModel::HashColumn(htFirst))
              widest.Text.fill(WidestHexDigit(FListView->fontMetrics(), Config.UpperCaseHash));
          return widest;
      })) {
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
    FFilterLabel->setObjectName(QStringLiteral("Label_Filter"));
    FFilterLabel->setBuddy(FFilter);
    FFilter->setObjectName(QStringLiteral("Edit_Filter"));
    FFilter->setPlaceholderText(QStringLiteral("Part of a file name"));
    FFilter->setClearButtonEnabled(true);
    connect(FFilter, &QLineEdit::textChanged, FProxy, &TLogViewerProxy::SetNeedle);
    connect(FCopyToClipboard, &QToolButton::clicked, this, &TFormLogViewer::CopyToClipboardClick);
    // Esc closes the viewer as it closes the program's dialogs; in a Find field that holds a
    // text it clears the text first, as search fields do.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("ShortcutClose"));
    connect(escape, &QShortcut::activated, this, [this] {
        if (focusWidget() == FFilter && !FFilter->text().isEmpty())
            FFilter->clear();
        else
            close();
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setObjectName(QStringLiteral("ShortcutFind"));
    connect(find, &QShortcut::activated, this, [this] {
        FFilter->setFocus(Qt::ShortcutFocusReason);
        FFilter->selectAll();
    });

    FListView->setObjectName(QStringLiteral("ListView"));
    // The view must have its model before the columns are hidden below, as the header has no
    // sections until then.
    FProxy->setSourceModel(FModel);
    FListView->setModel(FProxy);
    SetUpRowView(FListView, 4);
    // No order until a header is clicked: the rows stand in log order, a third click brings
    // it back.
    FListView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    FListView->horizontalHeader()->setSortIndicatorClearable(true);
    // Switching sorting on sorts at once by the current indicator, which is why it was set to no
    // column beforehand.
    FListView->setSortingEnabled(true);
    // Ctrl+C copies what the copy button copies, not the one cell a table would.
    FListView->installEventFilter(this);
    FModel->SetUpperCase(Config.UpperCaseHash);
    ConfigListener = Config.Subscribe([this](TSettingKey key) {
        if (key == TSettingKey::UpperCaseHash) {
            FModel->SetUpperCase(Config.UpperCaseHash);
            // A change of setting brings no Refresh with it, so the columns are fitted here.
            FitColumns();
        }
    });
    // The status column appears with the first file that ended without digests, the hash
    // columns with their type's first digest.
    FListView->setColumnHidden(TLogViewerModel::StatusColumn, true);
    for (THashType t = htFirst; t <= htLast; ++t) {
        FModel->setHeaderData(TLogViewerModel::HashColumn(t), Qt::Horizontal,
                              QString::fromLatin1(HashTypeInfo(t)->Name), Qt::EditRole);
        FListView->setColumnHidden(TLogViewerModel::HashColumn(t), true);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolBar);
    // The find field in a row of its own: the toolbar's captions grow long in other languages.
    auto* findRow = new QHBoxLayout;
    findRow->setContentsMargins(6, 2, 6, 4);
    findRow->setSpacing(6);
    findRow->addWidget(FFilterLabel);
    findRow->addWidget(FFilter, 1);
    layout->addLayout(findRow);
    layout->addWidget(FListView);
    // The rows keep the focus when the viewer opens, so Ctrl+A and Ctrl+C act on them; Tab or
    // Ctrl+F reaches the find field.
    setTabOrder(FListView, FFilter);

    TranslateForm(this, "TFormLogViewer");
    // The fixed columns' captions are translated one by one, found by their column number; the
    // digest columns keep their type names.
    for (int c = 0; c < TLogViewerModel::FixedColumns; ++c) {
        const QString caption = FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        FModel->setHeaderData(
            c, Qt::Horizontal,
            TranslateFormText("TFormLogViewer", "ListView", "CAPTION", caption, "COLUMNS", c),
            Qt::EditRole);
    }
    // Comes last, once the captions have their final texts.
    FitColumns();
}

TFormLogViewer::~TFormLogViewer() {
    // The listener holds this window, so it must not outlive it.
    Config.Unsubscribe(ConfigListener);
}

bool TFormLogViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FListView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyToClipboardClick();
        // True ends the event here; the table would otherwise go on to copy its current cell.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormLogViewer::FitColumns() {
    // Records which state of the widest texts the columns were fitted to, so that Refresh can tell
    // whether a new fit is due.
    FittedGeneration = FModel->WidestGeneration();
    Fitter->Fit();
}

void TFormLogViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // If ApplyAndFit returns false, the window is centred on its first showing only; later ones
    // leave it where it was.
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
    // The place is stored each time the window stops being the active one, not just when it
    // closes.
    if (event->type() == QEvent::WindowDeactivate) {
        TFormLocation location = Config.LogViewerLocation;
        Capture(location, this);
        Config.SetLogViewerLocation(location);
    }
    return QWidget::event(event);
}

void TFormLogViewer::BindActions(QAction* clearLog, QAction* saveLog) {
    // A default action lends the button its text, icon and enabled state, and a click triggers it.
    FClearLog->setDefaultAction(clearLog);
    FSaveToFile->setDefaultAction(saveLog);
}

// Shows the job's log as it stands, then keeps up with it. Call it once per job, since each call
// connects the signals again. FileEnded only notes the end; the rows change on Flushed.
void TFormLogViewer::Follow(THashJob* job) {
    Show(&job->Log());
    connect(job, &THashJob::FileEnded, this,
            [this](THashFile* file, THashJob::TRunId, THashJob::TFileEnd how) {
                FModel->Ended(file, how);
            });
    connect(job, &THashJob::Flushed, this, [this, job] { Refresh(job->InProgress()); });
    connect(job, &THashJob::LogCleared, this, &TFormLogViewer::Clear);
}

void TFormLogViewer::Show(const THashFileList* log) {
    // A running copy holds row numbers of the old log, so it is stopped before the log is
    // exchanged.
    CancelCopy();
    FModel->SetLog(log);
    Refresh(nullptr);
}

// Brings the model up to date first, as that is what finds new types and ends. Columns are only
// ever uncovered here, never hidden.
void TFormLogViewer::Refresh(const THashFile* open) {
    FModel->Update(open);
    bool shown = false;
    const auto show = [&](int column, bool seen) {
        if (seen && FListView->isColumnHidden(column)) {
            FListView->setColumnHidden(column, false);
            shown = true;
        }
    };
    show(TLogViewerModel::StatusColumn, FModel->SeenStatus());
    const THashTypes seen = FModel->SeenTypes();
    for (THashType t = htFirst; t <= htLast; ++t)
        show(TLogViewerModel::HashColumn(t), HasHashType(seen, t));
    // Measuring is cheap, but a log of many thousand files is refreshed as often: only a text
    // that may be wider than before fits the columns again.
    if (shown || FModel->WidestGeneration() != FittedGeneration)
        FitColumns();
}

void TFormLogViewer::Clear() {
    CancelCopy(); // its rows are gone
    FModel->Clear();
    FitColumns();
}

// Gives the log rows to copy, in the order shown, and the columns. Without a selection these are
// all rows the filter lets through.
std::pair<std::vector<int>, std::vector<int>> TFormLogViewer::RowsToCopy() const {
    // Rows as the view shows them, then the log's row of each.
    std::vector<int> rows;
    for (const QModelIndex& i : FListView->selectionModel()->selectedRows())
        rows.push_back(i.row());
    if (rows.empty()) {
        rows.resize(std::size_t(FProxy->rowCount()));
        for (int r = 0; r < int(rows.size()); ++r)
            rows[std::size_t(r)] = r;
    }
    // A selection comes in no set order. Sorting while these are still view rows puts them as they
    // appear; the mapping to log rows then keeps that order.
    std::sort(rows.begin(), rows.end());
    for (int& r : rows)
        r = FProxy->mapToSource(FProxy->index(r, 0)).row();

    std::vector<int> columns;
    // Hidden columns are left out, and the status column is so even when it is visible.
    for (int c = 0; c < TLogViewerModel::ColumnCount; ++c)
        if (!FListView->isColumnHidden(c) && c != TLogViewerModel::StatusColumn)
            columns.push_back(c);
    return {std::move(rows), std::move(columns)};
}

QByteArray TFormLogViewer::SelectedRowsBytes() const {
    const auto [rows, columns] = RowsToCopy();
    QByteArray text;
    // Makes all rows in one go, without slices or progress.
    TRowsCopy::AppendRows(text, *FModel, rows, columns, 0, rows.size());
    return text;
}

QString TFormLogViewer::SelectedRowsText() const {
    return QString::fromUtf8(SelectedRowsBytes());
}

void TFormLogViewer::CopyToClipboardClick() {
    // Ctrl+C gets here even while the button is disabled, so a second copy is turned away.
    if (FCopying)
        return;
    // Started before the rows are gathered, so that this time counts towards the copy's duration
    // too.
    QElapsedTimer begun;
    begun.start();
    auto [rows, columns] = RowsToCopy();
    // The copy holds its own lists of rows, so sorting or filtering meanwhile does not change what
    // it takes.
    FCopying = new TRowsCopy(this, *FModel, std::move(rows), std::move(columns));
    FCopyToClipboard->setEnabled(false);
    connect(FCopying, &TSlicedTask::Finished, this, [this](TSlicedTask::TEnd end) {
        if (end == TSlicedTask::TEnd::Done) {
            auto* data = new QMimeData;
            // The bytes are already UTF-8 and are handed over without a detour through QString.
            // The clipboard takes ownership of the data.
            data->setData(QStringLiteral("text/plain"), FCopying->Text());
            QApplication::clipboard()->setMimeData(data);
        }
        FCopyToClipboard->setEnabled(true);
        // The task is still emitting its signal, so it must not be deleted on the spot. The null
        // pointer lets the next copy start.
        FCopying->deleteLater();
        FCopying = nullptr;
    });
    FCopying->Start(begun);
}

void TFormLogViewer::CancelCopy() {
    if (FCopying)
        FCopying->Cancel();
}

// ---- Copying in slices ----------------------------------------------------------------------

TRowsCopy::TRowsCopy(QWidget* window, const TLogViewerModel& model, std::vector<int> rows,
                     std::vector<int> columns)
    : TSlicedTask(window), Model(model), Rows(std::move(rows)), Columns(std::move(columns)),
      Shown(new TSlicedProgress(
          this, window, QStringLiteral("ProgressCopyRows"), window->windowTitle(),
          QString::fromStdString(sCancelCopy.Text()), [](std::int64_t done, std::int64_t total) {
              return QString::fromStdString(FormatText(
                  sCopyingRows.Text(), {IntToThousands(done, ','), IntToThousands(total, ',')}));
          })) {}

// Appends the rows from up to but not including to, so that calls with adjoining ranges build one
// text. The call with from 0 must get an empty text, because the guess below clears it.
void TRowsCopy::AppendRows(QByteArray& text, const TLogViewerModel& model,
                           const std::vector<int>& rows, const std::vector<int>& columns,
                           std::size_t from, std::size_t to) {
    // Made as UTF-8, straight from the records: a million rows in UTF-16 and then converted
    // would cost three times the memory, and a text per cell the time.
    if (from == 0 && from < to) {
        // Room for all, guessed from the first row: growing by copying would move it all again
        // and again.
        for (int c : columns)
            model.AppendCellUtf8(text, rows.front(), c);
        // A first row of 100 bytes in 5 columns gives (100 + 5 + 16) * 5 / 4 = 151 bytes a row,
        // which allows for tabs, line ends and somewhat longer rows.
        const qsizetype guess = (text.size() + qsizetype(columns.size()) + 16) * 5 / 4;
        text.clear();
        text.reserve(guess * qsizetype(rows.size()));
    }
    for (std::size_t i = from; i < to; ++i) {
        // An empty cell still gets its tab, so the columns stay aligned when pasted into a table.
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k > 0)
                text += '\t';
            model.AppendCellUtf8(text, rows[i], columns[k]);
        }
        text += "\r\n";
    }
}

QProgressDialog* TRowsCopy::Progress() const {
    return Shown->Dialog();
}

// Copies up to 512 rows and returns true while some are left. With 1000 rows the first step ends
// at 512 and returns true, the second at 1000 and returns false.
bool TRowsCopy::StepOnce() {
    const std::size_t next = std::min(Rows.size(), Cursor + 512);
    AppendRows(Copied, Model, Rows, Columns, Cursor, next);
    Cursor = next;
    return Cursor < Rows.size();
}

void TRowsCopy::Stopping(TEnd end) {
    // A copy that was cut short gives its partial text back at once; a finished one keeps it for
    // the clipboard.
    if (end != TEnd::Done)
        Copied = {};
}
