// A title of the demo suite dragged from the search window and released over a video preview: the
// release takes the drag whatever follows, a missing title and a title without video are told,
// and a release without a drag does nothing.
#include <gtest/gtest.h>
#include <QDir>

#include "carts/ChargementFixture.h"
#include "network/Frm_MainBis.h"
#include "video/Frm_MainVideo.h"

namespace {

class VideoGlisserTest : public ChargementBaseTest {
protected:
    void SetUp() override
    {
        ChargementBaseTest::SetUp();
        DossierBanques = dossier_.path() + QStringLiteral("/banques/");
        ASSERT_TRUE(QDir().mkpath(DossierBanques));
    }
    void TearDown() override
    {
        Frm_MainVideo::Decharger(1);
        ChargementBaseTest::TearDown();
    }
    void relacher(const QString& code)
    {
        DragDropTitre = true;
        Frm_MainBis::instance()->LabelCodeMorceauSelectionne[0].setCaption(code);
        Frm_MainVideo::instance()->PictureVideoPosition_MouseUp(0, 1, 0, 1, 1);
        moteur::pomper();
    }
};

TEST_F(VideoGlisserTest, ReleaseTellsMissingTitlesAndTitlesWithoutVideo)
{
    BoxScript boites;
    Frm_MainVideo::instance()->PictureVideoPosition_MouseUp(0, 1, 0, 1, 1);
    EXPECT_TRUE(boites.requests().empty()) << "a release without a drag does nothing";

    relacher(QStringLiteral("ZZZZZZZZ"));
    EXPECT_FALSE(DragDropTitre);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Morceau non trouvé: ZZZZZZZZ"));

    boites.clear();
    ASSERT_FALSE(suite().titres.isEmpty());
    relacher(suite().titres.first());
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Fichier vidéo non trouvé"));
    EXPECT_EQ(moteur::hote()->LabelVideoStatus[0]->Caption(), QStringLiteral("0"));
    EXPECT_FALSE(PbBVideoDepuisBase);
}

}  // namespace
