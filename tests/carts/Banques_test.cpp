// Bank files and the change of bank on the null audio backend: the exact bytes of a saved bank,
// the reading of bank lines (untrimmed values, rounding, unknown and one-digit keys, missing or
// odd "Fin" lines), saves from the records (a sound offline this time stays in its bank), the
// atomic replacement and its failure, a title line without the database, the refusals and the
// password of the change of bank, a change that empties every cart whatever its buttons show and
// leaves no toggle of the old bank behind, and a change asked in the middle of a bank load.
#include <cerrno>
#include <cstring>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "carts/AutoSizeLabel.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/TextFile.h"
#include "common/VbNumber.h"
#include "common/Win1252.h"
#include "engine/MoteurFixture.h"
#include "platform/player/Amp3dj.h"
#include "platform/player/SoundDecoder.h"

using moteur::pomper;
using moteur::statut;

namespace {

Frm_Main* mur()
{
    return Frm_Main::instance();
}

QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

bool ecrire(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

}  // namespace

class BanquesTest : public MoteurTest {
protected:
    void SetUp() override
    {
        MoteurTest::SetUp();
        ASSERT_TRUE(banques_.isValid());
        DossierBanques = banques_.path() + QStringLiteral("/");
        Environnement_KX = false;
        for (QLineEdit* pw : FrmSetup::instance()->TexteBanquePW)
            pw->setText(QString());
        NoBanqueCourante = 1;
        for (QAction* item : mur()->MnuBanqueLoad) {
            item->setCheckable(true);
            item->setChecked(false);
        }
        mur()->MnuBanqueLoad[1]->setChecked(true);
        for (int c = 0; c < 24; ++c) {
            const auto n = static_cast<size_t>(c);
            mur()->SftButtonLink[n]->setChecked(false);
            mur()->SftButtonLoop[n]->setChecked(false);
            hote()->LabelCartStatus[n]->setCaption(QStringLiteral("0"));
        }
        Cartouches = {};
        wav_ = son(QStringLiteral("jingle.wav"), 2000);
        // As at a start: the current bank is on the wall, read whole (it has no file yet).
        charger(1);
    }

    void TearDown() override
    {
        // Empty wall for the next test: no cart playing, every record reset.
        for (int c = 0; c < 24; ++c)
            hote()->LabelCartStatus[static_cast<size_t>(c)]->setCaption(QStringLiteral("0"));
        Cartouches = {};
        MoteurTest::TearDown();
    }

    static FrmDirectX* hote() { return FrmDirectX::instance(); }

    void sauver(int16_t banque)
    {
        bool abandon = true;
        mur()->GestionDesBanques(1, banque, abandon, 0, -1);
        EXPECT_FALSE(abandon);
    }
    void charger(int16_t banque)
    {
        bool abandon = true;
        mur()->GestionDesBanques(0, banque, abandon, 0, -1);
        EXPECT_FALSE(abandon);
        pomper();
    }
    QString fichier(int16_t banque) const { return FichierBanque::NomFichier(banque); }

    // A bank file of lines written as the Windows program writes them.
    void poser(int16_t banque, const QStringList& lignes)
    {
        ASSERT_TRUE(ecrire(fichier(banque), TextFile::encodeLines(lignes)));
    }

    QTemporaryDir banques_;
    QString wav_;
};

TEST_F(BanquesTest, BankFileName_TwoDigitsInTheBanksFolder)
{
    EXPECT_EQ(FichierBanque::NomFichier(3), DossierBanques + QStringLiteral("Banque_03.txt"));
    EXPECT_EQ(FichierBanque::NomFichier(39), DossierBanques + QStringLiteral("Banque_39.txt"));
}

TEST_F(BanquesTest, BankSave_MatchesTheFileWrittenByHand)
{
    charger(4);
    // Cart 0: a loaded file cart with every kind of value; its title carries line ends that must
    // not break the line scheme (a TAB stays), and characters of Windows-1252.
    TypeCartouche& a = Cartouches[0];
    a.File.Sound = QStringLiteral("/sons/Café €.mp3");
    a.File.Spectre = QStringLiteral("/sons/Café €.gpx");
    a.File.SpectreBMP = QStringLiteral("   ");  // blank: not written
    a.SongLib = QStringLiteral("  Titre\r\nFaux:Fin=1\t");
    a.ArtistLib = QStringLiteral("Artiste = A:B");
    a.SoundDuration = 180000;
    a.PlayDuration = 179900;
    a.FadeInDuration = -5;
    a.StartNextPosition = 179900;
    a.FadeOutAndStartNextPosition = 1;
    a.HookEndPosition = 2147483647;
    a.Level = -2.5f;
    a.StartNextDelay = 99;                   // never stored
    a.FadeOutPositionSaved = 98;             // never stored
    a.CategoryId = QStringLiteral("CAT01");  // never stored
    hote()->LabelCartStatus[0]->setCaption(QStringLiteral("1"));
    mur()->SftButtonLink[0]->setChecked(true);
    mur()->CheckIntro[0]->setValue(1);

    // Cart 5: a database title with a short code and its own level, playing: saved all the same.
    TypeCartouche& b = Cartouches[5];
    b.SongId = QStringLiteral("JIN12");
    b.SongLib = QStringLiteral("ignored");
    b.File.Sound = QStringLiteral("/ignored.s48");
    b.FadeOutPosition = 1234;
    b.Level = -12.0f;
    hote()->LabelCartStatus[5]->setCaption(QStringLiteral("3"));
    mur()->SftButtonLoop[5]->setChecked(true);
    mur()->CheckHook[5]->setValue(1);
    mur()->CheckPtxOff[5]->setValue(1);

    // Cart 7: loaded with an empty record: still its "Fin" and toggle lines.
    hote()->LabelCartStatus[7]->setCaption(QStringLiteral("2"));

    // Cart 12: its sound could not be loaded this time (status 0): its record keeps it in the bank.
    Cartouches[12].File.Sound = QStringLiteral("\\\\SERVEUR\\Sons\\absent.mp3");
    Cartouches[12].SoundDuration = 1000;

    // Cart 20: a text status that is no number, empty record: nothing.
    hote()->LabelCartStatus[20]->setCaption(QStringLiteral("x"));

    sauver(4);
    const QByteArray attendu =
        Win1252::encode(QStringLiteral("00:File.Sound=/sons/Café €.mp3\r\n"
                                       "00:File.Spectre=/sons/Café €.gpx\r\n"
                                       "00:SongLib=  TitreFaux:Fin=1\t\r\n"
                                       "00:ArtistLib=Artiste = A:B\r\n"
                                       "00:SoundDuration=180000\r\n"
                                       "00:PlayDuration=179900\r\n"
                                       "00:FadeInDuration=-5\r\n"
                                       "00:StartNextPosition=179900\r\n"
                                       "00:FadeOutAndStartNextPosition=1\r\n"
                                       "00:HookEndPosition=2147483647\r\n"
                                       "00:Level=-2.5\r\n"
                                       "00:Fin=1\r\n"
                                       "00:BtnLink=1\r\n"
                                       "00:BtnLoop=0\r\n"
                                       "00:BtnHook=0\r\n"
                                       "00:BtnIntro=1\r\n"
                                       "00:BtnPtxOff=0\r\n"
                                       "05:SongId=JIN12   \r\n"
                                       "05:Level=-12\r\n"
                                       "05:Fin=1\r\n"
                                       "05:BtnLink=0\r\n"
                                       "05:BtnLoop=1\r\n"
                                       "05:BtnHook=1\r\n"
                                       "05:BtnIntro=0\r\n"
                                       "05:BtnPtxOff=1\r\n"
                                       "07:Fin=1\r\n"
                                       "07:BtnLink=0\r\n"
                                       "07:BtnLoop=0\r\n"
                                       "07:BtnHook=0\r\n"
                                       "07:BtnIntro=0\r\n"
                                       "07:BtnPtxOff=0\r\n"
                                       "12:File.Sound=\\\\SERVEUR\\Sons\\absent.mp3\r\n"
                                       "12:SoundDuration=1000\r\n"
                                       "12:Fin=1\r\n"
                                       "12:BtnLink=0\r\n"
                                       "12:BtnLoop=0\r\n"
                                       "12:BtnHook=0\r\n"
                                       "12:BtnIntro=0\r\n"
                                       "12:BtnPtxOff=0\r\n"));
    EXPECT_EQ(lire(fichier(4)), attendu);
}

TEST_F(BanquesTest, BankSave_WithoutABanksFolderWritesNothing)
{
    Cartouches[0].File.Sound = wav_;
    const QString dossier = DossierBanques;
    DossierBanques.clear();
    sauver(0);
    DossierBanques = dossier;
    EXPECT_FALSE(QFile::exists(QStringLiteral("Banque_00.txt")));
    EXPECT_GE(compterTraces(QStringLiteral("Bank 00: no banks folder")), 1);
}

TEST_F(BanquesTest, BankSave_EmptyWallGivesAnEmptyFileAndLoadingItEmptiesTheWall)
{
    charger(2);
    ASSERT_TRUE(ecrire(fichier(2), "old content\r\n"));
    sauver(2);
    EXPECT_EQ(lire(fichier(2)), QByteArray());
    charger(2);
    for (int c = 0; c < 24; ++c)
        EXPECT_EQ(Vb::Val(statut(c)), 0) << c;
}

TEST_F(BanquesTest, LevelText_SevenSignificantDigitsNoPointForWholeNumbers)
{
    struct Cas {
        float level;
        const char* texte;
    };
    const Cas cas[] = {{-2.5f, "-2.5"},           {-12.0f, "-12"},  {0.1f, "0.1"},
                       {-33.33333f, "-33.33333"}, {1e-5f, "1E-05"}, {12345678.0f, "1.234568E+07"}};
    for (const Cas& k : cas) {
        EXPECT_EQ(FichierBanque::TexteLevel(k.level), QLatin1String(k.texte));
        TypeCartouche c;
        ASSERT_TRUE(FichierBanque::AppliquerValeur(c, QStringLiteral("Level"), QLatin1String(k.texte)));
        if (std::fabs(k.level) < 1e6f) {
            EXPECT_EQ(c.Level, k.level) << k.texte;
        }
    }
}

TEST_F(BanquesTest, BankLoad_ParsesLinesAsTheWindowsProgramWroteThem)
{
    // Windows-1252 bytes, CR LF, lines of several carts interleaved.
    const QString wav = wav_;
    poser(6, {
                 QStringLiteral("00:File.Sound=") + wav,
                 QStringLiteral("00:SongLib=  Été  "),  // untrimmed, both ends
                 QStringLiteral("00:ArtistLib=A=B:C"),  // "=" and ":" stay in the value
                 QStringLiteral("00:SoundDuration=2000"),
                 QStringLiteral("00:FadeInPosition=12.5"),          // halves to even: 12
                 QStringLiteral("00:FadeInDuration=13.5"),          // 14
                 QStringLiteral("00:IntroPosition=  700ms"),        // leading number: 700
                 QStringLiteral("00:LoopStartPosition=abc"),        // no number: 0
                 QStringLiteral("00:LoopEndPosition=99999999999"),  // does not fit: kept, reported
                 QStringLiteral("00:Level=-2.5"),
                 QStringLiteral("00:Couleur=12"),  // unknown key
                 QStringLiteral("00:fin=1"),       // keys are case-sensitive
                 QStringLiteral("01:File.Sound=") + wav,
                 QStringLiteral("01:SoundDuration=2000"),
                 QStringLiteral("0:Fin=1"),  // one-digit cart: key "in", ignored
                 QStringLiteral("00:Fin=1"),
                 QStringLiteral("00:SongLib=After"),  // after Fin: record changed only
                 QStringLiteral("00:BtnLink=1"),
                 QStringLiteral("00:BtnLoop=yes"),  // only "1" sets a toggle
                 QStringLiteral("00:BtnIntro=1"),
                 QStringLiteral("02:File.Sound=") + wav,  // no Fin line: not loaded
                 QStringLiteral("02:SoundDuration=2000"),
                 QStringLiteral("02:BtnLoop=1"),  // toggle set on the empty cart
                 QStringLiteral("03:File.Sound=") + wav,
                 QStringLiteral("03:SoundDuration=2000"),
                 QStringLiteral("03:Fin=0"),              // the value of Fin is not read
                 QStringLiteral("24:File.Sound=") + wav,  // cart out of range: skipped
                 QStringLiteral("24:Fin=1"),
                 QStringLiteral("05:="),  // "=" too early: skipped
                 QStringLiteral("nothing here"),
             });
    // The file as a Windows station wrote it: "Été" in Windows-1252 bytes.
    ASSERT_TRUE(lire(fichier(6)).contains("\xC9t\xE9"));
    Cartouches[0].LoopEndPosition = 5;  // ejected first: the reset wins
    effacerTraces();
    charger(6);

    const TypeCartouche& a = Cartouches[0];
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_EQ(a.SongLib, QStringLiteral("After"));
    EXPECT_EQ(a.ArtistLib, QStringLiteral("A=B:C"));
    EXPECT_EQ(a.FadeInPosition, 12);
    EXPECT_EQ(a.FadeInDuration, 14);
    EXPECT_EQ(a.IntroPosition, 700);
    EXPECT_EQ(a.LoopStartPosition, 0);
    EXPECT_EQ(a.LoopEndPosition, 0);
    EXPECT_EQ(a.Level, -2.5f);
    EXPECT_TRUE(mur()->SftButtonLink[0]->isChecked());
    EXPECT_FALSE(mur()->SftButtonLoop[0]->isChecked());
    EXPECT_EQ(mur()->CheckIntro[0]->Value(), 1);
    EXPECT_GE(compterTraces(QStringLiteral("LoopEndPosition=99999999999")), 1);
    EXPECT_GE(compterTraces(QStringLiteral("cart out of range: 24")), 1);

    EXPECT_EQ(Vb::Val(statut(1)), 0);  // its only Fin line was the one-digit one
    EXPECT_EQ(Vb::Val(statut(2)), 0);
    EXPECT_EQ(Cartouches[2].File.Sound, wav);  // kept, and saved with the bank
    EXPECT_TRUE(mur()->SftButtonLoop[2]->isChecked());
    EXPECT_EQ(statut(3), QStringLiteral("1"));

    // A second load of the same bank ejects and reloads everything from the file.
    mur()->SftButtonLink[0]->setChecked(false);
    charger(6);
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_TRUE(mur()->SftButtonLink[0]->isChecked());
    EXPECT_EQ(Cartouches[0].SongLib, QStringLiteral("After"));
}

TEST_F(BanquesTest, BankLoad_RecordOfAnUnloadableCartDoesNotFollowIntoTheNextBank)
{
    // A cart whose sound could not be loaded is empty on the wall but holds a record; the next
    // bank must not inherit it (it would be saved into that bank's file).
    Cartouches[9].File.Sound = QStringLiteral("/offline/x.mp3");
    poser(7, {});
    charger(7);
    EXPECT_FALSE(ContientUnSon(Cartouches[9]));
}

TEST_F(BanquesTest, BankSave_OfflineSoundKeepsItsCartAfterALoadAndASave)
{
    const QStringList lignes = {
        QStringLiteral("04:File.Sound=/mnt/serveur-absent/jingle.mp3"),
        QStringLiteral("04:SongLib=Jingle"),
        QStringLiteral("04:SoundDuration=5000"),
        QStringLiteral("04:Fin=1"),
        QStringLiteral("04:BtnLink=0"),
        QStringLiteral("04:BtnLoop=0"),
        QStringLiteral("04:BtnHook=0"),
        QStringLiteral("04:BtnIntro=0"),
        QStringLiteral("04:BtnPtxOff=0"),
    };
    poser(8, lignes);
    charger(8);
    EXPECT_EQ(Vb::Val(statut(4)), 0);
    sauver(8);
    EXPECT_EQ(lire(fichier(8)), TextFile::encodeLines(lignes));
}

TEST_F(BanquesTest, BankLoad_SongIdWithoutDatabaseIsKeptForTheNextSave)
{
    const QStringList lignes = {
        QStringLiteral("02:SongId=00012345"), QStringLiteral("02:Level=-3"),
        QStringLiteral("02:Fin=1"),           QStringLiteral("02:BtnLink=1"),
        QStringLiteral("02:BtnLoop=0"),       QStringLiteral("02:BtnHook=0"),
        QStringLiteral("02:BtnIntro=0"),      QStringLiteral("02:BtnPtxOff=0"),
    };
    poser(9, lignes);
    BoxScript boxes;
    effacerTraces();
    charger(9);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_GE(compterTraces(QStringLiteral("SongId 00012345: kept: the music database is not open")), 1);
    EXPECT_EQ(Vb::Val(statut(2)), 0);
    sauver(9);
    EXPECT_EQ(lire(fichier(9)), TextFile::encodeLines(lignes));
}

// The box names the file and the system's reason, so that the operator knows what to free or fix.
TEST_F(BanquesTest, BankSave_FailureKeepsTheOldFileAndTellsTheUserWhy)
{
    // A full disk under the bank of the day.
    ASSERT_TRUE(ecrire(fichier(12), "00:Fin=1\r\n"));
    TextFile::setWriteFault([this](const QString& p) { return p == fichier(12) ? ENOSPC : 0; });
    struct Case {
        int16_t banque;
        int code;
        QString garde;
        QByteArray contenu;
    };
    for (const Case& c : {Case{11, EISDIR, fichier(11) + QStringLiteral("/garde.txt"), "x"},
                          Case{12, ENOSPC, fichier(12), "00:Fin=1\r\n"}}) {
        SCOPED_TRACE(c.banque);
        charger(c.banque);
        if (c.banque == 11) {
            // The bank file's name is taken by a folder: the replacement cannot happen.
            ASSERT_TRUE(QDir().mkpath(fichier(11)));
            ASSERT_TRUE(ecrire(fichier(11) + QStringLiteral("/garde.txt"), "x"));
        }
        Cartouches[0].File.Sound = wav_;
        BoxScript boxes;
        effacerTraces();
        sauver(c.banque);
        const QString raison = QString::fromLocal8Bit(std::strerror(c.code));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(
            boxes.requests()[0].prompt,
            QStringLiteral(
                "Sauvegarde de la Banque impossible.\r\n\r\nImpossible de remplacer le fichier:\r\n\r\n") +
                fichier(c.banque) + QStringLiteral("\r\n\r\n") + raison);
        EXPECT_GE(compterTraces(QStringLiteral(" |") + raison), 1);
        EXPECT_EQ(lire(c.garde), c.contenu);
    }
    TextFile::setWriteFault({});
    // No temporary file is left beside the banks.
    EXPECT_EQ(QDir(DossierBanques).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(fichier(12)).fileName()});
}

// A sound whose name a Windows-1252 bank file cannot hold (read from a UTF-8 bank made by hand) is
// never written with "?" in its place, nor does it keep the rest of the bank from being saved: that
// name's line alone is UTF-8, the other lines Windows-1252, without a box; once no cart names such
// a file the other lines keep their bytes.
TEST_F(BanquesTest, BankSave_ANameWindows1252CannotHoldIsWrittenInUtf8AndTheRestInWindows1252)
{
    const QByteArray ligne = "00:File.Sound=/sons/\xE3\x83\x93\xE3\x83\x87\xE3\x82\xAA.wav\r\n";
    charger(13);
    Cartouches[0].File.Sound = QStringLiteral("/sons/ビデオ.wav");
    Cartouches[1].File.Sound = QStringLiteral("/sons/Thé.wav");
    BoxScript boxes;
    sauver(13);
    EXPECT_TRUE(boxes.requests().empty());
    const QByteArray ecrit = lire(fichier(13));
    EXPECT_TRUE(ecrit.startsWith(ligne + "00:Fin=1\r\n")) << ecrit.toStdString();
    EXPECT_TRUE(ecrit.contains("\r\n01:File.Sound=/sons/Th\xE9.wav\r\n")) << ecrit.toStdString();

    Cartouches[0] = {};
    sauver(13);
    EXPECT_TRUE(lire(fichier(13)).startsWith("01:File.Sound=/sons/Th\xE9.wav\r\n"));
    QFile::remove(fichier(13));
    sauver(13);
    EXPECT_TRUE(lire(fichier(13)).startsWith("01:File.Sound=/sons/Th\xE9.wav\r\n"));
}

namespace {

// The block a save writes for a loaded file cart with a title and an artist.
QStringList blocTitre(int16_t nCartouche, const QString& sSon, const QString& sTitre, const QString& sArtiste)
{
    const QString p = QStringLiteral("%1:").arg(nCartouche, 2, 10, QChar(u'0'));
    return {p + QStringLiteral("File.Sound=") + sSon,
            p + QStringLiteral("SongLib=") + sTitre,
            p + QStringLiteral("ArtistLib=") + sArtiste,
            p + QStringLiteral("SoundDuration=2000"),
            p + QStringLiteral("PlayDuration=2000"),
            p + QStringLiteral("Fin=1"),
            p + QStringLiteral("BtnLink=0"),
            p + QStringLiteral("BtnLoop=0"),
            p + QStringLiteral("BtnHook=0"),
            p + QStringLiteral("BtnIntro=0"),
            p + QStringLiteral("BtnPtxOff=0")};
}

QByteArray utf8(const QStringList& lignes)
{
    return (lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

}  // namespace

// A UTF-8 bank made by hand: A1 names a file Windows-1252 cannot hold, the next carts name a plain
// file and carry titles and artists in other scripts. The load traces which carts hold such texts
// and shows no box, at the first load and at the next; a save gives the file back byte for byte;
// with A1 ejected the titles keep the file UTF-8; once no cart holds such a text the last cart's
// lines still keep their bytes.
TEST_F(BanquesTest, BankSave_TitlesWindows1252CannotHoldAreNeverChangedAndKeepTheFileUtf8)
{
    const QString japonais = son(QStringLiteral("サウンド.wav"), 2000);
    const QStringList titres = {QStringLiteral("Привет мир"), QStringLiteral("Łódź nocą"),
                                QStringLiteral("Ελληνικά"), QStringLiteral("e\u0301te\u0301 ő č"),
                                QStringLiteral("ポップ")};
    QStringList lignes = blocTitre(0, japonais, QStringLiteral("Café"), QStringLiteral("Un"));
    for (int i = 0; i < titres.size(); ++i)
        lignes << blocTitre(static_cast<int16_t>(i + 1), wav_, titres[i],
                            i == 2 ? QStringLiteral("Ζωή") : QStringLiteral("Artiste"));
    lignes << blocTitre(6, wav_, QStringLiteral("Thé"), QStringLiteral("Été"));
    ASSERT_TRUE(ecrire(fichier(14), utf8(lignes)));
    BoxScript boxes;
    effacerTraces();
    charger(14);
    for (int c = 0; c <= 6; ++c)
        EXPECT_EQ(statut(c), QStringLiteral("1")) << c;
    EXPECT_EQ(Cartouches[2].SongLib, titres[1]);
    EXPECT_TRUE(boxes.requests().empty()) << boxes.requests()[0].prompt.toStdString();
    EXPECT_EQ(compterTraces(QStringLiteral("Bank 14: A1: the file name has characters")), 1);
    for (const char* carte : {"A2", "A3", "A4", "A5", "A6"})
        EXPECT_EQ(
            compterTraces(QStringLiteral("Bank 14: ") + QLatin1String(carte) +
                          QStringLiteral(": a title has characters a Windows-1252 bank file cannot hold")),
            1)
            << carte;

    sauver(14);
    EXPECT_EQ(lire(fichier(14)), utf8(lignes));
    // The file is UTF-8 now as it was: its next load is traced again and still shows nothing.
    charger(14);
    EXPECT_EQ(statut(3), QStringLiteral("1"));
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(compterTraces(QStringLiteral("Bank 14: A1: the file name has characters")), 2);

    mur()->Btn_Eject_Click(0);
    sauver(14);
    EXPECT_EQ(lire(fichier(14)), utf8(lignes.mid(11)));

    for (int16_t c = 1; c <= 5; ++c)
        mur()->Btn_Eject_Click(c);
    sauver(14);
    EXPECT_EQ(lire(fichier(14)), utf8(lignes.mid(66)));
}

// A UTF-8 bank a Windows editor added one byte to (an "é" of Windows-1252): each line is read in
// its own form, so the cart naming a file Windows-1252 cannot hold finds it, and a save gives back
// every byte, the five Windows-1252 leaves undefined included.
TEST_F(BanquesTest, BankLoad_AMixedFileFindsItsSoundsAndASaveKeepsItsBytes)
{
    const QString etrange = son(QStringLiteral("せポ.wav"), 2000);
    const QStringList bloc0 = blocTitre(0, etrange, QStringLiteral("e\u0301té"), QStringLiteral("Un"));
    QByteArray octets = utf8(bloc0);
    QStringList bloc1 = blocTitre(1, wav_, QStringLiteral("Déux"), QStringLiteral("Deux"));
    QByteArray windows = Win1252::encode(bloc1.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    windows.replace("01:ArtistLib=Deux", "01:ArtistLib=\x81\x8D\x8F\x90\x9D \x80");
    octets += windows;
    ASSERT_TRUE(ecrire(fichier(16), octets));
    BoxScript boxes;
    charger(16);
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[0].File.Sound, etrange);
    EXPECT_EQ(Cartouches[0].SongLib, QStringLiteral("e\u0301té"));
    EXPECT_EQ(statut(1), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[1].SongLib, QStringLiteral("Déux"));
    EXPECT_EQ(Cartouches[1].ArtistLib, QStringLiteral("\u0081\u008D\u008F\u0090\u009D €"));
    sauver(16);
    EXPECT_EQ(lire(fichier(16)), octets);
}

// A bank a Windows station wrote in Windows-1252: A1 names "OÙ’S.wav" and is titled "JOSÉ™", other
// carts carry "weiß…", "CAFÉ’S" and "Café\u00A0»", each a valid UTF-8 sequence by chance, beside a
// "Café". Every cart finds its sound and shows its title as the station wrote it, without a box,
// and a save gives the file back byte for byte.
TEST_F(BanquesTest, BankLoad_AWindows1252BankIsReadAsTheStationWroteItAndASaveKeepsItsBytes)
{
    const QString pair = son(QStringLiteral("OÙ’S.wav"), 2000);
    const QStringList titres = {QStringLiteral("JOSÉ™"), QStringLiteral("weiß…"), QStringLiteral("CAFÉ’S"),
                                QStringLiteral("Café\u00A0»"), QStringLiteral("Café")};
    QStringList lignes;
    for (int i = 0; i < titres.size(); ++i)
        lignes << blocTitre(static_cast<int16_t>(i), i == 0 ? pair : wav_, titres[i],
                            i == 1 ? QStringLiteral("weiß’s") : QStringLiteral("Artiste"));
    const QByteArray octets = Win1252::encode(lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    ASSERT_TRUE(ecrire(fichier(17), octets));
    BoxScript boxes;
    charger(17);
    for (int c = 0; c < titres.size(); ++c) {
        EXPECT_EQ(statut(c), QStringLiteral("1")) << c;
        EXPECT_EQ(Cartouches[static_cast<size_t>(c)].SongLib, titres[c]) << c;
    }
    EXPECT_EQ(Cartouches[0].File.Sound, pair);
    EXPECT_EQ(Cartouches[1].ArtistLib, QStringLiteral("weiß’s"));
    EXPECT_TRUE(boxes.requests().empty()) << boxes.requests()[0].prompt.toStdString();
    sauver(17);
    EXPECT_EQ(lire(fichier(17)), octets);
}

// A bank a Windows station wrote in Windows-1252 whose only non-ASCII bytes, or some of them, are
// accented capitals followed by a sign ("SÅ…", "MÄ™", "CAFÄ’S", "JOSÇ™", "MÈ™"): each pair is also
// a UTF-8 Latin letter ("SŅ", "Mę", ...), and both readings are text. Beside ordinary accented
// carts of the station (one line of the code page is enough, or several), A1 finds "OCH SÅ….wav",
// every title reads as the station wrote it, no trace speaks of UTF-8, and a save gives the file
// back byte for byte.
TEST_F(BanquesTest, BankLoad_Windows1252CapitalsFollowedBySignsAreReadAsTheStationWroteThem)
{
    const QString paire = son(QStringLiteral("OCH SÅ….wav"), 2000);
    const QStringList titres = {QStringLiteral("OCH SÅ…"), QStringLiteral("MÄ™"), QStringLiteral("CAFÄ’S"),
                                QStringLiteral("JOSÇ™"), QStringLiteral("MÈ™")};
    struct Cas {
        const char* nom;
        int accentsOrdinaires;
    };
    for (const Cas& cas : {Cas{"beside one accented cart", 1}, Cas{"beside several accented carts", 6}}) {
        SCOPED_TRACE(cas.nom);
        QStringList lignes;
        for (int i = 0; i < titres.size(); ++i)
            lignes << blocTitre(static_cast<int16_t>(i), i == 0 ? paire : wav_, titres[i],
                                QStringLiteral("Artiste"));
        for (int i = 0; i < cas.accentsOrdinaires; ++i)
            lignes << blocTitre(static_cast<int16_t>(5 + i), wav_,
                                i == 0 ? QStringLiteral("Café") : QStringLiteral("Olé"),
                                i == 0 ? QStringLiteral("Artiste") : QStringLiteral("Noël"));
        const QByteArray octets =
            Win1252::encode(lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        ASSERT_TRUE(ecrire(fichier(18), octets));
        effacerTraces();
        BoxScript boxes;
        charger(18);
        EXPECT_EQ(statut(0), QStringLiteral("1"));
        EXPECT_EQ(Cartouches[0].File.Sound, paire);
        for (int c = 0; c < titres.size(); ++c)
            EXPECT_EQ(Cartouches[static_cast<size_t>(c)].SongLib, titres[c]) << c;
        EXPECT_EQ(compterTraces(QStringLiteral("UTF-8")), 0);
        EXPECT_TRUE(boxes.requests().empty());
        sauver(18);
        EXPECT_EQ(lire(fichier(18)), octets);
    }
}

TEST_F(BanquesTest, BanquesMenu_SavesTheCurrentBankExportAndImportAreNotAvailable)
{
    BoxScript boxes;
    bool abandon = true;
    mur()->GestionDesBanques(2, 1, abandon, 0, -1);
    mur()->MnuBanque_Click(3);
    ASSERT_EQ(boxes.requests().size(), 2u);
    for (const auto& r : boxes.requests())
        EXPECT_EQ(r.prompt, QStringLiteral("Non encore implémenté."));
    EXPECT_FALSE(abandon);
    EXPECT_FALSE(QFile::exists(fichier(1)));
    // "Sauvegarder..." writes the current bank.
    Cartouches[0].File.Sound = wav_;
    mur()->MnuBanque_Click(1);
    EXPECT_TRUE(lire(fichier(1)).startsWith("00:File.Sound="));
    EXPECT_EQ(boxes.requests().size(), 2u);
}

// ---- Change of bank ------------------------------------------------------------------------------

TEST_F(BanquesTest, BankChange_SavesTheOldLoadsTheNewAndMovesTheTick)
{
    poser(2, {QStringLiteral("03:File.Sound=") + wav_, QStringLiteral("03:SoundDuration=2000"),
              QStringLiteral("03:Fin=1")});
    Cartouches[0].File.Sound = wav_;
    Cartouches[0].SoundDuration = 2000;
    BoxScript boxes;
    mur()->MnuBanqueLoad_Click(2);
    pomper();
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(NoBanqueCourante, 2);
    EXPECT_FALSE(mur()->MnuBanqueLoad[1]->isChecked());
    EXPECT_TRUE(mur()->MnuBanqueLoad[2]->isChecked());
    EXPECT_EQ(mur()->LabelBanque[0]->text(), mur()->MnuBanqueLoad[2]->text());
    EXPECT_TRUE(lire(fichier(1)).startsWith("00:File.Sound="));
    EXPECT_EQ(statut(3), QStringLiteral("1"));
    EXPECT_FALSE(ContientUnSon(Cartouches[0]));

    // The current bank again: saved and loaded again, the tick stays.
    mur()->MnuBanqueLoad_Click(2);
    pomper();
    EXPECT_EQ(NoBanqueCourante, 2);
    EXPECT_TRUE(mur()->MnuBanqueLoad[2]->isChecked());
    EXPECT_EQ(statut(3), QStringLiteral("1"));
}

TEST_F(BanquesTest, BankChange_RefusedWhileACartPlaysOrIsPaused)
{
    hote()->LabelCartStatus[17]->setCaption(QStringLiteral("3"));
    BoxScript boxes;
    mur()->MnuBanqueLoad_Click(2);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(
        boxes.requests()[0].prompt,
        QStringLiteral("Changement de banque impossible: Il y a au moins une cartouche en cours de jeu."));
    EXPECT_EQ(NoBanqueCourante, 1);
    EXPECT_FALSE(QFile::exists(fichier(1)));
    EXPECT_TRUE(mur()->MnuBanqueLoad[1]->isChecked());
}

TEST_F(BanquesTest, BankChange_PasswordAskedNeverTracedAndCheckedExactly)
{
    FrmSetup* setup = FrmSetup::instance();
    {
        BoxScript boxes;
        boxes.answerInput(QStringLiteral("Secret7"));
        boxes.answerInput(QStringLiteral("Secret7"));
        setup->CommandBanquePW_Click(5);
    }
    ASSERT_FALSE(setup->TexteBanquePW[5]->text().isEmpty());
    effacerTraces();
    {
        // Wrong case, then a cancelled box: refused, nothing saved.
        BoxScript boxes;
        boxes.answerInput(QStringLiteral("secret7"));
        mur()->MnuBanqueLoad_Click(5);
        boxes.answerInput(QString(), Vb::vbCancel);
        mur()->MnuBanqueLoad_Click(5);
        ASSERT_EQ(boxes.requests().size(), 4u);
        EXPECT_EQ(boxes.requests()[0].prompt,
                  QStringLiteral("Saisissez le mot de passe pour accéder à cette banque"));
        EXPECT_EQ(boxes.requests()[0].title, QStringLiteral("Mot de passe"));
        EXPECT_EQ(boxes.requests()[1].prompt, QStringLiteral("Mot de passe incorrect."));
        EXPECT_EQ(boxes.requests()[3].prompt, QStringLiteral("Mot de passe incorrect."));
        EXPECT_EQ(NoBanqueCourante, 1);
        EXPECT_FALSE(QFile::exists(fichier(1)));
    }
    {
        BoxScript boxes;
        boxes.answerInput(QStringLiteral("Secret7"));
        mur()->MnuBanqueLoad_Click(5);
        pomper();
        EXPECT_EQ(NoBanqueCourante, 5);
    }
    EXPECT_EQ(compterTraces(QStringLiteral("Secret7")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("secret7")), 0);
    EXPECT_GE(compterTraces(QStringLiteral("PW: Bank 05")), 1);
}

TEST_F(BanquesTest, BankChange_AskedDuringALoadIsQueuedAndNoFileGetsAnotherBanksCarts)
{
    // Bank 1 is on the wall (three carts); bank 2 has two carts. While bank 2 loads, a pad asks
    // for bank 5 and the shutdown-like save of the current bank is asked too.
    const auto bloc = [&](int c) {
        const QString p = Lib_Public::N2S(c, 2, 0, QStringLiteral("0")) + u':';
        return QStringList{p + QStringLiteral("File.Sound=") + wav_,
                           p + QStringLiteral("SoundDuration=2000"),
                           p + QStringLiteral("Fin=1"),
                           p + QStringLiteral("BtnLink=0"),
                           p + QStringLiteral("BtnLoop=0"),
                           p + QStringLiteral("BtnHook=0"),
                           p + QStringLiteral("BtnIntro=0"),
                           p + QStringLiteral("BtnPtxOff=0")};
    };
    const QStringList banque1 = bloc(0) + bloc(1) + bloc(2);
    const QStringList banque2 = bloc(10) + bloc(11);
    poser(1, banque1);
    poser(2, banque2);
    charger(1);
    ASSERT_EQ(statut(2), QStringLiteral("1"));

    int demandes = 0;
    QObject contexte;
    QObject::connect(hote()->LabelCartStatus[10], &StateLabel::Change, &contexte, [&] {
        if (statut(10) != QStringLiteral("1") || demandes++ > 0)
            return;
        EXPECT_TRUE(Frm_Main::ChangementBanqueEnCours());
        mur()->MnuBanqueLoad_Click(5);
        bool abandon = false;
        mur()->GestionDesBanques(1, NoBanqueCourante, abandon, 0, 0);
    });
    mur()->MnuBanqueLoad_Click(2);
    ASSERT_EQ(demandes, 1);
    // The queued change runs from the event loop once the first one has ended.
    for (int i = 0; i < 50 && Frm_Main::ChangementBanqueEnCours(); ++i)
        pomper();
    EXPECT_FALSE(Frm_Main::ChangementBanqueEnCours());
    EXPECT_EQ(NoBanqueCourante, 5);
    EXPECT_EQ(lire(fichier(1)), TextFile::encodeLines(banque1));
    EXPECT_EQ(lire(fichier(2)), TextFile::encodeLines(banque2));
    // Bank 5 was only loaded (it has no file yet): nothing was written under its name.
    EXPECT_FALSE(QFile::exists(fichier(5)));
}

TEST_F(BanquesTest, BankChange_EmptiesEveryCartWhateverItsEjectShows)
{
    const auto bloc = [&](int c) {
        const QString p = Lib_Public::N2S(c, 2, 0, QStringLiteral("0")) + u':';
        return QStringList{p + QStringLiteral("File.Sound=") + wav_, p + QStringLiteral("SoundDuration=2000"),
                           p + QStringLiteral("Fin=1")};
    };
    poser(1, bloc(0) + bloc(2) + bloc(5));
    charger(1);
    for (int c : {0, 2, 5})
        ASSERT_EQ(statut(c), QStringLiteral("1")) << c;
    // The operator ejects A1 with its button; A3's Eject toggle is down and A6's disabled.
    QTest::mouseClick(mur()->SftButtonEject[0], Qt::LeftButton);
    pomper();
    EXPECT_EQ(statut(0), QStringLiteral("0"));
    mur()->SftButtonEject[2]->setChecked(true);
    mur()->SftButtonEject[5]->setEnabled(false);

    // Bank 2 has no file: the wall is empty after the change, and "Sauvegarder..." writes an
    // empty bank.
    mur()->MnuBanqueLoad_Click(2);
    pomper();
    ASSERT_EQ(NoBanqueCourante, 2);
    for (int c = 0; c < 24; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Vb::Val(statut(c)), 0);
        EXPECT_FALSE(ContientUnSon(Cartouches[static_cast<size_t>(c)]));
        EXPECT_TRUE(mur()->LabelCartoucheTitre[static_cast<size_t>(c)]->isHidden());
    }
    mur()->MnuBanque[1]->trigger();
    EXPECT_EQ(lire(fichier(2)), QByteArray());
    // Bank 1 kept the carts that were on the wall at the change, without the ejected one.
    const QByteArray banque1 = lire(fichier(1));
    EXPECT_FALSE(banque1.contains("00:"));
    EXPECT_TRUE(banque1.startsWith("02:File.Sound="));
    EXPECT_TRUE(banque1.contains("05:Fin=1"));
}

TEST_F(BanquesTest, BankChange_NoToggleOrBoxOfTheOldBankReachesTheNewOne)
{
    // Bank 1: carts 3 and 4 with every toggle and box on (hidden boxes keep their ticks when a
    // cart is ejected).
    QStringList banque1;
    for (const char* c : {"03", "04"}) {
        const QString p = QString::fromLatin1(c) + u':';
        banque1 << p + QStringLiteral("File.Sound=") + wav_ << p + QStringLiteral("SoundDuration=2000")
                << p + QStringLiteral("Fin=1");
        for (const char* bouton : {"BtnLink", "BtnLoop", "BtnHook", "BtnIntro", "BtnPtxOff"})
            banque1 << p + QString::fromLatin1(bouton) + QStringLiteral("=1");
    }
    poser(1, banque1);
    charger(1);
    ASSERT_EQ(mur()->CheckPtxOff[3]->Value(), 1);
    ASSERT_EQ(mur()->CheckIntro[4]->Value(), 1);
    // Bank 2: a title that cannot be played without the database on cart 3, a file cart on
    // cart 4, every toggle off: the program writes them back as they are.
    const QStringList banque2 = {
        QStringLiteral("03:SongId=00012345"),    QStringLiteral("03:Fin=1"),
        QStringLiteral("03:BtnLink=0"),          QStringLiteral("03:BtnLoop=0"),
        QStringLiteral("03:BtnHook=0"),          QStringLiteral("03:BtnIntro=0"),
        QStringLiteral("03:BtnPtxOff=0"),        QStringLiteral("04:File.Sound=") + wav_,
        QStringLiteral("04:SoundDuration=2000"), QStringLiteral("04:Fin=1"),
        QStringLiteral("04:BtnLink=0"),          QStringLiteral("04:BtnLoop=0"),
        QStringLiteral("04:BtnHook=0"),          QStringLiteral("04:BtnIntro=0"),
        QStringLiteral("04:BtnPtxOff=0"),
    };
    poser(2, banque2);
    mur()->MnuBanqueLoad_Click(2);
    pomper();
    ASSERT_EQ(NoBanqueCourante, 2);
    EXPECT_EQ(statut(4), QStringLiteral("1"));
    sauver(2);
    EXPECT_EQ(lire(fichier(2)), TextFile::encodeLines(banque2));
}

// A bank file is only written by a wall that holds that bank read whole: a save of a bank the wall
// does not hold (its file never read, or read while another bank came) keeps the file and says why.
TEST_F(BanquesTest, BankSave_OfABankTheWallDoesNotHoldKeepsItsFile)
{
    const QByteArray octets = "00:File.Sound=/sons/a.wav\r\n00:Fin=1\r\n";
    ASSERT_TRUE(ecrire(fichier(5), octets));
    Cartouches[0].File.Sound = wav_;
    effacerTraces();
    sauver(5);
    EXPECT_EQ(lire(fichier(5)), octets);
    EXPECT_EQ(tracesAvec(QStringLiteral("Warning: Bank 05: not saved: ")),
              QStringList{
                  QStringLiteral("Warning: Bank 05: not saved: the wall holds bank 01: the file is kept: ") +
                  fichier(5)});
    // Once it is loaded, the bank is the wall's and a save writes it.
    charger(5);
    Cartouches[1].File.Sound = wav_;
    sauver(5);
    EXPECT_TRUE(lire(fichier(5)).contains("01:File.Sound=")) << lire(fichier(5)).toStdString();
}

TEST_F(BanquesTest, BankSave_FailureDuringTheShutdownIsStillTraced)
{
    // By the time the shutdown saves the bank, the options window is gone and the trace log
    // takes no ordinary line any more.
    charger(12);
    ASSERT_TRUE(QDir().mkpath(fichier(12)));
    ASSERT_TRUE(ecrire(fichier(12) + QStringLiteral("/garde.txt"), "x"));
    Cartouches[0].File.Sound = wav_;
    const bool setupOuverte = PbBFrmSetupOuverte;
    PbBFrmSetupOuverte = false;
    PbBQuitterApplication = true;
    BoxScript boxes;
    sauver(12);
    PbBQuitterApplication = false;
    PbBFrmSetupOuverte = setupOuverte;
    EXPECT_GE(compterTraces(QStringLiteral("Err: Bank 12: not saved")), 1);
    EXPECT_EQ(lire(fichier(12) + QStringLiteral("/garde.txt")), QByteArray("x"));
}

// The quit (its flag, raised by the shutdown) ends a bank load between two carts: the carts after
// it are not loaded, and the wall, which does not hold the whole bank, never replaces its file.
TEST_F(BanquesTest, BankLoad_TheQuitEndsItBetweenTwoCartsAndTheFileIsKept)
{
    QStringList lignes;
    for (const char* c : {"00", "01", "02"})
        lignes << QStringLiteral("%1:File.Sound=").arg(QLatin1String(c)) + wav_
               << QStringLiteral("%1:SoundDuration=2000").arg(QLatin1String(c))
               << QStringLiteral("%1:Fin=1").arg(QLatin1String(c));
    poser(8, lignes);
    const QByteArray avant = lire(fichier(8));
    // The quit comes in as A1 is loaded, as a signal handled during its load's wait does.
    const auto quitter = QObject::connect(hote()->LabelCartStatus[0], &StateLabel::Change, mur(), [] {
        if (hote()->LabelCartStatus[0]->Caption() == QStringLiteral("1"))
            PbBQuitterApplication = true;
    });
    charger(8);
    QObject::disconnect(quitter);
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_EQ(Vb::Val(statut(1)), 0);
    EXPECT_EQ(Vb::Val(statut(2)), 0);
    sauver(8);
    PbBQuitterApplication = false;
    EXPECT_EQ(lire(fichier(8)), avant);
    EXPECT_GE(compterTraces(QStringLiteral("Err: Bank 08: not saved")), 1);
}

TEST_F(BanquesTest, BankLoad_EachCartsFileIsOpenedOnceAndEveryCartHoldsItsOwnSound)
{
    // Six carts, one file on two of them: the files are opened ahead, side by side, and each
    // cart's loads take what was opened for it instead of opening the file again.
    const QString court = son(QStringLiteral("court.wav"), 700);
    const QString long_ = son(QStringLiteral("long.wav"), 3000);
    const QString duree[] = {QStringLiteral("2000"), QStringLiteral("700"), QStringLiteral("3000")};
    const QString fichiers[] = {wav_, court, long_};
    QStringList lignes;
    for (int c = 0; c < 6; ++c) {
        const QString nn = QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
        lignes << nn + QStringLiteral(":File.Sound=") + fichiers[c % 3]
               << nn + QStringLiteral(":SoundDuration=") + duree[c % 3] << nn + QStringLiteral(":Fin=1");
    }
    poser(9, lignes);
    const uint64_t avant = player::SoundDecoder::filesOpened();
    charger(9);
    EXPECT_EQ(player::SoundDecoder::filesOpened() - avant, 6u);
    for (int16_t c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(statut(c), QStringLiteral("1"));
        EXPECT_EQ(hote()->Amp3dj[static_cast<size_t>(c)]->GetSoundDuration(0), duree[c % 3].toInt());
    }

    // Nothing opened ahead outlives the load: the next load of the same file opens it.
    const uint64_t ensuite = player::SoundDecoder::filesOpened();
    ASSERT_EQ(hote()->Amp3dj[6]->LoadSoundFast(0, court), 0);
    EXPECT_EQ(player::SoundDecoder::filesOpened() - ensuite, 1u);
    hote()->Amp3dj[6]->CloseSound(0);
    pomper();
}
