/*
 * Carries the UDP traffic of the program in both directions, closes the channels at the end of the
 * run and paints a few pictures on demand. An arriving datagram is read, checked against the
 * senders its line permits and handed to TrameBalises. Outgoing text becomes an Envoi in the queue
 * of one Sortie; envoyerFile takes entries from the front and ecrire writes them. The two senders,
 * the look-up callback and the bridge timer all go on through envoyerFile, so the queue,
 * resolutionEnCours and the timer together decide what leaves next.
 */
#include "network/Frm_MainBis.h"

#include <algorithm>
#include <utility>

#include <QHostInfo>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbNumber.h"
#include "common/Win1252.h"
#include "network/LimiteurTraces.h"
#include "network/TrameBalises.h"
#include "settings/FrmSetup.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

namespace {

constexpr int kSortiePont = 4;
// Serves both directions: a read is asked for at most this many bytes, and outgoing text is cut to
// this many characters before it is encoded.
constexpr int32_t kTailleMaxDatagramme = 1024;
// How many datagrams a drain reads between two looks at the system's drops.
constexpr uint32_t kLecturesParBilan = 256;
const QString kTagEnvoi = QStringLiteral("Frm_MainBis:SendDataUDPSocketWrenchOut");
const QString kTagPont = QStringLiteral("Frm_MainBis:SendDataUDPSocketWrenchOutCorvaneP8R8");
const QString kTagLecture = QStringLiteral("Frm_MainBis:SocketWrenchUDPIn_OnRead");

void trace(const QString& sTexte, bool bIncident = false)
{
    TraceLog(-1, -1, -1, sTexte, bIncident);
}

// Reads the socket's last error at the moment of the call, so call it before anything else uses
// that socket. The result is the code, a colon and the text.
QString erreur(const SocketWrench& socket)
{
    return QStringLiteral("%1: ").arg(socket.LastError()) + socket.LastErrorString();
}

}  // namespace

// Created at the first call and never deleted, so no destructor closes the channels: Form_Unload
// has to do it.
Frm_MainBis* Frm_MainBis::instance()
{
    static Frm_MainBis* window = new Frm_MainBis();
    return window;
}

namespace {
// The notices of a starting cart leave through output socket 0; the first of them to go makes this
// window, as a direct call of Frm_MainBis::instance() would.
const bool g_envoiNotices = (Lib_Trelvin::SetEnvoiUDP([](int16_t Index,
                                                         const QString& HostName,
                                                         int32_t Port,
                                                         const QString& Data,
                                                         int16_t NbSend,
                                                         int32_t PauseMs,
                                                         Lib_Trelvin::FinEnvoi fin) {
                                 // No origine is passed, so the rule against writing back to the
                                 // sender of an order never applies to notices. The constant
                                 // exists to run SetEnvoiUDP during static initialisation; the
                                 // comma operator then gives it the value true.
                                 Frm_MainBis::instance()->SendDataUDPSocketWrenchOut(
                                     Index, HostName, Port, Data, NbSend, PauseMs, std::move(fin));
                             }),
                             true);
}  // namespace

Frm_MainBis::Frm_MainBis()
{
    setObjectName(QStringLiteral("Frm_MainBis"));
    // One index serves both socket arrays and sorties_, so the input and output arrays must keep
    // the same size, with sorties_ holding one entry more for the bridge.
    for (size_t i = 0; i < SocketWrenchUDPIn.size(); ++i) {
        SocketWrenchUDPIn[i].setIndex(static_cast<int>(i));
        connect(&SocketWrenchUDPIn[i], &SocketWrench::OnRead, this, &Frm_MainBis::SocketWrenchUDPIn_OnRead);
        connect(&SocketWrenchUDPIn[i], &SocketWrench::OnError, this, &Frm_MainBis::SocketWrenchUDPIn_OnError);
        SocketWrenchUDPOut[i].setIndex(static_cast<int>(i));
        // The only event an output socket raises here (its datagrams are not connected): a failure
        // the system reported on its own, traced with the socket's index.
        connect(&SocketWrenchUDPOut[i], &SocketWrench::OnError, this, [](int Index) {
            trace(QStringLiteral("UDP: SocketWrenchUDPOut_OnError: Index: %1").arg(Index));
        });
        Sortie& sortie = sorties_[i];
        // These pointers lead into this object's own members. A write recorded through the Sortie
        // therefore shows at once in the public PvSDerniereAdresseOut and PvLDernierPortOut.
        sortie.socket = &SocketWrenchUDPOut[i];
        sortie.derniereAdresse = &PvSDerniereAdresseOut[i];
        sortie.dernierPort = &PvLDernierPortOut[i];
        sortie.nom = QStringLiteral("SocketWrenchUDPOut");
    }
    Sortie& pont = sorties_[kSortiePont];
    pont.socket = &SocketWrenchUDPCorvaneP8R8;
    pont.derniereAdresse = &PvSDerniereAdresseP8R8;
    pont.dernierPort = &PvLDernierPortP8R8;
    pont.nom = QStringLiteral("SocketWrenchUDPCorvaneP8R8");
    reposPont_.setSingleShot(true);
    // Never early: the bridge program may count on the whole rest.
    reposPont_.setTimerType(Qt::PreciseTimer);
    connect(&reposPont_, &QTimer::timeout, this, [this] {
        // The rest is counted from the write itself: a timer woken early waits out what is left.
        const qint64 reste = kReposPontMs - depuisEnvoiPont_.elapsed();
        // With a rest of 200 ms, a timer that fires 198 ms after the write is started again for 2
        // ms. Once nothing is left, the single-shot timer is already inactive, so envoyerFile gets
        // past its own test of the rest.
        if (reste > 0) {
            reposPont_.start(static_cast<int>(reste));
            return;
        }
        envoyerFile(kSortiePont);
    });
    brancherTelnet();
    connect(&clHttp, &HttpClient::Reponse, this, &Frm_MainBis::clHttp_OnReceiveResponse);
    connect(&clHttp, &HttpClient::Erreur, this, &Frm_MainBis::clHttp_Erreur);
}

// =============================================================================================
// Receive path

bool Frm_MainBis::expediteurAutorise(int Index, const QHostAddress& expediteur) const
{
    // The settings are consulted for each datagram, not kept from the bind. A blank list admits
    // every sender.
    const QString liste = Reglages::Courants().udp.entrees[static_cast<size_t>(Index)].autorises;
    if (liste.trimmed().isEmpty())
        return true;
    for (const QString& entree : liste.split(u',')) {
        // An entry that is not an address, such as a host name or the empty piece after a trailing
        // comma, is passed over. A list holding nothing but such entries admits nobody.
        const QHostAddress permise(entree.trimmed());
        if (!permise.isNull() && permise.isEqual(expediteur, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

void Frm_MainBis::SocketWrenchUDPIn_OnRead(int Index)
{
    // The index selects the socket, its settings, its drop counter and its text box, so it is
    // checked before any of them is touched.
    if (Index < 0 || Index > 3)
        return;
    const auto i = static_cast<size_t>(Index);
    SocketWrench& socket = SocketWrenchUDPIn[i];
    GestionErreur err(kTagLecture);
    err.Pas(5, [&] { compterPertes(Index); });
    // Every datagram waiting is read: the notification comes once for all of them.
    for (uint32_t lus = 1; !PbBQuitterApplication && socket.DatagrammeEnAttente(); ++lus) {
        // A flood keeps this loop going: the drops are told while it lasts, not only after.
        if (lus % kLecturesParBilan == 0)
            err.Pas(5, [&] { compterPertes(Index); });
        QString texte;
        int32_t n = -1;
        // n keeps its -1 unless Read sets it. When Pas answers false the drain stops here, instead
        // of turning on a socket whose read does not complete.
        if (!err.Pas(10, [&] { n = socket.Read(texte, kTailleMaxDatagramme); }))
            return;
        if (n == -1) {
            err.Pas(20, [&] {
                // 10054 is the Winsock code for a connection reset; on a UDP socket it tells that
                // an earlier datagram met a closed port. It gets two lines, of which only the
                // first is flagged as an incident. Any other error gets one line, flagged.
                if (socket.LastError() == 10054)
                    trace(QStringLiteral(
                              "Warning: UDP: SocketWrenchUDPIn_OnRead: There is no server running on "
                              "the specified host address and/or port number"),
                          true);
                // The line stays bound: a peer that was away does not leave it deaf.
                trace(QStringLiteral("Warning: UDP: SocketWrenchUDPIn_OnRead: ") + erreur(socket),
                      socket.LastError() != 10054);
            });
            continue;
        }
        // An empty datagram is valid in UDP and reads as 0 bytes. It is dropped here without a
        // trace, and the loop goes on to the next one.
        if (n < 1)
            continue;
        // Taken before the next Read, since it belongs to the datagram just read. The lambda below
        // holds it by reference and must not outlive this turn of the loop.
        const QHostAddress expediteur = socket.Expediteur();
        // The lines about a datagram keep its sender's pace in the log.
        const auto tracerDatagramme = [&expediteur](const QString& sTexte) {
            LimiteurTraces::Tracer(expediteur, sTexte);
        };
        // This test comes before the text is traced, shown or parsed: a refused sender leaves its
        // address in the log, but not its data.
        if (!expediteurAutorise(Index, expediteur)) {
            tracerDatagramme(
                QStringLiteral("Warning: UDP: SocketWrenchUDPIn_OnRead: Sender not allowed on line %1: ")
                    .arg(Index) +
                expediteur.toString() + QStringLiteral(" |Data dropped"));
            continue;
        }
        // TailleLue is the size before the cut: a datagram of 1500 bytes is reported as cut to
        // 1024. What remains of it is still handled below.
        if (socket.TailleLue() > kTailleMaxDatagramme)
            tracerDatagramme(
                QStringLiteral(
                    "Warning: UDP: SocketWrenchUDPIn_OnRead: Datagram of %1 bytes cut to %2 |Idx: %3")
                    .arg(socket.TailleLue())
                    .arg(kTailleMaxDatagramme)
                    .arg(Index));
        err.Pas(30, [&] {
            tracerDatagramme(QStringLiteral("UDP: OnRead: Data read from the SocketWrenchUDPIn: ") +
                             TrameBalises::TexteLisible(texte));
        });
        // A datagram of blanks has been traced by now, but goes no further.
        if (texte.trimmed().isEmpty())
            continue;
        if (MurCartouches::EntreeRefusee(QStringLiteral("UDP: Line %1: ").arg(Index) +
                                         TrameBalises::TexteLisible(texte)))
            continue;
        err.Pas(40, [&] {
            FrmSetup* setup = FrmSetup::instance();
            setup->TexteUDPDonneeRecues[i]->setText(TrameBalises::TexteLisible(texte));
            // The parser runs inside the second hand-over and reads the sender from it.
            TrameBalises::Remettre(Index, QString());
            TrameBalises::Remettre(Index, texte, expediteur);
        });
    }
}

// Turns the socket's running total into drops not yet told. With vues at 10 and a total of 12, 2
// are added to aDire; if the total then falls to 3, the count has restarted and all 3 are added.
// While a delayed line is pending, calls only add to aDire.
void Frm_MainBis::compterPertes(int Index)
{
    const auto i = static_cast<size_t>(Index);
    Pertes& pertes = pertes_[i];
    const uint32_t total = SocketWrenchUDPIn[i].DatagrammesPerdus();
    // A new bind starts a new count.
    const uint32_t nouvelles = total >= pertes.vues ? total - pertes.vues : total;
    pertes.vues = total;
    pertes.aDire += nouvelles;
    if (pertes.aDire == 0 || pertes.bilanPrevu)
        return;
    // One line a second at most: a long overload is told, not repeated.
    const int64_t maintenant = Lib_Systeme::CompteurMilliSec();
    // Within a second of the last line, the report is put off by a timer, and bilanPrevu keeps a
    // second timer from being started. Example: a line at 5000 ms, then 4 drops seen at 5300 ms;
    // the timer set then writes one line at about 6300 ms with those 4 and any that followed.
    if (pertes.dernierBilan != 0 && maintenant - pertes.dernierBilan < kIntervalleBilanMs) {
        pertes.bilanPrevu = true;
        QTimer::singleShot(kIntervalleBilanMs, this, [this, Index] {
            pertes_[static_cast<size_t>(Index)].bilanPrevu = false;
            // Zero makes the call below skip the interval test, so it writes the line instead of
            // putting it off again.
            pertes_[static_cast<size_t>(Index)].dernierBilan = 0;
            compterPertes(Index);
        });
        return;
    }
    pertes.dernierBilan = maintenant;
    trace(QStringLiteral("Warning: UDP: SocketWrenchUDPIn_OnRead: %1 datagrams lost by the system on line %2 "
                         "(its receive buffer was full)")
              .arg(pertes.aDire)
              .arg(Index),
          true);
    // Cleared only once the line is written; the drops counted during a delay are kept until then.
    pertes.aDire = 0;
}

void Frm_MainBis::SocketWrenchUDPIn_OnError(int Index)
{
    trace(QStringLiteral("UDP: SocketWrenchUDPIn_OnError: Index: %1").arg(Index));
}

// =============================================================================================
// Senders

void Frm_MainBis::SendDataUDPSocketWrenchOut(int16_t Index,
                                             const QString& HostName,
                                             int32_t Port,
                                             const QString& Data,
                                             int16_t NbSend,
                                             int32_t /*PauseMs*/,
                                             FinEnvoi fin,
                                             const QHostAddress& origine)
{
    GestionErreur err(kTagEnvoi);
    // A send refused here or just below still answers fin with false, so a caller waiting for the
    // outcome is not left hanging.
    if (Index < 0 || Index > 3) {
        err.Signaler(9);
        if (fin)
            fin(false);
        return;
    }
    if (HostName.trimmed().isEmpty()) {
        if (fin)
            fin(false);
        return;
    }
    Sortie& sortie = sorties_[static_cast<size_t>(Index)];
    sortie.file.push_back(Envoi{HostName, Port, Data, NbSend, std::move(fin), origine});
    // For a plain address with nothing pending on this socket, the datagram is written and fin is
    // called before this returns. Callers must be ready for fin to run inside their own call.
    envoyerFile(Index);
}

void Frm_MainBis::SendDataUDPSocketWrenchOutCorvaneP8R8(const QString& Data, FinEnvoi fin)
{
    GestionErreur err(kTagPont);
    QString hote;
    int32_t port = 0;
    err.Pas(10, [&] {
        // Address and port are read when the message is asked for, not when it leaves: a message
        // already queued keeps its target if the settings change. A port that gives no value
        // becomes 0.
        const Reglages::SectionCorvaneP8R8& pont = Reglages::Courants().corvaneP8R8;
        hote = pont.adresse;
        port = Vb::CLng(Vb::Val(pont.port)).value_or(0);
    });
    if (hote.trimmed().isEmpty()) {
        if (fin)
            fin(false);
        return;
    }
    // The null origine turns off the rule against answering the sender of an order, and the
    // message is written once.
    sorties_[kSortiePont].file.push_back(Envoi{hote, port, Data, 1, std::move(fin), QHostAddress()});
    envoyerFile(kSortiePont);
}

// Writes entries from the front until the queue is empty, a look-up is running or the bridge is
// resting. The look-up callback and the end of the rest call it again, so an entry left behind
// needs no other wake-up.
void Frm_MainBis::envoyerFile(int nSortie)
{
    Sortie& sortie = sorties_[static_cast<size_t>(nSortie)];
    const bool pont = nSortie == kSortiePont;
    while (!sortie.resolutionEnCours && !sortie.file.empty()) {
        // The bridge's pace: the next datagram leaves when the rest after the last one ends.
        if (pont && reposPont_.isActive())
            return;
        Envoi& envoi = sortie.file.front();
        // An address written with blanks around it is an address all the same.
        if (!QHostAddress(envoi.hote.trimmed()).isNull())
            envoi.hote = envoi.hote.trimmed();
        if (!envoi.hote.isEmpty() && !envoi.hote.at(0).isDigit()) {
            // The name is looked up without holding the window; this socket's datagrams wait.
            sortie.resolutionEnCours = true;
            QHostInfo::lookupHost(envoi.hote.trimmed(), this, [this, nSortie, pont](const QHostInfo& info) {
                Sortie& s = sorties_[static_cast<size_t>(nSortie)];
                s.resolutionEnCours = false;
                // The queue can have been emptied during the look-up, by Form_Unload or
                // ReinitialiserEnvois.
                if (s.file.empty())
                    return;
                Envoi& e = s.file.front();
                QString adresse;
                for (const QHostAddress& a : info.addresses())
                    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                        // The first IPv4 address wins. A name that has only IPv6 addresses leaves
                        // adresse empty and is treated as not resolved, even though the look-up
                        // itself succeeded.
                        adresse = a.toString();
                        break;
                    }
                if (info.error() == QHostInfo::NoError && !adresse.isEmpty()) {
                    trace(QStringLiteral("UDP: ") + s.nom +
                          QStringLiteral(".Resolve: HostName changed to HostAddress: ") + e.hote +
                          QStringLiteral(" to ") + adresse);
                    // The address replaces the name, so ecrire compares addresses when it checks
                    // the last target, the local host and the origin of the order.
                    e.hote = adresse;
                } else {
                    trace(QStringLiteral("Warning: UDP: ") + s.nom + QStringLiteral(".Resolve: 11001: ") +
                          info.errorString() + QStringLiteral(" |Sub: ") + (pont ? kTagPont : kTagEnvoi));
                    // The name stays: the connection below refuses it.
                    e.nonResolu = true;
                }
                Envoi envoi = std::move(s.file.front());
                s.file.pop_front();
                ecrire(nSortie, envoi);
                // The loop that started the look-up has returned long ago; the entries queued
                // behind this one leave from here.
                envoyerFile(nSortie);
            });
            return;
        }
        // The entry leaves the queue before it is written, because fin may ask for another send on
        // the same socket. That nested call then finds a consistent queue and cannot write this
        // entry twice.
        Envoi courant = std::move(envoi);
        sortie.file.pop_front();
        ecrire(nSortie, courant);
    }
}

// Writes one entry and reports its outcome. The returns inside step 10 leave only that step, so
// fin is still called after a skip or a refusal, with false.
void Frm_MainBis::ecrire(int nSortie, Envoi& envoi)
{
    Sortie& sortie = sorties_[static_cast<size_t>(nSortie)];
    const bool pont = nSortie == kSortiePont;
    const QString& tag = pont ? kTagPont : kTagEnvoi;
    GestionErreur err(tag);
    bool envoye = false;
    const QString& hote = envoi.hote;
    const bool nonResolu = envoi.nonResolu;
    err.Pas(10, [&] {
        // Skipped without a trace. A name that resolved to this address is skipped too, as hote
        // holds the address by now.
        if (hote == QStringLiteral("127.0.0.1"))
            return;
        const QHostAddress cible(hote.trimmed());
        if (!envoi.origine.isNull() && !cible.isNull() &&
            cible.isEqual(envoi.origine, QHostAddress::ConvertV4MappedToIPv4)) {
            trace(QStringLiteral("UDP: ") + sortie.nom +
                  QStringLiteral(".Write: Not sent back to the sender of "
                                 "the order: ") +
                  hote + QStringLiteral(":%1 |Data: ").arg(envoi.port) +
                  TrameBalises::TexteLisible(envoi.donnees));
            return;
        }
        const QString echec = pont ? QStringLiteral("Err: UDP: ") : QStringLiteral("Warning: UDP: ");
        SocketWrench& socket = *sortie.socket;
        // connecte opens nothing: it records that the current target was accepted and traced. It
        // is compared with the last successful write, so after a first write that failed, the next
        // send goes through the checks again.
        if (sortie.connecte && (hote != *sortie.derniereAdresse || envoi.port != *sortie.dernierPort)) {
            sortie.connecte = false;
            trace(QStringLiteral("UDP: ") + sortie.nom + QStringLiteral(".Disconnected"));
        }
        if (!sortie.connecte) {
            // A target equal to the last one written has passed these tests before. A name that
            // was not resolved never equals a stored address, so it always ends up here.
            if (cible.isNull() || nonResolu || envoi.port < 0 || envoi.port > 65535) {
                // The error is set by hand so that erreur() can report it like a system one: 11001
                // for a host that is not an address, 10049 for a port such as 70000 at a valid
                // address.
                socket.Couche().SetError(nonResolu || cible.isNull() ? 11001 : 10049,
                                         cible.isNull() ? QStringLiteral("Host not found")
                                                        : QStringLiteral("The port is not valid"));
                trace(echec + sortie.nom + QStringLiteral(".Connect: ") + erreur(socket) +
                      QStringLiteral(" |Sub: ") + tag);
                return;
            }
            sortie.connecte = true;
            trace(QStringLiteral("UDP: ") + sortie.nom + QStringLiteral(".Connected to: ") + hote +
                  QStringLiteral(":%1").arg(envoi.port));
        }
        // Trimming comes first, so surrounding blanks do not use up the limit. Windows-1252 has
        // one byte per character, hence at most 1024 bytes.
        const QByteArray charge = Win1252::encode(envoi.donnees.trimmed().left(kTailleMaxDatagramme));
        const int nb = pont ? 1 : envoi.nbEnvois;
        // A count of zero or less writes nothing and reports false.
        bool tous = nb > 0;
        for (int k = 1; k <= nb; ++k) {
            if (socket.Couche().WriteTo(charge, cible, envoi.port) == -1) {
                tous = false;
                if (pont)
                    trace(QStringLiteral("Err: UDP: SocketWrenchUDPCorvaneP8R8.Write: ") + erreur(socket),
                          true);
                else
                    trace(QStringLiteral("Warning: UDP: SocketWrenchUDPOut.Write: ") + erreur(socket) +
                              QStringLiteral(" |NoSend: %1/%2").arg(k).arg(nb),
                          true);
                // A failed repetition does not stop the others: if the second of three fails, two
                // datagrams leave and fin still gets false.
                continue;
            }
            QString ligne = QStringLiteral("UDP: ") + sortie.nom + QStringLiteral(".Write: Data Sent to: ") +
                            hote + QStringLiteral(":%1 |Data: ").arg(envoi.port) +
                            TrameBalises::TexteLisible(envoi.donnees);
            if (!pont)
                ligne += QStringLiteral(" |NoSend: %1/%2").arg(k).arg(nb);
            trace(ligne);
            *sortie.derniereAdresse = hote;
            *sortie.dernierPort = envoi.port;
            if (pont) {
                // Only a successful write starts the rest; after a failure the next message may
                // leave at once. The clock is started along with the timer, as the timeout handler
                // measures against it.
                depuisEnvoiPont_.start();
                reposPont_.start(kReposPontMs);
            }
        }
        // Assigned last, so every earlier return leaves the outcome false.
        envoye = tous;
    });
    if (envoi.fin)
        err.Pas(20, [&] { envoi.fin(envoye); });
}

void Frm_MainBis::ReinitialiserEnvois()
{
    reposPont_.stop();
    for (Sortie& sortie : sorties_) {
        sortie.connecte = false;
        sortie.resolutionEnCours = false;
        std::deque<Envoi> abandonnes;
        // The entries are moved aside and this output's state is cleared before any fin is called.
        // A fin that asks for a new send thus queues it apart from the entries being given up.
        abandonnes.swap(sortie.file);
        sortie.derniereAdresse->clear();
        *sortie.dernierPort = 0;
        // Their senders learn that they will not leave.
        for (Envoi& envoi : abandonnes)
            if (envoi.fin)
                envoi.fin(false);
    }
}

// =============================================================================================
// End of the run

void Frm_MainBis::Form_Unload()
{
    GestionErreur err(QStringLiteral("Frm_MainBis:Form_Unload"));
    err.Pas(5, [] { LimiteurTraces::Bilan(); });
    for (SocketWrench& socket : SocketWrenchUDPIn)
        err.Pas(10, [&] {
            if (socket.hSocket() == -1)
                return;
            if (socket.Disconnect() == 0)
                trace(QStringLiteral("UDP: SocketWrenchUDPIn.Disconnect: True"));
            else
                trace(QStringLiteral("Err: UDP: SocketWrenchUDPIn.Disconnect: ") + erreur(socket));
        });
    for (size_t i = 0; i < SocketWrenchUDPOut.size(); ++i)
        err.Pas(20, [&] {
            Sortie& sortie = sorties_[i];
            // Done before the connecte test, so an output still waiting for its first look-up is
            // emptied as well; the callback then finds nothing to write.
            sortie.file.clear();
            if (!sortie.connecte)
                return;
            sortie.connecte = false;
            SocketWrenchUDPOut[i].Disconnect();
            trace(QStringLiteral("UDP: SocketWrenchUDPOut.Disconnect: True"));
        });
    // Connected TELNET clients end at once (no orderly close at the end of the run); the memory of
    // every client is emptied whatever its state.
    for (size_t i = 0; i < Telnet1.size(); ++i)
        err.Pas(30, [&] {
            if (Telnet1[i].State() == TelnetClient::kConnecte)
                Telnet1[i].Abort();
            TelnetConnecte[i] = false;
            TelnetHote[i].clear();
            TelnetPort[i].clear();
        });
}

const QPixmap& Frm_MainBis::ImageFondCartouche(int nIndex)
{
    // nIndex runs from 0 to 5. Anything else, negative values included, makes at() throw before
    // the unchecked colour table below is reached.
    QPixmap& fond = fonds_.at(static_cast<size_t>(nIndex));
    if (fond.isNull()) {
        // Each picture fades from a light tint at the top to the full colour at the bottom.
        static const QColor couleurs[kNombreFondsCartouche] = {QColor(128, 128, 128), QColor(230, 200, 40),
                                                               QColor(200, 40, 40),   QColor(40, 80, 200),
                                                               QColor(40, 160, 70),   QColor(150, 60, 170)};
        const QColor& couleur = couleurs[nIndex];
        const QSize taille(375, 157);
        // The colour of a vertical fade depends on its row only: it is painted once down a
        // one-pixel column and each row takes its colour across. Painted over the whole picture,
        // the fade costs milliseconds of the start.
        QImage colonne(1, taille.height(), QImage::Format_RGB32);
        QPainter peintre(&colonne);
        QLinearGradient degrade(0, 0, 0, taille.height());
        degrade.setColorAt(0.0, couleur.lighter(170));
        degrade.setColorAt(1.0, couleur);
        peintre.fillRect(colonne.rect(), degrade);
        peintre.end();
        QImage image(taille, QImage::Format_RGB32);
        for (int y = 0; y < taille.height(); ++y) {
            // Format_RGB32 stores each pixel in 32 bits, which is what allows a row to be filled
            // as QRgb values. Another format would break this cast.
            auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(ligne, ligne + taille.width(), colonne.pixel(0, y));
        }
        fond = QPixmap::fromImage(std::move(image));
    }
    return fond;
}

// ==== Music search ===================================================================================

const QPixmap& Frm_MainBis::ImageDragAndDrop()
{
    // Painted at the first call, then returned from the member. A QPixmap needs the GUI
    // application to exist, so this must not be called before it is created.
    if (imageDragAndDrop_.isNull()) {
        // A small disc with a note: a title being carried to a cart.
        QPixmap image(32, 32);
        // A new pixmap has undefined content; without this fill, whatever lies around the disc
        // would not be transparent.
        image.fill(Qt::transparent);
        QPainter peintre(&image);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.setPen(QPen(Qt::black, 1));
        peintre.setBrush(QColor(255, 210, 60));
        peintre.drawEllipse(QRectF(6.5, 6.5, 24, 24));
        peintre.setBrush(Qt::black);
        peintre.drawEllipse(QRectF(12, 20, 6, 5));
        peintre.drawRect(QRectF(17, 10, 1.5, 13));
        peintre.drawLine(QPointF(0.5, 0.5), QPointF(6, 6));
        // The painter is ended before the pixmap is copied into the member, so no painter is still
        // active on data the two share.
        peintre.end();
        imageDragAndDrop_ = image;
    }
    return imageDragAndDrop_;
}
