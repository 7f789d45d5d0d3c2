#include "engine/FrmDirectX.h"

#include "engine/Lib_DirectX.h"
#include "settings/FrmSetup.h"

FrmDirectX* FrmDirectX::instance()
{
    static FrmDirectX* fenetre = new FrmDirectX();
    return fenetre;
}

void FrmDirectX::Load()
{
    FrmDirectX* fenetre = instance();
    if (fenetre->charge_)
        return;
    fenetre->charge_ = true;
    fenetre->Form_Load();
}

FrmDirectX::FrmDirectX()
{
    setObjectName(QStringLiteral("FrmDirectX"));
    for (auto& label : LabelCartStatus)
        label = new StateLabel(this);
}

void FrmDirectX::Form_Load()
{
    // Selecting the stored devices runs the options window's handlers, which would mark the
    // options modified: the engine's own changes are not the user's.
    const bool modifie = PbBSetupModifie;
    Lib_DirectX::Out_InitDirectX();
    PbBSetupModifie = modifie;
}
