// The tempo-and-rate dialog: a change in percent (-100 to 100) of the tempo (pitch kept) or of the
// playback rate, typed or set with a slider in hundredths of a percent. Its caption and message
// follow PbBIsChangingTempo at each showing. Unloads on both buttons.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"
#include "editor/TexteCurseur.h"

class QLabel;
class QSlider;

class FrmEditorTempoRate : public FenetreEditeur<FrmEditorTempoRate> {
public:
    // ---- Hand-back fields ------------------------------------------------------------------------
    static inline bool PbBIsChangingTempo = false;    // set by the command: true tempo, false rate
    static inline float PbSgChangePercentage = 0.0f;  // percent; 0 after load
    static inline int16_t PbIDecimalSeparator = 0;    // 44 "," or 46 "."
    static inline int32_t PbIUserResponse = 0;        // 1 OK, 2 Cancel

    QLabel* LabelMessage = nullptr;
    QLabel* LabelPerc = nullptr;
    QLineEdit* TextePercentage = nullptr;
    QSlider* Slider1 = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override;

private:
    friend class FenetreEditeur<FrmEditorTempoRate>;
    FrmEditorTempoRate();
    TexteCurseur* liaison_ = nullptr;
};
