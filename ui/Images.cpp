/*
 * Supplies pictures by number, either loaded from the compiled resources or drawn with a painter.
 * Loading goes through ensureResources first, so callers need no set-up call. Icon asks the
 * desktop theme and falls back to OwnIcon, which replaces Skip with the drawn SkipPicture. The
 * drawing functions work in logical pixels on a canvas sized for the screens' scale, with shapes
 * given mostly as fractions of the size.
 */
#include "ui/Images.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// The pictures are compiled into the static ui library; a static library's resources must be
// registered by hand, once, before the first lookup.
static void registerResources() {
    // The macro declares a function at the scope where it stands, so it has to be used outside any
    // namespace; that is why this helper sits above Images.
    Q_INIT_RESOURCE(assets);
}

namespace Images {

namespace {
void ensureResources() {
    static const bool registered = (registerResources(), true);
    (void)registered;
}

QPixmap load(int size, int number) {
    ensureResources();
    // The number is padded to two digits: size 16 and number 5 give :/icons/16/05.png.
    return QPixmap(
        QStringLiteral(":/icons/%1/%2.png").arg(size).arg(number, 2, 10, QLatin1Char('0')));
}

// The screens' scale (QT_SCALE_FACTOR, a HiDPI screen): pictures are made for it, so a 16-pixel
// picture on a screen of scale 2 is the 32-pixel one, not a blurred enlargement.
qreal deviceRatio() {
    return qGuiApp ? std::max<qreal>(qGuiApp->devicePixelRatio(), 1) : 1;
}

// At a scale of 1.5 a size of 16 gives 24 by 24 real pixels, while painters on it still count to
// 16.
QPixmap canvas(int size) {
    const qreal ratio = deviceRatio();
    QPixmap p(qRound(size * ratio), qRound(size * ratio));
    p.setDevicePixelRatio(ratio);
    p.fill(Qt::transparent);
    return p;
}

// The freedesktop names of the desktop's icons for the standard commands among ours.
const char* themeName(int number) {
    switch (number) {
    case AddFiles:
        return "document-open";
    case AddFolder:
        return "folder-open";
    case Cancel:
        return "process-stop";
    case Skip:
        return "media-skip-forward";
    case SelectAll:
        return "edit-select-all";
    case Rehash:
        return "view-refresh";
    case CopyToClipboard:
        return "edit-copy";
    case SaveLog:
        return "document-save";
    case ClearLog:
        return "edit-clear";
    case Settings:
        return "preferences-system";
    default:
        return nullptr;
    }
}
} // namespace

QPixmap Small(int number) {
    if (deviceRatio() <= 1)
        return load(16, number);
    QPixmap big = load(32, number);
    // At scale 1.5 the side is 24, so the 32-pixel picture is scaled down; at 2 it is 32 and used
    // as it is; at 3 it is 48 and has to be enlarged.
    const int side = qRound(16 * deviceRatio());
    if (big.width() != side)
        big = big.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Scaling works in real pixels; the ratio, set last, makes the picture count as 16 wide in
    // layouts.
    big.setDevicePixelRatio(deviceRatio());
    return big;
}
QPixmap Big(int number) {
    return load(32, number);
}

QIcon OwnIcon(int number) {
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(number == Skip ? SkipPicture(size) : load(size, number));
    return icon;
}

QIcon Icon(int number) {
    const char* name = themeName(number);
    return name && QIcon::hasThemeIcon(QLatin1String(name)) ? QIcon::fromTheme(QLatin1String(name))
                                                            : OwnIcon(number);
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 64, 128})
        icon.addPixmap(AppPicture(size));
    return icon;
}

QPixmap AppPicture(int size) {
    ensureResources();
    // A size without a resource gives a null pixmap, not an error.
    return QPixmap(QStringLiteral(":/app/sumora-%1.png").arg(size));
}

QPixmap GoodPicture(int size) {
    QPixmap p = canvas(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x3b, 0xa5, 0x3b));
    g.drawRoundedRect(QRectF(1, 1, s - 2, s - 2), s / 8, s / 8);
    QPainterPath tick;
    tick.moveTo(s * 0.24, s * 0.52);
    tick.lineTo(s * 0.42, s * 0.70);
    tick.lineTo(s * 0.76, s * 0.30);
    g.setPen(QPen(Qt::white, s / 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    g.drawPath(tick);
    return p;
}

QPixmap BadPicture(int size) {
    QPixmap p = canvas(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0xcc, 0x22, 0x22));
    g.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    g.setBrush(Qt::white);
    g.drawRoundedRect(QRectF(s * 0.22, s * 0.43, s * 0.56, s * 0.14), s / 32, s / 32);
    return p;
}

QPixmap SkipPicture(int size) {
    QPixmap p = canvas(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    g.setPen(QPen(QColor(0x20, 0x4a, 0x87), std::max<qreal>(1, s / 24), Qt::SolidLine,
                  Qt::SquareCap, Qt::RoundJoin));
    g.setBrush(QColor(0x34, 0x65, 0xa4));
    // For a size of 100 the arrowheads span 10 to 42 and 40 to 72, overlapping slightly, and the
    // bar runs from 76 to 88.
    for (const qreal left : {0.10, 0.40}) {
        QPainterPath arrow;
        arrow.moveTo(s * left, s * 0.22);
        arrow.lineTo(s * (left + 0.32), s * 0.50);
        arrow.lineTo(s * left, s * 0.78);
        arrow.closeSubpath();
        g.drawPath(arrow);
    }
    g.drawRect(QRectF(s * 0.76, s * 0.22, s * 0.12, s * 0.56));
    return p;
}

} // namespace Images
