// The screen dpi, measured once, and the scaling of 96-dpi layout units.
#include "ui/dpi_scale.h"

#include <windows.h>

#include <cmath>

#include "core/unique_handles.h"

namespace {

int screenDpi = 0;
bool screenDpiMeasured = false;

int measureScreenDpi() {
    // Before the first measurement, so that metrics and screen sizes read later are physical.
    SetProcessDPIAware();
    const tamrix::UniqueScreenDc screen(GetDC(nullptr));
    const int x = GetDeviceCaps(screen.get(), LOGPIXELSX);
    const int y = GetDeviceCaps(screen.get(), LOGPIXELSY);
    return dpiFromDeviceCaps(x, y);
}

}  // namespace

int dpiFromDeviceCaps(int logPixelsX, int logPixelsY) {
    return static_cast<int>(std::round((logPixelsX + logPixelsY) * 0.5));
}

int scaleAtDpi(int dpi, int units) {
    return static_cast<int>(std::ceil(static_cast<double>(dpi * units) / 96.0));
}

int dpiScale(int units) {
    // Later display changes are not followed: every window of a run shares one scale.
    if (!screenDpiMeasured) {
        screenDpi = measureScreenDpi();
        screenDpiMeasured = true;
    }
    return scaleAtDpi(screenDpi, units);
}
