#pragma once

#include <QString>

class QWidget;

// Passes every translatable text of a window (its caption and the captions, hints and texts
// of its named widgets and actions) through the installed translator, keyed
// FORMCLASS.COMPONENT.PROPERTY. Windows call it at the end of building themselves, before
// anything appends to their texts. Without an installed translator it does nothing.
void TranslateForm(QWidget* form, const char* formClass);

// One text of a window that is not a widget property, such as a column caption
// (collection "COLUMNS", index i); the text unchanged without a translator.
QString TranslateFormText(const char* formClass, const char* component, const char* property,
                          const QString& text, const char* collection = nullptr, int index = -1);
