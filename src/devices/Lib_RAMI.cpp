/*
 * Turns key frames from the console into lamp changes and cart actions, and lamp states into
 * frames for the console. A received key goes through Data_Recepted, which toggles the lamp with
 * Change_Button and then calls Data_Sended to send the new state and settle the cart.
 * EtatLampesRAMI is the state they share, so the toggle has to come before the send. ConnexionRAMI
 * gates this whole path, while the hooks in g_hote carry mirror keys and connects to the options
 * window.
 */
#include "devices/Lib_RAMI.h"

#include <QTcpSocket>
#include <QUdpSocket>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/VbNumber.h"
#include "settings/Reglages.h"

bool ConnexionRAMI = false;
QString AdresseConsoleRAMI;
std::array<std::array<bool, 8>, 4> EtatLampesRAMI{};

namespace Lib_RAMI {
namespace {

ReseauRAMI g_reseau;
HoteRAMI g_hote;

bool touche(int16_t nColonne, int16_t nLigne)
{
    return nColonne >= 1 && nColonne <= 4 && nLigne >= 1 && nLigne <= 8;
}

// Has no range check of its own: the caller must have passed touche or loop within 1..4 and 1..8.
// A column of 0 would turn into a huge index once cast to size_t.
bool& lampe(int16_t nColonne, int16_t nLigne)
{
    return EtatLampesRAMI[static_cast<size_t>(nColonne - 1)][static_cast<size_t>(nLigne - 1)];
}

void tracer(const QString& sTexte)
{
    Lib_Public::TraceLog(-1, -1, -1, sTexte);
}

}  // namespace

HoteRAMI& Hote()
{
    return g_hote;
}

// Created at the first call, without a parent, and kept in a static pointer; callers share this
// one object and must not delete it.
QTcpSocket* SocketTCP()
{
    static QTcpSocket* socket = new QTcpSocket();
    return socket;
}

QUdpSocket* SocketUDP()
{
    static QUdpSocket* socket = new QUdpSocket();
    return socket;
}

const ReseauRAMI& Reseau()
{
    return g_reseau;
}

void SetReseau(const ReseauRAMI& reseau)
{
    g_reseau = reseau;
}

void AfficherToucheMiroir(int16_t nColonne, int16_t nLigne, bool bAllumee)
{
    // The hook is tested as well as the key, since calling an empty std::function throws.
    if (!touche(nColonne, nLigne) || !Hote().AfficherToucheMiroir)
        return;
    Hote().AfficherToucheMiroir(nColonne, nLigne, bAllumee);
}

void Change_Button(int16_t nColonne, int16_t nLigne)
{
    // The shutdown's lamps-off step still comes here; every other caller stops at the shutdown.
    if (!ConnexionRAMI)
        return;
    Lib_Public::GestionErreur err(QStringLiteral("Lib_RAMI:Change_Button"));
    err.Pas(10, [&] {
        // Data_Sended may call back into Change_Button to darken a key, but always with a real
        // key, so this refresh branch is not entered again.
        if (nColonne == 0 && nLigne == 0) {
            for (int16_t c = 1; c <= 4; ++c)
                for (int16_t l = 1; l <= 8; ++l)
                    if (lampe(c, l))
                        Data_Sended(c, l, err.Tag());
            return;
        }
        if (!touche(nColonne, nLigne))
            return;
        lampe(nColonne, nLigne) = !lampe(nColonne, nLigne);
        AfficherToucheMiroir(nColonne, nLigne, lampe(nColonne, nLigne));
    });
}

void Data_SendedAction(int16_t nColonne, int16_t nLigne, const QString& sTag)
{
    if (!ConnexionRAMI)
        return;
    if (!touche(nColonne, nLigne)) {
        tracer(QStringLiteral("RAMI: Warning: No key %1.%2 on the console: nothing sent |Sub: ")
                   .arg(nColonne)
                   .arg(nLigne) +
               sTag);
        return;
    }
    Lib_Public::GestionErreur err(QStringLiteral("Lib_RAMI:Data_SendedAction"));
    // Column 2, row 3, lit gives 0x82, 0x31, 0x21; dark, the second byte is 0x30. Built outside
    // the step because the trace below reads it too.
    const char trame[3] = {static_cast<char>(0x80 + nColonne),
                           static_cast<char>(nLigne * 16 + (lampe(nColonne, nLigne) ? 1 : 0)), 0x21};
    err.Pas(10, [&] {
        QTcpSocket* socket = SocketTCP();
        // A short write counts as a failure like a closed link. A result of 3 means Qt accepted
        // the bytes, not that the console has received them.
        if (socket->state() != QAbstractSocket::ConnectedState || socket->write(trame, 3) != 3)
            Lib_Public::Err_Raise(40006, QStringLiteral("Wrong protocol or connection state for the "
                                                        "requested transaction or request"));
    });
    // The casts matter where char is signed: 0x82 has to be traced as 130, not -126.
    tracer(QStringLiteral("RAMI: SendData: %1.%2.%3 |Sub: ")
               .arg(static_cast<uint8_t>(trame[0]))
               .arg(static_cast<uint8_t>(trame[1]))
               .arg(static_cast<uint8_t>(trame[2])) +
           sTag);
}

void Data_Sended(int16_t nColonne, int16_t nLigne, const QString& sTag)
{
    if (!ConnexionRAMI)
        return;
    Lib_Public::GestionErreur err(QStringLiteral("Lib_RAMI:Data_Sended"));
    err.Pas(10,
            [&] { Data_SendedAction(nColonne, nLigne, sTag + QStringLiteral(":Lib_RAMI:Data_Sended:A")); });
    // Rows 7 and 8 have no cart; during the shutdown only the lamps go dark, no cart is touched.
    if (!touche(nColonne, nLigne) || nLigne > 6 || PbBQuitterApplication)
        return;
    err.Pas(20, [&] {
        // Six carts per column, counted from 0: column 2, row 3 gives (2 - 1) * 6 + 3 - 1 = 8.
        const auto cartouche = static_cast<int16_t>((nColonne - 1) * 6 + nLigne - 1);
        const double etat = Vb::Val(MurCartouches::Signaux()->CartStatus(cartouche));
        MurCartouches* principale = MurCartouches::instance();
        const bool allumee = lampe(nColonne, nLigne);
        // A lit lamp with status 3, or a dark one with 0, 1, 2 or 4, already agrees with its cart
        // and matches no branch.
        if (etat == 0 && allumee) {
            Change_Button(nColonne, nLigne);
            // Calls Data_SendedAction rather than Data_Sended, so the darkened lamp is sent
            // without running the cart rule a second time.
            Data_SendedAction(nColonne, nLigne, sTag + QStringLiteral(":Lib_RAMI:Data_Sended:B"));
        } else if ((etat == 1 || etat == 2 || etat == 4) && allumee) {
            principale->SetBoutonEnfonce(MurCartouches::Bouton::Play, cartouche, true);
            principale->Btn_Play_Click(cartouche);
        } else if (etat == 3 && !allumee) {
            principale->Btn_Stop_Click(cartouche, QStringLiteral("Lib_RAMI:Data_Sended:L"));
        } else if (etat != 1 && etat != 2 && etat != 3 && etat != 4 && allumee) {
            Change_Button(nColonne, nLigne);
            Data_SendedAction(nColonne, nLigne, sTag + QStringLiteral(":Lib_RAMI:Data_Sended:C"));
        }
    });
}

void Data_Recepted(int16_t nOctet1, int16_t nOctet2)
{
    if (!ConnexionRAMI || PbBQuitterApplication)
        return;
    // First bytes 0x82 and 0x35 give column 2, row 3. Each nibble can reach 15, so keys outside
    // the console are left to the checks in the functions called below.
    const auto colonne = static_cast<int16_t>(nOctet1 & 0x0F);
    const auto ligne = static_cast<int16_t>((nOctet2 & 0xF0) / 16);
    // The key is not taken: its lamp keeps its state, which stays the cart's.
    if (MurCartouches::EntreeRefusee(QStringLiteral("RAMI: Key %1.%2").arg(colonne).arg(ligne)))
        return;
    Lib_Public::GestionErreur err(QStringLiteral("Lib_RAMI:Data_Recepted"));
    err.Pas(10, [&] { Change_Button(colonne, ligne); });
    err.Pas(20, [&] { Data_Sended(colonne, ligne, err.Tag()); });
}

void ConnectToServer()
{
    if (PbBQuitterApplication)
        return;
    Lib_Public::GestionErreur err(QStringLiteral("Lib_RAMI:ConnectToServer"));
    err.Pas(10, [&] {
        // The link socket is the options window's: referring to it loads the window.
        Reglages::Courants();
        // Tested only after the load above, because the window installs this hook when it is made.
        if (Hote().ConnecterSocketRAMI)
            Hote().ConnecterSocketRAMI(AdresseConsoleRAMI, g_reseau.PortConsole);
    });
}

}  // namespace Lib_RAMI
