// The about box: product name, version, rights notice, the maker and a legal notice, with OK and
// "&Infos système...". There is no system information program here, so that button only tells so.
// Loaded and shown modeless, owned by the main window; unloaded by OK, Escape, Enter or its close
// box, and with every other window at shutdown.
#pragma once

#include <array>
#include <cstdint>

#include <QWidget>

class QLabel;
class QFrame;
class QPushButton;

class FrmAbout : public QWidget {
    Q_OBJECT
public:
    // Loads the window (hidden) when it is not loaded; nullptr when its load refused (shutdown).
    static FrmAbout* instance();
    // Unloads the window when it is loaded.
    static void Unload();

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* LabelCopyRight = nullptr;
    QLabel* Label1 = nullptr;
    std::array<QFrame*, 2> Line1{};
    QLabel* lblDisclaimer = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

    void cmdOK_Click();
    void cmdSysInfo_Click();
    // Starts the system information program: there is none on this system, so the operator is
    // told that the information is not available.
    void StartSysInfo();
    // One value of the registry store as text (a number as "&h" and its hexadecimal digits); False
    // and an empty text when the key or the value is missing.
    bool GetKeyValue(int32_t& KeyRoot, QString& KeyName, QString& SubKeyRef, QString& KeyVal);

    void Form_KeyDown(int16_t& KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t& KeyCode, int16_t Shift);

    // The rights notice for a year: its span ends with that year.
    static QString TexteCopyRight(int nAnnee);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    FrmAbout();
    ~FrmAbout() override;
    bool Form_Load();
    void Form_Unload();
    // The window is centred on its owner when it is first shown, then stays where the user puts it.
    bool place_ = false;
};

// True while the about box is loaded.
extern bool PbBFrmAboutOuverte;
