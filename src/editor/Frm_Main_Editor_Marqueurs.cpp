// The window's side of the markers: the bounds of a dragged marker line (never past its
// neighbours), the drag events, and the selection change that clamps a picked line, refreshes the
// selection read-outs and, in marker edit mode, moves the chosen marker to the selection.
#include <QLabel>
#include <QListWidget>

#include "common/Lib_Public.h"
#include "editor/Editeur_Interne.h"
#include "editor/Frm_Main_Editor.h"
#include "editor/Lib_Marqueurs.h"
#include "engine/Lib_DirectX.h"

using editeur_interne::Signaler;

namespace {

// Rewrites marker row r in both lists at its place.
void ReecrireLigne(Frm_Main_Editor* f, int r, int32_t debut, int32_t fin)
{
    // takeItem hands ownership of the item to the caller, hence the delete. The old item has to
    // leave before the new one goes in, since inserting first at r would push it to r + 1. Both
    // lists are rewritten at the same r because a row number is used to address the same marker in
    // either of them.
    delete f->ListeMarqueurs[0]->takeItem(r);
    delete f->ListeMarqueurs[1]->takeItem(r);
    f->ListeMarqueurs[0]->insertItem(r, Lib_Marqueurs::TexteMarqueur(debut, fin));
    f->ListeMarqueurs[1]->insertItem(r, Lib_Marqueurs::DonneesMarqueur(debut, fin));
}

}  // namespace

QString Frm_Main_Editor::TexteTemps(int32_t nPosition) const
{
    return ActiveSoundEditor1->FormatTime(nPosition, 1, 1);
}

// Scans the other marker lines for the nearest one on each side of nPosition, starting from the
// whole sound as the range. With lines at 1000, 4000 and 9000 in a sound of 10000, dragging the
// second from 4000 gives the bounds 1000 and 9000. A line exactly at nPosition counts as an upper
// bound.
void Frm_Main_Editor::DetermineMinMaxMoveMarqueur(int16_t nIdLigne, int32_t nPosition)
{
    Lib_Public::GestionErreur err(QStringLiteral("Frm_Main_Editor:DetermineMinMaxMoveMarqueur"));
    err.Pas(10, [&] {
        PbLMarqueurMin = 0;
        PbLMarqueurMax = ActiveSoundEditor1->SoundDuration();
        for (int16_t i = 1; i <= PbINbMarqueurs; ++i) {
            if (i == nIdLigne)
                continue;
            const int32_t p = ActiveSoundEditor1->WaveformAnalyzer.VerticalLineGetPosition(i);
            // A negative position means there is no usable line under this number; kept, it would
            // pass for a left neighbour.
            if (p < 0)
                continue;
            if (p < nPosition) {
                if (p > PbLMarqueurMin)
                    PbLMarqueurMin = p;
            } else if (p < PbLMarqueurMax) {
                PbLMarqueurMax = p;
            }
        }
    });
}

// Prepares the whole drag: it finds the list row and the edge that the line stands for, then sets
// the bounds that the moving event clamps to. The row is found by position, so the list data must
// agree with the lines on the waveform.
void Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerLineMoveBegin(int16_t nLigne, int32_t nPosition)
{
    Lib_Public::GestionErreur err(
        QStringLiteral("Frm_Main_Editor:ActiveSoundEditor1_WaveAnalyzerLineMoveBegin"));
    // Cleared first, so that a line matching no row leaves -1 and the end of the drag rewrites
    // nothing.
    PvINoMarqueurDeplace = -1;
    err.Pas(10, [&] {
        const int32_t q = nLigne >= 1 && nLigne <= PbINbMarqueurs
                              ? ActiveSoundEditor1->WaveformAnalyzer.VerticalLineGetPosition(nLigne)
                              : -1;
        // This return leaves only the step: the bounds are still computed below.
        if (q < 0)
            return;
        for (int r = 0; r < ListeMarqueurs[1]->count(); ++r) {
            int32_t debut = 0, fin = 0;
            Lib_Marqueurs::LireDonneesMarqueur(ListeMarqueurs[1]->item(r)->text(), debut, fin);
            if (debut == q || fin == q) {
                PvINoMarqueurDeplace = static_cast<int16_t>(r);
                // When both edges of the marker lie at q, the begin is the one that moves.
                PvBDebutMarqueurDeplace = debut == q;
                return;
            }
        }
    });
    DetermineMinMaxMoveMarqueur(nLigne, nPosition);
}

void Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerLineMoving(int16_t nLigne,
                                                                int32_t nPosition,
                                                                int32_t nEtat)
{
    const QString sTag = QStringLiteral("Frm_Main_Editor:ActiveSoundEditor1_WaveAnalyzerLineMoving");
    Lib_Public::GestionErreur err(sTag);
    if (nEtat != 0)
        return;
    // Only a position outside the bounds is corrected: with bounds 1000 and 9000, a line dragged
    // to 9500 is put back at 9000.
    err.Pas(10, [&] {
        if (nPosition < PbLMarqueurMin)
            Signaler(ActiveSoundEditor1->WaveformAnalyzer.VerticalLineSetPosition(nLigne, PbLMarqueurMin),
                     QStringLiteral("VerticalLineSetPosition"), sTag);
        else if (nPosition > PbLMarqueurMax)
            Signaler(ActiveSoundEditor1->WaveformAnalyzer.VerticalLineSetPosition(nLigne, PbLMarqueurMax),
                     QStringLiteral("VerticalLineSetPosition"), sTag);
    });
}

// Stores the final position in the row and edge noted when the drag began; the other edge is read
// back from the row and kept.
void Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerLineMoveEnd(int16_t, int32_t nPosition)
{
    Lib_Public::GestionErreur err(
        QStringLiteral("Frm_Main_Editor:ActiveSoundEditor1_WaveAnalyzerLineMoveEnd"));
    if (PvINoMarqueurDeplace < 0)
        return;
    err.Pas(10, [&] {
        const int r = PvINoMarqueurDeplace;
        QListWidgetItem* donnees = ListeMarqueurs[1]->item(r);
        if (donnees == nullptr)
            return;
        int32_t debut = 0, fin = 0;
        Lib_Marqueurs::LireDonneesMarqueur(donnees->text(), debut, fin);
        if (PvBDebutMarqueurDeplace)
            debut = nPosition;
        else
            fin = nPosition;
        ReecrireLigne(this, r, debut, fin);
    });
}

void Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerSelectionChange(int32_t nExiste,
                                                                     int32_t nDebut,
                                                                     int32_t nFin)
{
    const QString sTag = QStringLiteral("Frm_Main_Editor:ActiveSoundEditor1_WaveAnalyzerSelectionChange");
    Lib_Public::GestionErreur err(sTag);
    auto& wa = ActiveSoundEditor1->WaveformAnalyzer;
    err.Pas(10, [&] {
        // Without a picked line the selection is left as it came, and the later steps still run.
        if (PvIidLigneMarqueur < 0)
            return;
        // At most one edge per event, the begin first: the picked line follows the clamped edge.
        int32_t cible = 0;
        // The parameters themselves are changed, so the read-outs and the marker update below work
        // with the clamped values. With a lower bound of 1000, a selection 500 to 4000 becomes
        // 1000 to 4000 and the picked line goes to 1000.
        if (nDebut < PbLMarqueurMin) {
            nDebut = PbLMarqueurMin;
            cible = nDebut;
        } else if (nFin > PbLMarqueurMax) {
            nFin = PbLMarqueurMax;
            cible = nFin;
        } else {
            return;
        }
        const int32_t code = wa.VerticalLineSetPosition(PvIidLigneMarqueur, cible);
        if (code != 0) {
            Signaler(code, QStringLiteral("VerticalLineSetPosition"), sTag);
            return;
        }
        Signaler(wa.SetSelection(1, nDebut, nFin), QStringLiteral("SetSelection"), sTag);
    });
    err.Pas(20, [&] {
        if (nExiste == 1) {
            LabelSelectionBegin->setText(TexteTemps(nDebut));
            LabelSelectionEnd->setText(TexteTemps(nFin));
            LabelSelectionDuration->setText(TexteTemps(nFin - nDebut));
        } else {
            for (QLabel* l : {LabelSelectionBegin, LabelSelectionEnd, LabelSelectionDuration})
                l->setText(QStringLiteral("00:00:00.000"));
            LabelPosition->setText(Lib_Public::Tps2MinSecCen(0, 3, QString()));
        }
    });
    err.Pas(30, [&] {
        if (!PvBEditionMarqueur || PvIMarqueurSelectionne < 0)
            return;
        QListWidgetItem* donnees = ListeMarqueurs[1]->item(PvIMarqueurSelectionne);
        if (donnees == nullptr)
            return;
        // The row's old bounds are the only key to its two lines, so they are read before the row
        // is rewritten.
        int32_t sb = 0, se = 0;
        Lib_Marqueurs::LireDonneesMarqueur(donnees->text(), sb, se);
        bool vuDebut = false, vuFin = false;
        // For a marker 2000 to 5000 and a selection 2500 to 6000, the line at 2000 goes to 2500
        // and the one at 5000 to 6000.
        for (int16_t i = 1; i <= PbINbMarqueurs; ++i) {
            const int32_t p = wa.VerticalLineGetPosition(i);
            if (p == sb) {
                wa.VerticalLineSetPosition(i, nDebut);
                vuDebut = true;
            }
            if (p == se) {
                wa.VerticalLineSetPosition(i, nFin);
                vuFin = true;
            }
            if (vuDebut && vuFin)
                break;
        }
        // The row takes the new bounds after the lines have moved, so the next selection change
        // can find them again by position.
        ReecrireLigne(this, PvIMarqueurSelectionne, nDebut, nFin);
    });
}
