// The editor options window, as the editor's initialisation loads it hidden: it reads the
// editor's settings ([WaveFormSettings] StoreMode, [Devices] OutputDeviceSet, [SaveAs]), applies
// the storage mode to the editor's sound layer, lists the layer's output devices with the saved
// one selected, and shows what the storage mode uses (CheckMemory, also run after every load).
// It stays loaded, hidden, with the editor window and is unloaded with it.
#pragma once

#include <array>
#include <cstdint>

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QRadioButton;
class ActiveSoundEditor;

class FrmEditorSetup : public QWidget {
    Q_OBJECT
public:
    // Loads the window hidden on first use (Form_Load).
    static FrmEditorSetup* instance();
    static bool existe();
    static void Decharger();

    void CheckMemory(int32_t TypeMemoire);
    void InitGeneral();
    void Form_Load();

    QRadioButton* OptionMemoryBuffer = nullptr;
    QRadioButton* OptionTempFile = nullptr;
    std::array<QLineEdit*, 2> TexteTailleFichierTemporaire{};
    QLineEdit* TexteDossierTemporaire = nullptr;
    QComboBox* ComboOutputDevices = nullptr;
    std::array<QRadioButton*, 2> OptionSaveAs{};
    QLineEdit* TexteDossierSaveAs = nullptr;

private:
    FrmEditorSetup();
    ActiveSoundEditor* Composant() const;
    QString Caption() const;
    QString fichier_;
};
