// The editor options window on the X display: the waveform look is changed in the settings file,
// the options window opened with Ctrl+O is closed by the window manager's close message (which
// unloads it), Ctrl+O loads it again from the file, at the centre of the screen, and the new look
// is seen in the waveform view's pixels and in the swatches of the "Look" tab; Esc then writes the
// look back.
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/WinColor.h"
#include "editor/FrmEditorSetup.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

using namespace entree_x11;

// What a window manager sends when its close box is pressed: WM_DELETE_WINDOW to the window.
void fermerParLeGestionnaire(WId fenetre)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    auto atome = [c](const char* nom) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(nom)), nom), nullptr);
        xcb_atom_t a = XCB_ATOM_NONE;
        if (r != nullptr)
            a = r->atom;
        free(r);
        return a;
    };
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = static_cast<xcb_window_t>(fenetre);
    ev.type = atome("WM_PROTOCOLS");
    ev.data.data32[0] = atome("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // Checked: the server has handled the request before the connection goes.
    const xcb_void_cookie_t envoi =
        xcb_send_event_checked(c, 0, ev.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_generic_error_t* erreur = xcb_request_check(c, envoi);
    EXPECT_EQ(erreur, nullptr);
    free(erreur);
    xcb_disconnect(c);
}

// Share of the pixels of the view's upper lane, away from the wave and the rulers, that have
// colour couleur.
double part(QWidget* vue, const QColor& couleur)
{
    const QImage image = vue->grab().toImage();
    int n = 0;
    int total = 0;
    for (int y = image.height() / 4 + 12; y < image.height() / 2 - 6; ++y)
        for (int x = image.width() / 3; x < image.width() * 2 / 3; ++x, ++total)
            n += image.pixelColor(x, y) == couleur ? 1 : 0;
    return total > 0 ? static_cast<double>(n) / total : 0.0;
}

}  // namespace

TEST(ParcoursOptionsEditeur, LookChangedInTheFileIsDrawnWhenTheOptionsWindowLoadsAgain)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DossierSettings = dossier.path() + QStringLiteral("/");
    const QString ini = dossier.filePath(QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini"));
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    const QString son = dossier.filePath(QStringLiteral("faible.wav"));
    ASSERT_TRUE(player_test::makeMedia(son, QStringLiteral("aevalsrc=exprs='0.05*sin(2*PI*300*t)|0.05*sin(2*PI*300*t)':s=48000:d=4"),
                                       {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    Lib_Systeme::EcritureIni(ini, QStringLiteral("Devices"), QStringLiteral("OutputDeviceSet"),
                             QString::number(std::max(0, jack_test::carteSon())));
    BoxScript boites;

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    w->move(0, 0);
    w->show();
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    ASSERT_EQ(c->LoadSound(son), 0);
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() > 0 && !PbBEditeurChargementEnCours; }, 20000))
        << c->LastErrorCode() << " " << QFile::exists(son) << " " << PbBEditeurChargementEnCours;
    ASSERT_TRUE(attendre([&] { return !PbBEditeurAnalyseEnCours && w->TimerHighRes->isActive(); }, 20000));
    pomper(300);
    QWidget* vue = c->WaveformAnalyzer.view();
    ASSERT_NE(vue, nullptr);
    EXPECT_GT(part(vue, QColor(0, 0, 0)), 0.8);  // the default background

    // The look changed in the settings file: a red background.
    Lib_Systeme::EcritureIni(ini, QStringLiteral("WaveFormSettings"), QStringLiteral("ColorWaveBackground"),
                             QStringLiteral("255"));
    // Ctrl+O shows the options window modally: what the user does in it runs inside its showing.
    auto pendant = [&](const std::function<void(FrmEditorSetup*)>& actions) {
        bool fait = false;
        QTimer guet;
        guet.setInterval(50);
        QObject::connect(&guet, &QTimer::timeout, [&] {
            if (fait || !FrmEditorSetup::existe() || !FrmEditorSetup::instance()->isVisible())
                return;
            fait = true;
            guet.stop();
            QPointer<FrmEditorSetup> options = FrmEditorSetup::instance();
            if (attendre([&] { return options->windowHandle() && options->windowHandle()->isExposed(); })) {
                pomper(300);
                actions(options);
            }
            // Whatever happened, the showing ends so that the test goes on.
            if (!options.isNull() && options->isVisible())
                options->hide();
        });
        guet.start();
        xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
        pomper(200);
        touche(QStringLiteral("ctrl+o"));
        ASSERT_TRUE(attendre([&] { return fait; }));
    };
    pendant([&](FrmEditorSetup* options) {
        // Loaded since the editor's set-up: the shown window has not read the file again.
        EXPECT_GT(part(vue, QColor(0, 0, 0)), 0.8);
        // The window manager's close unloads it.
        fermerParLeGestionnaire(options->winId());
        ASSERT_TRUE(attendre([&] { return !FrmEditorSetup::existe(); }));
    });
    pomper(300);
    // Ctrl+O loads it again from the file: the new look is drawn.
    pendant([&](FrmEditorSetup* options) {
        EXPECT_GT(part(vue, QColor(255, 0, 0)), 0.8);
        EXPECT_EQ(options->ColorPickers[1]->Color(), 255);
        // At the centre of the screen, not of the editor.
        const QPoint milieu = options->screen()->availableGeometry().center();
        EXPECT_LE((options->frameGeometry().center() - milieu).manhattanLength(), 4)
            << options->frameGeometry().x() << "," << options->frameGeometry().y();
        // The "Look" tab, clicked: each colour swatch, disabled as the whole tab is, is drawn in its
        // colour ("Fond" in the file's red), not greyed.
        QTabBar* onglets = options->SftTabsOptions->tabBar();
        cliquer(onglets->mapToGlobal(onglets->tabRect(1).center()));
        ASSERT_TRUE(attendre([&] { return options->ColorPickers[0]->isVisible(); }));
        pomper(200);
        for (ColorPicker* picker : options->ColorPickers) {
            SCOPED_TRACE(picker->objectName().toStdString());
            EXPECT_FALSE(picker->isEnabled());
            const QImage image = picker->grab().toImage();
            EXPECT_EQ(image.pixelColor(image.rect().center()), WinColor::toQColor(picker->Color()));
        }
        options->grab().save(QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("editeur_options_onglet_look.png")));
        w->grab().save(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_options_look.png")));
        // Esc presses "Enregistrer": the look is written back and the window stays.
        xdotool({QStringLiteral("windowfocus"), QString::number(options->winId())});
        pomper(200);
        QFile::remove(ini);
        touche(QStringLiteral("Escape"));
        ASSERT_TRUE(attendre([&] { return QFile::exists(ini); }));
        EXPECT_TRUE(options->isVisible());
        EXPECT_EQ(Lib_Systeme::LectureIni(ini, QStringLiteral("WaveFormSettings"),
                                          QStringLiteral("ColorWaveBackground"), QString()),
                  QStringLiteral("255"));
        // "Fermer" hides it; the command that showed it returns.
        cliquer(centre(options->CommandOK));
    });
    EXPECT_TRUE(boites.requests().empty());
    Frm_Main_Editor::Decharger();
    pomper(200);
}
