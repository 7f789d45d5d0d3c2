// Amp3dj: the audio player control the system calls (one per cart, one for pre-listening, ...),
// rebuilt on FFmpeg (decoding), a float mixer per output device and PortAudio (output), with a
// null backend for the tests (platform/player/AudioOutput.h).
//
// One object holds the players its InitDJSystem asked for (player index first in every call).
// Every member answers a 32-bit result: 0 (or positive) is success, negative a failure code the
// callers test (-1 control not initialised or player out of range, -3 value out of range, -6 not
// a sound file, -20 no sound loaded, -22 device without a valid driver, -33/-34 trigger already
// there / not there, -132/-133/-139 invalid device or channel). LastError() keeps the last one.
//
// Threads: every member is called on the thread that owns the object (the user-interface
// thread). Events are never emitted inside the call that caused them: they are posted to that
// thread and arrive in the order things happened, from its event loop. A sound is decoded on a
// worker thread into a bounded buffer per player and mixed by the device's audio callback,
// which neither locks, allocates nor waits. No member but the open of a new file (LoadSoundFast,
// the durations of files) reads or decodes on the calling thread: where a start, a seek, a stop,
// a close or a load of the file the player holds moves the player, the decoder is brought there
// and the buffer filled on a thread of the decoding side, and a start sounds once that is done (a
// stop or another move meanwhile wins: nothing of it is heard).
//
// Sound life of one player:
//   LoadSoundFast  -> stopped at 0 ms (or where SeekSound put it), SoundLoaded posted
//   PlaySound / PlaySoundRange -> playing, SoundPlaying posted; with a fade-in armed, the
//                     slide starts and VolumeSlideCompleted(player, SlideUp) follows at its end
//                     (a 0 ms fade-in is no slide: no event)
//   a start at a point only a decode from the start of the file reaches (beyond the length the
//                     file announces) -> the call answers at once, the point is sought on a
//                     thread of its own, and SoundPlaying is posted once the player sounds from
//                     there; a point beyond the end of the sound found so -> SoundDone, nothing
//                     played; StopSound, CloseSound or a load meanwhile -> it never plays
//   PauseSound / ResumeSound -> SoundPaused / SoundPlaying
//   end of the sound (where decoding ends, whatever length the file announced) or of a range
//                     played once -> SoundDone; the player is then stopped at
//                     0 ms with its sound still loaded and plays again on PlaySound
//   StopSound      -> stopped at 0 ms, sound kept, SoundStopped (also for a player stopped
//                     already, as long as it holds a sound)
//   CloseSound     -> (SoundStopped when it was playing or paused), sound unloaded, SoundClosed
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "common/FileStamp.h"

namespace player {
class ControlCore;
class SoundDecoder;
}  // namespace player

class Amp3dj;

// The multichannel device side of the control (where the original had its ASIO object): on
// this platform these devices are the JACK devices (driver type 1 in the device list). An
// "ASIO device" number a counts these devices only, in device-list order; DeviceGetOutputIndex
// and DeviceGetIndexFromOutput convert between the two numberings.
class Amp3djAsio {
public:
    explicit Amp3djAsio(Amp3dj& owner) : owner_(owner) {}

    // Number of multichannel devices.
    int32_t DeviceGetCount();
    // Description of multichannel device a (empty for an invalid a).
    QString DeviceGetDesc(int32_t a);
    // Opens device a for this control (the further arguments are accepted and unused).
    int32_t DeviceOpen(int32_t a, int32_t nReserved1, int32_t nReserved2, int32_t nReserved3);
    // Output-device number of multichannel device a, or -132.
    int32_t DeviceGetOutputIndex(int32_t a);
    // Multichannel number of output device nDevice, or -132 when it is not a multichannel one.
    int32_t DeviceGetIndexFromOutput(int32_t nDevice);
    // Channel count of device a: outputs with bInput 0, inputs with bInput 1; -132 invalid a.
    int32_t DeviceGetChannelsCount(int32_t a, int32_t bInput);
    // Description of channel k of device a (the JACK port's name); "" for a channel that does
    // not exist (the last pair of an odd channel count asks for one).
    QString DeviceGetChannelDesc(int32_t a, int32_t k, int32_t bInput);
    // Software master volume of device a (all its channels; nChannel is accepted and unused).
    // Scale 0: the volume 0..100, read back as set; from 10 up every sound leaves the device at
    // its own level, below 10 the device is turned down in proportion (0: silence). Scale 1: the
    // device's gain in decibels (-100..0).
    int32_t DeviceMasterVolumeSet(int32_t a, int32_t nChannel, float fVolume, int32_t nScale);
    float DeviceMasterVolumeGet(int32_t a, int32_t nChannel, int32_t nScale);
    // Routes player nPlayer to the channels from nFirstChannel on of its device: a stereo sound
    // to nFirstChannel and nFirstChannel + 1, a mono sound to nFirstChannel alone. Until this is
    // called a player plays on channels 0 and 1 (a mono sound on both). -133 channel beyond the
    // device's channels; -20 when the player holds no sound (the routing is kept all the same).
    // Routing the player to another device brings it back to channels 0 and 1.
    int32_t PlayerOutputChannelSet(int16_t nPlayer, int32_t nFirstChannel);

private:
    Amp3dj& owner_;
};

// The true lengths decoding found, for the whole process: a file whose sound is longer (or
// shorter) than it announces is known by its true length once a player decoded it to its end, or
// a decode beside the interface thread did (one ahead, or the check of a point beyond the length
// announced that PlaySoundRange or SeekSound asked). Lives on the interface thread.
class Amp3djLengths : public QObject {
    Q_OBJECT
public:
    static Amp3djLengths* instance();
    // The true length of the file as it stands now (same path, unchanged since), in ms; 0 when
    // decoding found none.
    static int32_t TrueLengthMs(const QString& sPath);

signals:
    // sPath, as a player was given it, holds nDurationMs of sound, which is not what it announces.
    void TrueLengthFound(const QString& sPath, int32_t nDurationMs);

private:
    Amp3djLengths() = default;
};

class Amp3dj : public QObject {
    Q_OBJECT
public:
    enum Code : int32_t {
        Ok = 0,
        ErrNotInitialised = -1,
        ErrNotCompatibleCard = -5,
        ErrOutOfRange = -3,
        ErrInvalidSoundFile = -6,
        ErrNoSoundLoaded = -20,
        ErrNoValidDriver = -22,
        ErrTriggerExists = -33,
        ErrTriggerMissing = -34,
        ErrUnknown = -100,
        ErrInvalidAsioDevice = -132,
        ErrInvalidAsioChannel = -133,
        ErrInvalidDevice = -139,
    };
    // GetPlayerStatus.
    enum Status : int32_t { Stopped = 0, Playing = 1, Paused = 2 };
    // Direction of a volume slide (StreamVolumeSmoothingSet and VolumeSlideCompleted).
    enum Slide : int16_t { SlideDown = 0, SlideUp = 1 };
    // Moment of a StreamVolumeSmoothingSet slide.
    enum SlideMoment : int16_t { AtEachStart = 1, Now = 2 };

    explicit Amp3dj(QObject* parent = nullptr);
    ~Amp3dj() override;

    // Version text of this control, as a file version ("NN.NN.NNN"): the engine takes its
    // ControlVersion from it (7 or more: the newer members).
    static QString VersionText();

    // --- Set-up -------------------------------------------------------------------------------
    // nPlayers players (1..8); player p plays on device nDevice<p> (p < 4), the others on
    // nDevice0. Returns nPlayers (> 0) when ready; -5 no output device at all, -22 a device
    // that cannot be opened (the control stays uninitialised). hWnd is accepted and unused.
    int32_t InitDJSystem(int16_t nPlayers,
                         quintptr hWnd,
                         int32_t nDevice0,
                         int32_t nDevice1,
                         int32_t nDevice2,
                         int32_t nDevice3);
    // Closes every player (no events) and initialises again as InitDJSystem.
    int32_t ResetControl(int16_t nPlayers,
                         quintptr hWnd,
                         int32_t nDevice0,
                         int32_t nDevice1,
                         int32_t nDevice2,
                         int32_t nDevice3);
    // Closes every player (no events); the control stays initialised.
    int32_t ResetEngine();
    // The unnamed settings the engine applies after routing (dispatch ids 2, 86, 119) are
    // accepted and have no effect; 319 is the device order (SetOutputDevicesOrder).
    int32_t SetUnnamedSetting(int32_t nDispatchId, int32_t nValue);
    // Device order: 3 lists the multichannel (JACK) devices first, 0 the system's order.
    int32_t SetOutputDevicesOrder(int32_t nOrder);

    // --- Loading and transport -----------------------------------------------------------------
    // Opens the file (probed by its content; ".s48" is MPEG-1 Layer II at 48 kHz) and fills the
    // start of the player's buffer: 0 = loaded when the call returns (SoundLoaded follows),
    // -6 missing file or not a sound. A sound already loaded is closed first (without events). The
    // file the player holds, unchanged on disk, is not opened again: the player goes back to its
    // start.
    int32_t LoadSoundFast(int16_t nPlayer, const QString& sPath);
    // Loads the sound of sPath from a decoder opened beside the interface thread (its stamp taken
    // before it read the file, its rate PlayerRate's, its start decoded ahead): what LoadSoundFast
    // does once it holds a decoder, without reading the file here. -6 when it holds no sound.
    int32_t LoadSoundOpened(int16_t nPlayer,
                            const QString& sPath,
                            const FileStamp& stamp,
                            std::unique_ptr<player::SoundDecoder> decoder);
    // The rate the player's sound is made at (frames per second), for a decoder opened elsewhere;
    // 0 for a bad player.
    int32_t PlayerRate(int16_t nPlayer) const;
    // Opens sPath ahead on a worker thread, at this player's rate, for a LoadSoundFast of the same
    // file to come (any control's): that load then finds it opened, while the file is unchanged.
    // Nothing is loaded and no event follows.
    void PrepareLoad(int16_t nPlayer, const QString& sPath);
    // Where the openings ahead of sPath (any control's) stand: 2 one is opened (a load of the file
    // as it stands takes it without reading), else 1 one is still under way (a LoadSoundFast of the
    // file now would wait for it), else 0. Any thread.
    enum PreparedLoad : int32_t { PreparedNone = 0, PreparedUnderWay = 1, PreparedReady = 2 };
    static int32_t PreparedLoadState(const QString& sPath);
    // Closes what was opened ahead and not loaded (an opening under way once it ends), without
    // waiting for a file.
    static void ForgetPreparedLoads();
    // A point beyond the duration the loaded sound announces is to come (a cue point of the
    // operator's): its file is decoded whole ahead, on a thread of its own, so that the check of
    // that point (PlaySoundRange, SeekSound) finds the true length known by then. Nothing
    // when the true length is being found, or was found for the file as it stands; when the
    // player's own decoding met the sound's end, that length is told at once. No event of the
    // player's: Amp3djLengths::TrueLengthFound tells the length found.
    void PrepareTrueLength(int16_t nPlayer);
    // 1 when the loaded sound reaches nPositionMs, 0 when it does not or its length past the one
    // announced is not known yet (it is then measured ahead, as PrepareTrueLength does; a start
    // there is checked beside the interface thread all the same); SoundDurationGet then answers the
    // true duration when it was known. -20 nothing loaded. Never decodes on the calling thread.
    int32_t SoundReaches(int16_t nPlayer, int32_t nPositionMs);
    // 1 when the duration SoundDurationGet answers is the whole sound's already (the file told it
    // at the load, decoding met the end, or a decode found it for the file as it stands), 0 when
    // only a decode of the whole file can tell; -20 nothing loaded.
    int32_t SoundDurationKnown(int16_t nPlayer);
    // The next start (or the playing sound) goes on from nPositionMs; -3 beyond the sound (checked
    // as PlaySoundRange checks its points). A point only a decode from the start reaches is sought
    // on a thread of its own: the call answers 0 at once, the player moves there once it is
    // reached (a start asked meanwhile plays then), and stays where it was when the sound ends
    // before it (a start asked meanwhile then ends with SoundDone).
    int32_t SeekSound(int16_t nPlayer, int32_t nPositionMs);
    // Stopped: plays from the current position to the end; paused: resumes; playing a range:
    // plays on from where it is to the end of the sound, without repetition. The starts (and a
    // resume) answer -22 while the player's device is gone with its JACK server.
    int32_t PlaySound(int16_t nPlayer);
    // Plays from nStartMs to nEndMs (-1, or the sound's duration: the end of the sound), once. -3 start not
    // below end or beyond the sound, -20 nothing loaded. On a playing player the range starts over at once.
    // A start beyond the duration the file announces, or a point beyond the duration known while
    // decoding has not met the sound's end, is sought and checked on a thread of its own (a whole
    // decode of the file for an end point): the call answers 0 at once and the player plays (with
    // SoundPlaying) once it stands at the start; SoundDone alone when the sound does not reach the
    // points (TrueLengthFound and SoundDurationChanged tell the length found). Meanwhile the player
    // plays on what it played, and GetPlayerStatus answers Playing.
    int32_t PlaySoundRange(int16_t nPlayer, int32_t nStartMs, int32_t nEndMs);
    // The looping form: nLoops repetitions of the range (-1 until stopped; 0 and 1 play once).
    int32_t PlaySoundRange(int16_t nPlayer, int32_t nStartMs, int32_t nEndMs, int32_t nLoops);
    // A pause while a start seeks its point leaves the player there, stopped; a resume (or a
    // PlaySound) asks for the start again.
    int32_t PauseSound(int16_t nPlayer);
    int32_t ResumeSound(int16_t nPlayer);
    // Stops at once (position back to 0, sound kept); a start still seeking its point never plays.
    // -20 when nothing is loaded.
    int32_t StopSound(int16_t nPlayer);
    // Unloads the sound and its triggers. -20 when nothing is loaded.
    int32_t CloseSound(int16_t nPlayer);

    // --- State ---------------------------------------------------------------------------------
    // Status, or -1.
    int32_t GetPlayerStatus(int16_t nPlayer);
    // A number that every load and every close of the player moves on (0 or more; -1 bad
    // player): what was asked of one sound is recognised as not concerning the next.
    int32_t SoundSerialGet(int16_t nPlayer);
    // Position in ms of what has been played (newer form through a double; older as result).
    int32_t SoundPositionGet(int16_t nPlayer, double& dPositionMs);
    int32_t GetSoundPosition(int16_t nPlayer);
    // Duration in ms of the loaded sound (nMode accepted, unused); older form as result.
    int32_t SoundDurationGet(int16_t nPlayer, double& dDurationMs, int16_t nMode);
    int32_t GetSoundDuration(int16_t nPlayer);
    // Duration of a file without loading it into a player: ms, or -6.
    int32_t GetSoundFileDuration(const QString& sPath);
    // The same for code that has no control at hand (the engine's duration probe).
    static int32_t FileDurationMs(const QString& sPath);
    // Last result code of any member of this control.
    int32_t LastError() const;
    // Reads the loaded sound's information (0, or -20), then its channel count (or -20).
    int32_t ReadSoundInfo(int16_t nPlayer);
    int32_t GetChannels(int16_t nPlayer);
    // Peaks (0..1) of what the player sent to its left and right side since the last call; the
    // audio callback keeps them in atomics. 0, or -1 bad player.
    int32_t PeaksTake(int16_t nPlayer, float& fLeft, float& fRight);
    // What the players do when the JACK server of their device goes away: stop at the start (the
    // carts, SoundStopped), or, with bHold, wait paused where they stand (OutputLost) and play on
    // from there once the server is back (OutputBack), as a video that its sound clocks does.
    void HoldOnOutputLoss(bool bHold);

    // --- Volume and fades ----------------------------------------------------------------------
    // Player volume (what the cart level gives): scale 0 linear 0..100, scale 1 decibels
    // (-100 or less silences). The three members do the same; they stand for the members of
    // the successive versions the engine chooses from.
    int32_t StreamVolumeDirectSoundBufferSet(int16_t nPlayer, float fVolume, int32_t nScale);
    int32_t StreamVolumeSet(int16_t nPlayer, float fVolume, int32_t nScale);
    int32_t SetPlayerVolumeEx(int16_t nPlayer, float fVolume, int32_t nScale);
    // The fade envelope (not the player volume): 100 when no slide is under way or a fade-in
    // has ended, 0 once a fade-out has ended, in between during a slide; scale as above. So a
    // completed slide at exactly 100 is a fade-in end whatever the cart's level.
    int32_t StreamVolumeLevelGet(int16_t nPlayer, float& fLevel, int32_t nScale);
    // Smoothing: nDirection SlideUp (fade-in to full) or SlideDown (fade-out to silence) over
    // nDurationMs, nCurve accepted (linear), nMoment:
    //   AtEachStart + SlideUp: arms a fade-in run by every start from stopped (0 ms: none,
    //                          the sound starts at full volume and raises no slide event);
    //   Now: the slide starts on the playing sound now and raises VolumeSlideCompleted(player,
    //        nDirection) at its end; the player goes on playing (silent after a fade-out) until
    //        stopped. On a player that is not playing the slide completes at once, and so does a
    //        fade-out of a start not heard yet (its decoder still on its way to the point), which
    //        is silent from then on.
    //   Now with 0 ms: cancels a slide under way and restores the envelope to 100, no event
    //        (the reset a load makes); AtEachStart + SlideDown with 0 ms: accepted, nothing.
    // -3 for any other combination.
    int32_t StreamVolumeSmoothingSet(int16_t nPlayer,
                                     int16_t nDirection,
                                     int32_t nDurationMs,
                                     int16_t nCurve,
                                     int16_t nMoment);
    // Older form: arms a fade-in of nFadeInMs at every start; nFadeOutMs > 0 starts a fade-out
    // now on a playing sound.
    int32_t SetSmoothingTimeLength(int16_t nPlayer, int32_t nFadeInMs, int32_t nFadeOutMs);

    // --- Position triggers ---------------------------------------------------------------------
    // TriggerReached(player, n) is raised when the played position passes nPositionMs, again
    // each time a loop or a seek takes it back before the position. -20 nothing loaded, -33
    // trigger n already there, -34 no trigger n. Triggers belong to the loaded sound: a load or
    // a close removes them.
    int32_t TriggersAdd(int16_t nPlayer, int32_t nTrigger, int32_t nPositionMs);
    int32_t TriggersRemove(int16_t nPlayer, int32_t nTrigger);
    int32_t AddTrigger(int16_t nPlayer, int16_t nTrigger, int32_t nPositionMs);
    int32_t RemoveTrigger(int16_t nPlayer, int16_t nTrigger);

    // --- Output devices ------------------------------------------------------------------------
    // The output devices of the backend (the same list for every control), in device order.
    int32_t GetOutputDevicesCount();
    QString GetOutputDeviceDesc(int16_t nDevice);
    // Output channels ("speakers") of the device, or -139.
    int32_t GetOutputDeviceSpeakers(int16_t nDevice);
    // 1 for a multichannel (JACK) device, 0 for another one, -139 for an invalid number.
    int32_t GetOutputDeviceDriverType(int16_t nDevice);
    // Routes player nPlayer to device nDevice (a playing sound moves with it); -22 when the
    // device cannot be opened or does not exist.
    int32_t StreamOutputDeviceSet(int16_t nPlayer, int16_t nDevice);
    int32_t SetPlayerOutputDevice(int16_t nPlayer, int16_t nDevice);
    Amp3djAsio& ASIO() { return asio_; }

signals:
    // nInfo is the loaded sound's duration in ms.
    void SoundLoaded(int16_t nPlayer, int32_t nInfo);
    // The duration first announced was wrong (a file joined from pieces, a chained stream): while
    // decoding runs past it, the sound is at least nDurationMs long (raised again as decoding goes
    // on, ahead of what is heard); once decoding meets the end, nDurationMs is its length.
    // SoundDurationGet answers the new duration from then on.
    void SoundDurationChanged(int16_t nPlayer, int32_t nDurationMs);
    void SoundPlaying(int16_t nPlayer);
    void SoundPaused(int16_t nPlayer);
    void SoundStopped(int16_t nPlayer);
    void SoundDone(int16_t nPlayer);
    void SoundClosed(int16_t nPlayer);
    void TriggerReached(int16_t nPlayer, int32_t nTrigger);
    // nDirection: SlideUp at the end of a fade-in, SlideDown at the end of a fade-out.
    void VolumeSlideCompleted(int16_t nPlayer, int16_t nDirection);
    // With HoldOnOutputLoss: the player's device went away while it played, it waits where it
    // stands; and it plays on, its device back.
    void OutputLost(int16_t nPlayer);
    void OutputBack(int16_t nPlayer);

private:
    friend class Amp3djAsio;
    friend class player::ControlCore;
    int32_t result(int32_t code);
    // The end of a load that holds its decoder: the result code.
    int32_t loadDecoder(int16_t nPlayer,
                        const QString& sPath,
                        const std::optional<FileStamp>& stamp,
                        std::unique_ptr<player::SoundDecoder> decoder);

    std::unique_ptr<player::ControlCore> core_;
    Amp3djAsio asio_;
    int32_t lastError_ = 0;
};
