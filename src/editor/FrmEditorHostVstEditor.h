// The plug-in host dialog: the loaded plug-in's name, version and vendor, its programs, and its
// panel embedded at LabelVstEditorPosition; the window grows to fit the panel. "Appliquer le VST"
// answers 1, "Abandonner" (and Esc, and a close by the window manager) 2; both unload the
// window, which first hands the panel back to the sound-editor layer so that no layer widget
// dies with it. Loaded afresh at each showing; its fields outlive it.
#pragma once

#include <cstdint>

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class ActiveSoundEditor;

class FrmEditorHostVstEditor : public QDialog {
    Q_OBJECT
public:
    // Fields of the window object: the plug-in's id (set by the caller before the load) and the
    // answer (1 apply, 2 cancel; set to 2 at each load).
    static int32_t PbIidVST;
    static int32_t PbIUserResponse;

    // Loads the window (Form_Load) owned by parent, sized for the plug-in, not yet shown.
    static FrmEditorHostVstEditor* Charger(QWidget* parent);
    static FrmEditorHostVstEditor* instance();  // nullptr when not loaded

    // Shows the loaded window modally; returns once it has unloaded.
    void Afficher();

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

    void Form_Load();
    void Form_Resize();
    void ComboVstPrograms_Click();
    void CommandHideEditor_Click();
    void CommandApply_Click();
    void CommandCancel_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    explicit FrmEditorHostVstEditor(QWidget* parent);
    ~FrmEditorHostVstEditor() override;
    ActiveSoundEditor* Composant() const;
    // Hands the panel back to the layer and unloads the window.
    void Decharger();
    bool rendu_ = false;
};
