/*
 * Runs the picture extraction form on small sounds made once for the suite, and checks which tag
 * kind it picks, how it counts and steps through the pictures, and what it writes to disk. Tests
 * open a sound through ouvrir, which starts the load and turns the event loop until the tag
 * analysis is over, and only then read the form's widgets. The form is a single instance, unloaded
 * after each test. The sounds and the pictures written share one folder for the whole suite, so
 * each output name must be used by one test only.
 */
#include "carts/FrmTagExtractPicture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/tags/TagMedia.h"
#include "support/DossierDeSuite.h"

namespace {

class FrmTagExtractPictureTest : public SuiteAvecDossier<FrmTagExtractPictureTest> {
protected:
    static void SetUpTestSuite()
    {
        SuiteAvecDossier::SetUpTestSuite();
        // The pictures must exist before the sounds that embed them. Their sizes tell them apart
        // once extracted: red is 32 pixels wide without a size given, blue 24 and green 16.
        ASSERT_TRUE(tagmedia::image(fichierSuite("red.png"), QStringLiteral("red")));
        ASSERT_TRUE(tagmedia::image(fichierSuite("blue.jpg"), QStringLiteral("blue"), 24));
        ASSERT_TRUE(tagmedia::image(fichierSuite("green.png"), QStringLiteral("green"), 16));
        // Only this sound is made with the last argument true, and it is the one expected to list
        // ID3V1 beside ID3V2.
        ASSERT_TRUE(tagmedia::son(fichierSuite("id3.mp3"), 1000, {QStringLiteral("title=T")},
                                  {fichierSuite("red.png")}, true));
        ASSERT_TRUE(
            tagmedia::son(fichierSuite("three.mp3"), 1000, {QStringLiteral("title=T")},
                          {fichierSuite("red.png"), fichierSuite("blue.jpg"), fichierSuite("green.png")}));
        ASSERT_TRUE(tagmedia::son(fichierSuite("cover.m4a"), 1000, {QStringLiteral("title=M")},
                                  {fichierSuite("blue.jpg")}));
        ASSERT_TRUE(tagmedia::son(fichierSuite("notag.mp3"), 1000));
        ASSERT_TRUE(tagmedia::son(fichierSuite("vorbis.ogg"), 1000, {QStringLiteral("title=O")}));
    }
    static void TearDownTestSuite()
    {
        // The form is dropped before the base tears the suite down, so it does not outlive the
        // files it loaded.
        FrmTagExtractPicture::Unload();
        SuiteAvecDossier::TearDownTestSuite();
    }
    void TearDown() override { FrmTagExtractPicture::Unload(); }

    // Opens the file and waits (bounded) for the analysis the player's load event runs.
    static FrmTagExtractPicture* ouvrir(const char* name)
    {
        FrmTagExtractPicture* f = FrmTagExtractPicture::instance();
        if (!f->ChargerFichierSon(fichierSuite(name)))
            return nullptr;
        // The analysis runs from the event loop, so a plain sleep would not let it end. A refused
        // load and an analysis still unfinished after 5 s both give a null pointer, which callers
        // must test before they use the form.
        QDeadlineTimer limite(5000);
        while (!f->TagsAnalyses() && !limite.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return f->TagsAnalyses() ? f : nullptr;
    }
};

// Keeps the order of the combo, so the comparisons also check which kind is listed first.
QStringList entrees(QComboBox* combo)
{
    QStringList l;
    for (int i = 0; i < combo->count(); ++i)
        l << combo->itemText(i);
    return l;
}

TEST_F(FrmTagExtractPictureTest, Id3v2ChosenBeforeId3v1AndItsFirstPictureWritten)
{
    FrmTagExtractPicture* f = ouvrir("id3.mp3");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(entrees(f->ComboAvailableTags), (QStringList{"ID3V2", "ID3V1"}));
    EXPECT_EQ(f->TagCourant(), QStringLiteral("ID3V2"));
    EXPECT_EQ(f->LabelDisplayedPicture->text(), QStringLiteral("1/1"));
    EXPECT_FALSE(f->CommandPictureNext->isEnabled());
    EXPECT_FALSE(f->CommandPicturePrevious->isEnabled());
    EXPECT_TRUE(f->FramePictures->isEnabled());
    const QString jpg = fichierSuite("id3-cover.jpg");
    ASSERT_TRUE(f->ExtraireFichierImage(jpg));
    const QImage image(jpg, "JPG");
    EXPECT_EQ(image.size(), QSize(32, 32));
    // Never over an existing file.
    EXPECT_FALSE(f->ExtraireFichierImage(jpg));
}

TEST_F(FrmTagExtractPictureTest, StepsThroughThreePictures)
{
    FrmTagExtractPicture* f = ouvrir("three.mp3");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->NbImages(), 3);
    struct Etat {
        const char* label;
        bool next;
        bool previous;
    };
    auto verifier = [&](const Etat& e) {
        EXPECT_EQ(f->LabelDisplayedPicture->text(), QLatin1String(e.label));
        EXPECT_EQ(f->CommandPictureNext->isEnabled(), e.next) << e.label;
        EXPECT_EQ(f->CommandPicturePrevious->isEnabled(), e.previous) << e.label;
    };
    verifier({"1/3", true, false});
    // The handlers are called directly, without going through the buttons. Two steps lead from 1/3
    // to 3/3, where Next goes dark and Previous lights up.
    f->CommandPictureNext_Click();
    f->CommandPictureNext_Click();
    verifier({"3/3", false, true});
    // The picture written is the current one: the third, 16 x 16.
    ASSERT_TRUE(f->ExtraireFichierImage(fichierSuite("third.jpg")));
    EXPECT_EQ(QImage(fichierSuite("third.jpg")).size(), QSize(16, 16));
    f->CommandPicturePrevious_Click();
    f->CommandPicturePrevious_Click();
    verifier({"1/3", true, false});
}

TEST_F(FrmTagExtractPictureTest, KindWithoutPicturesWritesNothingAndAnswersTrue)
{
    FrmTagExtractPicture* f = ouvrir("vorbis.ogg");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(entrees(f->ComboAvailableTags), (QStringList{"OGG Vorbis"}));
    EXPECT_FALSE(f->FramePictures->isEnabled());
    // True here means that nothing failed, not that a picture was written; a caller who needs the
    // file must look for it.
    EXPECT_TRUE(f->ExtraireFichierImage(fichierSuite("ogg.jpg")));
    EXPECT_FALSE(QFile::exists(fichierSuite("ogg.jpg")));
    // The enabling rule: a sound with a duration enables the frame at the next tick.
    f->TimerMenuEnabler_Timer();
    EXPECT_TRUE(f->FramePictures->isEnabled());
}

TEST_F(FrmTagExtractPictureTest, NextFileStartsWithoutTheKindOfTheLastAndAFailedLoadAnswersFalse)
{
    FrmTagExtractPicture* f = ouvrir("cover.m4a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->TagCourant(), QStringLiteral("MP4"));
    // A file without tags: no kind is chosen, so no picture of the former file's kind is asked.
    f = ouvrir("notag.mp3");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ComboAvailableTags->count(), 0);
    EXPECT_TRUE(f->TagCourant().isEmpty());
    EXPECT_TRUE(f->ExtraireFichierImage(fichierSuite("notag.jpg")));
    EXPECT_FALSE(QFile::exists(fichierSuite("notag.jpg")));

    // A missing file and a folder given as a sound are both refused, and the label falls back to
    // no picture out of none.
    EXPECT_FALSE(FrmTagExtractPicture::instance()->ChargerFichierSon(fichierSuite("missing.mp3")));
    EXPECT_FALSE(FrmTagExtractPicture::instance()->ChargerFichierSon(dossierSuite_->path()));
    EXPECT_EQ(FrmTagExtractPicture::instance()->LabelDisplayedPicture->text(), QStringLiteral("0/0"));
}

}  // namespace
