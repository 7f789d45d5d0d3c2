#include "network/Frm_MainBis.h"

Frm_MainBis* Frm_MainBis::instance()
{
    static Frm_MainBis* window = new Frm_MainBis();
    return window;
}

Frm_MainBis::Frm_MainBis()
{
    setObjectName(QStringLiteral("Frm_MainBis"));
}
