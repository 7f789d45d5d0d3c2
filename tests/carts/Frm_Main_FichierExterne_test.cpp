// The external sound file loader and the file drops on the cart panels, on the null audio
// backend, with sound files and tags made at test time.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "carts/TypeCartouche.h"
#include "engine/MoteurFixture.h"
#include "platform/player/PlayerMedia.h"
#include "platform/tags/TagMedia.h"
#include "settings/VbControls.h"
#include "support/TexteDessine.h"

namespace {

const QString kMur = QStringLiteral("Frm_Main");

class FichierExterneTest : public MoteurTest {
protected:
    void SetUp() override
    {
        MoteurTest::SetUp();
        FrmSetup* s = FrmSetup::instance();
        for (size_t c = 0; c < 4; ++c) {
            s->CheckColonneConvertirSons[c]->setValue(0);
            s->CheckColonneGenererGraphique[c]->setValue(0);
        }
        DossierImages = dossier_.path() + QStringLiteral("/images/");
        DossierConvert = dossier_.path() + QStringLiteral("/convert/");
        QDir().mkpath(DossierImages);
        QDir().mkpath(DossierConvert);
        QDir().mkpath(dossier_.path() + QStringLiteral("/sons"));
        ejecterToutesLesCartouches();
    }

    QString chemin(const QString& nom) const { return dossier_.path() + QStringLiteral("/sons/") + nom; }

    // Loads the file on the cart as the drop or the bank import does.
    void charger(int c, const QString& fichier, const QString& titre = {}, const QString& artiste = {})
    {
        Frm_Main::instance()->ChargerFichierSonExterne(static_cast<int16_t>(c), fichier, titre, artiste);
        moteur::pomper();
    }

    static const TypeCartouche& fiche(int c) { return Cartouches[static_cast<size_t>(c)]; }
};

TEST(FichierExterneNoms, FileNameRuleForTitleAndArtist)
{
    struct Case {
        const char* base;
        const char* titreAvant;
        const char* artisteAvant;
        bool remplacer;
        const char* titre;
        const char* artiste;
    };
    const Case cases[] = {
        {"Artiste - Titre", "", "", true, "Titre", "Artiste"},
        {"AC-DC - Highway", "", "", true, "Highway", "AC-DC"},
        {"Intro_Matin", "", "", true, "Matin", "Intro"},
        {"-Bip", "", "", true, "-Bip", ""},
        {"A - B - C", "", "", true, "B - C", "A"},
        {"Jingle-Noel", "", "", true, "Noel", "Jingle"},
        {" Blanc ", "", "X", true, " Blanc ", "X"},        // whole name, untrimmed; the artist stays
        {"_Sous_Titre", "", "", true, "_Sous_Titre", ""},  // only the first "_" counts
        // Keeping form: a field that holds a text, even of blanks, is kept.
        {"Artiste - Titre", "Mon titre", "", false, "Mon titre", "Artiste"},
        {"Artiste - Titre", "", " ", false, "Titre", " "},
        {"Artiste - Titre", "T", "A", false, "T", "A"},
        // Replacing form: every field is set.
        {"Artiste - Titre", "T", "A", true, "Titre", "Artiste"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        QString titre = QString::fromUtf8(c.titreAvant);
        QString artiste = QString::fromUtf8(c.artisteAvant);
        Frm_Main::NomsDepuisNomFichier(QString::fromUtf8(c.base), titre, artiste, c.remplacer);
        EXPECT_EQ(titre, QString::fromUtf8(c.titre));
        EXPECT_EQ(artiste, QString::fromUtf8(c.artiste));
    }
    EXPECT_EQ(Frm_Main::TexteSansControle(QStringLiteral("Ligne\r\nDeux\tTrois\x01")),
              QStringLiteral("Ligne  Deux Trois "));
}

TEST_F(FichierExterneTest, DurationLimitsAndInvalidFiles)
{
    BoxScript boxes;
    const QString court = son(QStringLiteral("court.wav"), 200);
    charger(0, court);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt,
              QStringLiteral("Durée trop faible (200 ms) pour le fichier:\r\n\r\n") + court);
    EXPECT_EQ(boxes.requests()[0].style, Vb::vbExclamation + Vb::vbMsgBoxSetForeground);
    EXPECT_EQ(moteur::statut(0), QStringLiteral("0"));
    EXPECT_TRUE(fiche(0).File.Sound.isEmpty());

    boxes.clear();
    QFile faux(chemin(QStringLiteral("faux.wav")));
    ASSERT_TRUE(faux.open(QIODevice::WriteOnly));
    faux.write("ceci n'est pas un son");
    faux.close();
    charger(0, faux.fileName());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt,
              QStringLiteral("Fichier son non valide:\r\n\r\n") + faux.fileName());
    EXPECT_EQ(moteur::statut(0), QStringLiteral("0"));

    boxes.clear();
    const QString juste = son(QStringLiteral("Artiste - Juste.wav"), 201);
    charger(1, juste);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(moteur::statut(1), QStringLiteral("1"));
    EXPECT_EQ(fiche(1).File.Sound, juste);
    EXPECT_EQ(fiche(1).SoundDuration, 201);
    EXPECT_EQ(fiche(1).StartNextPosition, 101);
    EXPECT_EQ(fiche(1).PlayDuration, 101);
    EXPECT_EQ(fiche(1).SongLib, QStringLiteral("Juste"));
    EXPECT_EQ(fiche(1).ArtistLib, QStringLiteral("Artiste"));
    EXPECT_EQ(fiche(1).SongId, QStringLiteral("        "));
    EXPECT_TRUE(fiche(1).File.SoundImage.isEmpty());
    EXPECT_EQ(PbSDernierDossierSon, dossier_.path() + QStringLiteral("/"));
}

TEST_F(FichierExterneTest, TitleAndArtistFromTagsWithoutControlCharactersAndCoverMovedToImages)
{
    const QString image = chemin(QStringLiteral("rouge.png"));
    ASSERT_TRUE(tagmedia::image(image, QStringLiteral("red")));
    const QString s = chemin(QStringLiteral("Nom - Fichier.mp3"));
    ASSERT_TRUE(tagmedia::son(
        s, 1000, {QStringLiteral("title=Titre\r\nDu Tag"), QStringLiteral("artist=Artiste Tag")}, {image}));
    // The bank import's title and artist give way to the tag's.
    charger(2, s, QStringLiteral("Import"), QStringLiteral("Importé"));
    ASSERT_EQ(moteur::statut(2), QStringLiteral("1"));
    EXPECT_EQ(fiche(2).SongLib, QStringLiteral("Titre  Du Tag"));
    EXPECT_EQ(fiche(2).ArtistLib, QStringLiteral("Artiste Tag"));
    // The extracted picture ends in the images folder under the name of this very file; nothing
    // is left beside the sound.
    EXPECT_EQ(fiche(2).File.SoundImage, Frm_Main::NomPochetteImages(s));
    EXPECT_TRUE(fiche(2).File.SoundImage.startsWith(DossierImages + QStringLiteral("Nom - Fichier_")));
    EXPECT_EQ(QImage(fiche(2).File.SoundImage).size(), QSize(32, 32));
    EXPECT_FALSE(QFile::exists(chemin(QStringLiteral("Nom - Fichier.jpg"))));

    // A tag with a title only: the artist stays empty, the file name is not used.
    const QString t = chemin(QStringLiteral("Autre - Nom.mp3"));
    ASSERT_TRUE(tagmedia::son(t, 1000, {QStringLiteral("title=Seul")}));
    charger(3, t);
    EXPECT_EQ(fiche(3).SongLib, QStringLiteral("Seul"));
    EXPECT_TRUE(fiche(3).ArtistLib.isEmpty());

    // Without tags the bank import's names are kept.
    const QString u = chemin(QStringLiteral("Sans - Tag.mp3"));
    ASSERT_TRUE(tagmedia::son(u, 1000));
    charger(4, u, QStringLiteral("Titre Import"), QString());
    EXPECT_EQ(fiche(4).SongLib, QStringLiteral("Titre Import"));
    EXPECT_EQ(fiche(4).ArtistLib, QStringLiteral("Sans"));
}

TEST_F(FichierExterneTest, CoverOrderBesideTheSoundThenTheCachedCopyOfThisFile)
{
    const QString image = chemin(QStringLiteral("rouge.png"));
    ASSERT_TRUE(tagmedia::image(image, QStringLiteral("red")));
    const QString s = chemin(QStringLiteral("Song.mp3"));
    ASSERT_TRUE(tagmedia::son(s, 1000, {QStringLiteral("title=Song")}, {image}));
    const QString autreDossier = dossier_.path() + QStringLiteral("/autre/");
    QDir().mkpath(autreDossier);
    const QString homonyme = autreDossier + QStringLiteral("Song.mp3");
    ASSERT_TRUE(tagmedia::son(homonyme, 1000, {QStringLiteral("title=Autre")}));

    // 1. A picture beside the sound wins and is left where it is.
    const QString j1 = chemin(QStringLiteral("Song.jpg"));
    ASSERT_TRUE(tagmedia::image(j1, QStringLiteral("blue")));
    charger(0, s);
    EXPECT_EQ(fiche(0).File.SoundImage, j1);
    EXPECT_TRUE(QFile::exists(j1));
    EXPECT_FALSE(QFile::exists(Frm_Main::NomPochetteImages(s)));

    // 2. Without it, the embedded picture is extracted into the images folder ...
    ASSERT_TRUE(QFile::remove(j1));
    charger(1, s);
    const QString j2 = Frm_Main::NomPochetteImages(s);
    EXPECT_EQ(fiche(1).File.SoundImage, j2);
    // ... and found there by the next load of the same file, unchanged.
    const QByteArray avant = [&] {
        QFile f(j2);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    charger(5, s);
    EXPECT_EQ(fiche(5).File.SoundImage, j2);
    QFile f(j2);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), avant);
    // 3. A sound of the same name in another folder does not get that cover (it has none).
    charger(6, homonyme);
    EXPECT_TRUE(fiche(6).File.SoundImage.isEmpty());
    EXPECT_NE(Frm_Main::NomPochetteImages(homonyme), j2);

    // An untagged sound with a picture of its name beside it gets no cover.
    const QString nu = chemin(QStringLiteral("Nu.wav"));
    ASSERT_TRUE(tagmedia::son(nu, 1000));
    ASSERT_TRUE(tagmedia::image(chemin(QStringLiteral("Nu.jpg")), QStringLiteral("blue")));
    charger(7, nu);
    EXPECT_EQ(moteur::statut(7), QStringLiteral("1"));
    EXPECT_TRUE(fiche(7).File.SoundImage.isEmpty());
}

TEST_F(FichierExterneTest, ExtractedCoverKeptBesideTheSoundWhenItsCopyFails)
{
    const QString image = chemin(QStringLiteral("rouge.png"));
    ASSERT_TRUE(tagmedia::image(image, QStringLiteral("red")));
    const QString s = chemin(QStringLiteral("Copie.mp3"));
    ASSERT_TRUE(tagmedia::son(s, 1000, {QStringLiteral("title=Copie")}, {image}));
    // The images folder cannot be made: under a plain file.
    QFile bouchon(dossier_.path() + QStringLiteral("/bouchon"));
    ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
    bouchon.close();
    DossierImages = bouchon.fileName() + QStringLiteral("/images/");
    charger(0, s);
    ASSERT_EQ(moteur::statut(0), QStringLiteral("1"));
    const QString j1 = chemin(QStringLiteral("Copie.jpg"));
    EXPECT_EQ(fiche(0).File.SoundImage, j1);
    EXPECT_TRUE(QFile::exists(j1));
}

TEST_F(FichierExterneTest, NeverReplacesACartThatHoldsASound)
{
    const QString a = son(QStringLiteral("A - Premier.wav"), 1000);
    const QString b = son(QStringLiteral("B - Second.wav"), 1000);
    charger(0, a);
    ASSERT_EQ(moteur::statut(0), QStringLiteral("1"));
    charger(0, b, QStringLiteral("X"), QStringLiteral("Y"));
    EXPECT_EQ(fiche(0).File.Sound, a);
    EXPECT_EQ(fiche(0).SongLib, QStringLiteral("Premier"));
}

TEST_F(FichierExterneTest, FileDropFillsTheCartAfterTheQuestionWhenItHoldsASound)
{
    Frm_Main* m = Frm_Main::instance();
    m->InstallerDepotFichiersCartouches();
    m->InstallerDepotFichiersCartouches();  // a second run changes nothing
    const QString a = son(QStringLiteral("Glisse - Un.wav"), 1000);
    const QString b = son(QStringLiteral("Glisse - Deux.wav"), 1000);
    QLabel* panneau = m->PictureCartouche[9];
    panneau->setProperty("OLEDropMode", QVariant());

    auto deposer = [&](const QList<QUrl>& urls) {
        QMimeData donnees;
        donnees.setUrls(urls);
        QDragEnterEvent entree(QPoint(5, 5), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panneau, &entree);
        const bool accepte = entree.isAccepted();
        if (accepte) {
            QDropEvent depot(QPointF(5, 5), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(panneau, &depot);
        }
        moteur::pomper();
        return accepte;
    };

    BoxScript boxes;
    // Not files: refused at the enter. A folder: nothing.
    EXPECT_FALSE(deposer({QUrl(QStringLiteral("https://example.org/son.mp3"))}));
    EXPECT_TRUE(deposer({QUrl::fromLocalFile(dossier_.path())}));
    EXPECT_EQ(moteur::statut(9), QStringLiteral("0"));

    // Three files: only the first is loaded.
    ASSERT_TRUE(deposer({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(b)}));
    EXPECT_EQ(moteur::statut(9), QStringLiteral("1"));
    EXPECT_EQ(fiche(9).File.Sound, a);
    EXPECT_EQ(fiche(9).SongLib, QStringLiteral("Un"));
    EXPECT_TRUE(boxes.requests().empty());

    // The loaded cart's panel takes no more file drags.
    EXPECT_FALSE(deposer({QUrl::fromLocalFile(b)}));
    EXPECT_EQ(fiche(9).File.Sound, a);

    // A drop handed to a loaded cart all the same: the question; No keeps the cart, Yes empties
    // it and loads the file.
    QMimeData second;
    second.setUrls({QUrl::fromLocalFile(b)});
    boxes.answer(Vb::vbNo);
    m->PictureCartouche_OLEDragDrop(9, &second, 0, 0, 0, 0, 0);
    moteur::pomper();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Voulez-vous vider la cartouche ?"));
    EXPECT_EQ(boxes.requests()[0].style, Vb::vbQuestion + Vb::vbYesNo + Vb::vbMsgBoxSetForeground);
    EXPECT_EQ(fiche(9).File.Sound, a);
    boxes.clear();
    boxes.answer(Vb::vbYes);
    m->PictureCartouche_OLEDragDrop(9, &second, 0, 0, 0, 0, 0);
    moteur::pomper();
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(moteur::statut(9), QStringLiteral("1"));
    EXPECT_EQ(fiche(9).File.Sound, b);

    // A file the file system does not find: the rename box, nothing loaded.
    boxes.clear();
    const QString absent = chemin(QStringLiteral("absent.wav"));
    QMimeData d;
    d.setUrls({QUrl::fromLocalFile(absent)});
    m->PictureCartouche_OLEDragDrop(10, &d, 0, 0, 0, 0, 0);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt,
              QStringLiteral("Il y a un problème avec le nom de fichier. Veuillez le renommer."));
    EXPECT_EQ(boxes.requests()[0].style, Vb::vbCritical + Vb::vbMsgBoxSetForeground);
    EXPECT_EQ(moteur::statut(10), QStringLiteral("0"));
}

// A chained Ogg file dropped on an empty cart (a stream recorded across its tracks, two recordings
// joined) takes the length of its whole sound, not that of the part its container tells: the
// cart's chrono shows it at once, its start-next point is set from it, and the bank saved keeps it.
TEST_F(FichierExterneTest, ChainedOggDropTakesTheLengthOfTheWholeSound)
{
    Frm_Main* m = Frm_Main::instance();
    m->InstallerDepotFichiersCartouches();
    // The wall holds bank 1, read whole from a folder of the test's (it has no file yet).
    struct Dossier {
        const QString avant = DossierBanques;
        ~Dossier() { DossierBanques = avant; }
    } garde;
    DossierBanques = dossier_.path() + QStringLiteral("/banques/");
    ASSERT_TRUE(QDir().mkpath(DossierBanques));
    bool abandon = true;
    m->GestionDesBanques(0, 1, abandon, 0, -1);
    moteur::pomper();
    struct Cas {
        int cartouche;
        const char* nom;
        std::vector<player_test::Piece> parties;
        const char* codec;
        const char* chrono;  // the play duration shown
    };
    const Cas cas[] = {
        {12, "Chaine - Vorbis.ogg", {{2, 44100, 1.8}, {2, 44100, 2.7}}, "libvorbis", "0:04"},
        {13, "Chaine - Opus.opus", {{2, 48000, 6.0}, {2, 48000, 1.5}}, "libopus", "0:07"},
    };
    std::vector<int32_t> decodees;
    BoxScript boxes;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString fichier = chemin(QLatin1String(c.nom));
        ASSERT_TRUE(player_test::makeJoined(fichier, c.parties,
                                            {QStringLiteral("-c:a"), QLatin1String(c.codec)},
                                            QFileInfo(fichier).suffix()));
        decodees.push_back(static_cast<int32_t>(player_test::decodedSeconds(fichier) * 1000));
        QLabel* panneau = m->PictureCartouche[static_cast<size_t>(c.cartouche)];
        QMimeData donnees;
        donnees.setUrls({QUrl::fromLocalFile(fichier)});
        QDragEnterEvent entree(QPoint(5, 5), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panneau, &entree);
        ASSERT_TRUE(entree.isAccepted());
        QDropEvent depot(QPointF(5, 5), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panneau, &depot);
        moteur::pomper();
        ASSERT_EQ(moteur::statut(c.cartouche), QStringLiteral("1"));
        const TypeCartouche& f = fiche(c.cartouche);
        EXPECT_NEAR(f.SoundDuration, decodees.back(), 10);
        EXPECT_EQ(f.StartNextPosition, f.SoundDuration - 100);
        // The chrono as drawn: its time, in its text colour.
        QLabel* chrono = m->LabelCartoucheChrono[static_cast<size_t>(c.cartouche)];
        EXPECT_EQ(chrono->text(), QLatin1String(c.chrono));
        EXPECT_FALSE(chrono->isHidden());
        const QImage dessin = chrono->grab().toImage();
        EXPECT_GT(TexteDessine::pixelsDeCouleur(dessin, dessin.rect(),
                                                chrono->palette().color(chrono->foregroundRole())),
                  12);
    }
    EXPECT_TRUE(boxes.requests().empty());

    // The bank saved.
    abandon = true;
    m->GestionDesBanques(1, 1, abandon, 0, -1);
    EXPECT_FALSE(abandon);
    QFile banque(FichierBanque::NomFichier(1));
    ASSERT_TRUE(banque.open(QIODevice::ReadOnly));
    const QList<QByteArray> lignes = banque.readAll().split('\n');
    for (size_t i = 0; i < std::size(cas); ++i) {
        SCOPED_TRACE(cas[i].nom);
        const QByteArray cle = QByteArray::number(cas[i].cartouche) + ":SoundDuration=";
        const auto ligne = std::find_if(lignes.begin(), lignes.end(),
                                        [&](const QByteArray& l) { return l.startsWith(cle); });
        ASSERT_NE(ligne, lignes.end());
        EXPECT_NEAR(ligne->mid(cle.size()).trimmed().toInt(), decodees[i], 10);
    }
}

TEST_F(FichierExterneTest, ConversionOnColumnBPlaysTheMp2AndKeepsTheOriginalDuration)
{
    FrmSetup::instance()->CheckColonneConvertirSons[1]->setValue(1);
    FrmSetup::instance()->CheckColonneGenererGraphique[1]->setValue(1);
    Lib_Public::SetMaintenant([] { return QDateTime(QDate(2022, 12, 31), QTime(17, 45, 30)); });
    const QString s = son(QStringLiteral("Jingle Noel.wav"), 1500);
    charger(7, s);
    ASSERT_EQ(moteur::statut(7), QStringLiteral("1"));
    EXPECT_EQ(fiche(7).File.Sound, DossierConvert + QStringLiteral("Jingle Noel_20221231_174530.mp2"));
    EXPECT_EQ(fiche(7).SoundDuration, 1500);
    EXPECT_TRUE(fiche(7).File.SpectreBMP.isEmpty());  // the graph option is not read
    EXPECT_TRUE(fiche(7).File.Spectre.endsWith(QStringLiteral(".gpx")));
    EXPECT_TRUE(QFile::exists(fiche(7).File.Spectre));
    // The same second again: a new name, the first file untouched.
    charger(8, s);
    ASSERT_EQ(moteur::statut(8), QStringLiteral("1"));
    EXPECT_NE(fiche(8).File.Sound, fiche(7).File.Sound);
    EXPECT_TRUE(
        fiche(8).File.Sound.startsWith(DossierConvert + QStringLiteral("Jingle Noel_20221231_174530")));
    EXPECT_NE(fiche(8).File.Spectre, fiche(7).File.Spectre);
    Lib_Public::SetMaintenant({});
    FrmSetup::instance()->CheckColonneConvertirSons[1]->setValue(0);
    FrmSetup::instance()->CheckColonneGenererGraphique[1]->setValue(0);
}

TEST_F(FichierExterneTest, WaveformPictureWithoutConversionAndNothingForMp4)
{
    FrmSetup::instance()->CheckColonneGenererGraphique[0]->setValue(1);
    const QString s = son(QStringLiteral("Graphe.wav"), 1000);
    charger(0, s);
    ASSERT_EQ(moteur::statut(0), QStringLiteral("1"));
    EXPECT_EQ(fiche(0).File.Sound, s);
    EXPECT_TRUE(fiche(0).File.SpectreBMP.startsWith(DossierConvert + QStringLiteral("Graphe_")));
    EXPECT_TRUE(fiche(0).File.SpectreBMP.endsWith(QStringLiteral(".bmp")));
    EXPECT_TRUE(Lib_Systeme::File_Exist(fiche(0).File.SpectreBMP, QString(), true));
    EXPECT_TRUE(fiche(0).File.Spectre.isEmpty());

    FrmSetup::instance()->CheckColonneConvertirSons[0]->setValue(1);
    const QString video = chemin(QStringLiteral("Clip.MP4"));
    ASSERT_TRUE(tagmedia::son(video, 1000, {QStringLiteral("title=Clip")}));
    charger(1, video);
    ASSERT_EQ(moteur::statut(1), QStringLiteral("1"));
    EXPECT_EQ(fiche(1).File.Sound, video);
    EXPECT_TRUE(fiche(1).File.SpectreBMP.isEmpty());
    EXPECT_TRUE(fiche(1).File.Spectre.isEmpty());
    FrmSetup::instance()->CheckColonneConvertirSons[0]->setValue(0);
    FrmSetup::instance()->CheckColonneGenererGraphique[0]->setValue(0);
}

}  // namespace
