#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

// Status-bar geometry: the panel at a point of the bar (right and bottom edges count as
// inside), or -1.
int PanelAtPoint(const std::vector<int>& panelWidths, int barWidth, int barHeight, int x, int y);
inline QRect BoundsRect(int width, int height) {
    return QRect(0, 0, width, height);
}
// The top-left point at which a rectangle of r's size is centred within bounds.
QPoint CenterRect(const QRect& r, const QRect& bounds);

// The main window's six-panel status bar. Panels 0 and 1 show a picture chosen by the
// window; the others show text, and panels 2 to 4 widen to fit theirs. The last panel takes
// whatever width is left.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelCount = 6;

    explicit TStatusBar(QWidget* parent = nullptr);

    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const { return Texts[std::size_t(panel)]; }
    std::vector<int> PanelWidths() const;
    int PanelAtPoint(int x, int y) const;
    int PanelUnderCursor() const;
    QRect PanelRect(int panel) const;

    // Supplies the picture of an owner-drawn panel (0 or 1) each time it is painted.
    std::function<QPixmap(int panel)> DrawPanel;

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
    std::array<QString, PanelCount> Texts;
};
