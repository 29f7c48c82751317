#include "ui/fSettings.h"

#include "config/Config.h"
#include "ui/FormTranslator.h"
#include "ui/Images.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

template <class T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TFormSettings::TFormSettings(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("FormSettings"));
    setWindowTitle(QStringLiteral("Settings"));

    GroupBox1 = named(new QGroupBox(this), "GroupBox1");
    CB_UpperCaseHash = named(new QCheckBox(QStringLiteral("Use upper case hashes"), GroupBox1),
                             "CB_UpperCaseHash");
    CB_ShowToolbarCaptions =
        named(new QCheckBox(QStringLiteral("Show captions of buttons in the toolbar"), GroupBox1),
              "CB_ShowToolbarCaptions");
    CB_RememberLocationMainWindow =
        named(new QCheckBox(QStringLiteral("Remember location of the main window"), GroupBox1),
              "CB_RememberLocationMainWindow");
    CB_RememberLocationLogViewer =
        named(new QCheckBox(QStringLiteral("Remember location of the log viewer"), GroupBox1),
              "CB_RememberLocationLogViewer");
    BB_Save = named(new QPushButton(QStringLiteral("Save"), this), "BB_Save");
    BB_Save->setIcon(Images::Small(Images::SaveLog));
    BB_Save->setDefault(true);
    BB_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "BB_Cancel");

    auto* boxes = new QVBoxLayout(GroupBox1);
    boxes->setContentsMargins(12, 10, 12, 10);
    for (QCheckBox* box : {CB_UpperCaseHash, CB_ShowToolbarCaptions, CB_RememberLocationMainWindow,
                           CB_RememberLocationLogViewer})
        boxes->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BB_Save);
    buttons->addWidget(BB_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(GroupBox1);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(BB_Save, &QPushButton::clicked, this, &TFormSettings::BB_SaveClick);
    connect(BB_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(this, "TFormSettings");
    setFixedSize(sizeHint().expandedTo(QSize(345, 194)));
}

void TFormSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A restore from the minimised state is no new opening: the boxes keep their edits.
    if (!event->spontaneous())
        FormShow();
}

void TFormSettings::FormShow() {
    CB_UpperCaseHash->setChecked(Config.UpperCaseHash);
    CB_RememberLocationMainWindow->setChecked(Config.MainFormLocation.Remember);
    CB_RememberLocationLogViewer->setChecked(Config.LogViewerLocation.Remember);
    CB_ShowToolbarCaptions->setChecked(Config.ToolbarCaptions);
}

void TFormSettings::BB_SaveClick() {
    Config.SetUpperCaseHash(CB_UpperCaseHash->isChecked());
    TFormLocation main = Config.MainFormLocation, viewer = Config.LogViewerLocation;
    main.Remember = CB_RememberLocationMainWindow->isChecked();
    viewer.Remember = CB_RememberLocationLogViewer->isChecked();
    Config.SetMainFormLocation(main);
    Config.SetLogViewerLocation(viewer);
    Config.SetToolbarCaptions(CB_ShowToolbarCaptions->isChecked());
    accept();
}
