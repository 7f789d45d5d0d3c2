// Sound files for the player tests, made at test time with the ffmpeg program in a temporary
// folder. The "ramp" files hold, at every instant t (seconds), the sample value t / 10 on the
// left channel and -t / 10 on the right, as 32-bit float: a sample read from the output tells
// exactly which position of the file was played.
#pragma once

#include "support/Attente.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

namespace player_test {

// Runs ffmpeg with a lavfi source and the output arguments; true when the file was made.
inline bool makeMedia(const QString& path, const QString& source, const QStringList& output)
{
    QProcess ffmpeg;
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"),    QStringLiteral("-y"),           QStringLiteral("-f"),
                     QStringLiteral("lavfi"),    QStringLiteral("-i"),           source};
    args << output << path;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    return ffmpeg.waitForFinished(borne(60000)) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// A stereo float WAV ramp of `seconds` at `rate`.
inline bool makeRamp(const QString& path, double seconds, int rate = 48000)
{
    return makeMedia(path, QStringLiteral("aevalsrc=exprs='t/10|-t/10':s=%1:d=%2").arg(rate).arg(seconds),
                     {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
}

// A constant level (both channels, or one channel when mono), float WAV.
inline bool makeLevel(const QString& path, double level, double seconds, bool mono = false)
{
    const QString exprs = mono ? QString::number(level) : QStringLiteral("%1|%1").arg(level);
    return makeMedia(path, QStringLiteral("aevalsrc=exprs='%1':s=48000:d=%2").arg(exprs).arg(seconds),
                     {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
}

// A stereo sine, compressed with the given codec arguments.
inline bool makeSine(const QString& path, double seconds, const QStringList& codec, int rate = 48000)
{
    return makeMedia(path,
                     QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                     QStringList{QStringLiteral("-ac"), QStringLiteral("2")} + codec);
}

// A FLAC file whose header announces 2^35 frames of 44.1 kHz stereo (nine days of sound),
// followed by 40000 bytes of noise that hold no FLAC frame; seed varies the noise.
inline QByteArray garbledFlac(uint32_t seed = 12345)
{
    QByteArray f("fLaC");
    f += QByteArray::fromHex("80000022");              // STREAMINFO, the last block, 34 bytes
    f += QByteArray::fromHex("10001000000000000000");  // block sizes 4096, frame sizes unknown
    const uint64_t fields =
        (uint64_t{44100} << 44) | (uint64_t{1} << 41) | (uint64_t{15} << 36) | (uint64_t{1} << 35);
    for (int byte = 7; byte >= 0; --byte)
        f += static_cast<char>((fields >> (byte * 8)) & 0xFF);
    f += QByteArray(16, '\0');  // no MD5
    uint32_t x = seed;
    for (int i = 0; i < 40000; ++i) {
        x = x * 1103515245u + 12345u;
        f += static_cast<char>(x >> 23);
    }
    return f;
}

// One piece of a joined file: a 1 kHz sine of `seconds` with its channel count and rate (and bit
// rate, when given).
struct Piece {
    int channels;
    int rate;
    double seconds;
    const char* bitrate = nullptr;
};

// A file joined byte for byte from pieces encoded one by one with the codec arguments (and the
// suffix that chooses the container), as a file cut together, recorded from a broadcast or
// chained is: its channel count, rate or bit rate changes between two frames, and what its first
// part announces is no measure of the whole.
inline bool makeJoined(const QString& path,
                       const std::vector<Piece>& pieces,
                       const QStringList& codec,
                       const QString& suffix)
{
    QByteArray joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        const QString piece = path + QStringLiteral(".%1.%2").arg(i).arg(suffix);
        QStringList output{QStringLiteral("-ac"), QString::number(p.channels)};
        output << codec;
        if (p.bitrate)
            output << QStringLiteral("-b:a") << QLatin1String(p.bitrate);
        if (!makeMedia(
                piece,
                QStringLiteral("sine=frequency=1000:sample_rate=%1:duration=%2").arg(p.rate).arg(p.seconds),
                output))
            return false;
        QFile f(piece);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        joined += f.readAll();
        f.close();
        f.remove();
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(joined) == joined.size();
}

inline bool makeJoinedMp3(const QString& path, const std::vector<Piece>& pieces)
{
    return makeJoined(path, pieces, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")},
                      QStringLiteral("mp3"));
}

// The files joined from pieces whose container announces less than they hold (what its first
// piece tells), each with the arguments that make it; the one that announces least first.
struct JoinedKind {
    const char* name;  // file name, its suffix choosing the container
    std::vector<Piece> pieces;
    QStringList codec;
};

inline std::vector<JoinedKind> joinedKinds()
{
    return {
        {"lowrate.mp3",
         {{2, 44100, 1.5, "192k"}, {1, 8000, 3.0}},
         {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}},
        {"channels.aac",
         {{2, 48000, 1.5}, {1, 48000, 3.0}},
         {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts")}},
        {"joined.mp2",
         {{2, 48000, 1.5, "256k"}, {2, 48000, 3.0, "128k"}},
         {QStringLiteral("-c:a"), QStringLiteral("mp2")}},
    };
}

// Chained Ogg files, their parts joined end to end as a stream recording or two recordings joined
// are: the time of each part starts again, and the container tells only what one part holds.
inline JoinedKind chainedVorbis()
{
    return {"chained.ogg",
            {{2, 44100, 1.5}, {2, 44100, 3.0}},
            {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}};
}

// Its decoder clicks where the parts meet (a peak three times the tone's).
inline JoinedKind chainedOpus()
{
    return {"chained.opus",
            {{2, 48000, 1.5}, {2, 48000, 3.0}},
            {QStringLiteral("-c:a"), QStringLiteral("libopus")}};
}

inline bool makeJoinedKind(const QString& path, const JoinedKind& kind)
{
    return makeJoined(path, kind.pieces, kind.codec, QFileInfo(path).suffix());
}

// The CRC of an Ogg page (polynomial 0x04C11DB7, no reflection), its own CRC field read as zero.
inline uint32_t oggCrc(const QByteArray& page)
{
    uint32_t crc = 0;
    for (qsizetype i = 0; i < page.size(); ++i) {
        const uint8_t byte = (i >= 22 && i < 26) ? 0 : static_cast<uint8_t>(page[i]);
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The size of the Ogg page at `at` as its header tells it.
inline qsizetype oggPageSize(const QByteArray& ogg, qsizetype at)
{
    const int segments = static_cast<uint8_t>(ogg[at + 26]);
    qsizetype size = 27 + segments;
    for (int i = 0; i < segments && at + 27 + i < ogg.size(); ++i)
        size += static_cast<uint8_t>(ogg[at + 27 + i]);
    return size;
}

// Where each page of the Ogg file starts; empty when the file is no run of whole pages.
inline std::vector<qsizetype> oggPages(const QByteArray& ogg)
{
    std::vector<qsizetype> pages;
    for (qsizetype at = 0; at < ogg.size(); at += oggPageSize(ogg, at)) {
        if (at + 27 > ogg.size() || ogg.mid(at, 4) != "OggS" || at + oggPageSize(ogg, at) > ogg.size())
            return {};
        pages.push_back(at);
    }
    return pages;
}

// The Ogg file's pages with the serial number `serial`, each page's CRC made anew: a copy of a part
// that can follow the part in a chain (the parts of a chain each have their own serial number).
// Empty when the file is no run of whole Ogg pages.
inline QByteArray withSerial(const QByteArray& ogg, uint32_t serial)
{
    QByteArray out;
    for (qsizetype at = 0; at < ogg.size();) {
        if (at + 27 > ogg.size() || ogg.mid(at, 4) != "OggS")
            return {};
        const int segments = static_cast<uint8_t>(ogg[at + 26]);
        qsizetype size = 27 + segments;
        for (int i = 0; i < segments && at + 27 + i < ogg.size(); ++i)
            size += static_cast<uint8_t>(ogg[at + 27 + i]);
        QByteArray page = ogg.mid(at, size);
        if (page.size() != size)
            return {};
        for (int i = 0; i < 4; ++i)
            page[14 + i] = static_cast<char>((serial >> (8 * i)) & 0xFF);
        const uint32_t crc = oggCrc(page);
        for (int i = 0; i < 4; ++i)
            page[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        out += page;
        at += size;
    }
    return out;
}

// A long chained Ogg file made cheaply: `copies` copies of the Ogg file `part` one after the other,
// each with a serial number of its own, then the file `last` when given.
inline bool makeLongChain(const QString& path, const QString& part, int copies, const QString& last = {})
{
    QFile in(part);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pages = in.readAll();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < copies; ++i) {
        const QByteArray copy = withSerial(pages, 0x4B583700u + static_cast<uint32_t>(i));
        if (copy.isEmpty() || out.write(copy) != copy.size())
            return false;
    }
    if (!last.isEmpty()) {
        QFile end(last);
        if (!end.open(QIODevice::ReadOnly))
            return false;
        const QByteArray tail = withSerial(end.readAll(), 0x4B583700u + static_cast<uint32_t>(copies));
        if (tail.isEmpty() || out.write(tail) != tail.size())
            return false;
    }
    return true;
}

// The Ogg file's pages with the position of its last page made `granule` (-1: none), its CRC made
// anew. Empty when the file is no run of whole Ogg pages.
inline QByteArray withLastGranule(const QByteArray& ogg, int64_t granule)
{
    qsizetype last = -1;
    for (qsizetype at = 0; at < ogg.size();) {
        if (at + 27 > ogg.size() || ogg.mid(at, 4) != "OggS")
            return {};
        const int segments = static_cast<uint8_t>(ogg[at + 26]);
        qsizetype size = 27 + segments;
        for (int i = 0; i < segments && at + 27 + i < ogg.size(); ++i)
            size += static_cast<uint8_t>(ogg[at + 27 + i]);
        last = at;
        at += size;
    }
    if (last < 0)
        return {};
    QByteArray out = ogg;
    for (int i = 0; i < 8; ++i)
        out[last + 6 + i] = static_cast<char>((static_cast<uint64_t>(granule) >> (8 * i)) & 0xFF);
    const uint32_t crc = oggCrc(out.mid(last));
    for (int i = 0; i < 4; ++i)
        out[last + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return out;
}

// A chained Ogg file of the Ogg files' pages `parts` one after the other, the i-th with the serial
// number serials[i] (a chain should give each part its own; a recorder may not).
inline bool makeChain(const QString& path,
                      const std::vector<QByteArray>& parts,
                      const std::vector<uint32_t>& serials)
{
    QFile out(path);
    if (parts.size() != serials.size() || !out.open(QIODevice::WriteOnly))
        return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const QByteArray copy = withSerial(parts[i], serials[i]);
        if (copy.isEmpty() || out.write(copy) != copy.size())
            return false;
    }
    return true;
}

// The bytes of a file, empty when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Flags the first audio page of the chained Ogg file's first part as going on with a packet begun
// before it (its CRC made anew): the pages no longer tell where the part's sound begins, and the
// player reads the file as a whole, as any file (a point deep in it is then reached by decoding
// from its start); the ffmpeg program still decodes all of it. False when the file holds no
// second part.
inline bool breakFirstPart(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    const std::vector<qsizetype> pages = oggPages(bytes);
    // The first page with a position, before the second part's first page.
    qsizetype audio = -1;
    bool second = false;
    for (size_t i = 1; i < pages.size() && !second; ++i) {
        second = (static_cast<uint8_t>(bytes[pages[i] + 5]) & 0x02) != 0;
        if (!second && audio < 0 && qFromLittleEndian<qint64>(bytes.constData() + pages[i] + 6) > 0)
            audio = pages[i];
    }
    if (audio < 0 || !second)
        return false;
    bytes[audio + 5] = static_cast<char>(bytes[audio + 5] | 0x01);
    const qsizetype size = oggPageSize(bytes, audio);
    qToLittleEndian<quint32>(oggCrc(bytes.mid(audio, size)), bytes.data() + audio + 22);
    return f.seek(0) && f.write(bytes) == bytes.size();
}

// The sound of a file as the ffmpeg program decodes it: float samples, stereo (or `channels`) at
// 48 kHz, as they come out of its decoder (nothing is bounded on the way); false on failure.
inline bool decodedSound(const QString& path, QByteArray& samples, int channels = 2)
{
    samples.clear();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("quiet"),
                  QStringLiteral("-i"), path, QStringLiteral("-ac"), QString::number(channels),
                  QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-f"), QStringLiteral("f32le"),
                  QStringLiteral("-")});
    if (!ffmpeg.waitForStarted(borne(10000)))
        return false;
    while (ffmpeg.state() != QProcess::NotRunning || ffmpeg.bytesAvailable() > 0) {
        ffmpeg.waitForReadyRead(borne(1000));
        samples += ffmpeg.readAllStandardOutput();
    }
    return ffmpeg.exitStatus() == QProcess::NormalExit;
}

// Seconds of sound in a file as the ffmpeg program decodes it (stereo at 48 kHz), -1 on failure.
inline double decodedSeconds(const QString& path)
{
    QByteArray samples;
    if (!decodedSound(path, samples))
        return -1;
    return static_cast<double>(samples.size()) / (8.0 * 48000.0);
}

// What a damaged sound decodes to: samples that are not numbers, infinite, and far beyond full
// scale (a flipped bit in an exponent), in turn.
inline std::vector<double> damagedValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, inf, 1e6, -nan, -inf, -1e6, 128671.0, -3.0e38, 1.5};
}

// A float WAV (32 or 64 bits a sample) of a 440 Hz sine at 0.5 on every channel, whose every 48th
// frame holds, on each channel, the next of damagedValues(): a float file that lost bits.
inline bool makeDamagedFloatWav(const QString& path, int channels, int rate, int bits, double seconds)
{
    const auto frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t bytes = frames * static_cast<uint32_t>(channels * bits / 8);
    QByteArray wav;
    const auto le = [&wav](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            wav += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    wav += "RIFF";
    le(36 + bytes, 4);
    wav += "WAVEfmt ";
    le(16, 4);
    le(3, 2);  // IEEE float
    le(static_cast<uint32_t>(channels), 2);
    le(static_cast<uint32_t>(rate), 4);
    le(static_cast<uint32_t>(rate * channels * bits / 8), 4);
    le(static_cast<uint32_t>(channels * bits / 8), 2);
    le(static_cast<uint32_t>(bits), 2);
    wav += "data";
    le(bytes, 4);
    const std::vector<double> damaged = damagedValues();
    size_t next = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const double value =
                f % 48 == 47 ? damaged[next++ % damaged.size()] : 0.5 * std::sin(2 * M_PI * 440.0 * f / rate);
            if (bits == 64) {
                wav.append(reinterpret_cast<const char*>(&value), sizeof value);
            } else {
                const auto single = static_cast<float>(value);
                wav.append(reinterpret_cast<const char*>(&single), sizeof single);
            }
        }
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(wav) == wav.size();
}

// The file with `flips` bits flipped, past its first `from` bytes, at places a seeded generator
// draws: a file a bad disk or a bad copy damaged, the same for the same seed.
inline QByteArray withFlippedBits(QByteArray file, qsizetype from, int flips, uint32_t seed)
{
    uint32_t x = seed;
    const auto draw = [&x] {
        x = x * 1103515245u + 12345u;
        return x >> 8;
    };
    for (int i = 0; i < flips && file.size() > from; ++i) {
        const qsizetype at =
            from + static_cast<qsizetype>(draw() % static_cast<uint32_t>(file.size() - from));
        file[at] = static_cast<char>(file[at] ^ (1 << (draw() % 8)));
    }
    return file;
}

// The largest of a decoded sound's samples that are numbers, in absolute value, and how many are
// not numbers or infinite (see decodedSound).
struct DecodedPeak {
    float peak = 0.0f;
    size_t nonFinite = 0;
};

inline DecodedPeak decodedPeak(const QByteArray& samples)
{
    DecodedPeak d;
    const auto* s = reinterpret_cast<const float*>(samples.constData());
    for (size_t i = 0; i < static_cast<size_t>(samples.size()) / sizeof(float); ++i) {
        if (std::isfinite(s[i]))
            d.peak = std::max(d.peak, std::fabs(s[i]));
        else
            ++d.nonFinite;
    }
    return d;
}

// The frequency of a tone in the interleaved samples of one channel, from the median distance
// between its rising zero crossings from one frame to another (a gap of silence does not count);
// 0 when it crosses fewer than three times.
inline double frequency(const std::vector<float>& samples,
                        int channels,
                        int channel,
                        size_t from,
                        size_t to,
                        int rate)
{
    to = std::min(to, samples.size() / static_cast<size_t>(channels));
    std::vector<size_t> distances;
    size_t last = 0;
    for (size_t f = from + 1; f < to; ++f) {
        if (samples[(f - 1) * channels + channel] < 0 && samples[f * channels + channel] >= 0) {
            if (last > 0)
                distances.push_back(f - last);
            last = f;
        }
    }
    if (distances.size() < 2)
        return 0.0;
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
    return static_cast<double>(rate) / static_cast<double>(distances[distances.size() / 2]);
}

// An ID3v2 tag as taggers put it at the head of a sound file: `frames` user text frames, each of its
// own description; version 2.4 with its footer, else 2.3 without.
inline QByteArray id3Tag(int frames, bool footer = false)
{
    QByteArray body;
    for (int i = 0; i < frames; ++i) {
        const QByteArray data = '\0' + QByteArray("Note ") + QByteArray::number(i) + '\0' + "Valeur";
        // Under 128 bytes: the same size field in both versions.
        body += "TXXX" + QByteArray(3, '\0') + static_cast<char>(data.size()) + QByteArray(2, '\0') + data;
    }
    const auto size = static_cast<uint32_t>(body.size());
    QByteArray sizeField;
    for (int shift = 21; shift >= 0; shift -= 7)
        sizeField += static_cast<char>((size >> shift) & 0x7F);
    const char version = footer ? '\x04' : '\x03';
    const char flags = footer ? '\x10' : '\0';
    QByteArray tag = "ID3" + QByteArray(1, version) + '\0' + flags + sizeField + body;
    if (footer)
        tag += "3DI" + QByteArray(1, version) + '\0' + flags + sizeField;
    return tag;
}

}  // namespace player_test
