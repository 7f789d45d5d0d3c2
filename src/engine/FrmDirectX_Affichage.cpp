// The play display: every 100 ms the clock of the cart wall and, for each playing cart, its
// countdown, intro bar, progress over the waveform, loop and hook restarts, and the flashing of
// its panel in the last 5 seconds. Only the band added since the previous tick is painted.
#include <algorithm>
#include <cmath>

#include <QPalette>
#include <QTimer>

#include "carts/MurCartouches.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/WinColor.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "platform/player/Amp3dj.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;

namespace {

constexpr int kSlotCharge = 0;        // "Cartouche chargée"
constexpr int kSlotOnAir = 1;         // "Cartouche ON AIR"
constexpr int kSlotIntro = 16;        // "Progression: Intro"
constexpr int kSlotProgression = 17;  // "Progression"
constexpr int kSlotOutro = 18;        // "Progression: Outro"

int32_t couleur(int slot)
{
    return Reglages::Courants().couleurs[static_cast<size_t>(slot)].fond;
}

int32_t arrondi(double valeur)
{
    return static_cast<int32_t>(std::nearbyint(valeur));
}

// The back colour of a cart wall control: its "BackColor" property (a Windows colour number).
int32_t fond(const QWidget* controle)
{
    const QVariant v = controle->property("BackColor");
    return v.isValid() ? static_cast<int32_t>(v.toLongLong()) : -1;
}

void peindreFond(QWidget* controle, int32_t c)
{
    controle->setProperty("BackColor", c);
    QPalette palette = controle->palette();
    palette.setColor(QPalette::Window, WinColor::toQColor(c));
    palette.setColor(QPalette::Button, WinColor::toQColor(c));
    controle->setPalette(palette);
    controle->setAutoFillBackground(true);
}

}  // namespace

void FrmDirectX::TimerMain_Timer()
{
    if (PbBQuitterApplication) {
        TimerMain->stop();
        return;
    }
    GestionErreur err(QStringLiteral("FrmDirectX:TimerMain_Timer"));
    MurCartouches* mur = MurCartouches::instance();
    err.Pas(10, [&] {
        // Made and written when the second turns only: the timer runs ten times a second, the
        // local time reads the time zone each time and the label measures its text.
        const int64_t seconde = Lib_Public::MaintenantMs() / 1000;
        if (seconde == secondeHorloge_)
            return;
        secondeHorloge_ = seconde;
        const QString heure = Lib_Public::Date2StringEx(Lib_Public::Maintenant(), QStringLiteral("HH:MM:SS"));
        mur->AfficherHorloge(heure);
    });
    for (int16_t i = 0; i < static_cast<int16_t>(LabelCartStatus.size()); ++i) {
        const auto n = static_cast<size_t>(i);
        // A text comparison: a paused cart keeps "3" and is shown too.
        if (LabelCartStatus[n]->Caption() != QStringLiteral("3"))
            continue;
        TypeCartouche& cartouche = Cartouches[n];
        // The intro bar and the waveform are the wall's picture boxes.
        auto* intro =
            static_cast<PictureBox*>(mur->ControleCartouche(MurCartouches::Controle::BarreIntro, i));
        auto* forme = static_cast<PictureBox*>(mur->ControleCartouche(MurCartouches::Controle::Graphe, i));
        QWidget* panneau = mur->ControleCartouche(MurCartouches::Controle::Panneau, i);
        const bool hook = mur->CaseValeur(MurCartouches::Case::Hook, i) == 1;
        bool dansIntro = false;
        int32_t position = 0;
        int32_t reste = 0;
        err.Pas(20, [&] {
            ::Amp3dj* c = Amp3dj[n];
            if (ControlVersion >= 7) {
                double d = 0;
                c->SoundPositionGet(0, d);
                position = arrondi(d);
            } else {
                position = c->GetSoundPosition(0);
            }
        });
        err.Pas(30, [&] {
            const int32_t finJeu =
                cartouche.PlayDuration + cartouche.FadeInPosition + cartouche.FadeInDuration;
            if (hook) {
                reste = cartouche.HookEndPosition - position;
            } else if (position < cartouche.IntroPosition) {
                if (intro->Tag == QStringLiteral("1")) {
                    intro->Tag = QStringLiteral("2");
                    intro->setVisible(true);
                }
                dansIntro = true;
                reste = cartouche.IntroPosition - position;
            } else {
                if (intro->Tag == QStringLiteral("2")) {
                    intro->Tag = QStringLiteral("1");
                    intro->hide();
                }
                reste = position < finJeu ? finJeu - position : cartouche.SoundDuration - position;
            }
        });
        err.Pas(40, [&] { mur->AfficherChrono(i, arrondi(reste / 1000.0)); });
        const double largeur = forme->ScaleWidth();
        err.Pas(50, [&] {
            // A loop or hook play paints its progress from its start point on.
            auto depuis = [&](int32_t debut) {
                cartouche.IntroPixel = arrondi(largeur / cartouche.IntroPosition * debut);
                cartouche.ProgressPixel = arrondi(largeur / cartouche.SoundDuration * debut);
            };
            if (mur->BoutonEnfonce(MurCartouches::Bouton::Loop, i)) {
                if (cartouche.ProgressPixel == 0) {
                    if (cartouche.IntroPosition > 0 && cartouche.LoopStartPosition > 0 &&
                        cartouche.SoundDuration > 0)
                        depuis(cartouche.LoopStartPosition);
                } else if (cartouche.SoundDuration > 0 && position > 0 && cartouche.IntroPosition > 0 &&
                           cartouche.LoopStartPosition > 0 &&
                           largeur / cartouche.SoundDuration * position < cartouche.ProgressPixel) {
                    // The loop started over: the waveform is drawn again and painted from its start.
                    mur->ChargerCartoucheAfficherSpectre(i);
                    depuis(cartouche.LoopStartPosition);
                }
            } else if (hook && cartouche.ProgressPixel == 0 && cartouche.IntroPosition > 0 &&
                       cartouche.HookStartPosition > 0 && cartouche.SoundDuration > 0) {
                depuis(cartouche.HookStartPosition);
            }
        });
        err.Pas(60, [&] {
            if (intro->Tag != QStringLiteral("2") || cartouche.IntroPosition == 0)
                return;
            const int32_t x =
                arrondi(static_cast<double>(intro->ScaleWidth()) / cartouche.IntroPosition * position);
            if (x > cartouche.IntroPixel) {
                intro->LigneBoite(cartouche.IntroPixel, 0, x, intro->ScaleHeight(), couleur(kSlotIntro));
                cartouche.IntroPixel = x + 1;
            }
        });
        err.Pas(70, [&] {
            const int32_t x = (cartouche.SoundDuration > 0 && position > 0)
                                  ? arrondi(largeur / cartouche.SoundDuration * position)
                                  : 0;
            if (x <= cartouche.ProgressPixel)
                return;
            int slot = kSlotProgression;
            if (position < cartouche.IntroPosition)
                slot = kSlotIntro;
            else if (cartouche.StartNextPosition > 0 && position > cartouche.StartNextPosition)
                slot = kSlotOutro;
            forme->LigneBoite(cartouche.ProgressPixel, 0, x, forme->ScaleHeight(), couleur(slot));
            cartouche.ProgressPixel = x + 1;
        });
        err.Pas(80, [&] {
            auto boutons = [&] {
                peindreFond(mur->ControleCartouche(MurCartouches::Controle::Numero, i), fond(panneau));
                peindreFond(mur->ControleCartouche(MurCartouches::Controle::NumeroRouge, i), fond(panneau));
            };
            if (reste < 5000 && !dansIntro) {
                const bool flasher = Reglages::Courants().cartouches.flash == 1;
                if (flasher && !mur->BoutonEnfonce(MurCartouches::Bouton::Link, i)) {
                    peindreFond(panneau, fond(panneau) == couleur(kSlotOnAir) ? couleur(kSlotCharge)
                                                                              : couleur(kSlotOnAir));
                    mur->CouleurFondBoutons(i);
                } else if (!flasher) {
                    peindreFond(panneau, couleur(kSlotOnAir));
                    mur->CouleurFondBoutons(i);
                }
                // A cart chained into the next one does not flash.
                boutons();
            } else if (fond(panneau) == couleur(kSlotCharge)) {
                peindreFond(panneau, couleur(kSlotOnAir));
                mur->CouleurFondBoutons(i);
                boutons();
            }
        });
    }
}
