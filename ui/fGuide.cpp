/*
 * Builds the window in the constructor, a text browser above a Close button, and leaves it empty
 * until Load puts a Markdown file into the browser.
 */
#include "ui/fGuide.h"

#include "ui/FormTranslator.h"
#include "ui/Images.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

TFormGuide::TFormGuide(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
    setObjectName(QStringLiteral("FormGuide"));
    setWindowTitle(QStringLiteral("User Guide"));
    setWindowIcon(Images::AppIcon());
    resize(720, 640);

    GuideBrowser = new QTextBrowser(this);
    GuideBrowser->setObjectName(QStringLiteral("Browser_Guide"));
    GuideBrowser->setOpenExternalLinks(true);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("BB_Close"));
    // Close and Esc both go through QWidget::close, so the window ends the same way by either.
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GuideBrowser, 1);
    layout->addLayout(buttons);
    TranslateForm(this, "TFormGuide");
}

// The browser is touched only after the file has opened, so a failed call leaves the former text
// standing. The bytes are taken as UTF-8.
bool TFormGuide::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    GuideBrowser->setMarkdown(QString::fromUtf8(file.readAll()));
    return true;
}

void TFormGuide::keyPressEvent(QKeyEvent* event) {
    // Esc closes it, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}
