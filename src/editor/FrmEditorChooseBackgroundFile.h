// The background-file chooser of the sound editor: a sound file to lay under the sound being
// edited, whether it repeats and its volume. "Ok" hands back the path as typed or chosen, the
// loop flag and the volume, then unloads; "Abandonner" hands back an empty path (the caller's
// cancel). The fields outlive the window. Runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class ActiveSoundEditor;

class FrmEditorChooseBackgroundFile : public QDialog {
    Q_OBJECT
public:
    static FrmEditorChooseBackgroundFile* instance();
    static bool existe();
    static void Decharger();
    // Shows the window modally over owner; returns once it is gone.
    static void Afficher(QWidget* owner);
    // Tests answer in place of the person (see FrmEditorEqualizer).
    using ReponseDeTest = std::function<void(FrmEditorChooseBackgroundFile&)>;
    static void setReponseDeTest(ReponseDeTest reponse);

    // The sound file's path; empty = cancelled (empty at each showing until "Ok").
    inline static QString PbSPathname;
    // "Mode loop" ticked.
    inline static bool PbBLoop = false;
    // Volume in percent, 0..100.
    inline static int16_t PbIVolume = 0;

    QLineEdit* TextPathname = nullptr;
    QPushButton* CommandBrowse = nullptr;
    QCheckBox* CheckLoop = nullptr;
    QLabel* Label = nullptr;
    QSlider* SliderVolume = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void Form_Load();
    void CommandBrowse_Click();
    void CommandOK_Click();
    void CommandCancel_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FrmEditorChooseBackgroundFile();
    ~FrmEditorChooseBackgroundFile() override;
    ActiveSoundEditor* Composant() const;
};
