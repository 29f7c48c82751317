#include "ui/Images.h"

#include <QPainter>
#include <QPainterPath>

// The pictures are compiled into the static ui library; a static library's resources must be
// registered by hand, once, before the first lookup.
static void registerResources() {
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
    return QPixmap(
        QStringLiteral(":/icons/%1/%2.png").arg(size).arg(number, 2, 10, QLatin1Char('0')));
}

QPixmap canvas(int size) {
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    return p;
}
} // namespace

QPixmap Small(int number) {
    return load(16, number);
}
QPixmap Big(int number) {
    return load(32, number);
}

QIcon Icon(int number) {
    QIcon icon;
    icon.addPixmap(Small(number));
    icon.addPixmap(Big(number));
    return icon;
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 64, 128})
        icon.addPixmap(AppPicture(size));
    return icon;
}

QPixmap AppPicture(int size) {
    ensureResources();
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

} // namespace Images
