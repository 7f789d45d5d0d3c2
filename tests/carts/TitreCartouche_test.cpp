// The titles and artists that a bank puts on the carts of the wall and a playlist file on the slots
// of the playlist window, read on the panels as they are drawn: every text is painted in its label,
// inside its panel, and a text too long for its room is fitted down the size list until it ends
// before the room's end (the cue label of its row on the wall, the cover on the playlist).
#include <QFileInfo>
#include <QFontMetrics>

#include "carts/PictureBox.h"
#include "common/TextFile.h"
#include "playlist/ListeFixture.h"
#include "support/ProgrammeReel.h"
#include "support/TexteDessine.h"

namespace {

struct Texte {
    const char* titre;
    const char* artiste;
};
// Short, long and accented texts; the long ones never fit at the first size of their list.
const Texte kTextes[] = {
    {"Go", "Zaz"},
    {"Une chanson dont le titre ne tient pas", "L'orchestre philharmonique de la ville"},
    {"Été à Noël, où ça ?", "Les Élèves du Conservatoire"},
};

// The sizes the title and artist labels go through, the first being the size of an empty label.
const double kTaillesTitre[] = {24, 22, 20, 18, 16, 14, 12, 11, 10, 9, 8};
const double kTaillesArtiste[] = {16, 14, 12, 11, 10, 9, 8};

// The label ends before `fin` (its room's end, in the panel) at the size it was given, and that size
// is the first of the list at which it does: the next larger one would reach past the room.
template <size_t N>
testing::AssertionResult ajuste(const QLabel* label, int fin, const double (&tailles)[N])
{
    const double taille = label->font().pointSizeF();
    if (label->x() + label->width() > fin && taille > tailles[N - 1])
        return testing::AssertionFailure()
               << "ends at " << label->x() + label->width() << " past " << fin << " at " << taille << " pt";
    for (size_t i = 0; i < N; ++i) {
        if (tailles[i] <= taille)
            return testing::AssertionSuccess();
        QFont plus = label->font();
        plus.setPointSizeF(tailles[i]);
        if (label->x() + QFontMetrics(plus).horizontalAdvance(label->text()) < fin)
            return testing::AssertionFailure() << label->text().toStdString() << " shrank to " << taille
                                               << " pt but fits at " << tailles[i] << " pt";
    }
    return testing::AssertionFailure() << "size " << taille << " pt is not in the list";
}

}  // namespace

class TitreCartoucheTest : public ListeTest {};

TEST_F(TitreCartoucheTest, BankTitlesAreDrawnOnTheWallFittedBeforeTheCueLabels)
{
    fermerBase();
    Frm_Main* m = fenetre();
    const QString wav = son(QStringLiteral("t.wav"), 2000);
    QStringList lignes;
    for (int c = 0; c < 3; ++c) {
        const QString k = QStringLiteral("%1:").arg(c, 2, 10, QLatin1Char('0'));
        lignes << k + QStringLiteral("File.Sound=") + wav << k + QStringLiteral("SongLib=") + kTextes[c].titre
               << k + QStringLiteral("ArtistLib=") + kTextes[c].artiste
               << k + QStringLiteral("SoundDuration=2000") << k + QStringLiteral("Fin=1");
    }
    ecrire(DossierBanques + QStringLiteral("Banque_05.txt"), TextFile::encodeLines(lignes));
    bool abandon = true;
    m->GestionDesBanques(0, 5, abandon, 0, -1);
    moteur::pomper();
    ASSERT_FALSE(abandon);

    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(moteur::statut(c), QStringLiteral("1"));
        const QWidget* panneau = m->PictureCartouche[n(c)];
        EXPECT_TRUE(
            TexteDessine::montre(panneau, m->LabelCartoucheTitre[n(c)], QString::fromUtf8(kTextes[c].titre)));
        EXPECT_TRUE(TexteDessine::montre(panneau, m->LabelCartoucheArtiste[n(c)],
                                         QString::fromUtf8(kTextes[c].artiste)));
        EXPECT_TRUE(ajuste(m->LabelCartoucheTitre[n(c)], m->LabelCartouchePtxOff[n(c)]->x(), kTaillesTitre));
        EXPECT_TRUE(
            ajuste(m->LabelCartoucheArtiste[n(c)], m->LabelCartoucheHook[n(c)]->x(), kTaillesArtiste));
    }
    // A short text keeps the first size; the long title comes down to 12 points of Liberation Sans
    // Narrow bold in the room of a normal-size cart.
    EXPECT_EQ(m->LabelCartoucheTitre[0]->font().pointSizeF(), 24);
    EXPECT_EQ(m->LabelCartoucheArtiste[0]->font().pointSizeF(), 16);
    EXPECT_EQ(m->LabelCartoucheTitre[1]->font().pointSizeF(), 12);

    // Ejected, the cart shows no text; the next text starts again from the first size.
    m->SftButtonEject[1]->click();
    moteur::pomper();
    EXPECT_TRUE(m->LabelCartoucheTitre[1]->isHidden());
    lignes = QStringList{QStringLiteral("01:File.Sound=") + wav, QStringLiteral("01:SongLib=Go"),
                         QStringLiteral("01:SoundDuration=2000"), QStringLiteral("01:Fin=1")};
    ecrire(DossierBanques + QStringLiteral("Banque_06.txt"), TextFile::encodeLines(lignes));
    m->GestionDesBanques(0, 6, abandon, 0, -1);
    moteur::pomper();
    EXPECT_TRUE(
        TexteDessine::montre(m->PictureCartouche[1], m->LabelCartoucheTitre[1], QStringLiteral("Go")));
    EXPECT_EQ(m->LabelCartoucheTitre[1]->font().pointSizeF(), 24);
}

TEST_F(TitreCartoucheTest, PlaylistTitlesAreDrawnOnTheSlotsFittedBeforeTheCover)
{
    fermerBase();
    const QString wav = son(QStringLiteral("l.wav"), 2000);
    QStringList lignes;
    for (int c = 0; c < 3; ++c) {
        const QString k = QStringLiteral("%1:").arg(c, 2, 10, QLatin1Char('0'));
        lignes << k + QStringLiteral("File.Sound=") + wav << k + QStringLiteral("SongLib=") + kTextes[c].titre
               << k + QStringLiteral("ArtistLib=") + kTextes[c].artiste
               << k + QStringLiteral("SoundDuration=2000") << k + QStringLiteral("Fin=1");
    }
    ecrire(fichierLD(0), TextFile::encodeLines(lignes));
    FrmListeDiffusion::Load();
    moteur::pomper();
    ASSERT_TRUE(PbBFrmListeDiffusionOuverte);

    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(statutLD(c), QStringLiteral("1"));
        const QWidget* panneau = liste()->PictureCartouche[n(c)];
        const int couverture = liste()->ImagePochette[n(c)]->x();
        EXPECT_TRUE(TexteDessine::montre(panneau, liste()->LabelCartoucheTitre[n(c)],
                                         QString::fromUtf8(kTextes[c].titre)));
        EXPECT_TRUE(TexteDessine::montre(panneau, liste()->LabelCartoucheArtiste[n(c)],
                                         QString::fromUtf8(kTextes[c].artiste)));
        EXPECT_TRUE(ajuste(liste()->LabelCartoucheTitre[n(c)], couverture, kTaillesTitre));
        EXPECT_TRUE(ajuste(liste()->LabelCartoucheArtiste[n(c)], couverture, kTaillesArtiste));
    }
    // The slot's room, up to the cover, is wider than a cart's: the long title keeps 16 points.
    EXPECT_EQ(liste()->LabelCartoucheTitre[0]->font().pointSizeF(), 24);
    EXPECT_EQ(liste()->LabelCartoucheTitre[1]->font().pointSizeF(), 16);
}

// A title without a picture of its own shows the program's cover, which the build puts beside the
// program: on a cart of the wall and on a slot of the playlist, while covers are shown.
TEST_F(TitreCartoucheTest, TitleWithoutPictureShowsTheProgramsCover)
{
    fermerBase();
    ASSERT_FALSE(ProgrammeReel::chemin().isEmpty());
    DossierApplication = QFileInfo(ProgrammeReel::chemin()).absolutePath() + QStringLiteral("/");
    ASSERT_EQ(FrmSetup::instance()->CheckColonnes[6]->Value(), 1);
    charger(2, fiche(QStringLiteral("p.wav"), 2000, QStringLiteral("Sans image")));
    FrmListeDiffusion::Load();
    remplir(4, QStringLiteral("q.wav"), 2000, QStringLiteral("Sans image"));

    const std::pair<QWidget*, PictureBox*> couvertures[] = {
        {fenetre()->PictureCartouche[2], fenetre()->ImagePochette[2]},
        {liste()->PictureCartouche[4], liste()->ImagePochette[4]}};
    for (const auto& [panneau, pochette] : couvertures) {
        SCOPED_TRACE(pochette->window()->objectName().toStdString());
        ASSERT_FALSE(pochette->isHidden());
        const QImage vue = panneau->grab().toImage();
        const QRect r(pochette->mapTo(panneau, QPoint(0, 0)), pochette->size());
        ASSERT_TRUE(panneau->rect().contains(r));
        // The disc is dark, its label orange in the middle, around it the picture's slate ground.
        EXPECT_GT(TexteDessine::pixelsDeCouleur(vue, QRect(r.center() - QPoint(4, 4), QSize(9, 9)),
                                                QColor(0xE0, 0x7A, 0x1F)),
                  20);
        EXPECT_GT(TexteDessine::pixelsDeCouleur(vue, r, QColor(0x14, 0x14, 0x16)),
                  r.width() * r.height() / 4);
        EXPECT_GT(
            TexteDessine::pixelsDeCouleur(vue, QRect(r.topLeft(), QSize(3, 3)), QColor(0x2B, 0x33, 0x3D)), 6);
    }
}
