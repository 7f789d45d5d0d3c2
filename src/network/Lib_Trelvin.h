// Lib_Trelvin, the network messaging's part of the module: the notices sent when a cart starts.
// Least forms until the network messaging is built: each only traces that it was asked.
#pragma once

#include <cstdint>

namespace Lib_Trelvin {

// The now-playing notice of a starting cart (on-air record and datagram).
void SendData_ON_AIR(int16_t nCartouche);
// The RDS title datagram of a starting cart.
void SendData_Titrage_RDS(int16_t nCartouche);

}  // namespace Lib_Trelvin
