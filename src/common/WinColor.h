// Windows colour numbers and twips, the units of every stored colour and position.
// Colours stay Windows numbers (&H00BBGGRR: red + 256 x green + 65536 x blue) in files and
// datagrams; they become QColor only to paint. Positions stay in twips (15 per logical pixel).
#pragma once

#include <cstdint>

#include <QColor>

namespace WinColor {

// A colour number with the high bit set names a system colour (0x8000000F is the face of a
// button): it is taken from the application palette.
QColor toQColor(int32_t winColor);
int32_t fromQColor(const QColor& color);

}  // namespace WinColor

namespace Twips {

constexpr int kPerPixel = 15;

// Rounded half to even, as the original's conversions did.
int toPixels(int twips);
int fromPixels(int pixels);

}  // namespace Twips
