// The playlist file of a bank: a file written by hand in the Windows form loads and is written back
// byte for byte, the read's rules for unusual lines, nothing of one bank left in the next, the
// slots that keep their block without being shown (a damaged title record among them), and a
// failed write that keeps the old file.
#include <cerrno>
#include <cstring>

#include <QLabel>

#include <gtest/gtest.h>

#include "ListeFixture.h"
#include "common/TextFile.h"
#include "support/TexteDessine.h"

namespace {

QByteArray enLignes(const QByteArrayList& lignes)
{
    QByteArray b;
    for (const QByteArray& l : lignes)
        b += l + "\r\n";
    return b;
}

}  // namespace

// Every key of a file slot in the writer's order, a sound offline, a title while the database is
// closed: the window loads them and its unload writes the same bytes (Windows-1252, CR LF).
TEST_F(ListeTest, HandWrittenFile_LoadsAndIsWrittenBackByteForByte)
{
    fermerBase();
    const QByteArray s0 = son(QStringLiteral("s0.wav"), 3000).toUtf8();
    const QByteArray fichier = enLignes({
        "00:File.Sound=" + s0,
        "00:File.SoundImage=C:\\Images\\pochette.jpg",
        "00:File.Spectre=D:\\Spectres\\s0.gpx",
        "00:File.SpectreBMP=D:\\Spectres\\s0.bmp",
        "00:File.Video=D:\\Videos\\clip.mp4",
        "00:File.VideoImage=D:\\Videos\\clip.mp4.jpg",
        "00:SongLib=Caf\xE9 & th\xE9 = boissons",
        "00:ArtistLib=Les \xC9l\xE8ves",
        "00:SoundDuration=3000",
        "00:VideoDuration=2900",
        "00:PlayDuration=2800",
        "00:FadeInPosition=100",
        "00:FadeInDuration=200",
        "00:FadeOutPosition=2500",
        "00:FadeOutDuration=300",
        "00:IntroPosition=400",
        "00:StartNextPosition=2700",
        "00:FadeOutAndStartNextPosition=-5",
        "00:LoopStartPosition=500",
        "00:LoopEndPosition=1500",
        "00:HookStartPosition=600",
        "00:HookEndPosition=1600",
        "00:Level=-2.5",
        "00:Fin=1",
        "07:File.Sound=" + (dossier_.path() + QStringLiteral("/partage-absent/s7.wav")).toUtf8(),
        "07:SoundDuration=5000",
        "07:Fin=1",
        "12:SongId=00000001",
        "12:Level=-3",
        "12:Fin=1",
    });
    ecrire(fichierLD(0), fichier);

    BoxScript boites;
    FrmListeDiffusion::Load();
    ASSERT_TRUE(PbBFrmListeDiffusionOuverte);
    EXPECT_EQ(statutLD(0), QStringLiteral("1"));
    EXPECT_EQ(statutLD(7), QStringLiteral("0"));
    EXPECT_EQ(statutLD(12), QStringLiteral("0"));
    EXPECT_EQ(CartouchesLD[0].SongLib, QStringLiteral("Café & thé = boissons"));
    EXPECT_TRUE(TexteDessine::montre(liste()->PictureCartouche[0], liste()->LabelCartoucheTitre[0],
                                     QStringLiteral("Café & thé = boissons")));
    EXPECT_EQ(CartouchesLD[0].HookEndPosition, 1600);
    EXPECT_FLOAT_EQ(CartouchesLD[0].Level, -2.5f);
    EXPECT_EQ(CartouchesLD[12].SongId, QStringLiteral("00000001"));
    EXPECT_EQ(compterTraces(QStringLiteral("SongId 00000001: kept: the music database is not open")), 1);
    EXPECT_TRUE(boites.requests().empty());

    FrmListeDiffusion::Unload();
    EXPECT_FALSE(PbBFrmListeDiffusionOuverte);
    EXPECT_EQ(lire(fichierLD(0)), fichier);
}

TEST_F(ListeTest, Read_UnusualLinesFollowTheLineRules)
{
    struct Cas {
        const char* nom;
        QByteArray contenu;
        std::function<void()> verifier;
    };
    auto titre = [](int n) { return CartouchesLD[static_cast<size_t>(n)].SongLib; };
    const Cas cas[] = {
        {"key in other case", "00:songlib=x\r\n00:SONGLIB=y\r\n", [&] { EXPECT_EQ(titre(0), QString()); }},
        {"one-digit slot loses its key's first letter", "0:SongLib=x\r\n",
         [&] {
             for (int n = 0; n < 24; ++n)
                 EXPECT_EQ(titre(n), QString());
         }},
        {"no '=' or '=' within the first four characters", "00:SongLib\r\n00=SongLib=x\r\n0=x\r\n",
         [&] { EXPECT_EQ(titre(0), QString()); }},
        {"slot out of range", "24:SongLib=x\r\n99:SongLib=y\r\n-1:SongLib=z\r\n",
         [&] {
             for (int n = 0; n < 24; ++n)
                 EXPECT_EQ(titre(n), QString());
             EXPECT_EQ(compterTraces(QStringLiteral("slot out of range")), 3);
         }},
        {"value holding '='", "05:SongLib=a=b\r\n", [&] { EXPECT_EQ(titre(5), QStringLiteral("a=b")); }},
        {"overflowing and non-numeric times", "00:SoundDuration=99999999999\r\n00:PlayDuration=abc\r\n",
         [&] {
             EXPECT_EQ(CartouchesLD[0].SoundDuration, 0);
             EXPECT_EQ(CartouchesLD[0].PlayDuration, 0);
         }},
        {"level with a point or a regional comma", "00:Level=-2,5\r\n01:Level=-2.5\r\n02:Level=-7\r\n",
         [&] {
             EXPECT_FLOAT_EQ(CartouchesLD[0].Level, -2.5f);
             EXPECT_FLOAT_EQ(CartouchesLD[1].Level, -2.5f);
             EXPECT_FLOAT_EQ(CartouchesLD[2].Level, -7.0f);
         }},
        {"LF, CR and a last line without end", "00:SongLib=a\n01:SongLib=b\r02:SongLib=c",
         [&] {
             EXPECT_EQ(titre(0), QStringLiteral("a"));
             EXPECT_EQ(titre(1), QStringLiteral("b"));
             EXPECT_EQ(titre(2), QStringLiteral("c"));
         }},
        {"UTF-8 file", "00:SongLib=Caf\xC3\xA9\r\n", [&] { EXPECT_EQ(titre(0), QStringLiteral("Café")); }},
        {"control bytes and cart toggles",
         "00:SongLib=a\x01"
         "b\r\n00:BtnLink=1\r\n00:Fin\r\n",
         [&] {
             EXPECT_TRUE(titre(0).startsWith(u'a'));
             EXPECT_EQ(statutLD(0), QStringLiteral("0"));
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        effacerTraces();
        ecrire(fichierLD(5), c.contenu);
        liste()->GestionDesBanquesLD(0, 5);
        c.verifier();
    }
}

// Reading bank B after bank A starts every slot from an empty record, also where B's block holds
// few keys or a title the database does not have.
TEST_F(ListeTest, BankBAfterA_KeepsNothingOfA)
{
    BoxScript boites;
    const QByteArray a = son(QStringLiteral("a.wav"), 2000).toUtf8();
    ecrire(fichierLD(1),
           enLignes({"00:File.Sound=" + a, "00:SongLib=A", "00:SoundDuration=2000", "00:PlayDuration=2000",
                     "00:Level=-4", "00:Fin=1", "01:SongId=00000001", "01:Fin=1"}));
    const QByteArray absent = (dossier_.path() + QStringLiteral("/absent/b.wav")).toUtf8();
    ecrire(fichierLD(2),
           enLignes({"00:File.Sound=" + absent, "00:SongLib=B", "01:SongId=ZZZZZZZZ", "01:Fin=1"}));
    liste()->GestionDesBanquesLD(0, 1);
    ASSERT_EQ(statutLD(0), QStringLiteral("1"));
    ASSERT_EQ(statutLD(1), QStringLiteral("1"));

    liste()->GestionDesBanquesLD(0, 2);
    EXPECT_EQ(CartouchesLD[0].SongLib, QStringLiteral("B"));
    EXPECT_EQ(CartouchesLD[0].File.Sound, QString::fromUtf8(absent));
    EXPECT_EQ(CartouchesLD[0].SoundDuration, 0);
    EXPECT_FLOAT_EQ(CartouchesLD[0].Level, 0.0f);
    EXPECT_TRUE(CartouchesLD[1].SongId.trimmed().isEmpty());
    EXPECT_TRUE(CartouchesLD[1].SongLib.isEmpty());
    EXPECT_EQ(statutLD(0), QStringLiteral("0"));
    EXPECT_EQ(statutLD(1), QStringLiteral("0"));
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Morceau non trouvé: ZZZZZZZZ"));

    // The unknown title leaves the file; the block without "Fin" stays and gets one.
    liste()->GestionDesBanquesLD(1, 2);
    EXPECT_EQ(lire(fichierLD(2)), enLignes({"00:File.Sound=" + absent, "00:SongLib=B", "00:Fin=1"}));
}

// A title from the database: its record comes from the title, a later "Level" line wins, and the
// write keeps only its code and level.
TEST_F(ListeTest, TitleSlot_IsFilledFromTheDatabaseAndWrittenAsItsCode)
{
    ecrire(fichierLD(3), enLignes({"04:SongId=00000001", "04:Level=-6", "04:Fin=1"}));
    liste()->GestionDesBanquesLD(0, 3);
    const TypeCartouche& slot = CartouchesLD[4];
    EXPECT_EQ(statutLD(4), QStringLiteral("1"));
    EXPECT_EQ(slot.SongId, QStringLiteral("00000001"));
    EXPECT_FALSE(slot.SongLib.isEmpty());
    EXPECT_GT(slot.SoundDuration, 0);
    EXPECT_TRUE(slot.File.Spectre.endsWith(QStringLiteral(".gpx")));
    EXPECT_FLOAT_EQ(slot.Level, -6.0f);
    liste()->GestionDesBanquesLD(1, 3);
    EXPECT_EQ(lire(fichierLD(3)), enLignes({"04:SongId=00000001", "04:Level=-6", "04:Fin=1"}));
}

// A title whose sound the database cannot give this time keeps its block; one the database does
// not have leaves the file.
TEST_F(ListeTest, TitleSlot_KeptWhenItsSoundCannotBeFoundThisTime)
{
    // A title with no sound record: its sound file cannot be determined.
    QString cle = QStringLiteral("00000001");
    Lib_Data_Pervasive::BTRieve(0, kBtrGetEqual, cle, 0, 22, 1, QStringLiteral("Test"));
    ASSERT_EQ(BtrStatus, 0);
    EnrMorceau.setCode(QStringLiteral("00000097"));
    Lib_Data_Pervasive::BTRieve(0, kBtrInsert, cle, 0, 22, 1, QStringLiteral("Test"));
    ASSERT_EQ(BtrStatus, 0);
    const QByteArray fichier = enLignes({"03:SongId=00000097", "03:Level=-2", "03:Fin=1"});
    ecrire(fichierLD(4), fichier);
    BoxScript boites;
    liste()->GestionDesBanquesLD(0, 4);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral("Impossible de charger le fichier son pour le Morceau: 00000097"));
    EXPECT_EQ(statutLD(3), QStringLiteral("0"));
    liste()->GestionDesBanquesLD(1, 4);
    EXPECT_EQ(lire(fichierLD(4)), fichier);
}

// A title record that comes back holding another code than the one it was read by is damaged:
// the slot's read fails and the playlist keeps the code it held.
TEST_F(ListeTest, TitleSlot_DamagedTitleRecordIsAFailedReadAndTheFileKeepsItsCode)
{
    Lib_Data_Pervasive::SetClientBTR([](int16_t op, std::span<uint8_t, Btrieve::PositionBlockSize> bloc,
                                        std::span<uint8_t> donnees, int32_t& longueur, std::span<uint8_t> cle,
                                        int16_t lCle, int16_t noCle) -> int16_t {
        const int16_t status = BTRCALL(op, bloc, donnees, longueur, cle, lCle, noCle);
        if (op == kBtrGetEqual && status == 0 && longueur == 900 &&
            QByteArray(reinterpret_cast<const char*>(donnees.data()), 8) == "00000001")
            std::memcpy(donnees.data(), "ZZZZZZZZ", 8);
        return status;
    });
    const QByteArray fichier = enLignes({"04:SongId=00000001", "04:Fin=1"});
    ecrire(fichierLD(6), fichier);
    liste()->GestionDesBanquesLD(0, 6);
    Lib_Data_Pervasive::SetClientBTR({});
    EXPECT_EQ(statutLD(4), QStringLiteral("0"));
    EXPECT_EQ(CartouchesLD[4].SongId, QStringLiteral("00000001"));
    liste()->GestionDesBanquesLD(1, 6);
    EXPECT_EQ(lire(fichierLD(6)), fichier);
}

// An empty playlist is an empty file; slots read for one bank are never written into another's
// file.
TEST_F(ListeTest, Write_EmptyPlaylistAndAnotherBanksFile)
{
    ecrire(fichierLD(8), "08:SongLib=x\r\n");
    liste()->GestionDesBanquesLD(0, 9);
    liste()->GestionDesBanquesLD(1, 9);
    EXPECT_EQ(lire(fichierLD(9)), QByteArray());
    liste()->GestionDesBanquesLD(1, 8);
    EXPECT_EQ(lire(fichierLD(8)), QByteArray("08:SongLib=x\r\n"));
    EXPECT_EQ(compterTraces(QStringLiteral("Playlist 08: not saved")), 1);
}

// A sound whose name the Windows-1252 file cannot hold is never written with "?" in its place, nor
// does it keep the other slots from being saved: the file is written whole in UTF-8, that name's line
// byte for byte, without a box.
TEST_F(ListeTest, Write_ANameWindows1252CannotHoldIsWrittenInUtf8WithTheOtherSlots)
{
    ecrire(fichierLD(2), "02:SongLib=x\r\n");
    liste()->GestionDesBanquesLD(0, 2);
    remplir(0, QStringLiteral("s0.wav"), 1000);
    CartouchesLD[0].File.Sound = QStringLiteral("/sons/ビデオ.wav");
    remplir(1, QStringLiteral("s1.wav"), 1000);
    BoxScript boites;
    liste()->GestionDesBanquesLD(1, 2);
    EXPECT_TRUE(boites.requests().empty());
    const QByteArray ecrit = lire(fichierLD(2));
    EXPECT_TRUE(ecrit.startsWith("00:File.Sound=/sons/\xE3\x83\x93\xE3\x83\x87\xE3\x82\xAA.wav\r\n"))
        << ecrit.toStdString();
    EXPECT_TRUE(ecrit.contains("\r\n01:File.Sound=")) << ecrit.toStdString();
    EXPECT_FALSE(ecrit.contains("02:"));
    liste()->GestionDesBanquesLD(0, 0);
}

TEST_F(ListeTest, FailedWrite_KeepsTheOldFileAndSaysSo_AFailedReadWritesNothing)
{
    liste()->GestionDesBanquesLD(0, 0);
    // A folder where the file should be: the replacement cannot happen.
    ASSERT_TRUE(QDir().mkpath(fichierLD(0) + QStringLiteral("/garde")));
    remplir(3, QStringLiteral("s3.wav"), 1000);
    BoxScript boites;
    liste()->GestionDesBanquesLD(1, 0);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral(
                  "Sauvegarde de la Banque Liste de Diffusion impossible.\r\n\r\nImpossible de remplacer "
                  "le fichier:\r\n\r\n") +
                  fichierLD(0) + QStringLiteral("\r\n\r\n") + QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_EQ(boites.requests()[0].title, QStringLiteral("Liste de Diffusion"));
    EXPECT_TRUE(QFileInfo(fichierLD(0) + QStringLiteral("/garde")).isDir());

    // A full disk: the box gives the system's reason, the old file stays whole.
    ecrire(fichierLD(1), "01:SongLib=x\r\n");
    liste()->GestionDesBanquesLD(0, 1);
    remplir(3, QStringLiteral("s3.wav"), 1000);
    boites.clear();
    TextFile::setWriteFault([](const QString& p) { return p == fichierLD(1) ? ENOSPC : 0; });
    liste()->GestionDesBanquesLD(1, 1);
    TextFile::setWriteFault({});
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_TRUE(boites.requests()[0].prompt.endsWith(fichierLD(1) + QStringLiteral("\r\n\r\n") +
                                                     QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << boites.requests()[0].prompt.toStdString();
    EXPECT_EQ(lire(fichierLD(1)), QByteArray("01:SongLib=x\r\n"));
    liste()->GestionDesBanquesLD(0, 0);

    // A file that cannot be read: the read ends, and the slots are not written over it.
    boites.clear();
    liste()->GestionDesBanquesLD(0, 0);
    liste()->GestionDesBanquesLD(1, 0);
    EXPECT_TRUE(boites.requests().empty());
    EXPECT_EQ(compterTraces(QStringLiteral("Playlist 00: not saved")), 2);
    EXPECT_TRUE(QFileInfo(fichierLD(0) + QStringLiteral("/garde")).isDir());
}
