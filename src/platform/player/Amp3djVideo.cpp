/*
 * Plays up to two videos, pairing a picture decoder with the same file's sound in sound_ and
 * drawing them in previews and one mixer widget. A load, direct or opened on a thread, fills the
 * player's decoder, duration and clock, then SoundSyncLoaded follows from the event loop. From
 * then on a 10 ms timer asks for the position, fetches the picture due there and repaints. The
 * position is the sound's when there is one, otherwise a clock kept here, so pictures follow the
 * sound. InitDJSystem must run first, since it starts that timer. Player state is touched on the
 * interface thread only.
 */
#include "platform/player/Amp3djVideo.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMetaObject>

#include "common/FileStamp.h"
#include "common/PathMap.h"
#include "common/WinColor.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/SoundDecoder.h"
#include "platform/player/VideoWidgets.h"

using player::VideoMixerWidget;

// The control as the openings of its loads see it from their threads: gone (nullptr) once it is
// destroyed, after which nothing is posted to it.
struct Amp3djVideo::Porte {
    // Held both while the owner is tested and while the event is posted to it, so the control
    // cannot be destroyed between the two. It is not held while a file is being opened.
    std::mutex mutex;
    Amp3djVideo* owner = nullptr;
};

// What the opening of a load found beside the interface thread: the video's picture decoder, and
// its sound's decoder when it has a sound. What nobody takes (a newer load or a close of the
// player came first, or the control is gone) is closed beside the interface thread too.
struct Amp3djVideo::Opened {
    // Stays at the failure code until the picture decoder has answered, so an opening counts as
    // failed by default.
    int32_t result = -6;
    QString path;
    std::optional<FileStamp> stamp;  // taken before the file was read
    std::unique_ptr<player::VideoDecoder> video;
    std::unique_ptr<player::SoundDecoder> sound;

    ~Opened()
    {
        // Whatever opened() took was moved out and leaves a null pointer here, so only what was
        // not taken is closed. The sound gets a thread of its own for that, because this
        // destructor may run on the interface thread.
        player::VideoDecoder::closeBeside(std::move(video));
        if (sound)
            std::thread([s = std::move(sound)]() mutable { s.reset(); }).detach();
    }
};

Amp3djVideo::Amp3djVideo(QObject* parent) : QObject(parent), porte_(std::make_shared<Porte>())
{
    porte_->owner = this;
    // The sound's end becomes the video's end through soundEnded(), which also rewinds the
    // pictures before SoundDone is passed on.
    connect(&sound_, &Amp3dj::SoundDone, this, [this](int16_t p) { soundEnded(p); });
    connect(&sound_, &Amp3dj::SoundStopped, this, [this](int16_t p) {
        if (Player* pl = at(p); pl && pl->hasSound)
            emit SoundStopped(p);
    });
    // A video stands still while its sound has no server, and goes on from there when it is back.
    sound_.HoldOnOutputLoss(true);
    // Passed on only for a video that is playing with sound. No clock needs stopping here, because
    // position() reads the sound's position.
    connect(&sound_, &Amp3dj::OutputLost, this, [this](int16_t p) {
        if (Player* pl = at(p); pl && pl->hasSound && pl->status == Playing)
            emit OutputLost(p);
    });
    connect(&sound_, &Amp3dj::OutputBack, this, [this](int16_t p) {
        if (Player* pl = at(p); pl && pl->hasSound && pl->status == Playing)
            emit OutputBack(p);
    });
    // Only the interval is set here; ticks begin with InitDJSystem.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &Amp3djVideo::tick);
}

Amp3djVideo::~Amp3djVideo()
{
    {
        // The owner is cleared before anything is torn down. An opening that finishes later finds
        // nullptr and posts nothing, and Qt discards events already queued for this object when it
        // is destroyed.
        std::lock_guard<std::mutex> lock(porte_->mutex);
        porte_->owner = nullptr;
    }
    timer_.stop();
    delete mixer_.data();
    for (Player& p : players_) {
        delete p.preview.data();
        closeDecoder(p);
    }
}

void Amp3djVideo::closeDecoder(Player& p)
{
    // Its worker may be inside a call on a file slow to read.
    player::VideoDecoder::closeBeside(std::move(p.decoder));
}

int32_t Amp3djVideo::InitDJSystem(int16_t nPlayers,
                                  quintptr hWnd,
                                  int32_t nDevice0,
                                  int32_t nDevice1,
                                  int32_t,
                                  int32_t)
{
    players_[0].device = static_cast<int16_t>(nDevice0);
    players_[1].device = static_cast<int16_t>(nDevice1);
    // At most kPlayers players are asked for, whatever the caller gives. Only the first two
    // devices count; the last two are passed on as 0.
    const int32_t r =
        sound_.InitDJSystem(std::min<int16_t>(nPlayers, kPlayers), hWnd, nDevice0, nDevice1, 0, 0);
    timer_.start();
    return result(r);
}

Amp3djVideo::Player* Amp3djVideo::at(int16_t nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayers)
        return nullptr;
    return &players_[static_cast<size_t>(nPlayer)];
}

// Time for videos without sound; only differences between two readings matter. With the null audio
// backend the time comes from that backend, so silent videos advance on the same clock as its
// sounds. Otherwise a timer started at the first call is used.
int64_t Amp3djVideo::clockMs()
{
    if (player::currentBackend() == player::Backend::Null)
        return player::NullAudio::nowMs();
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The emitter runs from the event loop after the caller has returned, so a caller sees the result
// of its call before the event. Being tied to this object, it is dropped if the object is
// destroyed first.
void Amp3djVideo::post(std::function<void()> emitter)
{
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

// Opens the file on the calling thread, which waits for it. The old video is closed first, so a
// failed open leaves the player with no video, returns -6 and raises no event. A missing or
// unreadable sound does not fail the load: the video then runs on its own clock.
int32_t Amp3djVideo::VideoPlayerLoadSync(int16_t nPlayer, const QString& sPath)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    VideoPlayerClose(nPlayer);
    const QString local = PathMap::toLocal(sPath.trimmed());
    std::unique_ptr<player::VideoDecoder> decoder;
    if (player::VideoDecoder::open(local, decoder, mixer_ ? mixer_->size() : QSize()) < 0)
        return result(-6);
    p->hasSound = sound_.LoadSoundFast(nPlayer, local) >= 0;
    p->durationMs = decoder->durationMs();
    // The longer of the two is kept: pictures of 60000 ms with a sound of 61200 ms give 61200. A
    // negative error code from the sound cannot shorten the duration either.
    if (p->hasSound)
        p->durationMs = std::max<int64_t>(p->durationMs, sound_.GetSoundDuration(nPlayer));
    p->decoder = std::move(decoder);
    p->status = Stopped;
    p->clockBaseMs = 0;
    // A start of -1 means the clock is not running, and position() then gives the base alone.
    p->clockStartMs = -1;
    post([this, nPlayer] { emit SoundSyncLoaded(nPlayer, 0); });
    return result(0);
}

// Returns at once with 0, which means only that the opening has begun; success or failure comes
// with SoundSyncLoaded. Until then Loading() is true and the status stays at no video.
int32_t Amp3djVideo::VideoPlayerLoad(int16_t nPlayer, const QString& sPath)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    VideoPlayerClose(nPlayer);
    // Names this load, so that the answer of an older one can be told apart. If a load with serial
    // 7 is still opening, the close above moves the serial to 8 and this load takes 9; the answer
    // carrying 7 is then ignored.
    const uint32_t serial = ++p->serial;
    p->loading = true;
    const QString local = PathMap::toLocal(sPath.trimmed());
    // The mixer's size and the player's rate are read here and copied into the thread, which must
    // not touch the widgets or sound_.
    const QSize target = mixer_ ? mixer_->size() : QSize();
    const int rate = sound_.PlayerRate(nPlayer);
    std::thread([porte = porte_, nPlayer, serial, local, target, rate] {
        auto o = std::make_shared<Opened>();
        o->path = local;
        o->stamp = FileStamp::of(local);
        o->result = player::VideoDecoder::open(local, o->video, target);
        // The sound opened as a load ahead opens it: its start decoded, so that the player takes
        // it without reading the file.
        if (o->result == 0 && o->stamp && rate > 0 && player::SoundDecoder::open(local, o->sound) == 0) {
            // A sound that cannot be brought to the player's rate, or holds nothing after decoding
            // ahead, is dropped while the video is kept, so the load still succeeds as a silent
            // video.
            if (!o->sound->setOutputRate(rate))
                o->sound.reset();
            else
                o->sound->decodeAhead(player::kPrefillFrames);
            if (o->sound && !o->sound->holdsSound())
                o->sound.reset();
        }
        // Taken only after the slow file work, so the control's destructor never waits here for a
        // file. The lambda shares ownership of the result, which lives until it is taken or the
        // event is discarded.
        std::lock_guard<std::mutex> lock(porte->mutex);
        if (Amp3djVideo* owner = porte->owner)
            QMetaObject::invokeMethod(
                owner, [owner, nPlayer, serial, o] { owner->opened(nPlayer, serial, *o); },
                Qt::QueuedConnection);
    }).detach();
    return result(0);
}

// Second half of VideoPlayerLoad, on the interface thread. It moves the decoders out of the
// result; what it leaves there is closed by the result's own destructor.
void Amp3djVideo::opened(int16_t nPlayer, uint32_t serial, Opened& o)
{
    Player* p = at(nPlayer);
    // An answer counts only while its own load is still awaited. A close clears the loading flag,
    // and a newer load changes the serial; either way nothing is emitted for the old one.
    if (!p || !p->loading || p->serial != serial)
        return;
    p->loading = false;
    if (o.result < 0 || !o.video) {
        emit SoundSyncLoaded(nPlayer, -6);
        return;
    }
    // The sound is accepted only with the stamp taken before the file was read. If any part of
    // this fails the video is still loaded, without sound.
    p->hasSound =
        o.sound && o.stamp && sound_.LoadSoundOpened(nPlayer, o.path, *o.stamp, std::move(o.sound)) >= 0;
    // The screen may have moved while the file opened.
    if (mixer_)
        o.video->setTargetSize(mixer_->size());
    p->durationMs = o.video->durationMs();
    if (p->hasSound)
        p->durationMs = std::max<int64_t>(p->durationMs, sound_.GetSoundDuration(nPlayer));
    p->decoder = std::move(o.video);
    p->status = Stopped;
    p->clockBaseMs = 0;
    p->clockStartMs = -1;
    emit SoundSyncLoaded(nPlayer, 0);
}

bool Amp3djVideo::Loading(int16_t nPlayer) const
{
    return nPlayer >= 0 && nPlayer < kPlayers && players_[static_cast<size_t>(nPlayer)].loading;
}

// Position in milliseconds. With sound, a negative error code is turned into 0. Without sound it
// is the base plus the time since the clock started: paused at 1500, resumed when the clock read
// 9000 and asked at 9250, it gives 1750.
int64_t Amp3djVideo::position(Player& p, int16_t nPlayer)
{
    if (p.hasSound)
        return std::max(0, sound_.GetSoundPosition(nPlayer));
    if (p.clockStartMs < 0)
        return p.clockBaseMs;
    return p.clockBaseMs + (clockMs() - p.clockStartMs);
}

int32_t Amp3djVideo::VideoPlayerPlay(int16_t nPlayer)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    if (p->status == NoVideo)
        return result(-20);
    if (p->status == Playing)
        return result(0);
    // The status changes only once the sound has accepted the order, so a refusal leaves the video
    // as it was. For a silent video the base is kept: it starts from 0 after a stop and from the
    // held position after a pause.
    if (p->hasSound) {
        const int32_t r = sound_.PlaySound(nPlayer);
        if (r < 0)
            return result(r);
    } else {
        p->clockStartMs = clockMs();
    }
    p->status = Playing;
    return result(0);
}

int32_t Amp3djVideo::VideoPlayerPause(int16_t nPlayer)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    if (p->status == NoVideo)
        return result(-20);
    if (p->status != Playing)
        return result(0);
    if (p->hasSound) {
        sound_.PauseSound(nPlayer);
    } else {
        // The position must be stored before the start is cleared, because position() needs the
        // start to count the time played since then.
        p->clockBaseMs = position(*p, nPlayer);
        p->clockStartMs = -1;
    }
    p->status = Paused;
    return result(0);
}

int32_t Amp3djVideo::VideoPlayerResume(int16_t nPlayer)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    if (p->status == NoVideo)
        return result(-20);
    if (p->status != Paused)
        return result(0);
    if (p->hasSound) {
        // Refused while the sound's server is away: the video stays paused.
        const int32_t r = sound_.ResumeSound(nPlayer);
        if (r < 0)
            return result(r);
    } else {
        p->clockStartMs = clockMs();
    }
    p->status = Playing;
    return result(0);
}

int32_t Amp3djVideo::VideoPlayerStop(int16_t nPlayer)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    if (p->status == NoVideo)
        return result(-20);
    // State and pictures go back to the start before the sound is told to stop, so a handler of
    // the stop finds the player already stopped. Stopping an already stopped video is accepted and
    // announced again.
    p->status = Stopped;
    p->clockBaseMs = 0;
    p->clockStartMs = -1;
    p->decoder->restart();
    if (p->hasSound)
        sound_.StopSound(nPlayer);  // its SoundStopped is handed on
    else
        post([this, nPlayer] { emit SoundStopped(nPlayer); });
    return result(0);
}

int32_t Amp3djVideo::VideoPlayerClose(int16_t nPlayer)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    // A load under way is dropped: what its opening finds is closed beside.
    const bool loading = std::exchange(p->loading, false);
    // Moving the serial on makes opened() refuse the abandoned load even if another load has set
    // the flag again by the time it answers.
    if (loading)
        ++p->serial;
    // With no video loaded, dropping a load under way counts as success; -20 is returned only when
    // there was nothing to close at all.
    if (p->status == NoVideo)
        return result(loading ? 0 : -20);
    if (p->hasSound)
        sound_.CloseSound(nPlayer);
    closeDecoder(*p);
    p->hasSound = false;
    p->status = NoVideo;
    p->durationMs = 0;
    // The picture is emptied before the repaint, so that the views redraw without the closed
    // video's last image.
    p->frame = QImage();
    repaint(nPlayer);
    return result(0);
}

// Reached from the sound's SoundDone or, for a silent video, from the event tick() posts. The
// player may have been closed before that event arrives, hence the test for no video, which also
// protects the use of the decoder.
void Amp3djVideo::soundEnded(int16_t nPlayer)
{
    Player* p = at(nPlayer);
    if (!p || p->status == NoVideo)
        return;
    p->status = Stopped;
    p->clockBaseMs = 0;
    p->clockStartMs = -1;
    p->decoder->restart();
    emit SoundDone(nPlayer);
}

int32_t Amp3djVideo::VideoPlayerPositionGet(int16_t nPlayer)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    if (p->status == NoVideo)
        return result(-20);
    // Positions are 64-bit inside but 32-bit for callers, so they are capped at INT32_MAX, about
    // 24.8 days.
    return result(static_cast<int32_t>(std::min<int64_t>(position(*p, nPlayer), INT32_MAX)));
}

int32_t Amp3djVideo::GetPlayerStatus(int16_t nPlayer)
{
    Player* p = at(nPlayer);
    return p ? result(p->status) : result(-1);
}

int32_t Amp3djVideo::GetSoundDuration(int16_t nPlayer)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    return result(static_cast<int32_t>(std::min<int64_t>(p->durationMs, INT32_MAX)));
}

int32_t Amp3djVideo::StreamVolumeSet(int16_t nPlayer, float fVolume, int32_t nScale)
{
    if (!at(nPlayer))
        return result(-1);
    const int32_t r = sound_.StreamVolumeSet(nPlayer, fVolume, nScale);
    // A video without sound has no volume to set.
    return result(r == Amp3dj::ErrNoSoundLoaded ? 0 : r);
}

int32_t Amp3djVideo::StreamOutputDeviceSet(int16_t nPlayer, int16_t nDevice)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    // The device is remembered only when the sound side accepts it, so OutputDevice() keeps giving
    // the former one after a refusal.
    const int32_t r = sound_.StreamOutputDeviceSet(nPlayer, nDevice);
    if (r >= 0)
        p->device = nDevice;
    return result(r);
}

int16_t Amp3djVideo::OutputDevice(int16_t nPlayer) const
{
    return nPlayer >= 0 && nPlayer < kPlayers ? players_[static_cast<size_t>(nPlayer)].device : 0;
}

int32_t Amp3djVideo::VideoPlayerPreviewOpen(int16_t nPlayer,
                                            int32_t,
                                            QWidget* host,
                                            int32_t,
                                            int32_t,
                                            int32_t nWidth,
                                            int32_t nHeight)
{
    Player* p = at(nPlayer);
    if (!p || !host)
        return result(-1);
    // A player has one preview at a time: the former is deleted first. The new one sits at the
    // host's top left corner, and a zero or negative size becomes 1.
    delete p->preview.data();
    p->preview = new player::VideoPreview(*this, nPlayer, host);
    p->preview->setGeometry(0, 0, std::max(1, nWidth), std::max(1, nHeight));
    p->preview->show();
    return result(0);
}

int32_t Amp3djVideo::VideoPlayerKeepProportions(int16_t nPlayer, int32_t bKeep)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    p->keepProportions = bKeep != 0;
    // Both views are redrawn at once, since a paused video may bring no new picture to trigger it.
    if (mixer_)
        mixer_->update();
    if (p->preview)
        p->preview->update();
    return result(0);
}

bool Amp3djVideo::KeepsProportions(int16_t nPlayer) const
{
    return nPlayer >= 0 && nPlayer < kPlayers && players_[static_cast<size_t>(nPlayer)].keepProportions;
}

int32_t Amp3djVideo::VideoPlayerSetting(int16_t nPlayer, int32_t)
{
    return result(at(nPlayer) ? 0 : -1);
}

int32_t Amp3djVideo::VideoPlayerAttachToMixer(int16_t nPlayer, int32_t nMixer)
{
    if (!at(nPlayer))
        return result(-1);
    // The identifier must be that of the present mixer. Identifiers increase with each creation,
    // so one kept from a destroyed mixer is refused.
    if (!mixer_ || nMixer != mixerId_)
        return result(-1);
    mixer_->layers[static_cast<size_t>(nPlayer)].attached = true;
    mixer_->update();
    return result(0);
}

const QImage& Amp3djVideo::CurrentFrame(int16_t nPlayer) const
{
    // An empty image that outlives the call, so a reference can be returned for a bad player
    // number too.
    static const QImage none;
    if (nPlayer < 0 || nPlayer >= kPlayers)
        return none;
    return players_[static_cast<size_t>(nPlayer)].frame;
}

QSize Amp3djVideo::SourceSize(int16_t nPlayer) const
{
    if (nPlayer < 0 || nPlayer >= kPlayers)
        return {};
    const Player& p = players_[static_cast<size_t>(nPlayer)];
    return p.decoder ? p.decoder->sourceSize() : p.frame.size();
}

uint64_t Amp3djVideo::FramesShown(int16_t nPlayer) const
{
    // The number is clamped rather than refused: 5 reads player 1 and -1 reads player 0. Without a
    // decoder the count is 0.
    const auto& d = players_[static_cast<size_t>(std::clamp<int16_t>(nPlayer, 0, 1))].decoder;
    return d ? d->shown() : 0;
}

uint64_t Amp3djVideo::FramesDropped(int16_t nPlayer) const
{
    const auto& d = players_[static_cast<size_t>(std::clamp<int16_t>(nPlayer, 0, 1))].decoder;
    return d ? d->dropped() : 0;
}

// Returns the new mixer's identifier, or 0 on failure. The error code goes only through result(),
// as 0 is what the caller receives. A second mixer is refused with -3 while one exists.
int32_t Amp3djVideo::VideoMixerCreate(QWidget* window,
                                      int32_t nLeft,
                                      int32_t nTop,
                                      int32_t nWidth,
                                      int32_t nHeight,
                                      int32_t lColor)
{
    if (!window)
        return result(-1), 0;
    if (mixer_)
        return result(-3), 0;
    mixer_ = new VideoMixerWidget(*this, window);
    mixer_->back = WinColor::toQColor(lColor);
    mixer_->setGeometry(nLeft, nTop, std::max(1, nWidth), std::max(1, nHeight));
    mixer_->show();
    mixerId_ = nextMixerId_++;
    result(0);
    return mixerId_;
}

player::VideoMixerWidget* Amp3djVideo::Mixer() const
{
    return mixer_.data();
}

int32_t Amp3djVideo::VideoMixerDestroy(int32_t nMixer)
{
    if (!mixer_ || nMixer != mixerId_)
        return result(-1);
    delete mixer_.data();
    mixerId_ = 0;
    return result(0);
}

int32_t Amp3djVideo::VideoMixerBackColorSet(int32_t nMixer, int32_t lColor)
{
    if (!mixer_ || nMixer != mixerId_)
        return result(-1);
    mixer_->back = WinColor::toQColor(lColor);
    mixer_->update();
    return result(0);
}

int32_t Amp3djVideo::VideoMixerMove(int32_t nMixer,
                                    int32_t nLeft,
                                    int32_t nTop,
                                    int32_t nWidth,
                                    int32_t nHeight)
{
    if (!mixer_ || nMixer != mixerId_)
        return result(-1);
    mixer_->setGeometry(nLeft, nTop, std::max(1, nWidth), std::max(1, nHeight));
    // Decoders already open are given the new size; a file still opening gets it in opened().
    for (Player& p : players_)
        if (p.decoder)
            p.decoder->setTargetSize(mixer_->size());
    return result(0);
}

int32_t Amp3djVideo::VideoMixerOutputRectSet(int32_t nMixer,
                                             int16_t nPlayer,
                                             float fLeft,
                                             float fTop,
                                             float fWidth,
                                             float fHeight)
{
    if (!mixer_ || nMixer != mixerId_ || !at(nPlayer))
        return result(-1);
    auto& layer = mixer_->layers[static_cast<size_t>(nPlayer)];
    layer.rect = QRectF(fLeft, fTop, fWidth, fHeight);
    // Setting a rectangle ends a reset. The reverse call only raises the flag and leaves the
    // stored rectangle as it is.
    layer.reset = false;
    mixer_->update();
    return result(0);
}

int32_t Amp3djVideo::VideoMixerOutputRectReset(int32_t nMixer, int16_t nPlayer)
{
    if (!mixer_ || nMixer != mixerId_ || !at(nPlayer))
        return result(-1);
    mixer_->layers[static_cast<size_t>(nPlayer)].reset = true;
    mixer_->update();
    return result(0);
}

int32_t Amp3djVideo::VideoMixerTransparencySet(int32_t nMixer, int16_t nPlayer, int32_t nTransparency)
{
    if (!mixer_ || nMixer != mixerId_ || !at(nPlayer))
        return result(-1);
    // Kept within 0 to 100, so 130 is stored as 100.
    mixer_->layers[static_cast<size_t>(nPlayer)].transparency = std::clamp(nTransparency, 0, 100);
    mixer_->update();
    return result(0);
}

int32_t Amp3djVideo::VideoMixerZOrderSet(int32_t nMixer, int16_t nPlayer, int32_t nLevel)
{
    if (!mixer_ || nMixer != mixerId_ || !at(nPlayer))
        return result(-1);
    mixer_->layers[static_cast<size_t>(nPlayer)].level = nLevel;
    mixer_->update();
    return result(0);
}

int32_t Amp3djVideo::VUMeterStart(int16_t nPlayer, int32_t)
{
    Player* p = at(nPlayer);
    if (!p)
        return result(-1);
    p->vu = true;
    return result(0);
}

// Redraws the preview and the mixer where they exist, then announces the change even if neither
// does, so a listener can fetch CurrentFrame() itself.
void Amp3djVideo::repaint(int16_t nPlayer)
{
    Player* p = at(nPlayer);
    if (p && p->preview)
        p->preview->update();
    if (mixer_)
        mixer_->update();
    emit FrameChanged(nPlayer);
}

// Runs every 10 ms for both players. Pictures are fetched whatever the status, so a video that is
// loaded but not yet started can show its picture too.
void Amp3djVideo::tick()
{
    for (int16_t i = 0; i < kPlayers; ++i) {
        Player& p = players_[static_cast<size_t>(i)];
        if (p.decoder) {
            const int64_t at = position(p, i);
            if (p.decoder->frameAt(at, p.frame))
                repaint(i);
            // A video without sound ends on its own clock, or with its last picture when the file
            // does not tell its duration.
            const bool fin = p.durationMs > 0 ? at >= p.durationMs : p.decoder->finished();
            // Videos with sound are left out because their end comes from SoundDone. The status is
            // set to stopped at once, so the next tick does not detect the same end again, while
            // SoundDone itself is raised later through the event loop.
            if (!p.hasSound && p.status == Playing && fin) {
                p.status = Stopped;
                p.clockBaseMs = 0;
                p.clockStartMs = -1;
                p.decoder->restart();
                post([this, i] { soundEnded(i); });
            }
        }
        if (p.vu) {
            float left = 0.0f;
            float right = 0.0f;
            sound_.PeaksTake(i, left, right);
            // Turns a peak of 0 to 1 into 0 to 32767: 0.5 gives 16384, and 1.2 is cut to 1 and
            // gives 32767. Without the clamp a louder peak would not fit in 16 bits.
            const auto scale = [](float v) {
                return static_cast<int16_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 32767.0f));
            };
            emit VUMeterValueChange(i, scale(left), scale(right));
        }
    }
}

namespace {
// The hook lives inside the function, so it is built on first use, and the returned reference lets
// it be both replaced and called.
Amp3djVideo::FileDialogHook& fileDialogHook()
{
    static Amp3djVideo::FileDialogHook hook;
    return hook;
}
}  // namespace

void Amp3djVideo::setFileDialogHook(FileDialogHook hook)
{
    fileDialogHook() = std::move(hook);
}

// Turns a filter of name and pattern pairs separated by bars into Qt's form. "Video
// (*.avi)|*.avi;*.mpg|All|*.*" becomes "Video (*.avi *.mpg);;All (*)". A last name without
// patterns is left out, and an empty filter gives an empty string.
QString Amp3djVideo::QtFilter(const QString& sFilter)
{
    const QStringList parts = sFilter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // The patterns already shown in the name are given again in Qt's form.
        const int open = name.indexOf(QLatin1Char('('));
        // A name that begins with a parenthesis is kept whole, since cutting there would leave it
        // empty.
        if (open > 0)
            name = name.left(open).trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" becomes "*" so that files without an extension are matched too.
        for (QString& pattern : patterns)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        entries << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return entries.join(QStringLiteral(";;"));
}

QString Amp3djVideo::FileSelectionDialog(QWidget* parent,
                                         const QString& sTitle,
                                         const QString&,
                                         const QString& sFilter)
{
    const QString filter = QtFilter(sFilter);
    // When a hook is set it answers in place of the dialog and receives the filter already in Qt's
    // form; setting an empty hook brings the dialog back. A cancelled dialog gives an empty
    // string.
    if (fileDialogHook())
        return fileDialogHook()(sTitle, filter);
    return QFileDialog::getOpenFileName(parent, sTitle, QString(), filter);
}
