// The device-control procedures that live on the options window: the RAMI console link (its
// sockets, the connect and disconnect commands, discovery, the receive parser and the mirror keys),
// the serial-line opening and the MIDI panel's buttons.
//
// The console link is a QTcpSocket whose states stand for the console control's: unconnected is
// closed, host lookup and connecting are connecting, connected is connected, bound is open. A
// connect that fails (refused, unreachable, time-out) closes the socket at once, so the link never
// stays in an error state and the next "Connecter" works.
#include <algorithm>
#include <cmath>

#include <QColor>
#include <QCoreApplication>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QUdpSocket>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/Win1252.h"
#include "devices/Frm05_MIDI.h"
#include "devices/Lib_MIDI.h"
#include "devices/Lib_RAMI.h"
#include "devices/PortsCOM.h"
#include "engine/FrmDirectX.h"
#include "settings/FrmSetup.h"

using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

namespace {

// The test comes before the insertion and is a strict "greater than", so the list can reach 1001
// lines: at 1000 one more is added, at 1001 it is emptied and starts again with the new line
// alone.
constexpr int kEntreesListeMax = 1000;

void tracer(const QString& sTexte)
{
    TraceLog(-1, -1, -1, sTexte);
}

// The two pictures of the mirror keys: a lit key and a dark key.
const QIcon& image(bool bAllumee)
{
    // Built at the first call and not at program start, because a QPixmap needs the application
    // object to exist. The same two icons then serve all the mirror keys.
    static const QIcon allumee = [] {
        QPixmap p(14, 14);
        p.fill(QColor(255, 176, 0));
        return QIcon(p);
    }();
    static const QIcon eteinte = [] {
        QPixmap p(14, 14);
        p.fill(QColor(70, 70, 70));
        return QIcon(p);
    }();
    return bAllumee ? allumee : eteinte;
}

}  // namespace

// Gives the device modules their way back into this window, then wires sockets, timers, buttons
// and lists to their handlers. The hooks capture this, so fermerPeripheriques must take them out
// before the window goes away; the widgets must already exist when this runs.
void FrmSetup::creerPeripheriques()
{
    // What the device modules ask of this window, there while the window is.
    Lib_RAMI::HoteRAMI& rami = Lib_RAMI::Hote();
    rami.AfficherToucheMiroir = [this](int16_t nColonne, int16_t nLigne, bool bAllumee) {
        const std::array<const std::array<QPushButton*, 8>*, 4> colonnes = {&CmdRAMICol1, &CmdRAMICol2,
                                                                            &CmdRAMICol3, &CmdRAMICol4};
        // Columns count from 1 to 4 and rows from 1 to 8, while the arrays count from 0: column 2,
        // row 3 is the third button of CmdRAMICol2. The range is not tested here, so callers must
        // keep to it.
        QPushButton* bouton = (*colonnes[static_cast<size_t>(nColonne - 1)])[static_cast<size_t>(nLigne - 1)];
        if (bouton == nullptr)
            return;
        bouton->setIcon(image(bAllumee));
        // The state is also kept as a property, since an icon cannot be asked whether it is the
        // lit one.
        bouton->setProperty("Allumee", bAllumee);
    };
    // A connection asked for by Lib_RAMI goes through the same method as the "Connecter" button,
    // so the time-out, the receive buffer and the target name are prepared alike.
    rami.ConnecterSocketRAMI = [this](const QString& sAdresse, uint16_t nPort) {
        ConnecterSocketRAMI(sAdresse, nPort);
    };
    Lib_MIDI::HoteMIDI& midi = Lib_MIDI::Hote();
    // Direction 1 (In) is list 0 and any other direction list 5. ComboMIDIControler_Click and
    // CommandMIDI_Click rely on the same two indexes, so they must change together.
    const auto listeMIDI = [this](int16_t nSens) { return ComboMIDIControler[nSens == 1 ? 0 : 5]; };
    midi.RemplirListe = [listeMIDI](int16_t nSens, const QStringList& lignes) {
        VbComboBox* liste = listeMIDI(nSens);
        liste->Clear();
        for (const QString& ligne : lignes)
            liste->AddItem(ligne);
    };
    midi.ChoisirLigne = [listeMIDI](int16_t nSens, int32_t nLigne) {
        listeMIDI(nSens)->setListIndex(nLigne);
    };
    midi.LigneChoisie = [listeMIDI](int16_t nSens) { return listeMIDI(nSens)->ListIndex(); };
    PortsCOM::HotePortsCOM& com = PortsCOM::Hote();
    com.AjouterListePortComIn = [this](const QString& sEntree) {
        if (ListePortComIn->count() > kEntreesListeMax)
            ListePortComIn->clear();
        // Inserted at row 0, so the newest entry is at the top.
        ListePortComIn->insertItem(0, sEntree);
    };
    com.InitPortCOM = [this](int16_t nLigne, bool bOuvrir) { InitPortCOM(nLigne, bOuvrir); };

    // The window only borrows these sockets from Lib_RAMI: it must not delete them, and it takes
    // its handlers off them when it closes.
    SocketRAMITCP = Lib_RAMI::SocketTCP();
    SocketRAMIUDP = Lib_RAMI::SocketUDP();
    // One time-out for each attempt. Whether this timer is running also tells SocketRAMITCP_Error
    // that a connection is still being tried.
    TimerRAMIConnexion.setSingleShot(true);
    connect(SocketRAMITCP, &QTcpSocket::connected, this, &FrmSetup::SocketRAMITCP_Connect);
    connect(SocketRAMITCP, &QTcpSocket::disconnected, this, &FrmSetup::SocketRAMITCP_Close);
    connect(SocketRAMITCP, &QTcpSocket::readyRead, this, &FrmSetup::SocketRAMITCP_DataArrival);
    connect(SocketRAMITCP, &QTcpSocket::errorOccurred, this, &FrmSetup::SocketRAMITCP_Error);
    connect(&TimerRAMIConnexion, &QTimer::timeout, this,
            [this] { echecConnexionRAMI(QStringLiteral("Time-out")); });
    connect(SocketRAMIUDP, &QUdpSocket::readyRead, this, &FrmSetup::SocketRAMIUDP_DataArrival);
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value, because the loop variable is gone when the button is
        // clicked.
        connect(CommandPortCOMInit[static_cast<size_t>(i)], &QPushButton::clicked, this,
                [this, i] { CommandPortCOMInit_Click(i); });
        connect(CommandPortCOMSend[static_cast<size_t>(i)], &QPushButton::clicked, this,
                [this, i] { CommandPortCOMSend_Click(i); });
    }
    // These connections carry the poll's work onward: TimerP8R8_Timer only writes values into the
    // input boxes, and it is their Click that reaches the cart logic. In the same way an output
    // box reaches SendP8R8 through its Click.
    for (int b = 0; b < 16; ++b) {
        connect(ChckBoxP8R8In[static_cast<size_t>(b)], &VbCheckBox::Click, this,
                [this, b] { ChckBoxP8R8In_Click(b); });
        connect(ChckBoxP8R8Out[static_cast<size_t>(b)], &VbCheckBox::Click, this,
                [this, b] { ChckBoxP8R8Out_Click(b); });
    }
    connect(CheckP8R8Active, &VbCheckBox::Click, this, &FrmSetup::CheckP8R8Active_Click);
    connect(cbCardType, &VbComboBox::Click, this, &FrmSetup::cbCardType_Click);
    for (int i = 0; i < 2; ++i)
        connect(ComboP8R8Port[static_cast<size_t>(i)], &VbComboBox::Click, this,
                [this, i] { ComboP8R8Port_Click(i); });
    connect(&TimerP8R8, &QTimer::timeout, this, &FrmSetup::TimerP8R8_Timer);
    for (int i : {0, 5})
        connect(ComboMIDIControler[static_cast<size_t>(i)], &VbComboBox::Click, this,
                [this, i] { ComboMIDIControler_Click(i); });
    // The handlers and the button arrays are paired by position, so both must keep the order of
    // the columns. With c = 2 and i = 4, the fifth button of CmdRAMICol3 calls
    // CmdRAMICol3_Click(4).
    const std::array<void (FrmSetup::*)(int), 4> miroirs = {
        &FrmSetup::CmdRAMICol1_Click, &FrmSetup::CmdRAMICol2_Click, &FrmSetup::CmdRAMICol3_Click,
        &FrmSetup::CmdRAMICol4_Click};
    const std::array<const std::array<QPushButton*, 8>*, 4> colonnes = {&CmdRAMICol1, &CmdRAMICol2,
                                                                        &CmdRAMICol3, &CmdRAMICol4};
    for (size_t c = 0; c < 4; ++c)
        for (size_t i = 0; i < 8; ++i) {
            const auto handler = miroirs[c];
            connect((*colonnes[c])[i], &QPushButton::clicked, this,
                    [this, handler, i] { (this->*handler)(static_cast<int>(i)); });
            // Each key starts dark. The function counts from 1, hence the two additions: c = 3 and
            // i = 7 darken column 4, row 8.
            Lib_RAMI::AfficherToucheMiroir(static_cast<int16_t>(c + 1), static_cast<int16_t>(i + 1), false);
        }
}

// Undoes creerPeripheriques. Once it has run, the hooks set there no longer lead to this window,
// and a late time-out or socket event no longer calls it.
void FrmSetup::fermerPeripheriques()
{
    Lib_RAMI::Hote() = Lib_RAMI::HoteRAMI();
    PortsCOM::Hote() = PortsCOM::HotePortsCOM();
    // Only the three hooks this window set are emptied; the other members of the MIDI host keep
    // their values, whereas the RAMI and COM hosts are replaced whole.
    Lib_MIDI::HoteMIDI& midi = Lib_MIDI::Hote();
    midi.RemplirListe = nullptr;
    midi.ChoisirLigne = nullptr;
    midi.LigneChoisie = nullptr;
    // The link stays up for the cart wall's lamps; only this window's handlers leave it.
    TimerRAMIConnexion.stop();
    SocketRAMITCP->disconnect(this);
    SocketRAMIUDP->disconnect(this);
}

// =============================================================================================
// RAMI console link

void FrmSetup::CommandRAMICartII_Click(int Index)
{
    if (PbBQuitterApplication)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:CommandRAMICartII_Click"));
    if (Index == 0) {
        err.Pas(10, [&] {
            // A new attempt starts only from a socket that is closed or closing;
            // ConnecterSocketRAMI aborts what remains of the latter. The other states are traced
            // and left as they are, so a second click does not cut a link or restart an attempt.
            switch (SocketRAMITCP->state()) {
                case QAbstractSocket::ConnectedState:
                    tracer(QStringLiteral("RAMI: CART: Try to connect but already Connected"));
                    return;
                case QAbstractSocket::BoundState:
                    tracer(QStringLiteral("RAMI: CART: Try to connect but already Ope,"));
                    return;
                case QAbstractSocket::HostLookupState:
                case QAbstractSocket::ConnectingState:
                    tracer(QStringLiteral("RAMI: CART: Try to connect but already Connecting"));
                    return;
                default:
                    break;
            }
            const QString adresse = TexteRAMICartII[0]->text();
            const QString port = TexteRAMICartII[1]->text();
            const double valeur = Vb::Val(port);
            // The port is checked as a double, before the cast: a value such as 70000 does not fit
            // in 16 bits and its conversion would be undefined, and 80.5 would silently become 80.
            if (adresse.trimmed().isEmpty() || valeur < 1 || valeur > 65535 || valeur != std::floor(valeur))
                Lib_Public::Err_Raise(380,
                                      QStringLiteral("Invalid address or port: ") + adresse + u':' + port);
            ConnecterSocketRAMI(adresse.trimmed(), static_cast<uint16_t>(valeur));
            tracer(QStringLiteral("RAMI: CART: Connecting to ") + adresse + u':' + port);
        });
    } else if (Index == 1) {
        err.Pas(20, [&] {
            // Without this, an attempt the user has just given up would still be reported as a
            // time-out later.
            TimerRAMIConnexion.stop();
            // An answer to a discovery sent before the user disconnected no longer reconnects.
            decouverteRAMI_ = -1;
            // Aborting a connected socket emits disconnected, which would run SocketRAMITCP_Close
            // and trace the closing a second time. The blocker lasts until the end of the step.
            const QSignalBlocker bloqueur(SocketRAMITCP);
            SocketRAMITCP->abort();
            tamponRAMI_.clear();
        });
        tracer(QStringLiteral("RAMI: CART: Connection Closed"));
        ConnexionRAMI = false;
    }
}

// Drops the present link and starts a new one, without waiting for the result. The outcome arrives
// later by one of three ways: SocketRAMITCP_Connect, SocketRAMITCP_Error or the time-out, the last
// two ending in echecConnexionRAMI.
void FrmSetup::ConnecterSocketRAMI(const QString& sAdresse, uint16_t nPort)
{
    {
        const QSignalBlocker bloqueur(SocketRAMITCP);
        SocketRAMITCP->abort();
    }
    // Until the new connection is up the lamps follow the carts without frames; the connect event
    // brings the console in line.
    ConnexionRAMI = false;
    // One or two bytes of an unfinished frame may remain from the former link; kept, they would be
    // joined to the first bytes of the new one and give a false frame.
    tamponRAMI_.clear();
    // Started before connectToHost, because SocketRAMITCP_Error takes an error for a failed
    // connection only while this timer runs.
    TimerRAMIConnexion.start(Lib_RAMI::kDelaiConnexionMs);
    cibleRAMI_ = sAdresse + u':' + QString::number(nPort);
    SocketRAMITCP->connectToHost(sAdresse, nPort);
}

void FrmSetup::SocketRAMITCP_Error()
{
    GestionErreur err(QStringLiteral("FrmSetup:SocketRAMITCP_Error"));
    err.Pas(10, [&] {
        // SocketRAMITCP_Connect stops the timer, so a running timer means the link was never up
        // and the attempt ends here. After that an error is only traced, and the clean-up is left
        // to the disconnected signal.
        if (TimerRAMIConnexion.isActive()) {
            echecConnexionRAMI(SocketRAMITCP->errorString());
            return;
        }
        // A linked console that closes raises the close event; other failures of a live link too.
        if (SocketRAMITCP->error() != QAbstractSocket::RemoteHostClosedError)
            tracer(QStringLiteral("RAMI: CART: Warning: ") + SocketRAMITCP->errorString());
    });
}

// The common end of an attempt that failed, by a socket error or by the time-out. Stopping the
// timer first keeps one attempt from being reported twice, for instance as refused and then as
// timed out.
void FrmSetup::echecConnexionRAMI(const QString& sRaison)
{
    TimerRAMIConnexion.stop();
    const QString cible = cibleRAMI_;
    {
        const QSignalBlocker bloqueur(SocketRAMITCP);
        SocketRAMITCP->abort();
    }
    ConnexionRAMI = false;
    tracer(QStringLiteral("RAMI: CART: Err: Unable to connect to ") + cible + QStringLiteral(": ") + sRaison);
}

void FrmSetup::SocketRAMITCP_Connect()
{
    // Must come first: if the timer still ran, its time-out would abort a link that is up, and an
    // error would be taken for a failed attempt.
    TimerRAMIConnexion.stop();
    if (PbBQuitterApplication) {
        const QSignalBlocker bloqueur(SocketRAMITCP);
        SocketRAMITCP->abort();
        return;
    }
    GestionErreur err(QStringLiteral("FrmSetup:SocketRAMITCP_Connect"));
    tracer(QStringLiteral("RAMI: CART: Connected"));
    // Set before the lamp frames below, since while it is false the lamps change without frames
    // being sent.
    ConnexionRAMI = true;
    tamponRAMI_.clear();
    // The cart lamps show what plays now (a connect never starts nor stops a cart); rows 7 and 8
    // keep their lamps. Then the console and the mirror keys show the whole table.
    err.Pas(10, [&] {
        for (int16_t c = 1; c <= 4; ++c)
            for (int16_t r = 1; r <= 6; ++r) {
                // Carts are numbered down each column, six to a column: column 3, row 2 gives 2 *
                // 6 + 2 - 1 = 13. The loops cover carts 0 to 23.
                const auto cartouche = static_cast<size_t>((c - 1) * 6 + r - 1);
                EtatLampesRAMI[static_cast<size_t>(c - 1)][static_cast<size_t>(r - 1)] =
                    Vb::Val(FrmDirectX::instance()->LabelCartStatus[cartouche]->Caption()) == 3;
            }
    });
    for (int16_t c = 1; c <= 4; ++c)
        for (int16_t r = 1; r <= 8; ++r) {
            // Each key has its own steps, so that a failure on one does not keep the following
            // ones from being sent and shown.
            err.Pas(20, [&] {
                Lib_RAMI::Data_SendedAction(c, r, QStringLiteral("FrmSetup:SocketRAMITCP_Connect"));
            });
            err.Pas(30, [&] {
                Lib_RAMI::AfficherToucheMiroir(
                    c, r, EtatLampesRAMI[static_cast<size_t>(c - 1)][static_cast<size_t>(r - 1)]);
            });
        }
    err.Pas(40, [&] {
        const Lib_RAMI::ReseauRAMI& reseau = Lib_RAMI::Reseau();
        // This runs at each connection, so the socket may still be bound from the one before; it
        // is closed before being bound anew.
        SocketRAMIUDP->abort();
        if (!SocketRAMIUDP->bind(reseau.AdresseLocale, reseau.PortLocal,
                                 QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            tracer(QStringLiteral("RAMI: Err: Discovery: ") + SocketRAMIUDP->errorString());
            return;
        }
        const QByteArray decouverte(Lib_RAMI::kDecouverteRAMI);
        // writeDatagram returns the number of bytes sent, or -1 on failure. Anything but the full
        // length ends the step before the waiting time is noted.
        if (SocketRAMIUDP->writeDatagram(decouverte, reseau.Diffusion, reseau.PortDiffusion) !=
            decouverte.size()) {
            tracer(QStringLiteral("RAMI: Err: Discovery: ") + SocketRAMIUDP->errorString());
            return;
        }
        // The moment of sending opens the period in which SocketRAMIUDP_DataArrival accepts an
        // answer; -1 means that none is awaited.
        decouverteRAMI_ = Lib_Systeme::CompteurMilliSec();
    });
}

// Runs when an established link ends without the user asking for it. It leaves everything ready
// for another attempt but starts none itself. The lamp table is left alone; rows 1 to 6 are
// rebuilt from the carts at the next connection.
void FrmSetup::SocketRAMITCP_Close()
{
    GestionErreur err(QStringLiteral("FrmSetup:SocketRAMITCP_Close"));
    err.Pas(10, [&] {
        TimerRAMIConnexion.stop();
        // The abort is made from within the disconnected handler, so the signals are held back to
        // keep it from being entered again.
        const QSignalBlocker bloqueur(SocketRAMITCP);
        SocketRAMITCP->abort();
        tamponRAMI_.clear();
    });
    tracer(QStringLiteral("RAMI: CART: Connection Closed"));
    ConnexionRAMI = false;
}

void FrmSetup::SocketRAMITCP_DataArrival()
{
    if (PbBQuitterApplication || SocketRAMITCP->state() != QAbstractSocket::ConnectedState)
        return;
    // A frame's handling may wait and handle window events: a chunk that arrives meanwhile is read
    // by the loop already running, so frames are handled one at a time and in order.
    if (analyseRAMI_)
        return;
    analyseRAMI_ = true;
    GestionErreur err(QStringLiteral("FrmSetup:SocketRAMITCP_DataArrival"));
    err.Pas(10, [&] {
        qsizetype pos = 0;
        for (;;) {
            // A frame is three bytes from a byte whose high nibble is 8; what comes before is noise.
            while (pos < tamponRAMI_.size() && (static_cast<uint8_t>(tamponRAMI_[pos]) & 0xF0) != 0x80)
                ++pos;
            // An incomplete frame stays in the buffer for the next arrival: with 85 01 and nothing
            // more to read the loop ends, and when 7F comes, 85 01 7F is handled as one frame. If
            // the handling of a frame made a new connection, the buffer was emptied and the
            // difference is negative, so reading also restarts from position 0.
            if (tamponRAMI_.size() - pos < 3) {
                tamponRAMI_.remove(0, pos);
                pos = 0;
                const QByteArray arrivee = SocketRAMITCP->readAll();
                if (arrivee.isEmpty())
                    break;
                tamponRAMI_.append(arrivee);
                continue;
            }
            const auto octet1 = static_cast<int16_t>(static_cast<uint8_t>(tamponRAMI_[pos]));
            const auto octet2 = static_cast<int16_t>(static_cast<uint8_t>(tamponRAMI_[pos + 1]));
            // The third byte belongs to the frame and is passed over with it, although only the
            // first two are handed on.
            pos += 3;
            Lib_RAMI::Data_Recepted(octet1, octet2);
            // Handling a frame can end the link or the application. The bytes left then belong to
            // a closed link and must not act on the carts any more.
            if (PbBQuitterApplication || SocketRAMITCP->state() != QAbstractSocket::ConnectedState) {
                tamponRAMI_.clear();
                break;
            }
        }
    });
    // Cleared outside the step. If it stayed set, later chunks would return at the top and no
    // frame would be handled again.
    analyseRAMI_ = false;
}

void FrmSetup::SocketRAMIUDP_DataArrival()
{
    GestionErreur err(QStringLiteral("FrmSetup:SocketRAMIUDP_DataArrival"));
    err.Pas(10, [&] {
        // The queue is emptied to the end, with continue and not return for datagrams that are
        // ignored: Qt does not emit readyRead again while an earlier datagram remains unread.
        while (SocketRAMIUDP->hasPendingDatagrams()) {
            const QNetworkDatagram datagramme = SocketRAMIUDP->receiveDatagram();
            if (!datagramme.data().startsWith(Lib_RAMI::kReponseDecouverte))
                continue;
            if (PbBQuitterApplication)
                continue;
            const QHostAddress expediteur = datagramme.senderAddress();
            QString adresse = expediteur.toString();
            // An IPv4 sender can appear as an IPv6 address that wraps it. Converting it back gives
            // the plain dotted form for the trace and for AdresseConsoleRAMI.
            bool v4 = false;
            const quint32 ipv4 = expediteur.toIPv4Address(&v4);
            if (v4)
                adresse = QHostAddress(ipv4).toString();
            // Only an answer to our own recent broadcast moves the link, and only to another console:
            // the console that is linked answers every discovery, which would reconnect for ever.
            const bool attendue = decouverteRAMI_ >= 0 && Lib_Systeme::CompteurMilliSec() - decouverteRAMI_ <=
                                                              Lib_RAMI::kDelaiReponseMs;
            const bool memeConsole =
                SocketRAMITCP->state() == QAbstractSocket::ConnectedState &&
                SocketRAMITCP->peerAddress().isEqual(expediteur, QHostAddress::ConvertV4MappedToIPv4);
            if (!attendue || memeConsole || adresse.isEmpty()) {
                tracer(QStringLiteral("RAMI: Warning: Discovery answer from ") + adresse +
                       (attendue ? QStringLiteral(" ignored: console already linked")
                                 : QStringLiteral(" ignored: no discovery pending")));
                continue;
            }
            // The first accepted answer uses up the discovery, so another console answering the
            // same broadcast is ignored. It is cleared before connecting, because the next
            // successful connection sends a broadcast of its own and sets it again.
            decouverteRAMI_ = -1;
            AdresseConsoleRAMI = adresse;
            tracer(QStringLiteral("RAMI: Discovery answer from ") + adresse);
            Lib_RAMI::ConnectToServer();
        }
    });
}

// A mirror key acts in two steps whose order matters: Change_Button first changes the key's state,
// then Data_Sended, which is given no lamp state, sends it. Index 0 to 7 becomes row 1 to 8. The
// three other columns work alike.
void FrmSetup::CmdRAMICol1_Click(int Index)
{
    if (PbBQuitterApplication || Index < 0 || Index > 7)
        return;
    Lib_RAMI::Change_Button(1, static_cast<int16_t>(Index + 1));
    Lib_RAMI::Data_Sended(1, static_cast<int16_t>(Index + 1), QStringLiteral("FrmSetup:CmdRAMICol1_Click"));
}

void FrmSetup::CmdRAMICol2_Click(int Index)
{
    if (PbBQuitterApplication || Index < 0 || Index > 7)
        return;
    Lib_RAMI::Change_Button(2, static_cast<int16_t>(Index + 1));
    Lib_RAMI::Data_Sended(2, static_cast<int16_t>(Index + 1), QStringLiteral("FrmSetup:CmdRAMICol2_Click"));
}

void FrmSetup::CmdRAMICol3_Click(int Index)
{
    if (PbBQuitterApplication || Index < 0 || Index > 7)
        return;
    Lib_RAMI::Change_Button(3, static_cast<int16_t>(Index + 1));
    Lib_RAMI::Data_Sended(3, static_cast<int16_t>(Index + 1), QStringLiteral("FrmSetup:CmdRAMICol3_Click"));
}

void FrmSetup::CmdRAMICol4_Click(int Index)
{
    if (PbBQuitterApplication || Index < 0 || Index > 7)
        return;
    Lib_RAMI::Change_Button(4, static_cast<int16_t>(Index + 1));
    Lib_RAMI::Data_Sended(4, static_cast<int16_t>(Index + 1), QStringLiteral("FrmSetup:CmdRAMICol4_Click"));
}

// =============================================================================================
// Serial lines

void FrmSetup::InitPortCOM(int16_t nLigne, bool bOuvrir)
{
    if (nLigne < 0 || nLigne > 3)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:InitPortCOM"));
    const auto n = static_cast<size_t>(nLigne);
    PortsCOM* lignes = PortsCOM::instance();
    serie::MSComm* port = lignes->ComControl[n];
    // The clamp keeps the cast within 16 bits: a negative number gives 0 and 40000 gives 32767. An
    // unusable number is then left for the port itself to refuse.
    const auto numero = static_cast<int16_t>(std::clamp(Vb::Val(ComboCOMNoPort[n]->Text()), 0.0, 32767.0));
    // A failure of the port: its incident or report, then the next step.
    const auto echec = [&](int32_t code, int32_t etape) {
        // These failures come as result codes outside any step, so the step number is set by hand
        // before the report.
        err.Etape(etape);
        if (code == serie::kErrPortInvalide)
            TraceLog(-1, -1, -1, QStringLiteral("Port COM non valide: N° de Port: %1").arg(numero), true);
        else if (code == serie::kErrPortOccupe)
            TraceLog(-1, -1, -1,
                     QStringLiteral("Port COM en cours d'utilisation: N° de Port: %1").arg(numero), true);
        else
            err.Signaler(code, port->DerniereErreur());
        // Waiting window events are handled here, so other handlers, a click on these same buttons
        // included, can run before InitPortCOM has finished.
        QCoreApplication::processEvents();
    };
    if (bOuvrir) {
        // A line may be initialised again while it is open; it is closed first because the port
        // number and the settings are changed before the new opening.
        err.Pas(10, [&] { port->setPortOpen(false); });
        // Builds the usual serial settings text of speed, parity, data bits and stop bits, such as
        // "9600,N,8,1".
        const QString reglages =
            ComboCOMVitesse[n]->Text().trimmed() + u',' + ComboCOMParite[n]->Text().trimmed() + u',' +
            ComboCOMBitDonnees[n]->Text().trimmed() + u',' + ComboCOMBitArret[n]->Text().trimmed();
        Lib_Public::TraceLogEncadre(-1, -1, -1,
                                    QStringLiteral("COM: Init Port #%1: ").arg(numero) + reglages);
        port->setCommPort(numero);
        int32_t code = port->setSettings(reglages);
        // With refused settings the opening is not tried: the port stays closed, and the trace
        // below gives "False" as the result.
        if (code != 0) {
            echec(code, 20);
        } else {
            code = port->setPortOpen(true);
            if (code != 0)
                echec(code, 30);
        }
        // The result is the port's real state.
        TraceLog(-1, -1, -1,
                 QStringLiteral("COM: Init Port #%1 Result: ").arg(numero) +
                     (port->PortOpen() ? QStringLiteral("True") : QStringLiteral("False")) +
                     QStringLiteral(" |OutBufferSize: %1").arg(port->OutBufferSize()));
    } else {
        err.Pas(40, [&] { port->setPortOpen(false); });
        TraceLog(-1, -1, -1, QStringLiteral("COM: Port #%1 closed").arg(numero));
    }
    // The polling timer follows the port's real state and not bOuvrir, so after a failed opening
    // it is stopped and the button offers "Connecter" again.
    if (port->PortOpen())
        lignes->TimerPortCOM[n]->start();
    else
        lignes->TimerPortCOM[n]->stop();
    // The caption is more than a label: CommandPortCOMInit_Click compares it with "Connecter" to
    // choose between opening and closing, so both texts must change together.
    CommandPortCOMInit[n]->setText(lignes->TimerPortCOM[n]->isActive() ? QStringLiteral("Déconnecter")
                                                                       : QStringLiteral("Connecter"));
}

void FrmSetup::CommandPortCOMInit_Click(int Index)
{
    if (Index < 0 || Index > 3)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:CommandPortCOMInit_Click"));
    err.Pas(10, [&] {
        InitPortCOM(static_cast<int16_t>(Index),
                    CommandPortCOMInit[static_cast<size_t>(Index)]->text() == QStringLiteral("Connecter"));
    });
}

void FrmSetup::CommandPortCOMSend_Click(int Index)
{
    if (Index < 0 || Index > 3)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:CommandPortCOMSend_Click"));
    const auto n = static_cast<size_t>(Index);
    serie::MSComm* port = PortsCOM::instance()->ComControl[n];
    const QString texte = TextePortCOMChaineAEnvoyer[n]->text();
    err.Pas(10, [&] {
        if (!port->PortOpen()) {
            Vb::MsgBox(QStringLiteral("Port COM non ouvert."), Vb::vbExclamation,
                       MurCartouches::instance()->Caption());
            return;
        }
        // Trimming serves only this test; a text that is not blank is sent with its leading and
        // trailing blanks.
        if (texte.trimmed().isEmpty()) {
            Vb::MsgBox(QStringLiteral("Chaine à envoyer vide."), Vb::vbExclamation,
                       MurCartouches::instance()->Caption());
            return;
        }
        tracer(QStringLiteral("COM: Port: %1").arg(port->CommPort()));
        // The text leaves in Windows-1252, one byte to a character ("é" is the single byte E9),
        // followed by a carriage return.
        if (!port->Output(Win1252::encode(texte) + '\r'))
            Lib_Public::Err_Raise(8020,
                                  QStringLiteral("Error writing comm device: ") + port->DerniereErreur());
        tracer(QStringLiteral("COM: Data sent: ") + texte);
    });
}

// =============================================================================================
// MIDI devices

void FrmSetup::ComboMIDIControler_Click(int Index)
{
    if (Index != 0 && Index != 5)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:ComboMIDIControler_Click"), 0);
    VbComboBox* liste = ComboMIDIControler[static_cast<size_t>(Index)];
    if (liste->ListIndex() < 0)
        return;
    // The product in memory follows the list even for an automatic choice, because
    // CommandMIDI_Click decides from ProduitMIDIIn whether the Out device is opened.
    const QString produit = liste->List(liste->ListIndex());
    (Index == 0 ? ProduitMIDIIn : ProduitMIDIOut) = produit;
    // The list's own choice of its first line keeps the product the user chose in an earlier run.
    if (Lib_MIDI::ChoixAutomatique())
        return;
    err.Pas(10, [&] {
        Lib_Systeme::EcritureIni(FichierSettings(),
                                 Index == 0 ? QStringLiteral("MIDI_In") : QStringLiteral("MIDI_Out"),
                                 QStringLiteral("ProductLib"), produit);
    });
}

void FrmSetup::CommandMIDI_Click(int Index)
{
    if (PbBQuitterApplication)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:CommandMIDI_Click"), 0);
    // Buttons 0 to 2 need a chosen In device, but 3 (reset) and 4 (clear the log) do not, so the
    // devices can be listed again when the list is empty. With the options window closed the
    // refusal is silent.
    if (Index >= 0 && Index <= 2 && ComboMIDIControler[0]->ListIndex() < 0) {
        if (PbBFrmSetupOuverte)
            err.Pas(10, [&] {
                Vb::MsgBox(QStringLiteral("Vous devez d'abord sélectionner un Contrôleur MIDI In."),
                           Vb::vbCritical + Vb::vbMsgBoxSetForeground, MurCartouches::instance()->Caption());
            });
        return;
    }
    Frm05_MIDI* fenetre = Frm05_MIDI::instance();
    ActiveDjConsole& console = fenetre->ActiveMIDIConsole;
    const QString reset = Lib_MIDI::LaunchPad_Mini_FormatChaineOut(QStringLiteral("B0"), QStringLiteral("00"),
                                                                   QStringLiteral("00"));
    // All pads off, sent while the Launchpad is still connected.
    const auto eteindre = [&] {
        if (!PbBMIDIConnecte)
            return;
        // Lamp messages still queued are dropped first; sent after the reset they would light pads
        // again. Writing the send box sends the reset at once, without the queue.
        fenetre->ListeChaineOut.clear();
        fenetre->TexteMIDIMsg->setText(reset);
        Lib_MIDI::LaunchPad_Mini_SendChaineOut();
    };
    const auto fermer = [&] {
        console.Close(NoDeviceMIDIIn);
        console.Close(NoDeviceMIDIOut);
        PbBMIDIConnecte = false;
        fenetre->ListeChaineOut.clear();
    };
    const QString titre = MurCartouches::instance()->Caption();
    switch (Index) {
        case 1: {
            // A second "Connecter" starts from closed devices, so no device is opened twice.
            err.Pas(20, [&] { fermer(); });
            int32_t r = 0;
            err.Pas(30, [&] { r = console.Open(1, ComboMIDIControler[0]->ListIndex(), NoDeviceMIDIIn); });
            // A failed In device does not end the case: for a Launchpad Mini the Out device is
            // still tried below. During an automatic reconnection midiRepriseAuto_ holds back the
            // message box and only the trace remains.
            if (r != 0) {
                err.Pas(40, [&] {
                    tracer(QStringLiteral("Err: MIDI: Unable to Open ") + ComboMIDIControler[0]->Text() +
                           QStringLiteral(" |Error: ") + Lib_MIDI::LibErr(r));
                    if (!midiRepriseAuto_)
                        Vb::MsgBox(QStringLiteral("Echec à l'ouverture du contrôleur MIDI In."),
                                   Vb::vbCritical + Vb::vbMsgBoxSetForeground, titre);
                });
            }
            if (ProduitMIDIIn != QStringLiteral("Launchpad Mini"))
                break;
            err.Pas(50, [&] { r = console.Open(0, ComboMIDIControler[5]->ListIndex(), NoDeviceMIDIOut); });
            if (r != 0) {
                err.Pas(60, [&] {
                    tracer(QStringLiteral("Err: MIDI: Unable to Open ") + ComboMIDIControler[5]->Text() +
                           QStringLiteral(" |Error: ") + Lib_MIDI::LibErr(r));
                    if (!midiRepriseAuto_)
                        Vb::MsgBox(QStringLiteral("Echec à l'ouverture du contrôleur MIDI Out."),
                                   Vb::vbCritical + Vb::vbMsgBoxSetForeground, titre);
                });
                break;
            }
            err.Pas(70, [&] {
                // Set only now that the Out device is open. The reset must leave before the lamps:
                // it goes out directly through the send box, while the states of the banks and the
                // 24 carts are queued and leave with the last call. In the other order the reset
                // would put them out.
                PbBMIDIConnecte = true;
                fenetre->ListeChaineOut.clear();
                fenetre->TexteMIDIMsg->setText(reset);
                fenetre->TexteMIDIMsg->setText(Lib_MIDI::LaunchPad_Mini_FormatChaineOut(
                    QStringLiteral("B0"), QStringLiteral("00"), QStringLiteral("01")));
                Lib_MIDI::LaunchPad_Mini_CheckBanques(-1, NoBanqueCourante);
                for (int16_t c = 0; c < 24; ++c)
                    Lib_MIDI::LaunchPad_Mini_CheckCartouchier(c);
                Lib_MIDI::LaunchPad_Mini_SendChaineOut();
            });
            break;
        }
        case 2:
            // The pads are darkened before the closing, since eteindre tests PbBMIDIConnecte,
            // which fermer clears, and needs the Out device open. Separate steps let the devices
            // be closed even if the darkening fails.
            err.Pas(80, [&] { eteindre(); });
            err.Pas(90, [&] { fermer(); });
            break;
        case 3:
            err.Pas(100, [&] { eteindre(); });
            err.Pas(110, [&] {
                // The order matters: the devices are closed, the MIDI component starts afresh, and
                // only then are the lists filled, so that they show what the restarted component
                // finds.
                fermer();
                console.Reset();
                Lib_MIDI::EnumMIDIDevices();
            });
            break;
        case 4:
            err.Pas(120, [&] { ListeMIDILog->clear(); });
            break;
        default:
            break;
    }
    // The buttons show the new device state at once, not at the next tick of the MIDI window.
    if (Index >= 1 && Index <= 3)
        err.Pas(130, [&] { fenetre->TimerUI_Timer(); });
}
