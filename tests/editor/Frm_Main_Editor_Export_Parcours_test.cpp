// A new user's export from the whole program: a bank holds a sound on A1; a click on A1's number
// button opens the sound editor on it (the real layer, null audio); Ctrl+E exports the sound, the
// save dialog answering with an MP3 file; the file decodes back with the sound's length and level;
// the cart, its sound file and the bank file stay as they were, through the orderly quit too.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/CommonDialog.h"
#include "common/VbMsgBox.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/MoteurFixture.h"
#include "platform/soundeditor/ExportMedia.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"

namespace {

QByteArray lire(const QString& fichier)
{
    QFile f(fichier);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ParcoursExport, ACartsSoundExportedToMp3LeavesTheCartAndItsBankAlone)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    player::NullAudio::use(moteur::peripheriquesParDefaut());
    int fins = 0;
    Frm_Main::SetFinProcessus([&fins] { ++fins; });

    const QString sons = maison.path() + QStringLiteral("/sons/");
    ASSERT_TRUE(QDir().mkpath(sons));
    const QString son = sons + QStringLiteral("a1.wav");
    // A 440 Hz tone at half of full scale, 3 seconds.
    ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"),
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
    ASSERT_TRUE(attendre([] { return Cartouches[0].SoundDuration > 0; }, 20000));
    const TypeCartouche a1 = Cartouches[0];

    // A click on A1's number button opens the editor on A1's sound.
    QTest::mouseClick(mur->SftButtonNoCartouche[0], Qt::LeftButton);
    ASSERT_TRUE(attendre([] { return Frm_Main_Editor::existe() && Frm_Main_Editor::instance()->isVisible(); }));
    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_TRUE(attendre(
        [&] {
            return w->ActiveSoundEditor1->SoundDuration() > 0 && !PbBEditeurChargementEnCours &&
                   !PbBEditeurAnalyseEnCours && !w->TimerReload->isActive();
        },
        20000));

    // Ctrl+E; the save dialog proposes the sound's name and is answered with an MP3 file.
    const QString cible = maison.path() + QStringLiteral("/exports/a1 export.mp3");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cible).absolutePath()));
    QString propose;
    const CommonDialog::Hook avant = CommonDialog::SetHook([&](CommonDialog& d) {
        propose = d.FileName;
        d.FileName = cible;
        d.FilterIndex = 2;
        return true;
    });
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
    CommonDialog::SetHook(avant);
    ASSERT_TRUE(attendre([&] { return !PbBEditeurExportEnCours && !boites.requests().empty(); }, 20000));
    EXPECT_EQ(propose, sons + QStringLiteral("a1.wav"));
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Fichier créé:\r\n\r\n") + cible);

    const export_test::ReadBack r = export_test::readBack(cible);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.format, QStringLiteral("mp3"));
    EXPECT_EQ(r.rate, 44100);
    EXPECT_EQ(r.channels, 2);
    EXPECT_NEAR(r.durationMs, 3000, 30);
    EXPECT_NEAR(r.peakLeft, 0.5, 0.06);
    EXPECT_NEAR(r.peakRight, 0.5, 0.06);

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
