/*
 * Builds the about dialog: a white header with icon, name, version and date above a small grid of
 * details. The constructor sets the captions, passes the form through TranslateForm, and then
 * appends the values and fixes the size. Two event hooks do the rest: showEvent posts a private
 * event that event() answers by dropping the keyboard focus, and eventFilter watches the header
 * for the right-click that copies the identification line.
 */
#include "ui/fAbout.h"

#include "config/VersionInfo.h"
#include "ui/FormTranslator.h"
#include "ui/Images.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

const char* const TFormAbout::Author = "The Sumora developers";
const char* const TFormAbout::Licence = "MIT License";

namespace {
// Event number used by this dialog alone to call itself back; it lies above QEvent::User (1000),
// in the range Qt leaves to applications.
constexpr int kAfterShow = 1025;

QString releaseDateText() {
    return QString::fromStdString(ReleaseDateText());
}

// Hands back the label it was given, so creating and naming fit in one expression.
QLabel* named(QLabel* label, const char* name) {
    label->setObjectName(QLatin1String(name));
    return label;
}
} // namespace

// Both values go in through one arg call, so a percent sign in the first cannot be taken for the
// placeholder of the second.
QString TFormAbout::IdentificationLine() {
    return QStringLiteral("Sumora %1 (%2)")
        .arg(QString::fromStdString(VersionText()), releaseDateText());
}

TFormAbout::TFormAbout(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About"));

    HeaderPanel = new QWidget(this);
    HeaderPanel->setObjectName(QStringLiteral("Panel_Header"));
    // A plain child widget paints its palette's Window colour only with auto-fill on. The text
    // colour is fixed along with the background, as a dark theme's light text would vanish on
    // white.
    HeaderPanel->setAutoFillBackground(true);
    QPalette white = HeaderPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    HeaderPanel->setPalette(white);
    HeaderPanel->setFixedHeight(97);
    HeaderPanel->installEventFilter(this);

    auto* icon = named(new QLabel(HeaderPanel), "Image_Icon");
    icon->setPixmap(Images::AppPicture(64));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(82, 79);
    auto* title = named(new QLabel(HeaderPanel), "Label_Title");
    QFont big = title->font();
    big.setPixelSize(29);
    title->setFont(big);
    auto* version = named(new QLabel(QStringLiteral("Version:"), HeaderPanel), "Label_Version");
    auto* date = named(new QLabel(QStringLiteral("Date:"), HeaderPanel), "Label_Date");
    auto* bevel = new QFrame(HeaderPanel);
    bevel->setObjectName(QStringLiteral("Bevel_Header"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);

    auto* header = new QGridLayout(HeaderPanel);
    header->setContentsMargins(22, 8, 8, 0);
    // The icon spans the three text rows; the bevel then runs beneath both columns.
    header->addWidget(icon, 0, 0, 3, 1);
    header->addWidget(title, 0, 1);
    header->addWidget(version, 1, 1);
    header->addWidget(date, 2, 1);
    header->addWidget(bevel, 3, 0, 1, 2);
    header->setColumnStretch(1, 1);
    header->setHorizontalSpacing(24);

    auto bold = [this](const char* name, const char* caption) {
        auto* l = named(new QLabel(QString::fromUtf8(caption), this), name);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    // The project has no web site or mail address yet, so the box names none.
    auto* author = named(new QLabel(this), "Label_Author");
    auto* licence = named(new QLabel(this), "Label_License");
    auto* details = new QGridLayout;
    details->setContentsMargins(32, 12, 16, 16);
    details->setHorizontalSpacing(24);
    details->addWidget(bold("Label_Author2", "Author:"), 0, 0);
    details->addWidget(author, 0, 1);
    details->addWidget(bold("Label_License2", "License:"), 1, 0);
    details->addWidget(licence, 1, 1);
    details->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HeaderPanel);
    layout->addLayout(details);

    TranslateForm(this, "TFormAbout");
    // Names are not texts to translate; they are filled in after.
    title->setText(QStringLiteral("Sumora"));
    author->setText(QString::fromUtf8(Author));
    licence->setText(QString::fromUtf8(Licence));
    // The labels keep their (possibly translated) captions and get the values appended.
    version->setText(version->text() + QLatin1Char(' ') + QString::fromStdString(VersionText()));
    date->setText(date->text() + QLatin1Char(' ') + releaseDateText());
    // The size comes last because the height is read from the layout's size hint, which depends on
    // the finished label texts.
    setFixedWidth(353);
    setFixedHeight(sizeHint().height());
}

void TFormAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Posted rather than done here, so the focus is cleared on a later pass of the event loop,
    // once the work of showing is over. The queue owns the event and deletes it after delivery.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kAfterShow)));
}

bool TFormAbout::event(QEvent* event) {
    if (event->type() == QEvent::Type(kAfterShow)) {
        if (QWidget* focused = focusWidget())
            focused->clearFocus(); // no control holds the keyboard focus
        return true;
    }
    return QDialog::event(event);
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // The type test above must come first: only a mouse event may be cast to QMouseEvent.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == HeaderPanel && mouse->button() == Qt::RightButton) {
            QApplication::clipboard()->setText(IdentificationLine());
            // Consumed here; releases of other buttons go on to the normal handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
