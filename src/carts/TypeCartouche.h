// The record of one playable item (a cart of the wall, a playlist slot, a video player) and its
// three arrays. A default-constructed record is the empty state a reset returns it to: empty
// texts, SongId and CategoryId blank at their widths, every time 0, every flag false except
// AvertirCorvaneONAIR. Times are milliseconds from the start of the sound; 0 means absent.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

// The six paths of a record, each a full path or empty.
struct TypeFichiersCartouche {
    QString Sound;
    QString SoundImage;
    QString Spectre;
    QString SpectreBMP;
    QString Video;
    QString VideoImage;
};

struct TypeCartouche {
    TypeFichiersCartouche File;
    // Fixed widths: always exactly 8 and 5 characters (blanks for a sound not from the database).
    QString SongId = QStringLiteral("        ");
    QString SongLib;
    QString ArtistLib;
    QString CategoryId = QStringLiteral("     ");
    QString SongLibExport;
    QString ArtistLibExport;
    int32_t SoundDuration = 0;
    int32_t VideoDuration = 0;
    int32_t PlayDuration = 0;
    int32_t FadeInPosition = 0;
    int32_t FadeInDuration = 0;
    int32_t FadeOutPosition = 0;
    int32_t FadeOutDuration = 0;
    int32_t IntroPosition = 0;
    int32_t StartNextPosition = 0;
    int32_t FadeOutAndStartNextPosition = 0;
    // Wait before the next cart starts, set when the position triggers are placed and cleared
    // once the start-next trigger has waited it.
    int32_t StartNextDelay = 0;
    int32_t FadeOutPositionSaved = 0;
    int32_t StartNextPositionSaved = 0;
    int32_t LoopStartPosition = 0;
    int32_t LoopEndPosition = 0;
    int32_t HookStartPosition = 0;
    int32_t HookEndPosition = 0;
    // The cart's own level (-100..0); 0 means the column's level slider applies.
    float Level = 0.0f;
    // Drawing state of the play display: first pixel column not yet painted.
    int32_t ProgressPixel = 0;
    int32_t IntroPixel = 0;
    // The cart started the next one through its start-next trigger.
    bool StopDisabled = false;
    bool ClickStartPending = false;
    int32_t ClickStartPosition = 0;
    // The next start may send the now-playing notice.
    bool AvertirCorvaneONAIR = true;
};

// The 24 carts of the wall, index = cart 0..23.
extern std::array<TypeCartouche, 24> Cartouches;
// The 24 playlist slots.
extern std::array<TypeCartouche, 24> CartouchesLD;
// The two video players (A and B).
extern std::array<TypeCartouche, 2> CartouchesVideo;
