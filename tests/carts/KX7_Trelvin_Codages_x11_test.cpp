// The real program on the Xvfb display and the JACK fixture server, on banks of both encodings as
// stations keep them: a bank written in UTF-8 whose only foreign letters are Latin Extended (its
// A1 names "Gdańsk.wav"), and a bank a Windows station wrote in Windows-1252 ("Café – Live" is
// E9 96) on which the operator drops a file whose tags bring a Polish title, then quits.
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "common/TextFile.h"
#include "common/Win1252.h"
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

constexpr float kNiveau = 0.5f;
constexpr float kSeuil = 0.35f;
constexpr float kSeuilEntendu = 0.05f;

const QString kLegendeMur = QStringLiteral("^Veltaro: Trelvin");

// A cart block with its toggles, as the program writes it, each line in the encoding given.
QByteArray bloc(int numero,
                const QString& son,
                const QString& titre,
                const QString& artiste,
                bool windows1252)
{
    const QString texte = texteCart(numero, son, titre, artiste, true);
    return windows1252 ? Win1252::encode(texte) : texte.toUtf8();
}

class Codages : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(lecteur_.open("kx7codages", 1)) << "the JACK fixture server is not reachable";
        const int carte = jack_test::carteSon();
        player::useBackend(player::Backend::Null);
        ASSERT_GE(carte, 0) << "no sound card among the output devices";
        ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("sons"))));
        ASSERT_TRUE(regie_.bind(kRegie, 0));
        entree_ = portLibre();
        ecrire(docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[Cart_A]\r\nDevice=" + QByteArray::number(carte) + "\r\n" + entreeUdp(entree_));
    }

    void TearDown() override
    {
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(borne(5000));
        }
    }

    void demarrer(const QByteArray& banque)
    {
        ecrire(docs_ + QStringLiteral("Bank/Banque_00.txt"), banque);
        relancer();
    }

    // Starts the program on the bank its last run saved.
    void relancer()
    {
        lancerSurJack(programme_, home_.path());
        ASSERT_TRUE(programme_.waitForStarted(borne(10000)));
        ASSERT_TRUE(lecteur_.listenToPlayback() ||
                    attendre([&] { return lecteur_.listenToPlayback(); }, 30000))
            << "the program never fed the sound card";
    }

    bool jouer(const QByteArray& cart, int ms)
    {
        return jouerCart(regie_, entree_, lecteur_, cart, kSeuil, ms);
    }
    bool arreter(const QByteArray& cart)
    {
        return arreterCart(regie_, entree_, lecteur_, cart, kSeuilEntendu);
    }

    QString journal() const { return QString::fromLatin1(lireJournal(docs_)); }

    void terminer()
    {
        signaler(programme_.processId(), SIGTERM);
        ASSERT_TRUE(programme_.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
        EXPECT_EQ(programme_.exitCode(), 0);
    }

    // Starts the program on the bank and hears its A1 (the file that names it in the message), then
    // a file whose tags give that title and artist is dropped on the empty A3 and heard there, and
    // the program quits.
    void deposerPuisQuitter(const QByteArray& banque,
                            const char* a1,
                            const QString& titre,
                            const QString& artiste)
    {
        demarrer(banque);
        ASSERT_TRUE(jouer("A1", 60000)) << "A1 (" << a1 << ") was never heard\n"
                                        << journal().right(3000).toStdString();
        ASSERT_TRUE(attendreFinDemarrage(programme_));
        ASSERT_TRUE(arreter("A1"));

        const QString tags = home_.filePath(QStringLiteral("sons/Chanson.flac"));
        ASSERT_TRUE(sonTague(tags, kNiveau, titre, artiste));
        const QRect mur = murDe(programme_.processId(), kLegendeMur);
        ASSERT_FALSE(mur.isEmpty());
        SourceDeFichier source(tags, mur.topLeft() + QPoint(150, 444));
        ASSERT_TRUE(source.glisser()) << "the wall did not take the drop";
        ASSERT_TRUE(jouer("A3", 20000)) << "the dropped file was not heard on A3";
        ASSERT_TRUE(arreter("A3"));
        terminer();
    }

    QTemporaryDir home_;
    const QString docs_ = documents(home_.path());
    jack_test::JackReader lecteur_;
    QUdpSocket regie_;
    quint16 entree_ = 0;
    QProcess programme_;
};

// A bank in UTF-8 whose A1 names "Gdańsk.wav", its titles Romanian and Turkish: A1 plays, and the
// bank the program saves at its quit is the one it read, byte for byte.
TEST_F(Codages, AUtf8BankOfLatinExtendedNamesPlaysItsCarts)
{
    const QString gdansk = home_.filePath(QStringLiteral("sons/Gdańsk.wav"));
    ASSERT_TRUE(player_test::makeLevel(gdansk, kNiveau, 60));
    const QByteArray banque = bloc(0, gdansk, QStringLiteral("București"), QStringLiteral("Kırmızı"), false) +
                              bloc(1, gdansk, QStringLiteral("İstanbul"), QStringLiteral("Gdańsk"), false);
    demarrer(banque);
    ASSERT_TRUE(jouer("A1", 60000)) << "A1 (Gdańsk.wav) was never heard\n"
                                    << journal().right(3000).toStdString();
    ASSERT_TRUE(arreter("A1"));
    terminer();
    QFile f(docs_ + QStringLiteral("Bank/Banque_00.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), banque);
}

// A Windows-1252 bank takes a dropped file whose tags give the title "Gdańsk" on A3; the program
// quits. Every line of A1 and A2 keeps its Windows-1252 bytes, no mark is added, and the new title
// is the one UTF-8 line.
TEST_F(Codages, ADropOnAWindows1252BankKeepsTheBytesOfTheOtherLines)
{
    const QString niveau = home_.filePath(QStringLiteral("sons/Café – Live.wav"));
    ASSERT_TRUE(player_test::makeLevel(niveau, kNiveau, 60));
    const QByteArray a1 = bloc(0, niveau, QStringLiteral("Café – Live"), QStringLiteral("Zoé"), true);
    const QByteArray a2 = bloc(1, niveau, QStringLiteral("OCH SÅ…"), QStringLiteral("BJÖRN™"), true);
    ASSERT_TRUE(a1.contains("Caf\xE9 \x96 Live"));
    ASSERT_NO_FATAL_FAILURE(
        deposerPuisQuitter(a1 + a2, "Café – Live.wav", QStringLiteral("Gdańsk"), QStringLiteral("Zbigniew")));

    QFile f(docs_ + QStringLiteral("Bank/Banque_00.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sauvee = f.readAll();
    EXPECT_TRUE(sauvee.startsWith(a1 + a2)) << sauvee.left(400).toStdString();
    EXPECT_TRUE(sauvee.contains("\r\n02:SongLib=Gda\xC5\x84sk\r\n")) << sauvee.toStdString();
    QStringList lignes;
    ASSERT_TRUE(TextFile::readLines(docs_ + QStringLiteral("Bank/Banque_00.txt"), lignes));
    EXPECT_TRUE(lignes.contains(QStringLiteral("01:SongLib=OCH SÅ…")));
    EXPECT_TRUE(lignes.contains(QStringLiteral("02:SongLib=Gdańsk")));
}

// A Windows-1252 bank whose A1 names "CAFÉ–LIVE.wav" (the dash glued to É: C9 96, "CAFɖLIVE" in
// UTF-8) and is titled "MALMÖ—": A1 is heard. A file whose tags give the title "SENİ", dropped on
// A3, is saved at the quit; at the next start A3 still plays it, its title reads "SENİ" (C4 B0,
// never "SENÄ°"), so does its artist "JEŻ", and the station's lines keep their bytes and their
// reading ("PÅ»").
TEST_F(Codages, AStationsSignsAndTheProgramsOwnTitlesReadBackInAWindows1252Bank)
{
    const QString cafe = home_.filePath(QStringLiteral("sons/CAFÉ–LIVE.wav"));
    ASSERT_TRUE(player_test::makeLevel(cafe, kNiveau, 60));
    const QByteArray a1 = bloc(0, cafe, QStringLiteral("MALMÖ—"), QStringLiteral("TROMSØ½"), true);
    const QByteArray a2 = bloc(1, cafe, QStringLiteral("Café – Live"), QStringLiteral("PÅ»"), true);
    ASSERT_TRUE(a1.contains("CAF\xC9\x96LIVE"));
    ASSERT_NO_FATAL_FAILURE(
        deposerPuisQuitter(a1 + a2, "CAFÉ–LIVE.wav", QStringLiteral("SENİ"), QStringLiteral("JEŻ")));

    relancer();
    ASSERT_TRUE(attendreFinDemarrage(programme_));
    ASSERT_TRUE(jouer("A3", 30000)) << "A3 was not heard after the restart\n"
                                    << journal().right(3000).toStdString();
    ASSERT_TRUE(arreter("A3"));
    terminer();

    QFile f(docs_ + QStringLiteral("Bank/Banque_00.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sauvee = f.readAll();
    EXPECT_TRUE(sauvee.startsWith(a1 + a2)) << sauvee.left(400).toStdString();
    EXPECT_TRUE(sauvee.contains("\r\n02:SongLib=SEN\xC4\xB0\r\n")) << sauvee.toStdString();
    EXPECT_FALSE(sauvee.startsWith("\xEF\xBB\xBF"));
    QStringList lignes;
    ASSERT_TRUE(TextFile::readLines(docs_ + QStringLiteral("Bank/Banque_00.txt"), lignes));
    EXPECT_TRUE(lignes.contains(QStringLiteral("00:SongLib=MALMÖ—")));
    EXPECT_TRUE(lignes.contains(QStringLiteral("01:ArtistLib=PÅ»")));
    EXPECT_TRUE(lignes.contains(QStringLiteral("02:SongLib=SENİ")));
    // "JEŻ" in UTF-8 would read "JEÅ»" here: a joiner that does nothing keeps it UTF-8, and the
    // name reads back as it was written, letter for letter.
    EXPECT_TRUE(sauvee.contains("\r\n02:ArtistLib=JE\xC5\xBB\xCD\x8F\r\n")) << sauvee.toStdString();
    EXPECT_TRUE(lignes.contains(QStringLiteral("02:ArtistLib=JEŻ")));
}

}  // namespace
