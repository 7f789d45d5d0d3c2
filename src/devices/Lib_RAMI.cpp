#include "devices/Lib_RAMI.h"

#include <QToolButton>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/VbNumber.h"
#include "engine/FrmDirectX.h"
#include "settings/VbControls.h"

bool ConnexionRAMI = false;
std::array<std::array<bool, 8>, 4> EtatLampesRAMI{};

namespace Lib_RAMI {
namespace {

bool touche(int16_t nColonne, int16_t nLigne)
{
    return nColonne >= 1 && nColonne <= 4 && nLigne >= 1 && nLigne <= 8;
}

bool& lampe(int16_t nColonne, int16_t nLigne)
{
    return EtatLampesRAMI[static_cast<size_t>(nColonne - 1)][static_cast<size_t>(nLigne - 1)];
}

}  // namespace

void Change_Button(int16_t nColonne, int16_t nLigne)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_RAMI:Change_Button"));
    if (!ConnexionRAMI)
        return;
    err.Pas(10, [&] {
        if (nColonne == 0 && nLigne == 0) {
            for (int16_t c = 1; c <= 4; ++c)
                for (int16_t l = 1; l <= 8; ++l)
                    if (lampe(c, l))
                        Data_Sended(c, l, err.Tag());
            return;
        }
        if (touche(nColonne, nLigne))
            lampe(nColonne, nLigne) = !lampe(nColonne, nLigne);
    });
}

void EnvoyerTrameLampe(int16_t nColonne, int16_t nLigne, const QString& sTag)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_RAMI:EnvoyerTrameLampe"));
    if (!ConnexionRAMI || !touche(nColonne, nLigne))
        return;
    err.Pas(10, [&] {
        const int octet2 = nLigne * 16 + (lampe(nColonne, nLigne) ? 1 : 0);
        const QString trame = QStringLiteral("%1 %2 21")
                                  .arg(0x80 + nColonne, 2, 16, QLatin1Char('0'))
                                  .arg(octet2, 2, 16, QLatin1Char('0'))
                                  .toUpper();
        Lib_Public::TraceLog(
            -1, nColonne, nLigne,
            QStringLiteral("RAMI: CART: Frame: ") + trame + QStringLiteral(" |Sub: ") + sTag);
    });
}

void Data_Sended(int16_t nColonne, int16_t nLigne, const QString& sTag)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_RAMI:Data_Sended"));
    if (!ConnexionRAMI || !touche(nColonne, nLigne))
        return;
    err.Pas(10, [&] { EnvoyerTrameLampe(nColonne, nLigne, sTag); });
    if (nLigne > 6 || PbBQuitterApplication)
        return;
    err.Pas(20, [&] {
        const auto cartouche = static_cast<int16_t>((nColonne - 1) * 6 + nLigne - 1);
        const double etat =
            Vb::Val(FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(cartouche)]->Caption());
        Frm_Main* principale = Frm_Main::instance();
        const bool allumee = lampe(nColonne, nLigne);
        if ((etat == 0 || etat > 4) && allumee) {
            Change_Button(nColonne, nLigne);
            EnvoyerTrameLampe(nColonne, nLigne, sTag);
        } else if ((etat == 1 || etat == 2 || etat == 4) && allumee) {
            principale->SftButtonPlay[static_cast<size_t>(cartouche)]->setChecked(true);
            principale->Btn_Play_Click(cartouche);
        } else if (etat == 3 && !allumee) {
            principale->Btn_Stop_Click(cartouche, QStringLiteral("Lib_RAMI:Data_Sended:L"));
        }
    });
}

}  // namespace Lib_RAMI
