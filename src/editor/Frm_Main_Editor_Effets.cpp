// The effects of the menu "Effet&s": each item is a handler that shows its dialog (modal, owned by
// the editor window) and reads its answer, and a function that takes the dialog's values, the
// range to process (the selection; 0 and -1 without one; from a cursor to the end) and asks the
// layer's effects object for the edit. The edit's events, its failure report, the modified mark
// of a successful edit and the reload are the edit protocol's. A request the layer refuses at once
// is reported under the member's label.
#include <cmath>
#include <optional>

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>

#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "editor/DialogueEditeur.h"
#include "editor/Editeur_Interne.h"
#include "editor/FrmEditorDeClick.h"
#include "editor/FrmEditorDeHiss.h"
#include "editor/FrmEditorEqualizer.h"
#include "editor/FrmEditorFilters.h"
#include "editor/FrmEditorNormalize.h"
#include "editor/FrmEditorPitch.h"
#include "editor/FrmEditorTempoRate.h"
#include "editor/FrmEditorVocalRemoval.h"
#include "editor/FrmEditorVolume.h"
#include "editor/FrmEditorWavesReverb.h"
#include "editor/Frm_Main_Editor.h"

using editeur_interne::Signaler;

namespace {

// Builds the procedure name that reports carry: Tag("ApplyFilter") gives
// "Frm_Main_Editor:ApplyFilter". QLatin1String reads one character per byte, so the names passed
// here must stay plain ASCII or Latin-1.
QString Tag(const char* procedure)
{
    return QStringLiteral("Frm_Main_Editor:") + QLatin1String(procedure);
}

// The effects' labels in the reports, as the edit trace names them.
QString Libelle(const char* membre)
{
    // Tag says which procedure was running, this says which layer call answered:
    // Libelle("TempoApply") gives "Effects.TempoApply". The two go to Signaler together.
    return QStringLiteral("Effects.") + QLatin1String(membre);
}

// Values the layer is asked to leave to its own choice: the trailing value of the level effects,
// and the stretch the hiss removal learns the noise from.
constexpr int32_t kValeurFixe = 0;
// These two bounds go to DeNoiseFilterSetNoiseRange, not to the edit itself: AppliquerDeHiss sends
// them before it asks for the filter.
constexpr int32_t kBruitDebut = 0;
constexpr int32_t kBruitFin = 2000;

// A dialog's text as a single-precision number, in the user's number format or with a ".";
// nothing when the text is not a number (VB's "type mismatch", error 13).
std::optional<float> Nombre(const QString& texte)
{
    // Two readings are tried in turn on the trimmed text. With a comma as the user's decimal sign,
    // "1,5" passes the first, and "1.5" can still pass the second, which uses the C locale.
    const QString t = texte.trimmed();
    float v = 0.0f;
    bool ok = DialogueEditeur::LireDecimal(t, v);
    if (!ok)
        v = QLocale::c().toFloat(t, &ok);
    // The C locale reader also accepts words such as "inf" and "nan" and says ok. The finite test
    // turns them away here, so callers never get a value that breaks their comparisons or reaches
    // the layer as a non-number.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// One showing of a dialog: true when its answer is not "Abandonner".
template <class F>
bool Montrer(Lib_Public::GestionErreur& err, F&& montrer)
{
    // Starts as false so that a showing which breaks off before its answer is read counts as a
    // cancel: the caller then applies nothing instead of using values left from an earlier
    // showing.
    bool ok = false;
    // Step 10 belongs to the dialog. The apply functions take the same tag as their handler and
    // mostly number their own steps from 20 up, so a report's step tells on which side of the
    // dialog it arose.
    err.Pas(10, [&] { ok = montrer(); });
    return ok;
}

// Shared by the filter and the target normalisation, the two effects here that read their numbers
// from typed text. Both pass the window's caption as the title.
void MessageHorsLimites(const QString& sTitre)
{
    Vb::MsgBox(QStringLiteral("Paramètres hors des limites"),
               Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, sTitre);
}

}  // namespace

// ---- Level
// --------------------------------------------------------------------------------------------------

void Frm_Main_Editor::AppliquerAmplification(int32_t nCanaux, float fNiveau)
{
    // The tag is the menu handler's name, not this function's, so reports from the dialog and from
    // the edit appear under one procedure. The other functions below that take dialog values do
    // the same.
    const QString sTag = Tag("mnuEffectsApplyFlatVolume_Click");
    Lib_Public::GestionErreur err(sTag);
    // 0 and -1 stand for the whole sound, so the request is already valid before GetSelectedRange
    // puts the selection in. The same preset opens the other functions that work on a range.
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    err.Pas(20, [&] {
        // The layer's return value goes straight to Signaler, so an immediate refusal is reported
        // here. The outcome of an edit that does start comes later, through the edit events, and
        // nothing after this call may assume the sound has already changed.
        Signaler(ActiveSoundEditor1->Effects.VolumeFlatApply(debut, fin, nCanaux, fNiveau, kValeurFixe),
                 Libelle("VolumeFlatApply"), sTag);
    });
}

// Same path as the flat volume, but with a level for each end of the range: fInitial applies at
// its start and fFinal at its end. Swapping the two arguments would turn a fade-in into a
// fade-out.
void Frm_Main_Editor::AppliquerFondu(int32_t nCanaux, float fInitial, float fFinal)
{
    const QString sTag = Tag("mnuEffectsApplySlidingVolume_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    err.Pas(20, [&] {
        Signaler(ActiveSoundEditor1->Effects.VolumeSlidingApply(debut, fin, nCanaux, fInitial, fFinal,
                                                                kValeurFixe),
                 Libelle("VolumeSlidingApply"), sTag);
    });
}

// ---- Reverb and equaliser ---------------------------------------------------------------------------------

void Frm_Main_Editor::AppliquerReverbDirectX(float fInGain,
                                             float fReverbMix,
                                             float fReverbTime,
                                             float fHighFreqRTRatio)
{
    const QString sTag = Tag("mnuEffectsApplyWaveReverb_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    // DirectXApply takes an effect identifier and a parameter block. The block must be the one
    // that belongs to the identifier, so kEffectWavesReverb and WavesReverbParams have to change
    // together.
    soundeditor::WavesReverbParams reverb;
    reverb.fInGain = fInGain;
    reverb.fReverbMix = fReverbMix;
    reverb.fReverbTime = fReverbTime;
    reverb.fHighFreqRTRatio = fHighFreqRTRatio;
    err.Pas(20, [&] {
        Signaler(
            ActiveSoundEditor1->Effects.DirectXApply(debut, fin, soundeditor::kEffectWavesReverb, reverb),
            Libelle("DirectXApply"), sTag);
    });
}

// Takes no gains because the dialog has already placed them in the layer. The range is all that is
// left to pass, so this must run after the dialog was accepted, with the layer's band settings
// still as the dialog left them.
void Frm_Main_Editor::AppliquerEqualiseur()
{
    const QString sTag = Tag("mnuEffectsApplyEqualizer_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    err.Pas(20, [&] {
        Signaler(ActiveSoundEditor1->Effects.EqualizerApply(debut, fin), Libelle("EqualizerApply"), sTag);
    });
}

// ---- Tempo, rate, pitch, reverse
// ----------------------------------------------------------------------------

void Frm_Main_Editor::AppliquerTempo(float fPourcentage)
{
    const QString sTag = Tag("mnuEffectsApplyTempoChange_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    err.Pas(20, [&] {
        Signaler(ActiveSoundEditor1->Effects.TempoApply(debut, fin, fPourcentage), Libelle("TempoApply"),
                 sTag);
    });
}

// Twin of AppliquerTempo: both get their percentage from the same dialog field, and only the layer
// call differs. The handler must therefore pair this function with the dialog's rate mode, or a
// value chosen for one effect would be applied as the other.
void Frm_Main_Editor::AppliquerVitesse(float fPourcentage)
{
    const QString sTag = Tag("mnuEffectsApplyRateChange_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    err.Pas(20, [&] {
        Signaler(ActiveSoundEditor1->Effects.PlaybackRateApply(debut, fin, fPourcentage),
                 Libelle("PlaybackRateApply"), sTag);
    });
}

// The amount is in semitones, not a percentage as for tempo and rate: 12 is one octave up and -12
// one octave down.
void Frm_Main_Editor::AppliquerPitch(float fDemiTons)
{
    const QString sTag = Tag("mnuEffectsApplyPitchChange_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    err.Pas(20, [&] {
        Signaler(ActiveSoundEditor1->Effects.PitchApply(debut, fin, fDemiTons), Libelle("PitchApply"), sTag);
    });
}

// A menu handler with no dialog: a reversal has no settings, so the click itself makes the request
// and there is no step 10.
void Frm_Main_Editor::mnuEffectsApplyReverse_Click()
{
    const QString sTag = Tag("mnuEffectsApplyReverse_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    err.Pas(20, [&] {
        Signaler(ActiveSoundEditor1->Effects.ReverseApply(debut, fin), Libelle("ReverseApply"), sTag);
    });
}

// ---- Filters
// --------------------------------------------------------------------------------------------------

void Frm_Main_Editor::AppliquerFiltre(int32_t nNom,
                                      int32_t nType,
                                      const QString& sFrequence1,
                                      const QString& sFrequence2,
                                      const QString& sGain,
                                      const QString& sLargeur)
{
    const QString sTag = Tag("ApplyFilter");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    // All four texts are converted before anything is decided, whatever the filter type. One that
    // is not a number stops the whole request, even if the other three are good.
    const auto f1 = Nombre(sFrequence1);
    const auto f2 = Nombre(sFrequence2);
    const auto gain = Nombre(sGain);
    const auto largeur = Nombre(sLargeur);
    if (!f1 || !f2 || !gain || !largeur) {
        // A text that is not a number: reported, and no filter is applied.
        err.Etape(30);
        // Raised by hand, because Nombre returns an empty value instead of failing. No Pas
        // surrounds this check, so the step number is set just before, to give the report its
        // place.
        err.Signaler(13, QStringLiteral("Type mismatch"));
        return;
    }
    // Stays 0 if the step below fails before the layer answers. The function then leaves at the
    // next test and shows no second message for a failure that the step has handled.
    int16_t code = 0;
    err.Pas(40, [&] {
        code = static_cast<int16_t>(
            ActiveSoundEditor1->Effects.FilterApply(debut, fin, nNom, nType, *f1, *f2, *gain, *largeur));
    });
    if (code == 0)
        return;
    // A refused filter is announced twice on purpose: once in the report with its label, and once
    // in a box for the user. -3 gets the plain out-of-range text, while another code, say -5,
    // shows "Err: -5 à l'application du filtre".
    Signaler(code, Libelle("FilterApply"), sTag);
    if (code == -3)
        MessageHorsLimites(Caption());
    else
        Vb::MsgBox(
            QStringLiteral("Err: ") + QString::number(code) + QStringLiteral(" à l'application du filtre"),
            Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Caption());
}

// ---- Normalisation and DC offset
// -----------------------------------------------------------------------------

void Frm_Main_Editor::mnuEffectsApplyNormalizationToHighestPeak_Click()
{
    const QString sTag = Tag("mnuEffectsApplyNormalizationToHighestPeak_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    err.Pas(20, [&] {
        Signaler(ActiveSoundEditor1->Effects.NormalizationSimpleApply(debut, fin),
                 Libelle("NormalizationSimpleApply"), sTag);
    });
}

// Unlike AppliquerFiltre, a bad text here does not end the request by itself. It is reported and
// read as 0, and only the target is then checked. "abc" as sDessous gives a report at step 40 and
// the normalisation goes on with 0; "abc" as sCible gives one at step 30 and is then refused by
// the target test.
void Frm_Main_Editor::AppliquerNormalisationNiveau(const QString& sCible,
                                                   const QString& sDessous,
                                                   const QString& sDessus,
                                                   int32_t bRetirerDC)
{
    const QString sTag = Tag("mnuEffectsApplyNormalizationToTargetLevel_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    // Each text on its own: one that is not a number is reported and counts as 0.
    auto lire = [&](const QString& texte, int32_t etape) {
        // The step is a parameter so that each box has its own number in the reports: 30 for the
        // target, 40 for the level below, 50 for the level above.
        const auto v = Nombre(texte);
        if (!v) {
            err.Etape(etape);
            err.Signaler(13, QStringLiteral("Type mismatch"));
        }
        return v.value_or(0.0f);
    };
    const float cible = lire(sCible, 30);
    const float dessous = lire(sDessous, 40);
    const float dessus = lire(sDessus, 50);
    // Written as a negated "greater than" so that a value that cannot be compared would be refused
    // too, which "cible <= 0" would let through.
    if (!(cible > 0.0f)) {
        // A target of 0 or less (or none) would silence the range: refused.
        Signaler(soundeditor::ErrOutOfRange, Libelle("NormalizationAdvancedApply"), sTag);
        MessageHorsLimites(Caption());
        return;
    }
    err.Pas(60, [&] {
        Signaler(ActiveSoundEditor1->Effects.NormalizationAdvancedApply(debut, fin, cible, dessous, dessus,
                                                                        bRetirerDC),
                 Libelle("NormalizationAdvancedApply"), sTag);
    });
}

// The layer call takes no range, so the selection is not read and plays no part in this request.
// With no dialog either, the steps start at 10.
void Frm_Main_Editor::mnuEffectsApplyDCOffsetRemoval_Click()
{
    const QString sTag = Tag("mnuEffectsApplyDCOffsetRemoval_Click");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        Signaler(ActiveSoundEditor1->Effects.DcOffsetRemovalApply(), Libelle("DcOffsetRemovalApply"), sTag);
    });
}

// ---- Clicks, hiss, voice
// -----------------------------------------------------------------------------------------

void Frm_Main_Editor::AppliquerDeClick(int32_t nSensibilite,
                                       int32_t nSensibiliteGroupe,
                                       int32_t nRestaurerPitch)
{
    const QString sTag = Tag("mnuEffectsApplyDeClick_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    err.Pas(20, [&] {
        Signaler(ActiveSoundEditor1->Effects.DeClickFilterApply(debut, fin, nSensibilite, nSensibiliteGroupe,
                                                                nRestaurerPitch),
                 Libelle("DeClickFilterApply"), sTag);
    });
}

// Two requests in a fixed order: the stretch to learn the noise from is set first, since the
// filter relies on it. Reversed, the filter would run with whatever range the effects object held
// before.
void Frm_Main_Editor::AppliquerDeHiss(int32_t nFenetre,
                                      int32_t nTaille,
                                      int32_t nGainBruit,
                                      int32_t nLissage,
                                      float fAttaque)
{
    const QString sTag = Tag("mnuEffectsApplyDelHiss_Click");
    Lib_Public::GestionErreur err(sTag);
    soundeditor::SoundEffects& effets = ActiveSoundEditor1->Effects;
    err.Pas(10, [&] {
        Signaler(effets.DeNoiseFilterSetNoiseRange(kBruitDebut, kBruitFin),
                 Libelle("DeNoiseFilterSetNoiseRange"), sTag);
    });
    // The whole sound, whatever is selected.
    err.Pas(20, [&] {
        // The gain and the smoothing are whole numbers in the dialog but floats in the layer's
        // call, hence the casts; the window type and size stay integers.
        Signaler(effets.DeNoiseFilterApply(0, -1, nFenetre, nTaille, static_cast<float>(nGainBruit),
                                           static_cast<float>(nLissage), fAttaque),
                 Libelle("DeNoiseFilterApply"), sTag);
    });
}

void Frm_Main_Editor::AppliquerSuppressionVoix(int16_t nAttenuation, int16_t nGain, int32_t nCoupure)
{
    const QString sTag = Tag("mnuEffectsApplyVocalRemoval_Click");
    Lib_Public::GestionErreur err(sTag);
    int32_t debut = 0, fin = -1;
    GetSelectedRange(debut, fin);
    err.Pas(20, [&] {
        Signaler(ActiveSoundEditor1->Effects.VocalRemovalApply(debut, fin, nAttenuation, nGain, nCoupure),
                 Libelle("VocalRemovalApply"), sTag);
    });
}

// ---- The handlers and their dialogs
// ---------------------------------------------------------------------------

void Frm_Main_Editor::mnuEffectsApplyFlatVolume_Click()
{
    // The pattern of the handlers with a dialog: a static member of the dialog class holds the
    // answer, and 2 means cancel. The values are read from other static members once Montrer has
    // returned, so they must outlive the closing of the dialog.
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplyFlatVolume_Click"));
    using D = FrmEditorVolume;
    if (Montrer(err, [] {
            // One dialog serves both volume items, so the mode must be set before it is shown. It
            // is static and keeps its last value: without this line, a flat volume chosen after a
            // fade would open in fade mode.
            D::PbIVolumeMode = 0;
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        AppliquerAmplification(D::PbTAffectedChannels, D::PbSgInitialVolume);
}

void Frm_Main_Editor::mnuEffectsApplySlidingVolume_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplySlidingVolume_Click"));
    using D = FrmEditorVolume;
    if (Montrer(err, [] {
            // Mode 1 asks for the two-level form. Both PbSgInitialVolume and PbSgFinalVolume are
            // then read, where the flat volume uses only the first.
            D::PbIVolumeMode = 1;
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        AppliquerFondu(D::PbTAffectedChannels, D::PbSgInitialVolume, D::PbSgFinalVolume);
}

void Frm_Main_Editor::mnuEffectsApplyWaveReverb_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplyWaveReverb_Click"));
    using D = FrmEditorWavesReverb;
    if (Montrer(err, [] {
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        AppliquerReverbDirectX(D::PbSgInGain, D::PbSgReverbMix, D::PbSgReverbTime, D::PbSgHighFreqRTRatio);
}

void Frm_Main_Editor::mnuEffectsApplyEqualizer_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplyEqualizer_Click"));
    // The dialog sets the band gains in the layer while it is open; only the answer is read.
    if (Montrer(err, [this] {
            FrmEditorEqualizer::Afficher();
            // Cancelling only means that no edit is requested. Nothing here puts back band gains
            // that the dialog changed in the layer while it was open.
            return FrmEditorEqualizer::PbIUserResponse != 2;
        }))
        AppliquerEqualiseur();
}

void Frm_Main_Editor::mnuEffectsApplyTempoChange_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplyTempoChange_Click"));
    using D = FrmEditorTempoRate;
    if (Montrer(err, [] {
            // Set at each opening because the rate item uses the same dialog with the flag at
            // false. It has to agree with the function called below, which is what decides the
            // effect actually applied.
            D::PbBIsChangingTempo = true;
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        AppliquerTempo(D::PbSgChangePercentage);
}

void Frm_Main_Editor::mnuEffectsApplyRateChange_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplyRateChange_Click"));
    using D = FrmEditorTempoRate;
    if (Montrer(err, [] {
            D::PbBIsChangingTempo = false;
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        AppliquerVitesse(D::PbSgChangePercentage);
}

void Frm_Main_Editor::mnuEffectsApplyPitchChange_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplyPitchChange_Click"));
    using D = FrmEditorPitch;
    if (Montrer(err, [] {
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        AppliquerPitch(D::PbSgChangeValue);
}

void Frm_Main_Editor::mnuEffectsApplyLowPass_Click()
{
    // The four filter items differ only in this number: 0 low pass, 1 high pass, 2 band pass, 3
    // stop band. ApplyFilter hands it to the dialog as the starting type.
    ApplyFilter(0);
}

void Frm_Main_Editor::mnuEffectsApplyHighPass_Click()
{
    ApplyFilter(1);
}

void Frm_Main_Editor::mnuEffectsApplyBandPass_Click()
{
    ApplyFilter(2);
}

void Frm_Main_Editor::mnuEffectsApplyStopBand_Click()
{
    ApplyFilter(3);
}

// Shows the dialog, copies its boxes, then hands over the raw texts; the conversion to numbers is
// left to AppliquerFiltre. Both use the tag "ApplyFilter", so steps 10 and 20 come from here, 30
// and 40 from there.
void Frm_Main_Editor::ApplyFilter(int32_t nTypeFiltre)
{
    Lib_Public::GestionErreur err(Tag("ApplyFilter"));
    using D = FrmEditorFilters;
    if (!Montrer(err, [this, nTypeFiltre] {
            D::PbTFilterType = nTypeFiltre;
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        return;
    // The dialog only hid itself: its boxes hold what was typed.
    QString f1, f2, gain, largeur;
    // If the boxes cannot be read, the function stops here. Going on would pass empty texts and
    // add a type mismatch report to the real cause.
    if (!err.Pas(20, [&] {
            D* d = D::Charge();
            f1 = d->TextFrequency1->text();
            f2 = d->TextFrequency2->text();
            gain = d->TextGain->text();
            largeur = d->TextCutoffWidth->text();
        }))
        return;
    // The type is read back from the dialog, not taken from nTypeFiltre, so a type changed while
    // the dialog was open is the one applied.
    AppliquerFiltre(D::PbTFilterName, D::PbTFilterType, f1, f2, gain, largeur);
}

// Works like ApplyFilter: the three levels leave as typed text and AppliquerNormalisationNiveau
// converts them, so a typing error is reported there and not in the dialog's step.
void Frm_Main_Editor::mnuEffectsApplyNormalizationToTargetLevel_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplyNormalizationToTargetLevel_Click"));
    using D = FrmEditorNormalize;
    if (!Montrer(err, [] {
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        return;
    QString cible, dessous, dessus;
    int32_t dc = 0;
    if (!err.Pas(20, [&] {
            D* d = D::Charge();
            cible = d->TextNormalizeTarget->text();
            dessous = d->TextNormalizeBelow->text();
            dessus = d->TextNormalizeAbove->text();
            // The layer's call takes the option as an integer, so the box becomes 1 or 0 here and
            // passes unchanged through AppliquerNormalisationNiveau.
            dc = d->CheckRemoveDC->isChecked() ? 1 : 0;
        }))
        return;
    AppliquerNormalisationNiveau(cible, dessous, dessus, dc);
}

void Frm_Main_Editor::mnuEffectsApplyDeClick_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplyDeClick_Click"));
    using D = FrmEditorDeClick;
    if (Montrer(err, [] {
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        AppliquerDeClick(D::PbLSensitivity, D::PbLGroupSensitivity, D::PbTRecoverPitch);
}

// The selection has no effect on this item: AppliquerDeHiss treats the whole sound, so only the
// dialog's five values are passed on.
void Frm_Main_Editor::mnuEffectsApplyDelHiss_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplyDelHiss_Click"));
    using D = FrmEditorDeHiss;
    if (Montrer(err, [] {
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        AppliquerDeHiss(D::PbTWindowType, D::PbLWindowSize, D::PbLNoiseGain, D::PbLFrequencySmoothing,
                        D::PbSgAttackDecayTimeInSec);
}

// Attenuation and gain are 16-bit values while the cut-off is 32-bit. AppliquerSuppressionVoix
// declares the same widths, and they should be kept in step with the dialog's members to avoid a
// silent narrowing.
void Frm_Main_Editor::mnuEffectsApplyVocalRemoval_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuEffectsApplyVocalRemoval_Click"));
    using D = FrmEditorVocalRemoval;
    if (Montrer(err, [] {
            D::Afficher();
            return D::PbIUserResponse != 2;
        }))
        AppliquerSuppressionVoix(D::PbIAttenuation, D::PbIGain, D::PbLCutoffFreq);
}
