// The TELNET clients of the communications window: the connection memory, the opening with its
// bounded wait, and the clients' state, receive and error events (traces only: what a server says
// is not used otherwise).
#include <QTimer>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "network/Frm_MainBis.h"

std::array<bool, 4> TelnetConnecte{};
std::array<QString, 4> TelnetHote;
std::array<QString, 4> TelnetPort;

using Lib_Public::GestionErreur;

namespace {

constexpr int32_t kPasAttenteMs = 100;
// A trace line carries at most this many characters of a server's text; more goes on further lines.
constexpr qsizetype kLigneReceptionMax = 1024;

void trace(const QString& sTexte, bool bIncident = false)
{
    Lib_Public::TraceLog(-1, -1, -1, sTexte, bIncident);
}

}  // namespace

void Frm_MainBis::brancherTelnet()
{
    for (size_t i = 0; i < Telnet1.size(); ++i) {
        const int index = static_cast<int>(i);
        TelnetClient* client = &Telnet1[i];
        connect(client, &TelnetClient::StateChanged, this, [this, index](int e) { Telnet1_State(index, e); });
        connect(client, &TelnetClient::Received, this, [this, index] { Telnet1_Receive(index); });
        connect(client, &TelnetClient::Error, this,
                [this, index](int n, const QString& s) { Telnet1_Error(index, n, s); });
    }
}

void Frm_MainBis::OpenTELNET(int16_t Index, const QString& HostName, int32_t Port)
{
    GestionErreur err(QStringLiteral("Frm_MainBis:OpenTELNET"));
    if (Index < 0 || Index > 3) {
        err.Signaler(9);
        return;
    }
    const auto i = static_cast<size_t>(Index);
    TelnetClient& client = Telnet1[i];
    if (client.State() != TelnetClient::kFerme && client.State() != TelnetClient::kFermeture)
        return;
    const QString hote = HostName.trimmed();
    bool demande = false;
    err.Pas(10, [&] {
        client.TerminalType = QStringLiteral("tty");
        client.Negociation = Port == 23;
        client.Reglage = 0;
        trace(QStringLiteral("TELNET: Try to connect to: ") + hote + QStringLiteral(":%1").arg(Port));
        const int32_t r = client.Connect(hote, Port);
        if (r != 0) {
            Telnet1_Error(Index, r, client.LastErrorString());
            return;
        }
        demande = true;
        // Remembered now: a connection that comes after the wait is the one asked for, and the
        // next launch to the same destination uses it.
        TelnetHote[i] = hote;
        TelnetPort[i] = QString::number(Port);
    });
    if (!demande)
        return;
    const uint32_t tentative = ++tentativeTelnet_[i];
    err.Pas(20, [&] {
        QTimer::singleShot(kAbandonTelnetMs, this, [this, i, tentative] {
            if (tentativeTelnet_[i] == tentative && Telnet1[i].State() == TelnetClient::kConnexion)
                Telnet1[i].Abort();
        });
    });
    err.Pas(30, [&] {
        for (int32_t attendu = 0; !TelnetConnecte[i] && attendu < kAttenteTelnetMs;
             attendu += kPasAttenteMs) {
            // Refused or failed: nothing more to wait for.
            if (PbBQuitterApplication || Telnet1[i].State() == TelnetClient::kFerme)
                return;
            Lib_Systeme::WaitOnDuration(kPasAttenteMs);
        }
    });
}

void Frm_MainBis::Telnet1_State(int Index, int nEtat)
{
    GestionErreur err(QStringLiteral("Frm_MainBis:Telnet1_State"));
    if (Index < 0 || Index > 3)
        return;
    const auto i = static_cast<size_t>(Index);
    err.Pas(10, [&] {
        switch (nEtat) {
            case TelnetClient::kFerme:
                TelnetConnecte[i] = false;
                trace(QStringLiteral("TELNET: Status changed: Closed"));
                break;
            case TelnetClient::kConnexion:
                TelnetConnecte[i] = false;
                trace(QStringLiteral("TELNET: Status changed: Connecting"));
                break;
            case TelnetClient::kConnecte:
                TelnetConnecte[i] = true;
                trace(QStringLiteral("TELNET: Status changed: Connected to ") + Telnet1[i].RemoteAddress());
                break;
            case TelnetClient::kFermeture:
                TelnetConnecte[i] = false;
                trace(QStringLiteral("TELNET: Status changed: Closing"));
                break;
            default:
                break;
        }
    });
}

void Frm_MainBis::Telnet1_Receive(int Index)
{
    GestionErreur err(QStringLiteral("Frm_MainBis:Telnet1_Receive"));
    if (Index < 0 || Index > 3)
        return;
    QString texte;
    err.Pas(10, [&] {
        if (Telnet1[static_cast<size_t>(Index)].Receive(texte) <= 0)
            texte.clear();
    });
    err.Pas(20, [&] {
        // Control characters (line ends, NUL, negotiation left over) become blanks.
        for (QChar& c : texte)
            if (c.unicode() < 32)
                c = u' ';
        texte = texte.trimmed();
        for (qsizetype debut = 0; debut < texte.size(); debut += kLigneReceptionMax)
            trace(QStringLiteral("TELNET: Receive: ") + texte.mid(debut, kLigneReceptionMax));
    });
}

void Frm_MainBis::Telnet1_Error(int /*Index*/, int nNumero, const QString& sDescription)
{
    if (nNumero == 11103)
        return;
    trace(QStringLiteral("Err: TELNET: Err: %1: ").arg(nNumero) + sDescription, true);
}
