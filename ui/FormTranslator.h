#pragma once

#include <QString>

#include <functional>
#include <string>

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

// Receives every window text met by the two functions above, with its key, as it stood
// before translation: how the translation template is made.
using TFormTextCollector = std::function<void(const std::string& key, const std::string& english)>;
void SetFormTextCollector(TFormTextCollector collector);
