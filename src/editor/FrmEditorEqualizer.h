// The ten-band graphic equaliser of the sound editor. The bands live in the equaliser of the
// editor's sound layer (ActiveSoundEditor1.Effects), not here: the window creates the ten bands
// there on first use, writes a band's gain the moment its slider moves, loads the layer's
// built-in presets and reads the gains back into the sliders. It hands back only the answer.
// "Ok" and "Abandonner" hide it; it stays loaded with its sliders until the editor unloads.
// Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class ActiveSoundEditor;

class FrmEditorEqualizer : public QDialog {
    Q_OBJECT
public:
    // The loaded window (loaded by its first use: Form_Load runs then).
    static FrmEditorEqualizer* instance();
    static bool existe();
    static void Decharger();
    // Shows the window modally over owner; returns once it is hidden or gone.
    static void Afficher(QWidget* owner);
    // Tests answer in place of the person: the hook runs inside the modal showing with the shown
    // window (it moves sliders, clicks buttons); a window still shown after it is cancelled.
    using ReponseDeTest = std::function<void(FrmEditorEqualizer&)>;
    static void setReponseDeTest(ReponseDeTest reponse);

    // 1 "Ok", 2 "Abandonner" (Cancel at each showing).
    inline static int32_t PbIUserResponse = 0;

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
    // The same sliders in band order.
    std::array<QSlider*, 10> Sliders{};
    std::array<QLabel*, 10> LabelsBandes{};
    QComboBox* ComboPresets = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void Form_Load();
    void ComboPresets_Click();
    void ComboPresets_Change();
    // Change handler of slider i (0..9), which the scroll handler runs too.
    void Slider_Change(int i);
    void CommandOK_Click();
    void CommandCancel_Click();
    void ResetEqualizerBands();
    void UpdateBandsValues();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FrmEditorEqualizer();
    ~FrmEditorEqualizer() override;
    ActiveSoundEditor* Composant() const;
};
