// The editor's DSP and plug-in commands (menus "DSPs" and "VST"): each makes its DSP or plug-in
// in the sound-editor layer on first use and keeps its handle, shows its dialog where it has one,
// and starts the layer's edit (command 8 for a DSP, 9 for a plug-in) on the selected range.
// The edit's events (lock, progress, reload) are the edit protocol's.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "editor/Editeur_Interne.h"
#include "editor/FrmEditorBalance.h"
#include "editor/FrmEditorBassBoost.h"
#include "editor/FrmEditorHostVstEditor.h"
#include "editor/Frm_Main_Editor.h"
#include "editor/Lib_Editeur.h"
#include "platform/soundeditor/PluginHost.h"

using editeur_interne::Signaler;

namespace {

QString Tag(const char* procedure)
{
    return QStringLiteral("Frm_Main_Editor:") + QLatin1String(procedure);
}

// Empty unless SetChoixPlugInHook fills it. It lives at file scope, so it holds for every editor
// window and outlasts them.
Frm_Main_Editor::ChoixPlugInHook g_choixHook;

// These names go to the layer when loading. The failure messages further down spell them out again
// by hand, so a renamed library must be changed in both places.
constexpr const char* kBibliothequeDsp = "MyCustomDSP.dll";
constexpr const char* kBibliothequeDspUI = "MyCustomDSPWithUI.dll";
constexpr const char* kKarmaFx = "KarmaFX Equalizer.dll";

}  // namespace

// Ties each menu action, found by its object name, to its handler. The actions must already exist
// as children of the editor. Call it once: a second call would connect the handlers again, and
// each click would then run the command twice.
void Frm_Main_Editor::ConstruireEffetsPlugIns()
{
    const std::pair<const char*, void (Frm_Main_Editor::*)()> commandes[] = {
        {"mnuEffectsApplyReverbInternal", &Frm_Main_Editor::mnuEffectsApplyReverbInternal_Click},
        {"mnuEffectsApplyReverbExternal", &Frm_Main_Editor::mnuEffectsApplyReverbExternal_Click},
        {"mnuEffectsApplyBalanceInternal", &Frm_Main_Editor::mnuEffectsApplyBalanceInternal_Click},
        {"mnuEffectsApplyBalanceExternal", &Frm_Main_Editor::mnuEffectsApplyBalanceExternal_Click},
        {"mnuEffectsApplyBassBoostExternal", &Frm_Main_Editor::mnuEffectsApplyBassBoostExternal_Click},
        {"mnuEffectsApplyKarmaFxEq", &Frm_Main_Editor::mnuEffectsApplyKarmaFxEq_Click},
        {"mnuEffectsApplyVstFromDisk", &Frm_Main_Editor::mnuEffectsApplyVstFromDisk_Click}};
    for (const auto& [nom, handler] : commandes) {
        // An action missing from the menu is skipped, and the others are still connected.
        QAction* a = findChild<QAction*>(QLatin1String(nom));
        if (a == nullptr)
            continue;
        connect(a, &QAction::triggered, this, handler);
        // Enabled only once connected, so a click on an action enabled here has a handler to
        // reach.
        a->setEnabled(true);
    }
}

// A hook takes the place of the choice dialog; passing an empty one brings the dialog back.
void Frm_Main_Editor::SetChoixPlugInHook(ChoixPlugInHook hook)
{
    g_choixHook = std::move(hook);
}

// Returns the URI of the chosen plug-in, ready for VstLoad, or an empty string when the dialog is
// cancelled or no line is current. With a hook in place no dialog is built, and the hook chooses
// from the list returned by VstInstalled.
QString Frm_Main_Editor::ChoisirPlugInVst(const QString& sTitre)
{
    if (g_choixHook)
        return g_choixHook(ActiveSoundEditor1->Effects.VstInstalled());
    QDialog choix(this);
    choix.setObjectName(QStringLiteral("ChoixPlugInVst"));
    choix.setWindowTitle(sTitre);
    choix.setSizeGripEnabled(true);
    auto* couche = new QVBoxLayout(&choix);
    // The first listing tries every new plug-in out of process, seconds with hundreds installed:
    // the dialog tells how far it is while the wall goes on playing behind it.
    auto* etat = new QLabel(QStringLiteral("Recherche des effets installés..."), &choix);
    etat->setObjectName(QStringLiteral("EtatEssais"));
    couche->addWidget(etat);
    auto* avance = new QProgressBar(&choix);
    avance->setObjectName(QStringLiteral("AvanceEssais"));
    // In Qt a range of 0 to 0 shows a busy bar, which suits the time before the number of plug-ins
    // is known.
    avance->setRange(0, 0);
    couche->addWidget(avance);
    auto* liste = new QListWidget(&choix);
    liste->setObjectName(QStringLiteral("ListePlugIns"));
    couche->addWidget(liste, 1);
    auto* boutons = new QDialogButtonBox(&choix);
    QPushButton* ok = boutons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("CommandOK"));
    // Ok stays disabled until the list has arrived with at least one plug-in; Abandonner works
    // throughout.
    ok->setEnabled(false);
    boutons->addButton(QStringLiteral("Abandonner"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CommandCancel"));
    couche->addWidget(boutons);
    connect(boutons, &QDialogButtonBox::accepted, &choix, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, &choix, &QDialog::reject);
    connect(liste, &QListWidget::itemDoubleClicked, &choix, &QDialog::accept);
    // Hundreds of names: the list takes most of the screen's height, and the dialog grows with
    // the user's hand.
    const QRect ecran = screen()->availableGeometry();
    // On a 1920 x 1080 area the dialog is 600 wide (1728 is capped) and 720 high. On an area 600
    // wide it takes 540, and the height asked for does not go below 300.
    choix.resize(std::min(ecran.width() * 9 / 10, 600), std::max(ecran.height() * 2 / 3, 300));
    // The callbacks hold plain pointers to the dialog's widgets, so the listing must end before
    // the dialog does. That is why it is kept here and released explicitly below.
    std::unique_ptr<soundeditor::plugins::Listing> listage = ActiveSoundEditor1->Effects.VstInstalledBeside(
        &choix,
        [etat, avance](int essayes, int total) {
            // At least 1, because a total of 0 would turn the bar back into the busy bar.
            avance->setRange(0, std::max(total, 1));
            avance->setValue(essayes);
            etat->setText(QStringLiteral("Essai des effets installés : %1 sur %2").arg(essayes).arg(total));
        },
        [etat, avance, liste, ok](const std::vector<std::pair<QString, QString>>& plugIns) {
            for (const auto& [nom, uri] : plugIns) {
                // Giving the list as parent also adds the item to it, and the list then owns it.
                auto* item = new QListWidgetItem(nom, liste);
                // The name is only for display; the URI travels with the line as user data and is
                // what the method returns.
                item->setData(Qt::UserRole, uri);
                item->setToolTip(uri);
            }
            etat->setText(QStringLiteral("%1 effets installés").arg(plugIns.size()));
            avance->hide();
            // With an empty result Ok stays disabled, so the dialog can only be left by
            // cancelling.
            ok->setEnabled(!plugIns.empty());
            liste->setFocus();
        },
        // Told in the trace, where it holds nothing: the list offers every plug-in that can run.
        [](const QStringList& dossiers) {
            Lib_Public::TraceLog(-1, -1, -1,
                                 QStringLiteral("Editor: VST: Bundles not listed, their plug-ins are "
                                                "described by a library of theirs (dynamic manifest): ") +
                                     dossiers.join(QStringLiteral(", ")));
        });
    // exec runs its own event loop, so the dialog can be used or closed while the trials are still
    // going on.
    const int reponse = choix.exec();
    // Closed before the end of the trials: they are abandoned here.
    listage.reset();
    // Ok can be pressed with no line selected; that counts as a cancel.
    if (reponse != QDialog::Accepted || liste->currentItem() == nullptr)
        return QString();
    return liste->currentItem()->data(Qt::UserRole).toString();
}

namespace {

// A message of the DSP and plug-in commands: OK only, brought to the foreground.
void Message(const QString& sTexte, int nIcone, const QString& sTitre)
{
    Vb::MsgBox(sTexte, Vb::vbOKOnly + nIcone + Vb::vbMsgBoxSetForeground, sTitre);
}

}  // namespace

// ---- DSPs ------------------------------------------------------------------------------------------

void Frm_Main_Editor::mnuEffectsApplyReverbInternal_Click()
{
    const QString sTag = Tag("mnuEffectsApplyReverbInternal_Click");
    Lib_Public::GestionErreur err(sTag);
    soundeditor::SoundEffects& fx = ActiveSoundEditor1->Effects;
    err.Pas(10, [&] {
        // 0 means not made yet. The handle stays in the member, so the DSP is created and its
        // callback set on the first use only.
        if (PbLdDspReverbInternal == 0) {
            PbLdDspReverbInternal = fx.CustomDspInternalCreate();
            Signaler(fx.CustomDspInternalSetCallback(PbLdDspReverbInternal, &Lib_Editeur::ReverbCallback),
                     QStringLiteral("Effects.CustomDspInternalSetCallback"), sTag);
        }
    });
    // Preset to the whole sound, which is also what GetSelectedRange gives when nothing is
    // selected.
    int32_t debut = 0, fin = -1;
    err.Pas(20, [&] { GetSelectedRange(debut, fin); });
    err.Pas(30, [&] {
        // Each application starts from silence: no echo of an earlier one comes back.
        Lib_Editeur::ReverbReset();
        fx.CustomDspSetOption(1);
        Signaler(fx.CustomDspApply(debut, fin, PbLdDspReverbInternal, 0),
                 QStringLiteral("Effects.CustomDspApply"), sTag);
    });
}

namespace {

// Loads "MyCustomDSP.dll" for one of its two DSPs and binds the functions of its row; false
// (after the message) when the library does not load.
bool ChargerDspExterne(Frm_Main_Editor& e,
                       int32_t& handle,
                       std::initializer_list<const char*> fonctions,
                       const QString& sTag)
{
    // The handle is a reference to the caller's member, so a non-zero value means an earlier click
    // has loaded the library and bound its functions. Reverb and balance pass different members
    // and each gets its own load.
    if (handle != 0)
        return true;
    soundeditor::SoundEffects& fx = e.ActiveSoundEditor1->Effects;
    handle = fx.CustomDspExternalLoad(QLatin1String(kBibliothequeDsp));
    // The member stays at 0 after a failure, so the next click tries the load again.
    if (handle == 0) {
        Message(QStringLiteral("Chargement impossible de MyCustomDSP.dll"), Vb::vbCritical, e.Caption());
        return false;
    }
    // A function's role is its place in the list, so the order of the names matters. For the
    // balance, fnBalanceCallback gets 0, fnBalanceGetParameters 1, fnBalanceSetParameters 2 and
    // fnBalanceSendCommand 3.
    int32_t role = 0;
    for (const char* f : fonctions)
        Signaler(fx.CustomDspExternalSetFunction(handle, role++, QLatin1String(f)),
                 QStringLiteral("Effects.CustomDspExternalSetFunction"), sTag);
    return true;
}

// Shows the balance dialog; false when it was cancelled, else its balance.
bool DemanderBalance(bool bInterne, int16_t& nPourcentage)
{
    // Set before the dialog is shown, so that it knows which of the two balance DSPs it is working
    // for.
    FrmEditorBalance::PbBUseInternal = bInterne;
    // Raised just around the dialog, so the flag is true only while it is open.
    PbBEditeurDialogueOuvert = true;
    FrmEditorBalance::Afficher();
    PbBEditeurDialogueOuvert = false;
    // A cancel leaves nPourcentage untouched; the callers stop there without starting an edit.
    if (FrmEditorBalance::PbIUserResponse == 2)
        return false;
    nPourcentage = FrmEditorBalance::PbIBalancePercentage;
    return true;
}

}  // namespace

void Frm_Main_Editor::mnuEffectsApplyReverbExternal_Click()
{
    const QString sTag = Tag("mnuEffectsApplyReverbExternal_Click");
    Lib_Public::GestionErreur err(sTag);
    soundeditor::SoundEffects& fx = ActiveSoundEditor1->Effects;
    bool charge = false;
    err.Pas(10,
            [&] { charge = ChargerDspExterne(*this, PbLdDspReverbExternal, {"fnReverbCallback"}, sTag); });
    // ChargerDspExterne has already shown its message, so the command ends quietly.
    if (!charge)
        return;
    int32_t debut = 0, fin = -1;
    err.Pas(20, [&] { GetSelectedRange(debut, fin); });
    err.Pas(30, [&] {
        fx.CustomDspSetOption(1);
        Signaler(fx.CustomDspApply(debut, fin, PbLdDspReverbExternal, 0),
                 QStringLiteral("Effects.CustomDspApply"), sTag);
    });
}

// Makes the DSP if needed, asks for the balance, then starts the edit. The value passes through a
// variable of Lib_Editeur, where the external version hands a parameter block to the library.
void Frm_Main_Editor::mnuEffectsApplyBalanceInternal_Click()
{
    const QString sTag = Tag("mnuEffectsApplyBalanceInternal_Click");
    Lib_Public::GestionErreur err(sTag);
    soundeditor::SoundEffects& fx = ActiveSoundEditor1->Effects;
    err.Pas(10, [&] {
        if (PbLdDspBalanceInternal == 0) {
            PbLdDspBalanceInternal = fx.CustomDspInternalCreate();
            Signaler(fx.CustomDspInternalSetCallback(PbLdDspBalanceInternal, &Lib_Editeur::BalanceCallback),
                     QStringLiteral("Effects.CustomDspInternalSetCallback"), sTag);
        }
    });
    int16_t balance = 0;
    bool ok = false;
    err.Pas(20, [&] { ok = DemanderBalance(true, balance); });
    if (!ok)
        return;
    // Written only after the dialog is accepted, so a cancel keeps the earlier balance, and before
    // CustomDspApply, so the new value is in place when the edit starts.
    Lib_Editeur::PbIDspBalancePercentage = balance;
    int32_t debut = 0, fin = -1;
    err.Pas(30, [&] { GetSelectedRange(debut, fin); });
    err.Pas(40, [&] {
        fx.CustomDspSetOption(1);
        Signaler(fx.CustomDspApply(debut, fin, PbLdDspBalanceInternal, 0),
                 QStringLiteral("Effects.CustomDspApply"), sTag);
    });
}

// The library is loaded before the dialog is shown, so the user is not asked for a balance that
// could not be applied. The parameters must then reach the DSP before CustomDspApply.
void Frm_Main_Editor::mnuEffectsApplyBalanceExternal_Click()
{
    const QString sTag = Tag("mnuEffectsApplyBalanceExternal_Click");
    Lib_Public::GestionErreur err(sTag);
    soundeditor::SoundEffects& fx = ActiveSoundEditor1->Effects;
    bool charge = false;
    err.Pas(10, [&] {
        charge = ChargerDspExterne(
            *this, PbLdDspBalanceExternal,
            {"fnBalanceCallback", "fnBalanceGetParameters", "fnBalanceSetParameters", "fnBalanceSendCommand"},
            sTag);
    });
    if (!charge)
        return;
    int16_t balance = 0;
    bool ok = false;
    err.Pas(20, [&] { ok = DemanderBalance(false, balance); });
    if (!ok)
        return;
    err.Pas(30, [&] {
        // The block is reached through a pointer held by the editor; only its percentage is
        // rewritten here before it is handed over again.
        PvIDspBalanceExternalPercentage->nPercentage = balance;
        Signaler(fx.CustomDspSetParameters(PbLdDspBalanceExternal, PvIDspBalanceExternalPercentage),
                 QStringLiteral("Effects.CustomDspSetParameters"), sTag);
    });
    int32_t debut = 0, fin = -1;
    err.Pas(40, [&] { GetSelectedRange(debut, fin); });
    err.Pas(50, [&] {
        fx.CustomDspSetOption(1);
        Signaler(fx.CustomDspApply(debut, fin, PbLdDspBalanceExternal, 0),
                 QStringLiteral("Effects.CustomDspApply"), sTag);
    });
}

// The library, its functions and the default settings are prepared on first use. Each later click
// only refreshes the sample rate, shows the panel and applies the effect.
void Frm_Main_Editor::mnuEffectsApplyBassBoostExternal_Click()
{
    const QString sTag = Tag("mnuEffectsApplyBassBoostExternal_Click");
    Lib_Public::GestionErreur err(sTag);
    soundeditor::SoundEffects& fx = ActiveSoundEditor1->Effects;
    if (PbLdDspBassBoostExternal == 0) {
        PbLdDspBassBoostExternal = fx.CustomDspExternalLoad(QLatin1String(kBibliothequeDspUI));
        if (PbLdDspBassBoostExternal == 0) {
            Message(QStringLiteral("Chargement impossible de MyCustomDSPWithUI.dll"), Vb::vbExclamation,
                    Caption());
            return;
        }
        err.Pas(10, [&] {
            int32_t role = 0;
            // As with the balance, the place in the list is the role: 0 for the callback, 1 to 3
            // for the parameter and command functions, 4 and 5 for the two editor functions.
            for (const char* f :
                 {"fnBassBoostCallback", "fnBassBoostGetParameters", "fnBassBoostSetParameters",
                  "fnBassBoostSendCommand", "fnBassBoostEditorDisplay", "fnBassBoostEditorGetInfo"})
                Signaler(fx.CustomDspExternalSetFunction(PbLdDspBassBoostExternal, role++, QLatin1String(f)),
                         QStringLiteral("Effects.CustomDspExternalSetFunction"), sTag);
            // The corner frequency (Hz) and the boost (dB), once: the panel changes them after.
            PvTDspBassBoostParameters->nFrequency = 200;
            PvTDspBassBoostParameters->nGain = 12;
        });
    }
    err.Pas(20, [&] {
        // Read again at each click, since another sound with a different rate may have been loaded
        // since. The frequency and the gain are left as the panel last set them.
        PvTDspBassBoostParameters->nSampleRate = ActiveSoundEditor1->GetSampleRate();
        Signaler(fx.CustomDspSetParameters(PbLdDspBassBoostExternal, PvTDspBassBoostParameters),
                 QStringLiteral("Effects.CustomDspSetParameters"), sTag);
    });
    // Starts as false, so the edit goes ahead only once the panel has been shown and not
    // cancelled.
    bool ok = false;
    err.Pas(30, [&] {
        PbBEditeurDialogueOuvert = true;
        FrmEditorBassBoost::Afficher();
        PbBEditeurDialogueOuvert = false;
        ok = FrmEditorBassBoost::PbIUserResponse != 2;
    });
    if (!ok)
        return;
    int32_t debut = 0, fin = -1;
    err.Pas(40, [&] { GetSelectedRange(debut, fin); });
    err.Pas(50, [&] {
        fx.CustomDspSetOption(1);
        Signaler(fx.CustomDspApply(debut, fin, PbLdDspBassBoostExternal, 0),
                 QStringLiteral("Effects.CustomDspApply"), sTag);
    });
}

// ---- Plug-ins ----------------------------------------------------------------------------------------

namespace {

// Shows the host dialog for the plug-in, taller by nPlusTwips; false when it was cancelled.
bool AfficherHoteVst(int32_t id, int nPlusTwips)
{
    // The identifier is set before Charger, so the window finds its plug-in from the moment it
    // loads.
    FrmEditorHostVstEditor::PbIidVST = id;
    FrmEditorHostVstEditor* hote = FrmEditorHostVstEditor::Charger();
    if (nPlusTwips != 0) {
        // The extra height comes in twips and is divided down to whole pixels; the integer
        // division drops any remainder.
        hote->resize(hote->width(), hote->height() + nPlusTwips / FrmEditorHostVstEditor::kTwipsParPixel);
        // Once the window has grown, it is held on the screen first, then Form_Resize runs on the
        // resulting size.
        hote->TenirSurEcran();
        hote->Form_Resize();
    }
    PbBEditeurDialogueOuvert = true;
    hote->Montrer();
    PbBEditeurDialogueOuvert = false;
    return FrmEditorHostVstEditor::PbIUserResponse != 2;
}

}  // namespace

// Checks the channels, loads the equalizer on first use, shows its host dialog, then applies it to
// the selected range. The handle is kept from one click to the next, unlike the plug-in chosen
// from the list, which is loaded anew each time.
void Frm_Main_Editor::mnuEffectsApplyKarmaFxEq_Click()
{
    const QString sTag = Tag("mnuEffectsApplyKarmaFxEq_Click");
    Lib_Public::GestionErreur err(sTag);
    soundeditor::SoundEffects& fx = ActiveSoundEditor1->Effects;
    // Checked before the load, so a sound without exactly two channels does not load the plug-in
    // at all.
    if (ActiveSoundEditor1->GetChannelCount() != 2) {
        Message(
            QStringLiteral("Le morceau en cours n'est pas en Stéréo: les effets VST ne peuvent s'appliquer"),
            Vb::vbCritical, Caption());
        return;
    }
    if (PbLdVstKarmaFxEq == 0) {
        PbLdVstKarmaFxEq = fx.VstLoad(QLatin1String(kKarmaFx));
        if (PbLdVstKarmaFxEq == 0) {
            Message(QStringLiteral("Chargement impossible de l'effet VST 'KarmaFX Equalizer.dll'"),
                    Vb::vbCritical, Caption());
            return;
        }
    }
    bool ok = false;
    err.Pas(10, [&] { ok = AfficherHoteVst(PbLdVstKarmaFxEq, 0); });
    if (!ok)
        return;
    int32_t debut = 0, fin = -1;
    err.Pas(20, [&] { GetSelectedRange(debut, fin); });
    err.Pas(30, [&] {
        Signaler(fx.VstApply(debut, fin, PbLdVstKarmaFxEq), QStringLiteral("Effects.VstApply"), sTag);
    });
}

// Lets the user choose a plug-in, puts it in place of the one loaded before, shows its editor if
// it has one and applies it to the selected range.
void Frm_Main_Editor::mnuEffectsApplyVstFromDisk_Click()
{
    const QString sTag = Tag("mnuEffectsApplyVstFromDisk_Click");
    Lib_Public::GestionErreur err(sTag);
    soundeditor::SoundEffects& fx = ActiveSoundEditor1->Effects;
    if (ActiveSoundEditor1->GetChannelCount() != 2) {
        Message(QStringLiteral(
                    "Le morceau en cours n'est pas en Stéréo: les effets VST ne peuvent pas s'appliquer"),
                Vb::vbCritical, Caption());
        return;
    }
    // The plug-ins of the search path stand for the files of the disk.
    const QString sChoix = ChoisirPlugInVst(QStringLiteral("Charger un effet VST"));
    // Leaving here on a cancel comes before the release below, so the plug-in from an earlier
    // click stays loaded.
    if (sChoix.isEmpty())
        return;
    // One plug-in at a time is kept in this member, so the old one is freed before its handle is
    // overwritten.
    if (PbLdVstFromFile != 0)
        fx.VstFree(PbLdVstFromFile);
    // A refused load puts 0 here, which also keeps the next click from freeing the old handle a
    // second time.
    PbLdVstFromFile = fx.VstLoad(sChoix);
    if (PbLdVstFromFile == 0) {
        // The plug-ins stand for files: the message names the plug-in and says why, where a path
        // would have said enough.
        const auto [sNom, sRaison] = fx.VstLoadRefusal();
        // When the layer gives no name, the URI from the list stands in for it; a reason is added
        // only if there is one.
        QString sMessage = QStringLiteral("Chargement impossible de l'effet '") +
                           (sNom.isEmpty() ? sChoix : sNom) + QStringLiteral("'");
        if (!sRaison.isEmpty())
            sMessage += QStringLiteral(": ") + sRaison;
        Message(sMessage, Vb::vbCritical, Caption());
        return;
    }
    // Starts as true, unlike in the other commands: a plug-in without an editor has no dialog to
    // accept and is applied directly.
    bool ok = true;
    err.Pas(10, [&] {
        soundeditor::TypeInfosEditeurVst infos;
        fx.VstGetEditorInfo(PbLdVstFromFile, infos);
        if (infos.bHasEditor != 0)
            ok = AfficherHoteVst(PbLdVstFromFile, 450);
    });
    if (!ok)
        return;
    // Read after the dialog has closed, so the edit uses the selection as it stands at that
    // moment.
    int32_t debut = 0, fin = -1;
    err.Pas(20, [&] { GetSelectedRange(debut, fin); });
    err.Pas(30, [&] {
        Signaler(fx.VstApply(debut, fin, PbLdVstFromFile), QStringLiteral("Effects.VstApply"), sTag);
    });
}
