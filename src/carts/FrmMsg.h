// The "Patientez S.V.P." window: a small borderless window above all others, centred at the top of
// the screen, whose status line LabelMsgInit tells what the program is busy with. Loaded and
// unloaded through Lib_Public::AfficherFrmMsg; other code only writes its status line. The
// shutdown turns it black (FondNoir) and writes its progress into it.
#pragma once

#include <array>
#include <cstdint>

#include <QWidget>

class QLabel;

class FrmMsg : public QWidget {
    Q_OBJECT
public:
    // Loads the window (hidden) when it is not loaded.
    static FrmMsg* instance();
    // Unloads the window when it is loaded.
    static void Unload();

    // The title "Patientez S.V.P." (item 0, white) and its black shadow (item 1).
    std::array<QLabel*, 2> LabelPatientez{};
    QLabel* LabelMsgInit = nullptr;

    // Plain black background instead of the picture (the shutdown's look).
    void FondNoir();
    bool EstNoir() const { return noir_; }

    void Form_KeyDown(int16_t& KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t& KeyCode, int16_t Shift);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    FrmMsg();
    ~FrmMsg() override;
    void Form_Load();
    void Form_Unload();

    bool noir_ = false;
};

// -1 while the window is loaded, 0 otherwise; written only by its load and unload.
extern int16_t PbBFrmMsgOuverte;
