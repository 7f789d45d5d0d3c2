// TagPlayer: the player component as the hidden tag window uses it: one player that "loads" a
// file for its tags only (no decoding, no output device), answers the sound's type and duration,
// and holds the tag reader of the loaded file. It raises SoundLoaded and SoundClosed as the
// player component does: posted to the owner's thread, never inside the call that caused them.
#pragma once

#include <cstdint>

#include <QObject>
#include <QString>

#include "platform/tags/TagReader.h"

namespace tags {

class TagPlayer : public QObject {
    Q_OBJECT
public:
    explicit TagPlayer(QObject* parent = nullptr) : QObject(parent) {}

    // One player (player 0) is all this control offers; the handle and devices are unused.
    int32_t InitDJSystem(int16_t nPlayers,
                         quintptr hWnd,
                         int32_t nDevice0,
                         int32_t nDevice1,
                         int32_t nDevice2,
                         int32_t nDevice3);
    // Reads the file's tags into player 0: 0 when read (SoundLoaded follows), -6 when the file
    // cannot be read, -1 before InitDJSystem or for another player. A sound already held is
    // dropped first (without events).
    int32_t LoadSound(int16_t nPlayer, const QString& sPath);
    // Type code of the sound held, -20 when none.
    int32_t SoundTypeGet(int16_t nPlayer);
    // 0, or -20 when nothing is held.
    int32_t ReadSoundInfo(int16_t nPlayer);
    // Duration in ms of the sound held (0 when none); the result is the code.
    int32_t SoundDurationGet(int16_t nPlayer, double& dDurationMs, int16_t nMode);
    // Drops the sound held (SoundClosed follows); -20 when none.
    int32_t CloseSound(int16_t nPlayer);

    // The tag reader of the sound held.
    TagReader& TagsReader() { return reader_; }

signals:
    void SoundLoaded(int16_t nPlayer, int32_t nInfo);
    void SoundClosed(int16_t nPlayer);

private:
    bool initialised_ = false;
    TagReader reader_;
};

}  // namespace tags
