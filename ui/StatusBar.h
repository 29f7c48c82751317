#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

// Status-bar geometry: the panel at a point of the bar (right and bottom edges count as
// inside), or -1.
int PanelAtPoint(const std::vector<int>& panelWidths, int barWidth, int barHeight, int x, int y);
inline QRect BoundsRect(int width, int height) {
    return QRect(0, 0, width, height);
}
// The top-left point at which a rectangle of r's size is centred within bounds.
QPoint CenterRect(const QRect& r, const QRect& bounds);

class THashJob;
class TMessageList;

// The main window's six-panel status bar. Following a hash job and a message list, it keeps
// its panels itself: whether the job is busy and how the messages stand (pictures), the files
// logged and waiting, the speed and the percentage of the file in progress. The hint panel's
// text is the window's. Panels up to Progress widen to fit their text; Hint takes whatever
// width is left.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    enum TPanel { Busy, Messages, Counts, Speed, Progress, Hint, PanelCount };

    explicit TStatusBar(QWidget* parent = nullptr);

    // Subscribes to both; they must outlive the bar's use of them (the window owns all three).
    void Follow(const THashJob* job, const TMessageList* messages);
    // Shows the job's counts as they are now (after paths were added, before its next report).
    void RefreshCounts();
    void SetHint(const QString& text) { SetPanelText(Hint, text); }

    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const { return Texts[std::size_t(panel)]; }
    std::vector<int> PanelWidths() const;
    int PanelAtPoint(int x, int y) const;
    int PanelUnderCursor() const;
    QRect PanelRect(int panel) const;
    // The picture of Busy or Messages as it is drawn now.
    QPixmap PanelPicture(int panel) const;

    QSize sizeHint() const override;

signals:
    void PanelClicked(int panel);
    void MouseMoved(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Leaving the bar reads as a move to no panel, so its hint does not outlive the mouse.
    void leaveEvent(QEvent* event) override;

private:
    void ShowProgress(int percent);

    const THashJob* Job = nullptr;
    const TMessageList* MessageList = nullptr;
    std::array<QString, PanelCount> Texts;
};
