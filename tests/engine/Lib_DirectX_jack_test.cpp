// What a Stop does to the sound, heard where it leaves the program: the player host on a real
// JACK server (the dummy driver of the test fixture), column A routed to the server's sound card,
// a client of the test's own patched to it, and a click on a cart's Stop button. The server runs in real
// time; every wait is on a condition with a bound.
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "engine/SortiesAudio.h"
#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "settings/FrmSetup.h"

namespace {

using jack_test::JackReader;
using jack_test::kRate;
using jack_test::waitFor;

QString statut(int c)
{
    return FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(c)]->Caption();
}

// A press and a release of the left button in the middle of the control, as the window system
// delivers a click.
void cliquer(QToolButton* bouton)
{
    const QPointF milieu = QRectF(bouton->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, milieu, bouton->mapToGlobal(milieu), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bouton, &e);
    }
}

class ArretJackTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dossier_ = new QTemporaryDir;
        DossierSettings = dossier_->path() + QStringLiteral("/");
        ASSERT_TRUE(player_test::makeLevel(dossier_->filePath(QStringLiteral("half.wav")), 0.5, 10));
        lecteur_ = new JackReader;
        ASSERT_TRUE(lecteur_->open("kx7stop", 2)) << "the JACK fixture server is not reachable";
        player::useBackend(player::Backend::PortAudio);
        FrmDirectX::Load();
        VbComboBox* sortie = FrmSetup::instance()->ComboPeripheriqueOut[0];
        for (int i = 0; i < sortie->ListCount(); ++i)
            if (sortie->List(i).contains(QStringLiteral("system")))
                sortie->setListIndex(i);
        ASSERT_TRUE(sortie->Text().contains(QStringLiteral("system"))) << "column A is not on the sound card";
        // The reader is patched to what reaches the sound card, as a studio patches a recorder.
        ASSERT_TRUE(lecteur_->listenToPlayback()) << "nothing reaches the sound card";
        // The device's master volume at full, so that the cart reaches the port at its own level.
        Amp3djAsio& asio = FrmDirectX::instance()->Amp3dj[0]->ASIO();
        ASSERT_EQ(
            asio.DeviceMasterVolumeSet(asio.DeviceGetIndexFromOutput(SortiesCartouches[0].Device), 0, 100, 0),
            0);
    }

    static void TearDownTestSuite()
    {
        PbBQuitterApplication = true;
        FrmDirectX::Unload();
        PbBQuitterApplication = false;
        player::useBackend(player::Backend::Null);
        delete lecteur_;
        delete dossier_;
    }

    static QTemporaryDir* dossier_;
    static JackReader* lecteur_;
};

QTemporaryDir* ArretJackTest::dossier_ = nullptr;
JackReader* ArretJackTest::lecteur_ = nullptr;

TEST_F(ArretJackTest, StopButton_FadesTheSoundOutOverOneHundredMillisecondsWithoutAJumpThenReloads)
{
    Frm_Main* mur = Frm_Main::instance();
    TypeCartouche& cartouche = Cartouches[0];
    cartouche.File.Sound = dossier_->filePath(QStringLiteral("half.wav"));
    cartouche.SoundDuration = 10000;
    cartouche.PlayDuration = 10000;
    int32_t fondu = 0;
    ASSERT_TRUE(
        Lib_DirectX::Out_LoadSound(0, 0, cartouche.File.Sound, 0, 0, 0.0f, QStringLiteral("Test"), fondu));
    for (QToolButton* b : {mur->SftButtonPlay[0], mur->SftButtonStop[0]}) {
        b->setEnabled(true);
        b->setChecked(false);
    }
    ASSERT_TRUE(waitFor([] { return statut(0) == QStringLiteral("1"); }));

    // A server late while recording (no real-time scheduling on a busy machine) may lose a
    // period of any client's sound: the Stop is heard again, a bounded number of times, until
    // one recording is whole.
    jack_test::FadeOut fade;
    float niveau = 0;
    bool entier = false;
    for (int essai = 0; essai < 5 && !entier; ++essai) {
        ASSERT_TRUE(waitFor([] { return statut(0) == QStringLiteral("1"); }));
        cliquer(mur->SftButtonPlay[0]);
        ASSERT_EQ(statut(0), QStringLiteral("3"));
        ASSERT_TRUE(waitFor([] {
            lecteur_->record(2400);
            return lecteur_->peak(0) > 0.45f;
        })) << "the cart is not heard on the reader";
        // The steady level that reaches the port.
        niveau = lecteur_->at(lecteur_->frames() - 1, 0);
        lecteur_->start(kRate);
        ASSERT_TRUE(waitFor([] { return lecteur_->started(); }));
        cliquer(mur->SftButtonStop[0]);
        ASSERT_TRUE(lecteur_->finish());
        fade = jack_test::measureFadeOut(*lecteur_, 0, niveau);
        entier = lecteur_->undisturbed();
        std::printf("Stop on the JACK port: level %.4f, fade %.2f ms, half way %.4f, largest step %.6f%s\n",
                    niveau, fade.ms, fade.middle, fade.largestStep, entier ? "" : " (server late)");
    }
    ASSERT_TRUE(fade.found) << "the sound never fell silent";
    if (entier) {
        EXPECT_NEAR(fade.ms, 100.0, 1.0);
        EXPECT_NEAR(fade.middle, niveau / 2, 0.01f);
        // The level over 4800 frames is about 0.0001 a frame; a sound replaced in the middle of
        // its fade drops by the whole remaining level at once.
        EXPECT_LT(fade.largestStep, 0.001f);
    } else {
        EXPECT_GE(fade.ms, 99.0);
    }

    // After the fade the cart is loaded again, ready at its start, and silent.
    ASSERT_TRUE(waitFor([] { return statut(0) == QStringLiteral("1"); }));
    ::Amp3dj* lecteurCarte = FrmDirectX::instance()->Amp3dj[0];
    EXPECT_EQ(lecteurCarte->GetPlayerStatus(0), ::Amp3dj::Stopped);
    EXPECT_EQ(lecteurCarte->GetSoundPosition(0), 0);
    EXPECT_EQ(lecteurCarte->GetSoundDuration(0), 10000);
    ASSERT_TRUE(lecteur_->record(kRate / 10));
    EXPECT_EQ(lecteur_->peak(0), 0.0f);
}

}  // namespace
