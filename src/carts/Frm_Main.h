// The cart wall: the program's main window and start object.
#pragma once

#include <QMainWindow>

class Frm_Main : public QMainWindow {
    Q_OBJECT
public:
    static Frm_Main* instance();

    // Starts the program: loads and shows the main window.
    void Demarrer();

    // The orderly end of the run asked from outside (SIGTERM, SIGINT): no questions.
    void QuitterSurSignal();

private:
    Frm_Main();
};

extern bool PbBFrmMainOuverte;
