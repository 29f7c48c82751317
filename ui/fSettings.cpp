/*
 * Builds a fixed-size dialog of four check boxes and carries their states from and to the global
 * Config. Opening it reaches FormShow by way of showEvent, which copies Config into the boxes; a
 * click on Save runs SaveButtonClick, which hands the states to Config's setters and then accepts
 * the dialog. In between, edits live only in the boxes, so rejecting the dialog has nothing to
 * undo.
 */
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

// Sets the object name and hands the widget back with its own type, so one expression can create,
// name and assign it.
template <class T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TFormSettings::TFormSettings(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("FormSettings"));
    setWindowTitle(QStringLiteral("Settings"));

    OptionsGroup = named(new QGroupBox(this), "GroupBox1");
    UpperCaseHashCheck = named(new QCheckBox(QStringLiteral("Use upper case hashes"), OptionsGroup),
                               "CB_UpperCaseHash");
    ShowToolbarCaptionsCheck = named(
        new QCheckBox(QStringLiteral("Show captions of buttons in the toolbar"), OptionsGroup),
        "CB_ShowToolbarCaptions");
    RememberMainWindowLocationCheck =
        named(new QCheckBox(QStringLiteral("Remember location of the main window"), OptionsGroup),
              "CB_RememberLocationMainWindow");
    RememberLogViewerLocationCheck =
        named(new QCheckBox(QStringLiteral("Remember location of the log viewer"), OptionsGroup),
              "CB_RememberLocationLogViewer");
    SaveButton = named(new QPushButton(QStringLiteral("Save"), this), "BB_Save");
    SaveButton->setIcon(Images::Small(Images::SaveLog));
    SaveButton->setDefault(true);
    CancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "BB_Cancel");

    auto* boxes = new QVBoxLayout(OptionsGroup);
    boxes->setContentsMargins(12, 10, 12, 10);
    for (QCheckBox* box : {UpperCaseHashCheck, ShowToolbarCaptionsCheck,
                           RememberMainWindowLocationCheck, RememberLogViewerLocationCheck})
        boxes->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(OptionsGroup);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(SaveButton, &QPushButton::clicked, this, &TFormSettings::SaveButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Translation comes before the size is fixed, because sizeHint depends on the length of the
    // captions. 345 by 194 is only the least size: a longer caption makes the dialog larger.
    TranslateForm(this, "TFormSettings");
    setFixedSize(sizeHint().expandedTo(QSize(345, 194)));
}

void TFormSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A restore from the minimised state is no new opening: the boxes keep their edits.
    if (!event->spontaneous())
        FormShow();
}

// Reads Config afresh at each opening, so edits dropped by Cancel do not reappear the next time.
void TFormSettings::FormShow() {
    UpperCaseHashCheck->setChecked(Config.UpperCaseHash);
    RememberMainWindowLocationCheck->setChecked(Config.MainFormLocation.Remember);
    RememberLogViewerLocationCheck->setChecked(Config.LogViewerLocation.Remember);
    ShowToolbarCaptionsCheck->setChecked(Config.ToolbarCaptions);
}

void TFormSettings::SaveButtonClick() {
    Config.SetUpperCaseHash(UpperCaseHashCheck->isChecked());
    // The location records are copied whole and only Remember is changed in them, so their other
    // fields go back to the setters with the values just read.
    TFormLocation main = Config.MainFormLocation, viewer = Config.LogViewerLocation;
    main.Remember = RememberMainWindowLocationCheck->isChecked();
    viewer.Remember = RememberLogViewerLocationCheck->isChecked();
    Config.SetMainFormLocation(main);
    Config.SetLogViewerLocation(viewer);
    Config.SetToolbarCaptions(ShowToolbarCaptionsCheck->isChecked());
    accept();
}
