// The encoder chooser of the sound editor's ACM export: the encoders the sound layer lists and
// the formats of the chosen one. "Ok" writes both indexes into the editor window
// (Frm_Main_Editor.PbIACMCodec, PbIACMCodecFormat) and unloads; "Abandonner" unloads and leaves
// them alone. Nothing in the program opens it. Runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class ActiveSoundEditor;

class FrmEditorACMCodecs : public QDialog {
    Q_OBJECT
public:
    static FrmEditorACMCodecs* instance();
    static bool existe();
    static void Decharger();
    // Shows the window modally over owner; returns once it is gone.
    static void Afficher(QWidget* owner);
    // Tests answer in place of the person (see FrmEditorEqualizer).
    using ReponseDeTest = std::function<void(FrmEditorACMCodecs&)>;
    static void setReponseDeTest(ReponseDeTest reponse);

    QLabel* Label3 = nullptr;
    QComboBox* ComboCodecs = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ComboCodecFormats = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void Form_Load();
    void ComboCodecs_Click();
    void UpdateCodecFormatsCombo(int16_t nCodec);
    void CommandOK_Click();
    void CommandCancel_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FrmEditorACMCodecs();
    ~FrmEditorACMCodecs() override;
    ActiveSoundEditor* Composant() const;
};
