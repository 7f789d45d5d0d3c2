// Amp3djStream: the Internet-stream side of the audio player control, as the web radio window
// uses it (one player, player 0). A stream is opened by FFmpeg on a worker thread of its own:
// http and https only (tcp and tls beneath them), at most 8 redirects, connect and read
// time-outs, a bounded read buffer, TLS certificates checked against the system's store, and
// ICY metadata asked for. An M3U or PLS answer (64 KB at most) opens its first http(s) entry.
// The decoded sound goes into a bounded ring that the output device's mixer reads.
//
// Threads: every member is called on the thread that owns the object (the user-interface
// thread), and every signal is raised there, from its event loop. The worker never waits on
// the interface: it posts what happened. Stopping or replacing a stream raises the worker's
// interrupt, so nothing waits on a dead server, and closes the connection; a worker still
// inside a name look-up finishes on its own and is joined later.
//
// Life of the player:
//   OpenURL        -> StreamConnecting, (StreamLoadedFromInetPlaylist), DownloadBuffering(0),
//                     DownloadPercentage, DownloadBuffering(1), StreamLoaded(1): stopped (3)
//                     with the sound buffered; or StreamLoaded(0): no stream (0)
//   PlaySound      -> playing (1); on a stopped stream whose connection was closed, the
//                     address is opened again and plays as soon as it is loaded
//   PauseSound / ResumeSound -> paused (2) / playing (1)
//   StopSound      -> connection closed, stopped (3), SoundStopped
//   end of stream  -> DownloadComplete, then SoundStopped once the buffer has played out
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "platform/player/AudioEngine.h"

namespace player {
struct StreamSession;
}

class Amp3djStream : public QObject, private player::MixSource, private player::EngineClient {
    Q_OBJECT
public:
    // Status of the player: no stream, playing, paused, stopped.
    enum Status : int32_t { NoStream = 0, Playing = 1, Paused = 2, Stopped = 3 };
    // Tag kinds: 2 the ICY headers ("icy-name: ..."), one tag a header; 3 the last ICY metadata
    // block as received ("StreamTitle='...';..."); 4 the stream's container tags and 5 those of
    // its audio track, each "key=value". Each tag is cut to TexteBorne::kLongueurMax characters, and
    // at most 64 of a kind are kept.
    enum TagKind : int16_t { IcyHeaders = 2, IcyMetadata = 3, ContainerTags = 4, TrackTags = 5 };
    // Tag fields of the current sound.
    enum TagField : int16_t { FieldTitle = 0, FieldArtist = 1 };

    explicit Amp3djStream(QObject* parent = nullptr);
    ~Amp3djStream() override;

    // One player on output device nDevice0 (the other devices are accepted and unused). Returns
    // 1 when ready, -1 for another count of players, -22 for a device that does not exist.
    int32_t InitDJSystem(int16_t nPlayers,
                         quintptr hWnd,
                         int32_t nDevice0,
                         int32_t nDevice1,
                         int32_t nDevice2,
                         int32_t nDevice3);
    // Moves the player to another device (a playing stream moves with it); -22 no such device.
    int32_t StreamOutputDeviceSet(int16_t nPlayer, int16_t nDevice);

    // Opens the address on the player (a stream playing there is closed first). The answer comes
    // through the events; a scheme other than http or https fails at once (StreamLoaded(0)).
    int32_t OpenURL(int16_t nPlayer, const QString& sUrl);
    int32_t PlaySound(int16_t nPlayer);
    int32_t PauseSound(int16_t nPlayer);
    int32_t ResumeSound(int16_t nPlayer);
    int32_t StopSound(int16_t nPlayer);
    // Status (0 to 3), or -1 for a bad player.
    int32_t GetPlayerStatus(int16_t nPlayer);

    // Takes a copy of the stream's tags as they are now, for the readers below.
    int32_t ReadSoundInfo(int16_t nPlayer);
    int32_t StreamTagsCount(int16_t nPlayer, int16_t nKind);
    QString StreamTagGet(int16_t nPlayer, int16_t nKind, int32_t nIndex);
    QString TagFieldGet(int16_t nPlayer, int16_t nField);

    // Volume of the player: scale 0 linear 0..100, scale 1 decibels.
    int32_t StreamVolumeSet(int16_t nPlayer, float fVolume, int32_t nScale);
    // Starts the VU-meter service: VUMeterValueChange every 50 ms while the player plays, and
    // once at zero when it no longer plays.
    int32_t VUMeterStart(int16_t nPlayer, int32_t nReserved);

    // The address the player opens (after a playlist, its entry); empty before any open.
    QString CurrentUrl() const { return url_; }
    // Time-outs of the connections opened from now on: the connection with its headers, and
    // each read once connected.
    static void SetTimeouts(int32_t nConnectMs, int32_t nReadMs);
    // The certificates https servers are checked against, for the connections opened from now
    // on: a PEM file of authorities, or "" for the system's store.
    static void SetTrustedCertificates(const QString& sCaFile);

signals:
    void StreamConnecting(int16_t nPlayer);
    void DownloadPercentage(int16_t nPlayer, int16_t nPercent);
    void DownloadBuffering(int16_t nPlayer, int16_t nFinished);
    void StreamLoadedFromInetPlaylist(int16_t nPlayer, int32_t nResult, const QString& sUrl);
    void StreamLoaded(int16_t nPlayer, int32_t nResult);
    void MetaTagChanged(int16_t nPlayer);
    void DownloadComplete(int16_t nPlayer);
    void SoundStopped(int16_t nPlayer);
    // Peaks of the last 50 ms, 0 to 32767.
    void VUMeterValueChange(int16_t nPlayer, int32_t nLeft, int32_t nRight);

private:
    friend struct player::StreamSession;
    // Runs on the audio callback: atomics and the session's ring only.
    void mixInto(float* out, int frames, int channels, int rate) override;
    void enginePump() override {}
    void backendStopping() override;
    void mixerRatesChanged() override;

    bool bonLecteur(int16_t nPlayer) const { return initialised_ && nPlayer == 0; }
    void ouvrir(bool lectureAuChargement);
    // Closes the connection and detaches the sound; the session's worker is joined later.
    void fermer();
    bool attacher();
    void detacher();
    void recolter(bool attendre);
    // What the worker posts, on the interface thread.
    void surEvenement(uint64_t nSession, int nQuoi, int32_t nValeur, const QString& sTexte);
    void tickVu();

    bool initialised_ = false;
    int device_ = -1;
    player::DeviceMixer* mixer_ = nullptr;
    Status status_ = NoStream;
    QString url_;        // the address asked for
    QString urlLu_;      // the address really read (a playlist's entry)
    bool lectureAuChargement_ = false;
    uint64_t numero_ = 0;
    std::shared_ptr<player::StreamSession> session_;
    std::vector<std::shared_ptr<player::StreamSession>> anciennes_;

    // Read by the callback.
    std::atomic<player::StreamSession*> lue_{nullptr};
    std::atomic<int> joue_{0};
    std::atomic<float> gain_{1.0f};
    std::atomic<float> crete_[2]{};

    // The copy ReadSoundInfo takes.
    QStringList tags_[4];
    QString artiste_, titre_;
    QTimer vu_;
    bool vuAZero_ = true;  // the last VU-meter event gave zero on both sides
};
