// The player-host window: a plain object, never shown, that will host the 24 cart players and the
// pre-listen player. So far it holds what other windows read of it (the cart status labels) and
// its load step, which initialises the outputs; the audio engine's issue builds the rest.
#pragma once

#include <array>

#include <QObject>

#include "settings/VbControls.h"

class FrmDirectX : public QObject {
    Q_OBJECT
public:
    // The window's objects; referring to them does not run the load step.
    static FrmDirectX* instance();
    // Runs the load step once (at start-up).
    static void Load();

    // CartStatus of each cart as text: "0" or empty no sound, "1" loaded, "3" playing.
    std::array<StateLabel*, 24> LabelCartStatus{};

private:
    FrmDirectX();
    void Form_Load();
    bool charge_ = false;
};
