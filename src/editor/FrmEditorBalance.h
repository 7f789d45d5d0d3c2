// The balance dialog: one slider from -100 (all left) to 100 (all right), handed back in
// PbIBalancePercentage. Unloads on both buttons.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"

class QSlider;

class FrmEditorBalance : public FenetreEditeur<FrmEditorBalance> {
public:
    // ---- Hand-back fields ------------------------------------------------------------------------
    static inline int16_t PbIBalancePercentage = 0;  // the slider's position, 0 at each load
    static inline bool PbBUseInternal = false;       // set by the command; the dialog never reads it
    static inline int32_t PbIUserResponse = 0;       // 1 OK, 2 Cancel

    QSlider* SliderBalance = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void SliderBalance_Change();
    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorBalance>;
    FrmEditorBalance();
};
