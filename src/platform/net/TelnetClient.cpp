/*
 * Carries text over a TCP connection, with Telnet option negotiation when Negociation is set.
 * Incoming bytes pass from lire through negocier, which takes out the commands and answers them,
 * and the decoded text waits in recu_ until Receive takes it. Socket states are folded into etat_,
 * which Connect, Send and RemoteAddress test first. Signals are queued, so their handlers run from
 * the event loop and not inside a socket callback.
 */
#include "platform/net/TelnetClient.h"

#include <QHostAddress>
#include <QTcpSocket>

#include "common/Win1252.h"
#include "platform/net/UdpSocket.h"

namespace {

// Telnet command and option bytes. negocier relies on the four negotiation verbs being contiguous,
// 251 to 254.
constexpr uint8_t kIAC = 255;
constexpr uint8_t kDONT = 254;
constexpr uint8_t kDO = 253;
constexpr uint8_t kWONT = 252;
constexpr uint8_t kWILL = 251;
constexpr uint8_t kSB = 250;
constexpr uint8_t kSE = 240;
constexpr uint8_t kTerminalType = 24;
constexpr uint8_t kSend = 1;
constexpr uint8_t kIs = 0;
// A sub-negotiation longer than this is no terminal request: it is dropped unread.
constexpr qsizetype kSousNegociationMax = 4096;

// Host lookup already counts as connecting; an unconnected socket falls to the default.
int16_t etatDe(QAbstractSocket::SocketState etat)
{
    switch (etat) {
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState:
            return TelnetClient::kConnexion;
        case QAbstractSocket::ConnectedState:
            return TelnetClient::kConnecte;
        case QAbstractSocket::ClosingState:
            return TelnetClient::kFermeture;
        default:
            return TelnetClient::kFerme;
    }
}

// Errors not listed here take their number from UdpSocket's mapping. A refused connection, for
// example, reaches Error as 10061.
int32_t numeroWinsock(QAbstractSocket::SocketError erreur)
{
    switch (erreur) {
        case QAbstractSocket::ConnectionRefusedError:
            return 10061;
        case QAbstractSocket::SocketTimeoutError:
            return 10060;
        case QAbstractSocket::HostNotFoundError:
            return 11001;
        case QAbstractSocket::NetworkError:
            return 10054;
        default:
            return UdpSocket::NumeroWinsock(erreur);
    }
}

}  // namespace

TelnetClient::TelnetClient(QObject* parent) : QObject(parent), socket_(std::make_unique<QTcpSocket>())
{
    connect(socket_.get(), &QAbstractSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState etat) { changerEtat(etatDe(etat)); });
    connect(socket_.get(), &QIODevice::readyRead, this, &TelnetClient::lire);
    connect(socket_.get(), &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError erreur) {
                // The peer's close is reported by the state alone.
                if (erreur == QAbstractSocket::RemoteHostClosedError)
                    return;
                derniereErreur_ = numeroWinsock(erreur);
                texteErreur_ = socket_->errorString();
                // Copied now because the signal leaves later, when another failure or a refused
                // Connect may have overwritten the fields.
                const int numero = derniereErreur_;
                const QString texte = texteErreur_;
                QMetaObject::invokeMethod(
                    this, [this, numero, texte] { emit Error(numero, texte); }, Qt::QueuedConnection);
            });
}

TelnetClient::~TelnetClient()
{
    // Disconnected first, since abort changes the state and would call back into an object being
    // destroyed.
    socket_->disconnect(this);
    socket_->abort();
}

// Lookup and connecting both map to kConnexion, so the step between them raises nothing. etat_
// changes at once, while the queued signal carries its own copy of the state it reports.
void TelnetClient::changerEtat(int16_t nEtat)
{
    if (nEtat == etat_)
        return;
    etat_ = nEtat;
    QMetaObject::invokeMethod(
        this, [this, nEtat] { emit StateChanged(nEtat); }, Qt::QueuedConnection);
}

// Returns 0 once the attempt is started; its outcome comes later through StateChanged and Error. A
// nonzero return raises no signal.
int32_t TelnetClient::Connect(const QString& sHote, int32_t nPort)
{
    if (etat_ != kFerme && etat_ != kFermeture) {
        derniereErreur_ = 10056;
        texteErreur_ = QStringLiteral("Already connected");
        return derniereErreur_;
    }
    if (nPort < 1 || nPort > 65535) {
        derniereErreur_ = 10049;
        texteErreur_ = QStringLiteral("The port is not valid");
        return derniereErreur_;
    }
    // connectToHost refuses a socket that is still closing, so what is left of the old connection
    // is dropped first.
    if (etat_ == kFermeture)
        socket_->abort();
    // Unread text and a half-received command of the previous connection must not run into the new
    // one, and the terminal type has to be offered afresh.
    recu_.clear();
    enCours_.clear();
    typeTerminalOffert_ = false;
    socket_->connectToHost(sHote, static_cast<quint16>(nPort));
    return 0;
}

void TelnetClient::Close()
{
    // Bytes still waiting to be written go out before the socket closes, whereas Abort discards
    // them.
    socket_->disconnectFromHost();
}

void TelnetClient::Abort()
{
    socket_->abort();
}

int32_t TelnetClient::Send(const QString& sTexte)
{
    if (etat_ != kConnecte)
        return -1;
    QByteArray octets = Win1252::encode(sTexte);
    // A data byte 255 is doubled so that the server does not read it as a command.
    if (Negociation)
        octets.replace(QByteArray(1, static_cast<char>(kIAC)), QByteArray(2, static_cast<char>(kIAC)));
    // Counts bytes after the doubling, not characters: "aÿ" gives 3 with Negociation and 2
    // without.
    return static_cast<int32_t>(socket_->write(octets));
}

int32_t TelnetClient::Receive(QString& sTexte)
{
    sTexte = recu_;
    // Emptying recu_ lets lire queue Received again. A notice queued before this call may then
    // find no text and get 0.
    recu_.clear();
    return static_cast<int32_t>(sTexte.size());
}

QString TelnetClient::RemoteAddress() const
{
    if (etat_ != kConnecte)
        return QString();
    // An IPv4 peer can be reported as an IPv4-mapped IPv6 address; it is turned back into the
    // plain dotted form.
    QHostAddress adresse = socket_->peerAddress();
    bool v4 = false;
    const quint32 ipv4 = adresse.toIPv4Address(&v4);
    if (v4)
        adresse = QHostAddress(ipv4);
    return adresse.toString() + QStringLiteral(":%1").arg(socket_->peerPort());
}

void TelnetClient::lire()
{
    const QByteArray octets = socket_->readAll();
    if (octets.isEmpty())
        return;
    const QByteArray texte = Negociation ? negocier(octets) : octets;
    if (texte.isEmpty())
        return;
    const bool vide = recu_.isEmpty();
    recu_ += Win1252::decode(texte);
    // One notice for what waits: the handler takes all of it.
    if (vide)
        QMetaObject::invokeMethod(
            this, [this] { emit Received(); }, Qt::QueuedConnection);
}

void TelnetClient::repondre(uint8_t commande, uint8_t option)
{
    const char reponse[] = {static_cast<char>(kIAC), static_cast<char>(commande), static_cast<char>(option)};
    socket_->write(reponse, 3);
}

// Consumes whole units from enCours_ and returns the data bytes among them; an incomplete command
// stays for the next call. For 65, 255, 253 it returns "A" and keeps 255, 253; when 24 follows,
// the command is complete and WILL 24 is sent.
QByteArray TelnetClient::negocier(const QByteArray& octets)
{
    enCours_ += octets;
    QByteArray texte;
    const auto n = enCours_.size();
    qsizetype i = 0;
    while (i < n) {
        const auto c = static_cast<uint8_t>(enCours_[i]);
        if (c != kIAC) {
            texte += static_cast<char>(c);
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break;  // the rest comes with the next packet
        const auto commande = static_cast<uint8_t>(enCours_[i + 1]);
        // A doubled 255 is one data byte, the reverse of what Send does.
        if (commande == kIAC) {
            texte += static_cast<char>(kIAC);
            i += 2;
            continue;
        }
        if (commande >= kWILL && commande <= kDONT) {
            if (i + 2 >= n)
                break;
            const auto option = static_cast<uint8_t>(enCours_[i + 2]);
            if (commande == kDO && option == kTerminalType) {
                // Answered only the first time, so a repeated DO cannot start an endless exchange.
                // A later DONT clears the flag, and the next DO is answered again.
                if (!typeTerminalOffert_)
                    repondre(kWILL, kTerminalType);
                typeTerminalOffert_ = true;
            } else if (commande == kDO) {
                repondre(kWONT, option);
            } else if (commande == kWILL) {
                repondre(kDONT, option);
            } else if (commande == kDONT && option == kTerminalType && typeTerminalOffert_) {
                typeTerminalOffert_ = false;
                repondre(kWONT, kTerminalType);
            }
            i += 3;
            continue;
        }
        if (commande == kSB) {
            qsizetype fin = -1;
            // Looks for the closing IAC SE; j + 1 stays inside the buffer, so a pair split between
            // packets is found on the next call.
            for (qsizetype j = i + 2; j + 1 < n; ++j)
                if (static_cast<uint8_t>(enCours_[j]) == kIAC &&
                    static_cast<uint8_t>(enCours_[j + 1]) == kSE) {
                    fin = j;
                    break;
                }
            if (fin < 0) {
                // Counted from the opening IAC: 4096 bytes are still kept, 4097 are dropped.
                // Moving i to n empties enCours_ below, which bounds the wait for an end that
                // never comes.
                if (n - i > kSousNegociationMax)
                    i = n;  // endless: dropped
                break;
            }
            // For 255, 250, 24, 1, 255, 240 at i = 0, fin is 4 and the request is recognised. The
            // reply has the same frame, with kIs and the encoded TerminalType inside.
            if (fin - i >= 3 && static_cast<uint8_t>(enCours_[i + 2]) == kTerminalType &&
                static_cast<uint8_t>(enCours_[i + 3]) == kSend) {
                QByteArray reponse;
                reponse += static_cast<char>(kIAC);
                reponse += static_cast<char>(kSB);
                reponse += static_cast<char>(kTerminalType);
                reponse += static_cast<char>(kIs);
                reponse += Win1252::encode(TerminalType);
                reponse += static_cast<char>(kIAC);
                reponse += static_cast<char>(kSE);
                socket_->write(reponse);
            }
            i = fin + 2;
            continue;
        }
        // Two-byte commands (NOP, GA, AYT ...) carry nothing for the text.
        i += 2;
    }
    // Keeps only the unfinished tail; when everything was consumed, i equals n and nothing
    // remains.
    enCours_ = enCours_.mid(i);
    return texte;
}
