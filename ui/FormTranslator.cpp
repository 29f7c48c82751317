#include "ui/FormTranslator.h"

#include "i18n/TranslationKit.h"

#include <QAction>
#include <QMetaObject>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace {

TFormTextCollector Collector;

std::vector<std::string> classChain(const QObject* object) {
    std::vector<std::string> chain;
    for (const QMetaObject* m = object->metaObject(); m; m = m->superClass())
        chain.emplace_back(m->className());
    return chain;
}

// One window text: reported to the collector, then translated in place.
std::string passText(const std::string& key, const std::string& english) {
    if (Collector)
        Collector(key, english);
    std::string content = english;
    if (const TTranslator* translator = InstalledTranslator())
        translator->TranslateTextProperty(key, content);
    return content;
}

// Pop-up tooltips are off throughout the program, so their texts are never shown.
bool shownProperty(const char* property) {
    return std::string_view(property) != "toolTip";
}

// A button that shows an action takes its texts from that action; only a text of its own
// (one that differs from the action's) is the button's to translate. Its caption is the
// action's icon text: the action's text without the mnemonic's "&" and a trailing "...".
bool ownText(const QObject* object, const char* property, const QVariant& value) {
    const auto* button = qobject_cast<const QToolButton*>(object);
    const QAction* action = button ? button->defaultAction() : nullptr;
    if (!action)
        return true;
    if (std::string_view(property) == "text")
        return action->iconText() != value.toString();
    return action->property(property) != value;
}

void translateObject(QObject* object, const char* formClass, const std::string& component) {
    const std::vector<std::string> names = classChain(object);
    const std::vector<std::string_view> chain(names.begin(), names.end());
    std::set<std::string> done;
    for (const TTextPropertyMap& row : TranslatableQtProperties()) {
        if (row.Collection || !shownProperty(row.QtProperty) || !done.insert(row.QtProperty).second)
            continue;
        const std::string key = KeyPropertyName(chain, row.QtProperty);
        if (key.empty())
            continue;
        const QVariant value = object->property(row.QtProperty);
        if (!value.isValid() || value.toString().isEmpty() ||
            !ownText(object, row.QtProperty, value))
            continue;
        const std::string text =
            passText(FormTextKey(formClass, component, key), value.toString().toStdString());
        object->setProperty(row.QtProperty, QString::fromStdString(text));
    }
}

// Walks the objects the window owns, but not into other windows (pop-up menus excepted):
// those translate themselves under their own class name.
void translateChildren(QObject* parent, const char* formClass) {
    for (QObject* child : parent->children()) {
        if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow() &&
            !child->inherits("QMenu"))
            continue;
        const std::string name = child->objectName().toStdString();
        // Unnamed objects are the toolkit's own parts (layouts, internal buttons).
        if (!name.empty() && name.rfind("qt_", 0) != 0)
            translateObject(child, formClass, name);
        translateChildren(child, formClass);
    }
}

} // namespace

void SetFormTextCollector(TFormTextCollector collector) {
    Collector = std::move(collector);
}

void TranslateForm(QWidget* form, const char* formClass) {
    if (!InstalledTranslator() && !Collector)
        return;
    translateObject(form, formClass, {});
    translateChildren(form, formClass);
}

QString TranslateFormText(const char* formClass, const char* component, const char* property,
                          const QString& text, const char* collection, int index) {
    if (!InstalledTranslator() && !Collector)
        return text;
    return QString::fromStdString(
        passText(FormTextKey(formClass, component, property, collection ? collection : "", index),
                 text.toStdString()));
}
