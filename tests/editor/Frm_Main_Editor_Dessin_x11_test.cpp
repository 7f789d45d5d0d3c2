// What the sound editor draws, seen as a user sees it: the whole program runs on the X display
// with a bank whose A1 holds a 20 s sound with full-scale bursts at both ends and a fade out and a
// hook stored at 1064..2066 ms, and whose A3 holds a long sound without cue points. Each cart is
// opened from its number button with the mouse, and the checks read the editor's drawn pixels:
// the bursts at both ends of the waveform between the rulers, a click on its first drawn column
// placing the cursor at the start, the cue labels apart from the rulers' times and from each
// other, nothing of A1's cue lines on A3, and marker rows that read whole in their small list.
#include <algorithm>
#include <set>

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "editor/EtatEditeur.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioOutput.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"
#include "support/ProgrammeReel.h"

namespace {

using namespace entree_x11;

const QColor kRouge(255, 0, 0);    // the fade out's cue lines
const QColor kJaune(255, 255, 0);  // the hook's
const QColor kOnde(255, 149, 48);  // the waveform, and its peaks in half tint
const QColor kDemiTeinte(127, 74, 24);
const QColor kTexteRegle(255, 239, 178);

bool proche(const QColor& a, const QColor& b, int ecart = 48)
{
    return std::abs(a.red() - b.red()) <= ecart && std::abs(a.green() - b.green()) <= ecart &&
           std::abs(a.blue() - b.blue()) <= ecart;
}

bool onde(const QColor& c)
{
    return c == kOnde || c == kDemiTeinte;
}

// Columns of the image where more than a third of the height is of the colour: drawn lines.
std::set<int> colonnesDeLigne(const QImage& image, const QColor& couleur)
{
    std::set<int> colonnes;
    for (int x = 0; x < image.width(); ++x) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            n += image.pixelColor(x, y) == couleur ? 1 : 0;
        if (n * 3 > image.height())
            colonnes.insert(x);
    }
    return colonnes;
}

// Rows holding pixels near the colour, off the excluded columns (within 1 pixel), in columns
// first..last.
std::set<int> rangees(const QImage& image,
                      const QColor& couleur,
                      int premiere,
                      int derniere,
                      const std::set<int>& exclues = {})
{
    std::set<int> lignes;
    for (int x = std::max(0, premiere); x <= std::min(derniere, image.width() - 1); ++x) {
        if (exclues.count(x) || exclues.count(x - 1) || exclues.count(x + 1))
            continue;
        for (int y = 0; y < image.height(); ++y)
            if (proche(image.pixelColor(x, y), couleur))
                lignes.insert(y);
    }
    return lignes;
}

bool disjointes(const std::set<int>& a, const std::set<int>& b)
{
    return std::none_of(a.begin(), a.end(), [&](int y) { return b.count(y) > 0; });
}

QString texte(const std::set<int>& lignes)
{
    if (lignes.empty())
        return QStringLiteral("none");
    return QString::number(*lignes.begin()) + QStringLiteral("..") + QString::number(*lignes.rbegin());
}

class DessinEditeur : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        player::useBackend(player::Backend::Null);
        maison_ = new QTemporaryDir;
        ASSERT_TRUE(maison_->isValid());
        maisonPrivee(maison_->path());
        const QString documents = ProgrammeReel::documents(maison_->path());
        const QString salves = maison_->filePath(QStringLiteral("sons/salves.wav"));
        const QString longSon = maison_->filePath(QStringLiteral("sons/long.wav"));
        QDir().mkpath(maison_->filePath(QStringLiteral("sons")));
        ASSERT_TRUE(ffmpeg(salves, "aevalsrc=exprs='(lt(t,0.4)+gte(t,19.6))*sin(2*PI*220*t)':s=22050:d=20"));
        ASSERT_TRUE(ffmpeg(longSon, "aevalsrc=exprs='0.3*sin(2*PI*220*t)':s=8000:d=131"));
        ProgrammeReel::ecrire(
            documents + QStringLiteral("Bank/Banque_00.txt"),
            "00:File.Sound=" + salves.toUtf8() +
                "\r\n00:SongLib=Salves\r\n00:ArtistLib=Essai\r\n00:SoundDuration=20000\r\n"
                "00:PlayDuration=20000\r\n00:FadeOutPosition=1064\r\n00:FadeOutDuration=1002\r\n"
                "00:HookStartPosition=1064\r\n00:HookEndPosition=2066\r\n00:Fin=1\r\n"
                "02:File.Sound=" +
                longSon.toUtf8() +
                "\r\n02:SongLib=Long\r\n02:ArtistLib=Essai\r\n02:SoundDuration=131000\r\n"
                "02:PlayDuration=131000\r\n02:Fin=1\r\n");
        boites_ = new BoxScript;
        Frm_Main::SetFinProcessus([] {});
        Frm_Main* mur = Frm_Main::instance();
        mur->Demarrer();
        ASSERT_TRUE(attendre([&] { return mur->windowHandle() && mur->windowHandle()->isExposed(); }, 30000));
        ASSERT_TRUE(attendre([&] { return Cartouches[2].SoundDuration > 0; }, 30000));
        pomper(500);
    }

    static bool ffmpeg(const QString& fichier, const char* source)
    {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-v"),
                 QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QLatin1String(source), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), fichier});
        return p.waitForFinished(borne(60000)) && p.exitCode() == 0;
    }

    // The cart opened from its number button, its sound loaded, analysed and its cue points drawn.
    static Frm_Main_Editor* ouvrir(int16_t n, int32_t duree)
    {
        Frm_Main* mur = Frm_Main::instance();
        mur->raise();
        mur->activateWindow();
        pomper(200);
        cliquer(centre(mur->SftButtonNoCartouche[static_cast<size_t>(n)]));
        if (!attendre([&] { return Frm_Main_Editor::existe() && Frm_Main_Editor::instance()->isVisible(); }))
            return nullptr;
        Frm_Main_Editor* w = Frm_Main_Editor::instance();
        ActiveSoundEditor* c = w->ActiveSoundEditor1;
        const bool pret = attendre(
            [&] {
                return PbINoCartEditeur == n && std::abs(c->SoundDuration() - duree) <= 2 &&
                       !PbBEditeurChargementEnCours && !PbBEditeurAnalyseEnCours &&
                       !w->TimerReload->isActive() && w->TimerHighRes->isActive();
            },
            20000);
        if (!pret)
            return nullptr;
        w->raise();
        w->activateWindow();
        xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
        pomper(400);
        return w;
    }

    static QTemporaryDir* maison_;
    static BoxScript* boites_;
};

QTemporaryDir* DessinEditeur::maison_ = nullptr;
BoxScript* DessinEditeur::boites_ = nullptr;

}  // namespace

TEST_F(DessinEditeur, TheWholeSoundIsDrawnBetweenTheRulersAndAClickThereTakesItsTime)
{
    Frm_Main_Editor* w = ouvrir(0, 20000);
    ASSERT_NE(w, nullptr);
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    QWidget* vue = c->WaveformAnalyzer.view();
    const QImage image = vue->grab().toImage();
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_salves.png")));

    // Columns drawn full height in the waveform's colours: the bursts, 0.4 s of 20 s at each end.
    std::vector<int> pleines;
    for (int x = 0; x < image.width(); ++x) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            n += onde(image.pixelColor(x, y)) ? 1 : 0;
        if (n * 2 > image.height())
            pleines.push_back(x);
    }
    const int attendues = image.width() * 4 / 200;
    const auto gauche =
        std::count_if(pleines.begin(), pleines.end(), [&](int x) { return x < image.width() / 4; });
    const auto droite =
        std::count_if(pleines.begin(), pleines.end(), [&](int x) { return x > image.width() * 3 / 4; });
    EXPECT_GE(gauche, attendues * 3 / 4) << "of about " << attendues << " columns of the first burst";
    EXPECT_GE(droite, attendues * 3 / 4) << "of about " << attendues << " columns of the last burst";

    // The waveform's first drawn column (silence too draws its centre line).
    int premiere = -1;
    for (int x = 0; x < image.width() && premiere < 0; ++x)
        for (int y = 0; y < image.height() && premiere < 0; ++y)
            if (onde(image.pixelColor(x, y)))
                premiere = x;
    ASSERT_GE(premiere, 0);
    int32_t affDebut = 0, affFin = 0;
    ASSERT_EQ(c->WaveformAnalyzer.GetDisplayRange(affDebut, affFin), 0);
    ASSERT_EQ(affDebut, 0);
    const double msParPixel =
        static_cast<double>(affFin - affDebut) / std::max(1, vue->contentsRect().width());
    const QPoint depart = vue->mapToGlobal(QPoint(premiere, image.height() / 2));
    glisser(depart, depart + QPoint(120, 0));
    int32_t existe = 0, debut = -1, fin = -1;
    ASSERT_EQ(c->WaveformAnalyzer.GetSelection(existe, debut, fin), 0);
    EXPECT_EQ(existe, 1);
    EXPECT_GE(debut, 0);
    EXPECT_LE(debut, msParPixel) << "a press on the first drawn column, one pixel being " << msParPixel
                                 << " ms";
    c->WaveformAnalyzer.SetSelection(0, 0, 0);
}

TEST_F(DessinEditeur, CueLabelsStayOffTheRulersTimesAndOffEachOther)
{
    Frm_Main_Editor* w = ouvrir(0, 20000);
    ASSERT_NE(w, nullptr);
    QWidget* vue = w->ActiveSoundEditor1->WaveformAnalyzer.view();
    const QImage image = vue->grab().toImage();
    // The fade out's red lines and the hook's yellow ones, at the same two places.
    const std::set<int> rouges = colonnesDeLigne(image, kRouge);
    std::set<int> lignes = rouges;
    for (int x : colonnesDeLigne(image, kJaune))
        lignes.insert(x);
    ASSERT_EQ(rouges.size(), 2u);
    const int x0 = *rouges.begin();
    const int x1 = *rouges.rbegin();
    // The labels beside the start lines, "Fade Out Start" in red and "Hook Start" in yellow, read
    // before the end lines, where the end labels begin.
    const std::set<int> texteRouge = rangees(image, kRouge, x0 + 1, x1 - 1, lignes);
    const std::set<int> texteJaune = rangees(image, kJaune, x0 + 1, x1 - 1, lignes);
    ASSERT_FALSE(texteRouge.empty());
    ASSERT_FALSE(texteJaune.empty());
    EXPECT_TRUE(disjointes(texteRouge, texteJaune))
        << "red text on rows " << texte(texteRouge).toStdString() << ", yellow text on rows "
        << texte(texteJaune).toStdString();
    // The time rulers' texts, over the waveform's width (the amplitude rulers stand beside it).
    const std::set<int> temps =
        rangees(image, kTexteRegle, vue->contentsRect().left(), vue->contentsRect().right());
    ASSERT_FALSE(temps.empty());
    for (const std::set<int>& etiquette : {texteRouge, texteJaune})
        EXPECT_TRUE(disjointes(etiquette, temps)) << "a label on rows " << texte(etiquette).toStdString()
                                                  << ", times on rows " << texte(temps).toStdString();
}

TEST_F(DessinEditeur, TheNextSoundShowsNoneOfThePreviousRecordsCueLines)
{
    Frm_Main_Editor* w = ouvrir(0, 20000);
    ASSERT_NE(w, nullptr);
    QWidget* vue = w->ActiveSoundEditor1->WaveformAnalyzer.view();
    const std::set<int> rouges = colonnesDeLigne(vue->grab().toImage(), kRouge);
    ASSERT_EQ(rouges.size(), 2u) << "the fade out's two lines on A1";

    ASSERT_EQ(ouvrir(2, 131000), w);
    const QImage image = vue->grab().toImage();
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_a3.png")));
    int restes = 0;
    for (int x : rouges)
        for (int dx = -1; dx <= 1; ++dx)
            for (int y = 0; y < image.height(); ++y) {
                const QColor p = image.pixelColor(std::clamp(x + dx, 0, image.width() - 1), y);
                restes += p == kRouge || p == kJaune ? 1 : 0;
            }
    EXPECT_EQ(restes, 0) << "pixels of A1's cue lines on A3";
    EXPECT_TRUE(colonnesDeLigne(image, kRouge).empty());
    EXPECT_TRUE(colonnesDeLigne(image, kJaune).empty());
}

TEST_F(DessinEditeur, MarkerRowsReadWholeAndTheirLabelsStayOffTheRulersTimes)
{
    Frm_Main_Editor* w = ouvrir(2, 131000);
    ASSERT_NE(w, nullptr);
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    QWidget* vue = c->WaveformAnalyzer.view();
    int32_t affDebut = 0, affFin = 0;
    ASSERT_EQ(c->WaveformAnalyzer.GetDisplayRange(affDebut, affFin), 0);
    // Three markers, each a drag on the waveform then Shift+F2; the last from about 2:05 to 2:10.
    const int32_t plages[3][2] = {{60000, 70000}, {100000, 110000}, {125200, 130500}};
    for (const auto& plage : plages) {
        glisser(pointDuTemps(vue, plage[0], affDebut, affFin), pointDuTemps(vue, plage[1], affDebut, affFin));
        touche(QStringLiteral("shift+F2"));
    }
    QListWidget* liste = w->ListeMarqueurs[0];
    ASSERT_EQ(liste->count(), 3);
    pomper(300);
    EXPECT_TRUE(liste->item(2)->text().startsWith(QStringLiteral("  2.05.")))
        << liste->item(2)->text().toStdString();
    // Each row reads whole: no horizontal scroll bar, and its text within the list's view.
    EXPECT_FALSE(liste->horizontalScrollBar()->isVisible());
    const QFontMetrics metriques(liste->font());
    for (int r = 0; r < liste->count(); ++r) {
        const int largeur = metriques.horizontalAdvance(liste->item(r)->text());
        EXPECT_LE(largeur, liste->viewport()->width() - 4)
            << "row " << r << " \"" << liste->item(r)->text().toStdString() << "\"";
    }
    // Still of a readable size.
    EXPECT_GE(QFontInfo(liste->font()).pixelSize(), 9);
    w->grab().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_marqueurs.png")));

    // The first marker's labels, in its green, on rows apart from the rulers' times.
    const QImage image = vue->grab().toImage();
    const std::set<int> vertes = colonnesDeLigne(image, QColor(4, 255, 16));
    ASSERT_FALSE(vertes.empty());
    const int x0 = *vertes.begin();
    const std::set<int> etiquette = rangees(image, QColor(4, 255, 16), x0 + 1, x0 + 60, vertes);
    ASSERT_FALSE(etiquette.empty());
    const std::set<int> temps =
        rangees(image, kTexteRegle, vue->contentsRect().left(), vue->contentsRect().right());
    ASSERT_FALSE(temps.empty());
    EXPECT_TRUE(disjointes(etiquette, temps)) << "the label on rows " << texte(etiquette).toStdString()
                                              << ", times on rows " << texte(temps).toStdString();
}

TEST_F(DessinEditeur, NoControlCoversAnotherAtAnySizeTheWindowAllows)
{
    Frm_Main_Editor* w = ouvrir(0, 20000);
    ASSERT_NE(w, nullptr);
    // Pairs laid over each other on purpose: the progress over its track, the waveform view over
    // the place it is made in.
    QWidget* vue = w->ActiveSoundEditor1->WaveformAnalyzer.view();
    const std::set<std::pair<const QWidget*, const QWidget*>> voulus = {
        {w->ShapeProgression[0], w->ShapeProgression[1]}, {w->PictureTravailSpectre, vue}};
    const auto voulu = [&](const QWidget* a, const QWidget* b) {
        return voulus.count({a, b}) > 0 || voulus.count({b, a}) > 0;
    };
    // Asked smaller than it allows, the window keeps its smallest size.
    const QSize tailles[] = {{300, 200}, {760, 420}, {900, 480}, {1101, 524}, {1186, 524}, {1600, 900}};
    for (const QSize& t : tailles) {
        SCOPED_TRACE(std::to_string(t.width()) + "x" + std::to_string(t.height()));
        w->resize(t);
        attendre([&] { return w->size() == t.expandedTo(QSize(760, 420)); }, 3000);
        pomper(200);
        ASSERT_EQ(w->size(), t.expandedTo(QSize(760, 420)));
        std::vector<QWidget*> enfants;
        for (QWidget* c : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisible() && !c->isWindow() && !c->geometry().isEmpty())
                enfants.push_back(c);
        for (size_t i = 0; i < enfants.size(); ++i)
            for (size_t j = i + 1; j < enfants.size(); ++j) {
                QWidget* a = enfants[i];
                QWidget* b = enfants[j];
                if (voulu(a, b))
                    continue;
                const auto nom = [](const QWidget* c) {
                    return c->objectName().isEmpty() ? std::string(c->metaObject()->className())
                                                     : c->objectName().toStdString();
                };
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << nom(a) << " and " << nom(b) << " overlap";
            }
    }
    w->resize(1186, 524);
    pomper(300);
}

TEST_F(DessinEditeur, AtTheSmallestSizeNoCueLabelIsCrossedByALine)
{
    Frm_Main_Editor* w = ouvrir(0, 20000);
    ASSERT_NE(w, nullptr);
    w->resize(760, 420);
    pomper(500);
    QWidget* vue = w->ActiveSoundEditor1->WaveformAnalyzer.view();
    const QImage image = vue->grab().toImage();
    std::set<int> lignes = colonnesDeLigne(image, kRouge);
    for (int x : colonnesDeLigne(image, kJaune))
        lignes.insert(x);
    ASSERT_GE(lignes.size(), 2u);
    // A label crossed by a line shows its text on both sides of it, on the same rows; labels that
    // end before a line and labels that start after it keep to rows of their own.
    for (const QColor& couleur : {kRouge, kJaune})
        for (int x : lignes) {
            const std::set<int> gauche = rangees(image, couleur, x - 6, x - 2, lignes);
            const std::set<int> droite = rangees(image, couleur, x + 2, x + 6, lignes);
            EXPECT_TRUE(disjointes(gauche, droite))
                << "text of " << couleur.name().toStdString() << " on both sides of the line at " << x
                << ", rows " << texte(gauche).toStdString() << " and " << texte(droite).toStdString();
        }
    w->resize(1186, 524);
    pomper(300);
}
