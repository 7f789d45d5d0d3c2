/*
 * Keeps a single slider window that sets a cart's level and follows the main window around.
 * Loading it raises the open flag, asks the follow timer for a fresh reference position and starts
 * that timer; unloading stops the timer and clears the flag. A slider move stores the level in
 * Cartouches first, then passes the stored value to the player. The cart number is read from
 * LabelNoCart at each move, so that text must be set before the user scrolls.
 */
#include "carts/FrmCartoucheLevel.h"

#include <QCoreApplication>
#include <QPoint>
#include <QTimer>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/VbNumber.h"
#include "common/WinColor.h"
#include "engine/Lib_DirectX.h"
#include "settings/VbControls.h"

bool PbBFrmCartoucheLevelOuverte = false;
bool PbBDeplacementInit = false;

using Lib_Public::GestionErreur;

namespace {

constexpr int kLargeurTwips = 3495;
constexpr int kHauteurTwips = 495;

FrmCartoucheLevel* g_instance = nullptr;

// The main window's Left and Top (whole twips) at the follow timer's last record.
int32_t g_gaucheMain = 0;
int32_t g_hautMain = 0;

}  // namespace

FrmCartoucheLevel* FrmCartoucheLevel::instance()
{
    if (!g_instance)
        g_instance = new FrmCartoucheLevel();
    return g_instance;
}

void FrmCartoucheLevel::Unload()
{
    // The destructor resets g_instance, and deleting a null pointer does nothing, so a second call
    // is harmless.
    delete g_instance;
}

bool FrmCartoucheLevel::Charge()
{
    return g_instance != nullptr;
}

FrmCartoucheLevel::FrmCartoucheLevel() : QWidget(Frm_Main::instance(), Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmCartoucheLevel"));
    setWindowTitle(QStringLiteral("Level"));
    // A close (the shutdown closes every window) is an unload, as for the design's forms.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(kLargeurTwips), Twips::toPixels(kHauteurTwips));
    SliderAnalogLevelOut = new VbSlider(Qt::Horizontal, this);
    SliderAnalogLevelOut->setObjectName(QStringLiteral("SliderAnalogLevelOut"));
    SliderAnalogLevelOut->setGeometry(0, 0, width(), height());
    SliderAnalogLevelOut->setRange(-100, 0);
    SliderAnalogLevelOut->setSingleStep(1);
    SliderAnalogLevelOut->setPageStep(10);
    SliderAnalogLevelOut->setTickPosition(QSlider::TicksBelow);
    SliderAnalogLevelOut->setTickInterval(10);
    LabelNoCart = new StateLabel(this);
    LabelNoCart->setObjectName(QStringLiteral("LabelNoCart"));
    connect(SliderAnalogLevelOut, &VbSlider::Scroll, this, &FrmCartoucheLevel::SliderAnalogLevelOut_Scroll);
    Form_Load();
}

FrmCartoucheLevel::~FrmCartoucheLevel()
{
    Form_Unload();
    g_instance = nullptr;
}

void FrmCartoucheLevel::Form_Load()
{
    GestionErreur err(QStringLiteral("FrmCartoucheLevel:Form_Load"));
    err.Pas(10, [&] {
        PbBFrmCartoucheLevelOuverte = true;
        PbBDeplacementInit = true;
        TimerDeplacement()->start();
    });
}

void FrmCartoucheLevel::Form_Unload()
{
    GestionErreur err(QStringLiteral("FrmCartoucheLevel:Form_Unload"));
    // The timer belongs to the application and outlives this window, so it would go on ticking if
    // it were not stopped here.
    err.Pas(10, [&] { TimerDeplacement()->stop(); });
    PbBFrmCartoucheLevelOuverte = false;
}

void FrmCartoucheLevel::SliderAnalogLevelOut_Scroll()
{
    GestionErreur err(QStringLiteral("FrmCartoucheLevel:SliderAnalogLevelOut_Scroll"));
    // Stays -1 when the text gives no 16-bit number, so the range tests below reject that case as
    // well.
    int16_t k = -1;
    err.Pas(10, [&] {
        const std::optional<int16_t> n = Vb::CInt(Vb::Val(LabelNoCart->Caption()));
        if (!n)
            Lib_Public::Err_Raise(6);
        k = *n;
    });
    // A cart outside 0..23 changes nothing: both steps report it.
    err.Pas(20, [&] {
        if (k < 0 || k > 23)
            Lib_Public::Err_Raise(9);
        Cartouches[static_cast<size_t>(k)].Level = static_cast<float>(SliderAnalogLevelOut->value());
    });
    err.Pas(30, [&] {
        if (k < 0 || k > 23)
            Lib_Public::Err_Raise(9);
        Lib_DirectX::Out_StreamSetLevel(k, 0, Cartouches[static_cast<size_t>(k)].Level);
    });
}

QTimer* FrmCartoucheLevel::TimerDeplacement()
{
    // Built on the first call and reused by later windows; the application object owns it.
    static QTimer* minuterie = [] {
        auto* t = new QTimer(QCoreApplication::instance());
        t->setObjectName(QStringLiteral("TimerDeplacement"));
        t->setInterval(50);
        QObject::connect(t, &QTimer::timeout, [] { FrmCartoucheLevel::TimerDeplacement_Timer(); });
        return t;
    }();
    return minuterie;
}

void FrmCartoucheLevel::TimerDeplacement_Timer()
{
    GestionErreur err(QStringLiteral("Frm_MainBis:TimerDeplacement_Timer"));
    if (PbBQuitterApplication)
        return;
    const Frm_Main* principale = Frm_Main::instance();
    const int32_t gauche = Twips::fromPixels(principale->x());
    const int32_t haut = Twips::fromPixels(principale->y());
    // The first tick after a load only records: the stored position may date from an earlier
    // window, and the difference from it would make this one jump.
    if (PbBDeplacementInit) {
        g_gaucheMain = gauche;
        g_hautMain = haut;
        PbBDeplacementInit = false;
        return;
    }
    if (gauche == g_gaucheMain && haut == g_hautMain)
        return;
    err.Pas(10, [&] {
        if (!PbBFrmCartoucheLevelOuverte || !g_instance)
            return;
        // The shift is relative: a main window going from 1500 to 1650 twips gives dx = 150, which
        // is 10 pixels at 15 twips each, so the offset between the two windows is kept.
        const int32_t dx = gauche - g_gaucheMain;
        const int32_t dy = haut - g_hautMain;
        g_instance->move(g_instance->x() + Twips::toPixels(dx), g_instance->y() + Twips::toPixels(dy));
    });
    // Recorded even when the step above returned early, so that the next difference covers just
    // the movement since this tick.
    g_gaucheMain = gauche;
    g_hautMain = haut;
}
