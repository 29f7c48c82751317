#pragma once

#include <QDialog>

class QLabel;

// Product name, version and release date, with the makers and the licence. A right-click on the
// header copies a one-line identification of the build.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* mainWindow = nullptr);

    static const char* const Author;
    static const char* const Licence; // the licence's own name, the same in every language

    // "Sumora <version> (<YYYY-MM-DD>)"
    static QString IdentificationLine();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* HeaderPanel;
};
