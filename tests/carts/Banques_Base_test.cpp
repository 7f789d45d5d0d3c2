// Bank files with the music database open (the demo suite): a title line is filled from the
// database, its level line overrides the database's, a code the database does not know is
// reported and the load goes on, and the save writes the title back as its code.
#include <cstring>

#include <QFile>

#include "ChargementFixture.h"
#include "carts/TypeCartouche.h"
#include "common/TextFile.h"
#include "common/VbNumber.h"
#include "network/Frm_MainBis.h"
#include "settings/FrmSetup.h"

class BanquesBaseTest : public ChargementBaseTest {
protected:
    void SetUp() override
    {
        ChargementBaseTest::SetUp();
        ASSERT_TRUE(banques_.isValid());
        DossierBanques = banques_.path() + QStringLiteral("/");
    }
    QTemporaryDir banques_;
};

TEST_F(BanquesBaseTest, BankLoad_SongIdLineIsFilledFromTheDatabaseAndSavedBackAsItsCode)
{
    ASSERT_FALSE(suite().titres.isEmpty());
    const QString code = suite().titres.first();
    const QStringList lignes = {
        QStringLiteral("00:SongId=") + code, QStringLiteral("00:Level=-4"),    QStringLiteral("00:Fin=1"),
        QStringLiteral("00:BtnLink=0"),      QStringLiteral("00:BtnLoop=0"),   QStringLiteral("00:BtnHook=0"),
        QStringLiteral("00:BtnIntro=0"),     QStringLiteral("00:BtnPtxOff=0"),
    };
    QStringList fichier = lignes;
    fichier << QStringLiteral("01:SongId=ZZ999999") << QStringLiteral("01:Fin=1");
    ASSERT_TRUE(TextFile::writeLines(FichierBanque::NomFichier(3), fichier));

    BoxScript boxes;
    bool abandon = false;
    Frm_Main::instance()->GestionDesBanques(0, 3, abandon, 0, -1);
    moteur::pomper();

    const TypeCartouche& c = Cartouches[0];
    EXPECT_EQ(c.SongId, TexteLargeurFixe(code, 8));
    EXPECT_FALSE(c.SongLib.isEmpty());
    EXPECT_GT(c.SoundDuration, 0);
    EXPECT_GT(c.PlayDuration, 0);
    EXPECT_EQ(c.Level, -4.0f);
    EXPECT_EQ(moteur::statut(0), QStringLiteral("1"));

    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Morceau non trouvé: ZZ999999"));
    EXPECT_FALSE(ContientUnSon(Cartouches[1]));
    EXPECT_EQ(Vb::Val(moteur::statut(1)), 0);

    Frm_Main::instance()->GestionDesBanques(1, 3, abandon, 0, -1);
    QFile f(FichierBanque::NomFichier(3));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), TextFile::encodeLines(lignes));
}

// A title the database has but cannot give a sound for this time stays in the bank (the next
// save keeps its line), unlike a title the database does not have any more.
TEST_F(BanquesBaseTest, BankLoad_TitleWhoseSoundCannotBeReadIsKeptForTheNextSave)
{
    QString code;
    for (const QString& t : suite().titres)
        if (t.startsWith(QStringLiteral("PUB")))
            code = t;
    if (code.isEmpty())
        GTEST_SKIP() << "the demo suite has no advertisement title";
    const QStringList lignes = {
        QStringLiteral("00:SongId=") + code, QStringLiteral("00:Fin=1"),     QStringLiteral("00:BtnLink=0"),
        QStringLiteral("00:BtnLoop=0"),      QStringLiteral("00:BtnHook=0"), QStringLiteral("00:BtnIntro=0"),
        QStringLiteral("00:BtnPtxOff=0"),
    };
    ASSERT_TRUE(TextFile::writeLines(FichierBanque::NomFichier(4), lignes));
    BoxScript boxes;
    bool abandon = false;
    Frm_Main::instance()->GestionDesBanques(0, 4, abandon, 0, -1);
    moteur::pomper();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt,
              QStringLiteral("Impossible de charger le fichier son pour le Morceau: ") + code);
    EXPECT_EQ(Cartouches[0].SongId, TexteLargeurFixe(code, 8));
    EXPECT_EQ(moteur::statut(0), QStringLiteral("0"));

    Frm_Main::instance()->GestionDesBanques(1, 4, abandon, 0, -1);
    QFile f(FichierBanque::NomFichier(4));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), TextFile::encodeLines(lignes));
}

// A title record that comes back holding another code than the one it was read by is damaged:
// the read of that cart fails (traced) and the bank keeps the code it held.
TEST_F(BanquesBaseTest, BankLoad_DamagedTitleRecordIsAFailedReadAndTheBankKeepsItsCode)
{
    ASSERT_FALSE(suite().titres.isEmpty());
    const QByteArray code = suite().titres.first().toLatin1();
    Lib_Data_Pervasive::SetClientBTR([code](int16_t op, std::span<uint8_t, Btrieve::PositionBlockSize> bloc,
                                            std::span<uint8_t> donnees, int32_t& longueur,
                                            std::span<uint8_t> cle, int16_t lCle, int16_t noCle) -> int16_t {
        const int16_t status = BTRCALL(op, bloc, donnees, longueur, cle, lCle, noCle);
        if (op == kBtrGetEqual && status == 0 && longueur == 900 &&
            QByteArray(reinterpret_cast<const char*>(donnees.data()), 8) == code)
            std::memcpy(donnees.data(), "ZZZZZZZZ", 8);
        return status;
    });
    const QStringList lignes = {
        QStringLiteral("00:SongId=") + QString::fromLatin1(code),
        QStringLiteral("00:Fin=1"),
        QStringLiteral("00:BtnLink=0"),
        QStringLiteral("00:BtnLoop=0"),
        QStringLiteral("00:BtnHook=0"),
        QStringLiteral("00:BtnIntro=0"),
        QStringLiteral("00:BtnPtxOff=0"),
    };
    ASSERT_TRUE(TextFile::writeLines(FichierBanque::NomFichier(5), lignes));
    Frm_MainBis::instance()->ListeLogTemp.Clear();
    FrmSetup::instance()->ListeLog.Clear();
    bool abandon = false;
    Frm_Main::instance()->GestionDesBanques(0, 5, abandon, 0, -1);
    moteur::pomper();
    Lib_Data_Pervasive::SetClientBTR({});

    EXPECT_EQ(moteur::statut(0), QStringLiteral("0"));
    EXPECT_EQ(Cartouches[0].SongId, TexteLargeurFixe(QString::fromLatin1(code), 8));
    const QStringList traces =
        Frm_MainBis::instance()->ListeLogTemp.lignes() + FrmSetup::instance()->ListeLog.lignes();
    EXPECT_TRUE(traces.join(u'\n').contains(
        QStringLiteral("Err: Title ") + QString::fromLatin1(code) +
        QStringLiteral(": its record holds the code ZZZZZZZZ: damaged record, not read")));

    Frm_Main::instance()->GestionDesBanques(1, 5, abandon, 0, -1);
    QFile f(FichierBanque::NomFichier(5));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), TextFile::encodeLines(lignes));
}
