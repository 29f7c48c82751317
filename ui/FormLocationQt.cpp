/*
 * Carries a window's bounds between a live widget and the stored location, converting between the
 * two rectangle types on the way. Apply reports whether the location had bounds to give, and
 * ApplyAndFit fits the window to the desktop only when it did. Both fitting functions leave the
 * window alone when they find no usable screen area.
 */
#include "ui/FormLocationQt.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
TRect toRect(const QRect& r) {
    return TRect{r.x(), r.y(), r.width(), r.height()};
}
QRect toQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width, r.Height);
}

QRect desktop() {
    QRect all;
    for (const QScreen* s : QGuiApplication::screens())
        all = all.united(s->geometry());
    return all;
}
} // namespace

void Capture(TFormLocation& location, const QWidget* window) {
    // A maximised or minimised window is remembered by the bounds it returns to.
    const bool normal = !(window->windowState() &
                          (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    location.CaptureBounds(toRect(normal ? window->geometry() : window->normalGeometry()));
}

bool Apply(const TFormLocation& location, QWidget* window) {
    TRect bounds;
    if (!location.BoundsToApply(bounds))
        return false;
    window->setGeometry(toQRect(bounds));
    return true;
}

bool ApplyAndFit(const TFormLocation& location, QWidget* window) {
    if (!Apply(location, window))
        return false;
    FitToDesktop(window);
    return true;
}

void FitToScreen(QWidget* window) {
    const QRect frame = window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    // screenAt returns null when the frame's centre lies on no screen, as with a window dragged
    // mostly off the edge.
    if (!screen)
        screen = window->screen();
    if (!screen || screen->availableGeometry().isEmpty())
        return;
    const TRect fitted = FitToDesktop(toRect(frame), toRect(screen->availableGeometry()));
    // The frame's margins stay as they are; only the client part shrinks.
    const QRect inner = window->geometry();
    // setGeometry takes the client rectangle, so the frame's share is taken off: a frame 10 wider
    // and 30 taller than the client, fitted to 800 by 600, leaves a client of 790 by 570.
    window->setGeometry(fitted.Left + (inner.x() - frame.x()), fitted.Top + (inner.y() - frame.y()),
                        fitted.Width - (frame.width() - inner.width()),
                        fitted.Height - (frame.height() - inner.height()));
}

void FitToDesktop(QWidget* window) {
    const QRect all = desktop();
    if (all.isEmpty())
        return;
    window->setGeometry(toQRect(FitToDesktop(toRect(window->geometry()), toRect(all))));
}
