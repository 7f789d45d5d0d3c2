// Network and device settings: their defaults, the UDP input lines started by the loading, the
// serial lines and their column matrix, the GPIO lists, interval and driver retries, the RAMI
// console box, MIDI without a device, and the exchange folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QUdpSocket>

#include "SetupFixture.h"
#include "support/Attente.h"

namespace {

// The two lines that a first start leaves behind. The tests put them before their own sections so
// that the load treats the file as that of a program already started once.
const QStringList kDejaDemarre = {QStringLiteral("[Start]"), QStringLiteral("Largeur=1")};

}  // namespace

TEST_F(SetupTest, NetworkAndDevices_DefaultsWithoutTheirSections)
{
    FrmSetup* setup = charger();
    // The machine's own address varies, so it is read from the form and then used as the expected
    // source address of the four UDP input lines.
    const QString locale = setup->TexteComputerNameAdresse[1]->text();
    EXPECT_EQ(setup->TexteComputerNameAdresse[0]->text(), Lib_Systeme::ComputerName());
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(setup->TexteUDPIPCible[n]->text(), QString());
        // The default ports follow the line number: 96, 97, 98 and 99, and the same for the input
        // lines.
        EXPECT_EQ(setup->TexteUDPPortCible[n]->text(), QString::number(96 + n));
        EXPECT_EQ(setup->CheckReseauOut[n]->Value(), 0);
        EXPECT_EQ(setup->TexteUDPIPSource[n]->text(), locale);
        EXPECT_EQ(setup->TexteUDPPortSource[n]->text(), QString::number(96 + n));
        EXPECT_EQ(setup->CheckReseau[n]->Value(), 0);
        EXPECT_EQ(setup->ComboCOMNoPort[n]->Text(), QStringLiteral("1"));
        EXPECT_EQ(setup->ComboCOMVitesse[n]->Text(), QStringLiteral("9600"));
        EXPECT_EQ(setup->ComboCOMParite[n]->Text(), QStringLiteral("N"));
        EXPECT_EQ(setup->ComboCOMBitDonnees[n]->Text(), QStringLiteral("8"));
        EXPECT_EQ(setup->ComboCOMBitArret[n]->Text(), QStringLiteral("1"));
        EXPECT_EQ(setup->CheckP8R8ColActif[n]->Value(), 0);
        EXPECT_EQ(setup->ComboP8R8ColConnecteur[n]->Text(), QStringLiteral("0%1").arg(n));
        EXPECT_EQ(setup->ComboP8R8ColArmerPrecedente[n]->Text(), QStringLiteral("0%1").arg(n + 4));
        // The three connector lists of a column are four apart: column 3 gets 03, 07 and position
        // 11. This one is compared by position because from column 2 on the number has two digits
        // and the "0%1" pattern no longer fits.
        EXPECT_EQ(setup->ComboP8R8ColArmerSuivante[n]->ListIndex(), n + 8);
    }
    EXPECT_EQ(setup->ComboCOMVitesse[0]->ListCount(), 10);
    EXPECT_EQ(setup->ComboCOMVitesse[0]->List(9), QStringLiteral("56000"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(setup->TexteCorvaneONAIRAdresse[i]->text(), QString());
        EXPECT_EQ(setup->TexteCorvaneONAIRPort[i]->text(), QStringLiteral("96"));
    }
    EXPECT_EQ(setup->TexteDossierCorvaneONAIR->text(), QString());
    EXPECT_EQ(setup->TexteRAMICartII[1]->text(), QStringLiteral("4687"));
    EXPECT_FALSE(setup->TexteRAMICartII[0]->text().isEmpty());
    EXPECT_EQ(setup->CheckRAMICART[0]->Value(), 0);
    // With the defaults, the load must open no serial port and try no console connection. The log
    // is where either attempt would show.
    EXPECT_EQ(compterTraces(QStringLiteral("COM: Init Port")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: CART:")), 0);
    EXPECT_EQ(setup->CheckP8R8Presente->Value(), 0);
    EXPECT_FALSE(setup->TimerP8R8ErrInit.isActive());
    EXPECT_EQ(setup->TexteP8R8Interval->text(), QStringLiteral("100"));
    EXPECT_EQ(setup->TimerP8R8.interval(), 100);
    EXPECT_EQ(setup->cbCardType->ListCount(), 3);
    EXPECT_EQ(setup->cbCardType->ListIndex(), -1);
    EXPECT_TRUE(setup->cbCardType->isEnabled());
    EXPECT_EQ(setup->CheckUseCorvaneP8R8->Value(), 0);
    EXPECT_EQ(setup->TexteUDPPortCorvaneP8R8->text(), QString());  // not the design's "112"
    for (VbCheckBox* boite : setup->CheckMIDI)
        EXPECT_EQ(boite->Value(), 0);
    // Neither the defaults nor the load creates the MIDI key: "<absent>" differs from an empty
    // value.
    EXPECT_EQ(cle(QStringLiteral("MIDI"), QStringLiteral("Actif")), QStringLiteral("<absent>"));
}

TEST_F(SetupTest, UdpInputLines_BoundDuringTheLoadAndABlankAddressKeptTicked)
{
    // Binding to port 0 lets the system choose a free port. The socket closes at the end of the
    // lambda, so the load can then bind the same address and port itself.
    const quint16 port = [] {
        QUdpSocket libre;
        libre.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        return libre.localPort();
    }();
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[UDP_IN]"), QStringLiteral("IP_0="),
                                             QStringLiteral("Actif_0=1"), QStringLiteral("IP_2=127.0.0.2"),
                                             QStringLiteral("Port_2=%1").arg(port),
                                             QStringLiteral("Actif_2=1"), QStringLiteral("Allow_2=127.0.0.3"),
                                             QStringLiteral("IP_3=studio-pc.invalid"),
                                             QStringLiteral("Actif_3=2")});
    FrmSetup* setup = charger();
    // A line without an address is not bound and stays ticked: it is tried again at the next start.
    EXPECT_EQ(setup->CheckReseau[0]->Value(), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Err: Unable to Check CheckReseau due to IP source is empty")), 1);
    // The address box stays open for typing, since a missing address is what kept the line from
    // being bound.
    EXPECT_TRUE(setup->TexteUDPIPSource[0]->isEnabled());
    // Line 2 listens on its own address and port, and its boxes are locked.
    EXPECT_EQ(setup->CheckReseau[2]->Value(), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: SocketWrenchUDPIn.Binded to: 127.0.0.2:%1").arg(port)), 1);
    EXPECT_FALSE(setup->TexteUDPIPSource[2]->isEnabled());
    EXPECT_TRUE(setup->TexteUDPPortSource[2]->isReadOnly());
    EXPECT_EQ(setup->TexteUDPAutorises[2]->text(), QStringLiteral("127.0.0.3"));
    // A grey box binds nothing and is saved grey.
    EXPECT_EQ(setup->CheckReseau[3]->Value(), 2);
    // Neither the failed line nor the bound one may mark the options as modified: the load ticks
    // boxes itself, and that is not an action of the operator.
    EXPECT_FALSE(PbBSetupModifie);
    ASSERT_TRUE(setup->SaveSettings());
    // The grey state is written as 2, so the save does not reduce this box to ticked or unticked.
    EXPECT_EQ(cle(QStringLiteral("UDP_IN"), QStringLiteral("Actif_3")), QStringLiteral("2"));
    EXPECT_EQ(cle(QStringLiteral("UDP_IN"), QStringLiteral("Actif_0")), QStringLiteral("1"));
    EXPECT_EQ(cle(QStringLiteral("UDP_IN"), QStringLiteral("IP_0")), QString());
    EXPECT_EQ(cle(QStringLiteral("UDP_IN"), QStringLiteral("Allow_2")), QStringLiteral("127.0.0.3"));

    // A host name is resolved first; one that cannot be is still tried as it is.
    setup->CheckReseau[3]->setValue(1);
    // The name is looked up in the background and its answer arrives through the event loop, so
    // the loop has to process events while it waits. It ends on the bind error, which comes after
    // the lookup, or at the time limit.
    QElapsedTimer attente;
    attente.start();
    while (compterTraces(QStringLiteral("Err: UDP: SocketWrenchUDPIn.Bind: ")) == 0 &&
           attente.elapsed() < borne(5000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The failed lookup is logged as a warning only, while the bind attempted with the unresolved
    // name gives the error. Each must appear once.
    EXPECT_EQ(compterTraces(QStringLiteral("Warning: UDP: SocketWrenchUDPIn.Resolve: 11001: ")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Err: UDP: SocketWrenchUDPIn.Bind: 10049: ")), 1);
    setup->CheckReseau[2]->setValue(0);
    // Unticking a bound line must release its socket; -1 is the handle of a closed one.
    EXPECT_EQ(Frm_MainBis::instance()->SocketWrenchUDPIn[2].hSocket(), -1);
}

TEST_F(SetupTest, SerialLines_OpenedOnceOnlyForTheirOwnTickedBox)
{
    // Each case gives the lines of the file, the port openings expected in the log, and the final
    // state of the first matrix, since a ticked box does not always mean an opened port.
    struct Case {
        QStringList lignes;
        QStringList ouvertures;  // "COM: Init Port #" traces expected, in order
        std::array<int, 4> matrice1;
    };
    const Case cas[] = {
        // Written by a save with box A of line 0 ticked: line 0 only, once.
        {{QStringLiteral("[COM_COL_01]"), QStringLiteral("Actif_1=1000"), QStringLiteral("[COM_COL_02]"),
          QStringLiteral("Actif_1=1000"), QStringLiteral("NoPort=2"), QStringLiteral("[COM_COL_03]"),
          QStringLiteral("Actif_1=1000"), QStringLiteral("[COM_COL_04]"), QStringLiteral("Actif_1=1000")},
         {QStringLiteral("COM: Init Port #1: 9600,N,8,1"),
          QStringLiteral("COM: Init Port #1 Result: False |OutBufferSize: 512")},
         {1, 0, 0, 0}},
        // Set in section 2 only: the later sections clear the box again, nothing is opened.
        {{QStringLiteral("[COM_COL_02]"), QStringLiteral("Actif_1=1")}, {}, {0, 0, 0, 0}},
        // Box B of line 1 (its own) and box A of line 1 (not its own).
        {{QStringLiteral("[COM_COL_04]"), QStringLiteral("Actif_2=11"), QStringLiteral("[COM_COL_02]"),
          QStringLiteral("NoPort=4"), QStringLiteral("Parite=e"), QStringLiteral("BitArret=1.5")},
         {QStringLiteral("COM: Init Port #4: 9600,E,8,1.5"),
          QStringLiteral("COM: Init Port #4 Result: False |OutBufferSize: 512")},
         {0, 0, 0, 0}},
    };
    // No serial device of the machine is opened: every port number names a missing device.
    QStringList absents = {QStringLiteral("[PortsCOM]")};
    // Ports 1 to 9 are all redirected, which covers the numbers used in the cases. This is why
    // each opening is expected to end with "Result: False".
    for (int n = 1; n <= 9; ++n)
        absents << QStringLiteral("COM%1=/dev/kx7-absent").arg(n);
    for (const Case& c : cas) {
        ecrireFichier(kDejaDemarre + c.lignes + absents);
        // The log is emptied before each load; otherwise the openings of the previous case would
        // be counted again.
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        FrmSetup* setup = charger();
        // Keeps the text from "COM: Init Port #" onwards, dropping whatever the log puts before
        // it, so the lists compare exactly, order included.
        QStringList ouvertures;
        for (const QString& ligne : traces())
            if (ligne.contains(QStringLiteral("COM: Init Port #")))
                ouvertures << ligne.mid(ligne.indexOf(QStringLiteral("COM: Init Port #")));
        EXPECT_EQ(ouvertures, c.ouvertures);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(setup->CheckPortCOMActif1[j]->Value(), c.matrice1[static_cast<size_t>(j)]);
        // Without this, the next charger() could find the form already loaded and not read the new
        // file.
        FrmSetup::Unload();
    }
}

TEST_F(SetupTest, SerialLines_RefusedTextsAndGreyBoxes)
{
    // Vitesse=4800 is not among the speeds offered, Actif_3 contains a grey state (2), and Actif_4
    // has one digit too many.
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[COM_COL_04]"), QStringLiteral("Vitesse=4800"),
                                             QStringLiteral("Actif_3=2100"),
                                             QStringLiteral("Actif_4=10111")});
    FrmSetup* setup = charger();
    EXPECT_EQ(setup->ComboCOMVitesse[3]->ListIndex(), -1);
    // The refused speed leaves one error in the log and does not stop the load: the matrices of
    // the same section are still read.
    EXPECT_EQ(compterTraces(QStringLiteral("Source:FrmSetup:Form_Load")), 1);
    EXPECT_EQ(setup->CheckPortCOMActif3[0]->Value(), 2);
    EXPECT_EQ(setup->CheckPortCOMActif3[1]->Value(), 1);
    EXPECT_EQ(setup->CheckPortCOMActif4[3]->Value(), 1);  // cut to four characters
    ASSERT_TRUE(setup->SaveSettings());
    // With nothing selected, the save writes an empty speed, so the refused 4800 is not kept.
    EXPECT_EQ(cle(QStringLiteral("COM_COL_04"), QStringLiteral("Vitesse")), QString());
    // The save writes the same matrices into each of the four sections. A grey box is stored as 0
    // here, so 2100 becomes 0100, unlike the UDP boxes, which keep their 2.
    for (const char* section : {"COM_COL_01", "COM_COL_02", "COM_COL_03", "COM_COL_04"}) {
        EXPECT_EQ(cle(QString::fromLatin1(section), QStringLiteral("Actif_3")), QStringLiteral("0100"));
        EXPECT_EQ(cle(QString::fromLatin1(section), QStringLiteral("Actif_4")), QStringLiteral("1011"));
    }
}

TEST_F(SetupTest, Gpio_ConnectorsIntervalAndDriverRetries)
{
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[P8R8]"), QStringLiteral("CartePresente=1"),
                                             QStringLiteral("Col_Connecteur_B=16"),
                                             QStringLiteral("Col_Connecteur_C=abc"),
                                             QStringLiteral("Interval=0")});
    FrmSetup* setup = charger();
    // The number 16 is refused and column B keeps its default, 01, whereas the text "abc" counts
    // as 0 and selects 00 for column C.
    EXPECT_EQ(setup->ComboP8R8ColConnecteur[1]->Text(), QStringLiteral("01"));
    EXPECT_EQ(setup->ComboP8R8ColConnecteur[2]->Text(), QStringLiteral("00"));
    EXPECT_EQ(setup->TexteP8R8Interval->text(), QStringLiteral("1"));
    // An interval of 0 is raised to 1, in the box and in the timer alike, so the timer never runs
    // without a pause.
    EXPECT_EQ(setup->TimerP8R8.interval(), 1);

    struct Case {
        QString saisi, affiche;
        int periode;
    };
    // Values are brought into the range 1 to 65535: 70000 gives the upper limit and -4 the lower.
    // A number as long as 99999999999 does not go to the upper limit but falls back to 1, like a
    // text.
    const Case cas[] = {
        {QStringLiteral("70000"), QStringLiteral("65535"), 65535},
        {QStringLiteral("250"), QStringLiteral("250"), 250},
        {QStringLiteral("-4"), QStringLiteral("1"), 1},
        {QStringLiteral("abc"), QStringLiteral("1"), 1},
        {QStringLiteral("99999999999"), QStringLiteral("1"), 1},
    };
    for (const Case& c : cas) {
        // Setting the text runs the change handler, which corrects the box itself and sets the
        // timer at the same time, so both are checked after each entry.
        setup->TexteP8R8Interval->setText(c.saisi);
        EXPECT_EQ(setup->TexteP8R8Interval->text(), c.affiche) << c.saisi.toStdString();
        EXPECT_EQ(setup->TimerP8R8.interval(), c.periode) << c.saisi.toStdString();
    }
    // One error in all, over the load and the five entries: most refused values are corrected
    // without a trace.
    EXPECT_EQ(compterTraces(QStringLiteral("Source:FrmSetup:TexteP8R8Interval_Change")), 1);

    // A present board arms ten driver starts, 5 seconds apart, the first 5 seconds after the load.
    EXPECT_TRUE(setup->TimerP8R8ErrInit.isActive());
    EXPECT_EQ(setup->TimerP8R8ErrInit.interval(), 5000);
    EXPECT_EQ(setup->PvINbEssaisInitP8R8, 10);
    EXPECT_EQ(compterTraces(QStringLiteral("P8R8: Err:")), 0);
    // Unticking and ticking again starts a new series of ten; the count is set, not added to what
    // was left.
    setup->CheckP8R8Presente->setValue(0);
    setup->CheckP8R8Presente->setValue(1);
    EXPECT_EQ(setup->PvINbEssaisInitP8R8, 10);
    // The handler is called directly to avoid waiting 5 seconds per try. Twelve calls must log
    // only ten failures: the tenth stops the timer and the last two do nothing.
    for (int i = 0; i < 12; ++i)
        setup->TimerP8R8ErrInit_Timer();
    EXPECT_EQ(compterTraces(QStringLiteral("P8R8: Err:")), 10);
    EXPECT_FALSE(setup->TimerP8R8ErrInit.isActive());
}

TEST_F(SetupTest, RamiConsole_BoxStatesAndConnectionAtLoad)
{
    // The grey state behaves as unticked: the command buttons are disabled, the address can be
    // edited and no connection is tried.
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[RAMICartridgeII]"), QStringLiteral("Actif=2")});
    FrmSetup* setup = charger();
    EXPECT_EQ(setup->CheckRAMICART[0]->Value(), 2);
    EXPECT_FALSE(setup->CommandRAMICartII[0]->isEnabled());
    EXPECT_FALSE(setup->CmdRAMICol2[3]->isEnabled());
    EXPECT_TRUE(setup->TexteRAMICartII[0]->isEnabled());
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: CART:")), 0);
    FrmSetup::Unload();

    // A console address on loopback with nothing listening: the connect is refused.
    quint16 portLibre = 0;
    {
        // The server only serves to obtain a port number. It closes at the end of this block, so
        // the port is no longer listened on when the form tries to connect.
        QTcpServer serveur;
        ASSERT_TRUE(serveur.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        portLibre = serveur.serverPort();
    }
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[RAMICartridgeII]"), QStringLiteral("Actif=1"),
                                             QStringLiteral("IpAddress=127.0.0.2"),
                                             QStringLiteral("IpPort=%1").arg(portLibre)});
    setup = charger();
    EXPECT_TRUE(setup->CommandRAMICartII[1]->isEnabled());
    EXPECT_TRUE(setup->CmdRAMICol4[7]->isEnabled());
    // The label of a button is its column letter and its index plus one: index 7 of the fourth
    // column is D8, index 1 of the first is A2.
    EXPECT_EQ(setup->CmdRAMICol4[7]->text(), QStringLiteral("D8"));
    EXPECT_EQ(setup->CmdRAMICol1[1]->text(), QStringLiteral("A2"));
    EXPECT_FALSE(setup->TexteRAMICartII[0]->isEnabled());
    EXPECT_EQ(setup->TexteRAMICartII[0]->text(), QStringLiteral("127.0.0.2"));
    // This line is logged when the attempt begins, so the test need not wait for the refusal.
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: CART: Connecting to 127.0.0.2:%1").arg(portLibre)), 1);

    // Unticking while linked closes the link.
    ConnexionRAMI = true;
    // The connected flag was set by hand just above because no console answers here. Unticking
    // must clear it and log the closing once.
    setup->CheckRAMICART[0]->setValue(0);
    EXPECT_FALSE(ConnexionRAMI);
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: CART: Connection Closed")), 1);
    EXPECT_TRUE(setup->TexteRAMICartII[1]->isEnabled());
}

// MIDI without any device at start-up: the box turns grey but the file keeps "1", so the next
// start tries again.
TEST_F(SetupTest, Midi_NoDeviceGreysTheBoxWithoutStoringIt)
{
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[MIDI]"), QStringLiteral("Actif=1")});
    FrmSetup* setup = charger();
    EXPECT_EQ(setup->CheckMIDI[0]->Value(), 2);
    // The grey state was set by the program and must not reach the file. When the box is unticked
    // by a change of value, further down, the key is written as 0.
    EXPECT_EQ(cle(QStringLiteral("MIDI"), QStringLiteral("Actif")), QStringLiteral("1"));
    EXPECT_EQ(compterTraces(QStringLiteral("Warning: MIDI: No MIDI In device")), 1);
    EXPECT_FALSE(Frm05_MIDI::instance()->TimerUI.isActive());
    // The other boxes write their key at once; the save writes none of them.
    setup->CheckMIDI[2]->setValue(1);
    // The key is read back without any SaveSettings call, which shows that the box writes it
    // itself. For the same reason the options are not marked as modified at the end.
    EXPECT_EQ(cle(QStringLiteral("MIDI"), QStringLiteral("Pause")), QStringLiteral("1"));
    setup->CheckMIDI[0]->setValue(0);
    EXPECT_EQ(cle(QStringLiteral("MIDI"), QStringLiteral("Actif")), QStringLiteral("0"));
    EXPECT_FALSE(PbBSetupModifie);
}

// The exchange folder is made at the load and when its editing ends, not for every text typed.
TEST_F(SetupTest, ExchangeFolder_CreatedWhenEditingEnds)
{
    // Two levels are missing under the temporary folder, so the load has to create the parent as
    // well.
    const QString stocke = dossier_.path() + QStringLiteral("/onair/echange");
    ecrireFichier(kDejaDemarre +
                  QStringList{QStringLiteral("[CorvaneONAIR]"), QStringLiteral("Dossier=") + stocke});
    FrmSetup* setup = charger();
    EXPECT_TRUE(QDir(stocke).exists());

    const QString nouveau = dossier_.path() + QStringLiteral("/ech");
    // Imitates typing one character at a time. If the folder were made at each change, the step
    // ending in "/e" would leave a stray folder, which the next check looks for.
    for (int n = 1; n <= nouveau.size(); ++n)
        setup->TexteDossierCorvaneONAIR->setText(nouveau.left(n));
    EXPECT_FALSE(QDir(dossier_.path() + QStringLiteral("/e")).exists());
    EXPECT_FALSE(QDir(nouveau).exists());
    EXPECT_TRUE(PbBSetupModifie);
    // The signal is sent by hand because setText does not emit editingFinished.
    emit setup->TexteDossierCorvaneONAIR->editingFinished();
    EXPECT_TRUE(QDir(nouveau).exists());

    const QString autre = dossier_.path() + QStringLiteral("/autre");
    // Here the editing never ends with a signal, so the save itself has to create the folder.
    setup->TexteDossierCorvaneONAIR->setText(autre);
    ASSERT_TRUE(setup->SaveSettings());
    EXPECT_TRUE(QDir(autre).exists());
}

// The "..." button: a cancelled picker changes nothing; a chosen folder is shown with its closing
// "/" and made with its missing parents.
TEST_F(SetupTest, ExchangeFolder_ChosenWithTheFolderButton)
{
    FrmSetup* setup = charger();
    const QString avant = dossier_.path() + QStringLiteral("/avant/");
    setup->TexteDossierCorvaneONAIR->setText(avant);
    const QString choisi = dossier_.path() + QStringLiteral("/a/b");
    QString reponse;  // cancelled
    QString depart;
    // The hook replaces the folder dialog, records the folder it is opened on and returns reponse.
    // It captures these locals by reference, so changing reponse later changes the answer, and the
    // former hook must be put back before the test ends.
    auto ancien = Lib_Systeme::SetFolderSelectHook([&](const QString& sDossier, const QString&) {
        depart = sDossier;
        return reponse;
    });
    setup->CommandDossierCorvaneONAIR_Click();
    // The dialog must start from the folder shown in the box, even though that folder does not
    // exist yet.
    EXPECT_EQ(depart, avant);
    EXPECT_EQ(setup->TexteDossierCorvaneONAIR->text(), avant);
    // The folder typed earlier must not be created by a cancelled dialog.
    EXPECT_FALSE(QDir(avant).exists());
    reponse = choisi;
    setup->CommandDossierCorvaneONAIR_Click();
    Lib_Systeme::SetFolderSelectHook(ancien);
    EXPECT_EQ(setup->TexteDossierCorvaneONAIR->text(), choisi + QStringLiteral("/"));
    EXPECT_TRUE(QDir(choisi).exists());
}
