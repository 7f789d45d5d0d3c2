#include "network/SocketWrench.h"

namespace {
// Winsock's "address family not supported": the nearest number for a layer that is not there.
constexpr int32_t kPasDeCoucheUDP = 10047;
const QString kTextePasDeCoucheUDP = QStringLiteral("UDP input lines are not available");
}  // namespace

int32_t SocketWrench::Disconnect()
{
    handle_ = -1;
    return 0;
}

int32_t SocketWrench::Resolve(const QString& /*sNom*/, QString& /*sAdresse*/)
{
    derniereErreur_ = kPasDeCoucheUDP;
    texteErreur_ = kTextePasDeCoucheUDP;
    return -1;
}

int32_t SocketWrench::Bind(const QString& /*sAdresse*/, int32_t /*nPort*/)
{
    derniereErreur_ = kPasDeCoucheUDP;
    texteErreur_ = kTextePasDeCoucheUDP;
    return -1;
}
