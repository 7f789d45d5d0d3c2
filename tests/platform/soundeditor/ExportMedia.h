// Reads an exported file back through FFmpeg: its container and codec as FFmpeg names them, its
// rate and channels, and, decoded whole, its length and the peak of each channel in its middle
// (the first and last tenth left out, where lossy encoders start and end). And an export that a
// kill ends half way.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/player/SoundDecoder.h"
#include "platform/soundeditor/SoundBlocks.h"
#include "platform/soundeditor/SoundExporter.h"

namespace export_test {

struct ReadBack {
    bool ok = false;
    QString format;  // the demuxer's name ("wav", "mp3", "asf", "ogg", "aac", "aiff", "au")
    QString codec;   // the codec's name ("pcm_s16le", "mp3", "wmav2", "vorbis", "aac", ...)
    int rate = 0;
    int channels = 0;
    double durationMs = 0;
    float peakLeft = 0;
    float peakRight = 0;
};

inline ReadBack readBack(const QString& path)
{
    ReadBack r;
    AVFormatContext* format = nullptr;
    const QByteArray local = QFile::encodeName(path);
    if (avformat_open_input(&format, local.constData(), nullptr, nullptr) < 0)
        return r;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVCodecParameters* p = format->streams[0]->codecpar;
        r.format = QString::fromLatin1(format->iformat->name);
        r.codec = QString::fromLatin1(avcodec_get_name(p->codec_id));
        r.rate = p->sample_rate;
        r.channels = p->ch_layout.nb_channels;
    }
    avformat_close_input(&format);
    std::unique_ptr<player::SoundDecoder> decoder;
    if (r.rate <= 0 || player::SoundDecoder::open(path, decoder) != 0 || !decoder->setOutputRate(r.rate))
        return r;
    const int ch = decoder->channels();
    std::vector<float> samples;
    std::vector<float> chunk(4096 * static_cast<size_t>(ch));
    for (int n; (n = decoder->read(chunk.data(), 4096)) > 0;)
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n) * ch);
    const size_t frames = samples.size() / static_cast<size_t>(ch);
    r.durationMs = frames * 1000.0 / r.rate;
    for (size_t i = frames / 10; i < frames - frames / 10; ++i) {
        r.peakLeft = std::max(r.peakLeft, std::fabs(samples[i * ch]));
        r.peakRight = std::max(r.peakRight, std::fabs(samples[i * ch + ch - 1]));
    }
    r.ok = frames > 0;
    return r;
}

// An export of a minute of silence to path, in a child process that a kill ends as soon as the
// export has written its first samples, as a station's power cut or a crash would: true when the
// child ended so. Its cache is the one the environment names when it is called.
inline bool exportTue(const QString& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        soundeditor::ExportPlan plan;
        if (soundeditor::planExport(soundeditor::ExportSettingsRecord{}, 44100, 2, 0, 0, plan) != 0)
            ::_exit(2);
        const soundeditor::Sound son(44100, 2, {soundeditor::Piece{nullptr, 0, 44100 * 60}});
        const std::atomic<bool> annule{false};
        soundeditor::writeExport(son, 0, son.frames(), plan, path, annule,
                                 [](int) { ::kill(::getpid(), SIGKILL); });
        ::_exit(3);
    }
    int etat = 0;
    return pid > 0 && ::waitpid(pid, &etat, 0) == pid && WIFSIGNALED(etat) && WTERMSIG(etat) == SIGKILL;
}

}  // namespace export_test
