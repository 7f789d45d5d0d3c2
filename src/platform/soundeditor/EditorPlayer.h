// The editor's playback: the loaded sound played through the mixer of one output device of the
// player layer (the carts' device list: JACK, ALSA, the null backend of the tests).
//
// The audio callback reads the sound's immutable blocks and a few atomics only: no lock,
// allocation or I/O (in file mode the blocks are mapped and populated when made). The sound it
// reads never changes while it plays: the control stops the playback before any load, edit or
// close replaces the sound. Linear interpolation takes the sound to the device's rate.
//
// Threads: every member but mixInto runs on the interface thread. The end of the sound is seen
// there by a short timer, and by the engine's pump on the null backend (so that tests driving
// its clock see the end at once).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QTimer>

#include "platform/player/AudioEngine.h"
#include "platform/soundeditor/SoundBlocks.h"

namespace soundeditor {

class EditorPlayer : public QObject, public player::MixSource, public player::EngineClient {
    Q_OBJECT
public:
    enum Status { Idle = 0, Playing = 1, Paused = 2 };

    explicit EditorPlayer(QObject* parent = nullptr);
    ~EditorPlayer() override;

    // The sound to play (stops a playback first).
    void setSound(std::shared_ptr<const Sound> sound);
    int32_t setDevice(int device);
    int device() const { return device_; }

    // 0, -20 no sound, -3 bad range, -5 device that cannot be opened.
    int32_t play(int64_t fromFrame, int64_t toFrame);
    int32_t pause();
    int32_t resume();
    // True when something was playing or paused.
    bool stop();
    void seek(int64_t frame);
    int64_t positionFrame() const;
    Status status() const { return status_; }

    // Called on the interface thread when the played range reached its end.
    std::function<void()> onDone;

    // Real-time.
    void mixInto(float* out, int frames, int channels, int rate) override;

    void enginePump() override;
    void backendStopping() override;

private:
    void detach();
    void checkEnd();

    std::shared_ptr<const Sound> sound_;
    int device_ = 0;
    player::DeviceMixer* mixer_ = nullptr;
    Status status_ = Idle;
    QTimer endTimer_;

    // Interface thread -> callback.
    std::atomic<const Sound*> playing_{nullptr};
    std::atomic<int> running_{0};            // 1 while the callback advances
    std::atomic<int64_t> requestFrame_{-1};  // a new position to take
    std::atomic<int64_t> endFrame_{0};
    // Callback -> interface thread.
    std::atomic<int64_t> position_{0};
    std::atomic<int> ended_{0};
    // Callback only.
    double cursor_ = 0.0;
    std::vector<float> scratch_;
};

}  // namespace soundeditor
