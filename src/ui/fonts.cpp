// Fonts from the non-client metrics; made once and never deleted.
#include "ui/fonts.h"

HFONT titleFont = nullptr;
HFONT textFont = nullptr;

namespace {

// The record without its last member (iPaddedBorderWidth), as older systems expect it.
constexpr UINT nonClientMetricsSize = 500;

HFONT fontFrom(const LOGFONTW& f, LONG height, LONG weight) {
    return CreateFontW(height, f.lfWidth, f.lfEscapement, f.lfOrientation, weight, f.lfItalic, f.lfUnderline,
                       f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,
                       f.lfPitchAndFamily, f.lfFaceName);
}

}  // namespace

void createFonts() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = nonClientMetricsSize;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, nonClientMetricsSize, &metrics, 0);
    const LOGFONTW& menu = metrics.lfMenuFont;
    // lfHeight is a negative character height: minus two makes the heading two pixels taller.
    titleFont = fontFrom(menu, menu.lfHeight - 2, 900);
    textFont = fontFrom(menu, menu.lfHeight, menu.lfWeight);
}

HFONT headingFont() {
    if (!titleFont) createFonts();
    return titleFont;
}

HFONT bodyFont() {
    if (!textFont) createFonts();
    return textFont;
}

void setFont(HWND control, HFONT font) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}
