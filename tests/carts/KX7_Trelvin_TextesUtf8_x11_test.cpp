// The real program on the Xvfb display and the JACK fixture server, on a bank already stored in
// UTF-8 because its carts hold titles and artists in Cyrillic and Polish and one names a file of a
// Cyrillic name, with the playlist window open on a playlist of the same kind. An unattended start
// takes the studio's orders at once and shows no box, and so does every reload of the bank; the
// trace says which carts hold such texts. The operator is told once, where they act: at the drop
// of a file whose tags bring such a title, by a notice that holds no order.
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

#include "BlocCart.h"
#include "StudioReel.h"

using namespace ProgrammeReel;

namespace {

// The level of the carts of bank 00; A1 of bank 01 plays lower, so the card tells the two banks
// apart. Below the last threshold the card is silent.
constexpr float kNiveauBanque00 = 0.5f;
constexpr float kNiveauBanque01 = 0.15f;
constexpr float kSeuilBanque00 = 0.35f;
constexpr float kSeuilEntendu = 0.05f;

const QString kLegendeMur = QStringLiteral("^Veltaro: Trelvin");
const QString kLegendeListe = QStringLiteral("^Liste de Diffusion$");

// A cart block (with its toggles) or a playlist block, as the program writes it, in UTF-8.
QByteArray bloc(int numero, const QString& son, const QString& titre, const QString& artiste, bool boutons)
{
    return texteCart(numero, son, titre, artiste, boutons).toUtf8();
}

class TextesUtf8 : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(lecteur_.open("kx7textes", 1)) << "the JACK fixture server is not reachable";
        const int carte = jack_test::carteSon();
        player::useBackend(player::Backend::Null);
        ASSERT_GE(carte, 0) << "no sound card among the output devices";
        ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("sons"))));
        const QString niveau = home_.filePath(QStringLiteral("sons/niveau.wav"));
        cyrillique_ = home_.filePath(QStringLiteral("sons/Звук дня.wav"));
        const QString bas = home_.filePath(QStringLiteral("sons/bas.wav"));
        ASSERT_TRUE(player_test::makeLevel(niveau, kNiveauBanque00, 60));
        ASSERT_TRUE(player_test::makeLevel(cyrillique_, kNiveauBanque00, 60));
        ASSERT_TRUE(player_test::makeLevel(bas, kNiveauBanque01, 60));
        // Bank 00 as a save after drops of tagged files left it: UTF-8 as a whole.
        // A3 is left empty for the drops.
        banque00_ =
            bloc(0, niveau, QStringLiteral("Привет мир"), QStringLiteral("Łódź nocą"), true) +
            bloc(1, cyrillique_, QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("Сергей"), true) +
            bloc(3, niveau, QStringLiteral("Thé"), QStringLiteral("Un"), true);
        ecrire(docs_ + QStringLiteral("Bank/Banque_00.txt"), banque00_);
        ecrire(docs_ + QStringLiteral("Bank/Banque_LD_00.txt"),
               bloc(0, niveau, QStringLiteral("Ночь"), QStringLiteral("Świt"), false));
        ecrire(docs_ + QStringLiteral("Bank/Banque_01.txt"),
               bloc(0, bas, QStringLiteral("Autre"), QStringLiteral("Banque"), true));
        ASSERT_TRUE(regie_.bind(kRegie, 0));
        entree_ = portLibre();
        ecrire(docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[Cart_A]\r\nDevice=" + QByteArray::number(carte) + "\r\n" + entreeUdp(entree_) +
                   "[FrmListeDiffusion]\r\nStatus=1\r\n");
        // The playlist window stands beside the wall's first column.
        ecrire(docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin_Positions.ini"),
               "[FrmPos]\r\nFrmListeDiffusion_Left=15000\r\nFrmListeDiffusion_Top=1500\r\n");
        lancerSurJack(programme_, home_.path());
        ASSERT_TRUE(programme_.waitForStarted(borne(10000)));
    }

    void TearDown() override
    {
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(borne(5000));
        }
    }

    void ordre(const QByteArray& texte) { regie_.writeDatagram(texte, kProgramme, entree_); }

    // The loudest sample of a short recording of the card.
    float crete() { return lecteur_.record(jack_test::kRate / 20) ? lecteur_.peak(0) : 0.0f; }

    // Orders the cart to play, the order given again each second until the card carries a level
    // between the bounds; false when it never did within ms.
    bool jouer(const QByteArray& cart, float bas, float haut, int ms)
    {
        return redire([&] { ordre("<Do:Play><Cart:" + cart + ">"); },
                      [&] {
                          const float c = crete();
                          return c > bas && c < haut;
                      },
                      ms);
    }

    // Stops the cart, the order given again each second until the card is silent.
    bool arreter(const QByteArray& cart)
    {
        return redire([&] { ordre("<Do:Stop><Cart:" + cart + ">"); }, [&] { return crete() < kSeuilEntendu; },
                      20000);
    }

    // Changes the bank from the network, the order given again until its A1 plays at its level
    // (bank 00 or bank 01), then stops A1 again.
    bool changerBanque(int banque)
    {
        const bool banque00 = banque == 0;
        const bool change = attendre(
            [&] {
                ordre("<Do:Change><Cart:A1><Bank:" + QByteArray::number(banque + 1) + ">");
                return jouer("A1", banque00 ? kSeuilBanque00 : kSeuilEntendu,
                             banque00 ? 1.0f : kSeuilBanque00, 3000) &&
                       arreter("A1");
            },
            60000);
        return change;
    }

    // The windows of the program on the display, and how many of them are the wall or the
    // playlist: any other is a box.
    struct Fenetres {
        int toutes = 0;
        int mur = 0;
        int liste = 0;
        QList<qulonglong> boites;
    };
    Fenetres fenetres() const
    {
        Fenetres f;
        const QList<qulonglong> toutes = fenetresDe(programme_.processId(), QStringLiteral("."));
        const QList<qulonglong> mur = fenetresDe(programme_.processId(), kLegendeMur);
        f.toutes = static_cast<int>(toutes.size());
        f.liste = static_cast<int>(fenetresDe(programme_.processId(), kLegendeListe).size());
        for (const qulonglong id : mur) {
            const QRect r = geometrie(id);
            if (r.width() <= 800 && r.height() <= 400)
                f.boites << id;
            else
                ++f.mur;
        }
        return f;
    }

    // Waits for the wall and the playlist window; true when they are the program's only windows.
    bool murEtListeSeulement()
    {
        attendre(
            [&] {
                const Fenetres f = fenetres();
                return f.mur == 1 && f.liste == 1;
            },
            20000);
        const Fenetres f = fenetres();
        return f.mur == 1 && f.liste == 1 && f.toutes == 2;
    }

    QString journal() const { return QString::fromLatin1(lireJournal(docs_)); }
    int compter(const QString& morceau) const { return static_cast<int>(journal().count(morceau)); }

    // SIGTERM ends the program in order; its trace log is then written whole.
    void terminer()
    {
        signaler(programme_.processId(), SIGTERM);
        ASSERT_TRUE(programme_.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
        EXPECT_EQ(programme_.exitCode(), 0);
    }

    QTemporaryDir home_;
    const QString docs_ = documents(home_.path());
    jack_test::JackReader lecteur_;
    QString cyrillique_;
    QByteArray banque00_;
    QUdpSocket regie_;
    quint16 entree_ = 0;
    QProcess programme_;
};

// Started unattended: an order sent from the start on is heard as soon as the start-up ends, with
// no box on the display; so after two changes of bank that load bank 00 and its playlist again. The
// Cyrillic-named file plays. The trace tells of each cart and slot at each load; the file comes
// back byte for byte.
TEST_F(TextesUtf8, AStartOnSuchABankTakesOrdersAtOnceAndNoLoadShowsABox)
{
    ASSERT_TRUE(lecteur_.listenToPlayback() || attendre([&] { return lecteur_.listenToPlayback(); }, 30000))
        << "the program never fed the sound card";
    ASSERT_TRUE(jouer("A1", kSeuilBanque00, 1.0f, 60000))
        << "A1 was never heard: the start-up holds the orders\n"
        << journal().right(3000).toStdString();
    EXPECT_TRUE(murEtListeSeulement()) << "a box at the start: " << fenetres().boites.size();
    ASSERT_TRUE(arreter("A1"));

    ASSERT_TRUE(changerBanque(1)) << "bank 01 never came\n" << journal().right(3000).toStdString();
    ASSERT_TRUE(changerBanque(0)) << "bank 00 never came again";
    // The Cyrillic-named file of A2 plays, and still no box stands.
    ASSERT_TRUE(jouer("A2", kSeuilBanque00, 1.0f, 20000));
    EXPECT_TRUE(murEtListeSeulement()) << "a box at the reload: " << fenetres().boites.size();
    ASSERT_TRUE(arreter("A2"));

    terminer();
    const QString texte = journal();
    for (const QString& ligne :
         {QStringLiteral("Warning: Bank 00: A1: a title has characters a Windows-1252 bank file cannot hold: "
                         "the bank keeps it in a UTF-8 line |Text: "),
          QStringLiteral("Warning: Bank 00: A2: the file name has characters a Windows-1252 bank file cannot "
                         "hold: the bank keeps it in a UTF-8 line |File: "),
          QStringLiteral("Warning: Bank 00: A2: a title has characters"),
          QStringLiteral("Warning: Playlist 00: A1: a title has characters")})
        EXPECT_EQ(texte.count(ligne), 2) << ligne.toStdString() << "\n" << texte.right(4000).toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("Warning: Bank 00: A4:")));
    QFile f(docs_ + QStringLiteral("Bank/Banque_00.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), banque00_);
}

// A file whose tags give a Cyrillic title, dragged from outside onto the empty A3: the operator is
// told once, by a notice that leaves the keyboard with the wall, and the studio's orders are
// acted while it stands; the reloads of the bank that follow show nothing more.
TEST_F(TextesUtf8, ADropOfATitleWindowsCannotShowIsToldOnceAndHoldsNoOrder)
{
    ASSERT_TRUE(lecteur_.listenToPlayback() || attendre([&] { return lecteur_.listenToPlayback(); }, 30000))
        << "the program never fed the sound card";
    ASSERT_TRUE(jouer("A1", kSeuilBanque00, 1.0f, 60000)) << "A1 was never heard";
    ASSERT_TRUE(attendreFinDemarrage(programme_));
    ASSERT_TRUE(arreter("A1"));
    const QString tags = home_.filePath(QStringLiteral("sons/Chanson.flac"));
    ASSERT_TRUE(sonTague(tags, kNiveauBanque00, QStringLiteral("Песня дня"), QStringLiteral("Łucja")));

    ASSERT_EQ(fenetres().mur, 1);
    const QRect murVu = murDe(programme_.processId(), kLegendeMur);
    ASSERT_FALSE(murVu.isEmpty());
    SourceDeFichier source(tags, murVu.topLeft() + QPoint(150, 444));
    ASSERT_TRUE(source.glisser()) << "the wall did not take the drop";

    ASSERT_TRUE(attendre([&] { return fenetres().boites.size() == 1; }, 30000)) << "no notice at the drop";
    const qulonglong avis = fenetres().boites.first();
    // The keyboard stays where it was: the notice does not take the focus.
    QProcess focus;
    focus.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    ASSERT_TRUE(focus.waitForFinished(borne(5000)));
    EXPECT_NE(focus.readAllStandardOutput().trimmed().toULongLong(), avis) << "the notice took the focus";
    // The dropped cart plays while the notice stands.
    ASSERT_TRUE(jouer("A3", kSeuilBanque00, 1.0f, 20000)) << "A3 was not heard with the notice up";
    EXPECT_EQ(fenetres().boites, QList<qulonglong>{avis});
    ASSERT_TRUE(arreter("A3"));

    // The bank, saved with the title, loaded again twice: nothing more is shown.
    ASSERT_TRUE(changerBanque(1));
    ASSERT_TRUE(changerBanque(0));
    ASSERT_TRUE(jouer("A3", kSeuilBanque00, 1.0f, 20000)) << "A3 did not come back with its bank";
    EXPECT_EQ(fenetres().boites, QList<qulonglong>{avis});
    ASSERT_TRUE(arreter("A3"));

    terminer();
    const QString texte = journal();
    EXPECT_EQ(
        texte.count(QStringLiteral("Warning: A3: a title has characters a Windows-1252 bank file cannot "
                                   "hold: the bank keeps it in a UTF-8 line |Text: ")),
        1)
        << texte.right(4000).toStdString();
    EXPECT_EQ(texte.count(QStringLiteral("Warning: Bank 00: A3: a title has characters")), 1);
}

}  // namespace
