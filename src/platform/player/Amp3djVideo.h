// Amp3djVideo: the video side of the player control. Each player holds a video: its pictures are
// decoded by a VideoDecoder (its own worker, a bounded queue), its sound plays through an Amp3dj
// of two players on the output device the player is routed to, and that sound's position clocks
// the pictures (a video without sound runs on the wall clock, the null backend's clock in tests).
// The pictures are painted by the widgets this control makes: a preview inside a window of the
// caller, and one video mixer (VideoMixerWidget) that lays both players on a window.
//
// Result codes as Amp3dj: 0 or more success, -1 bad player, -6 not a video, -20 no video loaded,
// -22 device without a valid driver. Player status (GetPlayerStatus): 0 nothing loaded,
// 1 playing, 2 paused, 3 stopped.
//
// Threads: every member runs on the interface thread. Events are posted, never raised inside the
// call that caused them. tick() (run by a 10 ms timer, and by tests after moving the null clock)
// takes the due pictures, ends the videos without sound and sends the VU values. VideoPlayerLoad
// opens its file, pictures and sound, on a thread of its own, and a video is closed on one: the
// interface thread never waits for a video file, however slow it is to read.
//
// The JACK server of a player's device may go away while it plays: the sound then waits where it
// stands, and so does the picture it clocks, until the server is back (OutputLost, OutputBack).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "platform/player/Amp3dj.h"
#include "platform/player/VideoDecoder.h"

class QWidget;

namespace player {
class VideoMixerWidget;
class VideoPreview;
}  // namespace player

class Amp3djVideo : public QObject {
    Q_OBJECT
public:
    enum Status : int32_t { NoVideo = 0, Playing = 1, Paused = 2, Stopped = 3 };
    static constexpr int kPlayers = 2;

    explicit Amp3djVideo(QObject* parent = nullptr);
    ~Amp3djVideo() override;

    // Two players on the devices given (nDevice2, nDevice3 unused); the result of the sound side.
    int32_t InitDJSystem(int16_t nPlayers,
                         quintptr hWnd,
                         int32_t nDevice0,
                         int32_t nDevice1,
                         int32_t,
                         int32_t);
    int32_t LastError() const { return lastError_; }

    // --- Videos -------------------------------------------------------------------------------
    // Opens the video (the path is translated through the path map): 0 when loaded, the
    // SoundSyncLoaded event follows; -6 missing file or no picture. A video already there is
    // closed first. The file is read on the calling thread.
    int32_t VideoPlayerLoadSync(int16_t nPlayer, const QString& sPath);
    // The same load, its file opened beside the interface thread: 0 at once, and SoundSyncLoaded
    // follows with 0 once the video is loaded, or -6 (missing file or no picture). Until then the
    // player holds no video (GetPlayerStatus NoVideo, Loading true). A close, or another load, of
    // the player meanwhile drops it: no event of it follows.
    int32_t VideoPlayerLoad(int16_t nPlayer, const QString& sPath);
    // True while a VideoPlayerLoad of the player is under way.
    bool Loading(int16_t nPlayer) const;
    int32_t VideoPlayerPlay(int16_t nPlayer);
    int32_t VideoPlayerPause(int16_t nPlayer);
    int32_t VideoPlayerResume(int16_t nPlayer);
    // Back to the start, video kept; SoundStopped follows.
    int32_t VideoPlayerStop(int16_t nPlayer);
    // Unloads the video: the player shows nothing and counts as empty.
    int32_t VideoPlayerClose(int16_t nPlayer);
    // Position in ms (-20 nothing loaded).
    int32_t VideoPlayerPositionGet(int16_t nPlayer);
    int32_t GetPlayerStatus(int16_t nPlayer);
    // Duration in ms of the loaded video (0 when the file does not tell it).
    int32_t GetSoundDuration(int16_t nPlayer);
    // Volume 0..100 of the player's sound (scale 0 linear).
    int32_t StreamVolumeSet(int16_t nPlayer, float fVolume, int32_t nScale);
    // Routes the player's sound to another device.
    int32_t StreamOutputDeviceSet(int16_t nPlayer, int16_t nDevice);
    // Device the player's sound was last routed to.
    int16_t OutputDevice(int16_t nPlayer) const;

    // --- Pictures -----------------------------------------------------------------------------
    // Paints the player's picture over the area (pixels) of host.
    int32_t VideoPlayerPreviewOpen(int16_t nPlayer,
                                   int32_t,
                                   QWidget* host,
                                   int32_t,
                                   int32_t,
                                   int32_t nWidth,
                                   int32_t nHeight);
    int32_t VideoPlayerKeepProportions(int16_t nPlayer, int32_t bKeep);
    bool KeepsProportions(int16_t nPlayer) const;
    // Further settings of a player: accepted, no effect.
    int32_t VideoPlayerSetting(int16_t nPlayer, int32_t nValue);
    int32_t VideoPlayerAttachToMixer(int16_t nPlayer, int32_t nMixer);
    // The picture shown now (null when none).
    const QImage& CurrentFrame(int16_t nPlayer) const;
    // The size the loaded video is meant to be seen at, its pixels' aspect applied (the pictures
    // shown are scaled to the mixer): the picture shown's size when no video is loaded.
    QSize SourceSize(int16_t nPlayer) const;
    // Pictures shown and pictures dropped as late since the player's load.
    uint64_t FramesShown(int16_t nPlayer) const;
    uint64_t FramesDropped(int16_t nPlayer) const;

    // --- Mixer --------------------------------------------------------------------------------
    // Makes the mixer on window (area in pixels, colour &H00BBGGRR): its identifier, 0 on failure
    // (no window, or a mixer already there: LastError -3).
    int32_t VideoMixerCreate(QWidget* window,
                             int32_t nLeft,
                             int32_t nTop,
                             int32_t nWidth,
                             int32_t nHeight,
                             int32_t lColor);
    int32_t VideoMixerDestroy(int32_t nMixer);
    int32_t VideoMixerBackColorSet(int32_t nMixer, int32_t lColor);
    int32_t VideoMixerMove(int32_t nMixer, int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight);
    int32_t VideoMixerOutputRectSet(int32_t nMixer,
                                    int16_t nPlayer,
                                    float fLeft,
                                    float fTop,
                                    float fWidth,
                                    float fHeight);
    int32_t VideoMixerOutputRectReset(int32_t nMixer, int16_t nPlayer);
    int32_t VideoMixerTransparencySet(int32_t nMixer, int16_t nPlayer, int32_t nTransparency);
    int32_t VideoMixerZOrderSet(int32_t nMixer, int16_t nPlayer, int32_t nLevel);
    player::VideoMixerWidget* Mixer() const;

    // --- VU meters ------------------------------------------------------------------------------
    // From now on VUMeterValueChange brings the player's peaks (0..32767).
    int32_t VUMeterStart(int16_t nPlayer, int32_t);

    // --- File selection -----------------------------------------------------------------------
    // The open-file dialog: sFilter in the "Name|patterns|Name|patterns" form; the chosen path,
    // empty when the operator cancels. sText is accepted and unused.
    static QString FileSelectionDialog(QWidget* parent,
                                       const QString& sTitle,
                                       const QString& sText,
                                       const QString& sFilter);
    // Tests answer the dialog instead of showing it (title and Qt filter in, the path out);
    // an empty hook shows the dialog again.
    using FileDialogHook = std::function<QString(const QString& title, const QString& qtFilter)>;
    static void setFileDialogHook(FileDialogHook hook);
    // "Name|patterns|..." as Qt's filter ("Name (*.a *.b);;...").
    static QString QtFilter(const QString& sFilter);

    // Takes the due pictures, ends silent videos, sends VU values.
    void tick();

signals:
    // nResult 0: loaded.
    void SoundSyncLoaded(int16_t nPlayer, int32_t nResult);
    void SoundDone(int16_t nPlayer);
    void SoundStopped(int16_t nPlayer);
    void VUMeterValueChange(int16_t nPlayer, int16_t nLeft, int16_t nRight);
    void FrameChanged(int16_t nPlayer);
    // The JACK server of the player's device went away while the video played: picture and sound
    // wait where the clock stands; and they go on from there, the server back.
    void OutputLost(int16_t nPlayer);
    void OutputBack(int16_t nPlayer);

private:
    struct Player {
        std::unique_ptr<player::VideoDecoder> decoder;
        bool hasSound = false;
        Status status = NoVideo;
        int64_t durationMs = 0;
        int64_t clockBaseMs = 0;    // silent video: position when the clock last started
        int64_t clockStartMs = -1;  // silent video: clock reading at that start, -1 not running
        QImage frame;
        bool keepProportions = false;
        bool vu = false;
        bool attached = false;
        int16_t device = 0;
        QPointer<player::VideoPreview> preview;
        // Moved on by every load and close: the opening of an earlier load is told from the
        // current one's.
        uint32_t serial = 0;
        bool loading = false;
    };
    struct Opened;
    // The end of VideoPlayerLoad's opening, on the interface thread.
    void opened(int16_t nPlayer, uint32_t serial, Opened& o);
    void closeDecoder(Player& p);
    int32_t result(int32_t code) { return lastError_ = code; }
    Player* at(int16_t nPlayer);
    int64_t position(Player& p, int16_t nPlayer);
    static int64_t clockMs();
    void post(std::function<void()> emitter);
    void repaint(int16_t nPlayer);
    void soundEnded(int16_t nPlayer);

    struct Porte;
    std::shared_ptr<Porte> porte_;
    Amp3dj sound_;
    std::array<Player, kPlayers> players_;
    QPointer<player::VideoMixerWidget> mixer_;
    int32_t mixerId_ = 0;
    int32_t nextMixerId_ = 1;
    int32_t lastError_ = 0;
    QTimer timer_;
};
