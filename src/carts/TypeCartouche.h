// The record of one playable item and the 24 carts of the wall. Only the fields other subsystems
// already read exist so far; the cart loading issue completes the record.
#pragma once

#include <array>

struct TypeCartouche {
    // The cart's own level (-100..0); 0 means the column's level slider applies.
    float Level = 0.0f;
};

// The 24 carts of the wall, index = cart 0..23.
extern std::array<TypeCartouche, 24> Cartouches;
