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

    Browser_Guide = new QTextBrowser(this);
    Browser_Guide->setObjectName(QStringLiteral("Browser_Guide"));
    Browser_Guide->setOpenExternalLinks(true);
    BB_Close = new QPushButton(QStringLiteral("Close"), this);
    BB_Close->setObjectName(QStringLiteral("BB_Close"));
    connect(BB_Close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BB_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Browser_Guide, 1);
    layout->addLayout(buttons);
    TranslateForm(this, "TFormGuide");
}

bool TFormGuide::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Browser_Guide->setMarkdown(QString::fromUtf8(file.readAll()));
    return true;
}

void TFormGuide::keyPressEvent(QKeyEvent* event) {
    // Esc closes it, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}
