// The filter dialog of the sound editor: the design of one filtering pass (two IIR and five FIR
// kinds), its cut-off frequencies and, for the FIR kinds, a gain and a cut-off transition. The
// caller sets the response kind (PbTFilterType) before showing it; the window shows that kind in
// its caption and enables the second frequency for the band kinds at every showing. "Ok" checks
// that the four fields read as numbers, then hides it; "Abandonner" hides it. The caller reads
// PbTFilterName and the four field texts (whole numbers, also when a field is disabled). It stays
// loaded until the editor unloads. Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>

#include "editor/DialogueEditeur.h"

class QGroupBox;
class QRadioButton;

class FrmEditorFilters : public FenetreEditeur<FrmEditorFilters> {
public:
    // In: 0 low pass, 1 high pass, 2 band pass, 3 (and any other value) stop band.
    static inline int32_t PbTFilterType = 0;
    // Out: the design, 0 Bessel .. 6 Kaiser.
    static inline int32_t PbTFilterName = 0;
    // 1 "Ok", 2 "Abandonner" (Cancel at each showing).
    static inline int32_t PbIUserResponse = 0;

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

    void Form_Activate();
    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override;
    // Backspace is refused in the fields too (the window takes digits only).
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    friend class FenetreEditeur<FrmEditorFilters>;
    FrmEditorFilters();
    void OptionFiltre_Click(bool bFir);
};
