// The editor options window ("Editeur: Options"). The editor's initialisation loads it hidden: it
// reads the editor's settings ([WaveFormSettings], [Devices], [SaveAs]), applies the storage mode
// to the editor's sound layer, lists the layer's output devices with the saved one selected,
// shows what the storage mode uses (CheckMemory, also run after every load) and applies the
// waveform look to the layer's view. "Options..." shows it modally; "Enregistrer" (also Esc)
// applies and writes the settings and stays open, "Fermer" hides it, the close box unloads it.
// It stays loaded, hidden, with the editor window and is unloaded with it. Like the dialogs, it
// refuses to load during shutdown and hands every key to the cart wall's keyboard dispatcher. The "Look" tab shows
// the look in force and cannot be changed: the look is changed in the settings file.
// Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

#include "editor/DialogueEditeur.h"
#include "platform/soundeditor/ActiveSoundEditor.h"
#include "settings/VbControls.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class FrmEditorSetup : public DialogueEditeur {
    Q_OBJECT
public:
    // Loads the window hidden on first use (Form_Load).
    static FrmEditorSetup* instance();
    static bool existe();
    static void Decharger();

    void CheckMemory(int32_t TypeMemoire);
    void InitGeneral();
    void InitGeneralLook();
    void OptionMemoryBuffer_Click();
    void OptionTempFile_Click();
    void CommandDossierSaveAs_Click();
    void CommandOK_Click();
    void CommandSave_Click();
    // Its showing places it at the centre of the screen, as the dialogs' showings do.
    using DialogueEditeur::Placer;

    // ---- "Général" -------------------------------------------------------------------------------
    QTabWidget* SftTabsOptions = nullptr;
    QRadioButton* OptionMemoryBuffer = nullptr;
    QRadioButton* OptionTempFile = nullptr;
    std::array<QLineEdit*, 2> TexteTailleFichierTemporaire{};
    QLineEdit* TexteDossierTemporaire = nullptr;
    QComboBox* ComboOutputDevices = nullptr;
    std::array<QRadioButton*, 2> OptionSaveAs{};
    QLineEdit* TexteDossierSaveAs = nullptr;
    QPushButton* CommandDossierSaveAs = nullptr;
    QPushButton* CommandSave = nullptr;
    QPushButton* CommandOK = nullptr;

    // ---- "Look" ----------------------------------------------------------------------------------
    // 0 "Spectre" .. 10 "Lignes de temps", in the order of the colour keys.
    std::array<ColorPicker*, 11> ColorPickers{};
    QCheckBox* CheckAppearance3d = nullptr;
    QCheckBox* CheckAppearanceTransparent = nullptr;
    QComboBox* ComboResolution = nullptr;
    QComboBox* ComboStereoMode = nullptr;
    QComboBox* ComboPositionLineType = nullptr;
    QComboBox* ComboPlaybackLineType = nullptr;
    QLineEdit* TextZoom = nullptr;
    QCheckBox* CheckRulerLeft = nullptr;
    QCheckBox* CheckRulerRight = nullptr;
    QCheckBox* CheckRulerTop = nullptr;
    QCheckBox* CheckRulerBottom = nullptr;
    QCheckBox* CheckScrollbarTop = nullptr;
    QCheckBox* CheckScrollbarBottom = nullptr;
    QCheckBox* CheckPlaybackLine = nullptr;
    QCheckBox* CheckUseHalfColor = nullptr;
    std::array<QGroupBox*, 3> FramesLook{};

    // The window's copy of the view's look record, and the resolution last loaded or saved.
    soundeditor::WaveformSettings ReglagesGraphiques;
    int16_t ResolutionCourante = 0;

    // The settings file the window reads and writes.
    const QString& FichierReglages() const { return fichier_; }

protected:
    // The load after the common look: InitGeneral, then InitGeneralLook.
    void Initialiser() override;
    // Esc presses "Enregistrer"; the close box unloads.
    void CommandCancel_Click() override { CommandSave_Click(); }
    void closeEvent(QCloseEvent* event) override;

private:
    FrmEditorSetup();
    ~FrmEditorSetup() override;
    ActiveSoundEditor* Composant() const;
    QString Caption() const;
    QWidget* OngletGeneral();
    QWidget* OngletLook();
    void LireLook(soundeditor::WaveformSettings& r);
    void AfficherLook();
    void SelectionTransparente();
    bool EcrireLook();
    QString fichier_;
};
