// The editor state (`EtatEditeur`): which record the editor window holds (a cart of the wall or a
// playlist slot), its seven cue points as the editor shows them, the kind of the cue-point button
// pressed last and the ids of the cue items drawn on the waveform. It lives for the whole run,
// beside the window: a closed and reopened editor still knows the record it showed last.
//
// Who writes what:
//   origin, index, cue points ... Frm_Main_Editor::ChargerSonDansEditeur, when a new load starts
//                                  (a declined or impossible opening leaves them on the record
//                                  whose sound is still shown); "Marquer" and "Supprimer"
//   PbINoBoutonPointeur ......... the cue-point buttons (Frm_Main_Editor::PushButtonMenu_DropDown)
//   item ids .................... FrmMenu's drawing and removals; back to 0 when a new sound loads,
//                                  since the layer drops the items with the sound it closes
//   the record's identity ....... ChargerSonDansEditeur with the state; read by "Mémoriser", which
//                                  writes only into a record that still holds that sound
#pragma once

#include <cstdint>

#include <QString>

struct TypeCartouche;

extern QString PbTOrigineCartoucheEditeur;  // "C" the cart wall, "L" the playlist
extern int16_t PbINoCartEditeur;            // 0..23
extern int32_t PbLStartNextPosition;
extern int32_t PbLFadeOutPosition;
extern int32_t PbLFadeOutFin;  // the fade-out's end, not its length
extern int32_t PbLLoopStartPosition;
extern int32_t PbLLoopEndPosition;
extern int32_t PbLHookStartPosition;
extern int32_t PbLHookEndPosition;
extern int16_t PbINoBoutonPointeur;  // TypePointeurEditeur of the button pressed last

extern int16_t PbIidItemStartNext;
extern int16_t PbIidItemFadeOutStart;
extern int16_t PbIidItemFadeOutEnd;
extern int16_t PbIidItemLoopStart;
extern int16_t PbIidItemLoopEnd;
extern int16_t PbIidItemHookStart;
extern int16_t PbIidItemHookEnd;

// The kinds of cue point, numbered as the editor's cue-point buttons.
enum TypePointeurEditeur : int16_t {
    kPointeurStartNext = 0,
    kPointeurFadeOut = 1,
    kPointeurLoop = 2,
    kPointeurHook = 3,
};

// The record's identity when its sound was loaded: its sound file, its song id and, for a cart,
// the bank then in the wall.
struct TypeRecordEditeur {
    QString Sound;
    QString SongId;
    int16_t Banque = -1;
};
extern TypeRecordEditeur PbTRecordEditeur;

// The seven cue points the editor takes from a record.
struct TypePointeursEditeur {
    int32_t StartNext = 0;
    int32_t FadeOutDebut = 0;
    int32_t FadeOutFin = 0;
    int32_t LoopDebut = 0;
    int32_t LoopFin = 0;
    int32_t HookDebut = 0;
    int32_t HookFin = 0;
};

namespace EtatEditeur {

// The cue points of a record: a merged fade-out-and-start-next point gives both the start next
// and the fade-out start, then the record's own start next and fade-out start override it when
// they are set; loop and hook are taken as they stand. Sums are made in 64 bits and held to the
// 32-bit range, so a record made elsewhere with extreme values never overflows.
TypePointeursEditeur PointeursDuRecord(const TypeCartouche& record);

// The record an origin and an index name (Cartouches or CartouchesLD), nullptr otherwise.
TypeCartouche* Record(const QString& sOrigine, int16_t nCartouche);

// Makes the given record and cue points the editor state and forgets the drawn items.
void Prendre(const QString& sOrigine,
             int16_t nCartouche,
             const TypePointeursEditeur& pointeurs,
             const TypeRecordEditeur& identite);

// A 64-bit sum held to the 32-bit range.
int32_t Borne32(int64_t valeur);

}  // namespace EtatEditeur
