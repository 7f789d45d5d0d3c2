#include "carts/Frm_Main.h"

#include <QApplication>

bool PbBFrmMainOuverte = false;

Frm_Main* Frm_Main::instance()
{
    static Frm_Main* window = new Frm_Main();
    return window;
}

Frm_Main::Frm_Main()
{
    setWindowTitle(QStringLiteral("Veltaro Trelvin"));
    resize(1024, 700);
}

void Frm_Main::Demarrer()
{
    PbBFrmMainOuverte = true;
    show();
}

void Frm_Main::QuitterSurSignal()
{
    PbBFrmMainOuverte = false;
    QApplication::quit();
}
