#pragma once

#include <QIcon>
#include <QPixmap>

// The program's image lists, addressed by image number: 16-pixel pictures for menus, buttons and
// the status bar, 32-pixel ones for the toolbar.
namespace Images {

constexpr int Idle = 0, Busy = 1, AddFiles = 2, AddFolder = 3, Cancel = 4, Skip = 5, SelectAll = 6,
              SelectNone = 7, HashText = 8, Rehash = 9, ToggleMessages = 10, CompareHash = 11,
              NoWarnings = 12, Warnings = 13, Errors = 14, SelectOne = 15, CopyToClipboard = 16,
              SaveLog = 17, ViewLog = 18, ClearLog = 19, Settings = 20;

// A 16-pixel picture, made from the 32-pixel one on a screen of scale above 1 (its device
// pixel ratio set), so it stays sharp there.
QPixmap Small(int number);
QPixmap Big(int number);
// Both sizes of our own picture together, for actions shown in menus and on the toolbar.
QIcon OwnIcon(int number);
// The desktop icon theme's icon for a standard command (open, save, copy, stop...) when the
// theme has one; else OwnIcon.
QIcon Icon(int number);

// The program's own icon, at every size it ships.
QIcon AppIcon();
QPixmap AppPicture(int size);

// The result pictures of the compare dialogs: a green square with a white tick, and a red
// circle with a white minus sign; size in logical pixels, drawn for the screens' scale.
QPixmap GoodPicture(int size = 32);
QPixmap BadPicture(int size = 32);
// Skip, drawn in colour: the toolkit's greyed form of it then differs at a glance, which the
// grey outline of the icon library's picture did not.
QPixmap SkipPicture(int size);

} // namespace Images
