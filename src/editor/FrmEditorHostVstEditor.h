// The plug-in host dialog: the loaded plug-in's name, version and vendor, its programs, and its
// panel embedded at LabelVstEditorPosition; the window grows to fit the panel, never past the
// screen's free area (the panel then scrolls), and can be resized.
// "Appliquer le VST" answers 1, "Abandonner" (and Esc, and a close by the window manager) 2; both
// unload the window, which first hands the panel back to the sound-editor layer so that no layer
// widget dies with it (the editor's unload too). Loaded afresh at each showing.
#pragma once

#include <cstdint>

#include <QSize>

#include "editor/DialogueEditeur.h"

class QComboBox;
class QLabel;
class ActiveSoundEditor;

class FrmEditorHostVstEditor : public FenetreEditeur<FrmEditorHostVstEditor> {
public:
    // ---- Hand-back fields ------------------------------------------------------------------------
    static inline int32_t PbIidVST = 0;         // the plug-in's id, set by the caller before the load
    static inline int32_t PbIUserResponse = 0;  // 1 apply, 2 cancel

    // Outer size in twips (15 per pixel).
    static constexpr int kTwipsParPixel = 15;
    int LargeurTwips() const { return width() * kTwipsParPixel; }
    int HauteurTwips() const { return height() * kTwipsParPixel; }

    QPushButton* CommandApply = nullptr;
    QPushButton* CommandHideEditor = nullptr;
    QPushButton* CommandCancel = nullptr;
    QLabel* LabelVstDescriptor = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboVstPrograms = nullptr;
    QLabel* LabelVstEditorPosition = nullptr;

    void Form_Resize();
    // Keeps the whole window, its frame included, on the screen's free area: smaller when it must
    // (the panel then scrolls), moved in when it stands out.
    void TenirSurEcran();
    // A window manager's title bar and borders before the window shows and can measure them.
    static constexpr QSize kCadreEstime{16, 48};
    void ComboVstPrograms_Click();
    void CommandHideEditor_Click();
    void CommandApply_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }
    void resizeEvent(QResizeEvent* event) override;
    // Once shown, the frame the window manager gives it becomes known, in the moves that follow
    // the showing (the manager places the frame): the window is kept on the screen with it then.
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    friend class FenetreEditeur<FrmEditorHostVstEditor>;
    FrmEditorHostVstEditor();
    ~FrmEditorHostVstEditor() override;
    static ActiveSoundEditor* Composant();
    // Hides the panel and gives it back to the layer (once).
    void RendrePanneau();
    // From the left of "Pré-réglages" to the left of the program list.
    int EcartLabel2() const;
    // The window's width that shows the whole description before "Pré-réglages".
    int LargeurPourDescription() const;
    // The largest window the screen's free area holds, its frame included.
    QSize PlaceSurEcran() const;
    int LargeurBarre() const;
    // Gives the shown panel the room of the window, up to its natural size.
    void AjusterPanneau();
    bool rendu_ = false;
    bool placement_ = false;  // the first second after a showing
    QSize panneau_;           // the panel's natural size; invalid without a panel
};
