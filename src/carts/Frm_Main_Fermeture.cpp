// The end of the run: the main window's unload is the shutdown of the whole program. It lets the
// options window save changed settings (and the operator cancel), then raises the shutdown flag
// and, behind the splash window turned black, stops every cart, saves the window position, the
// bank and the number of the last bank, turns the console's cart lamps off, unloads the playlist
// and the player host, closes the music database, unloads every other window still loaded, writes
// the trace log a last time and ends this process, and only this one.
//
// The states of a quit, and the function that sets each flag:
//
//   Running
//     |  MnuQuitter_Click, answer Yes: PbBQuitterDemande
//     |  QuitterSurSignal (SIGTERM, SIGINT): PbBQuitterSurSignal, PbBQuitterDemande, and no box
//     v  is shown from then on
//   Asked
//     |  Unload -> Form_Unload, before anything else: the unload state
//     v
//   Unloading the options window: FrmSetup::Form_Unload may ask to save changed settings;
//     |  its Cancel sets PbBAnnulerFermeture, and Form_Unload then clears PbBQuitterDemande,
//     |  PbBQuitterApplication and the unload state: back to Running (PbBAnnulerFermeture is
//     |  cleared at the start of the next Form_Unload)
//     v  not cancelled
//   Closing: Form_Unload sets the closing state (FermetureEnCours) and PbBQuitterApplication
//     |  before anything lets events run again
//     v
//   Ended: the process ends itself (finReelle), or the tests' replacement runs
//
// A quit ends within moments whatever the sound, video and picture files do (a share that hangs, a
// disk that takes seconds for a read): from Closing on, a guard thread ends the process
// kDelaiFermetureMs later if the orderly steps have not (gardeFermeture). What the run read whole
// is written first, before any step that closes players, decoders or windows that may wait on a
// file: the settings (the options window's unload), the bank, the last bank, the playlist, the
// video bank, the search columns and the network commands' table. A file is replaced whole or not
// at all, so the guard never leaves one half written.
//
// Frm_Main::QuitterEnCours() is the quit flag as everyone asks it: true from Asked to Ended. From
// Asked on, input from the devices and the network (MIDI pads, console keys, GPIO inputs, UDP
// orders) is dropped (Frm_Main::EntreeRefusee), so nothing plays or loads a window while the
// program goes down; the timers, the engine and the network still run until Closing, so that a
// cancelled quit leaves the program as it was. From Closing on, PbBQuitterApplication makes every
// handler return at once and no window loads again; the last messages to the devices are the
// Launchpad's all-off (the options window's unload) and the console's lamps-off (step 120).
//
// Once the shutdown flag is up the error reporter and the trace log stay silent for every other
// handler; the shutdown's own steps still trace their progress and their failures.
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSet>

#include "carts/FrmAbout.h"
#include "carts/FrmMsg.h"
#include "carts/Frm_Main.h"
#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "devices/Lib_RAMI.h"
#include "engine/FrmDirectX.h"
#include "network/FrmCommandesReseau.h"
#include "network/Frm_MainBis.h"
#include "playlist/FrmListeDiffusion.h"
#include "search/FrmRecherche.h"
#include "settings/FrmSetup.h"
#include "settings/Reglages.h"
#include "video/Frm_MainVideo.h"

bool PbBQuitterDemande = false;

namespace {

const QString kTag = QStringLiteral("Frm_Main:Form_Unload");

// True from the first step of a shutdown that was not cancelled until the process ends.
bool g_fermetureEnCours = false;
// True from the start of the main window's unload until the process ends or the quit is cancelled.
bool g_dechargementEnCours = false;

Frm_Main::FinProcessus& finProcessus()
{
    static Frm_Main::FinProcessus fin;
    return fin;
}

// The most a quit takes from its Closing state on, whatever the files do.
constexpr int kDelaiFermetureMs = 2500;

// The guard of the real end: a thread that ends the process once the bound has passed, when the
// orderly steps are still held by a player, a decoder or a window waiting on a file. The process's
// end takes it with it when they are not. Tests that replace the end run their quits unguarded.
void gardeFermeture()
{
    if (PbBModeIDE || finProcessus())
        return;
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kDelaiFermetureMs));
        std::fflush(nullptr);
        ::_exit(0);
    }).detach();
}

// The real end: nothing that still runs (player threads, sockets, outside libraries) may keep the
// process alive once the orderly steps are done.
void finReelle()
{
    if (PbBModeIDE) {
        QCoreApplication::exit(0);
        return;
    }
    std::fflush(nullptr);
    ::_exit(0);
}

// A trace line of the shutdown. The trace log takes no line once the shutdown flag is up and the
// options window is gone (a late handler must not load the communications window again); the
// shutdown's own lines are wanted all the same, so they pass with the flag lowered for this one
// synchronous call.
void tracer(const QString& sTexte, bool bIncident = false)
{
    Frm_Main::TracerPendantFermeture(sTexte, bIncident);
}

// One step of the shutdown: a failure is traced as an incident (the reporter is silent by now)
// and the next step runs.
template <class F>
void pas(int32_t nEtape, F&& step)
{
    try {
        step();
    } catch (const Lib_Public::ErreurVb& e) {
        tracer(QStringLiteral("Err: %1: %2 |Sub: %3 |Step: %4")
                   .arg(e.Number)
                   .arg(e.Description, kTag)
                   .arg(nEtape),
               true);
    } catch (const std::exception& e) {
        tracer(
            QStringLiteral("Err: %1 |Sub: %2 |Step: %3").arg(QString::fromUtf8(e.what()), kTag).arg(nEtape),
            true);
    } catch (...) {
        tracer(QStringLiteral("Err: unknown failure |Sub: %1 |Step: %2").arg(kTag).arg(nEtape), true);
    }
}

// A progress text in the splash window, painted at once; the trace log keeps it.
void progression(const QString& sTexte)
{
    tracer(sTexte);
    if (PbBFrmMsgOuverte != 0)
        FrmMsg::instance()->LabelMsgInit->setText(sTexte);
    QCoreApplication::processEvents();
}

}  // namespace

Frm_Main::FinProcessus Frm_Main::SetFinProcessus(FinProcessus fin)
{
    FinProcessus ancienne = finProcessus();
    finProcessus() = std::move(fin);
    return ancienne;
}

void Frm_Main::Unload()
{
    if (g_fermetureEnCours)
        return;
    int cancel = 0;
    Form_QueryUnload(cancel, 1);
    if (cancel)
        return;
    Form_Unload(cancel);
}

void Frm_Main::Form_Unload(int& Cancel)
{
    if (g_fermetureEnCours)
        return;
    // Before anything else: from here on no input acts (see the head of this file).
    g_dechargementEnCours = true;
    Lib_Public::GestionErreur err(kTag);
    Cancel = 0;
    err.Pas(10, [&] {
        PbBAnnulerFermeture = false;
        Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("---------- Frm_Main: Form_Unload: Start"));
    });
    err.Pas(30, [&] {
        if (!FrmSetup::Charge())
            return;
        if (PbBFrmSetupOuverte)
            Lib_Public::TraceLogForce(FrmSetup::instance()->ListeLog);
        // A quit without questions (a signal) keeps the settings file as it is. One that comes
        // while the engine sets the outputs up (the start's set-up lets events run) asks about the
        // operator's changes only: the controls that set-up filled are not the operator's.
        if (PbBQuitterSurSignal)
            PbBSetupModifie = false;
        else
            PbBSetupModifie = FrmDirectX::ReglagesModifiesParLOperateur();
        FrmSetup::Unload();
    });
    if (PbBAnnulerFermeture) {
        // Nothing was stopped nor saved: the program runs on as before the request.
        Cancel = 1;
        PbBQuitterDemande = false;
        PbBQuitterApplication = false;
        g_dechargementEnCours = false;
        Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("Frm_Main: Form_Unload: cancelled"));
        return;
    }

    // The options window is gone: the flag goes up before the splash lets events run, so no late
    // handler acts on a device or loads that window again.
    g_fermetureEnCours = true;
    PbBQuitterApplication = true;
    gardeFermeture();
    pas(50, [&] {
        Lib_Public::AfficherFrmMsg(-1, kTag);
        if (PbBFrmMsgOuverte != 0) {
            FrmMsg::instance()->FondNoir();
            FrmMsg::instance()->show();
        }
        progression(QStringLiteral("Trelvin: Fermeture en cours: Start"));
    });
    for (int16_t n = 0; n < 24; ++n)
        pas(70, [&] { Btn_Stop_Click(n, kTag + QStringLiteral(":B")); });

    if (!Abandon_Au_Lancement) {
        // Only what the start has read is written back: a quit during the start (its stages let
        // events run) finds the window at its design place, no bank number read and the wall
        // empty or half filled. The bank's save refuses a bank the wall does not hold whole.
        pas(90, [&] {
            if (positionLue_)
                Lib_Public::PositionFeuilleSauvegarde(this);
        });
        pas(100, [&] {
            bool abandon = false;
            GestionDesBanques(1, NoBanqueCourante, abandon, 0, 0);
        });
        pas(110, [&] {
            if (!derniereBanqueLue_) {
                tracer(QStringLiteral("Warning: Banque: Last: not written: the start has not read it yet"));
                return;
            }
            if (!Lib_Systeme::EcritureIni(Reglages::FichierSettings(), QStringLiteral("Banque"),
                                          QStringLiteral("Last"), QString::number(NoBanqueCourante)))
                tracer(QStringLiteral("Err: Banque: Last: not written: ") + Reglages::FichierSettings() +
                           QStringLiteral(" |") + IniFile::lastWriteError() + QStringLiteral(" |Sub: ") +
                           kTag,
                       true);
        });
        pas(120, [&] {
            // The lit lamps of the 24 cart keys go dark on the console; rows 7 and 8 are not carts.
            if (!ConnexionRAMI)
                return;
            for (int16_t c = 1; c <= 4; ++c)
                for (int16_t r = 1; r <= 6; ++r)
                    if (EtatLampesRAMI[static_cast<size_t>(c - 1)][static_cast<size_t>(r - 1)]) {
                        Lib_RAMI::Change_Button(c, r);
                        Lib_RAMI::Data_Sended(c, r, kTag);
                    }
        });
        // The windows that a step of their own unloads; the pass over the other windows leaves
        // them, loaded or not (a hidden leftover is no loaded window).
        QSet<QString> dechargees;
        // The playlist is written while the player host still holds the slot statuses.
        pas(130, [&] {
            dechargees.insert(QStringLiteral("FrmListeDiffusion"));
            if (!PbBFrmListeDiffusionOuverte)
                return;
            progression(QStringLiteral("Trelvin: Fermeture en cours: FrmListeDiffusion"));
            FrmListeDiffusion::Unload();
        });
        pas(135, [&] {
            // The video players record whether they were shown and save their bank file while the
            // player host still holds their statuses.
            if (Frm_MainVideo::existe())
                Frm_MainVideo::Decharger(1);
        });
        pas(145, [&] {
            // Closing the search window only hides it: it is unloaded, so that it records whether
            // it was shown and saves its columns, before the database it reads closes.
            dechargees.insert(QStringLiteral("FrmRecherche"));
            if (FrmRecherche::existe())
                FrmRecherche::Decharger(1);
        });
        pas(155, [&] {
            // The network commands window, also when hidden: it records whether it was shown and
            // saves its table.
            dechargees.insert(QStringLiteral("FrmCommandesReseau"));
            if (FrmCommandesReseau::Charge()) {
                progression(QStringLiteral("Trelvin: Fermeture en cours: FrmCommandesReseau"));
                FrmCommandesReseau::Unload();
            }
        });
        // Everything read whole is written by now: the steps after close what may wait on a file.
        pas(140, [&] {
            dechargees.insert(QStringLiteral("FrmDirectX"));
            if (!PbBFrmDirectXOuverte)
                return;
            progression(QStringLiteral("Trelvin: Fermeture en cours: FrmDirectX"));
            FrmDirectX::Unload();
        });
        pas(150, [&] {
            if (!Environnement_KX)
                return;
            progression(QStringLiteral("Trelvin: Fermeture en cours: Close Database"));
            PervasiveFermetureFichiers(BaseCourante, PbINoPremiereStation, PbINbStation);
        });
        pas(160, [&] {
            progression(QStringLiteral("Trelvin: Fermeture en cours"));
            // A window closed here may unload others with it (the sound editor takes its
            // dialogs): those already gone are skipped.
            QList<QPointer<QWidget>> fenetres;
            for (QWidget* fenetre : QApplication::topLevelWidgets())
                fenetres.append(fenetre);
            for (const QPointer<QWidget>& garde : fenetres) {
                QWidget* fenetre = garde.data();
                if (fenetre == nullptr)
                    continue;
                // A window of the program carries its own name, which begins with "Frm"; menus,
                // tool tips and controls kept without a parent are parts of other windows.
                const QString nom = fenetre->objectName();
                const Qt::WindowType type = fenetre->windowType();
                const bool autre = fenetre != this && nom != QStringLiteral("FrmMsg") &&
                                   nom.startsWith(QStringLiteral("Frm")) && !dechargees.contains(nom) &&
                                   type != Qt::Popup && type != Qt::ToolTip && !qobject_cast<QMenu*>(fenetre);
                if (autre) {
                    progression(QStringLiteral("Trelvin: Fermeture en cours: ") + nom);
                    fenetre->close();
                }
                QCoreApplication::processEvents();
            }
            // The communications window is no widget: its sockets are closed here, with traces.
            Frm_MainBis::instance()->Form_Unload();
            // Files are objects that close themselves here: nothing of the run is left open.
            progression(QStringLiteral("Trelvin: Fermeture en cours: Close All"));
        });
    }
    pas(170, [&] {
        Lib_Public::AfficherFrmMsg(0, kTag);
        QCoreApplication::processEvents();
    });
    PbBFrmMainOuverte = false;
    pas(190, [&] {
        tracer(QStringLiteral("---------- Frm_Main: Form_Unload: End"));
        // The last thing written: every line of the run reaches the day's log.
        Lib_Public::TraceLogFermeture();
    });
    hide();
    if (finProcessus())
        finProcessus()();
    else
        finReelle();
}

// Tests run several shutdowns in one process.
void Frm_Main::ReinitialiserFermeture()
{
    g_fermetureEnCours = false;
    g_dechargementEnCours = false;
    PbBQuitterDemande = false;
    PbBQuitterApplication = false;
    PbBQuitterSurSignal = false;
    Abandon_Au_Lancement = false;
}

bool Frm_Main::FermetureEnCours()
{
    return g_fermetureEnCours;
}

bool Frm_Main::QuitterEnCours()
{
    return PbBQuitterDemande || g_dechargementEnCours || g_fermetureEnCours || PbBQuitterApplication;
}

void Frm_Main::AfficherAPropos()
{
    Lib_Public::GestionErreur err(QStringLiteral("Frm_Main:MnuAPropos_Click"));
    FrmAbout* fenetre = nullptr;
    err.Pas(10, [&] { fenetre = FrmAbout::instance(); });
    err.Pas(20, [&] {
        if (!fenetre)
            return;
        if (fenetre->parentWidget() != this)
            fenetre->setParent(this, fenetre->windowFlags());
        fenetre->show();
        fenetre->raise();
        fenetre->activateWindow();
    });
}
