// The number buttons of the 24 carts: the cart's handle for the actions outside live playback.
// Which mouse gesture (left click, right click, left click with Ctrl held) opens the cart in the
// sound editor, ejects it or arms it is chosen in the options window (ComboClickBtnNoCartouche).
// The armed twin SftButtonNoCartoucheRed, shown in the number button's place while the cart is
// armed, opens the editor on a click and disarms the cart on a press of the right button.
//
// Everything runs on the user-interface thread; the number button's Tag "1" (set while its look
// is reset) is the only guard against the events that reset raises.
#include <QEvent>
#include <QMouseEvent>
#include <QToolButton>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VirtualKey.h"
#include "common/WinColor.h"
#include "engine/FrmDirectX.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;

namespace {

// Turns the presses on the number buttons and their armed twins into their MouseDown handlers.
class SourisBoutonsNo : public QObject {
public:
    SourisBoutonsNo(Frm_Main* fenetre, int16_t nCartouche, bool bJumeau)
        : QObject(fenetre), fenetre_(fenetre), cartouche_(nCartouche), jumeau_(bJumeau)
    {
    }

protected:
    bool eventFilter(QObject* objet, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
            return false;
        auto* bouton = qobject_cast<QWidget*>(objet);
        // A disabled button (an empty cart) takes no gesture.
        if (!bouton || !bouton->isEnabled())
            return false;
        // The second press of a double click is no new press (and gives the twin no second click).
        if (type == QEvent::MouseButtonDblClick)
            return true;
        const auto& souris = *static_cast<QMouseEvent*>(event);
        const int16_t b = static_cast<int16_t>(VirtualKey::mouseButton(souris.button()));
        const auto shift = static_cast<int16_t>(VirtualKey::shiftMask(souris.modifiers()));
        const auto x = static_cast<float>(Twips::fromPixels(static_cast<int>(souris.position().x())));
        const auto y = static_cast<float>(Twips::fromPixels(static_cast<int>(souris.position().y())));
        if (jumeau_) {
            fenetre_->SftButtonNoCartoucheRed_MouseDown(cartouche_, b, shift, x, y);
            // The left button goes on to the twin, whose click opens the editor.
            return false;
        }
        fenetre_->SftButtonNoCartouche_MouseDown(cartouche_, b, shift, x, y);
        // The number button has no down state of its own to show: the press ends here.
        return true;
    }

private:
    Frm_Main* fenetre_;
    int16_t cartouche_;
    bool jumeau_;
};

}  // namespace

void Frm_Main::brancherBoutonsNoCartouche()
{
    for (int16_t i = 0; i < 24; ++i) {
        const auto n = static_cast<size_t>(i);
        SftButtonNoCartouche[n]->installEventFilter(new SourisBoutonsNo(this, i, false));
        SftButtonNoCartoucheRed[n]->installEventFilter(new SourisBoutonsNo(this, i, true));
        connect(SftButtonNoCartoucheRed[n], &QToolButton::clicked, this,
                [this, i] { SftButtonNoCartoucheRed_Click(i); });
    }
}

void Frm_Main::SftButtonNoCartouche_MouseDown(int16_t Index,
                                              int16_t Button,
                                              int16_t /*Shift*/,
                                              float /*X*/,
                                              float /*Y*/)
{
    GestionErreur err(QStringLiteral("Frm_Main:SftButtonNoCartouche_MouseDown"));
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(Index);
    bool ignore = false;
    err.Pas(10, [&] { ignore = Tag(SftButtonNoCartouche[n]) == QStringLiteral("1"); });
    if (ignore)
        return;
    // The gesture: right button, left button with Ctrl held at the last key event, left button.
    int16_t geste = -1;
    err.Pas(20, [&] {
        if (Button == 2)
            geste = 1;
        else if (Button == 1)
            geste = PbBCtrl ? 2 : 0;
    });
    if (geste < 0)
        return;
    // The first action given that gesture in the options acts.
    int16_t action = -1;
    err.Pas(30, [&] {
        const auto& combos = Reglages::Courants().btnNoCartouche.action;
        for (int16_t i = 0; i < static_cast<int16_t>(combos.size()); ++i) {
            if (combos[static_cast<size_t>(i)] == geste) {
                action = i;
                return;
            }
        }
    });
    err.Pas(40, [&] {
        switch (action) {
            case 0:
                Btn_No_Cart_Load_Editor(Index);
                break;
            case 1:
                Btn_No_Cart_Eject_Cart(Index);
                break;
            case 2:
                Btn_No_Cart_Arm_Cart(Index);
                break;
            default:
                break;
        }
    });
}

void Frm_Main::SftButtonNoCartoucheRed_Click(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:SftButtonNoCartoucheRed_Click"));
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    bool ignore = false;
    err.Pas(10,
            [&] { ignore = Tag(SftButtonNoCartouche[static_cast<size_t>(Index)]) == QStringLiteral("1"); });
    if (ignore)
        return;
    // The same opening as the number button's edit gesture.
    err.Pas(20, [&] { Btn_No_Cart_Load_Editor(Index); });
}

void Frm_Main::SftButtonNoCartoucheRed_MouseDown(int16_t Index,
                                                 int16_t Button,
                                                 int16_t /*Shift*/,
                                                 float /*X*/,
                                                 float /*Y*/)
{
    GestionErreur err(QStringLiteral("Frm_Main:SftButtonNoCartoucheRed_MouseDown"));
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    if (Button != 2)
        return;
    const auto n = static_cast<size_t>(Index);
    err.Pas(10, [&] {
        if (SftButtonNoCartoucheRed[n]->isHidden())
            return;
        SftButtonNoCartoucheRed[n]->hide();
        setTag(SftButtonNoCartoucheRed[n], QString());
        SftButtonNoCartouche[n]->show();
        // A loaded cart at rest takes its category colours back; an empty or playing one keeps its own.
        const int16_t slot = DetermineIndexCouleurCartoucheChargee(Cartouches[n].SongId);
        const QString statut = FrmDirectX::instance()->LabelCartStatus[n]->Caption();
        if (statut == QStringLiteral("1") || statut == QStringLiteral("2") || statut == QStringLiteral("4"))
            PeindreCartouche(Index, slot);
    });
    // The Stop handler acts only while the Stop button is down: a cart at rest is left as it is.
    err.Pas(20, [&] {
        Lib_Public::TraceLog(-1, Index, 0, QStringLiteral("Appel: SftButtonStop_Click: ") + err.Tag());
        SftButtonStop_Click(Index);
    });
}
