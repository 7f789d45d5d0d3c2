#include "carts/TypeCartouche.h"

std::array<TypeCartouche, 24> Cartouches{};
