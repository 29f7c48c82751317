#pragma once

#include <QDialog>
#include <QWidget>

// Windows that exist from start-up but whose contents come later: the hash-text window, the
// save-log dialog and the settings dialog.
class TFormText : public QWidget {
    Q_OBJECT
public:
    explicit TFormText(QWidget* mainWindow = nullptr);
};

class TFormSaveLog : public QDialog {
    Q_OBJECT
public:
    explicit TFormSaveLog(QWidget* mainWindow = nullptr);
};

class TFormSettings : public QDialog {
    Q_OBJECT
public:
    explicit TFormSettings(QWidget* mainWindow = nullptr);
};
