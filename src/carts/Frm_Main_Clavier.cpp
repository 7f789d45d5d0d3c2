// The keyboard shortcut dispatcher of the whole program. Every window that previews its keys hands
// each key press to Frm_Main::GestionClavier, as does the network message handler with the keys
// another studio program mirrored. It leaves typing to a focused text box, runs the four menu
// commands from windows other than the wall, fires the first of the 64 shortcuts of the options
// window that matches (carts 0..23, network commands 24..63), and mirrors the Ctrl and Alt
// combinations that matched nothing to the network.
//
// Keys received from the network only reach the shortcut table: they are never left to a text
// box here, never run a menu command (no remote quit, options or file manager) and are never
// mirrored back.
//
// Also here: the wall's own key preview, which turns Qt key events into the virtual-key codes and
// shift masks the shortcuts are stored in. Everything runs on the user-interface thread.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include "carts/Frm_Main.h"
#include "common/ApercuClavier.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VirtualKey.h"
#include "network/FrmCommandesReseau.h"
#include "settings/FrmSetup.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;

namespace {

const QString kTag = QStringLiteral("Frm_Main:GestionClavier");

// ---- Key preview of the wall ---------------------------------------------------------------------

// A VB text box: the controls a key typed into is text for.
bool estZoneDeTexte(const QWidget* controle)
{
    return qobject_cast<const QLineEdit*>(controle) || qobject_cast<const QTextEdit*>(controle) ||
           qobject_cast<const QPlainTextEdit*>(controle) || qobject_cast<const QAbstractSpinBox*>(controle);
}

int bitModificateur(int nKeyCode)
{
    switch (nKeyCode) {
        case 16:
            return VirtualKey::kShift;
        case 17:
            return VirtualKey::kCtrl;
        case 18:
            return VirtualKey::kAlt;
        default:
            return 0;
    }
}

}  // namespace

void Frm_Main::Form_KeyDown(int16_t& KeyCode, int16_t Shift)
{
    GestionErreur err(QStringLiteral("Frm_Main:Form_KeyDown"));
    err.Pas(10, [&] {
        bool utilisee = false;
        bool depuisReseau = false;
        GestionClavier(KeyCode, Shift, utilisee, this, err.Tag(), depuisReseau);
    });
}

void Frm_Main::Form_KeyUp(int16_t& /*KeyCode*/, int16_t Shift)
{
    Lib_Systeme::TouchesEnfoncees(Shift);
}

void Frm_Main::GestionClavier(int16_t& KeyCode,
                              int16_t Shift,
                              bool& bToucheUtilisee,
                              QWidget* fenetre,
                              const QString& /*sTag*/,
                              bool& bDepuisReseau)
{
    GestionErreur err(kTag);
    if (PbBQuitterApplication)
        return;
    const int16_t k = KeyCode;
    // A modifier key alone does nothing.
    if (k == 16 || k == 17 || k == 18)
        return;

    PbBCtrl = (Shift & VirtualKey::kCtrl) != 0;
    PbBAlt = (Shift & VirtualKey::kAlt) != 0;
    PbBShift = (Shift & VirtualKey::kShift) != 0;
    const int16_t ctrl = PbBCtrl ? 1 : 0;
    const int16_t alt = PbBAlt ? 1 : 0;
    const int16_t shift = PbBShift ? 1 : 0;
    bToucheUtilisee = false;

    bool fin = false;
    if (!bDepuisReseau) {
        // The window the key was typed in: the active one (the calling window when none is).
        QWidget* active = QApplication::activeWindow();
        if (!active && fenetre)
            active = fenetre->window();
        const bool surLeMur = active == this;

        // Typing keys stay with a focused text box.
        err.Pas(10, [&] {
            QWidget* controle = active ? active->focusWidget() : nullptr;
            if (!controle || !estZoneDeTexte(controle) || k == 27 || ctrl || alt || shift)
                return;
            if (k == 32 || (k >= 65 && k <= 90) || (k >= 97 && k <= 122) || (k >= 48 && k <= 57))
                fin = true;
        });
        if (fin)
            return;

        // The four menu keys of the wall, from the other windows (the wall's own menu carries them).
        err.Pas(20, [&] {
            if (surLeMur || !ctrl || alt || shift)
                return;
            // While a modal window is up, the wall's menu that carries these keys is out of reach,
            // and what they open (the search and options windows, the file manager or the box its
            // absence raises, the quit question) would come over the modal window or behind its
            // modality, taking no click until it closes. The key is spent on nothing.
            const bool toucheDuMenu = k == 82 || k == 80 || k == 79 || k == 81;
            if (toucheDuMenu && QApplication::activeModalWidget() != nullptr) {
                bToucheUtilisee = true;
                return;
            }
            switch (k) {
                case 82:  // R
                    bToucheUtilisee = true;
                    MnuRechercherKX_Click();
                    break;
                case 80:  // P
                    bToucheUtilisee = true;
                    MnuRechercherPoste_Click();
                    break;
                case 79:  // O
                    bToucheUtilisee = true;
                    MnuOptions_Click();
                    break;
                case 81:  // Q
                    bToucheUtilisee = true;
                    MnuQuitter_Click();
                    break;
                default:
                    break;
            }
        });
        if (bToucheUtilisee)
            return;

        // Space on the wall belongs to the wall's buttons.
        if (k == 32 && surLeMur)
            return;
    }

    // The shortcut table: the first entry that matches acts (a cart before a network command).
    err.Pas(30, [&] {
        const auto& raccourcis = Reglages::Courants().clavier.raccourcis;
        int32_t indexListe = -1;
        if (k >= 65 && k <= 90)
            indexListe = k - 65;
        else if (k >= 112 && k <= 127)
            indexListe = k - 86;
        if (indexListe < 0)
            return;
        const int nbEntrees = static_cast<int>(raccourcis.size());
        for (int i = 0; i < nbEntrees; ++i) {
            const auto e = static_cast<size_t>(i);
            const Reglages::Raccourci& r = raccourcis[e];
            if (r.ctrl != ctrl || r.alt != alt || r.shift != shift || r.touche != indexListe)
                continue;
            bToucheUtilisee = true;
            if (i >= 24) {
                // The commands window loads hidden when it was never opened.
                FrmCommandesReseau::instance()->LaunchCM(static_cast<int16_t>(i - 24));
                return;
            }
            // The same key starts an idle cart, resumes a paused one and stops a playing one.
            const auto n = static_cast<int16_t>(i);
            if (!SftButtonPlay[e]->isEnabled()) {
                // A cart whose sound is on its way: the key keeps a Play for it, or withdraws the
                // one it kept.
                if (JeuGarde(n))
                    Btn_Stop_Click(n, kTag);
                else
                    GarderJeuPendantChargement(n);
                return;
            }
            if (!SftButtonPlay[e]->isChecked()) {
                SftButtonPlay[e]->setChecked(true);
                SftButtonPlay_Click(n);
            } else if (SftButtonPause[e]->isChecked()) {
                SftButtonPause[e]->setChecked(false);
                SftButtonPause_Click(n);
            } else {
                SftButtonStop[e]->setChecked(!SftButtonStop[e]->isChecked());
                Lib_Public::TraceLog(-1, n, 0, QStringLiteral("Appel: SftButtonStop_Click: ") + kTag);
                SftButtonStop_Click(n);
            }
            return;
        }
    });

    // The keyboard mirror: Ctrl or Alt combinations that matched nothing go to the other programs.
    err.Pas(40, [&] {
        if (Reglages::Courants().udp.sorties[3].actif != 1 || bToucheUtilisee || bDepuisReseau ||
            !(ctrl || alt))
            return;
        const QString groupe = QString::number(ctrl) + QString::number(alt) + QString::number(shift) +
                               Lib_Public::N2S(k, 3, 0, QStringLiteral("0"));
        FrmSetup::instance()->SendUDPInfoClavier(groupe);
        bToucheUtilisee = true;
    });
}

void Frm_Main::brancherClavierEtBoutonsNo()
{
    // A modifier key pressed or released alone records what is held now, so that a click with Ctrl
    // held is seen as one (the number buttons read PbBCtrl). Desktops differ on whether the key's
    // own modifier is already in the event: it is set or cleared here.
    new ApercuClavier(
        this,
        [this](int16_t KeyCode, int16_t Shift) {
            if (const int bit = bitModificateur(KeyCode))
                Lib_Systeme::TouchesEnfoncees(static_cast<int16_t>(Shift | bit));
            Form_KeyDown(KeyCode, Shift);
        },
        [this](int16_t KeyCode, int16_t Shift) {
            if (const int bit = bitModificateur(KeyCode))
                Lib_Systeme::TouchesEnfoncees(static_cast<int16_t>(Shift & ~bit));
            Form_KeyUp(KeyCode, Shift);
        });
    brancherBoutonsNoCartouche();
}
