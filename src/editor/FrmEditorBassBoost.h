// The bass boost dialog: the bass boost module's own panel embedded at LabelDspUIPosition, "Ok"
// (1) and "Abandonner" (2, also Esc and a close by the window manager). Both answers only hide
// the window: it stays loaded with the panel inside until the editor unloads it, and then hands
// the panel back to the sound-editor layer before it goes.
#pragma once

#include <cstdint>

#include <QDialog>

class QLabel;
class QPushButton;
class ActiveSoundEditor;

class FrmEditorBassBoost : public QDialog {
    Q_OBJECT
public:
    static int32_t PbIUserResponse;

    // The window, loaded (Form_Load) owned by parent on first use.
    static FrmEditorBassBoost* instance(QWidget* parent = nullptr);
    static bool existe();

    // Shows the window modally; returns once it is hidden or gone.
    void Afficher();

    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;
    QLabel* LabelDspUIPosition = nullptr;

    void Form_Load();
    void CommandOK_Click();
    void CommandCancel_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    explicit FrmEditorBassBoost(QWidget* parent);
    ~FrmEditorBassBoost() override;
    ActiveSoundEditor* Composant() const;
    int32_t dsp_ = 0;  // the module whose panel is embedded
};
