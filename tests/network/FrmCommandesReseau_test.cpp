// The network commands: the table's storage in a settings file written by the Windows program,
// the name fitting, the setup dialog, and the launch with its destinations, TELNET connection
// reuse and chaining, against real peers on the loopback network.
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "ReseauFixture.h"
#include "carts/AutoSizeLabel.h"
#include "common/IniFile.h"
#include "common/WinColor.h"
#include "network/FrmCommandesReseau.h"
#include "network/FrmCommandesReseauSetup.h"
#include "settings/VbControls.h"

namespace {

// A TELNET server of the studio: counts the connections it accepted and keeps what it received.
class ServeurTcp {
public:
    ServeurTcp()
    {
        EXPECT_TRUE(serveur_.listen(reseau::kPair, 0));
        QObject::connect(&serveur_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = serveur_.nextPendingConnection()) {
                ++connexions_;
                clients_.push_back(s);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { recu_ += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, [this] { ++fermetures_; });
            }
        });
    }
    QString port() const { return QString::number(serveur_.serverPort()); }
    int connexions() const { return connexions_; }
    int fermetures() const { return fermetures_; }
    const QByteArray& recu() const { return recu_; }

private:
    QTcpServer serveur_;
    std::vector<QTcpSocket*> clients_;
    int connexions_ = 0;
    int fermetures_ = 0;
    QByteArray recu_;
};

TypeCommandeReseau commande(int16_t type,
                            const QString& message,
                            std::initializer_list<TypeDestinationCM> dests)
{
    TypeCommandeReseau cm;
    cm.Actif = true;
    cm.TypeEnvoi = type;
    cm.Message = message;
    size_t k = 0;
    for (const TypeDestinationCM& d : dests)
        cm.Destinations[k++] = d;
    return cm;
}

}  // namespace

class CommandesTest : public ReseauTest {
protected:
    void SetUp() override
    {
        ReseauTest::SetUp();
        // The program's clock moves as it is read.
        Lib_Systeme::SetClockSource([this] { return horloge_ += 5; });
        fenetre_ = FrmCommandesReseau::instance();
        viderTelnet();
        for (int16_t n = 0; n < 40; ++n) {
            TabCM[static_cast<size_t>(n)] = TypeCommandeReseau();
            fenetre_->AfficherCM(n);
            fenetre_->SftButtonLaunch[static_cast<size_t>(n)]->setChecked(false);
        }
        effacerTraces();
    }
    void TearDown() override
    {
        viderTelnet();
        ReseauTest::TearDown();
    }
    static void viderTelnet()
    {
        Frm_MainBis* bis = Frm_MainBis::instance();
        for (size_t k = 0; k < 4; ++k) {
            bis->Telnet1[k].Abort();
            TelnetConnecte[k] = false;
            TelnetHote[k].clear();
            TelnetPort[k].clear();
        }
        QCoreApplication::processEvents();
    }
    void poser(int n, const TypeCommandeReseau& cm)
    {
        TabCM[static_cast<size_t>(n)] = cm;
        fenetre_->AfficherCM(static_cast<int16_t>(n));
    }

    FrmCommandesReseau* fenetre_ = nullptr;
};

// ---- Storage -----------------------------------------------------------------------------------

TEST_F(CommandesTest, Table_WindowsFileLoadsAndSavesBackInItsForms)
{
    QTemporaryDir dossier;
    const QString fichier = dossier.path() + QStringLiteral("/KX7_Trelvin.ini");
    // As the Windows program leaves it: Windows-1252, CR LF, a hexadecimal colour, a port with
    // letters, values that do not fit their fields.
    const QByteArray windows =
        "[General]\r\nX=1\r\n"
        "[Msg_00]\r\nActif=1\r\nLib=Jingle "
        "\xe9t\xe9\r\nMessage=<Do:Play>\r\nTypeEnvoi=2\r\nCouleurOff=&HFF&\r\n"
        "CouleurOn=255\r\nLinked=1\r\nIP_0=studio2\r\nPort_0=0023ab\r\n"
        "[Msg_01]\r\nActif=-1\r\nTypeEnvoi=99999\r\nCouleurOff=&HZZ&\r\nLib=B\r\n";
    {
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(windows);
    }
    QFile::setPermissions(fichier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);
    IniFile::clearCache();

    FrmCommandesReseau::LireTableCM(fichier);
    const TypeCommandeReseau& c0 = TabCM[0];
    EXPECT_TRUE(c0.Actif);
    EXPECT_EQ(c0.Lib, QStringLiteral("Jingle été"));
    EXPECT_EQ(c0.TypeEnvoi, 2);
    EXPECT_EQ(c0.CouleurOff, 255);
    EXPECT_TRUE(c0.Linked);
    EXPECT_EQ(c0.Destinations[0].Port, QStringLiteral("0023ab"));
    // A value that does not fit leaves its field empty-record; the rest of the section loads.
    const TypeCommandeReseau& c1 = TabCM[1];
    EXPECT_FALSE(c1.Actif);
    EXPECT_EQ(c1.TypeEnvoi, -1);
    EXPECT_EQ(c1.CouleurOff, 0xFF9E);
    EXPECT_EQ(c1.Lib, QStringLiteral("B"));
    EXPECT_EQ(TabCM[39].CouleurOn, 0x49FF);

    ASSERT_TRUE(FrmCommandesReseau::EcrireTableCM(fichier));
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ecrit = f.readAll();
    EXPECT_TRUE(
        ecrit.startsWith("[General]\r\nX=1\r\n[Msg_00]\r\nActif=1\r\nLib=Jingle \xe9t\xe9\r\n"
                         "Message=<Do:Play>\r\nTypeEnvoi=2\r\nCouleurOff=255\r\nCouleurOn=255\r\nLinked=1\r\n"
                         "IP_0=studio2\r\nPort_0=0023ab\r\nIP_1=\r\nPort_1=\r\n"));
    EXPECT_TRUE(
        ecrit.contains("[Msg_01]\r\nActif=0\r\nTypeEnvoi=-1\r\nCouleurOff=65438\r\nLib=B\r\nMessage=\r\n"));
    EXPECT_TRUE(
        ecrit.endsWith("[Msg_39]\r\nActif=0\r\nLib=\r\nMessage=\r\nTypeEnvoi=-1\r\nCouleurOff=65438\r\n"
                       "CouleurOn=18943\r\nLinked=0\r\nIP_0=\r\nPort_0=\r\nIP_1=\r\nPort_1=\r\nIP_2=\r\n"
                       "Port_2=\r\nIP_3=\r\nPort_3=\r\n"));
    EXPECT_EQ(ecrit.count("[Msg_"), 40);
    EXPECT_EQ(ecrit.count("\r\n"), ecrit.count("\n"));
    // Command texts may hold device logins: the owner alone reads the file.
    const QFileDevice::Permissions droits = QFile::permissions(fichier);
    EXPECT_TRUE(droits.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(droits & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                           QFileDevice::WriteOther));

    // Read back, the table is the same.
    TabCM = {};
    FrmCommandesReseau::LireTableCM(fichier);
    EXPECT_EQ(TabCM[0].Lib, QStringLiteral("Jingle été"));
    EXPECT_EQ(TabCM[0].CouleurOff, 255);
    EXPECT_EQ(TabCM[1].CouleurOff, 0xFF9E);
}

// Command names, texts and addresses in any script are written back as they were: in UTF-8 while
// one of them needs it, the untouched Windows-1252 lines of other programs keeping their bytes, and
// Windows-1252 again once none does.
TEST_F(CommandesTest, Table_NamesAndTextsInAnyScriptComeBackAsTheyWere)
{
    QTemporaryDir dossier;
    const QString fichier = dossier.path() + QStringLiteral("/KX7_Trelvin.ini");
    const auto octets = [&fichier] {
        QFile f(fichier);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\r\nNom=Studio \xe9t\xe9\r\n");
    }
    IniFile::clearCache();
    TabCM[0] =
        commande(2, QStringLiteral("<Do:Ελληνικά>"), {{QStringLiteral("студия"), QStringLiteral("23")}});
    TabCM[0].Lib = QStringLiteral("Привет мир");
    TabCM[1].Lib = QStringLiteral("Łódź nocą");
    TabCM[2].Lib = QStringLiteral("せポ e\u0301");
    ASSERT_TRUE(FrmCommandesReseau::EcrireTableCM(fichier));
    EXPECT_TRUE(octets().startsWith("[General]\r\nNom=Studio \xe9t\xe9\r\n"));
    for (const QString& ligne :
         {QStringLiteral("Lib=Привет мир"), QStringLiteral("Message=<Do:Ελληνικά>"),
          QStringLiteral("IP_0=студия"), QStringLiteral("Lib=Łódź nocą"), QStringLiteral("Lib=せポ e\u0301")})
        EXPECT_TRUE(octets().contains("\r\n" + ligne.toUtf8() + "\r\n")) << ligne.toStdString();

    const std::array<TypeCommandeReseau, 40> ecrites = TabCM;
    TabCM = {};
    FrmCommandesReseau::LireTableCM(fichier);
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(TabCM[n].Lib, ecrites[n].Lib);
        EXPECT_EQ(TabCM[n].Message, ecrites[n].Message);
    }
    EXPECT_EQ(TabCM[0].Destinations[0].IP, QStringLiteral("студия"));

    for (size_t n = 0; n < 3; ++n) {
        TabCM[n].Lib = QStringLiteral("Jingle été");
        TabCM[n].Message.clear();
        TabCM[n].Destinations[0].IP.clear();
    }
    ASSERT_TRUE(FrmCommandesReseau::EcrireTableCM(fichier));
    EXPECT_TRUE(octets().startsWith("[General]\r\nNom=Studio \xe9t\xe9\r\n"));
    EXPECT_TRUE(octets().contains("\r\nLib=Jingle \xe9t\xe9\r\n"));
}

TEST_F(CommandesTest, Table_LoadShowsActiveNamesAndSaveWritesEveryCommand)
{
    const QString fichier = FrmSetup::FichierSettings();
    Lib_Systeme::EcritureIni(fichier, QStringLiteral("Msg_12"), QStringLiteral("Actif"), QStringLiteral("1"));
    Lib_Systeme::EcritureIni(fichier, QStringLiteral("Msg_12"), QStringLiteral("Lib"), QStringLiteral("Pub"));
    fenetre_->GestionDesBanquesCM(0);
    EXPECT_EQ(fenetre_->LabelCartoucheTitre[12]->text(), QStringLiteral("Pub"));
    EXPECT_FALSE(fenetre_->LabelCartoucheTitre[12]->isHidden());
    EXPECT_TRUE(fenetre_->SftButtonLaunch[12]->isEnabled());
    EXPECT_TRUE(fenetre_->LabelCartoucheTitre[11]->isHidden());
    EXPECT_FALSE(fenetre_->SftButtonLaunch[11]->isEnabled());
    // Another index changes nothing.
    TabCM[12].Lib = QStringLiteral("Autre");
    fenetre_->GestionDesBanquesCM(2);
    EXPECT_EQ(Lib_Systeme::LectureIni(fichier, QStringLiteral("Msg_12"), QStringLiteral("Lib"), QString()),
              QStringLiteral("Pub"));
    fenetre_->GestionDesBanquesCM(1);
    EXPECT_EQ(Lib_Systeme::LectureIni(fichier, QStringLiteral("Msg_12"), QStringLiteral("Lib"), QString()),
              QStringLiteral("Autre"));
    EXPECT_EQ(
        Lib_Systeme::LectureIni(fichier, QStringLiteral("Msg_39"), QStringLiteral("TypeEnvoi"), QString()),
        QStringLiteral("-1"));
}

// ---- Window ------------------------------------------------------------------------------------

TEST_F(CommandesTest, NameFitting_TakesTheFirstSizeThatFitsDownToEight)
{
    const int32_t place = FrmCommandesReseau::kLeftLaunch - FrmCommandesReseau::kLeftLabel;
    struct Cas {
        QString nom;
        int tailleMin;
        int tailleMax;
    };
    const Cas cas[] = {
        {QStringLiteral("Pub"), 24, 24},
        {QStringLiteral("Jingle station identification"), 9, 22},
        {QString(80, u'W'), 8, 8},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        TypeCommandeReseau cm;
        cm.Actif = true;
        cm.Lib = c.nom;
        poser(3, cm);
        AutoSizeLabel* nom = fenetre_->LabelCartoucheTitre[3];
        const int taille = nom->font().pointSize();
        EXPECT_GE(taille, c.tailleMin);
        EXPECT_LE(taille, c.tailleMax);
        if (c.tailleMin > 8) {
            EXPECT_LE(Twips::fromPixels(nom->width()), place);
        }
    }
    // Emptied, the label is back at 24 at once.
    fenetre_->LabelCartoucheTitre[3]->setText(QString());
    EXPECT_EQ(fenetre_->LabelCartoucheTitre[3]->font().pointSize(), 24);
}

// The dialog opened by a click on a number button is drawn at the design's size (9090 x 3645
// twips), every control inside it.
TEST_F(CommandesTest, Dialog_ClientAreaIsTheDesignSizeWithEveryControlInside)
{
    fenetre_->show();
    QTest::mouseClick(fenetre_->SftButtonNoCartouche[0], Qt::LeftButton);
    ASSERT_TRUE(FrmCommandesReseauSetup::Charge());
    FrmCommandesReseauSetup* d = FrmCommandesReseauSetup::instance(fenetre_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_EQ(d->size(), QSize(606, 243));
    EXPECT_EQ(d->grab().size(), QSize(606, 243));
    for (QWidget* w : d->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;
        EXPECT_TRUE(d->rect().contains(w->geometry())) << w->objectName().toStdString();
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
    }
    d->Command[0]->click();
    fenetre_->hide();
}

TEST_F(CommandesTest, Dialog_FillsFromTheCommandAndValiderStoresTheFields)
{
    TypeCommandeReseau cm =
        commande(2, QStringLiteral("msg"), {{QStringLiteral(" 10.0.0.5 "), QStringLiteral("23")}});
    cm.Lib = QStringLiteral("Douze");
    cm.CouleurOff = 255;
    poser(12, cm);
    fenetre_->SftButtonNoCartouche[12]->click();
    ASSERT_TRUE(FrmCommandesReseauSetup::Charge());
    FrmCommandesReseauSetup* d = FrmCommandesReseauSetup::instance(fenetre_);
    EXPECT_EQ(d->TexteCM[0]->text(), QStringLiteral("Douze"));
    EXPECT_EQ(d->ComboCM->currentIndex(), 0);  // a type other than UDP or TELNET opens on UDP
    EXPECT_EQ(d->ColorPickerCM[0]->Color(), 255);
    EXPECT_EQ(d->TexteCMAdresseIP[0]->text(), QStringLiteral(" 10.0.0.5 "));
    // No field takes more than the settings file keeps.
    for (QLineEdit* z : {d->TexteCM[0], d->TexteCM[1], d->TexteCMAdresseIP[3], d->TexteCMNoPort[2]})
        EXPECT_EQ(z->maxLength(), FrmCommandesReseauSetup::kLongueurMax);

    d->TexteCM[0]->setText(QStringLiteral("Treize"));
    d->CheckActif->setChecked(false);
    d->Command[0]->click();  // Abandonner
    EXPECT_EQ(TabCM[12].Lib, QStringLiteral("Douze"));
    QCoreApplication::processEvents();

    fenetre_->SftButtonNoCartouche[12]->click();
    d = FrmCommandesReseauSetup::instance(fenetre_);
    d->TexteCM[0]->setText(QStringLiteral("Treize"));
    d->Command[1]->click();  // Valider
    EXPECT_EQ(TabCM[12].Lib, QStringLiteral("Treize"));
    EXPECT_EQ(TabCM[12].TypeEnvoi, 0);
    EXPECT_EQ(TabCM[12].Destinations[0].IP, QStringLiteral(" 10.0.0.5 "));
    EXPECT_EQ(fenetre_->LabelCartoucheTitre[12]->text(), QStringLiteral("Treize"));
    EXPECT_FALSE(FrmCommandesReseauSetup::Charge());
}

// ---- Launch ------------------------------------------------------------------------------------

TEST_F(CommandesTest, Launch_UdpDestinationsInOrderSkipsAndRefusals)
{
    reseau::Pair a(reseau::kPair), b(reseau::kAutrePair);
    const QString pa = QString::number(a.port()), pb = QString::number(b.port());
    poser(0, commande(0, QStringLiteral(" hello "),
                      {{QStringLiteral("127.0.0.2"), pa},
                       {QStringLiteral("127.0.0.2"), QString()},
                       {QStringLiteral("127.0.0.3"), pb},
                       {QString(), pa}}));
    fenetre_->LaunchCM(0);
    ASSERT_TRUE(a.attendreRecus(1));
    ASSERT_TRUE(b.attendreRecus(1));
    EXPECT_EQ(a.recus(), QStringList{QStringLiteral("hello")});
    EXPECT_EQ(tracesAvec(QStringLiteral("Txt Data")),
              (QStringList{QStringLiteral("Txt Data sended: hello to: 127.0.0.2:") + pa,
                           QStringLiteral("Txt Data sended: hello to: 127.0.0.3:") + pb}));
    EXPECT_FALSE(fenetre_->SftButtonLaunch[0]->isChecked());

    // The sender refuses the loopback address: traced as not sent, never as sent.
    effacerTraces();
    poser(1, commande(0, QStringLiteral("x"), {{QStringLiteral("127.0.0.1"), pa}}));
    fenetre_->LaunchCM(1);
    EXPECT_EQ(tracesAvec(QStringLiteral("Txt Data")),
              QStringList{QStringLiteral("Txt Data not sent: x to: 127.0.0.1:") + pa});

    // Numbers that name no command go to the error reporter.
    effacerTraces();
    fenetre_->LaunchCM(40);
    fenetre_->LaunchCM(-1);
    EXPECT_EQ(compterTraces(QStringLiteral("FrmCommandesReseau:LaunchCM")), 2);
}

TEST_F(CommandesTest, Launch_ChainsStopAfterTheFirstUnlinkedCommand)
{
    reseau::Pair pair;
    const QString p = QString::number(pair.port());
    struct Cas {
        int n;
        bool actif;
        bool lie;
    };
    // 10..12 linked, 13 not, 14 linked; 20 inactive and linked, 21 active; 39 linked.
    const Cas cas[] = {{10, true, true}, {11, true, true},  {12, true, true},  {13, true, false},
                       {14, true, true}, {20, false, true}, {21, true, false}, {39, true, true}};
    for (const Cas& c : cas) {
        TypeCommandeReseau cm =
            commande(0, QStringLiteral("C%1").arg(c.n), {{QStringLiteral("127.0.0.2"), p}});
        cm.Actif = c.actif;
        cm.Linked = c.lie;
        poser(c.n, cm);
    }
    fenetre_->LaunchCM(10);
    ASSERT_TRUE(pair.attendreRecus(4));
    // The inactive linked command chains each time it is launched: its button comes up again.
    fenetre_->LaunchCM(20);
    fenetre_->LaunchCM(20);
    fenetre_->LaunchCM(39);
    ASSERT_TRUE(pair.attendreRecus(7));
    pomper();
    EXPECT_EQ(pair.recus(), (QStringList{QStringLiteral("C10"), QStringLiteral("C11"), QStringLiteral("C12"),
                                         QStringLiteral("C13"), QStringLiteral("C21"), QStringLiteral("C21"),
                                         QStringLiteral("C39")}));
    EXPECT_FALSE(fenetre_->SftButtonLaunch[20]->isChecked());
}

TEST_F(CommandesTest, Launch_TelnetReusesItsConnectionAndReopensForAnotherDestination)
{
    ServeurTcp un, deux;
    poser(0, commande(1, QStringLiteral("login secret"), {{QStringLiteral("127.0.0.2"), un.port()}}));
    // The same port written with a leading zero is the same connection.
    poser(1,
          commande(1, QStringLiteral("b"), {{QStringLiteral("127.0.0.2"), QStringLiteral("0") + un.port()}}));
    poser(2, commande(1, QStringLiteral("c"), {{QStringLiteral("127.0.0.2"), deux.port()}}));

    fenetre_->LaunchCM(0);
    fenetre_->LaunchCM(1);
    ASSERT_TRUE(reseau::attendre([&] { return un.recu() == "login secret\r\nb\r\n"; }));
    EXPECT_EQ(un.connexions(), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("TELNET: Try to connect to: ")), 1);
    EXPECT_EQ(tracesAvec(QStringLiteral("TELNET: Data sent: ")).first(),
              QStringLiteral("TELNET: Data sent: Command 0 to: 127.0.0.2:") + un.port() +
                  QStringLiteral(" |Bytes: 14"));
    // A text may hold a login: it never reaches the trace log.
    EXPECT_EQ(compterTraces(QStringLiteral("secret")), 0);

    fenetre_->LaunchCM(2);
    ASSERT_TRUE(reseau::attendre([&] { return deux.recu() == "c\r\n" && un.fermetures() == 1; }));
    fenetre_->LaunchCM(0);
    ASSERT_TRUE(
        reseau::attendre([&] { return un.connexions() == 2 && un.recu().endsWith("login secret\r\n"); }));
    EXPECT_EQ(TelnetHote[0], QStringLiteral("127.0.0.2"));
    EXPECT_EQ(TelnetPort[0], un.port());

    // The end of the run aborts the connection and forgets it, without a TELNET trace.
    effacerTraces();
    Frm_MainBis::instance()->Form_Unload();
    ASSERT_TRUE(reseau::attendre([&] { return un.fermetures() == 2; }));
    EXPECT_FALSE(TelnetConnecte[0]);
    EXPECT_TRUE(TelnetHote[0].isEmpty());
    EXPECT_TRUE(TelnetPort[0].isEmpty());
}

TEST_F(CommandesTest, Launch_TelnetDestinationWithoutConnectionIsTracedAndSkipped)
{
    quint16 libre = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(reseau::kPair, 0));
        libre = s.serverPort();
    }
    reseau::Pair pair;
    poser(5, commande(1, QStringLiteral("pw"), {{QStringLiteral("127.0.0.2"), QString::number(libre)}}));
    fenetre_->LaunchCM(5);
    ASSERT_TRUE(reseau::attendre([&] {
        return compterTraces(QStringLiteral("Warning: TELNET: Not connected to: 127.0.0.2:%1 |Data not sent")
                                 .arg(libre)) == 1;
    }));
    EXPECT_EQ(compterTraces(QStringLiteral("Err: TELNET: Err: 10061: ")), 1);
    EXPECT_FALSE(fenetre_->SftButtonLaunch[5]->isChecked());
}

// A server whose queue is full answers no new connection (its SYNs are dropped) until it accepts
// again: the launch waits without holding other orders (the same command is refused meanwhile),
// an attempt that never completes is given up and aborted, the next launch tries again, and a
// connection that completes after the wait is the one the next launch uses.
TEST_F(CommandesTest, Launch_TelnetAttemptNeverOrLateAnswered)
{
    const int32_t attente = Frm_MainBis::AttenteTelnetMs;
    Frm_MainBis::AttenteTelnetMs = 300;
    struct Retablir {
        int32_t ms;
        ~Retablir() { Frm_MainBis::AttenteTelnetMs = ms; }
    } retablir{attente};
    QTcpServer serveur;
    serveur.setListenBacklogSize(0);
    ASSERT_TRUE(serveur.listen(reseau::kPair, 0));
    serveur.pauseAccepting();
    QTcpSocket remplissage;  // fills the one place of the queue
    remplissage.connectToHost(reseau::kPair, serveur.serverPort());
    ASSERT_TRUE(reseau::attendre([&] { return remplissage.state() == QAbstractSocket::ConnectedState; }));
    const QString port = QString::number(serveur.serverPort());
    poser(0, commande(1, QStringLiteral("x"), {{QStringLiteral("127.0.0.2"), port}}));

    reseau::Pair pair;
    poser(1,
          commande(0, QStringLiteral("udp"), {{QStringLiteral("127.0.0.2"), QString::number(pair.port())}}));
    fenetre_->LaunchCM(0);
    // During the wait: another command goes out at once, the same one is refused with a trace.
    fenetre_->LaunchCM(1);
    fenetre_->LaunchCM(0);
    EXPECT_EQ(pair.recus(), QStringList{QStringLiteral("udp")});
    EXPECT_EQ(compterTraces(QStringLiteral("Command 0 refused: its launch is still under way")), 1);
    EXPECT_TRUE(fenetre_->SftButtonLaunch[0]->isChecked());
    ASSERT_TRUE(reseau::attendre([&] {
        return compterTraces(QStringLiteral("Warning: TELNET: Not connected to: 127.0.0.2:") + port) == 1;
    }));
    EXPECT_FALSE(fenetre_->SftButtonLaunch[0]->isChecked());
    // Remembered at the request: a late connection is the one asked for.
    EXPECT_EQ(TelnetHote[0], QStringLiteral("127.0.0.2"));
    EXPECT_EQ(TelnetPort[0], port);
    // Still pending 3 s after the request: aborted.
    ASSERT_TRUE(reseau::attendre(
        [&] { return compterTraces(QStringLiteral("TELNET: Status changed: Closed")) == 1; }));
    EXPECT_EQ(Frm_MainBis::instance()->Telnet1[0].State(), TelnetClient::kFerme);

    fenetre_->LaunchCM(0);
    EXPECT_EQ(compterTraces(QStringLiteral("TELNET: Try to connect to: ")), 2);
    ASSERT_TRUE(reseau::attendre([&] {
        return compterTraces(QStringLiteral("Warning: TELNET: Not connected to: 127.0.0.2:") + port) == 2;
    }));
    QByteArray recu;
    QObject::connect(&serveur, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = serveur.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, [&recu, s] { recu += s->readAll(); });
    });
    serveur.resumeAccepting();
    ASSERT_TRUE(reseau::attendre([&] { return TelnetConnecte[0]; }));
    fenetre_->LaunchCM(0);
    ASSERT_TRUE(reseau::attendre([&] { return recu == "x\r\n"; }));
    EXPECT_EQ(compterTraces(QStringLiteral("TELNET: Try to connect to: ")), 2);
}

// What a server says is traced only: control characters blanked, long texts over several lines,
// an error of the client as an incident (11103 aside).
TEST_F(CommandesTest, Telnet_ReceivedTextAndErrorsAreTraced)
{
    QTcpServer serveur;
    ASSERT_TRUE(serveur.listen(reseau::kPair, 0));
    Frm_MainBis* bis = Frm_MainBis::instance();
    bool fini = false;
    bis->OpenTELNET(2, QStringLiteral(" 127.0.0.2 "), serveur.serverPort(), [&] { fini = true; });
    ASSERT_TRUE(reseau::attendre([&] { return fini; }));
    ASSERT_TRUE(TelnetConnecte[2]);
    EXPECT_EQ(TelnetHote[2], QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(reseau::attendre([&] { return serveur.hasPendingConnections(); }));
    QTcpSocket* pair = serveur.nextPendingConnection();
    pair->write(QByteArray("\r\n hello\r\nworld\0!\r\n", 20));
    ASSERT_TRUE(reseau::attendre([&] { return compterTraces(QStringLiteral("TELNET: Receive: ")) == 1; }));
    EXPECT_EQ(tracesAvec(QStringLiteral("TELNET: Receive: ")).first(),
              QStringLiteral("TELNET: Receive: hello  world !"));
    pair->write(QByteArray(2500, 'x') + "\r\n");
    ASSERT_TRUE(reseau::attendre([&] { return compterTraces(QStringLiteral("TELNET: Receive: x")) == 3; }));
    // A blank text writes nothing.
    pair->write("\r\n  \r\n");
    pair->flush();
    pomper();

    effacerTraces();
    bis->Telnet1_Error(2, 11103, QStringLiteral("ignored"));
    bis->Telnet1_Error(2, 10054, QStringLiteral("Connection reset"));
    EXPECT_EQ(tracesAvec(QStringLiteral("Err: TELNET")),
              QStringList{QStringLiteral("Err: TELNET: Err: 10054: Connection reset")});
}

// Numbers that name no command, destination or client reach the error reporter, never a record.
TEST_F(CommandesTest, OutOfRangeNumbersAreReported)
{
    fenetre_->SftButtonNoCartouche[0]->click();
    FrmCommandesReseauSetup* d = FrmCommandesReseauSetup::instance(fenetre_);
    effacerTraces();
    d->LabelNoCM->setCaption(QStringLiteral("45"));
    EXPECT_EQ(compterTraces(QStringLiteral("FrmCommandesReseauSetup:LabelNoCM_Change")), 1);
    d->Command[1]->click();
    EXPECT_EQ(compterTraces(QStringLiteral("FrmCommandesReseauSetup:LabelNoCM_Change")), 2);
    Frm_MainBis::instance()->OpenTELNET(4, QStringLiteral("127.0.0.2"), 2300);
    EXPECT_EQ(compterTraces(QStringLiteral("Frm_MainBis:OpenTELNET")), 1);
    Frm_MainBis::instance()->SendDataUDPSocketWrenchOut(-1, QStringLiteral("127.0.0.2"), 2300,
                                                        QStringLiteral("x"), 1, 64);
    EXPECT_EQ(compterTraces(QStringLiteral("Frm_MainBis:SendDataUDPSocketWrenchOut")), 1);
}
