#include "carts/Frm_Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>

#include "carts/FrmMsg.h"
#include "carts/Lib_Trelvin_Affichage.h"
#include "carts/PictureBox.h"
#include "common/Lib_Public.h"
#include "common/ModalAuDessus.h"
#include "common/VbMsgBox.h"
#include "common/WinColor.h"
#include "database/Lib_Data_Pervasive.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "engine/SortiesAudio.h"
#include "network/Lib_Trelvin.h"
#include "network/TrameBalises.h"
#include "playlist/FrmListeDiffusion.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"
#include "video/FrmWebRadios.h"
#include "video/Frm_MainVideo.h"

bool PbBQuitterSurSignal = false;
bool PbBResizeDemande = false;

namespace {
// The load step has run to its end (the last bank is on the wall).
bool g_demarrageTermine = false;
// The load step is running.
bool g_demarrageEnCours = false;
// The load step has built the wall and loads the last bank: input acts.
bool g_entreesOuvertes = false;
// The wall, once made (the notices keep off it).
Frm_Main* g_murFait = nullptr;
}  // namespace
int16_t NoBanqueCourante = 0;

Frm_Main* Frm_Main::instance()
{
    static Frm_Main* window = new Frm_Main();
    return window;
}

namespace {
// The parts below the windows reach the wall through its contract; the first of them to ask
// makes the window, as a call of Frm_Main::instance() would. The engine's announcements and
// requests are answered by the network and the video windows, wired here once for the program.
const bool g_fabriqueMur = [] {
    MurCartouches::SetFabrique([] { return static_cast<MurCartouches*>(Frm_Main::instance()); });
    MurCartouches::SetRegleEntrees(&Frm_Main::EntreeRefusee);
    MurCartouches::SetEtatsFin(&Frm_Main::FermetureEnCours, &Frm_Main::QuitterEnCours);
    Lib_Trelvin::EcouterMur();
    SortiesAudio::SetRouteurFenetre(SortiesAudio::Cible::WebRadio, &FrmWebRadios::RouterLecteur);
    SortiesAudio::SetRouteurFenetre(SortiesAudio::Cible::Video, &Frm_MainVideo::RouterLecteurs);
    return true;
}();
}  // namespace

void Frm_Main::InstallerHote()
{
    // Each hook reaches the window as the helpers did when they called it themselves: the window
    // (and the splash window) is made at its first use.
    Lib_Public::HoteFenetres& hote = Lib_Public::Hote();
    hote.Caption = [] { return Frm_Main::instance()->windowTitle(); };
    hote.AjouterIncident = [](int16_t nListe, const QString& sLigne) {
        const auto& listes = Frm_Main::instance()->ListeIncidents;
        int k = nListe;
        if (k < 0 || k >= static_cast<int>(listes.size()))
            k = 0;
        QListWidget* liste = listes[static_cast<size_t>(k)];
        if (!liste)
            Lib_Public::Err_Raise(91);
        if (liste->count() > 1000)
            liste->clear();
        liste->addItem(sLigne);
    };
    hote.FormUnloadPrincipale = [](int& Cancel) { Frm_Main::instance()->Form_Unload(Cancel); };
    hote.EtatFrmMsg = [] { return PbBFrmMsgOuverte; };
    hote.ChargerFrmMsg = [] { FrmMsg::instance(); };
    hote.MontrerFrmMsg = [] { FrmMsg::instance()->show(); };
    hote.DechargerFrmMsg = [] { FrmMsg::Unload(); };
    // Notices stand beside the wall, never over its carts; what a start, a change of bank or an
    // import meets is told without waiting for anyone, in one notice for each.
    Vb::SetNoticeKeepOff([] {
        Vb::NoticeKeepOff garde;
        Frm_Main* mur = g_murFait;
        if (!mur)
            return garde;
        garde.window = mur;
        for (QLabel* panneau : mur->PictureCartouche)
            if (panneau && panneau->isVisible())
                garde.carts.emplace_back(panneau->mapToGlobal(QPoint(0, 0)), panneau->size());
        return garde;
    });
    // Nobody attends a start, a bank load, an order from the network or the read of a playlist
    // file: the database neither waits on a lock nor asks then. An import is the operator's own
    // action, and asks; so does a search.
    Lib_Data_Pervasive::SetSansOperateur([] {
        return !PbBImportBanquesEnCours &&
               (g_demarrageEnCours || ChangementBanqueEnCours() || TrameBalises::OrdreEnCours() ||
                FrmListeDiffusion::LectureEnCours());
    });
    Vb::SetNoticeRunOfTheMoment([] {
        if (PbBImportBanquesEnCours)
            return SerieDepots();
        if (g_demarrageEnCours || ChangementBanqueEnCours())
            return SerieChargements();
        return QString();
    });
}

Frm_Main::Frm_Main()
{
    MurCartouches::Enregistrer(this);
    g_murFait = this;
    ModalAuDessus::Installer();
    // The saved place of the window is kept under this name.
    setObjectName(QStringLiteral("Frm_Main"));
    setWindowTitle(QStringLiteral("Veltaro Trelvin"));
    // The incident list is placed with the rest of the cart wall's layout; until then it only
    // collects its entries.
    ListeIncidents[0] = new QListWidget(this);
    ListeIncidents[0]->setObjectName(QStringLiteral("ListeIncidents"));
    ListeIncidents[0]->hide();

    // The column frames and cart panels at their design places (twips); Form_Resize lays them
    // out for the display mode.
    auto* mur = new QWidget(this);
    setCentralWidget(mur);
    for (int c = 0; c < 4; ++c) {
        auto* cadre = new QFrame(mur);
        cadre->setObjectName(QStringLiteral("MyFrameCartouches_%1").arg(c));
        cadre->setFrameShape(QFrame::Box);
        cadre->setGeometry(Twips::toPixels(5640 * c), Twips::toPixels(420), Twips::toPixels(5655),
                           Twips::toPixels(14295));
        MyFrameCartouches[c] = cadre;
        for (int r = 0; r < 6; ++r) {
            auto* panneau = new QLabel(cadre);
            panneau->setObjectName(QStringLiteral("PictureCartouche_%1").arg(6 * c + r));
            panneau->setProperty("VbType", QStringLiteral("PictureBox"));
            panneau->setScaledContents(true);
            panneau->setGeometry(Twips::toPixels(60), Twips::toPixels(240 + 2340 * r), Twips::toPixels(5535),
                                 Twips::toPixels(2295));
            PictureCartouche[6 * c + r] = panneau;
        }
    }
    creerControlesCartouches();
    ConnecterControlesCartouches();
    // Drags between carts and file drops from the file manager onto the panels.
    for (int16_t i = 0; i < 24; ++i)
        DragModeAutomatiqueCartouche(i);
    InstallerDepotFichiersCartouches();

    creerMenus();
    brancherClavierEtBoutonsNo();
    // The whole wall of normal size (design size, twips) until the options window sizes it.
    resize(Twips::toPixels(22665), Twips::toPixels(15450));
}

void Frm_Main::Demarrer()
{
    // The first code of the run, then the load step that brings everything up. The load step lets
    // events run at each stage: input that comes while it builds the wall is dropped; once it loads
    // its last bank onto the wall, input acts (OuvrirEntreesAuDemarrage).
    g_demarrageEnCours = true;
    g_entreesOuvertes = false;
    Form_Initialize();
    Form_Load();
    g_demarrageEnCours = false;
    g_demarrageTermine = true;
}

bool Frm_Main::EntreeRefusee(const QString& sEntree)
{
    const bool murEnConstruction = g_demarrageEnCours && !g_entreesOuvertes;
    if (!murEnConstruction && !QuitterEnCours())
        return false;
    Lib_Public::TraceLog(-1, -1, -1,
                         QStringLiteral("Warning: Input dropped: ") + sEntree +
                             (murEnConstruction ? QStringLiteral(" |The start-up is not finished")
                                                : QStringLiteral(" |The program is closing")));
    return true;
}

void Frm_Main::OuvrirEntreesAuDemarrage()
{
    if (g_demarrageEnCours)
        g_entreesOuvertes = true;
}

bool Frm_Main::DemarrageTermine()
{
    return g_demarrageTermine;
}

void Frm_Main::MnuOptions_Click()
{
    FrmSetup* setup = FrmSetup::instance();
    if (setup->isVisible()) {
        setup->hide();
        return;
    }
    if (setup->parentWidget() != this)
        setup->setParent(this, setup->windowFlags() | Qt::Window);
    setup->show();
    setup->raise();
    setup->activateWindow();
}

void Frm_Main::closeEvent(QCloseEvent* event)
{
    // The shutdown ends the process itself; the window only goes away when it has run.
    event->ignore();
    if (FermetureEnCours())
        return;
    // A close asked by code after the quit confirmation is an unload from code, not the close box.
    int cancel = 0;
    Form_QueryUnload(cancel, (PbBQuitterDemande || PbBQuitterApplication) ? 1 : 0);
    if (cancel)
        return;
    if (!FermetureEnCours())
        Form_Unload(cancel);
    if (!cancel)
        event->accept();
}

namespace {

// A signal's quit runs inside whatever event loop turns when it comes: a modal dialog's own, when
// one is open. The quit then unloads windows under that loop (the editor, its dialogs, the options
// window), and each deletes the windows it owns, the dialog among them: a dialog whose code made it
// on its stack around its loop (a file chooser, the plug-in list, a message box) would be freed a
// second time. Every modal dialog is ended first, as its Cancel ends it, and taken from its owner:
// it goes with the code that made it, never with the windows the quit unloads.
void TerminerDialoguesModaux()
{
    QList<QPointer<QDialog>> dialogues;
    for (QWidget* fenetre : QApplication::topLevelWidgets())
        if (auto* dialogue = qobject_cast<QDialog*>(fenetre);
            dialogue && dialogue->isModal() && dialogue->isVisible())
            dialogues.append(dialogue);
    for (const QPointer<QDialog>& dialogue : dialogues) {
        // Its Cancel may unload another of them.
        if (dialogue.isNull())
            continue;
        dialogue->reject();
        if (!dialogue.isNull() && dialogue->parentWidget() != nullptr)
            dialogue->setParent(nullptr, dialogue->windowFlags());
    }
}

}  // namespace

void Frm_Main::QuitterSurSignal()
{
    // SIGTERM or SIGINT: the same shutdown, without questions. A box open at this moment is closed
    // with its default answer and no other opens. Before the last bank is on the wall there is
    // nothing to save: the start is abandoned, so that an empty wall never overwrites a bank.
    if (FermetureEnCours())
        return;
    PbBQuitterSurSignal = true;
    Vb::SuppressBoxes();
    TerminerDialoguesModaux();
    if (!g_demarrageTermine)
        Abandon_Au_Lancement = true;
    PbBQuitterDemande = true;
    Unload();
}

// ---- The wall's contract ------------------------------------------------------------------------

namespace {

QToolButton* bouton(const Frm_Main& mur, MurCartouches::Bouton b, int16_t nCartouche)
{
    const auto n = static_cast<size_t>(nCartouche);
    switch (b) {
        case MurCartouches::Bouton::Play:
            return mur.SftButtonPlay.at(n);
        case MurCartouches::Bouton::Pause:
            return mur.SftButtonPause.at(n);
        case MurCartouches::Bouton::Stop:
            return mur.SftButtonStop.at(n);
        case MurCartouches::Bouton::Link:
            return mur.SftButtonLink.at(n);
        case MurCartouches::Bouton::Loop:
            break;
    }
    return mur.SftButtonLoop.at(n);
}

// A cue box and its caption label.
struct CaseCartouche {
    QLabel* etiquette;
    VbCheckBox* boite;
};

CaseCartouche caseCartouche(const Frm_Main& mur, MurCartouches::Case c, int16_t nCartouche)
{
    const auto n = static_cast<size_t>(nCartouche);
    if (c == MurCartouches::Case::Hook)
        return {mur.LabelCartoucheHook.at(n), mur.CheckHook.at(n)};
    if (c == MurCartouches::Case::Intro)
        return {mur.LabelCartoucheIntro.at(n), mur.CheckIntro.at(n)};
    return {mur.LabelCartouchePtxOff.at(n), mur.CheckPtxOff.at(n)};
}

}  // namespace

bool Frm_Main::BoutonEnfonce(Bouton b, int16_t nCartouche) const
{
    return bouton(*this, b, nCartouche)->isChecked();
}

void Frm_Main::SetBoutonEnfonce(Bouton b, int16_t nCartouche, bool bEnfonce)
{
    bouton(*this, b, nCartouche)->setChecked(bEnfonce);
}

void Frm_Main::SetBoutonActif(Bouton b, int16_t nCartouche, bool bActif)
{
    bouton(*this, b, nCartouche)->setEnabled(bActif);
}

int16_t Frm_Main::CaseValeur(Case b, int16_t nCartouche) const
{
    return caseCartouche(*this, b, nCartouche).boite->Value();
}

void Frm_Main::SetCaseVisible(Case b, int16_t nCartouche, bool bVisible)
{
    const CaseCartouche c = caseCartouche(*this, b, nCartouche);
    if (c.etiquette == nullptr || c.boite == nullptr)
        return;
    c.etiquette->setVisible(bVisible);
    c.boite->setVisible(bVisible);
}

void Frm_Main::SetCaseValeur(Case b, int16_t nCartouche, int16_t nValeur)
{
    if (VbCheckBox* box = caseCartouche(*this, b, nCartouche).boite)
        box->setValue(nValeur);
}

void Frm_Main::SetChronoVisible(int16_t nCartouche, bool bVisible)
{
    LabelCartoucheChrono.at(static_cast<size_t>(nCartouche))->setVisible(bVisible);
}

void Frm_Main::PointeurAffiche(int16_t nCartouche)
{
    if (PictureBox* image = PictureBMPCartouche.at(static_cast<size_t>(nCartouche)))
        Lib_Trelvin::PointeurAffiche(*image, nCartouche);
}

QWidget* Frm_Main::ControleCartouche(Controle controle, int16_t nCartouche)
{
    const auto n = static_cast<size_t>(nCartouche);
    switch (controle) {
        case Controle::Panneau:
            return PictureCartouche.at(n);
        case Controle::Pochette:
            return ImagePochette.at(n);
        case Controle::Titre:
            return LabelCartoucheTitre.at(n);
        case Controle::Artiste:
            return LabelCartoucheArtiste.at(n);
        case Controle::Chrono:
            return LabelCartoucheChrono.at(n);
        case Controle::Graphe:
            break;
        // The play display of the player host.
        case Controle::BarreIntro:
            return PictureBMPIntro.at(n);
        case Controle::Numero:
            return SftButtonNoCartouche.at(n);
        case Controle::NumeroRouge:
            return SftButtonNoCartoucheRed.at(n);
    }
    return PictureBMPCartouche.at(n);
}

void Frm_Main::AfficherHorloge(const QString& sHeure)
{
    if (LabelHorloge[0]->text() != sHeure)
        LabelHorloge[0]->setText(sHeure);
}

// What the MIDI pads and the GPIO inputs drive.

bool Frm_Main::BoutonActif(Bouton b, int16_t nCartouche) const
{
    return bouton(*this, b, nCartouche)->isEnabled();
}
