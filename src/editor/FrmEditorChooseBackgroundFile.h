// The background-file chooser of the sound editor: a sound file to lay under the sound being
// edited, whether it repeats and its volume. "Ok" hands back the path as typed or chosen, the
// loop flag and the volume, then unloads; "Abandonner" hands back an empty path (the caller's
// cancel), and so does "Ok" on an empty path. The fields outlive the window. Runs on the
// user-interface thread.
#pragma once

#include <cstdint>

#include <QString>

#include "editor/DialogueEditeur.h"

class QCheckBox;
class QLabel;
class ActiveSoundEditor;

class FrmEditorChooseBackgroundFile : public FenetreEditeur<FrmEditorChooseBackgroundFile> {
public:
    // The sound file's path; empty = cancelled (empty at each showing until "Ok").
    static inline QString PbSPathname;
    // "Mode loop" ticked.
    static inline bool PbBLoop = false;
    // Volume in percent, 0..100.
    static inline int16_t PbIVolume = 0;

    QLineEdit* TextPathname = nullptr;
    QPushButton* CommandBrowse = nullptr;
    QCheckBox* CheckLoop = nullptr;
    QLabel* Label = nullptr;
    QSlider* SliderVolume = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void CommandBrowse_Click();
    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    // After the common look: the designed places made room for the captions in the font in use.
    void Initialiser() override;
    void AvantAffichage() override { PbSPathname.clear(); }

private:
    friend class FenetreEditeur<FrmEditorChooseBackgroundFile>;
    FrmEditorChooseBackgroundFile();
    static ActiveSoundEditor* Composant();
};
