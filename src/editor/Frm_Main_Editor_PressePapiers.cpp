// The editor's clipboard commands: copy and cut a range of the sound, and bring the clipboard's
// sound back as the sound, at its end, inserted at the selection or mixed over it.
//
// The pastes are loads of the layer: its loading events lock the window and, on success, start
// the reload. The insert paste waits for both, loading then analysis; its flags are cleared
// by the command itself when the load is refused or fails, since no analysis follows then.
#include <QAction>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "editor/Editeur_Interne.h"
#include "editor/Frm_Main_Editor.h"

using editeur_interne::Signaler;

namespace {

QString Tag(const char* procedure)
{
    return QStringLiteral("Frm_Main_Editor:") + QLatin1String(procedure);
}

const QString kTraceChargement = QStringLiteral("Editor: LoadSoundFromClipboard");

void PasDeSonCopie(const QString& sTitre)
{
    Vb::MsgBox(QStringLiteral("Il n'y a pas de son copié dans l'éditeur"),
               Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, sTitre);
}

}  // namespace

void Frm_Main_Editor::ConstruirePressePapiers()
{
    connect(mnuEditCopy, &QAction::triggered, this, &Frm_Main_Editor::mnuEditCopy_Click);
    connect(mnuEditCut, &QAction::triggered, this, &Frm_Main_Editor::mnuEditCut_Click);
    connect(mnuEditPaste, &QAction::triggered, this, &Frm_Main_Editor::mnuEditPaste_Click);
    connect(mnuEditPasteInsert, &QAction::triggered, this, &Frm_Main_Editor::mnuEditPasteInsert_Click);
    connect(mnuEditPasteMix, &QAction::triggered, this, &Frm_Main_Editor::mnuEditPasteMix_Click);
}

void Frm_Main_Editor::mnuEditCopy_Click()
{
    EditorSoundCopy();
}

void Frm_Main_Editor::mnuEditCut_Click()
{
    EditorSoundCut();
}

void Frm_Main_Editor::mnuEditPaste_Click()
{
    EditorSoundPaste();
}

void Frm_Main_Editor::mnuEditPasteInsert_Click()
{
    EditorSoundPasteInsert(-1);
}

void Frm_Main_Editor::EditorSoundCopy()
{
    const QString sTag = Tag("EditorSoundCopy");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    // A refusal of the clipboard is reported once; the command does not try again.
    err.Pas(20, [&] {
        int32_t existe = 0, debut = 0, fin = 0;
        const int32_t code = ActiveSoundEditor1->WaveformAnalyzer.GetSelection(existe, debut, fin);
        if (code != 0) {
            Signaler(code, QStringLiteral("GetSelection"), sTag);
            return;
        }
        if (existe != 0 && debut != fin)
            Signaler(ActiveSoundEditor1->CopyRangeToClipboard(debut, fin),
                     QStringLiteral("CopyRangeToClipboard"), sTag);
    });
    PbBCtrl = false;
}

void Frm_Main_Editor::EditorSoundCut()
{
    const QString sTag = Tag("EditorSoundCut");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    if (!GetDisplayRange(sTag))
        return;
    if (GetSelectionRange(sTag) && PvLSelectionExiste == 1 && PvLSelectionDebut != PvLSelectionFin) {
        EditorSoundCopy();
        // The delete runs whatever the copy gave (it says itself what a cursor alone cannot
        // delete).
        err.Pas(30, [&] { mnuEditDeleteSel_Click(); });
    }
    PbBCtrl = false;
}

void Frm_Main_Editor::EditorSoundPaste()
{
    const QString sTag = Tag("EditorSoundPaste");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    ActiveSoundEditor* c = ActiveSoundEditor1;
    err.Pas(20, [&] {
        // At the end of the sound in place; the sound itself in an empty editor.
        Signaler(c->SetLoadingMode(c->SoundDuration() > 0 ? 1 : 0), QStringLiteral("SetLoadingMode"), sTag);
    });
    err.Pas(30, [&] {
        if (!c->ClipboardSoundAvailable()) {
            PasDeSonCopie(Caption());
            return;
        }
        Lib_Public::TraceLogEncadre(-1, -1, -1, kTraceChargement);
        const int32_t code = c->LoadSoundFromClipboard();
        Signaler(code, QStringLiteral("LoadSoundFromClipboard"), sTag);
        if (code == 0)
            PvIMarqueurSelectionne = -1;
    });
    PbBCtrl = false;
}

void Frm_Main_Editor::EditorSoundPasteInsert(int32_t InsertPosition)
{
    const QString sTag = Tag("EditorSoundPasteInsert");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    ActiveSoundEditor* c = ActiveSoundEditor1;
    if (!GetDisplayRange(sTag) || !GetSelectionRange(sTag))
        return;
    int32_t position = InsertPosition == -1 ? PvLSelectionDebut : InsertPosition;
    err.Pas(40, [&] {
        // Without a selection the sound goes to the start, whatever the position asked.
        Signaler(c->SetInsertPos(PvLSelectionExiste == 1 ? position : 0), QStringLiteral("SetInsertPos"),
                 sTag);
    });
    err.Pas(50, [&] {
        // An empty editor answers -111: the clipboard's sound then becomes the sound.
        const int32_t code = c->SetLoadingMode(3);
        if (code != -111)
            Signaler(code, QStringLiteral("SetLoadingMode"), sTag);
    });
    bool disponible = false;
    err.Pas(60, [&] { disponible = c->ClipboardSoundAvailable(); });
    if (!disponible) {
        PasDeSonCopie(Caption());
        return;
    }
    Lib_Public::TraceLogEncadre(-1, -1, -1, kTraceChargement);
    PbBEditeurChargementEnCours = true;
    PbBEditeurAnalyseEnCours = true;
    PvLResultatChargement = -1;
    int32_t code = -100;
    err.Pas(90, [&] { code = c->LoadSoundFromClipboard(); });
    if (code != 0) {
        Signaler(code, QStringLiteral("LoadSoundFromClipboard"), sTag);
        PbBEditeurChargementEnCours = false;
        PbBEditeurAnalyseEnCours = false;
        return;
    }
    const QString marqueAvant = Panel(5);
    SetPanel(5, QStringLiteral("*"));
    PvIMarqueurSelectionne = -1;
    // A wait cut short by the unload or the shutdown leaves no flag of this command behind: the
    // load's events will not reach a window that is gone.
    auto abandonner = [] {
        PbBEditeurChargementEnCours = false;
        PbBEditeurAnalyseEnCours = false;
    };
    if (!AttendreTantQue([] { return PbBEditeurChargementEnCours; })) {
        abandonner();
        return;
    }
    if (PvLResultatChargement != 1) {
        // A failed load starts no analysis, and left the sound as it was.
        PbBEditeurAnalyseEnCours = false;
        SetPanel(5, marqueAvant);
        return;
    }
    if (!AttendreTantQue([] { return PbBEditeurAnalyseEnCours; })) {
        abandonner();
        return;
    }
    if (PvLSelectionExiste == 1) {
        err.Pas(120, [&] {
            Signaler(c->WaveformAnalyzer.SetSelection(1, position, position),
                     QStringLiteral("WaveformAnalyzer.SetSelection"), sTag);
        });
    }
}

void Frm_Main_Editor::mnuEditPasteMix_Click()
{
    const QString sTag = Tag("mnuEditPasteMix_Click");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    ActiveSoundEditor* c = ActiveSoundEditor1;
    if (!GetDisplayRange(sTag) || !GetSelectionRange(sTag))
        return;
    err.Pas(30, [&] {
        Signaler(c->SetMixingPos(PvLSelectionDebut, PvLSelectionFin), QStringLiteral("SetMixingPos"), sTag);
    });
    err.Pas(40, [&] { Signaler(c->SetLoadingMode(2), QStringLiteral("SetLoadingMode"), sTag); });
    bool disponible = false;
    err.Pas(50, [&] { disponible = c->ClipboardSoundAvailable(); });
    if (!disponible) {
        PasDeSonCopie(Caption());
        return;
    }
    Lib_Public::TraceLogEncadre(-1, -1, -1, kTraceChargement);
    int32_t code = -100;
    err.Pas(60, [&] { code = c->LoadSoundFromClipboard(); });
    if (code != 0) {
        Signaler(code, QStringLiteral("LoadSoundFromClipboard"), sTag);
        return;
    }
    SetPanel(5, QStringLiteral("*"));
    PvIMarqueurSelectionne = -1;
}
