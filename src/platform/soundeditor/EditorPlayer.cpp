/*
 * Plays a frame range of the loaded sound by adding it, resampled, to the output of one device
 * mixer. play attaches the object as a source and hands the callback its range through atomics;
 * mixInto then advances a cursor of its own and publishes the position. At the range's end the
 * callback only raises ended_; checkEnd later detaches, goes Idle and calls onDone. The sound must
 * stay owned by sound_ while attached, as the callback holds a bare pointer to it.
 */
#include "platform/soundeditor/EditorPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/player/PleineEchelle.h"

namespace soundeditor {

namespace {

// Output frames mixed per step of the callback, and the source frames a step may read.
constexpr int kStepFrames = 1024;
// A step reads about 1024 times the rate ratio, plus 2 frames, so ratios up to 32 fit.
constexpr int kScratchFrames = kStepFrames * 32 + 8;

}  // namespace

EditorPlayer::EditorPlayer(QObject* parent) : QObject(parent)
{
    // Two floats per frame, sized here once so that the callback need not allocate.
    scratch_.resize(static_cast<size_t>(kScratchFrames) * 2);
    endTimer_.setInterval(10);
    connect(&endTimer_, &QTimer::timeout, this, &EditorPlayer::checkEnd);
    player::AudioEngine::instance().addClient(this);
}

EditorPlayer::~EditorPlayer()
{
    detach();
    player::AudioEngine::instance().removeClient(this);
}

void EditorPlayer::setSound(std::shared_ptr<const Sound> sound)
{
    stop();
    sound_ = std::move(sound);
    position_ = 0;
    requestFrame_ = -1;
}

int32_t EditorPlayer::setDevice(int device)
{
    if (device < 0 || device >= player::AudioEngine::instance().deviceCount())
        return -3;
    if (device != device_)
        stop();
    device_ = device;
    return 0;
}

void EditorPlayer::detach()
{
    // Cleared first, so that a callback starting from here on returns without mixing.
    running_ = 0;
    if (mixer_) {
        mixer_->detachSource(this);
        mixer_ = nullptr;
    }
    playing_ = nullptr;
    endTimer_.stop();
}

int32_t EditorPlayer::play(int64_t fromFrame, int64_t toFrame)
{
    if (!sound_ || sound_->frames() == 0)
        return -20;
    const int64_t total = sound_->frames();
    if (toFrame < 0 || toFrame > total)
        toFrame = total;
    fromFrame = std::clamp<int64_t>(fromFrame, 0, total);
    if (fromFrame >= toFrame)
        return -3;
    // A mixer already held is kept, so play during a playback or pause only changes the range.
    // When attaching fails mixer_ stays null and the next play tries again.
    if (!mixer_) {
        player::DeviceMixer* mixer = player::AudioEngine::instance().mixer(device_);
        if (!mixer)
            return -5;
        playing_ = sound_.get();
        if (!mixer->attachSource(this))
            return -5;
        mixer_ = mixer;
    }
    // Held at 0 while the range changes, so a callback starting midway cannot pair the new end
    // with the old cursor; it is set last.
    running_ = 0;
    endFrame_ = toFrame;
    ended_ = 0;
    requestFrame_ = fromFrame;
    position_ = fromFrame;
    running_ = 1;
    status_ = Playing;
    endTimer_.start();
    return 0;
}

int32_t EditorPlayer::pause()
{
    if (status_ != Playing)
        return status_ == Paused ? 0 : -20;
    // The source stays attached and cursor_ stays put, so resume goes on from the same frame.
    running_ = 0;
    status_ = Paused;
    return 0;
}

int32_t EditorPlayer::resume()
{
    if (status_ != Paused)
        return status_ == Playing ? 0 : -20;
    running_ = 1;
    status_ = Playing;
    return 0;
}

bool EditorPlayer::stop()
{
    const bool was = status_ != Idle;
    detach();
    status_ = Idle;
    ended_ = 0;
    return was;
}

void EditorPlayer::seek(int64_t frame)
{
    if (sound_)
        frame = std::clamp<int64_t>(frame, 0, sound_->frames());
    else
        frame = 0;
    // Set at once, so positionFrame answers with the new place before the callback takes the
    // request.
    position_ = frame;
    requestFrame_ = frame;
}

int64_t EditorPlayer::positionFrame() const
{
    return position_.load();
}

void EditorPlayer::checkEnd()
{
    // The flag is consumed only while Playing: an end reached just before a pause is reported
    // after resume.
    if (status_ == Playing && ended_.exchange(0)) {
        const int64_t end = endFrame_.load();
        detach();
        status_ = Idle;
        position_ = end;
        if (onDone)
            onDone();
    }
}

void EditorPlayer::enginePump()
{
    checkEnd();
}

void EditorPlayer::backendStopping()
{
    detach();
    status_ = Idle;
}

void EditorPlayer::mixInto(float* out, int frames, int channels, int rate)
{
    // Runs on the audio callback: atomics and the immutable sound only.
    if (!running_.load(std::memory_order_acquire))
        return;
    const Sound* s = playing_.load(std::memory_order_acquire);
    if (!s || rate <= 0)
        return;
    // Takes each request once; -1 means none, and the cursor carries on from the last callback.
    const int64_t request = requestFrame_.exchange(-1, std::memory_order_acq_rel);
    if (request >= 0)
        cursor_ = static_cast<double>(request);
    // Source frames per output frame: 44100 Hz on a 48000 Hz device gives 0.91875.
    const double step = static_cast<double>(s->rate()) / rate;
    const int64_t end = endFrame_.load(std::memory_order_acquire);
    const int sch = s->channels();
    float* scratch = scratch_.data();
    int done = 0;
    bool ended = false;
    while (done < frames && !ended) {
        const int n = std::min(frames - done, kStepFrames);
        const int64_t base = static_cast<int64_t>(cursor_);
        // The 2 extra frames cover the last position and its right neighbour: cursor 10.5, step 2
        // and n 1024 give 2058 - 10 + 2 = 2050.
        const int64_t need =
            std::min<int64_t>(static_cast<int64_t>(cursor_ + n * step) - base + 2, kScratchFrames);
        s->read(base, need, scratch);
        int k = 0;
        for (; k < n; ++k) {
            if (cursor_ >= static_cast<double>(end)) {
                ended = true;
                break;
            }
            const double rel = cursor_ - static_cast<double>(base);
            const int64_t i = std::min<int64_t>(static_cast<int64_t>(rel), need - 1);
            // At the last frame of the range the neighbour is the frame itself, so nothing past
            // the end is blended in.
            const int64_t j = (base + i + 1 < end && i + 1 < need) ? i + 1 : i;
            const float frac = static_cast<float>(rel - static_cast<double>(i));
            float* frame = out + static_cast<size_t>(done + k) * channels;
            for (int c = 0; c < std::min(channels, 2); ++c) {
                // A mono sound feeds both outputs; device channels past the second are left as
                // they were.
                const int sc = sch == 1 ? 0 : c;
                const float a = scratch[i * sch + sc];
                const float b = scratch[j * sch + sc];
                // The sound as edited may hold anything a file or an effect gave it: the mix
                // takes only samples within full scale, and bounding one costs next to nothing.
                frame[c] += player::pleineEchelle(a + (b - a) * frac);
            }
            cursor_ += step;
        }
        done += k;
    }
    // The last step may carry the cursor past the end, so the published position is held there.
    position_.store(std::min<int64_t>(static_cast<int64_t>(cursor_), end), std::memory_order_release);
    if (ended) {
        running_.store(0, std::memory_order_release);
        ended_.store(1, std::memory_order_release);
    }
}

}  // namespace soundeditor
