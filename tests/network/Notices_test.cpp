// The now-playing and RDS notices: the record of file 55 in the demo suite's database, the check
// datagram sent only once it is stored, the counter and its give-up, the natures, the RDS text
// and its category rule, and ">" inside a value.
#include <QTemporaryDir>

#include "DemoSuite.h"
#include "ReseauFixture.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Trelvin.h"
#include "network/Lib_Trelvin.h"

using reseau::Pair;

namespace {

// Checks what a notice leaves behind: a stored record, trace lines and a datagram caught by a
// loopback socket. NoticeScope opens the demo database and replaces the program's clock with a
// time the test holds, so the key of a record is known in advance and enregistrement can read it
// back. The database files outlive a single test, so the tests that store records use different
// seconds counted from this start. The colour slot and RDS tests run without the database.
const QDateTime kDebut(QDate(2026, 3, 9), QTime(7, 5, 4));

// The demo suite, made once per test program, with base 0 opened for its two stations.
void ouvrirSuite()
{
    // Static, so the folder and its files last until the program ends and later tests reopen the
    // same suite, with the records that earlier ones stored.
    static QTemporaryDir dossier;
    static DemoSuite::Suite suite;
    static bool fait = false;
    if (!fait) {
        QString erreur;
        fait = DemoSuite::Creer(dossier.path() + QStringLiteral("/suite"), DemoSuite::OptionsRapides(),
                                &suite, &erreur);
        // A failed creation leaves this function here with fait still false, so the next call
        // tries again.
        ASSERT_TRUE(fait) << erreur.toStdString();
    }
    Lib_Data_Pervasive::ReinitialiserEtat();
    DossierData = suite.dossierData;
    DossierConfig = suite.dossierConfig;
    BaseCourante = 0;
    StationCourante = 1;
    Lib_Data_Pervasive_2::InitGeneralData();
    for (int16_t f : DemoSuite::FichiersOuverts())
        Lib_Data_Pervasive::FichierPervasiveOuvrir(0, 1, 2, f);
}

void fermerSuite()
{
    // Closes in the reverse order of opening. The index is signed: it has to reach -1 to end the
    // loop, and an empty list starts there.
    for (qsizetype i = DemoSuite::FichiersOuverts().size() - 1; i >= 0; --i)
        Lib_Data_Pervasive::FichierPervasiveFermer(0, 1, 2, DemoSuite::FichiersOuverts()[i]);
    Lib_Data_Pervasive::ReinitialiserEtat();
}

// The record of file 55 of station 1 stored for that second and counter, as bytes ("" when none).
QByteArray enregistrement(const QDateTime& t, int compteur)
{
    // The key is 14 digits of date and time, then the counter on two digits: 07:05:04 on 9 March
    // 2026 with counter 0 gives 2026030907050400.
    const QString cle =
        t.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("%1").arg(compteur, 2, 10, QChar(u'0'));
    BtrCle = cle;
    Lib_Data_Pervasive::BTRieve(0, kBtrGetEqual, BtrCle, 0, 55, 1, QStringLiteral("Test"));
    // The read goes through the program's global record, so its bytes count only when the status
    // is 0; another status, such as key not found, gives an empty array.
    return BtrStatus == 0 ? EnrEnvoiOnAir.Octets() : QByteArray();
}

}  // namespace

// Declared first in a test, so it is destroyed after the sockets and before the fixture's
// TearDown.
class NoticeScope {
public:
    NoticeScope()
    {
        ouvrirSuite();
        Environnement_KX = true;
        // The source reads heure at each call, so a test moves the program's clock by assigning
        // portee.heure.
        Lib_Trelvin::SetSourceHeure([this] { return heure; });
    }
    ~NoticeScope()
    {
        // The source holds a pointer to this object and must be gone before heure is.
        Lib_Trelvin::SetSourceHeure({});
        Environnement_KX = false;
        fermerSuite();
    }
    QDateTime heure = kDebut;
};

TEST_F(ReseauTest, NowPlaying_StoresTheRecordThenSendsTheCheck)
{
    NoticeScope portee;
    FrmSetup* s = FrmSetup::instance();
    Pair onAir;
    // The fixture empties this address and sets port 96 before the test, so the destination has to
    // be given here.
    s->TexteCorvaneONAIRAdresse[0]->setText(QStringLiteral("127.0.0.2"));
    s->TexteCorvaneONAIRPort[0]->setText(QString::number(onAir.port()));
    TypeCartouche& c = Cartouches[4];
    c.SongId = QStringLiteral("00000042");
    c.SongLib = QStringLiteral("AC>DC live");
    c.SongLibExport = QString();
    Lib_Trelvin::SendData_ON_AIR(4);

    const QString message = QStringLiteral(
                                "<CurrTiming:2026/03/09 07:05:04><NoStation:1><CurrSongId:00000042>"
                                "<CurrForeColor:%1><CurrBackColor:%2><CurrLib:AC›DC live><CurrLibExport:>"
                                "<CurrNature:Son><Trelvin>")
                                .arg(s->ColorPickerTexte[19]->Color())
                                .arg(s->ColorPickerFond[19]->Color());
    QByteArray attendu = "2026030907050400PLAY" + Win1252::encode(message);
    // Padding is counted after encoding: "›" is one byte in Windows-1252, and the record is 500
    // bytes long, key and nature included.
    attendu += QByteArray(500 - attendu.size(), ' ');
    EXPECT_EQ(enregistrement(kDebut, 0), attendu);
    EXPECT_EQ(compterTraces(QStringLiteral("SendData_ON_AIR: Traiter: True |SongId: 00000042")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Data wroten in KXDBx55: ") + message +
                            QStringLiteral(" |Nature: PLAY |NbTry: 0")),
              1);
    ASSERT_TRUE(onAir.attendreRecus(1));
    EXPECT_EQ(onAir.recus(), QStringList{QStringLiteral("Check KXDBx55")});
    ASSERT_TRUE(reseau::attendre([] {
        return compterTraces(QStringLiteral(
                   "Corvane_ON_AIR: UDP: Data sended: Check KXDBx55 |Address: 127.0.0.2:")) == 1;
    }));

    // The same second again: counter 01 after one duplicate.
    effacerTraces();
    // The clock has not moved, so key ...0400 is taken and the record goes in as ...0401. The
    // socket's count is cumulative: 2 means one more datagram.
    Lib_Trelvin::SendData_ON_AIR(4);
    EXPECT_FALSE(enregistrement(kDebut, 1).isEmpty());
    EXPECT_EQ(compterTraces(QStringLiteral("ERR_BTR_KEY_DUPLICATE: 20260309 07:05:04:00 (KXDBx55)")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral(" |NbTry: 1")), 1);
    ASSERT_TRUE(onAir.attendreRecus(2));
}

TEST_F(ReseauTest, NowPlaying_GivesUpAfterCounter99AndThenSendsNoCheck)
{
    NoticeScope portee;
    // One minute later than the previous test's records, so counter 00 is free at the start.
    portee.heure = kDebut.addSecs(60);
    FrmSetup* s = FrmSetup::instance();
    Pair onAir;
    s->TexteCorvaneONAIRAdresse[0]->setText(QStringLiteral("127.0.0.2"));
    s->TexteCorvaneONAIRPort[0]->setText(QString::number(onAir.port()));
    Cartouches[0].SongId = QStringLiteral("JIN00001");
    // Call n meets n duplicates before its free counter, so 100 calls fill 00 to 99.
    for (int n = 0; n < 100; ++n)
        Lib_Trelvin::SendData_ON_AIR(0);
    EXPECT_FALSE(enregistrement(portee.heure, 99).isEmpty());
    ASSERT_TRUE(onAir.attendreRecus(100));
    // Drops the duplicates traced while filling (0 + 1 + ... + 99 = 4950), so the 100 counted
    // below belong to the refused notice alone.
    effacerTraces();
    Lib_Trelvin::SendData_ON_AIR(0);
    EXPECT_EQ(compterTraces(QStringLiteral("ERR_BTR_KEY_DUPLICATE")), 100);
    EXPECT_EQ(
        compterTraces(QStringLiteral("Warning: SendData_ON_AIR: No record stored: Check KXDBx55 not sent")),
        1);
    EXPECT_EQ(compterTraces(QStringLiteral("SendData_ON_AIR: ADD: 127.0.0.2:")), 1);
    // An absence cannot be awaited, so a few short rounds of events give a wrongly sent datagram
    // the chance to arrive.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(onAir.recus().size(), 100);
    // The flag must be released on the give-up path too; left set, it would make later notices
    // wait.
    EXPECT_FALSE(Lib_Trelvin::PvBEnvoiOnAirEnCours);
}

TEST_F(ReseauTest, NowPlaying_ANoticeAskedDuringAnotherWaitsWithItsOwnTimeAndRecord)
{
    NoticeScope portee;
    portee.heure = kDebut.addSecs(120);
    Cartouches[1].SongId = QStringLiteral("RUB00007");
    Cartouches[2].SongId = QStringLiteral("00000003");
    // Set by hand to stand for a notice in progress; the request for cart 1 is then kept without
    // any trace.
    Lib_Trelvin::PvBEnvoiOnAirEnCours = true;
    Lib_Trelvin::SendData_ON_AIR(1);
    EXPECT_EQ(compterTraces(QStringLiteral("SendData_ON_AIR")), 0);
    Lib_Trelvin::PvBEnvoiOnAirEnCours = false;
    // A PUB sound is not announced, so reading the cart again at this point would lose the notice
    // instead of storing RUB00007.
    Cartouches[1].SongId = QStringLiteral("PUB00001");  // changed since it was asked
    portee.heure = kDebut.addSecs(121);
    Lib_Trelvin::SendData_ON_AIR(2);
    // Cart 2 first (it ran), then cart 1 as it was asked, with its own second.
    EXPECT_EQ(tracesAvec(QStringLiteral("SendData_ON_AIR: Traiter: ")),
              (QStringList{QStringLiteral("SendData_ON_AIR: Traiter: True |SongId: 00000003"),
                           QStringLiteral("SendData_ON_AIR: Traiter: True |SongId: RUB00007")}));
    EXPECT_TRUE(enregistrement(kDebut.addSecs(120), 0).contains("RUB00007"));
    EXPECT_TRUE(enregistrement(kDebut.addSecs(121), 0).contains("00000003"));
}

TEST_F(ReseauTest, NowPlaying_NaturesAndColourSlots)
{
    struct Cas {
        const char* songId;
        int16_t slot;
    };
    // Digits, blanks and EXT share slot 19; -1 means no slot, which an unknown prefix such as ZZZ
    // also gets.
    const Cas cas[] = {{"00001234", 19}, {"        ", 19}, {"EXTxxxxx", 19}, {"JIN00001", 20},
                       {"RUB00001", 21}, {"INF00001", 22}, {"EMI00001", 34}, {"ANN00001", 35},
                       {"CHR00001", 36}, {"SPE00001", 37}, {"PUB00001", -1}, {"LIN00001", -1},
                       {"PRE00001", -1}, {"ZZZ00001", -1}};
    for (const Cas& c : cas)
        EXPECT_EQ(Lib_Trelvin::SlotCouleurOnAir(QString::fromLatin1(c.songId)), c.slot) << c.songId;

    // Outside the suite: one warning, nothing stored or sent.
    Pair onAir;
    // A working destination, so the empty reception below comes from the suite being off and not
    // from a missing address.
    FrmSetup::instance()->TexteCorvaneONAIRAdresse[0]->setText(QStringLiteral("127.0.0.2"));
    FrmSetup::instance()->TexteCorvaneONAIRPort[0]->setText(QString::number(onAir.port()));
    Environnement_KX = false;
    Cartouches[3].SongId = QStringLiteral("        ");
    Lib_Trelvin::SendData_ON_AIR(3);
    EXPECT_EQ(compterTraces(QStringLiteral("SendData_ON_AIR: Traiter: True |SongId: EXTxxxxx")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Warning: Now-playing record not stored outside the suite")), 1);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(onAir.recus().isEmpty());
    // A spot is not announced: only the first trace.
    effacerTraces();
    Cartouches[3].SongId = QStringLiteral("PUB00001");
    Lib_Trelvin::SendData_ON_AIR(3);
    EXPECT_EQ(compterTraces(QStringLiteral("SendData_ON_AIR")), 1);
}

TEST_F(ReseauTest, Rds_TextOfAnExportedCategoryOnly)
{
    EXPECT_EQ(Lib_Trelvin::MessageTitrageRDS(2, QStringLiteral("Artiste"), QStringLiteral("Titre >"), 185500,
                                             kDebut, QStringLiteral("00000001")),
              QStringLiteral("<RDS_UECP:2><Art0:Artiste><Tit0:Titre ›><Dur0:186><Tim0:09/03/2026 07:05:04>"
                             "<Id0:00000001>"));
    // With 185500 giving 186 above, this pins rounding of halves to the even second: 184.5 gives
    // 184, where rounding up would give 185 and truncating would turn 185.5 into 185.
    EXPECT_TRUE(Lib_Trelvin::MessageTitrageRDS(2, QString(), QString(), 184500, kDebut, QString())
                    .contains(QStringLiteral("<Dur0:184>")));

    FrmSetup* s = FrmSetup::instance();
    Pair rds;
    s->TexteCorvaneONAIRAdresse[1]->setText(QStringLiteral("127.0.0.2"));
    s->TexteCorvaneONAIRPort[1]->setText(QString::number(rds.port()));
    // A reference into the window's own list, which outlives the test; it is therefore emptied
    // before use and again at the end.
    ListeLignes& exportees = Frm_MainBis::instance()->ListeCategorieExportWeb[0];
    exportees.Clear();
    exportees.AddItem(QStringLiteral("MUS01"));
    TypeCartouche& c = Cartouches[5];
    c.SongId = QStringLiteral("00000009");
    // Lower case on purpose: the match with MUS01 ignores case.
    c.CategoryId = QStringLiteral("mus01");
    c.ArtistLib = QStringLiteral("Artiste");
    // A blank export text falls back to ArtistLib, while the filled SongLibExport below replaces
    // SongLib.
    c.ArtistLibExport = QStringLiteral("  ");
    c.SongLib = QStringLiteral("Titre");
    c.SongLibExport = QStringLiteral("Titre export");
    c.PlayDuration = 184500;
    Lib_Trelvin::SendData_Titrage_RDS(5);
    ASSERT_TRUE(rds.attendreRecus(1));
    // Compared up to the duration only, because the time tag that follows depends on a clock this
    // test does not set.
    EXPECT_TRUE(rds.recus().first().startsWith(
        QStringLiteral("<RDS_UECP:1><Art0:Artiste><Tit0:Titre export><Dur0:184>")));
    // A category not exported, a jingle, an external sound: nothing sent.
    effacerTraces();
    c.CategoryId = QStringLiteral("PUB01");
    Lib_Trelvin::SendData_Titrage_RDS(5);
    EXPECT_EQ(compterTraces(QStringLiteral("Titrage RDS: Category not exported, nothing sent: PUB01")), 1);
    for (const char* id : {"JIN00001", "SPE00001", "        "}) {
        c.SongId = QString::fromLatin1(id);
        // Back to the exported category, so the refusal can come only from the song id.
        c.CategoryId = QStringLiteral("MUS01");
        Lib_Trelvin::SendData_Titrage_RDS(5);
    }
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(rds.recus().size(), 1);
    // The one trace is that of PUB01: the three refused ids leave none.
    EXPECT_EQ(compterTraces(QStringLiteral("Titrage RDS")), 1);
    exportees.Clear();
}
