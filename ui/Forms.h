#pragma once

#include <string>
#include <vector>

// The program's ten windows: created once at start-up in this order, alive until the end.
class THashJob;
class TFormMain;
class TFormText;
class TFormLogViewer;
class TFormAbout;
class TFormCompare;
class TFormCompareFiles;
class TFormSaveLog;
class TFormSettings;
class TFormHashTypes;
class TFormVerify;

// The work every window shows: made here, before the windows, and handed to each that needs it.
extern THashJob* HashJob;
extern TFormMain* FormMain;
extern TFormText* FormText;
extern TFormLogViewer* FormLogViewer;
extern TFormAbout* FormAbout;
extern TFormCompare* FormCompare;
extern TFormCompareFiles* FormCompareFiles;
extern TFormSaveLog* FormSaveLog;
extern TFormSettings* FormSettings;
extern TFormHashTypes* FormHashTypes;
extern TFormVerify* FormVerify;

// Makes the hash job, creates the ten windows in their order, the main window first, joins
// them up, and starts the job. arguments: the command-line arguments as the system's bytes.
void CreateForms(const std::vector<std::string>& arguments);
// The windows (the main window's children go with it), then the job, which stops and joins its
// worker before its log goes.
void DestroyForms();
// Hands the hash-text window's bytes to the main window.
void WireText(TFormMain* main, TFormText* text);
// Asks which types have a row in the main window, and changes the setting when told to.
void ChooseHashTypes();
// Lets the main window open checksum files in the verification window.
void WireVerification(TFormMain* main, TFormVerify* verification);

// A read-only table of many rows: whole rows selected, no grid, rows rowPadding pixels taller
// than the text. Fixed row heights and column widths keep it fast with many thousands of rows.
class QTableView;
void SetUpRowView(QTableView* view, int rowPadding);

// Shows a window that is not modal: restored if minimised, made visible, brought to the front.
class QWidget;
void ShowNonModal(QWidget* window);
