/*
 * Looks an error number up in a fixed table and returns its name as a ready-made message prefix:
 * 10061 gives "Err: ConnectionRefused: ". A number that is not listed gives an empty string, which
 * can be put before other text without changing it.
 */
#include "network/ErreursSocket.h"

#include <utility>

namespace ErreursSocket {

QString NomErreurSocket(int32_t nNumero)
{
    static const std::pair<int32_t, const char*> noms[] = {
        {7, "OutOfMemory"},
        {380, "InvalidPropertyValue"},
        {383, "SetNotSupported"},
        {394, "GetNotSupported"},
        {10004, "OpCanceled"},
        {10014, "InvalidArgument"},
        {10035, "WouldBlock"},
        {10037, "AlreadyComplete"},
        {10038, "NotSocket"},
        {10040, "MsgTooBig"},
        {10043, "PortNotSupported"},
        {10048, "Address in use"},
        {10049, "Address not available"},
        {10050, "NetworkSubsystemFailed"},
        {10051, "NetworkUnreachable"},
        {10052, "NetReset"},
        {10053, "ConnectAborted"},
        {10054, "ConnectionReset"},
        {10055, "NoBufferSpace"},
        {10056, "AlreadyConnected"},
        {10057, "NotConnected"},
        {10058, "SocketShutdown"},
        {10060, "Timedout"},
        {10061, "ConnectionRefused"},
        {10093, "NotInitialized"},
        {11001, "HostNotFound"},
        {11002, "HostNotFoundTryAgain"},
        {11003, "NonRecoverableError"},
        {11004, "NoData"},
        {40006, "BadState"},
        {40014, "InvalidArg"},
        {40017, "Success"},
        {40018, "Unsupported"},
        {40020, "InvalidOp"},
        {40021, "OutOfRange"},
        {40026, "WrongProtocol"},
    };
    // The numbers have gaps, so the table is searched and not indexed. The first match wins, which
    // makes a second entry for the same number unreachable. Names are read as Latin-1, so new ones
    // should stay plain ASCII.
    for (const auto& [numero, nom] : noms)
        if (numero == nNumero)
            return QStringLiteral("Err: ") + QString::fromLatin1(nom) + QStringLiteral(": ");
    return QString();
}

}  // namespace ErreursSocket
