#include "platform/soundeditor/SoundExporter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "common/FichiersAbandonnes.h"
#include "common/TextFile.h"
#include "platform/soundeditor/SoundBlocks.h"

namespace soundeditor {

namespace {

std::mutex g_probeMutex;
std::function<bool(int64_t)> g_writeProbe;

bool writeAllowed(int64_t total)
{
    std::lock_guard<std::mutex> lock(g_probeMutex);
    return !g_writeProbe || g_writeProbe(total);
}

// Frames read from the sound at a time; PCM encoders take frames of this size too.
constexpr int kChunkFrames = 8192;

// Bit rates of the mp3 settings' Value 0..3, in bit/s; MPEG-2 rates (below 32 kHz) stop at 160.
constexpr int64_t kMp3BitRates[4] = {128000, 192000, 256000, 320000};
constexpr int64_t kMp3LowRateMax = 160000;

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;

// The PCM encoders of the formats' sample-format codes: wav 1, acm 7 (the PCM codec's formats by
// their list index), aiff 8, au 9.
struct PcmCode {
    int format;
    int32_t code;
    const char* encoder;
};
constexpr PcmCode kPcmCodes[] = {
    {1, 0, "pcm_u8"},    {1, 1, "pcm_s16le"}, {1, 3, "pcm_s32le"}, {1, 4, "pcm_f32le"},
    {7, 0, "pcm_s16le"}, {7, 1, "pcm_u8"},    {7, 2, "pcm_s32le"}, {7, 3, "pcm_f32le"},
    {8, 0, "pcm_s8"},    {8, 2, "pcm_s16be"}, {8, 4, "pcm_s32be"}, {8, 5, "pcm_f32be"},
    {9, 0, "pcm_s8"},    {9, 1, "pcm_s16be"}, {9, 3, "pcm_s32be"}, {9, 4, "pcm_f32be"},
};

// nullptr for a code the format does not have.
const char* pcmEncoder(int format, int32_t code)
{
    for (const PcmCode& p : kPcmCodes)
        if (p.format == format && p.code == code)
            return p.encoder;
    return nullptr;
}

// The encoder and muxer of the settings, with the bit rate or quality; false when a value is not
// one the format offers.
bool chooseEncoder(const ExportSettingsRecord& s, ExportPlan& plan)
{
    const char* encoder = nullptr;
    switch (s.Format) {
        case 1:
            plan.muxer = QStringLiteral("wav");
            encoder = pcmEncoder(1, s.Wav.SampleFormat);
            break;
        case 2:
            plan.muxer = QStringLiteral("mp3");
            encoder = "libmp3lame";
            if (s.Mp3.Mode != 0 || s.Mp3.Value < 0 || s.Mp3.Value > 3)
                return false;
            plan.bitRate = kMp3BitRates[s.Mp3.Value];
            break;
        case 3:
            plan.muxer = QStringLiteral("asf");
            encoder = "wmav2";
            if (s.Wma.Value < 24000 || s.Wma.Value > 384000)
                return false;
            plan.bitRate = s.Wma.Value;
            break;
        case 4:
            plan.muxer = QStringLiteral("ogg");
            encoder = "libvorbis";
            if (s.Ogg.Mode != 0 || s.Ogg.Value < -1 || s.Ogg.Value > 10)
                return false;
            plan.vorbisQuality = s.Ogg.Value;
            break;
        case 6:
            plan.muxer = QStringLiteral("adts");
            encoder = "aac";
            if (s.Aac.Mode != 0 || s.Aac.Value < 1 || s.Aac.Value > 100)
                return false;
            // Set per channel once the channels are known.
            plan.bitRate = 640LL * s.Aac.Value;
            break;
        case 7:
            plan.muxer = QStringLiteral("wav");
            if (s.Acm.Codec != 0)
                return false;
            encoder = pcmEncoder(7, s.Acm.CodecFormat);
            break;
        case 8:
            plan.muxer = QStringLiteral("aiff");
            encoder = pcmEncoder(8, s.Aiff.SampleFormat);
            break;
        case 9:
            plan.muxer = QStringLiteral("au");
            encoder = pcmEncoder(9, s.Au.SampleFormat);
            break;
        default:
            return false;
    }
    if (encoder == nullptr)
        return false;
    plan.encoder = QString::fromLatin1(encoder);
    return true;
}

// The rate the encoder takes nearest to rate (rate itself when it takes any).
int nearestRate(const AVCodec* codec, int rate)
{
    if (codec->supported_samplerates == nullptr)
        return rate;
    int best = 0;
    for (const int* r = codec->supported_samplerates; *r != 0; ++r)
        if (best == 0 || std::abs(*r - rate) < std::abs(best - rate))
            best = *r;
    return best;
}

AVSampleFormat chooseSampleFormat(const AVCodec* codec)
{
    if (codec->sample_fmts == nullptr)
        return AV_SAMPLE_FMT_FLT;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT)
            return *f;
    return codec->sample_fmts[0];
}

// An encoder opened for the plan (nullptr when it refuses it).
CodecContext openEncoder(const ExportPlan& plan, bool globalHeader)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(plan.encoder.toLatin1().constData());
    if (codec == nullptr)
        return nullptr;
    CodecContext c(avcodec_alloc_context3(codec));
    if (!c)
        return nullptr;
    c->sample_rate = plan.rate;
    c->time_base = AVRational{1, plan.rate};
    av_channel_layout_default(&c->ch_layout, plan.channels);
    c->sample_fmt = chooseSampleFormat(codec);
    if (plan.bitRate > 0)
        c->bit_rate = plan.bitRate;
    if (plan.encoder == QLatin1String("libvorbis")) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = plan.vorbisQuality * FF_QP2LAMBDA;
    }
    if (plan.encoder == QLatin1String("libmp3lame"))
        // LAME's algorithm quality 5 ("good, fast"): the export of a long sound stays within
        // seconds, at no audible cost at these bit rates.
        c->compression_level = 5;
    if (globalHeader)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        return nullptr;
    return c;
}

// The file the muxer writes through: a descriptor of our own, so that a failed write (full disk)
// is seen and the file is flushed before it is renamed.
struct FileSink {
    int fd = -1;
    int64_t written = 0;
    int error = 0;
};

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int writePacket(void* opaque, const uint8_t* buf, int size)
#else
int writePacket(void* opaque, uint8_t* buf, int size)
#endif
{
    auto* sink = static_cast<FileSink*>(opaque);
    if (sink->error != 0)
        return AVERROR(sink->error);
    if (!writeAllowed(sink->written + size)) {
        sink->error = ENOSPC;
        return AVERROR(ENOSPC);
    }
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(sink->fd, buf + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            sink->error = errno;
            return AVERROR(sink->error);
        }
        done += static_cast<int>(n);
    }
    sink->written += size;
    return size;
}

int64_t seekSink(void* opaque, int64_t offset, int whence)
{
    auto* sink = static_cast<FileSink*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(sink->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(sink->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

// The hidden temporary file of an export: "." + the target's name + the program's own mark
// ".~kx7-" (the one the atomic writer of banks and settings puts on its files) + eight hex
// digits + ".part". Only names with that mark are ever removed: a hidden ".part" file of any other
// program, or one the operator made, looks alike but is not this program's to remove.
const QString kPartMark = QStringLiteral(".~kx7-");
const QString kPartPattern = QStringLiteral("\\..+\\.~kx7-[0-9a-f]{8}\\.part");

// The folders where exports were made, so that the next start can remove from them what an
// export that a kill ended left there (the temporary file sits beside its target, wherever the
// user exported to). One absolute path a line, UTF-8, in the user's cache; a hint only: a line
// that does not read as such a path is dropped, and only a regular file of a sane size is read.
constexpr int kMaxExportFolders = 64;
constexpr qint64 kMaxExportFoldersBytes = 256 * 1024;
std::mutex g_foldersMutex;

QString exportFoldersFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/KX7_Trelvin/dossiers-export.txt");
}

QStringList readExportFolders(const QString& file)
{
    QStringList folders;
    const QByteArray path = QFile::encodeName(file);
    // Not followed if a link, never blocking on a pipe or a device put at that path.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return folders;
    struct stat st {};
    QByteArray content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxExportFoldersBytes) {
        content.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < content.size()) {
            const ssize_t n = ::read(fd, content.data() + done, static_cast<size_t>(content.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        content.truncate(done);
    }
    ::close(fd);
    // Only whole lines: a last line without its end was cut short and is dropped.
    const qsizetype end = content.lastIndexOf('\n');
    for (const QByteArray& line : content.left(end < 0 ? 0 : end).split('\n')) {
        const QString folder = QString::fromUtf8(line);
        if (folder.startsWith(QLatin1Char('/')) && !folder.contains(QChar(0)) &&
            !folder.contains(QLatin1Char('\r')) && !folder.contains(QChar::ReplacementCharacter) &&
            folder.toUtf8() == line && QDir::cleanPath(folder) == folder && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

void writeExportFolders(const QString& file, const QStringList& folders)
{
    // A link put at that path is never written through.
    if (QFileInfo(file).isSymLink())
        return;
    QByteArray content;
    for (const QString& folder : folders)
        content += folder.toUtf8() + '\n';
    QDir().mkpath(QFileInfo(file).absolutePath());
    TextFile::writeAtomic(file, content, nullptr, true);
}

// Adds folder to the list, as its most recent entry.
void recordExportFolder(const QString& folder)
{
    const QString file = exportFoldersFile();
    if (file.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(g_foldersMutex);
    QStringList folders = readExportFolders(file);
    if (!folders.isEmpty() && folders.last() == folder)
        return;
    folders.removeAll(folder);
    folders << folder;
    while (folders.size() > kMaxExportFolders)
        folders.removeFirst();
    writeExportFolders(file, folders);
}

// A new file of a name of its own in folder, created with the usual permissions and held as its
// writer's (an export ended by a kill or a crash leaves it free for the next export's clean-up);
// -1 when the folder does not take it.
int createTemporary(const QString& folder, const QString& name, QString& tempPath)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Cut so that the temporary name stays within the system's limit on a name.
        tempPath =
            folder + QStringLiteral("/.") + name.left(200) + kPartMark +
            QStringLiteral("%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const int fd =
            ::open(QFile::encodeName(tempPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fd;
        if (fd < 0)
            continue;
        // A clean-up that took it first removes it: another name is made.
        if (FichiersAbandonnes::reserver(fd, tempPath))
            return fd;
        ::close(fd);
    }
    return -1;
}

// Everything one export holds; the destructor frees it and removes the temporary file unless
// it was renamed.
class Export {
public:
    ~Export()
    {
        if (format_ != nullptr) {
            if (format_->pb != nullptr) {
                av_freep(&format_->pb->buffer);
                avio_context_free(&format_->pb);
            }
            avformat_free_context(format_);
        }
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        swr_free(&swr_);
        if (fifo_ != nullptr)
            av_audio_fifo_free(fifo_);
        if (sink_.fd >= 0)
            ::close(sink_.fd);
        if (!tempPath_.isEmpty())
            ::unlink(QFile::encodeName(tempPath_).constData());
    }

    int32_t run(const Sound& sound,
                int64_t from,
                int64_t to,
                const ExportPlan& plan,
                const QString& path,
                const std::atomic<bool>& cancel,
                const std::function<void(int)>& progress);

private:
    int32_t open(const ExportPlan& plan, const QString& path, int sourceRate);
    bool encodeFifo(bool flush);
    bool sendFrame(AVFrame* frame);

    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    CodecContext codec_;
    SwrContext* swr_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    FileSink sink_;
    QString tempPath_;
    int frameSize_ = kChunkFrames;
    int64_t pts_ = 0;
};

int32_t Export::open(const ExportPlan& plan, const QString& path, int sourceRate)
{
    const QFileInfo target(path);
    // The exports of this folder that a kill or a crash ended left their temporary files here.
    FichiersAbandonnes::retirer(target.absolutePath(), kPartPattern);
    recordExportFolder(target.absolutePath());
    sink_.fd = createTemporary(target.absolutePath(), target.fileName(), tempPath_);
    if (sink_.fd < 0) {
        tempPath_.clear();
        return ErrFileCreation;
    }
    const AVOutputFormat* muxer = av_guess_format(plan.muxer.toLatin1().constData(), nullptr, nullptr);
    if (muxer == nullptr || avformat_alloc_output_context2(&format_, muxer, nullptr, nullptr) < 0)
        return ErrUnknown;
    codec_ = openEncoder(plan, (muxer->flags & AVFMT_GLOBALHEADER) != 0);
    if (!codec_)
        return ErrOutOfRange;
    stream_ = avformat_new_stream(format_, nullptr);
    if (stream_ == nullptr || avcodec_parameters_from_context(stream_->codecpar, codec_.get()) < 0)
        return ErrUnknown;
    stream_->time_base = codec_->time_base;
    constexpr int kIoBuffer = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
    if (buffer == nullptr)
        return ErrNotEnoughMemory;
    format_->pb = avio_alloc_context(buffer, kIoBuffer, 1, &sink_, nullptr, writePacket, seekSink);
    if (format_->pb == nullptr) {
        av_free(buffer);
        return ErrNotEnoughMemory;
    }
    if (avformat_write_header(format_, nullptr) < 0)
        return sink_.error != 0 ? ErrFileCreation : ErrUnknown;

    // The channels are mapped before the resampler, which then only changes rate and format.
    if (swr_alloc_set_opts2(&swr_, &codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate,
                            &codec_->ch_layout, AV_SAMPLE_FMT_FLT, sourceRate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0)
        return ErrUnknown;
    if (codec_->frame_size > 0 && !(codec_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        frameSize_ = codec_->frame_size;
    fifo_ = av_audio_fifo_alloc(codec_->sample_fmt, plan.channels, frameSize_ * 4);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (fifo_ == nullptr || frame_ == nullptr || packet_ == nullptr)
        return ErrNotEnoughMemory;
    return Ok;
}

bool Export::sendFrame(AVFrame* frame)
{
    if (avcodec_send_frame(codec_.get(), frame) < 0)
        return false;
    for (;;) {
        const int r = avcodec_receive_packet(codec_.get(), packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        if (av_interleaved_write_frame(format_, packet_) < 0)
            return false;
    }
}

// Encodes the whole frames waiting in the FIFO; with flush, the rest too (padded with silence
// for an encoder that takes whole frames only).
bool Export::encodeFifo(bool flush)
{
    const bool smallLast =
        codec_->frame_size <= 0 || (codec_->codec->capabilities &
                                    (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
    while (av_audio_fifo_size(fifo_) >= frameSize_ || (flush && av_audio_fifo_size(fifo_) > 0)) {
        const int available = std::min(av_audio_fifo_size(fifo_), frameSize_);
        const int size = available < frameSize_ && !smallLast ? frameSize_ : available;
        av_frame_unref(frame_);
        frame_->nb_samples = size;
        frame_->format = codec_->sample_fmt;
        frame_->sample_rate = codec_->sample_rate;
        if (av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout) < 0 ||
            av_frame_get_buffer(frame_, 0) < 0)
            return false;
        if (size > available)
            av_samples_set_silence(frame_->extended_data, 0, size, codec_->ch_layout.nb_channels,
                                   codec_->sample_fmt);
        if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->extended_data), available) !=
            available)
            return false;
        frame_->pts = pts_;
        pts_ += size;
        if (!sendFrame(frame_))
            return false;
    }
    return true;
}

int32_t Export::run(const Sound& sound,
                    int64_t from,
                    int64_t to,
                    const ExportPlan& plan,
                    const QString& path,
                    const std::atomic<bool>& cancel,
                    const std::function<void(int)>& progress)
{
    const int32_t opened = open(plan, path, sound.rate());
    if (opened != Ok)
        return opened;
    const int inChannels = sound.channels();
    const int outChannels = plan.channels;
    std::vector<float> in(static_cast<size_t>(kChunkFrames) * inChannels);
    std::vector<float> mapped(static_cast<size_t>(kChunkFrames) * outChannels);
    // Room for a chunk at the output rate, and what the resampler holds back.
    const int outCapacity =
        static_cast<int>(av_rescale_rnd(kChunkFrames, plan.rate, sound.rate(), AV_ROUND_UP)) + 256;
    uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, outChannels, outCapacity, codec_->sample_fmt,
                                           0) < 0)
        return ErrNotEnoughMemory;
    std::unique_ptr<uint8_t*, void (*)(uint8_t**)> convertedOwner(converted, [](uint8_t** p) {
        av_freep(&p[0]);
        av_free(p);
    });

    int lastPercent = -1;
    const int64_t total = std::max<int64_t>(1, to - from);
    for (int64_t at = from;;) {
        if (cancel)
            return ErrUnknown;
        const int count = static_cast<int>(std::min<int64_t>(kChunkFrames, to - at));
        const uint8_t* source = nullptr;
        if (count > 0) {
            sound.read(at, count, in.data());
            const float* src = in.data();
            if (inChannels == outChannels) {
                source = reinterpret_cast<const uint8_t*>(src);
            } else {
                float* dst = mapped.data();
                if (inChannels == 2)  // stereo to mono: the mean keeps a tone on both at its level
                    for (int i = 0; i < count; ++i)
                        dst[i] = 0.5f * (src[2 * i] + src[2 * i + 1]);
                else  // mono to stereo: the same samples on both
                    for (int i = 0; i < count; ++i)
                        dst[2 * i] = dst[2 * i + 1] = src[i];
                source = reinterpret_cast<const uint8_t*>(dst);
            }
        }
        // count 0: the resampler gives what it still holds.
        const int made = swr_convert(swr_, converted, outCapacity, count > 0 ? &source : nullptr, count);
        if (made < 0)
            return ErrUnknown;
        if (made > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), made) != made)
            return ErrNotEnoughMemory;
        if (!encodeFifo(count == 0))
            return sink_.error != 0 ? ErrFileCreation : ErrUnknown;
        if (count == 0)
            break;
        at += count;
        const int percent = static_cast<int>((at - from) * 100 / total);
        if (percent != lastPercent) {
            lastPercent = percent;
            progress(percent);
        }
    }
    if (!sendFrame(nullptr) || av_write_trailer(format_) < 0)
        return sink_.error != 0 ? ErrFileCreation : ErrUnknown;
    avio_flush(format_->pb);
    if (sink_.error != 0 || format_->pb->error < 0)
        return ErrFileCreation;
    if (cancel)
        return ErrUnknown;
    if (::fsync(sink_.fd) != 0 || ::close(sink_.fd) != 0) {
        sink_.fd = -1;
        return ErrFileCreation;
    }
    sink_.fd = -1;
    if (::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(path).constData()) != 0)
        return ErrFileCreation;
    tempPath_.clear();
    return Ok;
}

}  // namespace

int32_t planExport(const ExportSettingsRecord& settings,
                   int soundRate,
                   int soundChannels,
                   int32_t nSampleRate,
                   int32_t nChannels,
                   ExportPlan& plan)
{
    plan = ExportPlan{};
    if (nChannels < 0 || nChannels > 2 || soundChannels < 1 || soundChannels > 2 || soundRate <= 0)
        return ErrOutOfRange;
    if (nSampleRate != 0 && (nSampleRate < 8000 || nSampleRate > 192000))
        return ErrOutOfRange;
    if (!chooseEncoder(settings, plan))
        return ErrOutOfRange;
    const AVCodec* codec = avcodec_find_encoder_by_name(plan.encoder.toLatin1().constData());
    if (codec == nullptr)
        return ErrOutOfRange;
    plan.channels = nChannels == 0 ? soundChannels : nChannels;
    if (nSampleRate == 0) {
        plan.rate = nearestRate(codec, soundRate);
    } else {
        plan.rate = nSampleRate;
        if (nearestRate(codec, nSampleRate) != nSampleRate)
            return ErrOutOfRange;
    }
    if (settings.Format == 6)
        plan.bitRate *= plan.channels;
    if (settings.Format == 2 && plan.rate < 32000)
        plan.bitRate = std::min(plan.bitRate, kMp3LowRateMax);
    return openEncoder(plan, false) ? Ok : ErrOutOfRange;
}

int32_t writeExport(const Sound& sound,
                    int64_t from,
                    int64_t to,
                    const ExportPlan& plan,
                    const QString& path,
                    const std::atomic<bool>& cancel,
                    const std::function<void(int)>& progress)
{
    Export work;
    return work.run(sound, from, to, plan, path, cancel, progress);
}

QStringList removeAbandonedExports()
{
    const QString file = exportFoldersFile();
    if (file.isEmpty())
        return {};
    std::lock_guard<std::mutex> lock(g_foldersMutex);
    const QRegularExpression name(QRegularExpression::anchoredPattern(kPartPattern));
    QStringList removed;
    QStringList kept;
    const QStringList folders = readExportFolders(file);
    for (const QString& folder : folders) {
        for (const QString& n : FichiersAbandonnes::retirer(folder, kPartPattern))
            removed << folder + QLatin1Char('/') + n;
        // A folder where an export of another run still writes stays listed for the next start.
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        if (std::any_of(left.begin(), left.end(), [&](const QString& f) { return name.match(f).hasMatch(); }))
            kept << folder;
    }
    // Written back from what was found, whatever it held that did not read.
    if (QFileInfo(file).isFile())
        writeExportFolders(file, kept);
    return removed;
}

void setExportWriteProbe(std::function<bool(int64_t)> probe)
{
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_writeProbe = std::move(probe);
}

}  // namespace soundeditor
