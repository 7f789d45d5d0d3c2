// Ranges read from the waveform view (the conventions every edit command relies on: an end of -1
// is the end of the sound; no selection gives 0 and -1, a cursor at b gives b and -1), the
// scrolling strip under the waveform, and the waveform's mouse actions.
#include <cmath>
#include <cstdlib>

#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "editor/Editeur_Interne.h"
#include "editor/Frm_Main_Editor.h"
#include "editor/Lib_Marqueurs.h"
#include "engine/Lib_DirectX.h"

using editeur_interne::Signaler;

namespace {

// Brings the layer's raw answer to the range convention. No selection gives 0 and -1, a cursor at
// 1200/1200 gives 1200 and -1, and a real span such as 500/900 is left as it is. The flag comes by
// value, so the caller still holds the layer's own answer afterwards.
void Normaliser(int32_t existe, int32_t& debut, int32_t& fin)
{
    if (existe == 0) {
        debut = 0;
        fin = -1;
    }
    // This also runs after the branch above, where 0 and -1 differ, so the whole-sound range
    // passes through unchanged.
    if (debut == fin)
        fin = -1;
}

// Mouse action codes of the waveform view.
enum ActionSouris : int32_t {
    kChoixLigne = 0,
    kPositionner = 2,
    kDoubleClic = 3,
    kFinSelection = 6,
    kZoomAvant = 9,
    kZoomArriere = 10,
};

// A bit to mask, not a value to compare: nTouches may carry other bits, and 12 & 8 still counts as
// Ctrl.
constexpr int32_t kToucheCtrl = 8;

}  // namespace

// Reads the selection straight into the caller's variables and keeps no copy in the members,
// unlike GetSelectionRange. The edit commands set them to 0 and -1 beforehand, which means the
// whole sound.
void Frm_Main_Editor::GetSelectedRange(int32_t& begin, int32_t& end)
{
    const QString sTag = QStringLiteral("Frm_Main_Editor:GetSelectedRange");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        int32_t existe = 0;
        const int32_t code = ActiveSoundEditor1->WaveformAnalyzer.GetSelection(existe, begin, end);
        if (code != 0) {
            Signaler(code, QStringLiteral("GetSelection"), sTag);
            return;
        }
        Normaliser(existe, begin, end);
    });
}

// Same reading as GetSelectedRange, but the result goes to the PvLSelection members. The values
// stay in locals until the layer has accepted the request, so a refusal returns false and leaves
// the previous selection in the members.
bool Frm_Main_Editor::GetSelectionRange(const QString& sTagAppelant)
{
    const QString sTag = QStringLiteral("Frm_Main_Editor:GetSelectionRange");
    Lib_Public::GestionErreur err(sTag);
    bool ok = false;
    err.Pas(10, [&] {
        int32_t existe = 0, debut = 0, fin = 0;
        const int32_t code = ActiveSoundEditor1->WaveformAnalyzer.GetSelection(existe, debut, fin);
        if (code != 0) {
            Signaler(code, QStringLiteral("GetSelection"), sTag);
            return;
        }
        Normaliser(existe, debut, fin);
        // The flag is stored as the layer gave it, not normalised: a cursor at 1200 is kept as 1,
        // 1200 and -1. Look at the end as well to tell a cursor from a span.
        PvLSelectionExiste = existe;
        PvLSelectionDebut = debut;
        PvLSelectionFin = fin;
        Lib_Public::TraceLog(-1, -1, -1,
                             QStringLiteral("Editor: SelectionPositions: ") + QString::number(debut) +
                                 QStringLiteral(" / ") + QString::number(fin) + QStringLiteral(" ms |Sub: ") +
                                 sTagAppelant);
        ok = true;
    });
    return ok;
}

// Returns false when the layer refuses, after reporting it; the display members then keep their
// earlier values.
bool Frm_Main_Editor::GetDisplayRange(const QString& sTagAppelant)
{
    const QString sTag = QStringLiteral("Frm_Main_Editor:GetDisplayRange");
    Lib_Public::GestionErreur err(sTag);
    bool ok = false;
    err.Pas(10, [&] {
        int32_t debut = 0, fin = 0;
        const int32_t code = ActiveSoundEditor1->WaveformAnalyzer.GetDisplayRange(debut, fin);
        if (code != 0) {
            Signaler(code, QStringLiteral("GetDisplayRange"), sTag);
            return;
        }
        ok = true;
        if (debut != 0 && fin != 0) {
            PvLAffichageDebut = debut;
            PvLAffichageFin = fin;
            Lib_Public::TraceLog(-1, -1, -1,
                                 QStringLiteral("Editor: DisplayPositions: ") + QString::number(debut) +
                                     QStringLiteral(" / ") + QString::number(fin) +
                                     QStringLiteral(" ms |Sub: ") + sTagAppelant);
        }
    });
    return ok;
}

// Redraws the strip as a window of PvLDureeDefilement milliseconds centred on the playback
// position, so the sound slides under a fixed play head.
void Frm_Main_Editor::DrawScrollingWaveform()
{
    const QString sTag = QStringLiteral("Frm_Main_Editor:DrawScrollingWaveform");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        ActiveSoundEditor* c = ActiveSoundEditor1;
        // With status 0 the strip is only refreshed; the position is not read and the window
        // members keep their last values.
        if (c->GetPlayerStatus() == 0) {
            PictureWaveformScroll->Refresh();
            return;
        }
        const int32_t p = c->PlaybackPosition();
        const double demi = static_cast<double>(PvLDureeDefilement) / 2.0;
        // With a position of 10000 and a duration of 5000 the window is 7500 to 12500. Near the
        // start the lower bound goes negative: position 1000 gives -1500 to 3500, which keeps the
        // play head in the middle.
        PvLScrollDebut = static_cast<int32_t>(std::nearbyint(p - demi));
        PvLScrollFin = static_cast<int32_t>(std::nearbyint(p + demi));
        QImage& image = PictureWaveformScroll->Image();
        const int largeur = image.width();
        const int hauteur = image.height();
        int32_t code = 0;
        {
            // The inner braces end the painter, which releases the image before the widget is
            // asked to repaint from it.
            QPainter peintre(&image);
            code = c->WaveformAnalyzer.BitmapViewDrawToHdc(peintre, 0, 0, largeur, hauteur, 3, 1, 1,
                                                           PvLScrollDebut, PvLScrollFin);
            // Code -110 is accepted like 0: the play head is still drawn and nothing is reported
            // further down.
            if (code == 0 || code == -110) {
                // The play head: a yellow line down the middle of the strip.
                peintre.setPen(QPen(QColor(255, 255, 0), 1));
                // Halves go to the even pixel: a width of 401 gives 200.5, hence x = 200.
                const int x = static_cast<int>(std::nearbyint(largeur / 2.0));
                peintre.drawLine(x, 0, x, hauteur);
            }
        }
        PictureWaveformScroll->update();
        if (code != 0 && code != -110)
            Signaler(code, QStringLiteral("BitmapViewDrawToHdc"), sTag);
    });
}

// Acts on the waveform's mouse actions. The guards run first, in order: an edit under way answers
// with a message, then a negative position or a sound without duration is dropped silently, so the
// cases below can rely on a position of at least 0 and a positive duration.
void Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerMouseNotification(int32_t nAction,
                                                                       int32_t nTouches,
                                                                       int32_t,
                                                                       int32_t,
                                                                       int32_t,
                                                                       int32_t nPosition)
{
    const QString sTag = QStringLiteral("Frm_Main_Editor:ActiveSoundEditor1_WaveAnalyzerMouseNotification");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    if (nPosition < 0)
        return;
    ActiveSoundEditor* c = ActiveSoundEditor1;
    int32_t duree = 0;
    err.Pas(10, [&] { duree = c->SoundDuration(); });
    if (duree <= 0)
        return;
    const bool ctrl = (nTouches & kToucheCtrl) != 0;
    // Moves the cursor, the player and the strip together. The result tells the double click
    // whether it may go on to start playback.
    auto positionner = [&]() {
        PvLPositionCurseur = nPosition;
        const int32_t code = c->SeekSound(PvLPositionCurseur, 0);
        if (code != 0) {
            Signaler(code, QStringLiteral("SeekSound"), sTag);
            return false;
        }
        DrawScrollingWaveform();
        LabelPosition->setText(Lib_Public::Tps2MinSecCen(PvLPositionCurseur, 3, QString()));
        return true;
    };
    err.Pas(20, [&] {
        switch (nAction) {
            case kChoixLigne: {
                // The limits open to the whole sound before a line is looked for, so they stay 0
                // and the duration if none is close enough.
                PbLMarqueurMin = 0;
                PbLMarqueurMax = duree;
                // Moving a marker takes both a marker already selected and Ctrl held; otherwise
                // the click drops the marker selection and the case ends.
                PvBEditionMarqueur = PvIMarqueurSelectionne >= 0 ? ctrl : false;
                if (!PvBEditionMarqueur) {
                    PvIMarqueurSelectionne = -1;
                    return;
                }
                // -1 means no line found yet; the loop below widens its tolerance only while this
                // stays negative.
                PvIidLigneMarqueur = -1;
                // The nearest line wins: tolerances widen by 100 ms steps up to 500 ms.
                for (int32_t t = 100; t <= 500 && PvIidLigneMarqueur < 0; t += 100) {
                    for (int16_t ligne = 1; ligne <= PbINbMarqueurs; ++ligne) {
                        const int32_t q = c->WaveformAnalyzer.VerticalLineGetPosition(ligne);
                        // A negative position is skipped. The comparison is strict, so a line
                        // exactly 500 ms away is not caught even by the last pass.
                        if (q >= 0 && std::abs(q - nPosition) < t) {
                            PvIidLigneMarqueur = ligne;
                            DetermineMinMaxMoveMarqueur(ligne, nPosition);
                            break;
                        }
                    }
                }
                break;
            }
            case kPositionner:
                positionner();
                break;
            case kDoubleClic: {
                Lib_Public::TraceLog(-1, -1, -1,
                                     QStringLiteral("MOUSE_ACTION_LEFT_DBLCLICK: ") +
                                         QString::number(nPosition) + QStringLiteral(" ms"));
                // Playback is stopped before the seek, then started again from the new position by
                // the button below.
                const int32_t statut = c->GetPlayerStatus();
                if (statut == 1 || statut == 2) {
                    const int32_t code = c->StopSound();
                    if (code != 0 && code != -100 && code != -1)
                        Signaler(code, QStringLiteral("StopSound"), sTag);
                }
                // After a refused seek, already reported, playback must not start from another
                // place.
                if (!positionner())
                    return;
                // In Qt setChecked does not emit clicked, so the handler is called by hand on the
                // next line.
                SftButtonMagneto[0]->setChecked(true);
                SftButtonMagneto_Click(0);
                break;
            }
            case kFinSelection: {
                int32_t existe = 0, debut = 0, fin = 0;
                c->WaveformAnalyzer.GetSelection(existe, debut, fin);
                // A span of no length counts as no selection, so a plain click at 1200 is set
                // again as a cursor, 1200 to 1200.
                if (existe == 1 && debut == fin)
                    existe = 0;
                if (existe != 1)
                    Signaler(c->WaveformAnalyzer.SetSelection(1, debut, debut),
                             QStringLiteral("WaveformAnalyzer.SetSelection"), sTag);
                // Ctrl comes last so that it clears whatever is there, including the cursor just
                // placed.
                if (ctrl)
                    c->WaveformAnalyzer.SetSelection(0, 0, 0);
                break;
            }
            case kZoomAvant:
                c->WaveformAnalyzer.ZoomIn();
                break;
            case kZoomArriere:
                c->WaveformAnalyzer.ZoomOut();
                break;
            default:
                break;
        }
    });
}
