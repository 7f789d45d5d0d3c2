// The level dialog: one level in percent (amplify, PbIVolumeMode 0) or an initial and a final level
// (fade, any other mode), and the channels it applies to. Unloads on both buttons.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"

class QGroupBox;
class QLabel;
class QRadioButton;

class FrmEditorVolume : public FenetreEditeur<FrmEditorVolume> {
public:
    // ---- Hand-back fields ------------------------------------------------------------------------
    static inline int16_t PbIVolumeMode = 0;     // set by the command before the load: 0 amplify, else fade
    static inline int16_t PbIInitialVolume = 0;  // percent; -1 from the load until OK
    static inline int16_t PbIFinalVolume = 0;    // percent; -1 from the load until OK
    // The levels as typed, decimals kept ("12,5" is 12.5 %), which the commands apply; the whole
    // fields above hold them rounded. -1 from the load until OK.
    static inline float PbSgInitialVolume = 0.0f;
    static inline float PbSgFinalVolume = 0.0f;
    static inline int32_t PbTAffectedChannels = 0;  // 0 both, 1 left, 2 right (0 for a mono sound)
    static inline int32_t PbIUserResponse = 0;      // 1 OK, 2 Cancel

    QLabel* LabelInitialVolume = nullptr;
    QLineEdit* TextInitialVolume = nullptr;
    QLabel* LabelFinalVolume = nullptr;
    QLineEdit* TextFinalVolume = nullptr;
    QLabel* LabelPourcentFinal = nullptr;
    QGroupBox* MyFrameNiveau = nullptr;
    QRadioButton* OptionBoth = nullptr;
    QRadioButton* OptionLeft = nullptr;
    QRadioButton* OptionRight = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorVolume>;
    FrmEditorVolume();
};
