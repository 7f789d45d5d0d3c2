// A new user's edit and export from the whole program on the X display, driven with xdotool: a bank
// holds a sound on A1; a click on A1's number button opens the sound editor on it (the real layer,
// null audio); a drag selects its first second and "Fade In/Out..." (its dialog answered 0 to 100 %)
// fades it in; Ctrl+A and "Normaliser" > "Au pic le plus haut..." bring it to full scale; Ctrl+E
// exports the sound, the save dialog answering with an MP3 file, into a folder where an export
// ended by a kill left its hidden file (it goes; the file of an export still held stays, and so do
// hidden files of the same look without the program's mark); the file
// decodes back with the sound's length, the fade and the new level; the cart, its sound file and
// the bank file stay as they were, through the orderly quit too.
#include <cmath>
#include <vector>

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/CommonDialog.h"
#include "common/VbMsgBox.h"
#include "editor/DialogueEditeur.h"
#include "editor/FrmEditorVolume.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/MoteurFixture.h"
#include "platform/soundeditor/ExportMedia.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"

namespace {

using namespace entree_x11;

QByteArray lire(const QString& fichier)
{
    QFile f(fichier);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The left channel of a sound file as floats, decoded by the ffmpeg program.
std::vector<float> echantillons(const QString& fichier)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-i", fichier, "-af", "pan=mono|c0=c0",
                                            "-f", "f32le", "-acodec", "pcm_f32le", "pipe:1"});
    ffmpeg.waitForFinished(borne(60000));
    const QByteArray octets = ffmpeg.readAllStandardOutput();
    std::vector<float> v(static_cast<size_t>(octets.size()) / sizeof(float));
    std::memcpy(v.data(), octets.constData(), v.size() * sizeof(float));
    return v;
}

// The highest absolute sample of [debut, fin) ms at 44.1 kHz.
float crete(const std::vector<float>& v, int debut, int fin)
{
    float c = 0;
    for (size_t i = static_cast<size_t>(debut) * 441 / 10; i < v.size() && i < static_cast<size_t>(fin) * 441 / 10; ++i)
        c = std::max(c, std::fabs(v[i]));
    return c;
}

}  // namespace

TEST(ParcoursExport, ACartsSoundFadedNormalisedAndExportedToMp3LeavesTheCartAndItsBankAlone)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    // The folders of the exports are noted in the user's cache: this home's.
    const QByteArray ancienCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(maison.path() + QStringLiteral("/.cache")));
    const auto retourCache = qScopeGuard([&] {
        if (ancienCache.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", ancienCache);
    });
    player::NullAudio::use(moteur::peripheriquesParDefaut());
    int fins = 0;
    Frm_Main::SetFinProcessus([&fins] { ++fins; });

    const QString sons = maison.path() + QStringLiteral("/sons/");
    ASSERT_TRUE(QDir().mkpath(sons));
    const QString son = sons + QStringLiteral("a1.wav");
    // A 440 Hz tone at half of full scale, 3 seconds.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)':s=44100:d=3", son}),
        0);
    // The bank in the form the program writes it: what it saves at the quit must be the same bytes.
    const QByteArray banque = "00:File.Sound=" + son.toUtf8() +
                              "\r\n00:SongLib=Son 1\r\n00:SoundDuration=3000\r\n00:PlayDuration=3000\r\n"
                              "00:Fin=1\r\n00:BtnLink=0\r\n00:BtnLoop=0\r\n00:BtnHook=0\r\n00:BtnIntro=0\r\n"
                              "00:BtnPtxOff=0\r\n";
    const QString fichierBanque = maison.path() + QStringLiteral("/Documents/Trelvin/Bank/Banque_00.txt");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fichierBanque).absolutePath()));
    {
        QFile f(fichierBanque);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(banque);
    }
    const QByteArray sonAvant = lire(son);

    BoxScript boites;
    Frm_Main* mur = Frm_Main::instance();
    mur->Demarrer();
    ASSERT_TRUE(attendre([&] { return mur->windowHandle() && mur->windowHandle()->isExposed(); }, 30000));
    ASSERT_TRUE(attendre([] { return Cartouches[0].SoundDuration > 0; }, 20000));
    pomper(500);
    const TypeCartouche a1 = Cartouches[0];

    // A click on A1's number button opens the editor on A1's sound. The user clicks the button
    // once it shows there, uncovered by any of the program's other windows.
    QToolButton* numero = mur->SftButtonNoCartouche[0];
    ASSERT_TRUE(attendre([&] { return QApplication::widgetAt(centre(numero)) == numero; }));
    cliquer(centre(numero));
    ASSERT_TRUE(
        attendre([] { return Frm_Main_Editor::existe() && Frm_Main_Editor::instance()->isVisible(); }));
    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    ASSERT_TRUE(attendre(
        [&] {
            return w->ActiveSoundEditor1->SoundDuration() > 0 && !PbBEditeurChargementEnCours &&
                   !PbBEditeurAnalyseEnCours && !w->TimerReload->isActive();
        },
        20000));

    auto auRepos = [&] {
        return !PbBEditeurChargementEnCours && !PbBEditeurAnalyseEnCours && !PbBEditeurEditionEnCours &&
               !PbBEditeurCoupeEnCours && !PbBEditeurUndoEnCours && !w->TimerReload->isActive();
    };
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    int reussies = 0;
    QObject::connect(c, &ActiveSoundEditor::SoundEditDone, [&](int32_t, int32_t nResult) { reussies += nResult; });
    QWidget* vue = c->WaveformAnalyzer.view();
    ASSERT_NE(vue, nullptr);

    // A drag on the waveform over the first second, then "Fade In/Out..." answered 0 % to 100 %.
    int32_t affDebut = 0, affFin = 0;
    ASSERT_EQ(c->WaveformAnalyzer.GetDisplayRange(affDebut, affFin), 0);
    auto point = [&](int32_t ms) { return pointDuTemps(vue, ms, affDebut, affFin); };
    const QPoint a = point(0) + QPoint(1, 0);
    const QPoint b = point(1000);
    glisser(a, b);
    int32_t existe = 0, debut = 0, fin = 0;
    ASSERT_EQ(c->WaveformAnalyzer.GetSelection(existe, debut, fin), 0);
    ASSERT_EQ(existe, 1);
    EXPECT_LT(debut, 60);
    EXPECT_NEAR(fin, 1000, 100);
    const DialogueEditeur::ReponseTest hookAvant = DialogueEditeur::SetReponseTest([](DialogueEditeur& d) {
        auto* v = dynamic_cast<FrmEditorVolume*>(&d);
        ASSERT_NE(v, nullptr);
        v->TextInitialVolume->setText(QStringLiteral("0"));
        v->TextFinalVolume->setText(QStringLiteral("100"));
        v->CommandOK->click();
    });
    ASSERT_TRUE(choisirDansMenus(w->BarreMenus, w->mnuEffects, w->mnuEffectsApplySlidingVolume));
    ASSERT_TRUE(attendre([&] { return reussies == 1 && auRepos(); }, 20000)) << "the fade was not applied";
    EXPECT_EQ(w->Panel(5), QStringLiteral("*"));
    DialogueEditeur::SetReponseTest(hookAvant);

    // Ctrl+A, then "Normaliser" > "Au pic le plus haut...": the whole sound to full scale.
    xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
    pomper(200);
    touche(QStringLiteral("ctrl+a"));
    ASSERT_EQ(c->WaveformAnalyzer.GetSelection(existe, debut, fin), 0);
    EXPECT_EQ(debut, 0);
    ASSERT_TRUE(choisirDansMenus(w->BarreMenus, w->mnuEffects, w->mnuEffectsApplyNormalizationToHighestPeak));
    ASSERT_TRUE(attendre([&] { return reussies == 2 && auRepos(); }, 20000)) << "the normalisation was not applied";
    pomper(300);

    // Ctrl+E; the save dialog proposes the sound's name and is answered with an MP3 file.
    const QString cible = maison.path() + QStringLiteral("/exports/a1 export.mp3");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cible).absolutePath()));
    // The folder holds the hidden file of an export that a kill ended, the one of an export that
    // still runs (its writer holds it), and hidden files of the same look that are not the
    // program's: without its mark, they are someone else's.
    const QString abandonne = maison.path() + QStringLiteral("/exports/.a1.wav.~kx7-0a1b2c3d.part");
    const QString enCours = maison.path() + QStringLiteral("/exports/.b2.mp3.~kx7-89abcdef.part");
    const QStringList autres = {QStringLiteral(".Interview.wav.0badc0de.part"),
                                QStringLiteral(".Montage_final.mp3.20261215.part"),
                                QStringLiteral(".a1.wav.0a1b2c3d.part")};
    for (const QString& f : autres) {
        QFile part(maison.path() + QStringLiteral("/exports/") + f);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(QByteArray(4096, 'y'));
    }
    for (const QString& f : {abandonne, enCours}) {
        QFile part(f);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(QByteArray(4096, 'x'));
    }
    const int tenu = ::open(QFile::encodeName(enCours).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(tenu, 0);
    ASSERT_EQ(::flock(tenu, LOCK_EX | LOCK_NB), 0);
    QString propose;
    const CommonDialog::Hook avant = CommonDialog::SetHook([&](CommonDialog& d) {
        propose = d.FileName;
        d.FileName = cible;
        d.FilterIndex = 2;
        return true;
    });
    xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
    pomper(200);
    touche(QStringLiteral("ctrl+e"));
    ASSERT_TRUE(attendre([&] { return !PbBEditeurExportEnCours && !boites.requests().empty(); }, 20000));
    CommonDialog::SetHook(avant);
    EXPECT_EQ(propose, sons + QStringLiteral("a1.wav"));
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Fichier créé:\r\n\r\n") + cible);

    // The export took the abandoned file away and left the running one and the others alone.
    EXPECT_EQ(QDir(QFileInfo(cible).absolutePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".Interview.wav.0badc0de.part"),
                           QStringLiteral(".Montage_final.mp3.20261215.part"), QStringLiteral(".a1.wav.0a1b2c3d.part"),
                           QStringLiteral(".b2.mp3.~kx7-89abcdef.part"), QStringLiteral("a1 export.mp3")}));
    ::close(tenu);

    const export_test::ReadBack r = export_test::readBack(cible);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.format, QStringLiteral("mp3"));
    EXPECT_EQ(r.rate, 44100);
    EXPECT_EQ(r.channels, 2);
    EXPECT_NEAR(r.durationMs, 3000, 30);
    // Normalised: the tone at half of full scale now peaks at full scale (an MP3 may overshoot).
    EXPECT_NEAR(r.peakLeft, 1.0, 0.1);
    EXPECT_NEAR(r.peakRight, 1.0, 0.1);
    // Faded in over the first second: quiet at its start, half way in its middle, whole after it
    // (the encoder's delay shifts the sound by a few tens of milliseconds).
    const std::vector<float> v = echantillons(cible);
    ASSERT_GT(v.size(), 44100u * 2);
    EXPECT_LT(crete(v, 60, 160), 0.25f);
    EXPECT_NEAR(crete(v, 470, 560), 0.5f, 0.12f);
    EXPECT_GT(crete(v, 1500, 2500), 0.9f);

    // Nothing of the cart changed.
    EXPECT_EQ(Cartouches[0].File.Sound, a1.File.Sound);
    EXPECT_EQ(Cartouches[0].SoundDuration, a1.SoundDuration);
    EXPECT_EQ(Cartouches[0].PlayDuration, a1.PlayDuration);
    EXPECT_EQ(Cartouches[0].FadeOutPosition, a1.FadeOutPosition);
    EXPECT_EQ(lire(son), sonAvant);
    EXPECT_EQ(lire(fichierBanque), banque);

    // The orderly quit (Yes to the quit question) saves the bank as it was.
    boites.answer(Vb::vbYes);
    mur->close();
    EXPECT_EQ(fins, 1);
    EXPECT_EQ(lire(fichierBanque), banque);
    EXPECT_EQ(lire(son), sonAvant);
    Frm_Main::SetFinProcessus({});
}
