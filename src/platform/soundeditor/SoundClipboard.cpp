/*
 * Turns a range of a Sound into a WAV payload in memory and turns WAV payloads back into float
 * samples. Writing emits 32-bit float with a fixed header, and copies the samples through
 * Sound::read one stretch at a time. Reading takes two steps: readWavHeader walks the chunks,
 * validates them and fills a WavInfo, then wavSamples converts the data using that WavInfo. The
 * second step does no bounds checks, so it needs the same payload and a header result of 0.
 */
#include "platform/soundeditor/SoundClipboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QtEndian>

#include "platform/soundeditor/SoundBlocks.h"

namespace soundeditor {

namespace {

// Codes of the fmt chunk. Only the first two pass the check in readWavHeader; the extensible one
// is replaced there by the code of its sub-format.
constexpr int kFormatPcm = 1;
constexpr int kFormatFloat = 3;
constexpr int kFormatExtensible = 0xFFFE;
// RIFF, WAVE; fmt with its 18 bytes; fact with its 4; the data chunk's header.
constexpr int64_t kHeaderBytes = 12 + 8 + 18 + 8 + 4 + 8;
constexpr int64_t kReadFrames = 1 << 15;

// These helpers go through Qt's byte-order functions on raw pointers, so fields may sit at any
// alignment and the result is the same on a big-endian host.
void put16(char* p, uint16_t v)
{
    qToLittleEndian(v, p);
}

void put32(char* p, uint32_t v)
{
    qToLittleEndian(v, p);
}

uint16_t get16(const char* p)
{
    return qFromLittleEndian<uint16_t>(p);
}

uint32_t get32(const char* p)
{
    return qFromLittleEndian<uint32_t>(p);
}

}  // namespace

QStringList clipboardSoundTypes()
{
    return {QStringLiteral("audio/wav"), QStringLiteral("audio/x-wav")};
}

// Gives the size before any sample is copied. One second of stereo at 48000 takes 58 + 48000 * 2 *
// 4 = 384058 bytes.
int64_t wavPayloadBytes(const Sound& sound, int64_t from, int64_t to)
{
    return kHeaderBytes + (to - from) * sound.channels() * static_cast<int64_t>(sizeof(float));
}

// Expects from <= to. Parts of the range outside the sound come out as silence, because
// Sound::read fills them. The header's size fields are 32 bits wide, so the payload has to stay
// below 4 GiB.
QByteArray wavFromSound(const Sound& sound, int64_t from, int64_t to)
{
    const int ch = sound.channels();
    const int64_t dataBytes = (to - from) * ch * static_cast<int64_t>(sizeof(float));
    QByteArray out(static_cast<qsizetype>(kHeaderBytes + dataBytes), Qt::Uninitialized);
    char* p = out.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out its own 8-byte header.
    put32(p + 4, static_cast<uint32_t>(out.size() - 8));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(p + 16, 18);
    put16(p + 20, kFormatFloat);
    put16(p + 22, static_cast<uint16_t>(ch));
    put32(p + 24, static_cast<uint32_t>(sound.rate()));
    put32(p + 28, static_cast<uint32_t>(sound.rate() * ch * 4));
    put16(p + 32, static_cast<uint16_t>(ch * 4));
    put16(p + 34, 32);
    // Size of the format extension: none follows, but the field itself brings the chunk to 18
    // bytes.
    put16(p + 36, 0);
    std::memcpy(p + 38, "fact", 4);
    put32(p + 42, 4);
    put32(p + 46, static_cast<uint32_t>(to - from));
    std::memcpy(p + 50, "data", 4);
    put32(p + 54, static_cast<uint32_t>(dataBytes));
    // The samples go in by stretches: the payload may be large and is written once.
    std::vector<float> buffer(static_cast<size_t>(kReadFrames * ch));
    char* dst = p + kHeaderBytes;
    for (int64_t at = from; at < to; at += kReadFrames) {
        const int64_t n = std::min(kReadFrames, to - at);
        sound.read(at, n, buffer.data());
        for (int64_t i = 0; i < n * ch; ++i)
            qToLittleEndian(buffer[static_cast<size_t>(i)], dst + i * 4);
        dst += n * ch * 4;
    }
    return out;
}

// Returns 0 on success and -6 on any refusal, when info may be partly filled. It stops at the
// first data chunk.
int32_t readWavHeader(const QByteArray& payload, WavInfo& info)
{
    info = WavInfo{};
    const char* p = payload.constData();
    const int64_t size = payload.size();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return -6;
    // The RIFF size may not promise more than the payload holds.
    const int64_t riffEnd = 8 + static_cast<int64_t>(get32(p + 4));
    // A smaller RIFF size is accepted, and bytes after it are ignored. Below 12 it would not even
    // cover the WAVE mark.
    if (riffEnd > size || riffEnd < 12)
        return -6;
    bool haveFormat = false;
    int format = 0;
    int blockAlign = 0;
    int64_t at = 12;
    while (at + 8 <= riffEnd) {
        const char* chunk = p + at;
        // Held in 64 bits, so adding a 32-bit length to an offset cannot overflow in the checks
        // below.
        const int64_t length = get32(chunk + 4);
        const int64_t body = at + 8;
        if (body + length > riffEnd)
            return -6;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16)
                return -6;
            format = get16(p + body);
            info.channels = get16(p + body + 2);
            // Clamped so that a huge value does not turn negative as an int; the range check on
            // the data chunk then refuses it.
            info.rate = static_cast<int>(std::min<uint32_t>(get32(p + body + 4), INT32_MAX));
            blockAlign = get16(p + body + 12);
            info.bits = get16(p + body + 14);
            if (format == kFormatExtensible) {
                // The true format is the first two bytes of the sub-format's identifier.
                if (length < 40)
                    return -6;
                format = get16(p + body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return -6;
            const bool pcm = format == kFormatPcm &&
                             (info.bits == 8 || info.bits == 16 || info.bits == 24 || info.bits == 32);
            const bool flt = format == kFormatFloat && info.bits == 32;
            // Block alignment must agree with the other fields, for example 2 channels * 24 bits /
            // 8 = 6. That also makes it non-zero for the division below.
            if (!(pcm || flt) || info.channels < 1 || info.channels > 2 || info.rate < 1000 ||
                info.rate > 768000 || blockAlign != info.channels * info.bits / 8)
                return -6;
            info.isFloat = flt;
            info.dataOffset = body;
            // An incomplete last frame is dropped: 1001 bytes at 4 per frame give 250 frames.
            info.frames = length / blockAlign;
            return info.frames > 0 ? 0 : -6;
        }
        // Chunks are padded to an even length.
        at = body + length + (length & 1);
    }
    return -6;
}

std::vector<float> wavSamples(const QByteArray& payload, const WavInfo& info)
{
    const int64_t count = info.frames * info.channels;
    std::vector<float> out(static_cast<size_t>(count));
    const char* src = payload.constData() + info.dataOffset;
    for (int64_t i = 0; i < count; ++i) {
        float v = 0.0f;
        switch (info.bits) {
            case 8:
                // 8-bit samples are unsigned with 128 as the middle: 0 becomes -1.0 and 255
                // becomes about 0.992.
                v = (static_cast<uint8_t>(src[i]) - 128) / 128.0f;
                break;
            case 16:
                v = qFromLittleEndian<int16_t>(src + i * 2) / 32768.0f;
                break;
            case 24: {
                const auto* b = reinterpret_cast<const uint8_t*>(src + i * 3);
                // The three bytes fill the top of a 32-bit word, so the shift right by 8 extends
                // the sign: 00 00 80 becomes -8388608, which scales to -1.0.
                const int32_t s = static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 8) |
                                                       (static_cast<uint32_t>(b[1]) << 16) |
                                                       (static_cast<uint32_t>(b[2]) << 24)) >>
                                  8;
                v = static_cast<float>(s) / 8388608.0f;
                break;
            }
            default:
                // Only 32 bits remain here. The integer is divided as a double, which holds it
                // exactly, and rounded to float once.
                v = info.isFloat ? qFromLittleEndian<float>(src + i * 4)
                                 : static_cast<float>(qFromLittleEndian<int32_t>(src + i * 4) / 2147483648.0);
                break;
        }
        // A damaged float payload never brings infinities into the sound.
        out[static_cast<size_t>(i)] = std::isfinite(v) ? v : 0.0f;
    }
    return out;
}

}  // namespace soundeditor
