// The cart transport: the entry points through which every source (console, GPIO inputs, MIDI
// pads, UDP messages, the engine's triggers, the keyboard) plays, pauses, stops and arms a cart,
// and the Play, Pause and Stop handlers that every start, pause and stop of a wall cart runs
// through. The handlers choose the start mode, call the engine, keep the cart's buttons and
// colours in step with its state, mirror starts and stops on the console lamps, and after a stop
// reload the sound and may arm the next cart of the column. Everything runs on the user-interface
// thread; the handlers call one another (Stop runs Pause and Play), nothing is locked.
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/VirtualKey.h"
#include "devices/Frm05_MIDI.h"
#include "devices/Lib_MIDI.h"
#include "devices/Lib_RAMI.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "engine/Lib_Trelvin.h"
#include "platform/player/Amp3dj.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

int16_t PbINoDerniereCartoucheJouee = -1;

using Lib_Public::GestionErreur;

namespace {

constexpr int16_t kSlotOnAir = 1;          // "Cartouche ON AIR"
constexpr int16_t kSlotChronoRepos = 3;    // "Chrono au repos"
constexpr int16_t kSlotChronoOnAir = 4;    // "Chrono ON AIR"
constexpr int16_t kSlotDernierOnAir = 24;  // "Dernier ON AIR"
constexpr int16_t kSlotArmee = 25;         // "Cartouche armée"
const QString kMouseDown = QStringLiteral("MouseDown");

QString statutCartouche(int16_t nCartouche)
{
    return FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(nCartouche)]->Caption();
}

// "1", "2" and "4": a cart that holds a sound and is not playing.
bool chargeeAuRepos(int16_t nCartouche)
{
    const QString s = statutCartouche(nCartouche);
    return s == QStringLiteral("1") || s == QStringLiteral("2") || s == QStringLiteral("4");
}

int32_t texte(int slot)
{
    return Reglages::Courants().couleurs[static_cast<size_t>(slot)].texte;
}

void verifierCartouche(int16_t nCartouche)
{
    if (nCartouche < 0 || nCartouche > 23)
        Lib_Public::Err_Raise(9);
}

bool affichageReduit()
{
    return Reglages::Courants().cartouches.affichageReduit == 1;
}

// Console column and row of a cart (1..4, 1..6).
int16_t colonneConsole(int16_t nCartouche)
{
    return static_cast<int16_t>(nCartouche / 6 + 1);
}
int16_t ligneConsole(int16_t nCartouche)
{
    return static_cast<int16_t>(nCartouche % 6 + 1);
}
bool lampeAllumee(int16_t nCartouche)
{
    return EtatLampesRAMI[static_cast<size_t>(nCartouche / 6)][static_cast<size_t>(nCartouche % 6)];
}

// The cart's armed mark: its red twin shown with the tag "1".
bool armee(const Frm_Main* fenetre, int16_t nCartouche)
{
    const QToolButton* rouge = fenetre->SftButtonNoCartoucheRed[static_cast<size_t>(nCartouche)];
    return !rouge->isHidden() && Frm_Main::Tag(rouge) == QStringLiteral("1");
}

// The Button and Shift arguments of the original's mouse handlers for a Qt mouse event.
int16_t boutonVb(const QMouseEvent* e)
{
    return static_cast<int16_t>(VirtualKey::mouseButton(e->button()));
}
int16_t shiftVb(const QMouseEvent* e)
{
    return static_cast<int16_t>(VirtualKey::shiftMask(e->modifiers()));
}

// The framed trace lines of a cart button's handler: "Start" (step 10) once the cart number is
// checked, "End" (step nPasFin) however the handler returns.
class CadreTrace {
public:
    CadreTrace(GestionErreur& err, int16_t nCartouche, int32_t nPasFin)
        : err_(err), cartouche_(nCartouche), pasFin_(nPasFin)
    {
        err_.Pas(10, [&] {
            Lib_Public::TraceLogEncadre(-1, cartouche_, 0, err_.Tag() + QStringLiteral(": Start"));
        });
    }
    ~CadreTrace()
    {
        err_.Pas(pasFin_, [&] {
            Lib_Public::TraceLogEncadre(-1, cartouche_, 0, err_.Tag() + QStringLiteral(": End"));
        });
    }
    CadreTrace(const CadreTrace&) = delete;
    CadreTrace& operator=(const CadreTrace&) = delete;

private:
    GestionErreur& err_;
    int16_t cartouche_;
    int32_t pasFin_;
};

// The mouse events the cart controls raise beyond their clicks: the Play button's press (and the
// end of that press), a click on a cue label, a press and a double-click on the waveform.
class FiltreCartouches : public QObject {
public:
    enum class Genre { Play, EtiquetteHook, EtiquetteIntro, EtiquettePtxOff, Forme };
    struct Cible {
        Genre genre;
        int16_t index;
    };

    explicit FiltreCartouches(Frm_Main* fenetre) : QObject(fenetre), fenetre_(fenetre) {}

    void suivre(QWidget* controle, Genre genre, int16_t index)
    {
        if (!controle)
            return;
        cibles_.insert(controle, Cible{genre, index});
        controle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        const auto it = cibles_.constFind(objet);
        if (it == cibles_.constEnd())
            return false;
        const Cible cible = it.value();
        const QEvent::Type type = evenement->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        auto* souris = static_cast<QMouseEvent*>(evenement);
        auto* controle = static_cast<QWidget*>(objet);
        const QPointF p = souris->position();
        switch (cible.genre) {
            case Genre::Play:
                // The second press of a double click is a press too: it pauses or resumes, and
                // the click that follows it must find the mark.
                if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
                    controle->isEnabled()) {
                    fenetre_->SftButtonPlay_MouseDown(cible.index, boutonVb(souris), shiftVb(souris),
                                                      static_cast<float>(p.x()), static_cast<float>(p.y()));
                } else if (type == QEvent::MouseButtonRelease &&
                           (souris->button() != Qt::LeftButton || !controle->rect().contains(p.toPoint()))) {
                    // No click follows a release outside the button or of another button than the
                    // left one, so the press's mark would otherwise swallow the next Play.
                    if (Frm_Main::Tag(controle) == kMouseDown)
                        Frm_Main::setTag(controle, QString());
                }
                break;
            case Genre::EtiquetteHook:
            case Genre::EtiquetteIntro:
            case Genre::EtiquettePtxOff:
                // A double click is one click and a double click, not two clicks: the release
                // that ends it toggles nothing.
                if (type == QEvent::MouseButtonDblClick) {
                    controle->setProperty("RelacheDoubleClic", true);
                    break;
                }
                if (type == QEvent::MouseButtonRelease && controle->property("RelacheDoubleClic").toBool()) {
                    controle->setProperty("RelacheDoubleClic", false);
                    break;
                }
                if (type == QEvent::MouseButtonRelease && souris->button() == Qt::LeftButton &&
                    controle->rect().contains(p.toPoint())) {
                    if (cible.genre == Genre::EtiquetteHook)
                        fenetre_->LabelCartoucheHook_Click(cible.index);
                    else if (cible.genre == Genre::EtiquetteIntro)
                        fenetre_->LabelCartoucheIntro_Click(cible.index);
                    else
                        fenetre_->LabelCartouchePtxOff_Click(cible.index);
                }
                break;
            case Genre::Forme:
                if (type == QEvent::MouseButtonPress)
                    fenetre_->PictureBMPCartouche_MouseDown(cible.index, boutonVb(souris), shiftVb(souris),
                                                            static_cast<float>(p.x()),
                                                            static_cast<float>(p.y()));
                else if (type == QEvent::MouseButtonDblClick)
                    fenetre_->PictureBMPCartouche_DblClick(cible.index);
                break;
        }
        return false;
    }

private:
    Frm_Main* fenetre_;
    QHash<QObject*, Cible> cibles_;
};

}  // namespace

// ---- Wiring -------------------------------------------------------------------------------------

void Frm_Main::ConnecterControlesCartouches()
{
    GestionErreur err(QStringLiteral("Frm_Main:ConnecterControlesCartouches"));
    if (findChild<QObject*>(QStringLiteral("FiltreCartouches"), Qt::FindDirectChildrenOnly))
        return;
    err.Pas(10, [&] {
        auto* filtre = new FiltreCartouches(this);
        filtre->setObjectName(QStringLiteral("FiltreCartouches"));
        for (int16_t i = 0; i < 24; ++i) {
            const auto n = static_cast<size_t>(i);
            // Toggle buttons: their handlers run on the user's click only, never when code sets
            // their state.
            connect(SftButtonPlay[n], &QToolButton::clicked, this, [this, i] { SftButtonPlay_Click(i); });
            connect(SftButtonPause[n], &QToolButton::clicked, this, [this, i] { SftButtonPause_Click(i); });
            connect(SftButtonStop[n], &QToolButton::clicked, this, [this, i] { SftButtonStop_Click(i); });
            connect(SftButtonLoop[n], &QToolButton::clicked, this, [this, i] { SftButtonLoop_Click(i); });
            connect(SftButtonLink[n], &QToolButton::clicked, this, [this, i] { SftButtonLink_Click(i); });
            connect(SftButtonLevel[n], &QToolButton::clicked, this, [this, i] { SftButtonLevel_Click(i); });
            connect(SftButtonEject[n], &QToolButton::clicked, this, [this, i] { SftButtonEject_Click(i); });
            // Cue boxes: their handlers run on every change of the value, by the user or by code.
            connect(CheckHook[n], &VbCheckBox::Click, this, [this, i] { CheckHook_Click(i); });
            connect(CheckIntro[n], &VbCheckBox::Click, this, [this, i] { CheckIntro_Click(i); });
            connect(CheckPtxOff[n], &VbCheckBox::Click, this, [this, i] { CheckPtxOff_Click(i); });
            filtre->suivre(SftButtonPlay[n], FiltreCartouches::Genre::Play, i);
            filtre->suivre(LabelCartoucheHook[n], FiltreCartouches::Genre::EtiquetteHook, i);
            filtre->suivre(LabelCartoucheIntro[n], FiltreCartouches::Genre::EtiquetteIntro, i);
            filtre->suivre(LabelCartouchePtxOff[n], FiltreCartouches::Genre::EtiquettePtxOff, i);
            filtre->suivre(PictureBMPCartouche[n], FiltreCartouches::Genre::Forme, i);
        }
    });
}

// ---- Entry points -------------------------------------------------------------------------------

void Frm_Main::Btn_Play_Click(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:Btn_Play_Click"));
    err.Pas(10, [&] {
        verifierCartouche(nCartouche);
        if (SftButtonPlay[static_cast<size_t>(nCartouche)]->isEnabled())
            SftButtonPlay_Click(nCartouche);
        else
            GarderJeuPendantChargement(nCartouche);
    });
}

void Frm_Main::Btn_Pause_Click(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:Btn_Pause_Click"));
    err.Pas(10, [&] {
        verifierCartouche(nCartouche);
        QToolButton* pause = SftButtonPause[static_cast<size_t>(nCartouche)];
        if (!pause->isEnabled())
            return;
        pause->setChecked(!pause->isChecked());
        SftButtonPause_Click(nCartouche);
    });
}

void Frm_Main::Btn_Stop_Click(int16_t nCartouche, const QString& sTag)
{
    const QString tag = QStringLiteral("Frm_Main:Btn_Stop_Click");
    // A failure names the caller too.
    GestionErreur err(sTag + QStringLiteral(">") + tag);
    err.Pas(10, [&] {
        verifierCartouche(nCartouche);
        RetirerJeuGarde(nCartouche);
        QToolButton* stop = SftButtonStop[static_cast<size_t>(nCartouche)];
        if (stop->isEnabled()) {
            stop->setChecked(!stop->isChecked());
            Lib_Public::TraceLog(-1, nCartouche, 0,
                                 QStringLiteral("Appel: SftButtonStop_Click: SftButtonStop Enabled |Sub: ") +
                                     sTag + QStringLiteral(">") + tag);
            SftButtonStop_Click(nCartouche);
        } else {
            Lib_Public::TraceLog(
                -1, nCartouche, 0,
                QStringLiteral("Appel: SftButtonStop_Click: SftButtonStop Disabled: No Action |Sub: ") +
                    sTag + QStringLiteral(">") + tag);
        }
    });
}

void Frm_Main::Btn_No_Cart_Arm_Cart(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:Btn_No_Cart_Arm_Cart"));
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    const int16_t premiere = static_cast<int16_t>(Lib_Trelvin::DetermineNoCol(nCartouche) * 6);
    err.Pas(10, [&] {
        // The column's armed cart (the first shown twin) is disarmed first, n itself included.
        for (int16_t k = premiere; k <= premiere + 5; ++k) {
            const auto m = static_cast<size_t>(k);
            if (SftButtonNoCartoucheRed[m]->isHidden())
                continue;
            SftButtonNoCartoucheRed[m]->hide();
            setTag(SftButtonNoCartoucheRed[m], QString());
            SftButtonNoCartouche[m]->show();
            if (chargeeAuRepos(k))
                PeindreCartouche(k, DetermineIndexCouleurCartoucheChargee(Cartouches[m].SongId));
            break;
        }
    });
    err.Pas(20, [&] {
        const auto n = static_cast<size_t>(nCartouche);
        SftButtonNoCartouche[n]->hide();
        SftButtonNoCartoucheRed[n]->show();
        setTag(SftButtonNoCartoucheRed[n], QStringLiteral("1"));
    });
    err.Pas(30, [&] {
        // A playing or empty cart keeps its colours.
        if (chargeeAuRepos(nCartouche))
            PeindreCartouche(nCartouche, kSlotArmee);
    });
}

void Frm_Main::Btn_No_Cart_Eject_Cart(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:Btn_No_Cart_Eject_Cart"));
    err.Pas(10, [&] {
        verifierCartouche(nCartouche);
        QToolButton* ejecter = SftButtonEject[static_cast<size_t>(nCartouche)];
        if (ejecter->isEnabled()) {
            if (Vb::MsgBox(QStringLiteral("Voulez-vous éjecter la cartouche ?"),
                           Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground,
                           windowTitle()) != Vb::vbYes)
                return;
            ejecter->setChecked(true);
            SftButtonEject_Click(nCartouche);
        } else {
            Vb::MsgBox(QStringLiteral("Ejection de la cartouche impossible"),
                       Vb::vbYesNo + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, windowTitle());
        }
    });
}

void Frm_Main::Btn_No_Cart_Load_Editor(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:Btn_No_Cart_Load_Editor"));
    err.Pas(10, [&] {
        verifierCartouche(nCartouche);
        const auto n = static_cast<size_t>(nCartouche);
        const int16_t colonne = Lib_Trelvin::DetermineNoCol(nCartouche);
        // The column frames are captioned with the column letters.
        const QString legende = QStringLiteral("Cartouche ") + QChar(static_cast<char16_t>(u'A' + colonne)) +
                                QString::number(nCartouche % 6 + 1) + QStringLiteral(" : ") +
                                Cartouches[n].ArtistLib + QStringLiteral(" - ") + Cartouches[n].SongLib;
        Frm_Main_Editor::OuvrirEnregistrement(QStringLiteral("C"), nCartouche, legende);
    });
}

// ---- Play ---------------------------------------------------------------------------------------

void Frm_Main::SftButtonPlay_Click(int16_t Index)
{
    const QString tag = QStringLiteral("Frm_Main:SftButtonPlay_Click");
    GestionErreur err(tag);
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(Index);
    const CadreTrace cadre(err, Index, 990);
    QToolButton* play = SftButtonPlay[n];
    // The click that ends a press on a playing cart (a pause or a resume): Play stays down.
    if (Tag(play) == kMouseDown) {
        err.Pas(20, [&] {
            setTag(play, QString());
            play->setChecked(true);
        });
        return;
    }
    if (PbBQuitterApplication)
        return;
    TypeCartouche& cartouche = Cartouches[n];
    if (play->isChecked()) {
        // A start, in the start mode the toggles and cue boxes choose (first match wins).
        int16_t colonne = Lib_Trelvin::DetermineNoCol(Index);
        int16_t ligne = static_cast<int16_t>(Index % 6);
        int32_t debut = 0, finPlage = 0;
        bool boucle = false, enchainer = false;
        const bool avertirAvant = cartouche.AvertirCorvaneONAIR;
        bool demarre = false;
        err.Pas(30, [&] {
            if (cartouche.ClickStartPending) {
                cartouche.ClickStartPending = false;
                cartouche.AvertirCorvaneONAIR = false;
                debut = cartouche.ClickStartPosition;
                colonne = -1;
                ligne = -1;
            } else if (SftButtonLoop[n]->isChecked()) {
                cartouche.AvertirCorvaneONAIR = false;
                debut = cartouche.LoopStartPosition;
                finPlage = cartouche.LoopEndPosition;
                boucle = true;
            } else if (CheckHook[n]->Value() == 1) {
                cartouche.AvertirCorvaneONAIR = false;
                debut = cartouche.HookStartPosition;
                finPlage = cartouche.HookEndPosition;
                enchainer = true;
            } else if (CheckIntro[n]->Value() == 1) {
                debut = cartouche.IntroPosition;
            }
        });
        err.Pas(40, [&] {
            demarre =
                Lib_DirectX::Out_PlaySound(Index, 0, colonne, ligne, debut, finPlage, boucle, enchainer);
        });
        if (!demarre) {
            // A start the engine refused (and reported): the cart is not shown on air, its Play
            // button goes back up and the now-playing suppression of this start is undone.
            err.Pas(50, [&] {
                cartouche.AvertirCorvaneONAIR = avertirAvant;
                play->setChecked(false);
                Lib_Public::TraceLog(-1, Index, 0, QStringLiteral("Play: Start failed |Sub: ") + tag);
            });
            return;
        }
        err.Pas(60, [&] {
            // The console lamp only: its update never runs a cart handler again.
            if (ConnexionRAMI && !lampeAllumee(Index)) {
                Lib_RAMI::Change_Button(colonneConsole(Index), ligneConsole(Index));
                Lib_RAMI::Data_SendedAction(colonneConsole(Index), ligneConsole(Index), tag);
            }
        });
        err.Pas(70, [&] {
            if (affichageReduit()) {
                SftButtonStop[n]->setVisible(true);
                play->setVisible(false);
            }
        });
        err.Pas(80, [&] { SftButtonEject[n]->setEnabled(false); });
        err.Pas(90, [&] {
            setForeColor(LabelCartoucheChrono[n], texte(kSlotChronoOnAir));
            PeindreCartouche(Index, kSlotOnAir);
            PeindreCasesCartouche(Index);
        });
        // A loop start keeps Loop enabled, so that releasing it leaves the loop.
        err.Pas(100, [&] {
            if (!SftButtonLoop[n]->isChecked())
                SftButtonLoop[n]->setEnabled(false);
        });
        return;
    }
    // Play up: the cart has stopped or is being stopped.
    err.Pas(110, [&] {
        SftButtonLoop[n]->setEnabled(cartouche.LoopStartPosition != 0 && cartouche.LoopEndPosition != 0);
    });
    err.Pas(120, [&] {
        if (affichageReduit()) {
            SftButtonStop[n]->setVisible(false);
            play->setVisible(true);
        }
    });
    err.Pas(130, [&] { SftButtonEject[n]->setEnabled(true); });
    err.Pas(140, [&] { setForeColor(LabelCartoucheChrono[n], texte(kSlotChronoRepos)); });
    err.Pas(150, [&] {
        // The cart played last before gets its loaded colour back, unless it plays (or no longer
        // holds a sound). Its cue boxes keep their colour.
        const int16_t dernier = PbINoDerniereCartoucheJouee;
        if (dernier >= 0 && dernier <= 23 && chargeeAuRepos(dernier))
            PeindreCartouche(dernier, DetermineIndexCouleurCartoucheChargee(
                                          Cartouches[static_cast<size_t>(dernier)].SongId));
    });
    err.Pas(160, [&] {
        const int16_t k = Reglages::Courants().cartouches.couleurDernierONAIR == 1
                              ? kSlotDernierOnAir
                              : DetermineIndexCouleurCartoucheChargee(cartouche.SongId);
        PeindreCartouche(Index, k);
    });
    err.Pas(170, [&] { PbINoDerniereCartoucheJouee = Index; });
    err.Pas(180, [&] { PeindreCasesCartouche(Index); });
}

void Frm_Main::SftButtonPlay_MouseDown(int16_t Index,
                                       int16_t /*Button*/,
                                       int16_t /*Shift*/,
                                       float /*X*/,
                                       float /*Y*/)
{
    GestionErreur err(QStringLiteral("Frm_Main:SftButtonPlay_MouseDown"));
    err.Pas(10, [&] {
        verifierCartouche(Index);
        const auto n = static_cast<size_t>(Index);
        if (!SftButtonPlay[n]->isChecked())
            return;
        // A press on a playing cart pauses or resumes it; the click that follows keeps Play down.
        setTag(SftButtonPlay[n], kMouseDown);
        SftButtonPause[n]->setChecked(!SftButtonPause[n]->isChecked());
        SftButtonPause_Click(Index);
    });
}

// ---- Pause --------------------------------------------------------------------------------------

void Frm_Main::SftButtonPause_Click(int16_t Index)
{
    if (PbBQuitterApplication)
        return;
    const QString tag = QStringLiteral("Frm_Main:SftButtonPause_Click");
    GestionErreur err(tag);
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(Index);
    const CadreTrace cadre(err, Index, 40);
    err.Pas(20, [&] {
        if (Vb::Val(statutCartouche(Index)) != 3)
            return;
        ::Amp3dj* lecteur = FrmDirectX::instance()->Amp3dj[n];
        const bool pause = SftButtonPause[n]->isChecked();
        const int32_t r = pause ? lecteur->PauseSound(0) : lecteur->ResumeSound(0);
        const QString operation = pause ? QStringLiteral("PauseSound") : QStringLiteral("ResumeSound");
        Lib_Public::TraceLog(-1, Index, 0, operation + QStringLiteral(" |Sub: ") + tag);
        if (r < 0 && r != -22)
            Lib_DirectX::AfficherErreurVODeveve(r, Index, 0, operation, tag, true);
    });
    err.Pas(30, [&] {
        // A pause leaves the status as it is, so the pads are refreshed here.
        if (!PbBMIDIConnecte)
            return;
        Lib_MIDI::LaunchPad_Mini_CheckCartouchier(Index);
        Lib_MIDI::LaunchPad_Mini_SendChaineOut();
    });
}

// ---- Stop ---------------------------------------------------------------------------------------

void Frm_Main::SftButtonStop_Click(int16_t Index)
{
    const QString tag = QStringLiteral("Frm_Main:SftButtonStop_Click");
    GestionErreur err(tag);
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(Index);
    const CadreTrace cadre(err, Index, 990);
    if (!SftButtonStop[n]->isChecked())
        return;
    const TypeCartouche& cartouche = Cartouches[n];
    err.Pas(20, [&] {
        // The console lamp only: its update never runs a cart handler again.
        if (ConnexionRAMI && lampeAllumee(Index)) {
            Lib_RAMI::Change_Button(colonneConsole(Index), ligneConsole(Index));
            Lib_RAMI::Data_SendedAction(colonneConsole(Index), ligneConsole(Index), tag);
        }
    });
    err.Pas(30, [&] {
        if (!SftButtonPause[n]->isChecked())
            return;
        // A paused cart is silenced and resumed, so that the stop's fade has a playing sound.
        FrmDirectX::instance()->Amp3dj[n]->StreamVolumeDirectSoundBufferSet(0, -100.0f, 1);
        SftButtonPause[n]->setChecked(false);
        SftButtonPause_Click(Index);
    });
    err.Pas(40, [&] {
        SftButtonPlay[n]->setChecked(false);
        SftButtonPlay_Click(Index);
    });
    err.Pas(50, [&] { SftButtonPause[n]->setChecked(false); });
    err.Pas(60, [&] {
        if (!SftButtonLoop[n]->isEnabled() && cartouche.LoopStartPosition != 0 &&
            cartouche.LoopEndPosition != 0)
            SftButtonLoop[n]->setEnabled(true);
    });
    err.Pas(70, [&] {
        if (!SftButtonLevel[n]->isChecked())
            return;
        SftButtonLevel[n]->setChecked(false);
        SftButtonLevel_Click(Index);
    });
    err.Pas(80, [&] {
        SftButtonEject[n]->setChecked(false);
        SftButtonStop[n]->setChecked(false);
    });
    const int32_t fondu = PbBQuitterApplication ? 0 : 100;
    bool ok = false;
    err.Pas(90, [&] {
        ok = Lib_DirectX::Out_StopSound(Index, 0, Lib_Trelvin::DetermineNoCol(Index),
                                        static_cast<int16_t>(Index % 6), fondu, tag);
    });
    err.Pas(100, [&] {
        if (!ok || PbBQuitterApplication)
            return;
        // Reloaded at once, so that the cart is ready at its start again.
        int32_t fonduSortie = 0;
        const float niveau = static_cast<float>(
            Reglages::Courants().cart[static_cast<size_t>(Lib_Trelvin::DetermineNoCol(Index))].analogLevel);
        Lib_DirectX::Out_LoadSound(Index, 0, cartouche.File.Sound, cartouche.FadeInPosition,
                                   cartouche.FadeInDuration, niveau, tag, fonduSortie);
    });
    if (PbBQuitterApplication)
        return;
    err.Pas(110, [&] {
        if (Reglages::Courants().cartouches.armerSuivante != 1 || !armee(this, Index))
            return;
        // The next cart of the column that holds a sound, below this one first, then from the top.
        const int16_t premiere = static_cast<int16_t>(Lib_Trelvin::DetermineNoCol(Index) * 6);
        const int16_t derniere = static_cast<int16_t>(premiere + 5);
        auto candidate = [&](int16_t k) {
            const QString s = statutCartouche(k);
            return s == QStringLiteral("1") || s == QStringLiteral("2") || s == QStringLiteral("3") ||
                   s == QStringLiteral("4");
        };
        for (int16_t k = static_cast<int16_t>(Index + 1); k <= derniere; ++k)
            if (candidate(k))
                return Btn_No_Cart_Arm_Cart(k);
        for (int16_t k = premiere; k <= Index - 1; ++k)
            if (candidate(k))
                return Btn_No_Cart_Arm_Cart(k);
    });
}
