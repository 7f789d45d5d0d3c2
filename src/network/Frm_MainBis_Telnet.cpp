// The TELNET clients of the communications window: the connection memory, the opening with its
// bounded wait (a continuation called when the connection comes, fails or is given up), and the clients'
// state, receive and error events (traces only: what a server says is not used otherwise).
#include <QTimer>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "network/Frm_MainBis.h"

std::array<bool, 4> TelnetConnecte{};
std::array<QString, 4> TelnetHote;
std::array<QString, 4> TelnetPort;

using Lib_Public::GestionErreur;

namespace {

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

void Frm_MainBis::OpenTELNET(int16_t Index, const QString& HostName, int32_t Port, SuiteTelnet suite)
{
    GestionErreur err(QStringLiteral("Frm_MainBis:OpenTELNET"));
    if (Index < 0 || Index > 3) {
        err.Signaler(9);
        if (suite)
            suite();
        return;
    }
    const auto i = static_cast<size_t>(Index);
    TelnetClient& client = Telnet1[i];
    if (client.State() != TelnetClient::kFerme && client.State() != TelnetClient::kFermeture) {
        // An attempt under way (or just connected, its event still to come): its end is this
        // caller's end too.
        if (suite && !attenteTelnet_[i].empty())
            attenteTelnet_[i].push_back(std::move(suite));
        else if (suite)
            suite();
        return;
    }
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
    if (!demande) {
        if (suite)
            suite();
        return;
    }
    const uint32_t tentative = ++tentativeTelnet_[i];
    // Callers of an older attempt whose end was not seen yet (its client closed and asked again
    // before its events came) are told once the new wait is set: whatever they open joins it.
    std::vector<SuiteTelnet> anciennes;
    anciennes.swap(attenteTelnet_[i]);
    attenteTelnet_[i].push_back(suite ? std::move(suite) : SuiteTelnet([] {}));
    for (SuiteTelnet& ancienne : anciennes)
        if (ancienne)
            ancienne();
    err.Pas(20, [&] {
        QTimer::singleShot(AttenteTelnetMs, this, [this, i, tentative] {
            if (tentativeTelnet_[i] == tentative)
                finAttenteTelnet(i);
        });
        QTimer::singleShot(kAbandonTelnetMs, this, [this, i, tentative] {
            if (tentativeTelnet_[i] == tentative && Telnet1[i].State() == TelnetClient::kConnexion)
                Telnet1[i].Abort();
        });
    });
}

void Frm_MainBis::finAttenteTelnet(size_t i)
{
    // Taken out first: a caller may open the client again from its continuation.
    std::vector<SuiteTelnet> suites;
    suites.swap(attenteTelnet_[i]);
    for (SuiteTelnet& suite : suites)
        if (suite)
            suite();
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
    // The wait ends with the connection or its failure, as the client stands now: a state reported
    // late (the close of an earlier connection, a connecting already over) ends nothing.
    const bool actuel = nEtat == Telnet1[i].State();
    if (actuel && !attenteTelnet_[i].empty() &&
        (nEtat == TelnetClient::kConnecte || nEtat == TelnetClient::kFerme))
        err.Pas(20, [&] { finAttenteTelnet(i); });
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
