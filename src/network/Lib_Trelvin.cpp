#include "network/Lib_Trelvin.h"

#include "common/Lib_Public.h"

namespace Lib_Trelvin {

void SendData_ON_AIR(int16_t nCartouche)
{
    Lib_Public::TraceLog(-1, nCartouche, -1, QStringLiteral("SendData_ON_AIR: not available"));
}

void SendData_Titrage_RDS(int16_t nCartouche)
{
    Lib_Public::TraceLog(-1, nCartouche, -1, QStringLiteral("SendData_Titrage_RDS: not available"));
}

}  // namespace Lib_Trelvin
