// Lib_Trelvin, the engine's part of the module: a cart index turned into its column and its
// label, as every message, trace and device of the program numbers carts (column = index div 6,
// letters A..D; row = index mod 6 + 1).
#pragma once

#include <cstdint>

#include <QString>

namespace Lib_Trelvin {

// 0..5 give 0, 6..11 give 1, 12..17 give 2, 18..23 give 3; any other value gives 0.
int16_t DetermineNoCol(int16_t nCartouche);

// "A1" .. "D6"; any value outside 0..23 gives "A0".
QString LibNoCart(int16_t nCartouche);

}  // namespace Lib_Trelvin
