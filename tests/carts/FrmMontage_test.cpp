// The waveform picture renderer: picture size from twips, peaks of a tone against silence, the
// colour (default and given), an unreadable file refused at once, an analysis that does not end
// abandoned at the time limit, an existing picture never replaced, and the picture's file mode.
#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SonsDeTest.h"
#include "carts/FrmMontage.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/TextFile.h"
#include "network/Frm_MainBis.h"
#include "platform/waveform/WaveformRenderer.h"
#include "support/Attente.h"
#include "support/DossierDeSuite.h"

namespace {

bool traceContient(const QString& texte)
{
    for (const QString& ligne : Frm_MainBis::instance()->ListeLogTemp.lignes())
        if (ligne.contains(texte))
            return true;
    return false;
}

// Pixels of column x that are not the black background.
int pixelsDessines(const QImage& image, int x)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += (image.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
    return n;
}

class MontageTest : public SuiteAvecDossier<MontageTest> {
protected:
    static void SetUpTestSuite()
    {
        SuiteAvecDossier::SetUpTestSuite();
        ASSERT_TRUE(SonsDeTest::ton(fichierSuite("ton.wav")));
        ASSERT_TRUE(SonsDeTest::silence(fichierSuite("silence.wav")));
    }
    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        PbBQuitterApplication = false;
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }
    void TearDown() override
    {
        FrmMontage::Unload();
        waveform::WaveformRenderer::setWorkerHook({});
        Lib_Systeme::SetClockSource({});
    }

    QString chemin(const QString& nom) const { return dossier_.filePath(nom); }

    // One rendering as the loader does it: load, colour, sound, export, unload.
    QImage rendre(const QString& sonSource, int32_t couleur, int32_t largeur, int32_t hauteur)
    {
        const QString bmp = chemin(QStringLiteral("image%1.bmp").arg(++n_));
        FrmMontage* montage = FrmMontage::instance();
        EXPECT_TRUE(PbBFrmMontageOuverte);
        montage->InitSettingEditeurMix(couleur);
        EXPECT_TRUE(montage->ChargerFichierSon(sonSource));
        EXPECT_TRUE(montage->ExporterFichierBMP(bmp, largeur, hauteur));
        FrmMontage::Unload();
        EXPECT_FALSE(PbBFrmMontageOuverte);
        QFile f(bmp);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(2), QByteArray("BM"));
        return QImage(bmp, "BMP");
    }

    QTemporaryDir dossier_;
    int n_ = 0;
};

TEST_F(MontageTest, PictureSizeFromTwipsAndPeaksOfToneAgainstSilence)
{
    // 3000 x 900 twips at 15 twips per pixel: 200 x 60 pixels.
    const QImage tonalite = rendre(fichierSuite("ton.wav"), -1, 3000, 900);
    const QImage calme = rendre(fichierSuite("silence.wav"), -1, 3000, 900);
    ASSERT_EQ(tonalite.size(), QSize(200, 60));
    ASSERT_EQ(calme.size(), QSize(200, 60));
    // A tone at 0.8 of full scale fills about 80 % of the height in every column; silence is a
    // line in the middle.
    for (int x : {0, 50, 100, 199}) {
        EXPECT_GE(pixelsDessines(tonalite, x), 40) << x;
        EXPECT_LE(pixelsDessines(calme, x), 1) << x;
    }
    // Twips that are not a whole number of pixels round to the nearest: 232 twips are 15 pixels.
    EXPECT_EQ(rendre(fichierSuite("ton.wav"), -1, 225, 232).size(), QSize(15, 15));
}

TEST_F(MontageTest, ColourDefaultAndGiven)
{
    struct Case {
        int32_t couleur;  // Windows colour number
        QRgb attendue;
    };
    const Case cas[] = {{-1, qRgb(103, 0, 1)}, {0x00FF00, qRgb(0, 255, 0)}, {0x0000FF, qRgb(255, 0, 0)}};
    for (const Case& c : cas) {
        const QImage image = rendre(fichierSuite("ton.wav"), c.couleur, 1500, 600);
        // The middle row is always drawn.
        EXPECT_EQ(image.pixel(50, 20) & 0xFFFFFF, c.attendue & 0xFFFFFF) << c.couleur;
        EXPECT_EQ(image.pixel(50, 0) & 0xFFFFFF, 0u) << c.couleur;  // black background above the peaks
    }
}

TEST_F(MontageTest, UnreadableFile_FalseAtOnceWithOneReport)
{
    const QString faux = chemin(QStringLiteral("faux.wav"));
    ASSERT_TRUE(TextFile::writeAtomic(faux, "pas un son"));
    // A frozen clock: a load that waited would never end, so this returns only if it does not wait.
    Lib_Systeme::SetClockSource([] { return int64_t(0); });
    for (const QString& fichier : {faux, chemin(QStringLiteral("absent.wav"))}) {
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        EXPECT_FALSE(FrmMontage::instance()->ChargerFichierSon(fichier));
        EXPECT_TRUE(traceContient(QStringLiteral("LoadSound")));
        EXPECT_TRUE(traceContient(QStringLiteral("FrmMontage:ChargerFichierSon")));
    }
    // Nothing analysed: no picture.
    EXPECT_FALSE(FrmMontage::instance()->ExporterFichierBMP(chemin(QStringLiteral("rien.bmp")), 3000, 900));
    EXPECT_FALSE(QFile::exists(chemin(QStringLiteral("rien.bmp"))));
}

TEST_F(MontageTest, AnalysisThatNeverEnds_FalseAtTheTimeLimitAndTheWorkerStops)
{
    // The analysis is held until it is abandoned (at most 30 s of real time, so a fault cannot
    // hang the test run).
    std::atomic<bool> abandonnee{false};
    std::atomic<bool> commencee{false};
    waveform::WaveformRenderer::setWorkerHook([&](const std::atomic<bool>& annulee) {
        commencee = true;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(30000));
        while (!annulee && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        abandonnee = annulee.load();
    });
    // The clock moves 1 s per reading once the analysis has begun: the wait ends after about
    // 20 readings, far beyond any real analysis time that could otherwise win.
    int64_t maintenant = 0;
    Lib_Systeme::SetClockSource([&] { return commencee ? maintenant += 1000 : maintenant; });
    FrmMontage* montage = FrmMontage::instance();
    EXPECT_FALSE(montage->ChargerFichierSon(fichierSuite("ton.wav")));
    EXPECT_GT(maintenant, FrmMontage::kAttenteAnalyseMs);
    EXPECT_LT(maintenant, FrmMontage::kAttenteAnalyseMs + 5000);
    FrmMontage::Unload();  // joins the worker
    EXPECT_TRUE(abandonnee);
}

TEST_F(MontageTest, ExistingPicture_NeverReplaced)
{
    const QString bmp = chemin(QStringLiteral("pris.bmp"));
    ASSERT_TRUE(TextFile::writeAtomic(bmp, "ancien"));
    FrmMontage* montage = FrmMontage::instance();
    ASSERT_TRUE(montage->ChargerFichierSon(fichierSuite("ton.wav")));
    EXPECT_FALSE(montage->ExporterFichierBMP(bmp, 3000, 900));
    QFile f(bmp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ancien"));
    EXPECT_TRUE(traceContient(QStringLiteral("ExportToBitmap: ") + bmp));
    // No temporary picture left beside it.
    EXPECT_EQ(QDir(dossier_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("pris.bmp")});
}

TEST_F(MontageTest, Picture_TakesTheModeOfEveryFileTheProgramWrites)
{
    // 0666 less the umask, as the bank and settings files: never private to its owner, so a
    // station reading the folder through a share can read it.
    for (const mode_t masque : {mode_t(022), mode_t(002)}) {
        SCOPED_TRACE(masque);
        const QString bmp = chemin(QStringLiteral("mode%1.bmp").arg(masque, 0, 8));
        const mode_t avant = ::umask(masque);
        FrmMontage* montage = FrmMontage::instance();
        const bool fait = montage->ChargerFichierSon(fichierSuite("ton.wav")) &&
                          montage->ExporterFichierBMP(bmp, 3000, 900);
        FrmMontage::Unload();
        ::umask(avant);
        ASSERT_TRUE(fait);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(bmp).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~masque);
    }
}

}  // namespace
