// The database call entry: the retry table on a scripted client and a fake clock, repositioning
// after status 7, the refusals (file not open, station out of range), failing client calls, the
// history, the key-length trace and the repairs of artist and title records.
#include <deque>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include "SuiteDemo.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Win1252.h"
#include "database/EnregistrementsBTR.h"
#include "network/Frm_MainBis.h"
#include "support/BoxScript.h"

using namespace Lib_Data_Pervasive;

namespace {

// One call as the client saw it.
struct Appel {
    int16_t op = 0;
    int16_t cle = 0;
    // The whole key buffer, so that the padding behind the key can be checked too.
    // EachScanKeepsItsOwnCursor puts the first byte of the position block here instead.
    QByteArray tamponCle;
    int32_t longueur = 0;
    int64_t horloge = 0;
};

// No file is opened here: the open flags are set by hand and a scripted client answers. It notes
// each call in appels_, lets remplir_ fill the buffers as a real read would, then gives the next
// status from statuts_. A test sets the script, calls appeler and looks at the status, the calls
// made and the key that came back.
class EntreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReinitialiserEtat();
        Lib_Data_Pervasive_2::InitGeneralData();
        PbBQuitterApplication = false;
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        horloge_ = 1'000'000;
        // Every reading of the clock moves it on, so that waits end after a few passes.
        Lib_Systeme::SetClockSource([this] { return horloge_ += 50; });
        SetClientBTR([this](int16_t op, std::span<uint8_t, Btrieve::PositionBlockSize>,
                            std::span<uint8_t> donnees, int32_t& longueur, std::span<uint8_t> cle, int16_t,
                            int16_t noCle) -> int16_t {
            appels_.push_back({op, noCle,
                               QByteArray(reinterpret_cast<const char*>(cle.data()), qsizetype(cle.size())),
                               longueur, horloge_});
            if (remplir_)
                remplir_(op, donnees, cle);
            // An exhausted script answers success, so one attempt more than planned shows up as a
            // 0 where a test expects an error.
            if (statuts_.empty())
                return 0;
            const int16_t s = statuts_.front();
            statuts_.pop_front();
            return s;
        });
        ouvrirFictif(0, 1, 22);
        ouvrirFictif(0, 1, 20);
    }
    void TearDown() override
    {
        SetClientBTR({});
        Lib_Systeme::SetClockSource({});
        PbBQuitterApplication = false;
        ReinitialiserEtat();
    }
    // Does what the entry needs to take a file for open, without the client: the flag at -1 and
    // the record length from the schema.
    static void ouvrirFictif(int16_t base, int16_t station, int16_t fichier)
    {
        FichiersBTROuverts[size_t(base)][size_t(station)][size_t(fichier)] = -1;
        LongueursEnrBTR[size_t(fichier)] = LongueurEnregistrementSchema(fichier);
    }
    // The status is read from the global BtrStatus, and BTRieve rewrites the key in place. Taking
    // cle by value lets a literal be passed, and cle_ keeps what came back.
    int16_t appeler(int16_t op,
                    QString cle = QStringLiteral("00000001"),
                    int16_t fichier = 22,
                    int32_t station = 1,
                    int16_t noCle = 0)
    {
        BTRieve(0, op, cle, noCle, fichier, station, QStringLiteral("Test:Appel"));
        cle_ = cle;
        return BtrStatus;
    }
    QStringList traces() const { return Frm_MainBis::instance()->ListeLogTemp.lignes(); }

    int64_t horloge_ = 0;
    std::deque<int16_t> statuts_;
    std::vector<Appel> appels_;
    std::function<void(int16_t, std::span<uint8_t>, std::span<uint8_t>)> remplir_;
    QString cle_;
};

TEST_F(EntreeTest, RetryTable_StatusSequencesGiveTheirResultAttemptsAndPauses)
{
    struct Cas {
        const char* nom;
        std::vector<int16_t> statuts;
        int16_t attendu;
        size_t essais;
        int32_t pauseMin;  // least clock time between two attempts
    };
    // Statuses 4, 9 and 46 are final at the first answer. 80 is tried again after 500 and, after
    // eleven attempts, handed back without a box. 37, 92 and 84 are tried again after 1000. The
    // last row stays one failure below the point where a lock is reported.
    const std::vector<Cas> cas = {
        {"success", {0}, 0, 1, 0},
        {"not found ends at once", {4}, 4, 1, 0},
        {"end of file ends at once", {9}, 9, 1, 0},
        {"other status ends at once", {46}, 46, 1, 0},
        {"conflict clears", {80, 80, 0}, 0, 3, 500},
        {"conflict that persists is given back", std::vector<int16_t>(11, 80), 80, 11, 500},
        {"transaction status clears", {37, 92, 0}, 0, 3, 1000},
        {"lock clears after ten silent pauses", {84, 84, 84, 84, 84, 84, 84, 84, 84, 84, 0}, 0, 11, 1000},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        BoxScript boites;
        appels_.clear();
        statuts_.assign(c.statuts.begin(), c.statuts.end());
        EXPECT_EQ(appeler(kBtrGetEqual), c.attendu);
        ASSERT_EQ(appels_.size(), c.essais);
        for (size_t i = 1; i < appels_.size(); ++i)
            EXPECT_GE(appels_[i].horloge - appels_[i - 1].horloge, c.pauseMin);
        EXPECT_TRUE(boites.requests().empty());
        EXPECT_FALSE(PbBQuitterApplication);
    }
}

TEST_F(EntreeTest, PersistentLock_IsReportedFromTheEleventhFailure_RetryRetriesIgnoreGivesItBack)
{
    {
        BoxScript boites;
        boites.answer(Vb::vbRetry);
        boites.answer(Vb::vbIgnore);
        statuts_.assign(13, 85);
        EXPECT_EQ(appeler(kBtrGetEqual), 85);
        EXPECT_EQ(appels_.size(), 12u);  // ten silent, the eleventh reported and retried, the twelfth ignored
        ASSERT_EQ(boites.requests().size(), 2u);
        EXPECT_EQ(boites.requests()[0].style & 0xF, Vb::vbAbortRetryIgnore);
        EXPECT_FALSE(PbBQuitterApplication);
    }
    {
        BoxScript boites;
        boites.answer(Vb::vbRetry);
        appels_.clear();
        // 81 is treated like 84 and 85. Eleven failures lead to the one box, and the twelfth
        // attempt, made after Retry, gets the 0.
        statuts_.assign(11, 81);
        statuts_.push_back(0);
        EXPECT_EQ(appeler(kBtrGetEqual), 0);
        EXPECT_EQ(appels_.size(), 12u);
        EXPECT_EQ(boites.requests().size(), 1u);
    }
}

TEST_F(EntreeTest, PersistentLock_AbortRunsTheOrderlyShutdownAndReturnsTheStatus)
{
    // The shutdown's end is counted instead of ending the test program.
    int fins = 0;
    const Frm_Main::FinProcessus fin = Frm_Main::SetFinProcessus([&] { ++fins; });
    BoxScript boites;
    boites.answer(Vb::vbAbort);
    // More failures than the call can use up, so the lock does not clear by itself; the abort has
    // to stop the attempts at eleven.
    statuts_.assign(20, 84);
    EXPECT_EQ(appeler(kBtrGetEqual), 84);
    EXPECT_EQ(appels_.size(), 11u);
    EXPECT_TRUE(PbBQuitterApplication);
    EXPECT_EQ(fins, 1);
    EXPECT_EQ(traces().filter(QStringLiteral("Frm_Main: Form_Unload: Start")).size(), 1);
    Frm_Main::SetFinProcessus(fin);
    Frm_Main::ReinitialiserFermeture();
}

TEST_F(EntreeTest, RetryPauses_LetTheWindowEventsRun)
{
    bool evenement = false;
    // Queued, so the function runs only when the event loop is turned; a pause that merely blocked
    // would leave evenement false.
    QMetaObject::invokeMethod(
        qApp, [&] { evenement = true; }, Qt::QueuedConnection);
    bool vuPendantLaPause = false;
    remplir_ = [&](int16_t, std::span<uint8_t>, std::span<uint8_t>) {
        // The call in progress is already noted in appels_, so 2 means the second attempt. It
        // comes right after the one pause that status 84 causes, the place to see whether the
        // event ran meanwhile.
        if (appels_.size() == 2)
            vuPendantLaPause = evenement;
    };
    statuts_ = {84, 0};
    EXPECT_EQ(appeler(kBtrGetEqual), 0);
    EXPECT_TRUE(vuPendantLaPause);
}

TEST_F(EntreeTest, GetNextOnAnotherKey_RepositionsAndAnswersWithTheGetNextStatus)
{
    // In order: 7 for the Get Next, 0 for the Get Equal that sets the position on key 5, 0 for the
    // repeated Get Next. The caller sees the last one only.
    statuts_ = {7, 0, 0};
    EXPECT_EQ(appeler(kBtrGetNext, QStringLiteral("Titre A             "), 22, 1, 5), 0);
    ASSERT_EQ(appels_.size(), 3u);
    EXPECT_EQ(appels_[0].op, kBtrGetNext);
    EXPECT_EQ(appels_[1].op, kBtrGetEqual);
    EXPECT_EQ(appels_[2].op, kBtrGetNext);
    EXPECT_EQ(appels_[2].cle, 5);

    // Repositioning that fails is reported; Ignore gives status 7 back.
    BoxScript boites;
    boites.answer(Vb::vbIgnore);
    appels_.clear();
    statuts_ = {7, 4};
    EXPECT_EQ(appeler(kBtrGetNext, QStringLiteral("Titre A             "), 22, 1, 5), 7);
    EXPECT_EQ(boites.requests().size(), 1u);
}

TEST_F(EntreeTest, EachScanKeepsItsOwnCursor)
{
    // The client hands back a block that names the key it was set on; a Get Next must continue
    // from the block of its own key even when another key was read in between.
    SetClientBTR([this](int16_t op, std::span<uint8_t, Btrieve::PositionBlockSize> bloc, std::span<uint8_t>,
                        int32_t&, std::span<uint8_t>, int16_t, int16_t noCle) -> int16_t {
        appels_.push_back({op, noCle, QByteArray(reinterpret_cast<const char*>(bloc.data()), 1), 0, 0});
        if (op != kBtrGetNext)
            bloc[0] = static_cast<uint8_t>('0' + noCle);
        // Status 7 is what a Get Next gets when the block was set on another key, as in the test
        // above. Any other operation stamps the block with its key number and succeeds.
        return op == kBtrGetNext && bloc[0] != static_cast<uint8_t>('0' + noCle) ? 7 : 0;
    });
    EXPECT_EQ(appeler(kBtrGetGreaterOrEqual, QString(20, QChar(0)), 22, 1, 5), 0);
    EXPECT_EQ(appeler(kBtrGetEqual, QStringLiteral("00000001"), 22, 1, 0), 0);
    appels_.clear();
    EXPECT_EQ(appeler(kBtrGetNext, QString(20, u'A'), 22, 1, 5), 0);
    // With one block shared by all keys, the read on key 0 would have left '0' in it; the Get Next
    // would get 7 and repositioning would add further calls.
    ASSERT_EQ(appels_.size(), 1u);
    EXPECT_EQ(appels_[0].tamponCle, QByteArray("5"));
}

TEST_F(EntreeTest, FailingClientCall_GivesANonZeroStatusAndLeavesTheBuffers)
{
    // The client spoils the data buffer before it throws. The record must still read AVANT001
    // afterwards, so nothing written by a call that did not return may reach EnrMorceau, and the
    // exception must not get out of BTRieve.
    SetClientBTR([](int16_t, std::span<uint8_t, Btrieve::PositionBlockSize>, std::span<uint8_t> donnees,
                    int32_t&, std::span<uint8_t>, int16_t, int16_t) -> int16_t {
        std::fill(donnees.begin(), donnees.end(), uint8_t('Z'));
        throw std::runtime_error("client gone");
    });
    EnrMorceau.Effacer();
    EnrMorceau.setCode(QStringLiteral("AVANT001"));
    EXPECT_NE(appeler(kBtrGetEqual), 0);
    EXPECT_EQ(EnrMorceau.Code(), QStringLiteral("AVANT001"));

    Btrieve::PositionBlock bloc = Btrieve::freshPositionBlock();
    int32_t longueur = 100;
    QString cle = QStringLiteral("X");
    EXPECT_NE(BTRieve_Reel(9, kBtrGetEqual, bloc, longueur, cle, 0), 0);  // a file without a buffer
}

TEST_F(EntreeTest, FileNotOpen_IsRefusedWithStatus20ToldOnceAndNeverEndsTheProgram)
{
    BoxScript boites;
    ouvrirFictif(0, 2, 31);  // open for another station only
    EXPECT_EQ(appeler(kBtrGetGreaterOrEqual, QStringLiteral("000000010000"), 31, 1), 20);
    EXPECT_EQ(appeler(kBtrGetGreaterOrEqual, QStringLiteral("000000010000"), 31, 1), 20);
    EXPECT_TRUE(appels_.empty());
    // Two refusals, one box: the operator is told once while the log gets a line each time. Lng is
    // 12, the length of the key as passed.
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_TRUE(boites.requests()[0].prompt.startsWith(QStringLiteral(
        "Fichier non ouvert: #: 31 NoCle: 0 Lng: 12 OP: 9\nKey:000000010000\n Sub: Test:Appel")));
    EXPECT_EQ(traces().filter(QStringLiteral("Fichier non ouvert")).size(), 2);
    EXPECT_FALSE(PbBQuitterApplication);
    EXPECT_TRUE(HistoriqueOperationsBTR[0][0].startsWith(QStringLiteral("S:00020 File:31")));
}

TEST_F(EntreeTest, StationOrBaseOutOfRange_IsRefusedNotClamped)
{
    // File 22 is open for station 1, so pulling 0 or -3 up to 1 would find an open file and reach
    // the client; the empty list of calls below rules that out.
    for (int32_t station : {0, -3, 21, 25}) {
        SCOPED_TRACE(station);
        EXPECT_EQ(appeler(kBtrGetEqual, QStringLiteral("00000001"), 22, station), 20);
    }
    QString cle = QStringLiteral("00000001");
    BTRieve(5, kBtrGetEqual, cle, 0, 22, 1, QStringLiteral("Test"));
    EXPECT_EQ(BtrStatus, 20);
    BTRieve(0, kBtrGetEqual, cle, 0, 71, 1, QStringLiteral("Test"));
    EXPECT_EQ(BtrStatus, 20);
    EXPECT_TRUE(appels_.empty());
    // The history shows the station as the caller gave it.
    EXPECT_TRUE(HistoriqueOperationsBTR[0][0].startsWith(QStringLiteral("S:00020 File:22 Station:25 ")));
}

TEST_F(EntreeTest, EmptyKey_GoesAsHundredBlanksAndComesBackSo)
{
    QString cle;
    BTRieve(0, kBtrGetEqual, cle, 0, 22, 1, QStringLiteral("Test"));
    ASSERT_EQ(appels_.size(), 1u);
    // The key buffer has 255 bytes: 100 blanks and 155 zero bytes behind them. The caller's string
    // is changed as well, so it is no longer empty if it is used for another call.
    EXPECT_EQ(appels_[0].tamponCle.size(), 255);
    EXPECT_EQ(appels_[0].tamponCle.left(100), QByteArray(100, ' '));
    EXPECT_EQ(appels_[0].tamponCle.mid(100), QByteArray(155, '\0'));
    EXPECT_EQ(cle, QString(100, u' '));
}

TEST_F(EntreeTest, KeyBuffer_TakesBackTheKeyOfTheRecordReadAtItsOwnLength)
{
    remplir_ = [](int16_t, std::span<uint8_t>, std::span<uint8_t> cle) {
        const QByteArray lu = Win1252::encode(QStringLiteral("00000042ÉTÉ"));
        std::copy(lu.begin(), lu.end(), cle.begin());
    };
    // Seven characters go out, so seven come back and the 2 of 00000042 is cut off. With eleven,
    // as in the next call, the whole value returns. Lengths in characters and bytes agree because
    // the code page uses one byte for each character.
    EXPECT_EQ(appeler(kBtrGetGreaterOrEqual, QStringLiteral("0000000")), 0);
    EXPECT_EQ(cle_, QStringLiteral("0000004"));
    EXPECT_EQ(appeler(kBtrGetGreaterOrEqual, QStringLiteral("00000000000")), 0);
    EXPECT_EQ(cle_, QStringLiteral("00000042ÉTÉ"));
}

TEST_F(EntreeTest, KeyBuffer_IsTheCodePageFormOfTheKeyAloneAfterALongerOne)
{
    // Outside the code page each character goes as one "?", a surrogate pair as one; nothing of
    // an earlier, longer key stays in the buffer.
    const QString courte = QStringLiteral("É€") + QChar(0x0416) + QString::fromUcs4(U"\U0001F3B5") +
                           QChar(0xD800) + QStringLiteral("a");
    EXPECT_EQ(appeler(kBtrGetEqual, QString(200, u'x')), 0);
    EXPECT_EQ(appeler(kBtrGetEqual, courte), 0);
    ASSERT_EQ(appels_.size(), 2u);
    // The key has seven UTF-16 units, since the surrogate pair takes two, but only six bytes in
    // the buffer: C9, 80, three question marks and a; 6 + 249 = 255. Reading back seven therefore
    // picks up one zero byte, the QChar(0) at the end below.
    EXPECT_EQ(appels_[1].tamponCle, QByteArray("\xC9\x80???a") + QByteArray(249, '\0'));
    // The text takes back the buffer's bytes over its own length.
    EXPECT_EQ(cle_, QStringLiteral("É€???a") + QChar(0));
}

TEST_F(EntreeTest, History_KeepsSixLinesMarkedWithTheirStatus)
{
    statuts_ = {4};
    QString cle;
    BTRieve(0, kBtrGetEqual, cle, 0, 22, 1, QStringLiteral("Appelant:Lire"));
    // The line describes the call as asked, before an empty key turns into blanks.
    EXPECT_EQ(HistoriqueOperationsBTR[0][0],
              QStringLiteral("S:00004 File:22 Station:1 OP:05 K:00 [] [Appelant:Lire]"));
    // Seven calls for six places: ete6 is newest at index 0 and ete1 oldest at 5, with ete0 and
    // the first line pushed out. Accents are dropped in the history, so été becomes ete.
    for (int i = 0; i < 7; ++i)
        appeler(kBtrGetEqual, QStringLiteral("été%1").arg(i));
    EXPECT_EQ(HistoriqueOperationsBTR[0][0],
              QStringLiteral("S:00000 File:22 Station:1 OP:05 K:00 [ete6] [Test:Appel]"));
    EXPECT_TRUE(HistoriqueOperationsBTR[0][5].contains(QStringLiteral("[ete1]")));
}

TEST_F(EntreeTest, ShortKey_IsTracedAndTheCallStillMade)
{
    appeler(kBtrGetEqual, QStringLiteral("0000001"));
    EXPECT_EQ(appels_.size(), 1u);
    const QStringList courtes = traces().filter(QStringLiteral("Key too short"));
    ASSERT_EQ(courtes.size(), 1);
    EXPECT_TRUE(courtes[0].endsWith(
        QStringLiteral("Err: Key too short: NoFile: 22 Key: 0 Lng: 7 OP: 5\nKey:0000001 Sub: Test:Appel")));

    Frm_MainBis::instance()->ListeLogTemp.Clear();
    appeler(kBtrGetEqual, QStringLiteral("00000001"));  // exactly the minimum
    ouvrirFictif(0, 1, 55);
    appeler(kBtrInsert, QStringLiteral("x"), 55);  // the now-playing file is never checked
    QString vide;
    ouvrirFictif(0, 1, 31);
    // The empty key is measured as 0 before it is turned into a hundred blanks, which would have
    // passed as long enough.
    BTRieve(0, kBtrGetGreaterOrEqual, vide, 0, 31, 1, QStringLiteral("Test"));
    const QStringList lignes = traces().filter(QStringLiteral("Key too short"));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_TRUE(lignes[0].contains(QStringLiteral("NoFile: 31 Key: 0 Lng: 0 OP: 9")));
}

TEST_F(EntreeTest, Repairs_OfTitleAndArtistRecordsAfterEveryRead)
{
    // The client answers with a prepared record image, whatever the status.
    QByteArray image;
    remplir_ = [&](int16_t, std::span<uint8_t> donnees, std::span<uint8_t>) {
        // Copies no more than the shorter of the two lengths, so an image does not run past the
        // record buffer. image is held by reference: changing it changes the next answer.
        std::copy(image.begin(), image.begin() + std::min<qsizetype>(image.size(), qsizetype(donnees.size())),
                  donnees.begin());
    };
    struct Cas {
        const char* nom;
        QString stations, suiteTitre, dureeHaute, video, listable;
        QString attStations, attSuite, attDuree, attVideo, attListable;
    };
    const QString nuls = QString(40, QChar(0));
    // The first five texts go into the record, the last five are what must be left of them. In
    // these rows a blank or unknown station field becomes KKKKK as a whole. A high duration of
    // blanks, letters or a blank and a zero becomes 00, while "1 " and "05" stay. Of the video
    // texts only .S4 and .s4 turn into N00, and a listable mark other than O or N becomes O.
    const std::vector<Cas> cas = {
        {"blank stations", "     ", "Suite", "  ", ".S4", "X", "KKKKK", "Suite", "00", "N00", "O"},
        {"lower-case k is a code", "n k  ", nuls, "1 ", ".wa", "N", "n k  ", "", "1 ", ".wa", "N"},
        {"letters outside the codes", "XYZ-9", QString(40, u'0'), "ab", "O00", " ", "KKKKK", "", "00", "O00",
         "O"},
        {"small code letter, small .s4, high digits kept", "    l", "Suite", "05", ".s4", "O", "    l",
         "Suite", "05", "N00", "O"},
        {"NUL inside the continuation, a blank and a zero", "2    ", QStringLiteral("A") + QChar(0) + "B",
         " 0", "s4.", "N", "2    ", "A B", "00", "s4.", "N"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TypeEnrMorceau m;
        m.setStationValidite05(c.stations);
        m.setTitreSuite(c.suiteTitre);
        m.setTexte(466, 2, c.dureeHaute);
        m.setTexte(537, 3, c.video);
        m.setListable(c.listable);
        image = m.Octets();
        statuts_ = {9};  // a read that ends the file still repairs what the buffer holds
        appeler(kBtrGetNext, QStringLiteral("00000001"));
        EXPECT_EQ(EnrMorceau.StationValidite05(), c.attStations);
        EXPECT_EQ(EnrMorceau.TitreSuite().trimmed(), c.attSuite);
        EXPECT_EQ(EnrMorceau.DureeHaute(), c.attDuree);
        EXPECT_EQ(EnrMorceau.Texte(537, 3), c.attVideo);
        EXPECT_EQ(EnrMorceau.Listable(), c.attListable);
    }

    TypeEnrArtiste a;
    // Curly quotes, backquotes and the bullet U+2022 all become plain apostrophes. A continuation
    // of digits alone is wiped to twelve blanks, whereas the later one, with letters, is kept: its
    // zero byte becomes a blank and its curly quote an apostrophe.
    a.setNom(QStringLiteral("L") + QChar(0x2019) + QStringLiteral("Écho `des` ") + QChar(0x201C) +
             QStringLiteral("Vents") + QChar(0x2022));
    a.setNomSuite(QStringLiteral(" 123 "));
    a.setNomExport(QStringLiteral("L") + QChar(0x2018) + QStringLiteral("ECHO"));
    image = a.Octets();
    appeler(kBtrGetEqual, QStringLiteral("A0001"), 20);
    EXPECT_EQ(EnrArtiste.Nom().trimmed(), QStringLiteral("L'Écho 'des' 'Vents'"));
    EXPECT_EQ(EnrArtiste.NomSuite(), QString(12, u' '));
    EXPECT_EQ(EnrArtiste.NomExport().trimmed(), QStringLiteral("L'ECHO"));
    a.setNomSuite(QStringLiteral("ab") + QChar(0) + QChar(0x2019) + QStringLiteral("cd"));
    image = a.Octets();
    appeler(kBtrGetEqual, QStringLiteral("A0001"), 20);
    EXPECT_EQ(EnrArtiste.NomSuite().trimmed(), QStringLiteral("ab 'cd"));
}

}  // namespace
