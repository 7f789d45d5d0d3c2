// The normalisation dialog: target peak level, the "below" and "above" levels that decide whether
// it applies (%, decimals in the user's format) and the DC offset removal. Hidden by both buttons:
// the command reads TextNormalizeTarget, TextNormalizeBelow, TextNormalizeAbove and CheckRemoveDC
// (LireDecimal reads the texts as "Ok" checked them).
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"

class QCheckBox;

class FrmEditorNormalize : public FenetreEditeur<FrmEditorNormalize> {
public:
    // ---- Hand-back field ------------------------------------------------------------------------
    static inline int32_t PbIUserResponse = 0;  // 1 OK, 2 Cancel

    QLineEdit* TextNormalizeTarget = nullptr;
    QLineEdit* TextNormalizeBelow = nullptr;
    QLineEdit* TextNormalizeAbove = nullptr;
    QCheckBox* CheckRemoveDC = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorNormalize>;
    FrmEditorNormalize();
};
