// The real program on the Xvfb display and the JACK fixture server, every touch of the files of some
// carts, playlist slots and of the editor's sound (open, stat, existence check, seek, read, every
// demuxer and decoder call, the Ogg page walk of a chain, the reads of an MP3's tags, the reads of a
// cover picture) made to take a long while by the fault the player layer lets tests inject
// (KX7_TEST_FFMPEG_LENTEUR). Whatever path touches those files (a start, a start deep into a sound, a
// Stop and the Play after it, a seek from the waveform, a chain of 300 parts, the editor opening on a
// slow chain and closing, a drop of a slow file, a change of bank to carts with covers, one to carts
// and a playlist slot with waveform files or whose sounds are gone), each order of the studio network
// to the carts whose files read at once sounds within 100 ms on the sound card. And a quit ends within
// moments whatever the files do, with the last bank written.
#include <csignal>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>

#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"
#include "support/Xdotool.h"

#include "StudioLent.h"
#include "StudioReel.h"

using namespace ProgrammeReel;

namespace {

// What every touch of a slow file waits once the fault is on.
constexpr int kLenteurMs = 400;
// The part of the path of the slow files.
constexpr char kLents[] = "/lent_";
// The level of the carts the timed orders play (A1, A2); the slow carts play lower, below the level
// heard.
constexpr float kNiveauA = 0.1f;
constexpr float kNiveauLent = 0.02f;
// The parts of the slow chain.
constexpr int kParties = 300;

const QString kLegendeMur = QStringLiteral("^Veltaro: Trelvin");

class ToucheFichiers : public studio_lent::Studio {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(preparer("kx7touches"));
        ASSERT_TRUE(studio_lent::sonConstant(son(QStringLiteral("vite_a.flac")), kNiveauA));
        ASSERT_TRUE(studio_lent::sonConstant(son(QStringLiteral("lent_son.flac")), kNiveauLent));
        // An MP3 behind an ID3 tag, whose size the opening reads.
        ASSERT_TRUE(player_test::makeMedia(
            son(QStringLiteral("lent_tags.mp3")),
            QStringLiteral("aevalsrc=exprs='%1|%1':s=48000:d=60").arg(kNiveauLent),
            {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-metadata"),
             QStringLiteral("title=Lent"), QStringLiteral("-id3v2_version"), QStringLiteral("3")}));
        const QString partie = home_.filePath(QStringLiteral("partie.opus"));
        ASSERT_TRUE(player_test::makeMedia(
            partie, QStringLiteral("aevalsrc=exprs='%1|%1':s=48000:d=1").arg(kNiveauLent),
            {QStringLiteral("-c:a"), QStringLiteral("libopus")}));
        ASSERT_TRUE(player_test::makeLongChain(son(QStringLiteral("lent_chaine.opus")), partie, kParties));

        // A1, A2: the timed carts; A3 the slow chain, for the editor; B1 a slow sound, B2 the same
        // started deep into it at its intro, B3 the slow chain, B4 the MP3 behind its tags. Bank 01
        // holds the same; the playlist of bank 00 holds the slow sounds.
        QByteArray profond = bloc(7, QStringLiteral("lent_son.flac"));
        profond.insert(profond.indexOf("07:Fin=1"), "07:IntroPosition=40000\r\n07:BtnIntro=1\r\n");
        const QByteArray banque =
            bloc(0, QStringLiteral("vite_a.flac")) + bloc(1, QStringLiteral("vite_a.flac")) +
            bloc(2, QStringLiteral("lent_chaine.opus")) + bloc(6, QStringLiteral("lent_son.flac")) + profond +
            bloc(8, QStringLiteral("lent_chaine.opus")) + bloc(9, QStringLiteral("lent_tags.mp3"));
        ecrire(banques() + QStringLiteral("Banque_00.txt"), banque);
        // Bank 01's carts show covers whose files are slow as well, one each.
        QByteArray avecPochettes = banque;
        for (const int cart : {0, 1, 2, 6, 7, 8, 9}) {
            const QString pochette = son(QStringLiteral("lent_pochette%1.jpg").arg(cart));
            QImage image(64, 64, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            ASSERT_TRUE(image.save(pochette, "JPG"));
            const QByteArray n = QByteArray::number(cart).rightJustified(2, '0') + ":";
            avecPochettes.insert(avecPochettes.indexOf(n + "Fin=1"),
                                 n + "File.SoundImage=" + pochette.toUtf8() + "\r\n");
        }
        ecrire(banques() + QStringLiteral("Banque_01.txt"), avecPochettes);
        // Bank 02 holds bank 00's carts with bank 01's covers, its slow ones naming waveform files (an
        // energy file, else a picture) as slow, which are not there; right after A1 and A2, C1 to D6
        // name slow sounds that are gone, whose load only looks for them. Its playlist's slot holds a
        // slow sound that is gone.
        QByteArray banque02 = avecPochettes;
        for (const int cart : {2, 6, 7, 8, 9})
            banque02 = avecGraphe(banque02, cart);
        QByteArray absents;
        for (int cart = 12; cart < 24; ++cart)
            absents += bloc(cart, QStringLiteral("lent_absent%1.flac").arg(cart));
        banque02.insert(banque02.indexOf("02:File.Sound="), absents);
        ecrire(banques() + QStringLiteral("Banque_02.txt"), banque02);
        const QByteArray liste =
            bloc(0, QStringLiteral("lent_son.flac")) + bloc(1, QStringLiteral("lent_tags.mp3"));
        ecrire(banques() + QStringLiteral("Banque_LD_00.txt"), liste);
        ecrire(banques() + QStringLiteral("Banque_LD_02.txt"),
               bloc(0, QStringLiteral("lent_absent_liste.flac")));
        // The file dropped on A4, empty in bank 00.
        ASSERT_TRUE(studio_lent::sonConstant(son(QStringLiteral("lent_depose.flac")), kNiveauLent));
        // The playlist open, a left click on a cart's number opens the editor on its sound.
        ecrire(reglages(),
               "[FrmListeDiffusion]\r\nStatus=1\r\n[BtnNoCartouche]\r\nAction_0=0\r\n[Banque]\r\nLast=0\r\n" +
                   entreeUdp(entree_));
        ASSERT_TRUE(studio_lent::lancer(programme_, home_.path(), QStringLiteral("xcb"), lenteur_));
        ASSERT_TRUE(attendre([&] { return lecteur_.listenToPlayback(); }, 60000))
            << "the program never fed the sound card\n"
            << journal();
        ASSERT_TRUE(entendreUneFois("A1")) << "A1 never sounded\n" << journal();
        ASSERT_TRUE(attendreFinDemarrage(programme_)) << journal();
    }

    // The fault on from now on. Not before the start's end: a start that walked the whole chain at
    // that pace would take minutes.
    void ralentir() { Studio::ralentir(kLenteurMs, kLents); }

    QString son(const QString& nom) const { return home_.filePath(QStringLiteral("sons/") + nom); }
    QString banques() const { return docs_ + QStringLiteral("Bank/"); }
    QString reglages() const { return docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"); }
    QByteArray bloc(int cart, const QString& nom) const { return studio_lent::bloc(cart, son(nom), nom); }

    // The block of the cart in the lines, naming the waveform files of its number as slow files.
    QByteArray avecGraphe(QByteArray lignes, int cart) const
    {
        const QByteArray n = QByteArray::number(cart).rightJustified(2, '0') + ":";
        const QByteArray base = son(QStringLiteral("lent_graphe%1").arg(cart)).toUtf8();
        return lignes.insert(lignes.indexOf(n + "Fin=1"), n + "File.Spectre=" + base + ".gpx\r\n" + n +
                                                              "File.SpectreBMP=" + base + ".bmp\r\n");
    }

    // The program's other windows (the playlist stands over the wall) moved aside.
    void ecarterFenetres()
    {
        for (const qulonglong id : fenetresHorsMur(programme_))
            xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(id),
                     QStringLiteral("1200"), QStringLiteral("0")});
    }

    // Left clicks on the number of a cart of the first column (0 for A1) as the wall is laid out at
    // start, until the editor shows, captioned with that cart (a click that only gives the wall the
    // focus is given again); false when it never did. Seen on the screen, not in the log: the
    // program writes its log by batches of lines, and a program quiet after the opening keeps the
    // opening's lines until the next batch, for as long as it stays quiet.
    bool ouvrirEditeur(int cart)
    {
        ecarterFenetres();
        const QString legende = QStringLiteral("^Cartouche A%1 : ").arg(cart + 1);
        return redire(
            [&] {
                xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                         QString::number(ProgrammeReel::murDe(programme_.processId()))});
                cliquer(murDe(programme_.processId(), kLegendeMur).topLeft() + QPoint(30, 98 + 156 * cart));
            },
            [&] { return !fenetresDe(programme_.processId(), legende).isEmpty(); }, 20000);
    }

    // A double click on the waveform of a cart of the second column (0 for B1), which stops it and
    // plays it again from that place, as an operator seeks in a sound; false when the wall never
    // took it.
    bool chercherDansLaCourbe(int cart)
    {
        return redire(
            [&] {
                xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                         QString::number(ProgrammeReel::murDe(programme_.processId()))});
                const QPoint p =
                    murDe(programme_.processId(), kLegendeMur).topLeft() + QPoint(536, 98 + 156 * cart);
                xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
            },
            [&] { return journalTient("PictureBMPCartouche_DblClick"); }, 20000);
    }

    QList<qulonglong> editeurs() const
    {
        return fenetresDe(programme_.processId(), QStringLiteral("^Cartouche "));
    }

    // The log, written whole by the quit, holds the editor's load of the sound.
    bool editeurACharge(const QString& nom) const
    {
        return lireJournal(docs_).contains(("Editor: LoadSound: " + son(nom) + " |Sub: ").toUtf8());
    }

    // Ends the program by SIGTERM; the milliseconds it took to end (-1: it did not within bound).
    qint64 terminer(int bound)
    {
        QElapsedTimer t;
        t.start();
        signaler(programme_.processId(), SIGTERM);
        return programme_.waitForFinished(bound) ? t.elapsed() : -1;
    }

    QString derniereBanque() const
    {
        QFile f(reglages());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& ligne : f.readAll().split('\n'))
            if (ligne.startsWith("Last="))
                return QString::fromLatin1(ligne.mid(5).trimmed());
        return {};
    }
};

}  // namespace

// Each path that touches a slow file, then A1 and A2 timed: every Play sounds within 100 ms.
TEST_F(ToucheFichiers, OrdersAreActedAtOnceWhateverPathTouchesASlowFile)
{
    struct Chemin {
        const char* nom;
        std::function<void()> faire;
    };
    const Chemin chemins[] = {
        {"a start", [&] { ordre("Play", "B1"); }},
        {"a start deep into the sound", [&] { ordre("Play", "B2"); }},
        {"a Stop and the Play after it",
         [&] {
             ordre("Stop", "B1");
             ordre("Play", "B1");
         }},
        {"a seek in a playing sound (a double click on its waveform)",
         [&] {
             ordre("Play", "B1");
             EXPECT_TRUE(chercherDansLaCourbe(0)) << "the wall never took the double click";
         }},
        {"a chain of 300 parts", [&] { ordre("Play", "B3"); }},
        {"an MP3 behind its tags", [&] { ordre("Play", "B4"); }},
        {"the editor opening on the chain",
         [&] { EXPECT_TRUE(ouvrirEditeur(2)) << "the editor never opened"; }},
        {"the editor closing",
         [&] {
             for (const qulonglong id : editeurs())
                 xdotool({QStringLiteral("windowclose"), QString::number(id)});
         }},
        {"a drop of a slow file on an empty cart",
         [&] {
             ecarterFenetres();
             // A4: the first column, fourth row of the wall as it is laid out at start.
             SourceDeFichier source(
                 son(QStringLiteral("lent_depose.flac")),
                 murDe(programme_.processId(), kLegendeMur).topLeft() + QPoint(188, 168 + 156 * 3));
             EXPECT_TRUE(source.glisser()) << "the wall did not take the drop";
         }},
        {"a change of bank", [&] { ordre("<Do:Change><Cart:A1><Bank:2>"); }},
    };
    ralentir();
    for (const Chemin& c : chemins) {
        SCOPED_TRACE(c.nom);
        c.faire();
        // The slow carts still sound below the level heard.
        EXPECT_LE(pireDepart(4, kEntendu), kActe) << "an order was held\n" << journal();
        ASSERT_EQ(programme_.state(), QProcess::Running) << journal();
    }
}

// A change of bank to carts and a playlist slot whose slow sounds are gone (their load only looks
// for them), its other slow carts naming slow waveform files that are not there: every Play timed
// from A2's load on, while the carts whose sounds are gone are looked for, sounds within 100 ms.
TEST_F(ToucheFichiers, OrdersAreActedAtOnceWhileABankLooksForSlowFiles)
{
    ralentir();
    const auto charges = [&] {
        return lireJournal(docs_).count("vite_a.flac |Sub: Frm_Main:ChargerCartouche:");
    };
    const qsizetype avant = charges();
    ordre("<Do:Change><Cart:A1><Bank:3>");
    ASSERT_TRUE(attendre([&] { return charges() >= avant + 2; }, 20000)) << "bank 02 never loaded A1 and A2\n"
                                                                         << journal();
    EXPECT_LE(pireDepart(4, kEntendu), kActe) << "an order was held\n" << journal();
    ASSERT_EQ(programme_.state(), QProcess::Running) << journal();
}

// A click on a cart's number while a change of bank to a playlist of slow slots still loads them:
// the editor opens on the cart's sound, the load of the bank going on around it.
TEST_F(ToucheFichiers, TheEditorOpensWhileABankLoadsItsSlowPlaylist)
{
    ralentir();
    const auto charges = [&] {
        return lireJournal(docs_).count("vite_a.flac |Sub: Frm_Main:ChargerCartouche:");
    };
    const qsizetype avant = charges();
    // Bank 00 again, its playlist's slots slow.
    ordre("<Do:Change><Cart:A1><Bank:1>");
    ASSERT_TRUE(attendre([&] { return charges() >= avant + 2; }, 20000)) << "bank 00 never loaded A1 and A2\n"
                                                                         << journal();
    EXPECT_TRUE(ouvrirEditeur(0)) << "the editor never opened\n" << journal();
    ASSERT_GE(terminer(borne(15000)), 0) << "the quit never ended\n" << journal();
    EXPECT_TRUE(editeurACharge(QStringLiteral("vite_a.flac"))) << journal();
}

// A quit by SIGTERM while slow files are read (carts playing from them, the playlist and the editor
// on them): the program ends within 3 s, the bank changed to written as the last one.
TEST_F(ToucheFichiers, AQuitEndsWithinMomentsWhateverTheFilesDo)
{
    ordre("<Do:Change><Cart:A1><Bank:2>");
    ASSERT_TRUE(attendre([&] { return journalTient("UDP: Receipt: <Do:Change>"); }, 10000)) << journal();
    ASSERT_TRUE(entendreUneFois("A2")) << "bank 01 never answered\n" << journal();
    // Its carts loaded (the files still read at once), the files turn slow.
    laisser(3000);
    ralentir();
    ASSERT_TRUE(ouvrirEditeur(2)) << "the editor never opened\n" << journal();
    for (const char* cart : {"B1", "B2", "B3", "B4"})
        ordre("Play", cart);
    laisser(1000);
    const qint64 ms = terminer(borne(15000));
    ASSERT_GE(ms, 0) << "the quit never ended\n" << journal();
    EXPECT_LE(ms, borne(3000)) << "the quit took " << ms << " ms\n" << journal();
    EXPECT_EQ(derniereBanque(), QStringLiteral("1")) << journal();
    EXPECT_TRUE(editeurACharge(QStringLiteral("lent_chaine.opus"))) << journal();
}
