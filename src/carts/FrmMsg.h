// The "Patientez S.V.P." window: a small borderless window above all others, centred at the top of
// the screen, whose status line LabelMsgInit tells what the program is busy with. Loaded and
// unloaded through Lib_Public::AfficherFrmMsg; other code only writes its status line.
#pragma once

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

    QLabel* LabelMsgInit = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    FrmMsg();
    ~FrmMsg() override;
    void Form_Load();
    void Form_Unload();
};

// -1 while the window is loaded, 0 otherwise; written only by its load and unload.
extern int16_t PbBFrmMsgOuverte;
