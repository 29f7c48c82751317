#include "Forms.h"

#include <QWidget>

TFormMain* FormMain = nullptr;
TFormText* FormText = nullptr;
TFormLogViewer* FormLogViewer = nullptr;
TFormAbout* FormAbout = nullptr;
TFormCompare* FormCompare = nullptr;
TFormCompareFiles* FormCompareFiles = nullptr;
TFormSaveLog* FormSaveLog = nullptr;
TFormSettings* FormSettings = nullptr;

void ShowNonModal(QWidget* window) {
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}
