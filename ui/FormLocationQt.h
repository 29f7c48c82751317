#pragma once

#include "config/FormLocation.h"

class QWidget;

// The window side of a remembered location: bounds in and out of a real window.
void Capture(TFormLocation& location, const QWidget* window);
bool Apply(const TFormLocation& location, QWidget* window);
bool ApplyAndFit(const TFormLocation& location, QWidget* window);
// Moves and shrinks the window into the bounding rectangle of all screens.
void FitToDesktop(QWidget* window);
