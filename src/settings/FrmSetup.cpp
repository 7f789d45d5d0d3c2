#include "settings/FrmSetup.h"

bool PbBFrmSetupOuverte = false;
bool PbBSetupModifie = false;

namespace {
FrmSetup* g_instance = nullptr;
}

FrmSetup* FrmSetup::instance()
{
    if (!g_instance)
        g_instance = new FrmSetup();
    return g_instance;
}

void FrmSetup::Unload()
{
    delete g_instance;
}

FrmSetup::FrmSetup()
{
    setObjectName(QStringLiteral("FrmSetup"));
    Form_Load();
}

FrmSetup::~FrmSetup()
{
    Form_Unload();
    g_instance = nullptr;
}

void FrmSetup::Form_Load()
{
    PbBFrmSetupOuverte = true;
}

void FrmSetup::Form_Unload()
{
    PbBFrmSetupOuverte = false;
}
