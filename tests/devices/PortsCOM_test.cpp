// The serial lines on pseudo-terminal pairs: the program's line opens the terminal side named in
// [PortsCOM], the test plays the far end on the master side.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <QListWidget>
#include <QPushButton>

#include "ConsoleFactice.h"
#include "devices/PortsCOM.h"
#include "settings/SetupFixture.h"

namespace {

// Owns the master descriptor but keeps only the path of the terminal side, which the code under
// test opens itself. If a creation step fails, the path stays empty.
class Pty {
public:
    Pty()
    {
        maitre_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (maitre_ < 0 || grantpt(maitre_) != 0 || unlockpt(maitre_) != 0)
            return;
        // ptsname returns a static buffer that the next call overwrites, so the path is copied at
        // once; the fixture builds two pairs in a row.
        esclave_ = QString::fromLatin1(ptsname(maitre_));
        // Non-blocking, so that lire returns at once when nothing has come and a waiting loop can
        // keep polling.
        fcntl(maitre_, F_SETFL, fcntl(maitre_, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() { fermer(); }
    // Closing early hangs up the terminal side, as if the device had gone. The -1 keeps the
    // destructor from closing the same descriptor number twice.
    void fermer()
    {
        if (maitre_ >= 0)
            ::close(maitre_);
        maitre_ = -1;
    }
    const QString& esclave() const { return esclave_; }
    void ecrire(const QByteArray& o)
    {
        ASSERT_EQ(::write(maitre_, o.constData(), static_cast<size_t>(o.size())), o.size());
    }
    // Gives what is there, up to 4096 bytes; nothing waiting, a hang-up and an error all give an
    // empty array, so callers gather the pieces themselves.
    QByteArray lire()
    {
        char tampon[4096];
        const ssize_t n = ::read(maitre_, tampon, sizeof tampon);
        return n > 0 ? QByteArray(tampon, static_cast<qsizetype>(n)) : QByteArray();
    }

private:
    int maitre_ = -1;
    QString esclave_;
};

}  // namespace

class PortsCOMTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        ASSERT_FALSE(a_.esclave().isEmpty());
        // Written before charger() runs: COM1 and COM2 name real terminals, COM3 a path that does
        // not exist.
        ecrireFichier({QStringLiteral("[Start]"), QStringLiteral("Largeur=1"), QStringLiteral("[PortsCOM]"),
                       QStringLiteral("COM1=") + a_.esclave(), QStringLiteral("COM2=") + b_.esclave(),
                       QStringLiteral("COM3=/dev/kx7-absent")});
        setup_ = charger();
    }
    void TearDown() override
    {
        // PortsCOM is a shared instance, so lines left open would reach the next test. They close
        // here while the pairs, members of the fixture, still exist.
        for (int16_t i = 0; i < 4; ++i)
            setup_->InitPortCOM(i, false);
        SetupTest::TearDown();
    }

    // Only fills the boxes of a line, counted from 0; the port is the number after COM in the
    // settings. Opening takes a click or InitPortCOM afterwards.
    void regler(int ligne, const char* port, const char* donnees = "8", const char* arret = "1")
    {
        const auto n = static_cast<size_t>(ligne);
        setup_->ComboCOMNoPort[n]->setText(QString::fromLatin1(port));
        setup_->ComboCOMBitDonnees[n]->setText(QString::fromLatin1(donnees));
        setup_->ComboCOMBitArret[n]->setText(QString::fromLatin1(arret));
    }
    // Both the running timer and the button's text must agree, so a line closed only by half does
    // not count as connected.
    bool connectee(int ligne) const
    {
        return PortsCOM::instance()->TimerPortCOM[static_cast<size_t>(ligne)]->isActive() &&
               setup_->CommandPortCOMInit[static_cast<size_t>(ligne)]->text() ==
                   QStringLiteral("Déconnecter");
    }

    Pty a_, b_;
    FrmSetup* setup_ = nullptr;
};

TEST_F(PortsCOMTest, Open_ResultFollowsThePortAndFailuresKeepTheLineClosed)
{
    struct Cas {
        const char* nom;
        int ligne;
        const char* port;
        const char* donnees;
        const char* arret;
        bool ouverte;
        const char* trace;
    };
    const Cas cas[] = {
        {"open", 0, "1", "8", "1", true, "COM: Init Port #1 Result: True |OutBufferSize: 512"},
        {"same device on another line", 1, "1", "8", "1", false,
         "Port COM en cours d'utilisation: N° de Port: 1"},
        {"no such device", 2, "3", "8", "1", false, "Port COM non valide: N° de Port: 3"},
        // Each refused setting reports its own reason, never the text of the failure before it.
        {"4 data bits", 3, "2", "4", "1", false,
         "Err: 380 (Invalid settings \"9600,N,4,1\": 4 data bits: a Linux serial port takes 5 to 8)  "
         "Source:FrmSetup:InitPortCOM"},
        {"1.5 stop bits", 3, "2", "8", "1.5", false,
         "Err: 380 (Invalid settings \"9600,N,8,1.5\": 1.5 stop bits: a Linux serial port takes 1 or 2)  "
         "Source:FrmSetup:InitPortCOM"},
        {"second device", 3, "2", "7", "2", true, "COM: Init Port #2 Result: True"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Emptied for each case, so that a count of 1 belongs to this click alone.
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        setup_->ListeLog.Clear();
        regler(c.ligne, c.port, c.donnees, c.arret);
        setup_->CommandPortCOMInit[static_cast<size_t>(c.ligne)]->click();
        EXPECT_EQ(connectee(c.ligne), c.ouverte);
        EXPECT_EQ(compterTraces(QString::fromUtf8(c.trace)), 1);
        if (!c.ouverte) {
            EXPECT_EQ(compterTraces(QStringLiteral("Result: False")), 1);
        }
    }
    // The same button closes a line that is open.
    setup_->CommandPortCOMInit[0]->click();
    EXPECT_FALSE(connectee(0));
    EXPECT_EQ(compterTraces(QStringLiteral("COM: Port #1 closed")), 1);
    // Closed, the device is free for another line.
    regler(1, "1");
    setup_->InitPortCOM(1, true);
    EXPECT_TRUE(connectee(1));
}

TEST_F(PortsCOMTest, Send_WritesTheTextAndACarriageReturn)
{
    BoxScript boites;
    setup_->TextePortCOMChaineAEnvoyer[0]->setText(QStringLiteral("ABC"));
    // The line is still closed here, so the text ABC is refused for the port; the second click has
    // an open port but only spaces, which count as empty.
    setup_->CommandPortCOMSend[0]->click();
    regler(0, "1");
    setup_->InitPortCOM(0, true);
    setup_->TextePortCOMChaineAEnvoyer[0]->setText(QStringLiteral("   "));
    setup_->CommandPortCOMSend[0]->click();
    ASSERT_EQ(boites.requests().size(), 2u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Port COM non ouvert."));
    EXPECT_EQ(boites.requests()[1].prompt, QStringLiteral("Chaine à envoyer vide."));
    setup_->TextePortCOMChaineAEnvoyer[0]->setText(QStringLiteral("Déjà ABC"));
    setup_->CommandPortCOMSend[0]->click();
    QByteArray recu;
    EXPECT_TRUE(attendreQue([&] {
        recu += a_.lire();
        return recu.endsWith('\r');
    }));
    // One Latin-1 byte per character, é as E9 and à as E0. Full equality also shows that the
    // refused spaces never went out.
    EXPECT_EQ(recu, QByteArray("D\xE9j\xE0 ABC\r"));
    EXPECT_EQ(compterTraces(QStringLiteral("COM: Data sent: Déjà ABC")), 1);
}

// A line reads only while its own box of the grid is ticked; what it reads is traced on one line
// with its control characters shown, and listed as it came.
TEST_F(PortsCOMTest, Poll_ReadsOnlyWithItsBoxAndTracesOneLinePerReception)
{
    regler(0, "1");
    setup_->InitPortCOM(0, true);
    a_.ecrire("avant\r");
    laisserPasser(200);
    EXPECT_EQ(compterTraces(QStringLiteral("COM: Input:")), 0);
    // The bytes sent before the box was ticked were waiting in the terminal and are read now, not
    // lost.
    setup_->CheckPortCOMActif1[0]->setValue(1);
    ASSERT_TRUE(attendreQue([&] { return compterTraces(QStringLiteral("COM: Input:")) == 1; }));
    EXPECT_EQ(compterTraces(QStringLiteral("COM: Input: avant<0D>")), 1);
    a_.ecrire("   ");
    // Lets the spaces be read on their own; otherwise they would join the next text. They add
    // neither a trace nor a list entry, hence the counts of 2 below.
    laisserPasser(200);
    a_.ecrire("H\xE9\x01\r\n");
    ASSERT_TRUE(attendreQue([&] { return compterTraces(QStringLiteral("COM: Input:")) == 2; }));
    EXPECT_EQ(compterTraces(QStringLiteral("COM: Input: Hé<01><0D><0A>")), 1);
    ASSERT_EQ(setup_->ListePortComIn->count(), 2);
    // Item 0 is the latest reception: new entries go on top.
    EXPECT_TRUE(setup_->ListePortComIn->item(0)->text().endsWith(QStringLiteral(": Hé\x01\r\n")));
}

TEST_F(PortsCOMTest, DeviceGone_ClosesTheLine)
{
    regler(0, "1");
    // Ticked so that the line is reading when its far end closes.
    setup_->CheckPortCOMActif1[0]->setValue(1);
    setup_->InitPortCOM(0, true);
    ASSERT_TRUE(connectee(0));
    a_.fermer();
    ASSERT_TRUE(attendreQue([&] { return !connectee(0); }));
    // Leaves time for a repeated error to show: the loss must be traced once, not at each poll.
    laisserPasser(100);
    EXPECT_EQ(compterTraces(QStringLiteral("COM: Err: ")), 1);
    EXPECT_EQ(setup_->CommandPortCOMInit[0]->text(), QStringLiteral("Connecter"));
    EXPECT_EQ(PortsCOM::TexteEvenement(1005), QStringLiteral("1005"));
    EXPECT_EQ(PortsCOM::TexteEvenement(0), QString());
}
