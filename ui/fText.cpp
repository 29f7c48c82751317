#include "ui/fText.h"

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

    BitBtnHash = named(new QPushButton(QStringLiteral("Hash Text"), this), "BitBtnHash");
    BitBtnHash->setIcon(Images::Small(Images::HashText));
    BitBtnHash->setMinimumHeight(34);
    GroupBoxEncoding = named(new QGroupBox(QStringLiteral("Encoding:"), this), "GroupBoxEncoding");
    RB_EncodingUTF8 =
        named(new QRadioButton(QStringLiteral("UTF-8"), GroupBoxEncoding), "RB_EncodingUTF8");
    RB_EncodingUnicode =
        named(new QRadioButton(QStringLiteral("Unicode"), GroupBoxEncoding), "RB_EncodingUnicode");
    RB_EncodingANSI =
        named(new QRadioButton(QStringLiteral("ANSI"), GroupBoxEncoding), "RB_EncodingANSI");
    RB_EncodingUTF8->setChecked(true);
    BB_HashTypes = named(new QPushButton(QStringLiteral("&Digest Types..."), this), "BB_HashTypes");
    BB_HashTypes->setAutoDefault(false);
    MemoText = named(new QPlainTextEdit(this), "MemoText");
    MemoText->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* radios = new QHBoxLayout(GroupBoxEncoding);
    radios->setContentsMargins(8, 0, 8, 2);
    radios->setSpacing(16);
    for (QRadioButton* rb : {RB_EncodingUTF8, RB_EncodingUnicode, RB_EncodingANSI})
        radios->addWidget(rb);
    auto* band = new QWidget(this);
    band->setFixedHeight(52);
    auto* top = new QHBoxLayout(band);
    top->setContentsMargins(0, 0, 0, 4);
    top->addWidget(BitBtnHash, 0, Qt::AlignBottom);
    top->addWidget(GroupBoxEncoding);
    top->addStretch(1);
    top->addWidget(BB_HashTypes, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 6);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(MemoText, 1);

    TranslateForm(this, "TFormText");

    connect(BitBtnHash, &QPushButton::clicked, this, &TFormText::BitBtnHashClick);
    // Each change toggles two buttons; hashing once, when the new one is on, is enough.
    for (QRadioButton* rb : {RB_EncodingUTF8, RB_EncodingUnicode, RB_EncodingANSI})
        connect(rb, &QRadioButton::toggled, this, &TFormText::HandleEncodingChange);
    // Key preview: Ctrl+Enter must reach the window before the text edit makes it a line break.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

TTextEncoding TFormText::Encoding() const {
    if (RB_EncodingUnicode->isChecked())
        return teUnicode;
    if (RB_EncodingANSI->isChecked())
        return teANSI;
    return teUTF8;
}

QString TFormText::Text() const {
    // The raw text keeps no-break spaces, which the plain text would turn into spaces.
    const QString raw = MemoText->document()->toRawText();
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
    QString lines = text;
    lines.replace(CRLF, QStringLiteral("\n"));
    MemoText->setPlainText(lines);
}

void TFormText::HashText() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    std::string bytes, shown;
    TextToBytes(Text().toStdString(), Encoding(), bytes, shown);
    SetText(QString::fromStdString(shown));
    const QByteArray data(bytes.data(), qsizetype(bytes.size()));
    if (OnHashData)
        OnHashData(data);
}

void TFormText::BitBtnHashClick() {
    HashText();
}

void TFormText::HandleEncodingChange(bool checked) {
    if (checked && isVisible())
        HashText();
}

bool TFormText::FormKeyDown(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || !(event->modifiers() & Qt::ControlModifier))
        return false;
    HashText();
    return true;
}

bool TFormText::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TFormText::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TFormText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Whatever is typed next is text to hash.
    MemoText->setFocus(Qt::ActiveWindowFocusReason);
    if (Placed)
        return;
    // The first opening goes beside the main window, whose digest rows show the result: to its
    // right where the screen has room, else to its left, else over it. Later openings keep
    // where the user left it.
    if (QWidget* main = parentWidget())
        move(PlaceBeside(main->frameGeometry(), frameGeometry().size(),
                         main->screen()->availableGeometry()));
    FitToScreen(this);
    Placed = true;
}

QPoint TFormText::PlaceBeside(const QRect& main, const QSize& size, const QRect& screen) {
    const int gap = 8;
    const int top = std::clamp(main.top(), screen.top(),
                               std::max(screen.top(), screen.bottom() + 1 - size.height()));
    if (main.right() + gap + size.width() <= screen.right() + 1)
        return {main.right() + 1 + gap, top};
    if (main.left() - gap - size.width() >= screen.left())
        return {main.left() - gap - size.width(), top};
    QRect r(QPoint(), size);
    r.moveCenter(main.center());
    return r.topLeft();
}
