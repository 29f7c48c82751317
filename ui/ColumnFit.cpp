/*
 * Works out the column widths of a table from its contents and the width of its viewport. Fit runs
 * on each viewport resize, through the event filter, and whenever it is called directly. It
 * collects a natural width for each visible column, then gives the room left over to one column or
 * lets Squeeze take the excess from the columns allowed to shrink. The widths are kept in a vector
 * by logical column and reach the header only at the end.
 */
#include "ui/ColumnFit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Fractional glyph advances round differently in the delegate: a few pixels spare keep the
// widest text from being elided.
constexpr int kSpare = 4;
} // namespace

// The view is also the QObject parent, so it deletes the fitter with itself and View cannot
// outlive its table.
TColumnFitter::TColumnFitter(QTableView* view, TWidest widest, int stretch)
    : QObject(view), View(view), Widest(std::move(widest)), Stretch(stretch) {
    View->viewport()->installEventFilter(this);
    View->horizontalHeader()->setResizeContentsPrecision(SampleRows);
}

// Only a strictly wider digit replaces the current one, so a font with equal digit widths gives
// '0'.
QChar WidestHexDigit(const QFontMetrics& metrics, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    QChar widest = QLatin1Char('0');
    for (const char* d = digits; *d; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(*d)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(*d);
    return widest;
}

// The base class returns false, so the resize still reaches the viewport after the fit.
bool TColumnFitter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == View->viewport() && event->type() == QEvent::Resize)
        Fit();
    return QObject::eventFilter(watched, event);
}

// Takes the excess from the squeezable columns in proportion to their spare width. With spares of
// 100 and 300 and an excess of 200, the share is 0.5 and they lose 50 and 150. With an excess of
// 600 the share stops at 1, they lose 400 in all, and the table remains 200 wider than the view.
void TColumnFitter::Squeeze(std::vector<int>& widths, int excess) const {
    const QHeaderView* header = View->horizontalHeader();
    // Room for a few characters besides the caption, so a squeezed column still shows
    // something of each text.
    const int least = View->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('0')));
    std::vector<int> spare(widths.size(), 0);
    int spareTotal = 0;
    for (int column : Squeezable)
        if (column >= 0 && column < int(widths.size()) && !header->isSectionHidden(column)) {
            // A column already at or below its floor has a spare of 0, so it is neither narrowed
            // nor widened.
            const int floor = std::max(least, header->sectionSizeHint(column));
            spare[std::size_t(column)] = std::max(0, widths[std::size_t(column)] - floor);
            spareTotal += spare[std::size_t(column)];
        }
    // Also keeps the division below from dividing by zero.
    if (spareTotal == 0)
        return;
    // Rounding up makes the cuts cover the excess: spares of 100 and 200 with an excess of 100
    // lose 34 and 67, one pixel more than needed. As the share is at most 1, no cut exceeds its
    // column's spare.
    const double share = std::min(1.0, double(excess) / spareTotal);
    for (std::size_t column = 0; column < widths.size(); ++column)
        widths[column] -= int(std::ceil(spare[column] * share));
}

void TColumnFitter::Fit() {
    // Resizing sections can show or hide a scroll bar, which resizes the viewport and comes back
    // here through eventFilter.
    if (Fitting)
        return;
    Fitting = true;
    QHeaderView* header = View->horizontalHeader();
    // The delegate keeps this much beside the text on each side (the style's item margin).
    const int margin =
        2 * (View->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View) + 1);
    // Indexed by logical column, while the loop below goes in visual order so that last ends as
    // the rightmost visible column, even after the user has moved columns.
    std::vector<int> widths(std::size_t(header->count()), 0);
    int total = 0, last = -1;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        const TColumnText widest = Widest(column);
        // QAbstractItemView's is public; QTableView's override measures SampleRows rows.
        int width =
            std::max(header->sectionSizeHint(column),
                     static_cast<const QAbstractItemView*>(View)->sizeHintForColumn(column));
        if (!widest.Text.isEmpty() || widest.Icon > 0) {
            const QFontMetrics metrics(widest.Font ? *widest.Font : View->font());
            int text = metrics.horizontalAdvance(widest.Text) + margin + kSpare;
            if (widest.Icon > 0)
                text += widest.Icon + margin;
            width = std::max(width, text);
        }
        widths[std::size_t(column)] = width;
        total += width;
        last = column;
    }
    if (last >= 0) {
        // The default of -1, an index past the end and a hidden column all fall back to the last
        // visible one.
        const int target =
            Stretch >= 0 && Stretch < header->count() && !header->isSectionHidden(Stretch) ? Stretch
                                                                                           : last;
        // In a viewport of 800, a total of 700 gives the target 100 more, and a total of 900 calls
        // Squeeze with 100.
        const int room = View->viewport()->width() - total;
        if (room > 0)
            widths[std::size_t(target)] += room;
        else if (room < 0)
            Squeeze(widths, -room);
        for (int column = 0; column < header->count(); ++column)
            if (!header->isSectionHidden(column) &&
                header->sectionSize(column) != widths[std::size_t(column)])
                header->resizeSection(column, widths[std::size_t(column)]);
    }
    Fitting = false;
}
