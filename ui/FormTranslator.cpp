#include "FormTranslator.h"

#include "TranslationKit.h"

#include <QAction>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> classChain(const QObject* object) {
    std::vector<std::string> chain;
    for (const QMetaObject* m = object->metaObject(); m; m = m->superClass())
        chain.emplace_back(m->className());
    return chain;
}

void translateObject(const TTranslator& translator, QObject* object, const char* formClass,
                     const std::string& component) {
    const std::vector<std::string> names = classChain(object);
    const std::vector<std::string_view> chain(names.begin(), names.end());
    std::set<std::string> done;
    for (const TTextPropertyMap& row : TranslatableQtProperties()) {
        if (row.Collection || !done.insert(row.QtProperty).second)
            continue;
        const std::string key = KeyPropertyName(chain, row.QtProperty);
        if (key.empty())
            continue;
        const QVariant value = object->property(row.QtProperty);
        if (!value.isValid() || value.toString().isEmpty())
            continue;
        std::string content = value.toString().toStdString();
        translator.TranslateTextProperty(FormTextKey(formClass, component, key), content);
        object->setProperty(row.QtProperty, QString::fromStdString(content));
    }
}

// Walks the objects the window owns, but not into other windows (pop-up menus excepted):
// those translate themselves under their own class name.
void translateChildren(const TTranslator& translator, QObject* parent, const char* formClass) {
    for (QObject* child : parent->children()) {
        if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow() &&
            !child->inherits("QMenu"))
            continue;
        const std::string name = child->objectName().toStdString();
        // Unnamed objects are the toolkit's own parts (layouts, internal buttons).
        if (!name.empty() && name.rfind("qt_", 0) != 0)
            translateObject(translator, child, formClass, name);
        translateChildren(translator, child, formClass);
    }
}

} // namespace

void TranslateForm(QWidget* form, const char* formClass) {
    const TTranslator* translator = InstalledTranslator();
    if (!translator)
        return;
    translateObject(*translator, form, formClass, {});
    translateChildren(*translator, form, formClass);
}

QString TranslateFormText(const char* formClass, const char* component, const char* property,
                          const QString& text, const char* collection, int index) {
    const TTranslator* translator = InstalledTranslator();
    if (!translator)
        return text;
    std::string content = text.toStdString();
    translator->TranslateTextProperty(
        FormTextKey(formClass, component, property, collection ? collection : "", index), content);
    return QString::fromStdString(content);
}
