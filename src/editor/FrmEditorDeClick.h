// The click and pop removal dialog: detection sensitivity and grouping (0 to 100) and the pitch
// restoration flag. Centred on the editor window; unloads on both buttons.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"

class QCheckBox;

class FrmEditorDeClick : public FenetreEditeur<FrmEditorDeClick> {
public:
    // ---- Hand-back fields ------------------------------------------------------------------------
    static inline int32_t PbLSensitivity = 0;       // 0..100
    static inline int32_t PbLGroupSensitivity = 0;  // 0..100
    static inline int32_t PbTRecoverPitch = 0;      // 1 yes, 0 no
    static inline int32_t PbIUserResponse = 0;      // 1 OK, 2 Cancel

    QLineEdit* TextSensitivity = nullptr;
    QLineEdit* TextGroupSensitivity = nullptr;
    QCheckBox* CheckRecoverPitch = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorDeClick>;
    FrmEditorDeClick();
};
