/*
 * Wraps one tag reader as a player with a single slot, number 0: loading reads the file's tags,
 * and the queries answer from what that read kept. InitDJSystem must succeed before LoadSound is
 * accepted. The other calls ask only whether the reader holds a file.
 */
#include "platform/tags/TagPlayer.h"

#include <QMetaObject>

namespace tags {

int32_t TagPlayer::InitDJSystem(int16_t nPlayers,
                                quintptr /*hWnd*/,
                                int32_t /*nDevice0*/,
                                int32_t /*nDevice1*/,
                                int32_t /*nDevice2*/,
                                int32_t /*nDevice3*/)
{
    initialised_ = nPlayers >= 1;
    return initialised_ ? 1 : ErrNotOpen;
}

int32_t TagPlayer::LoadSound(int16_t nPlayer, const QString& sPath)
{
    if (!initialised_ || nPlayer != 0)
        return -1;
    if (!reader_.open(sPath))
        return ErrInvalidFile;
    // Copied now, since the posted event runs later, when the reader may already hold another
    // sound or none.
    const int32_t duree = reader_.durationMs();
    QMetaObject::invokeMethod(
        this, [this, duree] { emit SoundLoaded(0, duree); }, Qt::QueuedConnection);
    return Ok;
}

int32_t TagPlayer::SoundTypeGet(int16_t nPlayer)
{
    if (nPlayer != 0 || !reader_.isOpen())
        return ErrNotOpen;
    return reader_.soundType();
}

int32_t TagPlayer::ReadSoundInfo(int16_t nPlayer)
{
    return nPlayer == 0 && reader_.isOpen() ? Ok : ErrNotOpen;
}

int32_t TagPlayer::SoundDurationGet(int16_t nPlayer, double& dDurationMs, int16_t /*nMode*/)
{
    // Cleared first, so a refused call leaves 0 here and not the caller's old value.
    dDurationMs = 0;
    if (nPlayer != 0 || !reader_.isOpen())
        return ErrNotOpen;
    dDurationMs = reader_.durationMs();
    return Ok;
}

int32_t TagPlayer::CloseSound(int16_t nPlayer)
{
    if (nPlayer != 0 || !reader_.isOpen())
        return ErrNotOpen;
    reader_.close();
    QMetaObject::invokeMethod(
        this, [this] { emit SoundClosed(0); }, Qt::QueuedConnection);
    return Ok;
}

}  // namespace tags
