/*
 * Turns the text in an edit box into bytes of a chosen encoding and passes them to a callback. The
 * button, Ctrl+Enter and a change of encoding lead to HashText, which reads the box through Text,
 * converts, writes the converted text back through SetText and only then calls OnHashData. Keys
 * arrive by two paths, the event filter on the child widgets and the window's own keyPressEvent,
 * and both ask FormKeyDown. The first showEvent also picks a place on the screen with PlaceBeside,
 * which is plain arithmetic on rectangles and touches no widget.
 */
#include "ui/fText.h"

#include "texts/ResourceStrings.h"
#include "ui/FormLocationQt.h"
#include "ui/FormTranslator.h"
#include "ui/Forms.h"
#include "ui/Images.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

SUMORA_RESOURCESTRING(sTextSource, "ftext.stextsource", "Text (%s)");

namespace {

template <class T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

const QString CRLF = QStringLiteral("\r\n");

} // namespace

TFormText::TFormText(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
    setObjectName(QStringLiteral("FormText"));
    setWindowTitle(QStringLiteral("Hash Text"));
    resize(485, 248);

    HashButton = named(new QPushButton(QStringLiteral("Hash Text"), this), "BitBtnHash");
    HashButton->setIcon(Images::Small(Images::HashText));
    HashButton->setMinimumHeight(34);
    EncodingGroup = named(new QGroupBox(QStringLiteral("Encoding:"), this), "GroupBoxEncoding");
    Utf8Radio = named(new QRadioButton(QStringLiteral("UTF-8"), EncodingGroup), "RB_EncodingUTF8");
    UnicodeRadio =
        named(new QRadioButton(QStringLiteral("Unicode"), EncodingGroup), "RB_EncodingUnicode");
    AnsiRadio = named(new QRadioButton(QStringLiteral("ANSI"), EncodingGroup), "RB_EncodingANSI");
    // Checked before the toggled signals are connected, so setting the starting encoding does not
    // reach HandleEncodingChange.
    Utf8Radio->setChecked(true);
    HashTypesButton =
        named(new QPushButton(QStringLiteral("&Digest Types..."), this), "BB_HashTypes");
    HashTypesButton->setAutoDefault(false);
    TextBox = named(new QPlainTextEdit(this), "MemoText");
    TextBox->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* radios = new QHBoxLayout(EncodingGroup);
    radios->setContentsMargins(8, 0, 8, 2);
    radios->setSpacing(16);
    for (QRadioButton* rb : {Utf8Radio, UnicodeRadio, AnsiRadio})
        radios->addWidget(rb);
    auto* band = new QWidget(this);
    band->setFixedHeight(52);
    auto* top = new QHBoxLayout(band);
    top->setContentsMargins(0, 0, 0, 4);
    top->addWidget(HashButton, 0, Qt::AlignBottom);
    top->addWidget(EncodingGroup);
    top->addStretch(1);
    top->addWidget(HashTypesButton, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 6);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(TextBox, 1);

    TranslateForm(this, "TFormText");

    connect(HashButton, &QPushButton::clicked, this, &TFormText::HashButtonClick);
    // Each change toggles two buttons; hashing once, when the new one is on, is enough.
    for (QRadioButton* rb : {Utf8Radio, UnicodeRadio, AnsiRadio})
        connect(rb, &QRadioButton::toggled, this, &TFormText::HandleEncodingChange);
    // Key preview: Ctrl+Enter must reach the window before the text edit makes it a line break.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// UTF-8 is the fallback: it is returned when neither of the other two buttons is checked, so there
// is no invalid result.
TTextEncoding TFormText::Encoding() const {
    if (UnicodeRadio->isChecked())
        return teUnicode;
    if (AnsiRadio->isChecked())
        return teANSI;
    return teUTF8;
}

QString TFormText::Text() const {
    // The raw text keeps no-break spaces, which the plain text would turn into spaces.
    const QString raw = TextBox->document()->toRawText();
    // Qt separates the blocks of a document with U+2029 and breaks inside a block with U+2028;
    // both become CR LF here. Two lines "a" and "b" give four characters, and the last line gets
    // no break after it.
    QString text;
    text.reserve(raw.size());
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            text += CRLF;
        else
            text += c;
    }
    return text;
}

void TFormText::SetText(const QString& text) {
    // Unchanged text is left alone, so the caret and the undo history stay.
    if (text == Text())
        return;
    // Text() adds the CR LF again when it reads the box, so plain line feeds here give back the
    // same text on the next comparison.
    QString lines = text;
    lines.replace(CRLF, QStringLiteral("\n"));
    TextBox->setPlainText(lines);
}

void TFormText::HashText() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor however the function is left, also by an exception from the
    // callback; otherwise the wait cursor would stay on the whole application.
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    std::string bytes, shown;
    TextToBytes(Text().toStdString(), Encoding(), bytes, shown);
    // The box is brought up to date before the bytes are handed over, so a callback that asks this
    // window for its text finds the text that belongs to them.
    SetText(QString::fromStdString(shown));
    const QByteArray data(bytes.data(), qsizetype(bytes.size()));
    if (OnHashData)
        OnHashData(data);
}

void TFormText::HashButtonClick() {
    HashText();
}

// The button that goes off arrives with checked false and is dropped. A change made while the
// window is hidden hashes nothing, but the new encoding counts for the next run.
void TFormText::HandleEncodingChange(bool checked) {
    if (checked && isVisible())
        HashText();
}

// Takes Return on the main keys and Enter on the keypad. Only Ctrl is tested, so further modifiers
// held with it do not prevent the hashing.
bool TFormText::FormKeyDown(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || !(event->modifiers() & Qt::ControlModifier))
        return false;
    HashText();
    return true;
}

// Returning true stops the event before the child sees it, so it does not travel on to
// keyPressEvent and the text is hashed once per key press.
bool TFormText::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TFormText::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event)) {
        event->accept();
    } else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close(); // as Esc closes a dialog; the text stays for the next opening
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TFormText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Whatever is typed next is text to hash.
    TextBox->setFocus(Qt::ActiveWindowFocusReason);
    if (Placed)
        return;
    // The first opening goes beside the main window, whose digest rows show the result. Later
    // openings keep where the user left it.
    if (QWidget* main = parentWidget()) {
        // PlaceBeside reckons with whole frames, while resize() and minimumSizeHint() leave out
        // the title bar and borders. Their size is therefore added to the minimum going in and
        // taken off the result; move() needs no such correction, as it places the frame.
        const QSize decoration = frameGeometry().size() - size();
        const QRect frame = PlaceBeside(main->frameGeometry(), RowsArea ? RowsArea() : QRect(),
                                        frameGeometry().size(), minimumSizeHint() + decoration,
                                        main->screen()->availableGeometry());
        resize(frame.size() - decoration);
        move(frame.topLeft());
    }
    FitToScreen(this);
    Placed = true;
}

QRect TFormText::PlaceBeside(const QRect& main, const QRect& rows, const QSize& size,
                             const QSize& least, const QRect& screen) {
    // QRect's right() and bottom() name the last pixel inside, hence the + 1 terms. On a screen
    // with columns 0 to 1919 and a main window ending at column 999, rightRoom is 1919 - 999 - 8 =
    // 912, and a window put there covers columns 1008 to 1919.
    const int gap = 8;
    // Lines the top up with the main window's, moved up as far as the height needs: with rows 0 to
    // 1079 and a height of 300 the top is at most 780. The inner max keeps the upper limit from
    // falling below the lower one, which std::clamp does not allow, when the window is taller than
    // the screen.
    const auto topFor = [&](int height) {
        return std::clamp(main.top(), screen.top(),
                          std::max(screen.top(), screen.bottom() + 1 - height));
    };
    const int left = std::clamp(main.left(), screen.left(),
                                std::max(screen.left(), screen.right() + 1 - size.width()));
    const int rightRoom = screen.right() - main.right() - gap;
    const int leftRoom = main.left() - gap - screen.left();
    if (rightRoom >= size.width())
        return {QPoint(main.right() + 1 + gap, topFor(size.height())), size};
    if (leftRoom >= size.width())
        return {QPoint(main.left() - gap - size.width(), topFor(size.height())), size};
    if (std::max(rightRoom, leftRoom) >= least.width()) {
        // Neither side holds the full width, so the roomier one is filled completely; equal sides
        // go to the right.
        const int width = std::max(rightRoom, leftRoom);
        const int x = rightRoom >= leftRoom ? main.right() + 1 + gap : main.left() - gap - width;
        return {x, topFor(size.height()), width, size.height()};
    }
    const int belowRoom = screen.bottom() - main.bottom() - gap;
    if (belowRoom >= least.height())
        return {left, main.bottom() + 1 + gap, size.width(), std::min(size.height(), belowRoom)};
    if (const int aboveRoom = main.top() - gap - screen.top(); aboveRoom >= least.height()) {
        const int height = std::min(size.height(), aboveRoom);
        return {left, main.top() - gap - height, size.width(), height};
    }
    // From here on the main window gets covered. An invalid rows rectangle, as showEvent passes
    // when RowsArea is not set, skips this case.
    if (const int clearRoom = screen.bottom() - rows.bottom() - gap;
        rows.isValid() && clearRoom >= least.height())
        return {left, rows.bottom() + 1 + gap, size.width(), std::min(size.height(), clearRoom)};
    // The last resort may reach past the screen's edge; showEvent calls FitToScreen after it.
    QRect r(QPoint(), size);
    r.moveCenter(main.center());
    return r;
}

// The name is taken from the chosen button's caption, so it follows the translation. The ampersand
// that marks a shortcut key is removed, or it would show up in the text.
QString TFormText::SourceName() const {
    QString encoding = Utf8Radio->text();
    if (UnicodeRadio->isChecked())
        encoding = UnicodeRadio->text();
    else if (AnsiRadio->isChecked())
        encoding = AnsiRadio->text();
    encoding.remove(QLatin1Char('&'));
    return QString::fromStdString(FormatText(sTextSource.Text(), {encoding.toStdString()}));
}
