// The setup dialog of one network command: opened modeless by a number button of the network
// commands window, filled when its hidden label LabelNoCM receives the command number; "Valider"
// copies the fields into TabCM and refreshes the slot at once (the file is written when the
// commands window unloads), "Abandonner" and the close box change nothing.
#pragma once

#include <array>

#include <QDialog>

class ColorPicker;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class StateLabel;

class FrmCommandesReseauSetup : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog, owned by the commands window, when it is not loaded.
    static FrmCommandesReseauSetup* instance(QWidget* proprietaire);
    static bool Charge();

    // The settings file keeps at most this many characters of a value.
    static constexpr int kLongueurMax = 254;

    QCheckBox* CheckActif = nullptr;
    std::array<QLineEdit*, 2> TexteCM{};
    QComboBox* ComboCM = nullptr;
    std::array<ColorPicker*, 2> ColorPickerCM{};
    std::array<QLineEdit*, 4> TexteCMAdresseIP{};
    std::array<QLineEdit*, 4> TexteCMNoPort{};
    QCheckBox* CheckCMLink = nullptr;
    std::array<QPushButton*, 2> Command{};
    StateLabel* LabelNoCM = nullptr;

    void LabelNoCM_Change();
    void Command_Click(int Index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit FrmCommandesReseauSetup(QWidget* proprietaire);
    ~FrmCommandesReseauSetup() override;
    void Form_Load();
    void Form_Unload();
    // The command number of LabelNoCM, or -1 (reported) when it names no command.
    int numero();
};
