// Conversion of layout lengths given in 96-dpi units into screen pixels.
#pragma once

// Pixels for a length or position in 96-dpi units at the screen's dpi, measured once at the
// first call (which also makes the process DPI-aware). Negative values are allowed.
int dpiScale(int units);

// The arithmetic of dpiScale for a given dpi: ceil(dpi * units / 96), the product in 32 bits.
int scaleAtDpi(int dpi, int units);
// The screen dpi from the two device capabilities: their mean, halves rounded away from zero.
int dpiFromDeviceCaps(int logPixelsX, int logPixelsY);
