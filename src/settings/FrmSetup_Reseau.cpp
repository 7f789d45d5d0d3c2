// Network and device settings: the UDP lines, the Corvane ON AIR and RDS addresses, the RAMI
// console, the serial lines, the GPIO board and the Corvane P8R8 link, and the MIDI options. The
// loading starts what they configure through the handlers of their controls.
#include <algorithm>

#include <QHostInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "carts/Frm_Main.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "devices/Frm05_MIDI.h"
#include "devices/Lib_MIDI.h"
#include "devices/Lib_RAMI.h"
#include "network/ErreursSocket.h"
#include "network/Frm_MainBis.h"
#include "network/TrameBalises.h"
#include "settings/FrmSetup.h"
#include "settings/FrmSetup_Interne.h"

using FrmSetupInterne::Lire;
using FrmSetupInterne::Nombre16;
using Lib_Public::Err_Raise;
using Lib_Public::GestionErreur;
using Lib_Public::N2S;
using Lib_Public::TraceLog;

namespace {

// The console's address on the studio network until one is set.
const QString kAdresseConsoleRAMI = QStringLiteral("192.168.1.50");

QString sectionCOM(int nLigne)
{
    return QStringLiteral("COM_COL_") + N2S(nLigne + 1, 2, 0, QStringLiteral("0"));
}

// Columns 0 to 3 give A to D. The letters end the P8R8 keys in the settings file and begin the
// labels of the console's buttons, so a change here would lose the saved column settings.
QString lettre(int nColonne)
{
    return QString(QChar(u'A' + nColonne));
}

void trace(const QString& sTexte)
{
    TraceLog(-1, -1, -1, sTexte);
}

// The host-name answer and the binding are traced under the tick handler's name as well, even when
// they run after that handler has returned.
const QString kTagCheckReseau = QStringLiteral("FrmSetup:CheckReseau_Click");

// Per input line, the number of the last binding asked (a late host-name answer is dropped).
std::array<uint32_t, 4> g_demandesLigne{};

// The dotted address of a host name's answer, traced; the name itself when it has none.
QString resoudre(const QString& sNom, const QHostInfo& info)
{
    // The first IPv4 address wins and IPv6 ones are skipped: an answer with an IPv6 address
    // followed by two IPv4 ones gives the first of those two. After a failed lookup no address is
    // accepted.
    for (const QHostAddress& a : info.addresses())
        if (info.error() == QHostInfo::NoError && a.protocol() == QAbstractSocket::IPv4Protocol) {
            trace(QStringLiteral("UDP: SocketWrenchUDPIn.Resolve: HostName changed to HostAddress: ") + sNom +
                  QStringLiteral(" to ") + a.toString());
            return a.toString();
        }
    // This point is also reached when the lookup succeeds but brings IPv6 addresses alone.
    trace(QStringLiteral("Warning: UDP: SocketWrenchUDPIn.Resolve: 11001: ") + info.errorString() +
          QStringLiteral(" |Sub: ") + kTagCheckReseau);
    // The unresolved name is returned rather than an empty text, so the caller still tries to bind
    // and the outcome of that try is traced too.
    return sNom;
}

// Binds input line n on the address and port; bound, its address and port boxes are locked.
void lierLigneUDP(FrmSetup* setup, size_t n, const QString& sAdresse, int32_t nPort)
{
    // The function has its own error handler because it can be called from a lookup answer, when
    // the handler of CheckReseau_Click no longer exists.
    GestionErreur err(kTagCheckReseau);
    SocketWrench& socket = Frm_MainBis::instance()->SocketWrenchUDPIn[n];
    err.Pas(60, [&] {
        // A socket that already has a handle is left as it is, so a second call for the same line
        // does not bind twice.
        if (socket.hSocket() != -1)
            return;
        // On failure the function leaves before the boxes are locked, so the operator can still
        // correct the address or the port.
        if (socket.Bind(sAdresse, nPort) != 0) {
            TraceLog(-1, -1, -1,
                     QStringLiteral("Err: UDP: SocketWrenchUDPIn.Bind: %1: ").arg(socket.LastError()) +
                         socket.LastErrorString() + QStringLiteral(" |Address: ") + sAdresse +
                         QStringLiteral(":%1 |Sub: ").arg(nPort) + kTagCheckReseau,
                     true);
            return;
        }
        trace(QStringLiteral("UDP: SocketWrenchUDPIn.Binded to: ") + sAdresse +
              QStringLiteral(":%1").arg(nPort));
        // A smaller buffer holds a shorter burst: the operator learns it before datagrams go.
        if (socket.TamponReception() < UdpSocket::kTampon)
            trace(QStringLiteral(
                      "Warning: UDP: SocketWrenchUDPIn.Bind: Receive buffer of %1 bytes only (%2 asked, "
                      "the system's limit is net.core.rmem_max) |Address: ")
                      .arg(socket.TamponReception())
                      .arg(UdpSocket::kTampon) +
                  sAdresse + QStringLiteral(":%1").arg(nPort));
        // Both properties are set here, although CheckReseau_Click derives read-only from enabled
        // in its last step: when the binding waits for a host name, that step has already run and
        // will not see this change.
        setup->TexteUDPIPSource[n]->setEnabled(false);
        setup->TexteUDPPortSource[n]->setEnabled(false);
        setup->TexteUDPIPSource[n]->setReadOnly(true);
        setup->TexteUDPPortSource[n]->setReadOnly(true);
    });
}

}  // namespace

// =============================================================================================
// Loading

void FrmSetup::chargerReseau(GestionErreur& err)
{
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Périphériques Réseau"));
    // Step numbers go on from the last one used, so they keep rising through the loading without
    // being written by hand. Most keys get a step of their own, which lets a failure be placed and
    // the keys after it still be read.
    err.Pas(err.Ligne() + 10, [&] {
        TexteComputerNameAdresse[0]->setText(Lib_Systeme::ComputerName());
        // The host name must be in its box before the input lines are loaded, because it is their
        // default address.
        TexteComputerNameAdresse[1]->setText(Lib_Systeme::GetHostName());
    });
    const QString out = QStringLiteral("UDP_OUT");
    for (int n = 0; n < 4; ++n) {
        err.Pas(err.Ligne() + 10,
                [&] { TexteUDPIPCible[n]->setText(Lire(out, QStringLiteral("IP_%1").arg(n), QString())); });
        err.Pas(err.Ligne() + 10, [&] {
            TexteUDPPortCible[n]->setText(
                Lire(out, QStringLiteral("Port_%1").arg(n), QString::number(96 + n)));
        });
        err.Pas(err.Ligne() + 10, [&] {
            CheckReseauOut[n]->setValue(
                Nombre16(Lire(out, QStringLiteral("Actif_%1").arg(n), QStringLiteral("0"))));
        });
    }
    const QString in = QStringLiteral("UDP_IN");
    for (int n = 0; n < 4; ++n) {
        // The address and port boxes are filled before the line's tick because CheckReseau_Click
        // takes both from the boxes. With the tick first, it would bind on whatever they held
        // before.
        err.Pas(err.Ligne() + 10, [&] {
            TexteUDPIPSource[n]->setText(
                Lire(in, QStringLiteral("IP_%1").arg(n), TexteComputerNameAdresse[1]->text()));
        });
        err.Pas(err.Ligne() + 10, [&] {
            TexteUDPPortSource[n]->setText(
                Lire(in, QStringLiteral("Port_%1").arg(n), QString::number(96 + n)));
        });
        err.Pas(err.Ligne() + 10, [&] {
            TexteUDPAutorises[n]->setText(Lire(in, QStringLiteral("Allow_%1").arg(n), QString()));
        });
        // A ticked line is bound at once, before the next line's keys are read.
        err.Pas(err.Ligne() + 10, [&] {
            CheckReseau[n]->setValue(
                Nombre16(Lire(in, QStringLiteral("Actif_%1").arg(n), QStringLiteral("0"))));
        });
    }
    const QString onAir = QStringLiteral("CorvaneONAIR");
    err.Pas(err.Ligne() + 10, [&] {
        TexteDossierCorvaneONAIR->setText(Lire(onAir, QStringLiteral("Dossier"), QString()));
        // The folder is asked for explicitly, since putting the text into the box only runs the
        // Change handler, and that one creates nothing.
        CreerDossierCorvaneONAIR();
    });
    err.Pas(err.Ligne() + 10,
            [&] { TexteCorvaneONAIRAdresse[0]->setText(Lire(onAir, QStringLiteral("Adresse"), QString())); });
    err.Pas(err.Ligne() + 10, [&] {
        TexteCorvaneONAIRPort[0]->setText(Lire(onAir, QStringLiteral("Port"), QStringLiteral("96")));
    });
    const QString rds = QStringLiteral("Titrage_RDS");
    err.Pas(err.Ligne() + 10,
            [&] { TexteCorvaneONAIRAdresse[1]->setText(Lire(rds, QStringLiteral("Adresse"), QString())); });
    err.Pas(err.Ligne() + 10, [&] {
        TexteCorvaneONAIRPort[1]->setText(Lire(rds, QStringLiteral("Port"), QStringLiteral("96")));
    });
    const QString rami = QStringLiteral("RAMICartridgeII");
    // The console's address and port come before the tick and the connection below, so that both
    // are in their boxes when the connection is asked for.
    err.Pas(err.Ligne() + 10, [&] {
        TexteRAMICartII[0]->setText(Lire(rami, QStringLiteral("IpAddress"), kAdresseConsoleRAMI));
    });
    err.Pas(err.Ligne() + 10, [&] {
        TexteRAMICartII[1]->setText(Lire(rami, QStringLiteral("IpPort"), QStringLiteral("4687")));
    });
    err.Pas(err.Ligne() + 10, [&] {
        CheckRAMICART[0]->setValue(Nombre16(Lire(rami, QStringLiteral("Actif"), QStringLiteral("0"))));
    });
    // Ticking the box enables the console's buttons but does not connect: CheckRAMICART_Click only
    // ends a connection. The loading therefore asks for the connection itself, and does so last.
    err.Pas(err.Ligne() + 10, [&] {
        if (CheckRAMICART[0]->Value() == 1)
            CommandRAMICartII_Click(0);
    });
}

// The lists are filled first, then the four sections are read, and the lines are opened at the
// very end. Filling a list after its saved value is set would clear that choice, and opening a
// line between two sections would act on boxes that the next section may still change.
void FrmSetup::chargerPortCOM(GestionErreur& err)
{
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Port COM"));
    err.Pas(err.Ligne() + 10, [&] {
        for (int n = 0; n < 4; ++n) {
            auto remplir = [](VbComboBox* liste, std::initializer_list<const char*> items) {
                liste->Clear();
                for (const char* item : items)
                    liste->AddItem(QString::fromLatin1(item));
            };
            remplir(ComboCOMNoPort[n], {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
            remplir(ComboCOMVitesse[n],
                    {"110", "300", "600", "1200", "2400", "9600", "14400", "19200", "38400", "56000"});
            remplir(ComboCOMParite[n], {"E", "M", "N", "O", "S"});
            remplir(ComboCOMBitDonnees[n], {"4", "5", "6", "7", "8"});
            remplir(ComboCOMBitArret[n], {"1", "1.5", "2"});
        }
    });
    for (int n = 0; n < 4; ++n) {
        const QString section = sectionCOM(n);
        // Serial settings are kept as the text shown, such as 9600, and not as a position, so the
        // lists can be reordered or extended without changing what a saved file means.
        auto lireListe = [&](VbComboBox* liste, const QString& sCle, const QString& sDefaut) {
            err.Pas(err.Ligne() + 10, [&] { liste->setText(Lire(section, sCle, sDefaut)); });
        };
        lireListe(ComboCOMNoPort[n], QStringLiteral("NoPort"), QStringLiteral("1"));
        lireListe(ComboCOMVitesse[n], QStringLiteral("Vitesse"), QStringLiteral("9600"));
        lireListe(ComboCOMParite[n], QStringLiteral("Parite"), QStringLiteral("N"));
        lireListe(ComboCOMBitDonnees[n], QStringLiteral("BitDonnees"), QStringLiteral("8"));
        lireListe(ComboCOMBitArret[n], QStringLiteral("BitArret"), QStringLiteral("1"));
        // Every section holds the whole matrix of column boxes; the last one read stands.
        for (int k = 1; k <= 4; ++k) {
            QString cases;
            err.Pas(err.Ligne() + 10, [&] {
                // Key Actif_k holds one character for each box of array k. With 0100 under
                // Actif_2, box 1 of the second array is ticked and its three others are cleared.
                // The completion to four places lets a shorter string be cut up as well.
                cases = Lib_Public::CompleterADroite(
                    Lire(section, QStringLiteral("Actif_%1").arg(k), QStringLiteral("0000")),
                    QStringLiteral("0"), 4);
            });
            for (int j = 0; j < 4; ++j)
                err.Pas(err.Ligne() + 10, [&] {
                    portCOMActif(k)[static_cast<size_t>(j)]->setValue(Nombre16(cases.mid(j, 1)));
                });
        }
    }
    // A serial line is opened once, and only when its own box (box n of array n + 1, the one its
    // poll reads) is ticked.
    for (int n = 0; n < 4; ++n)
        err.Pas(err.Ligne() + 10, [&] {
            if (portCOMActif(n + 1)[static_cast<size_t>(n)]->Value() == 1)
                InitPortCOM(static_cast<int16_t>(n), true);
        });
}

void FrmSetup::chargerGPIO(GestionErreur& err)
{
    etape(QStringLiteral("Trelvin: Initialisation: Setup: GPIO P8R8"));
    err.Pas(err.Ligne() + 10, [&] {
        cbCardType->Clear();
        cbCardType->AddItem(QStringLiteral("0: PCI -P16R16"));
        cbCardType->AddItem(QStringLiteral("1: PCI -P8R8"));
        cbCardType->AddItem(QStringLiteral("2: Not Supported"));
    });
    for (int j = 0; j < 4; ++j) {
        err.Pas(err.Ligne() + 10, [&] {
            // The order of the three lists matters: their place l gives the preset bit j + 4 * l.
            // Column 0 gets bits 0, 4 and 8, and column 3 gets 3, 7 and 11, so the twelve presets
            // are distinct.
            const std::array<VbComboBox*, 3> listes = {
                ComboP8R8ColConnecteur[j], ComboP8R8ColArmerPrecedente[j], ComboP8R8ColArmerSuivante[j]};
            for (int l = 0; l < 3; ++l) {
                listes[l]->Clear();
                // Entries are added in bit order from 0, which makes an entry's position equal to
                // its bit number. The settings file stores that position, so the order must stay
                // as it is.
                for (int bit = 0; bit < 16; ++bit)
                    listes[l]->AddItem(N2S(bit, 2, 0, QStringLiteral("0")));
                listes[l]->setListIndex(j + 4 * l);
            }
        });
    }
    const QString p8r8 = QStringLiteral("P8R8");
    auto lireCase = [&](VbCheckBox* boite, const QString& sSection, const QString& sCle) {
        err.Pas(err.Ligne() + 10,
                [&] { boite->setValue(Nombre16(Lire(sSection, sCle, QStringLiteral("0")))); });
    };
    // A present board arms the driver start (first try 5 seconds later).
    lireCase(CheckP8R8Presente, p8r8, QStringLiteral("CartePresente"));
    // The driver choice, the interval and the connectors are read after the tick that arms the
    // start; the delay before the first try leaves time for them to be in place.
    lireCase(CheckP8R8DriversUniDAQ, p8r8, QStringLiteral("DriversUniDAQ"));
    err.Pas(err.Ligne() + 10, [&] {
        // Setting the text runs TexteP8R8Interval_Change, which brings the value into range and
        // passes it to the polling timer, so nothing more has to be done with it here.
        TexteP8R8Interval->setText(Lire(p8r8, QStringLiteral("Interval"), QStringLiteral("100")));
    });
    lireCase(CheckP8R8ModeContinu, p8r8, QStringLiteral("ModeContinu"));
    for (int j = 0; j < 4; ++j) {
        lireCase(CheckP8R8ColActif[j], p8r8, QStringLiteral("Col_Active_") + lettre(j));
        // The defaults repeat the presets given when the lists were filled: j, j + 4 and j + 8.
        // Both places have to change together, or a missing key would give another connector than
        // the preset one.
        auto lireConnecteur = [&](VbComboBox* liste, const QString& sCle, int nDefaut) {
            err.Pas(err.Ligne() + 10, [&] {
                liste->setListIndex(Nombre16(Lire(p8r8, sCle + lettre(j), QString::number(nDefaut))));
            });
        };
        lireConnecteur(ComboP8R8ColConnecteur[j], QStringLiteral("Col_Connecteur_"), j);
        lireConnecteur(ComboP8R8ColArmerPrecedente[j], QStringLiteral("Col_Connecteur_Prev_"), j + 4);
        lireConnecteur(ComboP8R8ColArmerSuivante[j], QStringLiteral("Col_Connecteur_Next_"), j + 8);
    }
    const QString pont = QStringLiteral("CorvaneP8R8");
    lireCase(CheckUseCorvaneP8R8, pont, QStringLiteral("Actif"));
    err.Pas(err.Ligne() + 10,
            [&] { TexteUDPAdresseP8R8->setText(Lire(pont, QStringLiteral("Adresse"), QString())); });
    err.Pas(err.Ligne() + 10,
            [&] { TexteUDPPortCorvaneP8R8->setText(Lire(pont, QStringLiteral("Port"), QString())); });
}

void FrmSetup::chargerMIDI(GestionErreur& err)
{
    etape(QStringLiteral("Trelvin: Initialisation: Setup: MIDI"));
    const char* cles[3] = {"Actif", "Remontee", "Pause"};
    // The order counts: a tick on the first box makes CheckMIDI_Click initialize the MIDI
    // component and look for devices before the other two options are read. That handler also
    // writes the value back to the settings file.
    for (int i = 0; i < 3; ++i)
        err.Pas(err.Ligne() + 10, [&] {
            CheckMIDI[i]->setValue(
                Nombre16(Lire(QStringLiteral("MIDI"), QString::fromLatin1(cles[i]), QStringLiteral("0"))));
        });
}

// k is the array's number and starts at 1, while the boxes inside start at 0. Any k outside 1 to 3
// gives the fourth array. The result is a reference to the window's own member, so nothing is
// copied.
const std::array<VbCheckBox*, 4>& FrmSetup::portCOMActif(int k) const
{
    switch (k) {
        case 1:
            return CheckPortCOMActif1;
        case 2:
            return CheckPortCOMActif2;
        case 3:
            return CheckPortCOMActif3;
        default:
            return CheckPortCOMActif4;
    }
}

// =============================================================================================
// Saving

void FrmSetup::sauverReseau(FrmSetupInterne::Ecrivain& e)
{
    // Both directions use the same three key names and differ by their section, so one lambda
    // serves both. The names must match those read in chargerReseau: a key that differs would fall
    // back to its default at the next start.
    auto lignesUDP = [&](const QString& sSection, const std::array<QLineEdit*, 4>& ip,
                         const std::array<QLineEdit*, 4>& port, const std::array<VbCheckBox*, 4>& actif) {
        for (int n = 0; n < 4; ++n) {
            e.Ecrire(sSection, QStringLiteral("IP_%1").arg(n), ip[n]->text());
            e.Ecrire(sSection, QStringLiteral("Port_%1").arg(n), port[n]->text());
            e.Ecrire(sSection, QStringLiteral("Actif_%1").arg(n), QString::number(actif[n]->Value()));
        }
    };
    lignesUDP(QStringLiteral("UDP_OUT"), TexteUDPIPCible, TexteUDPPortCible, CheckReseauOut);
    lignesUDP(QStringLiteral("UDP_IN"), TexteUDPIPSource, TexteUDPPortSource, CheckReseau);
    // The Allow keys exist for the input lines alone, which is why they are written apart from the
    // shared lambda.
    for (int n = 0; n < 4; ++n)
        e.Ecrire(QStringLiteral("UDP_IN"), QStringLiteral("Allow_%1").arg(n), TexteUDPAutorises[n]->text());
    e.Ecrire(QStringLiteral("CorvaneONAIR"), QStringLiteral("Dossier"), TexteDossierCorvaneONAIR->text());
    e.Ecrire(QStringLiteral("CorvaneONAIR"), QStringLiteral("Adresse"), TexteCorvaneONAIRAdresse[0]->text());
    e.Ecrire(QStringLiteral("CorvaneONAIR"), QStringLiteral("Port"), TexteCorvaneONAIRPort[0]->text());
    e.Ecrire(QStringLiteral("Titrage_RDS"), QStringLiteral("Adresse"), TexteCorvaneONAIRAdresse[1]->text());
    e.Ecrire(QStringLiteral("Titrage_RDS"), QStringLiteral("Port"), TexteCorvaneONAIRPort[1]->text());
    e.Ecrire(QStringLiteral("RAMICartridgeII"), QStringLiteral("IpAddress"), TexteRAMICartII[0]->text());
    e.Ecrire(QStringLiteral("RAMICartridgeII"), QStringLiteral("IpPort"), TexteRAMICartII[1]->text());
    e.Ecrire(QStringLiteral("RAMICartridgeII"), QStringLiteral("Actif"),
             QString::number(CheckRAMICART[0]->Value()));
    // The same four column strings go into every serial section.
    std::array<QString, 4> matrice;
    // Each string is built in box order, which is the order in which chargerPortCOM cuts it up. If
    // only the second box of array 3 is ticked, matrice[2] becomes 0100 and the other strings
    // 0000. Any value other than 1 is written as 0.
    for (int k = 1; k <= 4; ++k)
        for (const VbCheckBox* boite : portCOMActif(k))
            matrice[static_cast<size_t>(k - 1)] += boite->Value() == 1 ? u'1' : u'0';
    for (int n = 0; n < 4; ++n) {
        const QString section = sectionCOM(n);
        // Writing the identical matrix in the four sections is what makes it irrelevant which of
        // them the loading reads last.
        for (int k = 1; k <= 4; ++k)
            e.Ecrire(section, QStringLiteral("Actif_%1").arg(k), matrice[static_cast<size_t>(k - 1)]);
        e.Ecrire(section, QStringLiteral("NoPort"), ComboCOMNoPort[n]->Text());
        e.Ecrire(section, QStringLiteral("Vitesse"), ComboCOMVitesse[n]->Text());
        e.Ecrire(section, QStringLiteral("Parite"), ComboCOMParite[n]->Text());
        e.Ecrire(section, QStringLiteral("BitDonnees"), ComboCOMBitDonnees[n]->Text());
        e.Ecrire(section, QStringLiteral("BitArret"), ComboCOMBitArret[n]->Text());
    }
    const QString p8r8 = QStringLiteral("P8R8");
    e.Ecrire(p8r8, QStringLiteral("CartePresente"), QString::number(CheckP8R8Presente->Value()));
    e.Ecrire(p8r8, QStringLiteral("DriversUniDAQ"), QString::number(CheckP8R8DriversUniDAQ->Value()));
    e.Ecrire(p8r8, QStringLiteral("Interval"), TexteP8R8Interval->text());
    e.Ecrire(p8r8, QStringLiteral("ModeContinu"), QString::number(CheckP8R8ModeContinu->Value()));
    for (int j = 0; j < 4; ++j) {
        e.Ecrire(p8r8, QStringLiteral("Col_Active_") + lettre(j),
                 QString::number(CheckP8R8ColActif[j]->Value()));
        // Connectors are saved as list positions, which are also bit numbers because of the way
        // chargerGPIO fills the lists.
        e.Ecrire(p8r8, QStringLiteral("Col_Connecteur_") + lettre(j),
                 QString::number(ComboP8R8ColConnecteur[j]->ListIndex()));
        e.Ecrire(p8r8, QStringLiteral("Col_Connecteur_Prev_") + lettre(j),
                 QString::number(ComboP8R8ColArmerPrecedente[j]->ListIndex()));
        e.Ecrire(p8r8, QStringLiteral("Col_Connecteur_Next_") + lettre(j),
                 QString::number(ComboP8R8ColArmerSuivante[j]->ListIndex()));
    }
    e.Ecrire(QStringLiteral("CorvaneP8R8"), QStringLiteral("Actif"),
             QString::number(CheckUseCorvaneP8R8->Value()));
    e.Ecrire(QStringLiteral("CorvaneP8R8"), QStringLiteral("Adresse"), TexteUDPAdresseP8R8->text());
    e.Ecrire(QStringLiteral("CorvaneP8R8"), QStringLiteral("Port"), TexteUDPPortCorvaneP8R8->text());
}

// =============================================================================================
// UDP lines and notices

void FrmSetup::CheckReseau_Click(int Index)
{
    // A click first makes pending lookups obsolete, then either closes the socket and opens the
    // boxes, or closes it and binds again from the boxes' text. An address that begins with a
    // digit is bound during the call; a name is bound later, from the lookup's answer.
    if (Index < 0 || Index > 3)
        return;
    const QString& tag = kTagCheckReseau;
    GestionErreur err(tag);
    const auto n = static_cast<size_t>(Index);
    SocketWrench& socket = Frm_MainBis::instance()->SocketWrenchUDPIn[n];
    // The address and the port are declared outside the steps so that the failure trace below can
    // show them, whichever step failed.
    QString adresse;
    int32_t port = 0;
    // A failure raised by a step is traced by its name when it is a socket failure.
    auto pas = [&](int32_t nLigne, auto&& etape) {
        err.Etape(nLigne);
        try {
            etape();
        } catch (const std::exception& e) {
            // The failure is recorded first because the lookup of its name goes by PbLErrNumber. A
            // number with no socket name takes the ordinary report instead.
            err.Enregistrer(e);
            const QString nom = ErreursSocket::NomErreurSocket(PbLErrNumber);
            if (nom.isEmpty())
                err.Signaler();
            else
                TraceLog(-1, -1, -1,
                         nom + adresse + QStringLiteral(":%1 |Idx: %2 |").arg(port).arg(Index) + tag, true);
        }
    };
    // The grey state has value 2 and so counts as unticked.
    const bool coche = CheckReseau[n]->Value() == 1;
    // Raising the number before anything else cancels an answer still on its way, for an untick as
    // well as for a new tick. Suppose a lookup was started with number 6: unticking makes it 7,
    // and the answer carrying 6 is dropped.
    ++g_demandesLigne[n];
    if (!coche) {
        pas(10, [&] {
            if (socket.Disconnect() == 0)
                trace(QStringLiteral("UDP: SocketWrenchUDPIn.Disconnected"));
            else
                TraceLog(-1, -1, -1,
                         QStringLiteral("Err: UDP: SocketWrenchUDPIn(Index).Disconnect: %1: ")
                                 .arg(socket.LastError()) +
                             socket.LastErrorString(),
                         true);
        });
        pas(20, [&] {
            // The boxes become editable again even when the disconnection reported an error, as
            // this is a step of its own.
            TexteUDPIPSource[n]->setEnabled(true);
            TexteUDPPortSource[n]->setEnabled(true);
        });
    } else {
        pas(30, [&] {
            adresse = TexteUDPIPSource[n]->text();
            // A port text whose number does not fit 32 bits gives 0 instead of ending the step
            // with an error.
            port = Vb::CLng(Vb::Val(TexteUDPPortSource[n]->text())).value_or(0);
        });
        // A blank address binds nothing; the box stays ticked and the line is tried again at the
        // next start.
        if (adresse.trimmed().isEmpty()) {
            trace(QStringLiteral("Err: Unable to Check CheckReseau due to IP source is empty"));
        } else {
            pas(40, [&] {
                // A tick also closes the socket first, so the line is bound with the address and
                // port now in the boxes and not with earlier ones. The binding goes on only if the
                // handle is really gone.
                if (socket.Disconnect() == 0)
                    trace(QStringLiteral("UDP: SocketWrenchUDPIn.Disconnected"));
                else
                    TraceLog(-1, -1, -1,
                             QStringLiteral("Err: UDP: SocketWrenchUDPIn.Disconnect: %1: ")
                                     .arg(socket.LastError()) +
                                 socket.LastErrorString(),
                             true);
            });
            if (socket.hSocket() == -1) {
                // Reading the first character is allowed because the blank test above has ruled
                // out an empty text. A text that begins with a digit is passed to Bind without
                // being looked up.
                if (!adresse.at(0).isDigit()) {
                    // A host name is looked up without holding the window: the line binds when the
                    // answer comes, unless it was unticked or ticked again meanwhile.
                    const uint32_t demande = ++g_demandesLigne[n];
                    // The window is the context of the call, so Qt runs the answer in the window's
                    // thread and drops it if the window has been destroyed. The values are
                    // captured by copy, since this handler has ended by then.
                    QHostInfo::lookupHost(
                        adresse.trimmed(), this, [this, n, adresse, port, demande](const QHostInfo& info) {
                            // The tick is checked along with the number, so the line is bound only
                            // if its box still reads 1 when the answer arrives.
                            if (demande != g_demandesLigne[n] || CheckReseau[n]->Value() != 1)
                                return;
                            lierLigneUDP(this, n, resoudre(adresse, info), port);
                        });
                } else {
                    pas(60, [&] { lierLigneUDP(this, n, adresse, port); });
                }
            }
        }
    }
    // Read-only follows enabled, whichever way was taken: locked after a binding made during this
    // call, open after an untick. While a lookup is pending the boxes stay as they were, and
    // lierLigneUDP locks them when it succeeds.
    pas(70, [&] {
        const bool verrou = !TexteUDPIPSource[n]->isEnabled();
        TexteUDPIPSource[n]->setReadOnly(verrou);
        TexteUDPPortSource[n]->setReadOnly(verrou);
    });
    // The flag is raised whatever came of the socket, because the tick itself has changed even
    // when nothing was bound.
    PbBSetupModifie = true;
}

// Like the six handlers after it, this one has only the flag to raise: the new value has already
// reached the store through the connections made in lierReglages. A running input socket is not
// touched by these changes; address and port are taken up at the next tick.
void FrmSetup::TexteUDPAutorises_Change(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckReseauOut_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::TexteUDPIPCible_Change(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::TexteUDPPortCible_Change(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::TexteUDPIPSource_Change(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::TexteUDPPortSource_Change(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::TexteCorvaneONAIRAdresse_Change(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::TexteCorvaneONAIRPort_Change(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::TexteDossierCorvaneONAIR_Change()
{
    // The folder is made when the editing ends, not for every text typed on the way.
    PbBSetupModifie = true;
}

// This runs the creation when the box loses the focus, so a path typed letter by letter does not
// leave a folder for each partial name.
void FrmSetup::TexteDossierCorvaneONAIR_LostFocus()
{
    CreerDossierCorvaneONAIR();
}

// The loading, the loss of focus and the folder dialog all come through here, and failures are
// traced under the same tag whichever of them called. A text that is empty or made of spaces
// creates nothing.
void FrmSetup::CreerDossierCorvaneONAIR()
{
    GestionErreur err(QStringLiteral("FrmSetup:TexteDossierCorvaneONAIR_Change"));
    err.Pas(10, [&] {
        const QString dossier = TexteDossierCorvaneONAIR->text();
        if (!dossier.trimmed().isEmpty())
            Lib_Systeme::VerificationEtCreationRepertoire(dossier, true);
    });
}

void FrmSetup::CommandDossierCorvaneONAIR_Click()
{
    GestionErreur err(QStringLiteral("FrmSetup:CommandDossierCorvaneONAIR_Click"));
    err.Pas(10, [&] {
        const QString dossier = Lib_Systeme::FolderSelect(this, TexteDossierCorvaneONAIR->text());
        // An asterisk as the answer means there is no folder to take: the box keeps its text.
        // Otherwise the creation is called directly, because setting the text from code does not
        // go through the loss of focus.
        if (dossier != QStringLiteral("*")) {
            TexteDossierCorvaneONAIR->setText(dossier);
            CreerDossierCorvaneONAIR();
        }
    });
}

void FrmSetup::CommandTest_Click()
{
    GestionErreur err(QStringLiteral("FrmSetup:CommandTest_Click"));
    err.Pas(10, [&] { TrameBalises::Remettre(0, TextTest->text()); });
}

// =============================================================================================
// RAMI console

void FrmSetup::CheckRAMICART_Click(int Index)
{
    // The array has a single box that matters here, index 0; its tick decides which of the
    // console's controls can be used.
    if (Index != 0)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:CheckRAMICART_Click"));
    const bool actif = CheckRAMICART[0]->Value() == 1;
    // The connection is ended before the controls are changed over: argument 1 of
    // CommandRAMICartII_Click disconnects, whereas the loading uses 0 to connect. It is skipped
    // when nothing is connected.
    err.Pas(10, [&] {
        if (!actif && ConnexionRAMI)
            CommandRAMICartII_Click(1);
    });
    err.Pas(20, [&] {
        for (QPushButton* bouton : CommandRAMICartII)
            bouton->setEnabled(actif);
        // The address boxes go the opposite way to the buttons: they can be edited only while the
        // console is off, so what they show does not drift from the connection in use.
        for (QLineEdit* texte : TexteRAMICartII)
            texte->setEnabled(!actif);
        // The table holds pointers to the window's four arrays, which avoids copying them for the
        // double loop.
        const std::array<const std::array<QPushButton*, 8>*, 4> colonnes = {&CmdRAMICol1, &CmdRAMICol2,
                                                                            &CmdRAMICol3, &CmdRAMICol4};
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 8; ++i) {
                QPushButton* touche = (*colonnes[static_cast<size_t>(c)])[static_cast<size_t>(i)];
                touche->setEnabled(actif);
                // The labels are put back at each change of the tick, on as well as off: c = 2 and
                // i = 4 give C5. Any other text shown on a button until then is lost.
                touche->setText(lettre(c) + QString::number(i + 1));
            }
    });
    PbBSetupModifie = true;
}

// lierReglages does not bind the console's address and port, so their current value lives in the
// two boxes, from which sauverReseau takes it.
void FrmSetup::TexteRAMICartII_Change(int)
{
    PbBSetupModifie = true;
}

// =============================================================================================
// Serial lines

void FrmSetup::ComboCOMNoPort_Click(int)
{
    // The serial choices are not bound in lierReglages either: sauverReseau reads the text of the
    // lists. Neither this handler nor the four after it reopens a line, so a change does not reach
    // an open port from here.
    PbBSetupModifie = true;
}

void FrmSetup::ComboCOMVitesse_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::ComboCOMParite_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::ComboCOMBitDonnees_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::ComboCOMBitArret_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckPortCOMActif1_Click(int)
{
    PbBSetupModifie = true;
}

// =============================================================================================
// GPIO board and Corvane P8R8

void FrmSetup::CheckP8R8Presente_Click()
{
    // During shutdown the handler leaves at once, so no driver start is armed for a window that is
    // going away.
    if (PbBQuitterApplication)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:CheckP8R8Presente_Click"));
    err.Pas(10, [&] {
        // The driver is tried 5 seconds later, then every 5 seconds, ten times at most.
        if (CheckP8R8Presente->Value() == 1 && PvICardP8R8Nb <= 0 && PvINbEssaisInitP8R8 <= 0) {
            // The count doubles as the sign that a start is under way: ticking again with 7 tries
            // left neither refills it nor restarts the timer. Once it has fallen to 0 without a
            // board, a new tick grants ten more.
            PvINbEssaisInitP8R8 = 10;
            TimerP8R8ErrInit.start(5000);
        }
    });
    PbBSetupModifie = true;
}

void FrmSetup::TimerP8R8ErrInit_Timer()
{
    GestionErreur err(QStringLiteral("FrmSetup:TimerP8R8ErrInit_Timer"));
    err.Pas(10, [&] {
        // The timer stops itself on the first tick that finds a board or no tries left. With ten
        // failures the tries come at 5, 10 and so on up to 50 seconds, and the tick at 55 seconds
        // only stops it.
        if (PvICardP8R8Nb > 0 || PvINbEssaisInitP8R8 <= 0) {
            TimerP8R8ErrInit.stop();
            return;
        }
        InitP8R8();
        --PvINbEssaisInitP8R8;
    });
}

void FrmSetup::TexteP8R8Interval_Change()
{
    // Writing the corrected number into the box raises the Change signal again; the guard makes
    // that inner call return at once.
    if (gardeInterval_)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:TexteP8R8Interval_Change"));
    int32_t periode = 1;
    // A number beyond 32 bits is reported and gives 1, shown in the box like the other corrections.
    const bool lu = err.Pas(10, [&] {
        const auto valeur = Vb::CLng(Vb::Val(TexteP8R8Interval->text()));
        // An empty result means the number does not fit 32 bits. Raising the error ends this step
        // with false, and periode keeps its initial 1 for the next one.
        if (!valeur)
            Err_Raise(6);
        periode = *valeur;
    });
    err.Pas(20, [&] {
        // The period is kept between 1 and 65535: 0 becomes 1, 70000 becomes 65535 and 250 stays.
        // The bounded value is compared with the one read to know whether the box needs rewriting.
        const int32_t borne = std::clamp<int32_t>(periode, 1, 65535);
        const bool corrige = !lu || borne != periode;
        periode = borne;
        if (corrige) {
            gardeInterval_ = true;
            // The box is rewritten only after a correction. Doing it at every change would move
            // the operator's cursor while typing.
            TexteP8R8Interval->setText(QString::number(periode));
            gardeInterval_ = false;
        }
        TimerP8R8.setInterval(periode);
    });
    PbBSetupModifie = true;
}

// The driver choice is merely marked as changed here; no driver is started or restarted from this
// handler. The handlers of the column boxes and connector lists below work the same way.
void FrmSetup::CheckP8R8DriversUniDAQ_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckP8R8ModeContinu_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckP8R8ColActif_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::ComboP8R8ColConnecteur_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::ComboP8R8ColArmerPrecedente_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::ComboP8R8ColArmerSuivante_Click(int)
{
    PbBSetupModifie = true;
}

// The output state is sent only when PbBFrmSetupOuverte is set and the application is not
// quitting, so a tick made in any other state just raises the flag. The flag is set first and does
// not depend on the sending.
void FrmSetup::CheckUseCorvaneP8R8_Click()
{
    PbBSetupModifie = true;
    // The bridge learns the whole output state when it takes over, not only the next change.
    if (CheckUseCorvaneP8R8->Value() == 1 && PbBFrmSetupOuverte && !PbBQuitterApplication)
        SendP8R8(true);
}

void FrmSetup::TexteUDPAdresseP8R8_Change()
{
    PbBSetupModifie = true;
}

void FrmSetup::TexteUDPPortCorvaneP8R8_Change()
{
    PbBSetupModifie = true;
}

// =============================================================================================
// MIDI options

namespace {

// The MIDI device of the settings of a direction, "MIDI_In" or "MIDI_Out" (its product name);
// empty when none is set.
QString produitMidiRegle(const QString& section)
{
    // The product is read from the settings file and not from the window's list, because the list
    // may be showing another device chosen in place of the one set. Without a settings file the
    // answer is empty, which callers treat as no device set.
    return FrmSetup::FichierSettings().isEmpty()
               ? QString()
               : Lib_Systeme::LectureIni(FrmSetup::FichierSettings(), section, QStringLiteral("ProductLib"),
                                         QString());
}

// Whether the component lists a device of that product in a direction (1: In, 0: Out).
bool listeProduit(ActiveDjConsole& console, int32_t sens, const QString& produit)
{
    // The comparison is exact, and the first match is enough: two devices of the same product
    // count as one here.
    for (int32_t i = 0; i < console.CountGet(sens); ++i)
        if (console.Description(sens, i) == produit)
            return true;
    return false;
}

}  // namespace

bool FrmSetup::MIDI_JeuVenu(const QString& sCause)
{
    // The result tells the caller whether to come back: true when there is nothing left to wait
    // for, false when the devices set are not there yet or could not be opened. Quitting counts as
    // nothing left.
    if (PbBQuitterApplication)
        return true;
    GestionErreur err(QStringLiteral("FrmSetup:MIDI_JeuVenu"));
    // MIDI off in the settings, or the device set already open: nothing to take up. A box greyed
    // because no MIDI In device answered the start stands for MIDI set on; a device chosen in its
    // stead (the first of the list) gives way to the one set.
    const QString produit = produitMidiRegle(QStringLiteral("MIDI_In"));
    Frm05_MIDI* fenetre = Frm05_MIDI::instance();
    ActiveDjConsole& console = fenetre->ActiveMIDIConsole;
    // A Launchpad is connected once its Out is open too (its pads' lights).
    const bool avecSortie = produit == QStringLiteral("Launchpad Mini");
    // The test is a lambda because it serves twice, before the attempt and after it. It captures
    // by reference, so the second call sees the state as the attempt left it.
    const auto connecte = [&] {
        return console.IsOpen(NoDeviceMIDIIn) && ProduitMIDIIn == produit && (!avecSortie || PbBMIDIConnecte);
    };
    // Only value 0 means MIDI off. Both 1 and the grey 2 go on, which is how a start without a
    // device is taken up again later.
    if (CheckMIDI[0]->Value() == 0 || produit.isEmpty() || connecte())
        return true;
    // A device's ports come one after the other: the Out set is waited for as well, so that it is
    // neither missed nor stood in for by the first Out of the list.
    const QString produitSortie = produitMidiRegle(QStringLiteral("MIDI_Out"));
    if (!listeProduit(console, 1, produit) ||
        (avecSortie && !produitSortie.isEmpty() && !listeProduit(console, 0, produitSortie)))
        return false;
    // The window's lists are filled again now that the component reports the product, so that the
    // choice can fall on the device that has just arrived.
    err.Pas(10, [&] { Lib_MIDI::EnumMIDIDevices(); });
    if (ComboMIDIControler[0]->ListIndex() < 0)
        return true;
    err.Pas(20, [&] {
        // The box shows MIDI on again, as the settings have it: nothing to store.
        const QSignalBlocker bloqueur(CheckMIDI[0]);
        CheckMIDI[0]->setValue(1);
        // The click that greyed the box had stopped this timer, and with the signals blocked no
        // handler restarts it, so it is started by hand.
        fenetre->TimerUI.start();
    });
    err.Pas(30, [&] {
        // The flag is up just for the duration of this call, which marks the opening as one made
        // without the operator's button.
        midiRepriseAuto_ = true;
        CommandMIDI_Click(1);
        midiRepriseAuto_ = false;
    });
    // Success is judged by the state of the devices and not by the call having ended: the In must
    // be open with the product set, and for a Launchpad Mini the Out as well.
    if (connecte()) {
        trace(QStringLiteral("MIDI: ") + sCause + QStringLiteral(": the MIDI devices set are connected: ") +
              produit);
        return true;
    }
    trace(QStringLiteral("MIDI: ") + sCause +
          QStringLiteral(": the MIDI devices set could not be connected; tried again at the next change "
                         "of the devices"));
    return false;
}

void FrmSetup::CheckMIDI_Click(int Index)
{
    // An index outside 0 to 2 would read past the box array and the key names below.
    if (PbBQuitterApplication || Index < 0 || Index > 2)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:CheckMIDI_Click"));
    const int16_t valeur = CheckMIDI[static_cast<size_t>(Index)]->Value();
    // The names stand in the same order as in chargerMIDI, since both use the box index to pick
    // the key.
    const char* cles[3] = {"Actif", "Remontee", "Pause"};
    // The grey state set because no MIDI In device was found is not stored: the next start tries again.
    if (!(Index == 0 && midiSansPeripherique_))
        err.Pas(10, [&] {
            // The MIDI options go into the file as soon as they change, without waiting for the
            // saving that the other settings of this window go through.
            if (!FichierSettings().isEmpty())
                Lib_Systeme::EcritureIni(FichierSettings(), QStringLiteral("MIDI"),
                                         QString::fromLatin1(cles[Index]), QString::number(valeur));
        });
    if (Index != 0)
        return;
    // Only box 0 gets this far. The timer runs for value 1 and stops for 0 and for the grey 2.
    err.Pas(20, [&] {
        Frm05_MIDI* midi = Frm05_MIDI::instance();
        if (valeur == 1)
            midi->TimerUI.start();
        else
            midi->TimerUI.stop();
    });
    // The inner call caused by greying the box ends here, after having stopped the timer.
    if (valeur != 1)
        return;
    int32_t resultat = 0;
    err.Pas(30, [&] { resultat = Frm05_MIDI::instance()->ActiveMIDIConsole.Init(Frm05_MIDI::instance()); });
    // Any result other than 0 is a failure: it is traced and shown, and the devices are neither
    // listed nor opened. The box stays ticked and the file keeps its 1, so the next loading tries
    // again.
    if (resultat != 0) {
        err.Pas(40, [&] {
            trace(QStringLiteral("Err: MIDI: Unable to Init |Error: %1").arg(resultat));
            Vb::MsgBox(
                QStringLiteral("Echec à l'initialisation du contrôleur MIDI: ") + Lib_MIDI::LibErr(resultat),
                Vb::vbCritical + Vb::vbMsgBoxSetForeground, Frm_Main::instance()->windowTitle());
        });
        return;
    }
    // Listing comes after a successful Init, and the choice it leaves in the In list decides
    // between opening the device and greying the box.
    err.Pas(50, [&] { Lib_MIDI::EnumMIDIDevices(); });
    err.Pas(60, [&] {
        if (ComboMIDIControler[0]->ListIndex() < 0) {
            // The box greyed below stands for MIDI set on: a JACK server's coming (or return) brings
            // the device set back without anyone ticking it (MIDI_JeuVenu). The trace says what
            // will happen, not more.
            const QString produit = produitMidiRegle(QStringLiteral("MIDI_In"));
            // The text has three forms: with no product set, MIDI waits for a tick; with one set
            // and a JACK server awaited, it comes on by itself; with one set otherwise, either a
            // tick or the server's return can bring it back.
            QString suite = QStringLiteral("MIDI stays off until it is ticked again");
            if (!produit.isEmpty() && Frm05_MIDI::instance()->ActiveMIDIConsole.Ports().AttendServeurJack())
                suite = QStringLiteral(
                            "MIDI comes on by itself when the JACK server answers with the "
                            "device set: ") +
                        produit;
            else if (!produit.isEmpty())
                suite += QStringLiteral(", or until a return of the JACK server brings the device set: ") +
                         produit;
            trace(QStringLiteral("Warning: MIDI: No MIDI In device: ") + suite);
            // Setting the box to 2 runs this handler again before setValue returns. The flag makes
            // that inner call skip the writing, so the file still holds 1 and not 2; it is lowered
            // straight after so that the operator's next click is stored.
            midiSansPeripherique_ = true;
            CheckMIDI[0]->setValue(2);
            midiSansPeripherique_ = false;
        } else {
            // With a device selected, the same command opens it as in MIDI_JeuVenu, but here
            // midiRepriseAuto_ is not raised by this handler.
            CommandMIDI_Click(1);
        }
    });
}
