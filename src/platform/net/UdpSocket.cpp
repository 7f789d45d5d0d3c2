/*
 * Binds one QUdpSocket to a given address, moves single datagrams through it and turns Qt failures
 * into Winsock numbers. Bind puts a new socket in place of the held one and wires its
 * notifications to ReadyRead and Error; Read then takes one datagram per call, and WriteTo makes a
 * socket when none is held. Failures land in one kept number and text that a later success does
 * not clear, so the return value has to be looked at first.
 */
#include "platform/net/UdpSocket.h"

#include <QUdpSocket>
#include <QVariant>

#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <array>

namespace {

// An address that is not an IPv4 or IPv6 address (an unresolved host name, a typing slip).
constexpr int32_t kAdresseNonDisponible = 10049;

}  // namespace

UdpSocket::UdpSocket(QObject* parent) : QObject(parent) {}

UdpSocket::~UdpSocket() = default;

int64_t UdpSocket::Handle() const
{
    if (!socket_ || socket_->state() == QAbstractSocket::UnconnectedState)
        return -1;
    return static_cast<int64_t>(socket_->socketDescriptor());
}

int32_t UdpSocket::NumeroWinsock(QAbstractSocket::SocketError erreur)
{
    switch (erreur) {
        case QAbstractSocket::AddressInUseError:
            return 10048;
        case QAbstractSocket::SocketAccessError:
            return 10013;
        case QAbstractSocket::SocketAddressNotAvailableError:
            return kAdresseNonDisponible;
        case QAbstractSocket::HostNotFoundError:
            return 11001;
        // A datagram refused by the peer's port comes back as a reset, as on the Windows stations.
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::RemoteHostClosedError:
            return 10054;
        case QAbstractSocket::DatagramTooLargeError:
            return 10040;
        case QAbstractSocket::SocketResourceError:
            return 10055;
        case QAbstractSocket::SocketTimeoutError:
            return 10060;
        case QAbstractSocket::TemporaryError:
            return 10035;
        case QAbstractSocket::UnsupportedSocketOperationError:
            return 10045;
        case QAbstractSocket::OperationError:
            return 40020;
        // Also takes the Qt failures not listed above, so that no failure maps to 0, Bind's
        // success value.
        case QAbstractSocket::NetworkError:
        default:
            return 10050;
    }
}

void UdpSocket::SetError(int32_t nErreur, const QString& sTexte)
{
    derniereErreur_ = nErreur;
    texteErreur_ = sTexte;
}

void UdpSocket::retenirErreur()
{
    // Needs the live socket, so it has to run before Close lets that socket go.
    SetError(NumeroWinsock(socket_->error()), socket_->errorString());
}

int32_t UdpSocket::Bind(const QString& sAdresse, int32_t nPort)
{
    const QHostAddress adresse(sAdresse.trimmed());
    if (adresse.isNull()) {
        SetError(kAdresseNonDisponible, QStringLiteral("The address is not valid: ") + sAdresse);
        return kAdresseNonDisponible;
    }
    // Checked before the cast to 16 bits, which would turn 70000 into 4464. Port 0 passes and lets
    // the system choose one.
    if (nPort < 0 || nPort > 65535) {
        SetError(10049, QStringLiteral("The port is not valid: %1").arg(nPort));
        return 10049;
    }
    // After the checks, so a bad argument leaves the former socket bound; before the new bind, so
    // rebinding the same port does not collide with the socket already held.
    Close();
    socket_ = std::make_unique<QUdpSocket>();
    if (!socket_->bind(adresse, static_cast<quint16>(nPort), QAbstractSocket::DontShareAddress)) {
        retenirErreur();
        Close();
        return derniereErreur_;
    }
    // Asked only: the system caps it at its own maximum (net.core.rmem_max).
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(kTampon));
    connect(socket_.get(), &QUdpSocket::readyRead, this, &UdpSocket::ReadyRead);
    connect(socket_.get(), &QUdpSocket::errorOccurred, this, [this] {
        retenirErreur();
        emit Error();
    });
    return 0;
}

int32_t UdpSocket::Close()
{
    if (socket_) {
        // Cut first, so that nothing abort raises comes back through this object.
        socket_->disconnect(this);
        socket_->abort();
        // A socket may be closed from inside its own read notification: it goes once that ends.
        socket_.release()->deleteLater();
    }
    return 0;
}

// With a system cap of 212992, the 4194304 bytes asked become 212992, Linux reports 425984, and
// the half returned is 212992 again.
int32_t UdpSocket::TamponReception() const
{
    if (!socket_ || socket_->state() != QAbstractSocket::BoundState)
        return 0;
    // Linux reports twice the size asked, half of it kept for its own bookkeeping.
    return static_cast<int32_t>(
        socket_->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toLongLong() / 2);
}

uint32_t UdpSocket::DatagrammesPerdus() const
{
    if (!socket_ || socket_->state() != QAbstractSocket::BoundState)
        return 0;
    // The socket's overflow counter, read through its memory report (Qt's read keeps the control
    // messages that would carry it to itself).
    std::array<uint32_t, SK_MEMINFO_VARS> memoire{};
    socklen_t taille = sizeof(memoire);
    // The kernel sets taille to the bytes it filled in; a report too short to hold the drop
    // counter gives 0, as a failed call does.
    if (::getsockopt(static_cast<int>(socket_->socketDescriptor()), SOL_SOCKET, SO_MEMINFO, memoire.data(),
                     &taille) != 0 ||
        taille < static_cast<socklen_t>((SK_MEMINFO_DROPS + 1) * sizeof(uint32_t)))
        return 0;
    // A running total that reading does not reset: new losses are the difference between two
    // calls.
    return memoire[SK_MEMINFO_DROPS];
}

bool UdpSocket::HasPendingDatagram() const
{
    // An injected failure counts as pending, so a handler looping on this reaches the Read that
    // reports it.
    return erreurInjectee_ != 0 || (socket_ && socket_->hasPendingDatagrams());
}

void UdpSocket::InjecterErreurLecture(int32_t nErreur, const QString& sTexte)
{
    // Only one failure is held: a second call before the next Read replaces the first. It needs no
    // socket, and Close leaves it in place.
    erreurInjectee_ = nErreur;
    texteInjecte_ = sTexte;
    QMetaObject::invokeMethod(
        this, [this] { emit ReadyRead(); }, Qt::QueuedConnection);
}

int32_t UdpSocket::Read(QByteArray& octets, QHostAddress& expediteur, int32_t nMax, int32_t* nTaille)
{
    octets.clear();
    if (erreurInjectee_ != 0) {
        SetError(erreurInjectee_, texteInjecte_);
        erreurInjectee_ = 0;
        return -1;
    }
    if (!socket_ || !socket_->hasPendingDatagrams()) {
        SetError(10035, QStringLiteral("No datagram is waiting"));
        return -1;
    }
    const qint64 taille = socket_->pendingDatagramSize();
    // Set before the cut: a 1500-byte datagram read with nMax 512 gives 1500 here and returns 512.
    // An empty datagram returns 0, which is a success; only -1 means nothing was read.
    if (nTaille)
        *nTaille = static_cast<int32_t>(taille);
    // The rest of a longer datagram is dropped by the read itself.
    octets.resize(std::max<qint64>(0, std::min<qint64>(taille, nMax)));
    quint16 port = 0;
    const qint64 lu = socket_->readDatagram(octets.data(), octets.size(), &expediteur, &port);
    if (lu < 0) {
        retenirErreur();
        octets.clear();
        return -1;
    }
    octets.resize(static_cast<qsizetype>(lu));
    return static_cast<int32_t>(lu);
}

int32_t UdpSocket::WriteTo(const QByteArray& octets, const QHostAddress& cible, int32_t nPort)
{
    if (cible.isNull() || nPort < 0 || nPort > 65535) {
        SetError(kAdresseNonDisponible, QStringLiteral("The target is not valid"));
        return -1;
    }
    // A socket made here only serves to send: its notifications are not wired, and the next
    // successful Bind replaces it.
    if (!socket_)
        socket_ = std::make_unique<QUdpSocket>();
    const qint64 ecrit = socket_->writeDatagram(octets, cible, static_cast<quint16>(nPort));
    if (ecrit < 0) {
        retenirErreur();
        return -1;
    }
    return static_cast<int32_t>(ecrit);
}
