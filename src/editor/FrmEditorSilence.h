// The silence-length dialog: the length in milliseconds of the silence to insert, -1 when cancelled.
// Unloads on both buttons.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"

class FrmEditorSilence : public FenetreEditeur<FrmEditorSilence> {
public:
    // ---- Hand-back field ------------------------------------------------------------------------
    static inline int32_t PbLSilenceLengthInMs = 0;  // 0 or more; -1 = cancelled

    QLineEdit* TextSilenceLength = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbLSilenceLengthInMs = -1; }

private:
    friend class FenetreEditeur<FrmEditorSilence>;
    FrmEditorSilence();
};
