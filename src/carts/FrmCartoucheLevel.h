// The level window of a cart: a small borderless window laid over the cart's waveform, holding one
// slider that sets the cart's own playback level (Cartouches(n).Level, -100 silent .. 0 full) and
// applies it to the cart's player at once. One window at a time, opened and closed by the cart's
// Level toggle (Frm_Main::SftButtonLevel_Click); while it is loaded a 50 ms follow timer keeps it
// at the same place relative to the main window when the main window moves.
#pragma once

#include <cstdint>

#include <QWidget>

class QTimer;
class StateLabel;
class VbSlider;

class FrmCartoucheLevel : public QWidget {
    Q_OBJECT
public:
    // Loads the window (hidden) when it is not loaded; it is owned by the main window.
    static FrmCartoucheLevel* instance();
    // Unloads the window when it is loaded.
    static void Unload();
    static bool Charge();

    // Fills the window: range -100 .. 0, small step 1, large step 10.
    VbSlider* SliderAnalogLevelOut = nullptr;
    // The cart the window serves, as decimal text ("0".."23").
    StateLabel* LabelNoCart = nullptr;

    // The user moved the slider: the cart's Level takes the value and its player the volume.
    void SliderAnalogLevelOut_Scroll();

    // The follow timer (50 ms, disabled while no level window is loaded). The design hosts it on
    // the hidden communications window; it lives here, with the only window it moves.
    static QTimer* TimerDeplacement();
    static void TimerDeplacement_Timer();

private:
    FrmCartoucheLevel();
    ~FrmCartoucheLevel() override;
    void Form_Load();
    void Form_Unload();
};

// The level window is loaded.
extern bool PbBFrmCartoucheLevelOuverte;
// The level window has just been loaded: the follow timer records the main window's place at its
// next tick instead of moving anything.
extern bool PbBDeplacementInit;
