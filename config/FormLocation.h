#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A window rectangle in screen pixels: left, top, width, height.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const TRect&, const TRect&) = default;
};

// Where a window was, kept in the settings file as "1" or "0" (the remember flag) followed,
// once bounds were captured, by ",left,top,width,height", e.g. "1,120,80,449,600".
//
// Bounds are always captured; the flag alone decides whether they are applied. The Qt-facing
// halves live with the windows and only move rectangles in and out of this object:
//   Capture(QWidget* w):  CaptureBounds(rect of w->normalGeometry(), or w->geometry() when
//                         the window is in the normal state)
//   Apply(QWidget* w):    if (BoundsToApply(r)) w->setGeometry(r...); return the same
//   ApplyAndFit(QWidget* w, desktop): Apply, then setGeometry(FitToDesktop(r, desktop)) with
//                         the united geometry of all screens as the desktop
// Capture and restore must use the same measure (client geometry, without the frame).
class TFormLocation {
public:
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Remember = false;
    bool HasBounds = false;
    std::string Separator = ",";

    friend bool operator==(const TFormLocation&, const TFormLocation&) = default;

    // Forgets flag and bounds; the separator stays.
    void Reset();
    std::string ToText() const;
    // Replaces the whole state with what the text says; a text whose four numbers are not
    // all strict integers gives no bounds, and anything else but "1" first leaves the flag off.
    void FromText(std::string_view text);

    // Stores the window's normal-state bounds; the flag is not touched.
    void CaptureBounds(const TRect& normalBounds);
    TRect Bounds() const { return TRect{Left, Top, Width, Height}; }
    // True, with the stored bounds, when the window should be placed: remembered and captured.
    bool BoundsToApply(TRect& bounds) const;
};

// Moves and shrinks a window so that it lies inside the desktop (the bounding rectangle of
// all monitors): first width and height are cut to the desktop's, then the left/top edges
// are pulled in, then the right/bottom edges.
TRect FitToDesktop(const TRect& window, const TRect& desktop);

// Optional sign and decimal digits, nothing else, within the signed 32-bit range.
bool StrictToInt32(std::string_view text, std::int32_t& value);
