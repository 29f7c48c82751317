#pragma once

#include "config/FormLocation.h"

class QWidget;

// The window side of a remembered location: bounds in and out of a real window.
void Capture(TFormLocation& location, const QWidget* window);
bool Apply(const TFormLocation& location, QWidget* window);
bool ApplyAndFit(const TFormLocation& location, QWidget* window);
// Moves and shrinks the window into the bounding rectangle of all screens.
void FitToDesktop(QWidget* window);
// Moves and shrinks the window, frame included, into the usable area of the screen its centre
// is on (or its own screen), so a window placed over another opens whole.
void FitToScreen(QWidget* window);
