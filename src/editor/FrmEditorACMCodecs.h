// The encoder chooser of the sound editor's ACM export: the encoders the sound layer lists and
// the formats of the chosen one. "Ok" writes both indexes into the editor window
// (Frm_Main_Editor.PbIACMCodec, PbIACMCodecFormat) and unloads; "Abandonner" unloads and leaves
// them alone, and so does "Ok" while no encoder is listed. Esc presses nothing here. Nothing in
// the program opens it. Runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"

class QComboBox;
class QLabel;
class ActiveSoundEditor;

class FrmEditorACMCodecs : public FenetreEditeur<FrmEditorACMCodecs> {
public:
    QLabel* Label3 = nullptr;
    QComboBox* ComboCodecs = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ComboCodecFormats = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void ComboCodecs_Click();
    void UpdateCodecFormatsCombo(int16_t nCodec);
    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    // Esc answers nothing; the window manager's close is "Abandonner".
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class FenetreEditeur<FrmEditorACMCodecs>;
    FrmEditorACMCodecs();
    static ActiveSoundEditor* Composant();
};
