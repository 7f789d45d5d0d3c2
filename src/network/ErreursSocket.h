// The names the input lines give to socket failures in their trace lines ("Err: Address in use: "
// for 10048 ...), by failure number.
#pragma once

#include <cstdint>

#include <QString>

namespace ErreursSocket {

// The trace text of a named failure, or the empty text for a number without a name.
QString NomErreurSocket(int32_t nNumero);

}  // namespace ErreursSocket
