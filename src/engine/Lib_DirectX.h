// Lib_DirectX: the audio engine's procedures. Only what the options window calls exists so far,
// built on the narrow output interface SortiesAudio; the engine's own issue completes the module
// (players, loading, triggers, fades) and replaces the interim parts marked below.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

// The output of one cart.
struct TypeSortieCartouche {
    int16_t NbDevices = 0;
    int16_t Device = 0;
    int16_t ASIO = 0;
    int16_t NoChannelASIO = 0;
    int16_t LevelASIO = 0;
};

// Index = cart 0..23.
extern std::array<TypeSortieCartouche, 24> SortiesCartouches;

namespace Lib_DirectX {

// Interim form of the engine's output initialisation: fills the six device lists of the options
// window from the output devices, reads Device (found again by its stored name DeviceName when
// the list order changed), AnalogLevel, NoChannelASIO and LevelASIO of Cart_A .. Cart_F, selects
// each device (running the window's device handler) and sets the level sliders. Players are not
// initialised here yet.
void Out_InitDirectX();

// Rebuilds the ASIO channel list nListe (0..3) of the options window for cart nCartouche:
// single channels for a one-channel sound on its player 0, channel pairs otherwise, and selects
// the cart's stored channel (running the list's handler).
void Out_InitDirectX_EnumASIOOutputChannels(int16_t nListe, int16_t nCartouche);

// Player volume = level (-100..0) + 100; codes 0, -1 and -114 are silent.
void Out_StreamSetLevel(int16_t nCartouche, int16_t nPlayer, float sgLevel);

// Placeholder of the engine's reporter of component result codes: a framed trace line naming
// the code, the operation and the caller, never a message box.
void AfficherErreurVODeveve(int32_t& lCode,
                            int16_t nCartouche,
                            int16_t nPlayer,
                            const QString& sOperation,
                            const QString& sTag,
                            bool& bIncident,
                            bool& bAutre);

}  // namespace Lib_DirectX
