// FrmMenu: the host of two popup menus, never shown as a window. "Editeur Ptx" is the cue-point
// menu of the sound editor's four cue-point buttons (Marquer, Supprimer, Mémoriser, applied to the
// kind of the button pressed last); "Player" is the main window's players menu. It also draws the
// record's cue points on the editor's waveform as cue items of the sound-editor layer.
//
// A plain object made on first use and kept for the run; everything runs on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QObject>
#include <QString>

#include "editor/EtatEditeur.h"
#include "platform/soundeditor/ActiveSoundEditor.h"

class QAction;
class QMenu;
class QPoint;

class FrmMenu : public QObject {
    Q_OBJECT
public:
    static FrmMenu* instance();
    static bool existe();

    // "Editeur Ptx": 0 "Marquer", 1 "Supprimer", 2 "Mémoriser".
    QMenu* MnuEditeurPtxMain = nullptr;
    std::array<QAction*, 3> MnuEditeurPtx{};
    // "Player": 0 "Player Vidéo", 1 "Player Web Radios".
    QMenu* MnuPlayerMain = nullptr;
    std::array<QAction*, 2> MnuPlayer{};

    void MnuEditeurPtx_Click(int16_t Index);
    void MnuPlayer_Click(int16_t Index);

    // Draws the cue items of one kind on the editor's waveform (replacing those drawn before).
    void AfficherStartNext(int32_t lPosition);
    void AfficherFadeOut(int32_t lDebut, int32_t lDuree);
    void AfficherLoop(int32_t lDebut, int32_t lFin);
    void AfficherHook(int32_t lDebut, int32_t lFin);

    // Pops a menu with its top-left corner at the global point, no item active.
    static void Popup(QMenu* menu, const QPoint& global);

    // The line description of a kind's cue items.
    static soundeditor::GraphicItemLine LigneGraphique(TypePointeurEditeur kind);

    // The player windows the "Player" menu opens: their load and show. The video players window
    // and the web-radio window plug their own in; until then each request is traced.
    struct FenetresPlayers {
        std::function<void()> ChargerVideo;       // load Frm_MainVideo (it shows FrmVideoMixer)
        std::function<void()> MontrerVideo;       // show Frm_MainVideo, owned by the main window
        std::function<void()> MontrerVideoMixer;  // show FrmVideoMixer, owned by Frm_MainVideo
        std::function<void()> ChargerWebRadios;   // load FrmWebRadios
        std::function<void()> MontrerWebRadios;   // show FrmWebRadios, owned by the main window
    };
    static void SetFenetresPlayers(FenetresPlayers fenetres);

private:
    FrmMenu();
    // Removes one cue item (id above 0); a failure is reported and leaves the id.
    void RetirerItem(int16_t& id, const QString& sTag);
    // Replaces one cue item: the old one removed, the new one added at the position (held to the
    // sound), its id kept.
    void DessinerItem(int16_t& id,
                      const QString& sNom,
                      int32_t lPosition,
                      TypePointeurEditeur kind,
                      const QString& sTag);
    void Marquer(int16_t kind);
    void Supprimer(int16_t kind);
    void Memoriser(int16_t kind);
};
