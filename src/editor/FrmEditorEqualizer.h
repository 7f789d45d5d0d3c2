// The ten-band graphic equaliser of the sound editor. The bands live in the equaliser of the
// editor's sound layer (ActiveSoundEditor1.Effects), not here: the window creates the ten bands
// there on first use, writes a band's gain the moment its slider moves, loads the layer's
// built-in presets and reads the gains back into the sliders. It hands back only the answer.
// "Ok" and "Abandonner" hide it; it stays loaded with its sliders until the editor unloads.
// Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>

#include "editor/DialogueEditeur.h"

class QComboBox;
class QLabel;
class ActiveSoundEditor;

class FrmEditorEqualizer : public FenetreEditeur<FrmEditorEqualizer> {
public:
    // 1 "Ok", 2 "Abandonner" (Cancel at each showing).
    static inline int32_t PbIUserResponse = 0;

    // Centre frequencies of the ten bands, left to right.
    static constexpr std::array<float, 10> kFrequences{80.0f,   170.0f,  310.0f,   600.0f,   1000.0f,
                                                       3000.0f, 6000.0f, 12000.0f, 14000.0f, 16000.0f};

    QSlider* Slider80Hz = nullptr;
    QSlider* Slider170Hz = nullptr;
    QSlider* Slider310Hz = nullptr;
    QSlider* Slider600Hz = nullptr;
    QSlider* Slider1000Hz = nullptr;
    QSlider* Slider3000Hz = nullptr;
    QSlider* Slider6000Hz = nullptr;
    QSlider* Slider12000Hz = nullptr;
    QSlider* Slider14000Hz = nullptr;
    QSlider* Slider16000Hz = nullptr;
    // The same sliders in band order, and their captions.
    std::array<QSlider*, 10> Sliders{};
    std::array<QLabel*, 10> LabelsBandes{};
    QComboBox* ComboPresets = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void ComboPresets_Click();
    void ComboPresets_Change();
    // Change handler of slider i (0..9), which its scroll handler runs too.
    void Slider_Change(int i);
    void CommandOK_Click();
    void CommandCancel_Click() override;
    void ResetEqualizerBands();
    void UpdateBandsValues();

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorEqualizer>;
    FrmEditorEqualizer();
    static ActiveSoundEditor* Composant();
    // Sets slider i from code; its change handling runs when the position changes.
    void Positionner(size_t i, int position);
};
