// The silence removal dialog: threshold (dB, 0 or below), shortest silence (ms) and the
// portions to treat (CheckPortion: 0 "Début", 1 "Milieu", 2 "Fin", read by the command from the
// hidden window). Hidden on "Ok", unloaded on "Abandonner".
#pragma once

#include <array>
#include <cstdint>

#include "editor/DialogueEditeur.h"

class QCheckBox;

class FrmEditorSilenceRemove : public FenetreEditeur<FrmEditorSilenceRemove> {
public:
    // ---- Hand-back fields ------------------------------------------------------------------------
    static inline int16_t PbISilenceThreshold = 0;      // dB, 0 or negative, rounded
    static inline float PbSgSilenceThreshold = 0.0f;    // dB as typed, decimals kept: the one applied
    static inline int32_t PbLSilenceMinLengthInMs = 0;  // ms
    static inline int32_t PbIUserResponse = 0;          // 1 OK, 2 Cancel

    // The deepest threshold offered, in dB below full scale: beyond it the 16-bit amplitude
    // rounds to 0, under which no sample counts as silence.
    static constexpr int kSeuilMinimumDb = 96;

    QLineEdit* TextSilenceThreshold = nullptr;
    QLineEdit* TextSilenceMinLength = nullptr;
    std::array<QCheckBox*, 3> CheckPortion{};
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorSilenceRemove>;
    FrmEditorSilenceRemove();
};
