/*
 * Draws a bar of panels, two with pictures and the rest with text, and reports clicks and mouse
 * moves on it. Follow connects it to a job and a message list: their signals either set a panel's
 * text through SetPanelText or ask for a repaint, in which PanelPicture reads the current state
 * afresh. PanelWidths works out the layout from the texts on each call, and drawing, hit testing
 * and partial repaints share it, so a click is matched to the same layout that is drawn.
 */
#include "ui/StatusBar.h"

#include "pipeline/DisplayText.h"
#include "session/HashJob.h"
#include "ui/Images.h"
#include "ui/MessageList.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {
constexpr int kFixedWidths[TStatusBar::PanelCount] = {30, 30, 70, 100, 50, 50};
constexpr int kTextMargin = 4;
constexpr Qt::Alignment kAlignment[TStatusBar::PanelCount] = {
    Qt::AlignCenter, Qt::AlignCenter, Qt::AlignCenter,
    Qt::AlignCenter, Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter};
} // namespace

// Walks the panels from the left, each ending just before the running sum: with widths 30, 30 and
// 70, x = 29 gives panel 0 and x = 30 gives panel 1. A point outside the bar or right of the last
// panel gives -1.
int PanelAtPoint(const std::vector<int>& panelWidths, int barWidth, int barHeight, int x, int y) {
    if (x < 0 || x > barWidth || y < 0 || y > barHeight)
        return -1;
    int sum = 0;
    for (std::size_t i = 0; i < panelWidths.size(); ++i) {
        sum += panelWidths[i];
        if (x < sum)
            return int(i);
    }
    return -1;
}

// Uses only the size of r, not its position: 16 by 16 in a panel 30 wide and 23 high starts 7 from
// its left and 3 from its top.
QPoint CenterRect(const QRect& r, const QRect& bounds) {
    // Integer division truncates toward zero, as the panel drawing expects.
    const int left = bounds.left() + (bounds.width() - r.width()) / 2;
    const int top = bounds.top() + (bounds.height() - r.height()) / 2;
    return QPoint(left, top);
}

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    // Without tracking, move events would come only while a button is held down.
    setMouseTracking(true);
    setFixedHeight(23);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TStatusBar::Follow(const THashJob* job, const TMessageList* messages) {
    Job = job;
    MessageList = messages;
    const auto repaint = [this] { update(); };
    connect(job, &THashJob::BusyChanged, this, repaint);
    connect(messages, &TMessageList::StateChanged, this, repaint);
    connect(job, &THashJob::CountsChanged, this, &TStatusBar::RefreshCounts);
    connect(job, &THashJob::Progress, this, [this](std::int64_t done, std::int64_t expected) {
        ShowProgress(THashJob::Percent(done, expected));
    });
    connect(job, &THashJob::Speed, this, [this](std::int64_t bytesPerSecond) {
        SetPanelText(Speed, bytesPerSecond > 0
                                ? QString::fromStdString(SpeedToText(double(bytesPerSecond)))
                                : QString());
    });
    // The signals tell of later changes only, so the counts the job already has are read once
    // here.
    RefreshCounts();
    update();
}

void TStatusBar::RefreshCounts() {
    if (!Job)
        return;
    const std::int64_t logged = Job->Log().Count(), waiting = Job->Waiting();
    QString text;
    // Waiting files alone still show the logged count, as in "0 (5)"; with both at zero the panel
    // is empty.
    if (logged > 0 || waiting > 0) {
        text = QString::fromStdString(IntToThousands(logged, ','));
        if (waiting > 0)
            text += QString::fromStdString(" (" + IntToThousands(waiting, ',') + ")");
    }
    SetPanelText(Counts, text);
}

void TStatusBar::ShowProgress(int percent) {
    SetPanelText(Progress, percent < 0 ? QString() : QString::number(percent) + QLatin1Char('%'));
}

QPixmap TStatusBar::PanelPicture(int panel) const {
    if (panel == Busy && Job)
        return Images::Small(Job->Busy() ? Images::Busy : Images::Idle);
    if (panel == Messages && MessageList) {
        // States 0 and 1 share the last picture, so messages of kind info alone do not change it.
        const int state = MessageList->State();
        return Images::Small(state == 3   ? Images::Errors
                             : state == 2 ? Images::Warnings
                                          : Images::NoWarnings);
    }
    return QPixmap();
}

QSize TStatusBar::sizeHint() const {
    return QSize(449, 23);
}

void TStatusBar::SetPanelText(int panel, const QString& text) {
    if (Texts[std::size_t(panel)] == text)
        return;
    // Measured before the text is replaced, to tell whether the new text shifts the panels after
    // it.
    const std::vector<int> before = PanelWidths();
    Texts[std::size_t(panel)] = text;
    if (PanelWidths() != before)
        update(); // the panels to the right move
    else
        update(PanelRect(panel));
}

std::vector<int> TStatusBar::PanelWidths() const {
    // The fixed widths are minimums: a text 95 pixels wide asks for 95 + 8 + 2 = 105.
    std::vector<int> widths(std::begin(kFixedWidths), std::end(kFixedWidths));
    // A long count such as "72 (14,852)" widens its panel rather than being cut off.
    for (int i = Counts; i < Hint; ++i)
        widths[std::size_t(i)] =
            std::max(widths[std::size_t(i)],
                     fontMetrics().horizontalAdvance(Texts[std::size_t(i)]) + 2 * kTextMargin + 2);
    // The last panel takes what the others leave, but never less than its fixed 50. At the hinted
    // width of 449, with no panel widened, it gets 449 - 280 = 169.
    int fixed = 0;
    for (int i = 0; i < PanelCount - 1; ++i)
        fixed += widths[std::size_t(i)];
    widths.back() = std::max(widths.back(), width() - fixed);
    return widths;
}

int TStatusBar::PanelAtPoint(int x, int y) const {
    return ::PanelAtPoint(PanelWidths(), width(), height(), x, y);
}

int TStatusBar::PanelUnderCursor() const {
    const QPoint p = mapFromGlobal(QCursor::pos());
    return PanelAtPoint(p.x(), p.y());
}

QRect TStatusBar::PanelRect(int panel) const {
    const std::vector<int> widths = PanelWidths();
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += widths[std::size_t(i)];
    return QRect(left, 0, widths[std::size_t(panel)], height());
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor line = palette().color(QPalette::Mid);
    painter.setPen(line);
    painter.drawLine(0, 0, width(), 0);
    for (int i = 0; i < PanelCount; ++i) {
        const QRect r = PanelRect(i);
        if (i < PanelCount - 1) {
            painter.setPen(line);
            // right() is the panel's own last pixel, 29 for a panel of 30 at the left edge, so the
            // separator stays out of the next panel.
            painter.drawLine(r.right(), 3, r.right(), r.bottom() - 3);
        }
        if (i == Busy || i == Messages) {
            const QPixmap picture = PanelPicture(i);
            if (!picture.isNull()) {
                // In logical pixels: a picture for a screen of scale 2 has twice the pixels.
                const QSize size = picture.deviceIndependentSize().toSize();
                painter.drawPixmap(CenterRect(BoundsRect(size.width(), size.height()), r), picture);
            }
            continue;
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r.adjusted(kTextMargin, 0, -kTextMargin, 0), int(kAlignment[i]),
                         Texts[std::size_t(i)]);
    }
}

void TStatusBar::mouseReleaseEvent(QMouseEvent* event) {
    // A button pressed on the bar but released outside it reports panel -1.
    if (event->button() == Qt::LeftButton)
        emit PanelClicked(
            PanelAtPoint(event->position().toPoint().x(), event->position().toPoint().y()));
}

void TStatusBar::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMoved(event->position().toPoint().x(), event->position().toPoint().y());
}

void TStatusBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // This point lies off the bar and PanelAtPoint gives -1 for it, so a receiver can tell that
    // the cursor has gone.
    emit MouseMoved(-1, -1);
}
