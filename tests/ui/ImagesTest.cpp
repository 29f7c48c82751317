// The pictures at the screens' scale, and the desktop theme's icons for standard commands.
// Run twice: at scale 1, and with QT_SCALE_FACTOR=2 as on a HiDPI screen.

#include "ui/Images.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class ImagesTest : public QObject {
    Q_OBJECT

    static qreal expectedRatio() {
        return qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                   ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                   : 1.0;
    }

private slots:
    // A 16-pixel picture covers 16 logical pixels with as many device pixels as the screen
    // has: at scale 2 it is the 32-pixel picture itself, not an enlarged 16-pixel one.
    void smallPicturesAreSharpAtTheScreensScale() {
        const qreal ratio = expectedRatio();
        QCOMPARE(qGuiApp->devicePixelRatio(), ratio);
        for (int n = Images::Idle; n <= Images::Settings; ++n) {
            const QPixmap p = Images::Small(n);
            QVERIFY2(!p.isNull(), qPrintable(QString::number(n)));
            QCOMPARE(p.deviceIndependentSize(), QSizeF(16, 16));
            QCOMPARE(p.width(), qRound(16 * ratio));
            if (ratio == 2) {
                QImage pixels = p.toImage();
                pixels.setDevicePixelRatio(1); // the same pixels, named for another scale
                QCOMPARE(pixels, Images::Big(n).toImage());
            }
        }
        for (const QPixmap& drawn : {Images::GoodPicture(16), Images::BadPicture(16)}) {
            QCOMPARE(drawn.deviceIndependentSize(), QSizeF(16, 16));
            QCOMPARE(drawn.width(), qRound(16 * ratio));
        }
    }

    // Skip is the button most often seen both ways: enabled it is in colour, disabled the
    // toolkit greys it, so the two differ at a glance.
    void skipsEnabledAndDisabledIconsDiffer() {
        const auto mostSaturated = [](const QPixmap& p) {
            const QImage image = p.toImage();
            int most = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (const QColor c = image.pixelColor(x, y); c.alpha() > 128)
                        most = std::max(most, c.hsvSaturation());
            return most;
        };
        const QIcon skip = Images::OwnIcon(Images::Skip);
        for (int size : {16, 32}) {
            QVERIFY(mostSaturated(skip.pixmap(size, QIcon::Normal)) > 120);
            QVERIFY(mostSaturated(skip.pixmap(size, QIcon::Disabled)) < 40);
        }
    }

    // Open, save, copy, stop... come from the desktop's theme when it has them; the rest, and
    // whatever the theme lacks, are our own pictures.
    void standardCommandsTakeTheThemesIcon() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("sumora-test/16x16/actions"));
        QFile index(dir.filePath("sumora-test/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Sumora test\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\nContext=Actions\n");
        index.close();
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(dir.filePath("sumora-test/16x16/actions/edit-copy.png")));
        const QStringList paths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName("sumora-test");

        const QIcon copy = Images::Icon(Images::CopyToClipboard);
        const QIcon save = Images::Icon(Images::SaveLog);  // standard, not in the theme
        const QIcon text = Images::Icon(Images::HashText); // no standard icon
        QCOMPARE(copy.name(), QString("edit-copy"));
        QCOMPARE(copy.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
        QCOMPARE(save.name(), QString());
        QCOMPARE(text.name(), QString());
        QCOMPARE(save.pixmap(QSize(32, 32), 1.0).toImage(), Images::Big(Images::SaveLog).toImage());

        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);
    }
};

QTEST_MAIN(ImagesTest)
#include "ImagesTest.moc"
