// The edit commands of the editor window: undo, delete the selection (with its cursor and marker
// moves), keep only the selection, insert a silence and remove silences. Each asks the layer for
// one edit; its started, progress and done events and the reload after it do the rest.
//
// The undo and the delete wait for their edit with the window's events running. The done event
// (or, for an undo the layer ends through loading events, the loading done) clears the flag they
// wait on when no reload follows, and records the edit's result: the delete moves the cursor and
// the markers only after an edit that succeeded.
#include <algorithm>
#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "editor/Editeur_Interne.h"
#include "editor/FrmEditorSilence.h"
#include "editor/FrmEditorSilenceRemove.h"
#include "editor/Frm_Main_Editor.h"
#include "editor/Lib_Marqueurs.h"

using editeur_interne::Signaler;

namespace {

QString Tag(const char* procedure)
{
    return QStringLiteral("Frm_Main_Editor:") + QLatin1String(procedure);
}

void Trace(const QString& texte)
{
    Lib_Public::TraceLog(-1, -1, -1, texte);
}

void TraceEncadree(const QString& texte)
{
    Lib_Public::TraceLogEncadre(-1, -1, -1, texte, QStringLiteral("="));
}

// Length of the zones at the start and at the end of the sound that the silence cut works on.
constexpr int32_t kZoneSilenceMs = 5000;

}  // namespace

namespace editeur_interne {

int16_t AmplitudeSeuil(double dSeuilDb)
{
    const double a = std::pow(10.0, dSeuilDb / 20.0) * 32767.0;
    return static_cast<int16_t>(std::clamp(std::nearbyint(a), 0.0, 32767.0));
}

}  // namespace editeur_interne

void Frm_Main_Editor::ConstruireEdition()
{
    connect(mnuEditUndo, &QAction::triggered, this, &Frm_Main_Editor::mnuEditUndo_Click);
    connect(mnuEditDeleteSel, &QAction::triggered, this, &Frm_Main_Editor::mnuEditDeleteSel_Click);
    connect(mnuEditReduceToSel, &QAction::triggered, this, &Frm_Main_Editor::mnuEditReduceToSel_Click);
    connect(mnuZodidInsertSilence, &QAction::triggered, this, &Frm_Main_Editor::mnuZodidInsertSilence_Click);
    connect(mnuZodidRemoveSilence, &QAction::triggered, this, &Frm_Main_Editor::mnuZodidRemoveSilence_Click);
    for (int16_t i = 0; i < static_cast<int16_t>(ImageOperation.size()); ++i)
        connect(ImageOperation[static_cast<size_t>(i)], &QToolButton::clicked, this,
                [this, i] { ImageOperation_Click(i); });
}

bool Frm_Main_Editor::EditeurOccupe() const
{
    return PbBEditeurEditionEnCours || TimerReload->isActive() || PbBEditeurAnalyseEnCours;
}

bool Frm_Main_Editor::EditionTerminee(int nAvant) const
{
    // The done event may arm the reload; the edit counts as ended once that reload has run too,
    // so that the next request finds the layer idle and reads the new duration.
    return PvIEditionsTerminees != nAvant && !EditeurOccupe();
}

bool Frm_Main_Editor::AttendreFinEdition(int nAvant)
{
    return AttendreTantQue([this, nAvant] { return !EditionTerminee(nAvant); });
}

// ---- Undo ------------------------------------------------------------------------------------------------

void Frm_Main_Editor::mnuEditUndo_Click()
{
    const QString sTag = Tag("mnuEditUndo_Click");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    bool disponible = false;
    err.Pas(20, [&] { disponible = ActiveSoundEditor1->UndoAvailable(); });
    if (!disponible)
        return;
    if (GetSelectionRange(sTag)) {
        PvLSelectionUndoExiste = PvLSelectionExiste;
        PvLSelectionUndoDebut = PvLSelectionDebut;
        PvLSelectionUndoFin = PvLSelectionFin;
    }
    TraceEncadree(QStringLiteral("Editor: Undo: Start"));
    PbBEditeurUndoEnCours = true;
    int32_t code = -100;
    err.Pas(50, [&] { code = ActiveSoundEditor1->Undo(); });
    if (code != 0) {
        // Refused at once: no event will come to clear the flag.
        Signaler(code, QStringLiteral("Undo"), sTag);
        PbBEditeurUndoEnCours = false;
    } else {
        AttendreTantQue([] { return PbBEditeurUndoEnCours; });
    }
    TraceEncadree(QStringLiteral("Editor: Undo: End"));
    PbBCtrl = false;
}

// ---- Delete the selection, keep only the selection
// -----------------------------------------------------------

void Frm_Main_Editor::mnuEditDeleteSel_Click()
{
    const QString sTag = Tag("mnuEditDeleteSel_Click");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    if (!GetSelectionRange(sTag) || PvLSelectionExiste != 1)
        return;
    const int32_t B = PvLSelectionDebut;
    const int32_t E = PvLSelectionFin;
    if (!((B != 0 && E != -1) || (B == 0 && E > 0))) {
        Vb::MsgBox(QStringLiteral("Vous devez faire une sélection de son pour pouvoir la supprimer"),
                   Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Caption());
        return;
    }
    TraceEncadree(QStringLiteral("Editor: Cut: Start: From ") + QString::number(B) + QStringLiteral(" to ") +
                  QString::number(E) + QStringLiteral(" ms"));
    err.Pas(50, [&] { Lib_Public::AfficherFrmMsg(-1, sTag); });
    const int32_t L = std::abs(E - B);
    Trace(QStringLiteral("Editor: Cut: Before: DeleteRange"));
    const int avant = PvIEditionsTerminees;
    int32_t code = -100;
    err.Pas(60, [&] { code = ActiveSoundEditor1->DeleteRange(B, E); });
    if (code != 0) {
        Signaler(code, QStringLiteral("DeleteRange"), sTag);
        err.Pas(70, [&] { Lib_Public::AfficherFrmMsg(0, sTag); });
        TraceEncadree(QStringLiteral("Editor: Cut: End"));
        return;
    }
    // Raised before anything lets the events run, so that the done event finds it.
    PbBEditeurCoupeEnCours = true;
    err.Pas(80, [&] { Lib_Public::AfficherFrmMsg(-1, sTag); });
    if (!AttendreTantQue([] { return PbBEditeurCoupeEnCours; }))
        return;
    err.Pas(90, [&] { Lib_Public::AfficherFrmMsg(0, sTag); });
    // A delete that failed (or ended without an edit done) changed nothing: no mark, no cursor
    // move, the markers stay.
    if (PvIEditionsTerminees != avant && PvLResultatDerniereEdition == 1) {
        SetPanel(5, QStringLiteral("*"));
        ActiveSoundEditor* c = ActiveSoundEditor1;
        // A delete of the whole sound leaves nowhere to put the cursor.
        err.Pas(100, [&] {
            if (c->SoundDuration() > 0)
                Signaler(c->WaveformAnalyzer.SetSelection(1, B, B),
                         QStringLiteral("WaveformAnalyzer.SetSelection"), sTag);
        });
        err.Pas(110, [&] {
            const int n = ListeMarqueurs[1]->count();
            for (int i = 0; i < n; ++i) {
                int32_t mb = 0, me = 0;
                Lib_Marqueurs::LireDonneesMarqueur(ListeMarqueurs[1]->item(i)->text(), mb, me);
                if (mb <= E)
                    continue;
                mb -= L;
                me -= L;
                Lib_Public::CheckValiditeValeurMin(mb, 0);
                Lib_Public::CheckValiditeValeurMin(me, 0);
                ListeMarqueurs[0]->item(i)->setText(Lib_Marqueurs::TexteMarqueur(mb, me));
                ListeMarqueurs[1]->item(i)->setText(Lib_Marqueurs::DonneesMarqueur(mb, me));
            }
        });
        for (int16_t n = 1; n <= PbINbMarqueurs; n = static_cast<int16_t>(n + 2)) {
            err.Pas(120, [&] {
                int32_t x = c->WaveformAnalyzer.VerticalLineGetPosition(n);
                if (x <= E)
                    return;
                x -= L;
                Lib_Public::CheckValiditeValeurMin(x, 0);
                Signaler(c->WaveformAnalyzer.VerticalLineSetPosition(n, x),
                         QStringLiteral("VerticalLineSetPosition"), sTag);
                const auto fin = static_cast<int16_t>(n + 1);
                int32_t y = c->WaveformAnalyzer.VerticalLineGetPosition(fin) - L;
                Lib_Public::CheckValiditeValeurMin(y, 0);
                Signaler(c->WaveformAnalyzer.VerticalLineSetPosition(fin, y),
                         QStringLiteral("VerticalLineSetPosition"), sTag);
            });
        }
    }
    TraceEncadree(QStringLiteral("Editor: Cut: End"));
}

void Frm_Main_Editor::mnuEditReduceToSel_Click()
{
    const QString sTag = Tag("mnuEditReduceToSel_Click");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    if (!GetDisplayRange(sTag) || !GetSelectionRange(sTag) || PvLSelectionExiste != 1)
        return;
    ActiveSoundEditor* c = ActiveSoundEditor1;
    err.Pas(40, [&] { c->WaveformAnalyzer.SetSelection(0, 0, 0); });
    // With a cursor (end -1) the sound from the cursor to its end remains.
    err.Pas(50, [&] {
        Signaler(c->ReduceToRange(PvLSelectionDebut, PvLSelectionFin), QStringLiteral("ReduceToRange"), sTag);
    });
}

// ---- Silences --------------------------------------------------------------------------------------------

void Frm_Main_Editor::mnuZodidInsertSilence_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuZodidInsertSilence_Click"));
    int32_t longueur = -1;
    PbBEditeurDialogueOuvert = true;
    err.Pas(10, [&] {
        FrmEditorSilence::Afficher();
        longueur = FrmEditorSilence::PbLSilenceLengthInMs;
    });
    PbBEditeurDialogueOuvert = false;
    if (longueur == -1)
        return;
    InsererSilence(longueur);
}

void Frm_Main_Editor::InsererSilence(int32_t nLongueur)
{
    const QString sTag = Tag("mnuZodidInsertSilence_Click");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = ActiveSoundEditor1;
    int32_t existe = 0, debut = 0, fin = 0;
    err.Pas(30, [&] { c->WaveformAnalyzer.GetSelection(existe, debut, fin); });
    err.Pas(40, [&] { c->WaveformAnalyzer.SetSelection(0, 0, 0); });
    err.Pas(50, [&] {
        Signaler(c->InsertSilence(existe == 1 ? debut : 0, nLongueur), QStringLiteral("InsertSilence"), sTag);
    });
}

void Frm_Main_Editor::mnuZodidRemoveSilence_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuZodidRemoveSilence_Click"));
    bool annule = true;
    double seuil = 0;
    int32_t longueurMin = 0;
    std::array<bool, 3> portions{};
    PbBEditeurDialogueOuvert = true;
    err.Pas(10, [&] {
        FrmEditorSilenceRemove::Afficher();
        annule = FrmEditorSilenceRemove::PbIUserResponse == 2;
        seuil = FrmEditorSilenceRemove::PbSgSilenceThreshold;
        longueurMin = FrmEditorSilenceRemove::PbLSilenceMinLengthInMs;
        // "Ok" only hides the dialog: its boxes are read as the user left them.
        if (FrmEditorSilenceRemove* d = FrmEditorSilenceRemove::Charge())
            for (size_t i = 0; i < portions.size(); ++i)
                portions[i] = d->CheckPortion[i]->isChecked();
    });
    PbBEditeurDialogueOuvert = false;
    if (annule)
        return;
    RetirerSilences(seuil, longueurMin, portions[0], portions[1], portions[2]);
}

void Frm_Main_Editor::RetirerSilences(double dSeuilDb,
                                      int32_t nLongueurMin,
                                      bool bDebut,
                                      bool bMilieu,
                                      bool bFin)
{
    const QString sTag = Tag("mnuZodidRemoveSilence_Click");
    Lib_Public::GestionErreur err(sTag);
    if (dSeuilDb > 0)
        return;
    const int16_t amplitude = editeur_interne::AmplitudeSeuil(dSeuilDb);
    if (bMilieu) {
        int32_t debut = 0, fin = -1;
        GetSelectedRange(debut, fin);
        err.Pas(50, [&] {
            Signaler(ActiveSoundEditor1->RemoveSilence(debut, fin, amplitude, nLongueurMin),
                     QStringLiteral("RemoveSilence"), sTag);
        });
        return;
    }
    RetirerSilencesAuxBords(bDebut, bFin, amplitude, nLongueurMin, sTag);
}

bool Frm_Main_Editor::RetirerSilencesAuxBords(bool bDebut,
                                              bool bFin,
                                              int16_t nAmplitude,
                                              int32_t nLongueurMin,
                                              const QString& sTag)
{
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = ActiveSoundEditor1;
    auto retirer = [&](int32_t debut, int32_t fin) {
        int32_t code = -100;
        err.Pas(60, [&] { code = c->RemoveSilence(debut, fin, nAmplitude, nLongueurMin); });
        Signaler(code, QStringLiteral("RemoveSilence"), sTag);
        return code == 0;
    };
    if (bDebut) {
        const int avant = PvIEditionsTerminees;
        int32_t duree = 0;
        err.Pas(50, [&] { duree = c->SoundDuration(); });
        if (!retirer(0, std::min(kZoneSilenceMs, duree)))
            return false;
        // The end zone is taken from the sound the first cut leaves.
        if (bFin && !AttendreFinEdition(avant))
            return false;
    }
    if (bFin) {
        int32_t duree = 0;
        err.Pas(70, [&] { duree = c->SoundDuration(); });
        if (!retirer(std::max(duree - kZoneSilenceMs, 0), duree))
            return false;
    }
    return true;
}
