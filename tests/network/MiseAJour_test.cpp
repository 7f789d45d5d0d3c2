// The update check against a small HTTP server on the loopback network: versions older, equal and
// newer than the running one, statuses, answers that are not the expected document, a lost or
// silent connection, a missing or refused address, and a second check while one runs.
#include <QApplication>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "ReseauFixture.h"
#include "common/Lib_Systeme.h"
#include "network/Frm_MainBis.h"
#include "support/BoxScript.h"

namespace {

// Answers every request with a fixed text (or closes, or keeps silent), recording the request line.
class ServeurHttp {
public:
    // Repondre writes reponse and closes, Fermer closes without a word, and Silence records the
    // request and leaves the socket open. TexteClair writes as soon as the connection is accepted,
    // before the client has sent anything.
    enum class Mode { Repondre, Fermer, Silence, TexteClair };
    ServeurHttp()
    {
        // Port 0 lets the system pick a free port, which adresse() reads back from serveur_. The
        // host is written out there, so kPair and adresse() must go on naming the same address.
        EXPECT_TRUE(serveur_.listen(reseau::kPair, 0));
        QObject::connect(&serveur_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = serveur_.nextPendingConnection()) {
                ++connexions;
                // A plain text at once: no TLS handshake can succeed.
                if (mode == Mode::TexteClair)
                    s->write("HTTP/1.1 200 OK\r\n\r\n");
                // A request may arrive in several pieces, so each connection gathers its own
                // bytes. The buffer lives on the heap because the readyRead handler outlasts this
                // loop; it goes when its socket is destroyed.
                auto* recu = new QByteArray();
                QObject::connect(s, &QObject::destroyed, [recu] { delete recu; });
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, recu] {
                    *recu += s->readAll();
                    // The blank line ends the headers of a GET. Until it has come there is no
                    // answer, and requete keeps its former value.
                    if (!recu->contains("\r\n\r\n"))
                        return;
                    requete = QString::fromLatin1(recu->left(recu->indexOf("\r\n")));
                    if (mode == Mode::Silence)
                        return;
                    if (mode == Mode::Repondre)
                        s->write(reponse);
                    // Reached by Repondre and Fermer alike. disconnectFromHost() lets bytes
                    // already written go out before it closes, so the answer is not cut short.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString adresse() const { return QStringLiteral("http://127.0.0.2:%1").arg(serveur_.serverPort()); }

    Mode mode = Mode::Repondre;
    QByteArray reponse;
    QString requete;
    // Counted on acceptance, before any request is read: zero means that nobody even connected.
    int connexions = 0;

private:
    // Declared last, hence destroyed first: the sockets it owns die while the members their
    // handlers use still exist.
    QTcpServer serveur_;
};

// statut is the whole status line without its line end. The length is counted from the bytes of
// corps, so even a damaged document arrives as a complete HTTP answer.
QByteArray http(const QByteArray& statut, const QByteArray& corps)
{
    return statut + "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(corps.size()) +
           "\r\nConnection: close\r\n\r\n" + corps;
}

// The second item is a fixed old version. A check that read it instead of the first would report
// 1999.0101, or would miss that the first is empty or malformed.
QByteArray liste(const QString& lib1)
{
    return "<?xml version=\"1.0\"?><items><item><Lib1>" + lib1.toUtf8() +
           "</Lib1></item><item><Lib1>1999.0101</Lib1></item></items>";
}

}  // namespace

// The delay, the HTTP client and the address in the settings outlive a test, so they are set on
// the way in; the client is stopped and the delay restored again on the way out.
class MiseAJourTest : public ReseauTest {
protected:
    void SetUp() override
    {
        ReseauTest::SetUp();
        Frm_MainBis::DelaiMiseAJourMs = 60000;
        Frm_MainBis::instance()->clHttp.Stop();
        serveur(QString());
    }
    void TearDown() override
    {
        Frm_MainBis::instance()->clHttp.Stop();
        Frm_MainBis::DelaiMiseAJourMs = 60000;
        ReseauTest::TearDown();
    }
    // The tests call this between two checks of the same instance, and count on the next check
    // using the new address.
    static void serveur(const QString& adresse)
    {
        Lib_Systeme::EcritureIni(FrmSetup::FichierSettings(), QStringLiteral("MiseAJour"),
                                 QStringLiteral("Serveur"), adresse);
    }
    // Runs a check and waits for its one box.
    static bool verifier(BoxScript& boites)
    {
        Frm_MainBis::instance()->Web_VerificationDerniereVersion();
        // Returns at the first box, or false if none came in time. Callers that want exactly one
        // box must let more events run and then count.
        return reseau::attendre([&] { return !boites.requests().empty(); });
    }
};

TEST_F(MiseAJourTest, VersionsAndAnswersGiveTheirMessage)
{
    // The first nine characters have the form year.monthday. With 2024.0315, annee is 2024 and
    // mmjj is 0315, which gives avant 2023.0315 and apres 2025.0101. The latter is newer although
    // its month and day are smaller, so the year has to weigh first.
    const QString votre = Lib_Systeme::VersionApplication().left(9);
    const int annee = votre.left(4).toInt();
    const QString mmjj = votre.mid(5, 4);
    const QString avant = QStringLiteral("%1.%2").arg(annee - 1).arg(mmjj);
    const QString apres = QStringLiteral("%1.%2").arg(annee + 1).arg(QStringLiteral("0101"));
    const QString texteVersion = QStringLiteral("Votre version: ") + votre + QStringLiteral("\r\n\r\n");
    struct Cas {
        const char* nom;
        QByteArray reponse;
        QString message;  // the beginning of the box's text
        int icone;
    };
    const QString erreur = QStringLiteral("Erreur sur la requête lancée: ");
    // The refused documents mostly carry a newer version, so reading them carelessly would show
    // the wrong box. In the truncated one, 40 characters precede the version and 9 hold it, so the
    // cut at 50 leaves the number whole and breaks only the XML. The oversize one is well formed
    // and fails on its size alone. The HTTP/1.0 answer has no length: the closing connection ends
    // it.
    const Cas cas[] = {
        {"older", http("HTTP/1.1 200 OK", liste(avant)),
         QStringLiteral("Dernière version disponible: ") + avant + QStringLiteral("\r\n\r\n") + texteVersion +
             QStringLiteral("Vous êtes à jour"),
         Vb::vbInformation},
        {"equal", http("HTTP/1.1 200 OK", liste(votre)),
         QStringLiteral("Dernière version disponible: ") + votre + QStringLiteral("\r\n\r\n") + texteVersion +
             QStringLiteral("Vous êtes à jour"),
         Vb::vbInformation},
        {"newer", http("HTTP/1.1 200 OK", liste(apres)),
         QStringLiteral("Dernière version disponible: ") + apres + QStringLiteral("\r\n\r\n") + texteVersion +
             QStringLiteral("Vous n'êtes pas à jour"),
         Vb::vbExclamation},
        {"HTTP/1.0 200", "HTTP/1.0 200 OK\r\n\r\n" + liste(votre),
         QStringLiteral("Dernière version disponible: "), Vb::vbInformation},
        {"404", http("HTTP/1.1 404 Not Found", "<html><b>no</b></html>"),
         erreur + QStringLiteral("HTTP/1.1 404 Not Found"), Vb::vbExclamation},
        {"empty Lib1", http("HTTP/1.1 200 OK", liste(QString())),
         erreur + QStringLiteral("version non valide: "), Vb::vbExclamation},
        {"malformed Lib1", http("HTTP/1.1 200 OK", liste(QStringLiteral("2030.13"))),
         erreur + QStringLiteral("version non valide: 2030.13"), Vb::vbExclamation},
        {"no Lib1", http("HTTP/1.1 200 OK", "<items><item><Lib2>x</Lib2></item></items>"),
         erreur + QStringLiteral("réponse sans version"), Vb::vbExclamation},
        {"not XML", http("HTTP/1.1 200 OK", "Version: 2099.0101"),
         erreur + QStringLiteral("réponse illisible"), Vb::vbExclamation},
        {"truncated", http("HTTP/1.1 200 OK", liste(apres).left(50)),
         erreur + QStringLiteral("réponse illisible"), Vb::vbExclamation},
        {"DTD",
         http("HTTP/1.1 200 OK",
              "<!DOCTYPE items [<!ENTITY v \"2099.0101\">]><items><item><Lib1>&v;</Lib1>"
              "</item></items>"),
         erreur + QStringLiteral("réponse refusée"), Vb::vbExclamation},
        {"oversize", http("HTTP/1.1 200 OK", liste(apres) + QByteArray(70000, ' ')),
         erreur + QStringLiteral("réponse de plus de 65536 octets"), Vb::vbExclamation},
    };
    ServeurHttp s;
    serveur(s.adresse());
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        s.reponse = c.reponse;
        BoxScript boites;
        ASSERT_TRUE(verifier(boites));
        // Gives a second box the chance to appear before the count.
        pomper();
        ASSERT_EQ(boites.requests().size(), 1u);
        EXPECT_TRUE(boites.requests()[0].prompt.startsWith(c.message))
            << boites.requests()[0].prompt.toStdString();
        // The mask keeps the icon bits only, 0x40 for information and 0x30 for exclamation,
        // whatever buttons the box has.
        EXPECT_EQ(boites.requests()[0].style & 0x70, c.icone);
        EXPECT_EQ(boites.requests()[0].title, Frm_Main::instance()->windowTitle());
    }
    // requete holds the last case's request.
    EXPECT_EQ(s.requete, QStringLiteral("GET /Malvek/DROITS/radio.php?_method=getByIdLocal&IdLocal=") +
                             Frm_MainBis::kIdentifiantMiseAJour + QStringLiteral(" HTTP/1.1"));
    EXPECT_EQ(Frm_MainBis::kIdentifiantMiseAJour.size(), 36);
}

TEST_F(MiseAJourTest, LostOrSilentConnectionTakesTheLostConnectionPath)
{
    ServeurHttp s;
    serveur(s.adresse());
    // The silent server is only given up on when the delay runs out; the 60000 ms of SetUp would
    // outlast the test's patience.
    Frm_MainBis::DelaiMiseAJourMs = 300;
    // TexteClair has to stay last: it switches the setting to https, and nothing in the loop
    // switches it back.
    for (ServeurHttp::Mode mode :
         {ServeurHttp::Mode::Fermer, ServeurHttp::Mode::Silence, ServeurHttp::Mode::TexteClair}) {
        SCOPED_TRACE(static_cast<int>(mode));
        s.mode = mode;
        // The TLS failure: HTTPS to a server that does not speak it.
        if (mode == ServeurHttp::Mode::TexteClair)
            serveur(s.adresse().replace(QStringLiteral("http:"), QStringLiteral("https:")));
        effacerTraces();
        BoxScript boites;
        ASSERT_TRUE(verifier(boites));
        pomper();
        ASSERT_EQ(boites.requests().size(), 1u);
        EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Connexion perdue ou délai TimeOut dépassé."));
        EXPECT_EQ(
            compterTraces(QStringLiteral("MAJ Date Par Internet: Connexion perdue ou délai TimeOut dépassé")),
            1);
    }
}

TEST_F(MiseAJourTest, MissingOrRefusedAddressSendsNothing)
{
    ServeurHttp s;
    for (const QString& adresse :
         {QString(), QStringLiteral("http://192.0.2.1"), QStringLiteral("ftp://127.0.0.2"),
          s.adresse() + QStringLiteral("/autre"), QStringLiteral("https://user:pw@127.0.0.2")}) {
        SCOPED_TRACE(adresse.toStdString());
        serveur(adresse);
        BoxScript boites;
        ASSERT_TRUE(verifier(boites));
        EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Service de mise à jour non paramétré."));
    }
    pomper();
    // The address ending in /autre is the one that leads to this live server, so it is the case
    // that gives this count its weight.
    EXPECT_EQ(s.connexions, 0);
}

TEST_F(MiseAJourTest, SecondCheckWhileOneRunsIsRefused)
{
    ServeurHttp s;
    s.mode = ServeurHttp::Mode::Silence;
    serveur(s.adresse());
    BoxScript boites;
    Frm_MainBis::instance()->Web_VerificationDerniereVersion();
    // The first check must have reached the server before the second is asked for. The silence
    // then keeps it running, with the 60000 ms of SetUp far from spent.
    ASSERT_TRUE(reseau::attendre([&] { return s.connexions == 1; }));
    Frm_MainBis::instance()->Web_VerificationDerniereVersion();
    // Read with no wait: the refusal is traced within the call itself.
    EXPECT_EQ(compterTraces(QStringLiteral("MAJ Date Par Internet: a check is already running")), 1);
    pomper();
    EXPECT_EQ(s.connexions, 1);
    EXPECT_TRUE(boites.requests().empty());
}

// A server's status text is shown as it stands: markup in it is never rendered.
TEST_F(MiseAJourTest, StatusTextIsShownAsPlainText)
{
    ServeurHttp s;
    s.reponse = http("HTTP/1.1 404 <b>Introuvable</b>", QByteArray());
    serveur(s.adresse());
    // With an empty hook the real message box is shown, which is what this test needs to look at.
    // The former hook is kept for the tests that follow.
    const Vb::BoxHook crochet = Vb::SetBoxHook({});
    QString texte;
    Qt::TextFormat format = Qt::AutoText;
    QTimer lecteur;
    // The box may hold the caller in an event loop of its own. The timer, started before the
    // check, still fires there, reads the box and closes it.
    QObject::connect(&lecteur, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* boite = qobject_cast<QMessageBox*>(w); boite && boite->isVisible()) {
                texte = boite->text();
                format = boite->textFormat();
                boite->accept();
            }
    });
    lecteur.start(20);
    Frm_MainBis::instance()->Web_VerificationDerniereVersion();
    const bool vue = reseau::attendre([&] { return !texte.isEmpty(); });
    // Put back before the assertion, which leaves the function when it fails.
    Vb::SetBoxHook(crochet);
    ASSERT_TRUE(vue);
    EXPECT_EQ(texte, QStringLiteral("Erreur sur la requête lancée: HTTP/1.1 404 <b>Introuvable</b>"));
    // format starts as AutoText, under which Qt would render the bold tag, so only a value read
    // from the box can pass.
    EXPECT_EQ(format, Qt::PlainText);
}
