// The number rules of the original program, in one place: how texts read as numbers (Val,
// IsNumeric, "&H" literals such as the colour "&HFF9E&") and how numbers become 16- and 32-bit
// integers (banker's rounding, overflow as a failure). Settings, bank files and datagrams written
// by the Windows program read the same here.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace Vb {

// The leading number of a text: blanks, tabs and line feeds are skipped anywhere, "." is the only
// decimal separator, an exponent may follow ("E" or "D"), "&H" (hexadecimal) and "&O" (octal)
// literals are read as integers: up to 4 digits without a trailing "&" as a signed 16-bit value
// ("&HFFFF" is -1), otherwise as a signed 32-bit value ("&HFFFF&" is 65535). Reading stops at the
// first character that cannot continue the number; no number gives 0. *ok is false only when a
// literal is too large for 32 bits (the value is then 0).
double Val(const QString& text, bool* ok = nullptr);

// True when the whole text (blanks around it allowed) is one number in the forms Val reads.
bool IsNumeric(const QString& text);

// Conversion to a 16-bit or 32-bit integer: rounding half to even (2.5 -> 2, 3.5 -> 4);
// out of range, not a number or (for texts) not numeric gives no value.
std::optional<int16_t> CInt(double value);
std::optional<int32_t> CLng(double value);
std::optional<int16_t> CInt(const QString& text);
std::optional<int32_t> CLng(const QString& text);
std::optional<double> CDbl(const QString& text);

}  // namespace Vb
