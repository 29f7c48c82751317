/*
 * Turns a window's remembered place into a short text and back, and fits a rectangle into the
 * desktop. CaptureBounds fills the object before ToText writes it; after FromText has read it,
 * BoundsToApply says whether and where to place the window. Damaged numbers give no bounds instead
 * of wrong ones.
 */
#include "config/FormLocation.h"

#include <charconv>

void TFormLocation::Reset() {
    Left = Top = Width = Height = 0;
    Remember = false;
    HasBounds = false;
}

std::string TFormLocation::ToText() const {
    std::string text = Remember ? "1" : "0";
    if (HasBounds)
        for (std::int32_t n : {Left, Top, Width, Height}) {
            text += Separator;
            text += std::to_string(n);
        }
    return text;
}

void TFormLocation::FromText(std::string_view text) {
    Reset();
    if (text.empty())
        return;
    const std::string_view sep = Separator.empty() ? std::string_view(",") : Separator;
    std::size_t cut[4];
    // In "1,120,80,449,600" the separators are found at 1, 5, 8 and 12. The last number runs to
    // the end of the text, so a further ",7" makes it "600,7", which is refused.
    cut[0] = text.find(sep);
    Remember = text.substr(0, cut[0]) == "1";
    if (cut[0] == std::string_view::npos)
        return;
    for (int i = 1; i < 4; ++i) {
        cut[i] = text.find(sep, cut[i - 1] + sep.size());
        if (cut[i] == std::string_view::npos)
            return;
    }
    // The numbers wait here until all four are valid; a bad one leaves the bounds at zero but
    // keeps the flag read above.
    std::int32_t n[4];
    for (int i = 0; i < 4; ++i) {
        std::size_t from = cut[i] + sep.size();
        std::size_t to = i < 3 ? cut[i + 1] : text.size();
        if (!StrictToInt32(text.substr(from, to - from), n[i]))
            return;
    }
    Left = n[0];
    Top = n[1];
    Width = n[2];
    Height = n[3];
    HasBounds = true;
}

void TFormLocation::CaptureBounds(const TRect& normalBounds) {
    Left = normalBounds.Left;
    Top = normalBounds.Top;
    Width = normalBounds.Width;
    Height = normalBounds.Height;
    HasBounds = true;
}

bool TFormLocation::BoundsToApply(TRect& bounds) const {
    if (!HasBounds || !Remember)
        return false;
    bounds = Bounds();
    return true;
}

TRect FitToDesktop(const TRect& window, const TRect& desktop) {
    // 64-bit sums: a stored left edge near the 32-bit limit must not wrap around.
    const std::int64_t right = std::int64_t(desktop.Left) + desktop.Width;
    const std::int64_t bottom = std::int64_t(desktop.Top) + desktop.Height;
    TRect r = window;
    if (r.Width > desktop.Width)
        r.Width = desktop.Width;
    if (r.Height > desktop.Height)
        r.Height = desktop.Height;
    if (r.Left < desktop.Left)
        r.Left = desktop.Left;
    if (r.Top < desktop.Top)
        r.Top = desktop.Top;
    // On a desktop from 0 to 1920, a window 400 wide at 1800 moves to 1520. As the width was cut
    // first, this cannot push the left edge out again.
    if (std::int64_t(r.Left) + r.Width > right)
        r.Left = std::int32_t(right - r.Width);
    if (std::int64_t(r.Top) + r.Height > bottom)
        r.Top = std::int32_t(bottom - r.Height);
    return r;
}

bool StrictToInt32(std::string_view text, std::int32_t& value) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Otherwise "+-5" would pass as -5.
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;
    // from_chars takes a '-' itself but no '+', no spaces, no base prefixes: the strict form.
    std::int32_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    value = n;
    return true;
}
