#include "carts/TypeCartouche.h"

std::array<TypeCartouche, 24> Cartouches{};
std::array<TypeCartouche, 24> CartouchesLD{};
std::array<TypeCartouche, 2> CartouchesVideo{};
