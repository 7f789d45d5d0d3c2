// The quick operations beside the toolbar (ImageOperation 0..5): fade in, fade out, silence the
// selection, insert a silence, cut the silences at the ends of the sound, fit to a duration.
// Each click opens the please-wait window, which the end of the edit closes; every answer of the
// layer is looked at: a refused request is reported, closes the please-wait window and leaves the
// pending silence and the modified mark alone.
#include <cmath>

#include <QComboBox>
#include <QLineEdit>

#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "editor/Editeur_Interne.h"
#include "editor/Frm_Main_Editor.h"

using editeur_interne::Signaler;

namespace {

// Threshold and shortest silence of the silence cut.
constexpr int16_t kSeuilSilenceDb = -50;
constexpr int32_t kSilenceMinMs = 500;

// The number a text begins with, as a 32-bit integer (halves to even); 0 when there is none or it
// does not fit.
int32_t EntierDuTexte(const QString& texte, double facteur)
{
    return Vb::CLng(Vb::Val(texte) * facteur).value_or(0);
}

}  // namespace

void Frm_Main_Editor::ImageOperation_Click(int16_t Index)
{
    const QString sTag = QStringLiteral("Frm_Main_Editor:ImageOperation_Click");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = ActiveSoundEditor1;
    err.Pas(10, [&] { Lib_Public::AfficherFrmMsg(-1, sTag); });
    auto fermer = [&] { err.Pas(20, [&] { Lib_Public::AfficherFrmMsg(0, sTag); }); };
    // A request's answer: a refusal closes the please-wait window and is reported.
    auto accepte = [&](int32_t code, const QString& sOperation) {
        if (code == 0)
            return true;
        fermer();
        Signaler(code, sOperation, sTag);
        return false;
    };
    int32_t code = -100;
    switch (Index) {
        case 0:
        case 1: {
            int32_t debut = 0, fin = -1;
            GetSelectedRange(debut, fin);
            const float initial = Index == 0 ? 0.0f : 100.0f;
            const float final = Index == 0 ? 100.0f : 0.0f;
            err.Pas(30, [&] { code = c->Effects.VolumeSlidingApply(debut, fin, 0, initial, final, 0); });
            accepte(code, QStringLiteral("VolumeSlidingApply"));
            break;
        }
        case 2: {
            int32_t existe = 0, debut = 0, fin = 0;
            err.Pas(40, [&] { c->WaveformAnalyzer.GetSelection(existe, debut, fin); });
            if (existe != 1 || fin - debut <= 0) {
                fermer();
                return;
            }
            PvBInsertionSilenceEnAttente = true;
            PvLInsertionSilenceDebut = debut;
            PvLInsertionSilenceFin = fin;
            err.Pas(50, [&] { code = c->DeleteRange(debut, fin); });
            if (!accepte(code, QStringLiteral("DeleteRange")))
                PvBInsertionSilenceEnAttente = false;
            break;
        }
        case 3: {
            const int32_t longueur = EntierDuTexte(TexteLngSilence->text(), 1.0);
            int32_t existe = 0, debut = 0, fin = 0;
            err.Pas(60, [&] { c->WaveformAnalyzer.GetSelection(existe, debut, fin); });
            err.Pas(70, [&] { c->WaveformAnalyzer.SetSelection(0, 0, 0); });
            err.Pas(80, [&] { code = c->InsertSilence(existe == 1 ? debut : 0, longueur); });
            accepte(code, QStringLiteral("InsertSilence"));
            break;
        }
        case 4: {
            const int choix = ComboTrim->currentIndex();
            if (!RetirerSilencesAuxBords(choix == 0 || choix == 2, choix == 1 || choix == 2,
                                         editeur_interne::AmplitudeSeuil(kSeuilSilenceDb), kSilenceMinMs,
                                         sTag))
                fermer();
            break;
        }
        case 5: {
            const int32_t cible = EntierDuTexte(TexteTargetDuration->text(), 1000.0);
            if (cible <= 0) {
                fermer();
                Vb::MsgBox(QStringLiteral("Vous devez saisir une durée cible"),
                           Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Caption());
                return;
            }
            int32_t duree = 0;
            err.Pas(90, [&] { duree = c->SoundDuration(); });
            const auto pourcentage = static_cast<float>(static_cast<double>(duree) / cible * 100.0 - 100.0);
            err.Pas(100, [&] { code = c->Effects.PlaybackRateApply(0, -1, pourcentage); });
            accepte(code, QStringLiteral("PlaybackRateApply"));
            break;
        }
        default:
            fermer();
            break;
    }
}
