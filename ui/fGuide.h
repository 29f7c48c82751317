#pragma once

#include <QWidget>

class QPushButton;
class QTextBrowser;

// The user's guide, shipped beside the program as Markdown and shown here, formatted: a
// desktop's handler for Markdown is mostly a text editor, which shows the marks as they are.
// Links to the web open in the browser.
class TFormGuide : public QWidget {
    Q_OBJECT
public:
    explicit TFormGuide(QWidget* mainWindow = nullptr);

    // Reads the guide afresh; false when it cannot be read.
    bool Load(const QString& path);
    QTextBrowser* Browser() const { return GuideBrowser; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextBrowser* GuideBrowser;
    QPushButton* CloseButton;
};
