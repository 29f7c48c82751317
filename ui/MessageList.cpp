/*
 * Keeps the message lines in a list model and draws them in a view whose delegate fills each row
 * with the colour of its kind. Add counts and stamps a message, AddLine puts its detail lines
 * after it, and both store rows through Append. Once the list is full, Add turns to Omit, which
 * keeps one running summary as the last row. Add sets Omitting and AddLine reads it, so a message
 * must come before its details.
 */
#include "ui/MessageList.h"

#include "texts/ResourceStrings.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTime>

#include <algorithm>

SUMORA_RESOURCESTRING(sMessagesOmitted, "fmain.smessagesomitted",
                      "%s more messages are not shown here; View Log lists every file");

namespace {

// Indexed by TMessageKind, so the order must follow the enum. paint never uses the first two,
// invalid entries: plain and info rows take the palette's base colour.
const QColor kBackground[4] = {QColor(), QColor(), QColor(255, 223, 102), QColor(255, 154, 154)};

class TMessageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int kind = index.data(Qt::UserRole).toInt();
        const QColor background = kind >= mkWarning && kind <= mkError
                                      ? kBackground[kind]
                                      : option.palette.color(QPalette::Base);
        painter->fillRect(option.rect, background);
        painter->setPen(option.palette.color(QPalette::WindowText));
        // The colour runs to the edges; the text keeps off them, as in the fields above.
        painter->drawText(option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                          Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(2 * kTextMargin, 0);
    }

private:
    static constexpr int kTextMargin = 6;
};

} // namespace

int TMessageList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant TMessageList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TLine& line = Lines[std::size_t(index.row())];
    if (role == Qt::DisplayRole)
        return line.Text;
    if (role == Qt::UserRole)
        return int(line.Kind);
    return {};
}

void TMessageList::Append(TMessageKind kind, const QString& text) {
    // The new row's number is the count before the push: with 5 lines it is row 5. Views must be
    // told before Lines changes.
    beginInsertRows({}, Count(), Count());
    Lines.push_back({text, kind});
    endInsertRows();
}

void TMessageList::Add(TMessageKind kind, const QString& text) {
    const int before = State();
    if (kind == mkInfo)
        ++InfoCount;
    else if (kind == mkWarning)
        ++WarningCount;
    else if (kind == mkError)
        ++ErrorCount;
    // Lines shrinks only in Clear, so once true this stays true until then. Detail lines are not
    // held to the limit: a message stored as row 999 is still followed by its details.
    Omitting = Count() >= MostLines;
    if (Omitting)
        Omit(kind);
    else
        Append(kind, QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                         QLatin1String("] ") + text);
    // A shown message always signals, an omitted one only when it changes the state, such as a
    // first error after warnings (2 to 3).
    if (!Omitting || State() != before)
        emit StateChanged(State());
}

void TMessageList::AddLine(const QString& text) {
    if (!Omitting)
        Append(mkPlain, text);
}

void TMessageList::Omit(TMessageKind kind) {
    const QString text = QString::fromStdString(
        FormatText(sMessagesOmitted.Text(), {std::to_string(++OmittedCount)}));
    // The first omitted message appends the summary row and later ones rewrite it. It is still the
    // last row then, because nothing else is appended while Omitting is set.
    if (OmittedCount == 1) {
        Append(kind, text);
        return;
    }
    // The line takes the colour of the worst message it stands for.
    TLine& last = Lines.back();
    last.Text = text;
    last.Kind = std::max(last.Kind, kind);
    const QModelIndex at = index(Count() - 1);
    emit dataChanged(at, at);
}

void TMessageList::Clear() {
    beginResetModel();
    Lines.clear();
    InfoCount = WarningCount = ErrorCount = 0;
    OmittedCount = 0;
    Omitting = false;
    endResetModel();
    emit StateChanged(State());
}

int TMessageList::State() const {
    return ErrorCount > 0 ? 3 : WarningCount > 0 ? 2 : InfoCount > 0 ? 1 : 0;
}

QString TMessageList::AllText() const {
    QString text;
    for (const TLine& line : Lines)
        text += line.Text + QLatin1String("\r\n");
    return text;
}

TMessageView::TMessageView(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setItemDelegate(new TMessageDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}
