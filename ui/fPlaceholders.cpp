/*
 * Gives each window its object name and title, then calls TranslateForm last, when both are
 * already in place.
 */
#include "fPlaceholders.h"

#include "FormTranslator.h"

// Qt::Window makes this a window of its own; without it a QWidget with a parent is drawn inside
// that parent.
TFormText::TFormText(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
    setObjectName(QStringLiteral("FormText"));
    setWindowTitle(QStringLiteral("Hash Text"));
    TranslateForm(this, "TFormText");
}

TFormSaveLog::TFormSaveLog(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("FormSaveLog"));
    setWindowTitle(QStringLiteral("Save Log"));
    TranslateForm(this, "TFormSaveLog");
}

TFormSettings::TFormSettings(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("FormSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    TranslateForm(this, "TFormSettings");
}
