// The video screen: a window without close box whose client area is the video mixer of the video
// players window. It lives and dies with Frm_MainVideo (which destroys the mixer before it); a
// close request from the window manager hides both windows, as "Fermer" does.
#pragma once

#include <cstdint>

#include <QWidget>

class FrmVideoMixer : public QWidget {
    Q_OBJECT
public:
    explicit FrmVideoMixer(QWidget* owner);
    ~FrmVideoMixer() override;

    void Form_Load();
    void Form_Resize();
    void Form_Unload(int& Cancel);
    void Form_KeyDown(int16_t KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t KeyCode, int16_t Shift);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
