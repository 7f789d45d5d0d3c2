// Opening and closing the editor: the callers' opening of a cart or a playlist slot, the load of
// the record's sound with its cue points, the window's load, the refusals of a close by the user
// and the unload with the editor's dialogs.
#include <optional>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "carts/MurCartouches.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbMsgBox.h"
#include "editor/Editeur_Interne.h"
#include "editor/EtatEditeur.h"
#include "editor/FrmEditorSetup.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/Lib_DirectX.h"

using editeur_interne::Signaler;

int16_t PbSDernierDossierEditeur = 0;

namespace {

// An opening looks its file up beside the interface thread, serving events meanwhile: an opening
// of another record asked then (a click on another cart's number) is kept, and the latest one runs
// once the look-up ends, instead of the one that waited; the record under way asked again is the
// latest again, and the one kept before it is dropped.
std::optional<std::pair<QString, int16_t>> g_ouvertureEnCours;
std::optional<std::pair<QString, int16_t>> g_ouvertureSuivante;

// Lib_Systeme::File_Exist (non-empty) of the file, beside the interface thread.
bool existeACote(const QString& sSon, const QString& sTag)
{
    if (sSon.isEmpty())
        return false;
    return Lib_DirectX::AttendreACote<bool>(
               [sSon, sTag] { return Lib_Systeme::File_Exist(sSon, sTag, true); })
        .value_or(false);
}

QString Tag(const char* procedure)
{
    return QStringLiteral("Frm_Main_Editor:") + QLatin1String(procedure);
}

}  // namespace

void Frm_Main_Editor::OuvrirEnregistrement(const QString& sOrigine,
                                           int16_t nCartouche,
                                           const QString& sLegende)
{
    Frm_Main_Editor* e = instance();
    if (e == nullptr)
        return;
    // Modeless, owned by the main window; an open editor comes to the front.
    QWidget* principale = MurCartouches::instance()->Fenetre();
    if (e->parentWidget() != principale)
        e->setParent(principale, e->windowFlags() | Qt::Window);
    if (e->isMinimized())
        e->setWindowState(e->windowState() & ~Qt::WindowMinimized);
    e->show();
    e->raise();
    e->activateWindow();
    e->setWindowTitle(sLegende);
    e->ChargerSonDansEditeur(sOrigine, nCartouche);
}

void Frm_Main_Editor::ChargerSonDansEditeur(const QString& OrigineCartouche, int16_t NoCart)
{
    const QString sTag = Tag("ChargerSonDansEditeur");
    Lib_Public::GestionErreur err(sTag);
    const std::pair<QString, int16_t> demande(OrigineCartouche, NoCart);
    if (g_ouvertureEnCours) {
        if (*g_ouvertureEnCours != demande)
            g_ouvertureSuivante = demande;
        else
            g_ouvertureSuivante.reset();
        return;
    }
    ActiveSoundEditor* c = ActiveSoundEditor1;

    // The requested record, held apart until its sound starts loading: an opening that loads
    // nothing leaves the editor state, the caption and the panels on the sound still shown.
    TypePointeursEditeur pointeurs;
    TypeRecordEditeur identite;
    QString sSon;
    if (const TypeCartouche* r = EtatEditeur::Record(OrigineCartouche, NoCart)) {
        sSon = r->File.Sound;
        identite.Sound = r->File.Sound;
        identite.SongId = r->SongId;
        identite.Banque = OrigineCartouche == QStringLiteral("C") ? NoBanqueCourante : int16_t{-1};
        pointeurs = EtatEditeur::PointeursDuRecord(*r);
    }
    auto rienCharge = [&] {
        setWindowTitle(PvSLegendeSon);
        PbBCtrl = false;
    };

    err.Pas(30, [&] {
        SftButtonMagneto[3]->setChecked(true);
        BtnEcouteClickProgramme(3);
    });
    bool existe = false;
    // The sound looked up beside the interface thread; false when the quit, or another record
    // asked meanwhile (which then opens in its place), takes over.
    const auto chercher = [&](int nPas) {
        g_ouvertureEnCours = demande;
        err.Pas(nPas, [&] { existe = existeACote(sSon, sTag); });
        g_ouvertureEnCours.reset();
        if (PbBQuitterApplication)
            return false;
        if (g_ouvertureSuivante) {
            const auto [origine, cartouche] = *std::exchange(g_ouvertureSuivante, std::nullopt);
            ChargerSonDansEditeur(origine, cartouche);
            return false;
        }
        return true;
    };
    if (!chercher(40))
        return;

    bool remplacer = true;
    err.Pas(50, [&] {
        if ((sSon.isEmpty() || existe) && c->SoundDuration() > 0 && Panel(5) == QStringLiteral("*"))
            remplacer =
                Vb::MsgBox(QStringLiteral("Un son est déjà chargé. Voulez-vous le remplacer ?"),
                           Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground, Caption()) == Vb::vbYes;
    });
    if (!remplacer) {
        rienCharge();
        return;
    }

    if (sSon.isEmpty()) {
        // A record without a sound: the operator picks the file.
        err.Pas(90, [&] {
            sSon = c->ShowOpenFileDialog(QStringLiteral("Chargement"), QString(),
                                         Lib_Public::FormatsAutorises(), PbSDernierDossierEditeur);
        });
        if (PbBQuitterApplication || !chercher(95))
            return;
        if (existe)
            setWindowTitle(QStringLiteral("Veltaro Trelvin: Editeur"));
    }
    if (!existe) {
        // A missing or empty file, or a cancelled dialog: nothing is loaded.
        Lib_Public::TraceLog(
            -1, -1, -1,
            QStringLiteral("Editor: LoadSound: no sound file: ") + sSon + QStringLiteral(" |Sub: ") + sTag);
        rienCharge();
        return;
    }

    err.Pas(60, [&] {
        SetPanel(1, QString());
        SetPanel(2, QString());
        SetPanel(3, QString());
    });
    err.Pas(70, [&] {
        const int32_t code = c->CloseSound();
        if (code != 0) {
            Signaler(code, QStringLiteral("CloseSound"), sTag);
            return;
        }
        DrawScrollingWaveform();
        RAZAffichage();
        mnuZoomToFullWaveform_Click();
        PvIZoomVertical = 100;
        Slider1->setValue(Slider1->maximum() + Slider1->minimum() - 100);
    });
    err.Pas(100, [&] {
        const int32_t statut = c->GetPlayerStatus();
        if (statut == 1 || statut == 2) {
            const int32_t code = c->StopSound();
            if (code != 0 && code != -20)
                Signaler(code, QStringLiteral("StopSound"), sTag);
        }
    });
    bool modeCharge = false;
    err.Pas(110, [&] {
        const int32_t code = c->SetLoadingMode(0);
        Signaler(code, QStringLiteral("SetLoadingMode"), sTag);
        modeCharge = code == 0;
    });
    if (modeCharge) {
        err.Pas(120, [&] {
            EtatEditeur::Prendre(OrigineCartouche, NoCart, pointeurs, identite);
            PvSLegendeSon = Caption();
            const QString sLocal = PathMap::toLocal(sSon);
            Lib_Public::TraceLogEncadre(
                -1, -1, -1, QStringLiteral("Editor: LoadSound: ") + sSon + QStringLiteral(" |Sub: ") + sTag);
            Signaler(c->LoadSound(sLocal), QStringLiteral("LoadSound: ") + sSon, sTag);
            SetPanel(1, sLocal);
            SetPanel(2, identite.Sound);
            SetPanel(3, identite.SongId);
            PvIMarqueurSelectionne = -1;
        });
    }
    SetPanel(5, QString());
    PbBCtrl = false;
}

void Frm_Main_Editor::MnuFileImport_Click(int16_t)
{
    // The three import items are placed in the menu and do nothing.
}

// ---- Load, close, unload -------------------------------------------------------------------------------

void Frm_Main_Editor::Form_Load()
{
    const QString sTag = Tag("Form_Load");
    Lib_Public::GestionErreur err(sTag);
    if (PbBQuitterApplication) {
        Lib_Public::TraceLog(
            -1, -1, -1,
            QStringLiteral("Form_Load: ") + sTag + QStringLiteral(" |PbBQuitterApplication = True"));
        Vb::MsgBox(QStringLiteral("Form_Load: ") + sTag, Vb::vbOKOnly);
        return;
    }
    Lib_Public::TraceLog(-1, -1, -1, sTag + QStringLiteral(": Start"));
    err.Pas(10, [&] { Lib_Look::LookFenetre(this); });
    bool echec = true;
    err.Pas(20, [&] { echec = InitGeneral(); });
    if (echec) {
        Lib_Public::TraceLog(-1, -1, -1, sTag + QStringLiteral(": End: Escape"));
        Detruire();
        return;
    }
    err.Pas(30, [&] { Lib_Public::PositionFeuille(this); });
    PbBFrmMainEditorOuverte = true;
    err.Pas(40, [&] { show(); });
    Lib_Public::TraceLog(-1, -1, -1, sTag + QStringLiteral(": End"));
}

void Frm_Main_Editor::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    // Only the user's close is examined; the program's unloads are never refused.
    if (UnloadMode != 0)
        return;
    if (PbBEditeurChargementEnCours) {
        Cancel = 1;
        return;
    }
    const char* texte = nullptr;
    if (PbBEditeurAnalyseEnCours)
        texte = "En mode analyse, veuillez patienter";
    else if (PbBEditeurConversionEnCours)
        texte = "En mode conversion, veuillez patienter";
    else if (PbBEditeurUndoEnCours)
        texte = "En mode Undo, veuillez patienter";
    else if (PbBEditeurExportEnCours)
        texte = "En mode export, veuillez patienter";
    else if (PbBEditeurUploadEnCours)
        texte = "En mode upload, veuillez patienter";
    else if (PbBEditeurEditionEnCours || PbBEditeurCoupeEnCours)
        // A marker cut waits between its edits: closing then would leave it half done.
        texte = "Edition en cours, veuillez patienter";
    if (texte == nullptr)
        return;
    Cancel = 1;
    Vb::MsgBox(QString::fromUtf8(texte), Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground,
               Caption());
}

void Frm_Main_Editor::closeEvent(QCloseEvent* event)
{
    // The user's close box, or the program's own unload (the shutdown closes every window).
    const int mode = PbBQuitterApplication || PbBQuitterDemande ? 1 : 0;
    int cancel = 0;
    Form_QueryUnload(cancel, mode);
    event->ignore();
    if (cancel == 0)
        Decharger();
}

void Frm_Main_Editor::Form_Unload()
{
    const QString sTag = Tag("Form_Unload");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) == 0)
            Lib_Public::PositionFeuilleSauvegarde(this);
    });
    err.Pas(15, [&] {
        TimerHighRes->stop();
        TimerPlaybackPos->stop();
        TimerReload->stop();
        TimerMenuEnabler->stop();
    });
    err.Pas(20, [&] { Signaler(ActiveSoundEditor1->CloseSound(), QStringLiteral("CloseSound"), sTag); });
    // The editor's dialogs and its hidden options window go with it.
    err.Pas(30, [&] {
        QList<QPointer<QWidget>> fenetres;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->objectName().startsWith(QStringLiteral("FrmEditor"), Qt::CaseInsensitive))
                fenetres.append(w);
        // Last loaded first; a window already gone with another is skipped.
        for (auto it = fenetres.crbegin(); it != fenetres.crend(); ++it) {
            QWidget* w = it->data();
            if (w == nullptr)
                continue;
            if (w->objectName().compare(QStringLiteral("FrmEditorSetup"), Qt::CaseInsensitive) == 0)
                FrmEditorSetup::Decharger();
            else
                delete w;
        }
    });
    PbBFrmMainEditorOuverte = false;
    PbBEditeurEditionEnCours = false;
    // No reload follows an unload: a delete or undo still pending must not reach the next sound.
    PbBEditeurCoupeEnCours = false;
    PbBEditeurUndoEnCours = false;
}
