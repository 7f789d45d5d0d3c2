// The GPIO inputs and outputs of the options window. Each change of an input box runs the input
// logic, which starts, stops and arms carts column by column through the cart wall's entry points;
// each change of an output box writes the outputs, in bridge mode as a datagram to the Corvane P8R8
// program with the outputs whose value differs from the one last sent.
#include <algorithm>
#include <functional>

#include <QToolButton>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "engine/FrmDirectX.h"
#include "network/Frm_MainBis.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;

namespace {

QString statut(int c)
{
    return FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(c)]->Caption();
}

bool rougeVisible(const Frm_Main* mur, int c)
{
    return !mur->SftButtonNoCartoucheRed[static_cast<size_t>(c)]->isHidden();
}

bool rougeArme(const Frm_Main* mur, int c)
{
    return Frm_Main::Tag(mur->SftButtonNoCartoucheRed[static_cast<size_t>(c)]) == QStringLiteral("1");
}

}  // namespace

void FrmSetup::ChckBoxP8R8In_Click(int Index)
{
    if (Index < 0 || Index > 15)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:ChckBoxP8R8In_Click"));
    Frm_Main* mur = Frm_Main::instance();
    const bool continu = CheckP8R8ModeContinu->Value() == 1;
    for (int c = 0; c < 4; ++c) {
        const auto k = static_cast<size_t>(c);
        err.Pas(10 + c, [&] {
            if (CheckP8R8ColActif[k]->Value() != 1)
                return;
            const int depart = ComboP8R8ColConnecteur[k]->ListIndex();
            const int suivante = ComboP8R8ColArmerSuivante[k]->ListIndex();
            const int precedente = ComboP8R8ColArmerPrecedente[k]->ListIndex();
            const int premiere = 6 * c;
            const int derniere = premiere + 5;
            const auto valeur = [&](int b) { return ChckBoxP8R8In[static_cast<size_t>(b)]->Value(); };
            if (depart == Index) {
                int armee = -1;
                for (int w = premiere; w <= derniere && armee < 0; ++w)
                    if (rougeVisible(mur, w))
                        armee = w;
                if (armee < 0)
                    return;
                QToolButton* play = mur->SftButtonPlay[static_cast<size_t>(armee)];
                if (!play->isEnabled())
                    return;
                const auto w = static_cast<int16_t>(armee);
                if (valeur(depart) == 1) {
                    if (play->isChecked()) {
                        if (!continu)
                            mur->Btn_Stop_Click(w, QStringLiteral("FrmSetup:ChckBoxP8R8In_Click:C"));
                    } else {
                        play->setChecked(true);
                        mur->Btn_Play_Click(w);
                    }
                } else if (play->isChecked() && continu) {
                    mur->Btn_Stop_Click(w, QStringLiteral("FrmSetup:ChckBoxP8R8In_Click:D"));
                }
                return;
            }
            const bool versLeBas = suivante == Index;
            if ((!versLeBas && precedente != Index) || valeur(Index) != 1)
                return;
            // The reference: the armed cart, else a cart with status "2", else a playing one,
            // searched from the top for the next cart and from the bottom for the previous one.
            int reference = -1;
            for (const auto& critere :
                 {std::function<bool(int)>([&](int w) { return rougeArme(mur, w); }),
                  std::function<bool(int)>([](int w) { return statut(w) == QStringLiteral("2"); }),
                  std::function<bool(int)>([](int w) { return statut(w) == QStringLiteral("3"); })}) {
                for (int i = 0; i < 6 && reference < 0; ++i) {
                    const int w = versLeBas ? premiere + i : derniere - i;
                    if (critere(w))
                        reference = w;
                }
                if (reference >= 0)
                    break;
            }
            int cible = reference < 0 ? premiere : reference + (versLeBas ? 1 : -1);
            cible = std::clamp(cible, premiere, derniere);
            const QString s = statut(cible);
            if (s == QStringLiteral("1") || s == QStringLiteral("4"))
                mur->Btn_No_Cart_Arm_Cart(static_cast<int16_t>(cible));
        });
    }
}

void FrmSetup::ChckBoxP8R8Out_Click(int)
{
    const int16_t pont = CheckUseCorvaneP8R8->Value();
    if (pont == 1 || (pont == 0 && PbBCarteP8R8Prete))
        SendP8R8();
}

void FrmSetup::SendP8R8(bool bEtatComplet)
{
    GestionErreur err(QStringLiteral("FrmSetup:SendP8R8"));
    if (CheckUseCorvaneP8R8->Value() != 1)
        return;
    err.Pas(10, [&] {
        QString paires;
        for (int k = 0; k < 16; ++k) {
            VbCheckBox* boite = ChckBoxP8R8Out[static_cast<size_t>(k)];
            const QString tag = Frm_Main::Tag(boite);
            const QString lettre(QChar(u'A' + k));
            if (boite->Value() == 1 && (tag != QStringLiteral("1") || bEtatComplet)) {
                paires += lettre + u'1';
                Frm_Main::setTag(boite, QStringLiteral("1"));
            } else if (boite->Value() == 0 && (tag == QStringLiteral("1") || bEtatComplet)) {
                paires += lettre + u'0';
                Frm_Main::setTag(boite, QStringLiteral("0"));
            }
        }
        Frm_MainBis::instance()->SendDataUDPSocketWrenchOutCorvaneP8R8(QStringLiteral("P8R8Out:") + paires);
    });
}
