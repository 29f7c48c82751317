#pragma once

#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QFontMetrics;
class QTableView;

// The hex digit drawn widest in a font: digests of one length differ in width in a
// proportional font, and this many of it are as wide as any of them.
QChar WidestHexDigit(const QFontMetrics& metrics, bool upper);

// The widest text of a column, as its model knows it without measuring every row.
struct TColumnText {
    QString Text;
    std::optional<QFont> Font; // the cells' own font, where it is not the view's
    int Icon = 0;              // the width of a picture before the text
};

// Keeps the columns of a table as wide as their captions, their widest texts and the rows in
// sight (and a few hundred around them), and gives the room left over to one column (the last
// visible one by default). QHeaderView's own stretch would squeeze that column below its text
// when the others take nearly all the room, and measuring every cell costs a pass over the
// rows; the model names its widest texts instead.
class TColumnFitter : public QObject {
public:
    using TWidest = std::function<TColumnText(int column)>;
    // Fits again whenever the view's viewport changes size; Fit after the texts change.
    TColumnFitter(QTableView* view, TWidest widest, int stretch = -1);
    void Fit();
    // Columns narrowed, in proportion to what they have beyond a least width, when the columns
    // are wider than the view: every column is then in sight, and these elide their texts (as
    // the view's text elide mode says) rather than push the others out of the window.
    void SetSqueezable(std::vector<int> columns) { Squeezable = std::move(columns); }

    // The rows measured besides the widest texts.
    static constexpr int SampleRows = 200;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Squeeze(std::vector<int>& widths, int excess) const;

    QTableView* View;
    TWidest Widest;
    int Stretch;
    std::vector<int> Squeezable;
    bool Fitting = false;
};
