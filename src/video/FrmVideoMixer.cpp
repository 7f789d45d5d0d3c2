/*
 * Shows the video mixer of the players window in a black top-level window of its own. A resize
 * moves the mixer over the whole client area and sets the output rectangles of its players 0 and 1
 * again; key presses go to MurCartouches, and a close request ends in hiding. The mixer, its id
 * and the proportions menu belong to Frm_MainVideo, so the handlers that need them first ask
 * whether that window exists.
 */
#include "video/FrmVideoMixer.h"

#include <cmath>

#include <QCloseEvent>
#include <QKeyEvent>

#include "carts/MurCartouches.h"
#include "common/ApercuClavier.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VirtualKey.h"
#include "platform/player/Amp3djVideo.h"
#include "video/Frm_MainVideo.h"

using Lib_Public::GestionErreur;

FrmVideoMixer::FrmVideoMixer(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmVideoMixer"));
    setWindowTitle(QStringLiteral("Veltaro Trelvin : Ecran vidéo"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, Qt::black);
    setPalette(fond);
    // Design place and size: 60, 450; 10095 x 6495 twips.
    move(4, 30);
    // At 15 twips to a pixel, 10095 x 6495 makes 673 x 433, just as 60, 450 makes the 4, 30 above.
    resize(10095 / 15, 6495 / 15);
    new ApercuClavier(
        this, [this](int16_t k, int16_t s) { Form_KeyDown(k, s); },
        [this](int16_t k, int16_t s) { Form_KeyUp(k, s); });
}

FrmVideoMixer::~FrmVideoMixer() = default;

void FrmVideoMixer::Form_Load()
{
    GestionErreur err(QStringLiteral("FrmVideoMixer:Form_Load"));
    err.Pas(10, [&] { Lib_Public::PositionFeuille(this); });
}

void FrmVideoMixer::Form_Resize()
{
    GestionErreur err(QStringLiteral("FrmVideoMixer:Form_Resize"));
    if (!Frm_MainVideo::existe())
        return;
    Frm_MainVideo* f = Frm_MainVideo::instance();
    Amp3djVideo* v = f->Amp3djVideo_;
    if (!v)
        return;
    const int32_t id = f->PbLVideoMixerUniqueId;
    err.Pas(10, [&] { v->VideoMixerMove(id, 0, 0, width(), height()); });
    err.Pas(20, [&] {
        // Without the menu, as with its entry unticked, each player is stretched over 0, 0, 100,
        // 100 of its output.
        const bool garder = f->MnuKeepProportions && f->MnuKeepProportions->isChecked();
        for (int16_t p = 0; p < 2; ++p) {
            if (garder)
                v->VideoMixerOutputRectReset(id, p);
            else
                v->VideoMixerOutputRectSet(id, p, 0, 0, 100, 100);
        }
    });
}

void FrmVideoMixer::Form_Unload(int& Cancel)
{
    GestionErreur err(QStringLiteral("FrmVideoMixer:Form_Unload"));
    // A refused unload keeps the window, so its place is not saved yet.
    if (Cancel)
        return;
    err.Pas(10, [&] { Lib_Public::PositionFeuilleSauvegarde(this); });
}

void FrmVideoMixer::Form_KeyDown(int16_t KeyCode, int16_t Shift)
{
    GestionErreur err(QStringLiteral("FrmVideoMixer:Form_KeyDown"));
    err.Pas(10, [&] {
        bool utilisee = false;
        bool reseau = false;
        int16_t code = KeyCode;
        MurCartouches::instance()->GestionClavier(code, Shift, utilisee, this, err.Tag(), reseau);
    });
}

void FrmVideoMixer::Form_KeyUp(int16_t, int16_t Shift)
{
    Lib_Systeme::TouchesEnfoncees(Shift);
}

void FrmVideoMixer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void FrmVideoMixer::closeEvent(QCloseEvent* event)
{
    // The screen has no close box of its own: a close asked by the window manager hides it with
    // the players window, as "Fermer" does. Its unload belongs to Frm_MainVideo.
    event->ignore();
    // The menu's handler runs only while the players window exists and is marked open; otherwise
    // this window hides alone. Either way the ignored event keeps Qt from closing it.
    if (Frm_MainVideo::existe() && PbBFrmMainVideoOuverte)
        Frm_MainVideo::instance()->MnuFermer_Click();
    else
        hide();
}
