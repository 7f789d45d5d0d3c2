// Lib_RAMI: the keys and lamps of the RAMI Cartridge II console, a desk of 32 lit keys (4 columns
// of 8 rows) reached over TCP. Rows 1..6 lie over the cart wall (column 1..4 = carts A..D); a lamp
// is the wanted state of its cart: a key press toggles the lamp and a rule brings the cart in line.
//
// The link itself (sockets, connect, discovery, the receive parser) lives on the options window
// (FrmSetup_Peripheriques.cpp); this module holds the lamp table, the frames and the rule. It asks
// that window for the mirror keys and the connect through hooks (Hote) the window installs when it
// is made and empties when it goes. All of it runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QHostAddress>
#include <QString>

class QTcpSocket;
class QUdpSocket;

// True while the console link is up (TCP connected). Nothing is sent nor decoded while it is False.
extern bool ConnexionRAMI;
// The address the last discovery answer came from.
extern QString AdresseConsoleRAMI;
// The console key lamps by console column 1..4 and console row 1..8, stored at [column - 1][row - 1];
// true = lit. Cart i is console column i div 6 + 1, console row i mod 6 + 1.
extern std::array<std::array<bool, 8>, 4> EtatLampesRAMI;

namespace Lib_RAMI {

// The discovery datagram, broadcast after every connection.
inline constexpr char kDecouverteRAMI[] = "Discovery: Who is out there ?";
// A discovery answer begins with this text (case as written).
inline constexpr char kReponseDecouverte[] = "GTC112";
// An answer counts only this long after our broadcast; a connect attempt fails after this long.
inline constexpr int kDelaiReponseMs = 5000;
inline constexpr int kDelaiConnexionMs = 5000;

// Where the discovery goes and where a console that answered is reached. The defaults are the
// console's own; tests move them onto loopback addresses and free ports.
struct ReseauRAMI {
    QHostAddress AdresseLocale{QHostAddress::AnyIPv4};  // the discovery socket's bind address
    uint16_t PortLocal = 30303;                         // and its port
    QHostAddress Diffusion{QHostAddress::Broadcast};    // where the discovery is sent
    uint16_t PortDiffusion = 30303;
    uint16_t PortConsole = 4687;  // the port of a reconnect to the answering console
};
const ReseauRAMI& Reseau();
void SetReseau(const ReseauRAMI& reseau);

// Only while the link is up: flips the lamp of the key (column 1..4, row 1..8) and its mirror key
// on the options window; sends nothing. (0, 0) is the console's refresh request: Data_Sended for
// every lit key. Any other key changes nothing.
void Change_Button(int16_t nColonne, int16_t nLigne);

// Only while the link is up: sends the key's lamp frame, then, except during the shutdown, brings
// the key's cart (rows 1..6) in line with the lamp: empty or unknown status with the lamp lit, the
// lamp goes dark again; loaded with the lamp lit, Play down and Frm_Main::Btn_Play_Click; playing
// with the lamp dark, Frm_Main::Btn_Stop_Click.
void Data_Sended(int16_t nColonne, int16_t nLigne, const QString& sTag);

// Only while the link is up: the key's lamp frame (&H80 + column, row x 16 plus 1 when lit, &H21)
// in one write, then the trace "RAMI: SendData: b1.b2.b3 |Sub: " + tag. Also during the shutdown,
// whose lamps-off step darkens the cart keys. A key outside the console sends nothing (traced).
void Data_SendedAction(int16_t nColonne, int16_t nLigne, const QString& sTag);

// One key frame from the console (its first two bytes): column = low nibble of the first, row =
// high nibble of the second; Change_Button then Data_Sended. Nothing once the shutdown has begun.
void Data_Recepted(int16_t nOctet1, int16_t nOctet2);

// The link and discovery sockets. They live for the whole run, apart from the options window that
// handles their events: the cart wall darkens its lamps at the end of the run after that window is
// gone.
QTcpSocket* SocketTCP();
QUdpSocket* SocketUDP();

// Reconnects the link to AdresseConsoleRAMI on the console port (never during the shutdown).
void ConnectToServer();

// Shows the lamp of key (column 1..4, row 1..8) on its mirror key of the options window (when that
// window is loaded). The key's "Allumee" property holds what it shows.
void AfficherToucheMiroir(int16_t nColonne, int16_t nLigne, bool bAllumee);

// What the module asks of the options window, there while that window is loaded: the mirror key of
// a console key (column 1..4, row 1..8) shown lit or dark, and the connect of the link socket
// (FrmSetup.ConnecterSocketRAMI).
struct HoteRAMI {
    std::function<void(int16_t nColonne, int16_t nLigne, bool bAllumee)> AfficherToucheMiroir;
    std::function<void(const QString& sAdresse, uint16_t nPort)> ConnecterSocketRAMI;
};
HoteRAMI& Hote();

}  // namespace Lib_RAMI
