/*
 * Reads tags, durations and pictures from real sound files and checks the answers given for bad
 * ones. The suite's setup encodes the pictures first, then the sounds that embed them, in one
 * folder the tests share. Tests therefore leave those files unchanged and write their output under
 * other names. Each test opens a file with a reader of its own, then asks it for fields, kinds and
 * pictures. Reusing one reader over several files shows that nothing of the previous file remains.
 */
#include "platform/tags/TagReader.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/tags/TagMedia.h"
#include "support/DossierDeSuite.h"

using tags::TagReader;

namespace {

class TagReaderTest : public SuiteAvecDossier<TagReaderTest> {
protected:
    static void SetUpTestSuite()
    {
        // The base setup runs before any fichierSuite call, as the paths below lie in the suite's
        // folder.
        SuiteAvecDossier::SetUpTestSuite();
        ASSERT_TRUE(tagmedia::image(fichierSuite("red.png"), QStringLiteral("red")));
        // The JPEG is 24 pixels wide and the PNG 32, so a picture's size tells which one was read.
        ASSERT_TRUE(tagmedia::image(fichierSuite("blue.jpg"), QStringLiteral("blue"), 24));
        // The last argument asks for an ID3v1 tag beside the ID3v2 one, which is why this file's
        // expected mask has two bits.
        ASSERT_TRUE(tagmedia::son(fichierSuite("tag.mp3"), 1000,
                                  {QStringLiteral("title=Mon Titre"), QStringLiteral("artist=L'Artiste"),
                                   QStringLiteral("album_artist=Le Groupe")},
                                  {fichierSuite("red.png")}, true));
        ASSERT_TRUE(tagmedia::son(fichierSuite("notag.mp3"), 1000));
        ASSERT_TRUE(tagmedia::son(fichierSuite("notag.wav"), 1000));
        ASSERT_TRUE(tagmedia::son(fichierSuite("tag.flac"), 1000, {QStringLiteral("title=Titre FLAC")},
                                  {fichierSuite("blue.jpg")}));
        ASSERT_TRUE(tagmedia::son(fichierSuite("tag.m4a"), 1000,
                                  {QStringLiteral("title=Titre MP4"), QStringLiteral("artist=Artiste MP4")},
                                  {fichierSuite("blue.jpg")}));
        ASSERT_TRUE(tagmedia::son(fichierSuite("tag.ogg"), 1000, {QStringLiteral("title=Titre OGG")}));
    }
};

TEST_F(TagReaderTest, KindsFieldsAndPictureCountsOfEachFormat)
{
    struct Case {
        const char* file;
        // Kinds combine as bits; 0 means the file carries no tag.
        uint16_t mask;
        const char* title;
        const char* artist;
        // The kind whose pictures are counted; for an untagged file it only serves to check that
        // the count is 0.
        uint16_t pictureKind;
        int16_t pictures;
    };
    const Case cases[] = {
        {"tag.mp3", tags::Id3v2 | tags::Id3v1, "Mon Titre", "L'Artiste", tags::Id3v2, 1},
        {"notag.mp3", 0, "", "", tags::Id3v2, 0},
        {"notag.wav", 0, "", "", tags::Id3v2, 0},
        {"tag.flac", tags::Flac, "Titre FLAC", "", tags::Flac, 1},
        {"tag.m4a", tags::Mp4, "Titre MP4", "Artiste MP4", tags::Mp4, 1},
        {"tag.ogg", tags::OggVorbis, "Titre OGG", "", tags::OggVorbis, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TagReader r;
        ASSERT_TRUE(r.open(fichierSuite(c.file)));
        EXPECT_EQ(r.kindMask(), c.mask);
        // QString compares null and empty as equal, so a missing field matches "" either way.
        EXPECT_EQ(r.field(tags::FieldTitle), QString::fromUtf8(c.title));
        EXPECT_EQ(r.field(tags::FieldArtist), QString::fromUtf8(c.artist));
        EXPECT_EQ(r.pictureCount(c.pictureKind), c.pictures);
        // Lossy formats work in whole frames, about 26 ms each for MP3 at 44.1 kHz, so the length
        // may differ a little from 1000.
        EXPECT_NEAR(r.durationMs(), 1000, 80);
        // Starting at -1, outside the accepted 0 to 7, proves that the call sets kind even when
        // there is no tag.
        int32_t kind = -1;
        EXPECT_EQ(r.IsTagAvailable(fichierSuite(c.file), kind), c.mask ? 1 : 0);
        EXPECT_GE(kind, 0);
        EXPECT_LE(kind, 7);
    }
}

TEST_F(TagReaderTest, Id3v2CountsApicFramesAndGivesTheAlbumArtistAsSecondArtist)
{
    TagReader r;
    ASSERT_TRUE(r.open(fichierSuite("tag.mp3")));
    EXPECT_EQ(r.id3v2FrameCount("APIC"), 1);
    EXPECT_EQ(r.id3v2FrameCount("XXXX"), 0);
    EXPECT_EQ(r.field(tags::FieldAlbumArtist), QStringLiteral("Le Groupe"));
    // The file has both ID3 kinds, yet kindIndex gives a single index for it.
    EXPECT_EQ(r.kindIndex(), 0);
    const QImage image = r.picture(tags::Id3v2, 0);
    EXPECT_EQ(image.size(), QSize(32, 32));
    // Indexes start at 0, so with one picture 1 is already past the end and gives a null image.
    EXPECT_TRUE(r.picture(tags::Id3v2, 1).isNull());
}

TEST_F(TagReaderTest, PictureWrittenAsJpegAndNeverOverAnExistingFile)
{
    TagReader r;
    ASSERT_TRUE(r.open(fichierSuite("tag.mp3")));
    // The ID3v2 picture is a PNG: it is converted.
    const QString jpg = fichierSuite("cover.jpg");
    ASSERT_EQ(r.writePictureJpeg(tags::Id3v2, 0, jpg), tags::Ok);
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    f.close();
    // The size is asserted before the first bytes are indexed.
    ASSERT_GE(data.size(), 3);
    // FF D8 opens every JPEG file. The cast matters because a signed char would hold 0xFF as -1
    // and never match.
    EXPECT_EQ(static_cast<uint8_t>(data[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(data[1]), 0xD8);
    const QImage lu(jpg, "JPG");
    EXPECT_EQ(lu.size(), QSize(32, 32));
    // JPEG loses some precision, so red is checked against a floor, not as exactly 255.
    EXPECT_GT(qRed(lu.pixel(16, 16)), 200);

    // A second write to the same name fails and leaves the file as it was.
    TagReader flac;
    ASSERT_TRUE(flac.open(fichierSuite("tag.flac")));
    // This reader holds a different picture, so an overwrite would show in the byte comparison
    // below.
    EXPECT_EQ(flac.writePictureJpeg(tags::Flac, 0, jpg), tags::ErrCannotWrite);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);
    f.close();

    // A JPEG picture is written as it is; a missing index or kind is an error and writes nothing.
    const QString jpg2 = fichierSuite("cover-flac.jpg");
    EXPECT_EQ(flac.writePictureJpeg(tags::Flac, 0, jpg2), tags::Ok);
    EXPECT_EQ(QImage(jpg2).size(), QSize(24, 24));
    EXPECT_EQ(flac.writePictureJpeg(tags::Flac, 1, fichierSuite("none1.jpg")), tags::ErrNoPicture);
    EXPECT_EQ(flac.writePictureJpeg(tags::Id3v2, 0, fichierSuite("none2.jpg")), tags::ErrNoPicture);
    EXPECT_FALSE(QFile::exists(fichierSuite("none1.jpg")));
    EXPECT_FALSE(QFile::exists(fichierSuite("none2.jpg")));
}

TEST_F(TagReaderTest, EachOpenStartsCleanAndAFailedReadAnswersFalse)
{
    TagReader r;
    ASSERT_TRUE(r.open(fichierSuite("tag.mp3")));
    ASSERT_NE(r.kindMask(), 0);
    ASSERT_TRUE(r.open(fichierSuite("notag.mp3")));
    EXPECT_EQ(r.kindMask(), 0);
    EXPECT_TRUE(r.field(tags::FieldTitle).isEmpty());
    EXPECT_EQ(r.pictureCount(tags::Id3v2), 0);

    // The reader is loaded again so that each failing open has something to clear; the end of the
    // loop does the same for the next path.
    ASSERT_TRUE(r.open(fichierSuite("tag.mp3")));
    // Opening for writing and closing at once leaves a file of zero bytes.
    QFile vide(fichierSuite("vide.mp3"));
    ASSERT_TRUE(vide.open(QIODevice::WriteOnly));
    vide.close();
    for (const QString& bad :
         {fichierSuite("missing.mp3"), fichierSuite("vide.mp3"), dossierSuite_->path(), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(r.open(bad));
        // A failed open also drops the file that was open before, instead of keeping it.
        EXPECT_FALSE(r.isOpen());
        EXPECT_EQ(r.kindMask(), 0);
        EXPECT_TRUE(r.field(tags::FieldTitle).isEmpty());
        EXPECT_EQ(r.writePictureJpeg(tags::Id3v2, 0, fichierSuite("after-fail.jpg")), tags::ErrNoPicture);
        // Starting from 5 shows that kind is reset to 0 on errors as well as on an untagged file.
        int32_t kind = 5;
        // An empty file is readable: it simply carries no tag.
        EXPECT_EQ(r.IsTagAvailable(bad, kind), bad == fichierSuite("vide.mp3") ? 0 : tags::ErrInvalidFile);
        EXPECT_EQ(kind, 0);
        ASSERT_TRUE(r.open(fichierSuite("tag.mp3")));
    }
}

}  // namespace
