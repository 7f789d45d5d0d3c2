// The filter dialog of the sound editor: the design of one filtering pass (two IIR and five FIR
// kinds), its cut-off frequencies and, for the FIR kinds, a gain and a cut-off transition. The
// caller sets the response kind (PbTFilterType) before showing it; the window shows that kind in
// its caption and enables the second frequency for the band kinds. "Ok" and "Abandonner" hide
// it; the caller reads PbTFilterName and the four field texts. It stays loaded until the editor
// unloads. Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FrmEditorFilters : public QDialog {
    Q_OBJECT
public:
    static FrmEditorFilters* instance();
    static bool existe();
    static void Decharger();
    // Shows the window modally over owner; returns once it is hidden or gone.
    static void Afficher(QWidget* owner);
    // Tests answer in place of the person (see FrmEditorEqualizer).
    using ReponseDeTest = std::function<void(FrmEditorFilters&)>;
    static void setReponseDeTest(ReponseDeTest reponse);

    // In: 0 low pass, 1 high pass, 2 band pass, 3 (and any other value) stop band.
    inline static int32_t PbTFilterType = 0;
    // Out: the design, 0 Bessel .. 6 Kaiser.
    inline static int32_t PbTFilterName = 0;
    // 1 "Ok", 2 "Abandonner" (Cancel at each showing).
    inline static int32_t PbIUserResponse = 0;

    QRadioButton* OptionBessel = nullptr;
    QRadioButton* OptionButterworth = nullptr;
    QRadioButton* OptionHamming = nullptr;
    QRadioButton* OptionHanning = nullptr;
    QRadioButton* OptionBlackman = nullptr;
    QRadioButton* OptionRectangular = nullptr;
    QRadioButton* OptionKaiser = nullptr;
    QLineEdit* TextFrequency1 = nullptr;
    QLineEdit* TextFrequency2 = nullptr;
    QLineEdit* TextGain = nullptr;
    QLineEdit* TextCutoffWidth = nullptr;
    std::array<QGroupBox*, 3> MyFrameFiltre{};
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void Form_Load();
    void Form_Activate();
    void CommandOK_Click();
    void CommandCancel_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    FrmEditorFilters();
    ~FrmEditorFilters() override;
    void OptionFiltre_Click(bool bFir);
};
