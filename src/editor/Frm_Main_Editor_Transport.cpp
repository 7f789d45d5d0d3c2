// The editor's transport: the four latching buttons Play, Play selection, Pause/Resume and Stop,
// with the three messages of the sound card and busy codes and the 250 ms repeat guard.
#include <cstdlib>

#include <QToolButton>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/Lib_DirectX.h"

namespace {

constexpr int64_t kGardeRepetitionMs = 250;

}  // namespace

void Frm_Main_Editor::BtnEcouteClick(int16_t NoBtn)
{
    const QString sTag = QStringLiteral("Frm_Main_Editor:BtnEcouteClick");
    Lib_Public::GestionErreur err(sTag);
    // A second press within 250 ms is swallowed. The calls the program makes itself (the end of
    // playback, the stop before a new load) are no presses: they always pass, or the buttons
    // would stay down after a sound that ends right after the last press.
    if (!PvBAppelTransportProgramme && PvBTransportAppele &&
        std::llabs(Lib_Systeme::CompteurMilliSec() - PvCyDernierAppelTransport) < kGardeRepetitionMs)
        return;
    const QString carte = QStringLiteral("Carte son non valide, ou occupée par une autre application") +
                          QStringLiteral("\r\n\r\n") +
                          QStringLiteral("Ou carte son PCX paramétrée en PCXZodid");
    const QString occupe = QStringLiteral("Player occupé. Veuillez patienter.");
    const QString tampon = QStringLiteral("Impossible de créer le Buffer DirectSound");
    auto boite = [this](const QString& texte) {
        Vb::MsgBox(texte, Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Caption());
    };
    // The codes the operator is told about in a box; any other failure is reported in the trace.
    auto traiter = [&](int32_t code, const QString& sOperation, bool bTampon, bool bOccupe) {
        if (code == 0)
            return;
        if (bTampon && code == -140)
            boite(tampon);
        else if (bOccupe && code == -110)
            boite(occupe);
        else if (code == -5)
            boite(carte);
        else
            Lib_DirectX::AfficherErreurVODeveve(code, -1, -1, sOperation, sTag, true);
    };
    auto enfonce = [this](int i) { return SftButtonMagneto[static_cast<size_t>(i)]->isChecked(); };
    auto releverTout = [this] {
        for (int i : {1, 0, 3, 2})
            SftButtonMagneto[static_cast<size_t>(i)]->setChecked(false);
    };
    auto stop = [&] {
        SftButtonMagneto[3]->setChecked(true);
        BtnEcouteClick(3);
    };
    ActiveSoundEditor* c = ActiveSoundEditor1;
    err.Pas(30, [&] {
        switch (NoBtn) {
            case 0:
                if (enfonce(0))
                    traiter(c->PlaySound(), QStringLiteral("PlaySound"), true, true);
                else
                    stop();
                break;
            case 1:
                if (enfonce(1)) {
                    int32_t existe = 0, debut = 0, fin = 0;
                    const int32_t code = c->WaveformAnalyzer.GetSelection(existe, debut, fin);
                    traiter(code, QStringLiteral("GetSelection"), false, true);
                    if (code == 0 && existe == 1)
                        traiter(c->PlaySoundRange(debut, fin), QStringLiteral("PlaySoundRange"), false, true);
                } else {
                    stop();
                }
                break;
            case 2: {
                const bool pause = enfonce(2);
                const QString operation =
                    pause ? QStringLiteral("PauseSound") : QStringLiteral("ResumeSound");
                const int32_t code = pause ? c->PauseSound() : c->ResumeSound();
                Lib_Public::TraceLog(-1, -1, -1, operation + QStringLiteral(" |Sub: ") + sTag);
                if (code == 0)
                    PbBEditeurPause = pause;
                traiter(code, operation, false, false);
                break;
            }
            case 3:
                if (enfonce(3)) {
                    const int32_t statut = c->GetPlayerStatus();
                    if (statut == 1 || statut == 2) {
                        const int32_t code = c->StopSound();
                        if (code == 0)
                            releverTout();
                        else if (code != -100 && code != -1)
                            traiter(code, QStringLiteral("StopSound"), false, false);
                    } else {
                        releverTout();
                    }
                }
                break;
            default:
                break;
        }
    });
    PvCyDernierAppelTransport = Lib_Systeme::CompteurMilliSec();
    PvBTransportAppele = true;
}
