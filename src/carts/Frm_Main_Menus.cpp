// The cart wall's menu bar ("Fichier", "Banques", "?") and its toolbar of five buttons: they open
// the program's other windows, start the desktop's file manager and the log viewer, and quit.
//
// Windows the program does not have (the players) keep their entries by name here: their menu
// items and toolbar buttons are disabled, and their handlers, reached from elsewhere (the keyboard
// dispatcher, the start-up's reopening of windows), only leave a trace line. The music search's
// entries stay enabled: without the suite they tell the user so. The bank entries' handlers belong
// to the bank management; only their items are made here.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "editor/FrmMenu.h"
#include "network/FrmCommandesReseau.h"
#include "network/Frm_MainBis.h"
#include "playlist/FrmListeDiffusion.h"
#include "search/FrmRecherche.h"

using Lib_Public::GestionErreur;

namespace {

// The tool windows the program has. A window added to the program turns its
// flag on; its menu item and toolbar button are then enabled and its handler opens it.
constexpr bool kRechercheDisponible = true;             // FrmRecherche, FrmRecherche.InitGeneral
constexpr bool kListeDiffusionDisponible = true;        // FrmListeDiffusion
constexpr bool kPlayersDisponible = true;               // FrmMenu.MnuPlayerMain (Frm_MainVideo, FrmWebRadios)
constexpr bool kCommandesReseauDisponible = true;       // FrmCommandesReseau
constexpr bool kVerificationVersionDisponible = true;   // Frm_MainBis.Web_VerificationDerniereVersion

// The revision-history page opened by "?" > "Historique des révisions...".
const QString kAdresseHistorique = QStringLiteral("https://veltaro.example/trelvin/historique.html");

void tracerAbsente(const QString& sTag, const QString& sFenetre)
{
    Lib_Public::TraceLog(-1, -1, -1,
                         sTag + QStringLiteral(": ") + sFenetre + QStringLiteral(": not available"));
}

// A modeless tool window of the main window: restored when loaded and minimised (nothing else),
// shown when loaded, loaded then shown otherwise; always owned by the main window.
void ouvrirFenetreOutil(QWidget* proprietaire, QWidget* fenetre)
{
    if (fenetre->isVisible() && fenetre->isMinimized()) {
        fenetre->setWindowState(fenetre->windowState() & ~Qt::WindowMinimized);
        return;
    }
    if (fenetre->parentWidget() != proprietaire)
        fenetre->setParent(proprietaire, fenetre->windowFlags() | Qt::Window);
    fenetre->show();
    fenetre->raise();
    fenetre->activateWindow();
}

}  // namespace

void Frm_Main::creerMenus()
{
    QMenuBar* barre = menuBar();

    MnuFichierMain = barre->addMenu(QStringLiteral("Fichier"));
    MnuFichierMain->setObjectName(QStringLiteral("MnuFichierMain"));
    MnuRechercherKX = MnuFichierMain->addAction(QStringLiteral("Rechercher dans Veltaro..."));
    // Enabled in both modes: without the suite it tells the user so, which needs no search window.
    MnuRechercherKX->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(MnuRechercherKX, &QAction::triggered, this, [this] { MnuRechercherKX_Click(); });
    MnuRechercherPoste = MnuFichierMain->addAction(QStringLiteral("Rechercher sur le poste ou le réseau..."));
    MnuRechercherPoste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(MnuRechercherPoste, &QAction::triggered, this, [this] { MnuRechercherPoste_Click(); });
    MnuFichierMain->addSeparator();  // Mnu01Sep40
    MnuOptions = MnuFichierMain->addAction(QStringLiteral("Options..."));
    MnuOptions->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(MnuOptions, &QAction::triggered, this, [this] { MnuOptions_Click(); });
    MnuFichierMain->addSeparator();  // Mnu01Sep50
    MnuRefresh = MnuFichierMain->addAction(QStringLiteral("Refresh des données..."));
    connect(MnuRefresh, &QAction::triggered, this, [this] { MnuRefresh_Click(); });
    MnuFichierMain->addSeparator();  // Mnu01Sep60
    MnuLog = MnuFichierMain->addAction(QStringLiteral("Log technique..."));
    connect(MnuLog, &QAction::triggered, this, [this] { MnuLog_Click(); });
    MnuFichierMain->addSeparator();  // Mnu01Sep70
    MnuQuitter = MnuFichierMain->addAction(QStringLiteral("Quitter..."));
    MnuQuitter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(MnuQuitter, &QAction::triggered, this, [this] { MnuQuitter_Click(); });

    MnuBanqueMain = barre->addMenu(QStringLiteral("Banques"));
    MnuBanqueMain->setObjectName(QStringLiteral("MnuBanqueMain"));
    QMenu* charger = MnuBanqueMain->addMenu(QStringLiteral("Charger..."));
    MnuBanque[0] = charger->menuAction();
    for (int i = 0; i < 40; ++i) {
        // Captioned with the bank names by the options window; the tick marks the current bank.
        QAction* item = charger->addAction(QStringLiteral("Banque n° ") +
                                           Lib_Public::N2S(i + 1, 2, 0, QStringLiteral("0")));
        item->setCheckable(true);
        MnuBanqueLoad[static_cast<size_t>(i)] = item;
        connect(item, &QAction::triggered, this, [this, item, i] {
            // A menu tick only moves when the change of bank is done: the click's own toggle is
            // taken back before the handler decides.
            item->setChecked(!item->isChecked());
            MnuBanqueLoad_Click(static_cast<int16_t>(i));
        });
    }
    MnuBanque[1] = MnuBanqueMain->addAction(QStringLiteral("Sauvegarder..."));
    MnuBanque[2] = MnuBanqueMain->addAction(QStringLiteral("Exporter..."));
    MnuBanque[3] = MnuBanqueMain->addAction(QStringLiteral("Importer"));
    for (int16_t i = 1; i <= 3; ++i)
        connect(MnuBanque[static_cast<size_t>(i)], &QAction::triggered, this,
                [this, i] { MnuBanque_Click(i); });

    MnuMainAbout = barre->addMenu(QStringLiteral("?"));
    MnuMainAbout->setObjectName(QStringLiteral("MnuMainAbout"));
    MnuWhatNews[0] = MnuMainAbout->addAction(QStringLiteral("Historique des révisions..."));
    MnuWhatNews[1] = MnuMainAbout->addAction(QStringLiteral("Vérifier la dernière version disponible..."));
    MnuWhatNews[1]->setEnabled(kVerificationVersionDisponible);
    for (int16_t i = 0; i < 2; ++i)
        connect(MnuWhatNews[static_cast<size_t>(i)], &QAction::triggered, this,
                [this, i] { MnuWhatNews_Click(i); });
    MnuMainAbout->addSeparator();  // MnuAboutSep50
    MnuAPropos = MnuMainAbout->addAction(QStringLiteral("A propos..."));
    connect(MnuAPropos, &QAction::triggered, this, [this] { MnuAPropos_Click(); });

    BarreMenu = addToolBar(QStringLiteral("Menu"));
    BarreMenu->setObjectName(QStringLiteral("BarreMenu"));
    BarreMenu->setMovable(false);
    BarreMenu->setFloatable(false);
    BarreMenu->toggleViewAction()->setVisible(false);
    const std::array<QString, 5> legendes = {
        QStringLiteral("Liste"), QStringLiteral("Player "), QStringLiteral("Rechercher dans KX"),
        QStringLiteral("Rechercher des sons"), QStringLiteral("Commandes réseau")};
    const std::array<bool, 5> disponibles = {kListeDiffusionDisponible, kPlayersDisponible, true, true,
                                             kCommandesReseauDisponible};
    for (int16_t i = 0; i < 5; ++i) {
        const auto n = static_cast<size_t>(i);
        auto* bouton = new QToolButton(BarreMenu);
        bouton->setObjectName(QStringLiteral("PushButtonMenu_%1").arg(i));
        bouton->setText(legendes[n]);
        bouton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bouton->setEnabled(disponibles[n]);
        BarreMenu->addWidget(bouton);
        PushButtonMenu[n] = bouton;
        connect(bouton, &QToolButton::clicked, this, [this, i] { PushButtonMenu_Click(i); });
    }
    PushButtonMenu[0]->setToolTip(QStringLiteral("Afficher la liste de diffusion"));
    // The players button pops its menu wherever it is clicked (PushButtonMenu_Click(1) runs the
    // drop-down), so it has no separate arrow part.
    PushButtonMenu[1]->setPopupMode(QToolButton::InstantPopup);
}

void Frm_Main::MnuRechercherKX_Click()
{
    GestionErreur err(QStringLiteral("Frm_Main:MnuRechercherKX_Click"));
    err.Pas(10, [&] {
        if (!Environnement_KX) {
            Vb::MsgBox(QStringLiteral("Vous ne pouvez accéder à cette partie car Veltaro n'est pas installé "
                                      "sur ce poste"),
                       Vb::vbExclamation + Vb::vbOKOnly + Vb::vbMsgBoxSetForeground, windowTitle());
            return;
        }
        if constexpr (!kRechercheDisponible) {
            tracerAbsente(err.Tag(), QStringLiteral("FrmRecherche"));
        } else {
            ouvrirFenetreOutil(this, FrmRecherche::instance());
        }
    });
}

void Frm_Main::MnuRechercherPoste_Click()
{
    GestionErreur err(QStringLiteral("Frm_Main:MnuRechercherPoste_Click"));
    err.Pas(10, [&] {
        if (PbSDernierDossierSon.isEmpty())
            PbSDernierDossierSon = DossierApplication;
    });
    // The desktop's file manager on the folder (the Windows explorer in its folder view).
    err.Pas(20, [&] {
        Lib_Systeme::ExecuterProgrammeExterne(this, QStringLiteral("Explore"), PbSDernierDossierSon,
                                              QString(), QString(), 1);
    });
}

void Frm_Main::MnuRefresh_Click()
{
    GestionErreur err(QStringLiteral("Frm_Main:MnuRefresh_Click"));
    err.Pas(10, [&] {
        if (!Environnement_KX) {
            Vb::MsgBox(QStringLiteral("Vous n'êtes pas dans l'environnement Veltaro."),
                       Vb::vbCritical + Vb::vbOKOnly + Vb::vbMsgBoxSetForeground, windowTitle());
            return;
        }
        if (Vb::MsgBox(QStringLiteral("Voulez-vous rafraichir toutes les données ?"),
                       Vb::vbQuestion + Vb::vbYesNo + Vb::vbMsgBoxSetForeground, windowTitle()) != Vb::vbYes)
            return;
        // The search window reloads its columns, station names and lists (loaded unshown when it
        // is not loaded yet).
        FrmRecherche::instance()->InitGeneral();
    });
}

void Frm_Main::MnuLog_Click()
{
    GestionErreur err(QStringLiteral("Frm_Main:MnuLog_Click"));
    err.Pas(10, [&] { Lib_Public::LectureLog(DossierLog, QString()); });
}

void Frm_Main::MnuQuitter_Click()
{
    GestionErreur err(QStringLiteral("Frm_Main:MnuQuitter_Click"));
    bool quitter = false;
    err.Pas(10, [&] {
        quitter =
            Vb::MsgBox(QStringLiteral("Voulez-vous quitter le programme ?"),
                       Vb::vbQuestion + Vb::vbYesNo + Vb::vbMsgBoxSetForeground, windowTitle()) == Vb::vbYes;
    });
    if (!quitter)
        return;
    // The shutdown itself raises PbBQuitterApplication once it really starts; until the options
    // window's save question is answered, the program keeps working, but takes no more input from
    // the devices and the network.
    err.Pas(20, [&] { PbBQuitterDemande = true; });
    err.Pas(30, [&] { Unload(); });
}

void Frm_Main::MnuAPropos_Click()
{
    GestionErreur err(QStringLiteral("Frm_Main:MnuAPropos_Click"));
    err.Pas(10, [&] { AfficherAPropos(); });
}

void Frm_Main::MnuWhatNews_Click(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:MnuWhatNews_Click"), 0);
    err.Pas(10, [&] {
        switch (Index) {
            case 0:
                Lib_Systeme::ExecuterProgrammeExterne(QApplication::activeWindow(), QStringLiteral("Open"),
                                                      kAdresseHistorique, QString(), QString(), 1);
                break;
            case 1:
                Frm_MainBis::instance()->Web_VerificationDerniereVersion();
                break;
            default:
                break;
        }
    });
}

void Frm_Main::PushButtonMenu_Click(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:PushButtonMenu_Click"));
    err.Pas(10, [&] {
        switch (Index) {
            case 0:
                FrmListeDiffusion::Afficher();
                break;
            case 1:
                PushButtonMenu_DropDown(1);
                break;
            case 2:
                MnuRechercherKX_Click();
                break;
            case 3:
                MnuRechercherPoste_Click();
                break;
            case 4:
                ouvrirFenetreOutil(this, FrmCommandesReseau::instance());
                break;
            default:
                break;
        }
    });
}

void Frm_Main::PushButtonMenu_DropDown(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:PushButtonMenu_DropDown"));
    err.Pas(10, [&] {
        if (Index != 1)
            return;
        // The players menu of the hidden menu window, just below the button.
        const QToolButton* bouton = PushButtonMenu[1];
        FrmMenu::Popup(FrmMenu::instance()->MnuPlayerMain, bouton->mapToGlobal(QPoint(0, bouton->height())));
    });
}
