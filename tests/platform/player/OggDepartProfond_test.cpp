// Deep starts in Ogg files (Opus and Vorbis, in one part and chained, with a damaged page or a last
// page that tells no position): the first frame read after a seek is the frame asked for.
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/player/PlayerMedia.h"
#include "platform/player/SoundDecoder.h"

namespace {

constexpr int kRate = 48000;

// The whole sound of the file, decoded from its start, as mono frames (the first channel).
std::vector<float> fromStart(player::SoundDecoder& decoder)
{
    std::vector<float> sound;
    std::vector<float> frames(static_cast<size_t>(kRate) * decoder.channels());
    for (int got = 0; (got = decoder.read(frames.data(), kRate)) > 0;)
        for (int f = 0; f < got; ++f)
            sound.push_back(frames[static_cast<size_t>(f) * decoder.channels()]);
    return sound;
}

// Where the frames heard lie in the sound: the shift from `at` (in frames) at which they match it
// best, searched near `at` first, then up to half a second away, and how well they match there
// (a normalized correlation, 1 for the same frames).
struct Place {
    int shift = 0;
    double match = 0;
};
Place placeOf(const std::vector<float>& heard, const std::vector<float>& sound, int64_t at)
{
    Place best{0, -2};
    for (const int radius : {1200, kRate / 2}) {
        for (int s = -radius; s <= radius; ++s) {
            const int64_t from = at + s;
            if (from < 0 || from + static_cast<int64_t>(heard.size()) > static_cast<int64_t>(sound.size()))
                continue;
            double hs = 0, hh = 0, ss = 0;
            for (size_t i = 0; i < heard.size(); ++i) {
                const double x = sound[static_cast<size_t>(from) + i];
                hs += heard[i] * x;
                hh += heard[i] * static_cast<double>(heard[i]);
                ss += x * x;
            }
            const double match = hh > 0 && ss > 0 ? hs / std::sqrt(hh * ss) : 0;
            if (match > best.match)
                best = {s, match};
        }
        if (best.match > 0.9)
            break;
    }
    return best;
}

// Noise, whose every stretch is unlike any other: the frames heard tell their place in the sound.
// In one part and in chains of five, each part its own noise; a page damaged as a disk leaves it
// (a CRC byte flipped) in the middle of a part, before the points after it; or a part's last page
// that tells no position (-1). The points: in each part, early, past its middle and on its last
// page. Whether the decoder was just opened or has read the sound to its end, a seek there gives
// the frames decoded from the start there, to the frame. Every file gives all the sound encoded,
// and its length tells it: a last page without a position loses none of its sound, in one part
// as in a chain.
TEST(OggDepartProfond, DeepStartLandsOnTheFrameAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&dir](const QString& name) { return dir.filePath(name); };
    constexpr double kPart = 6.0;  // seconds
    enum Damage { None, CrcByte, NoPosition };
    struct Case {
        const char* name;
        bool opus;
        int parts;
        Damage damage;
    };
    const Case cases[] = {
        {"un.opus", true, 1, None},
        {"un-crc.opus", true, 1, CrcByte},
        {"un-sans.opus", true, 1, NoPosition},
        {"chaine.opus", true, 5, None},
        {"chaine-crc.opus", true, 5, CrcByte},
        {"chaine-sans.opus", true, 5, NoPosition},
        {"un.ogg", false, 1, None},
        {"un-crc.ogg", false, 1, CrcByte},
        {"un-sans.ogg", false, 1, NoPosition},
        {"chaine.ogg", false, 5, None},
        {"chaine-crc.ogg", false, 5, CrcByte},
        {"chaine-sans.ogg", false, 5, NoPosition},
    };
    std::map<QString, std::vector<QByteArray>> noises;
    for (const QString& suffix : {QStringLiteral("ogg"), QStringLiteral("opus")}) {
        const QStringList codec{
            QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
            suffix == QLatin1String("ogg") ? QStringLiteral("libvorbis") : QStringLiteral("libopus")};
        for (const int seed : {11, 22, 33}) {
            const QString file = path(QStringLiteral("bruit%1.%2").arg(seed).arg(suffix));
            ASSERT_TRUE(player_test::makeMedia(
                file,
                QStringLiteral("anoisesrc=color=white:amplitude=0.5:seed=%1:sample_rate=48000:duration=%2")
                    .arg(seed)
                    .arg(kPart),
                codec));
            noises[suffix].push_back(player_test::fileBytes(file));
        }
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString suffix = c.opus ? QStringLiteral("opus") : QStringLiteral("ogg");
        std::vector<QByteArray> parts;
        std::vector<uint32_t> serials;
        for (int i = 0; i < c.parts; ++i) {
            parts.push_back(noises[suffix][static_cast<size_t>(i % 3)]);
            serials.push_back(0x4B583700u + static_cast<uint32_t>(i));
        }
        const QString file = path(QLatin1String(c.name));
        ASSERT_TRUE(player_test::makeChain(file, parts, serials));

        // The damage, in the middle part: its first page whose position passes the part's middle,
        // or its last page.
        QByteArray bytes = player_test::fileBytes(file);
        const int damaged = c.parts / 2;
        std::vector<qsizetype> ofPart;
        for (const qsizetype at : player_test::oggPages(bytes))
            if (qFromLittleEndian<quint32>(bytes.constData() + at + 14) ==
                serials[static_cast<size_t>(damaged)])
                ofPart.push_back(at);
        ASSERT_GE(ofPart.size(), 5u);
        if (c.damage == CrcByte) {
            for (const qsizetype at : ofPart)
                if (qFromLittleEndian<qint64>(bytes.constData() + at + 6) >= kRate * kPart / 2) {
                    bytes[at + 22] = static_cast<char>(bytes[at + 22] ^ 0x5A);
                    break;
                }
        } else if (c.damage == NoPosition) {
            const qsizetype last = ofPart.back();
            const qsizetype size = player_test::oggPageSize(bytes, last);
            qToLittleEndian<qint64>(-1, bytes.data() + last + 6);
            qToLittleEndian<quint32>(player_test::oggCrc(bytes.mid(last, size)), bytes.data() + last + 22);
        }
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        }

        std::unique_ptr<player::SoundDecoder> decoder;
        ASSERT_EQ(player::SoundDecoder::open(file, decoder), 0);
        ASSERT_TRUE(decoder->setOutputRate(kRate));
        const std::vector<float> sound = fromStart(*decoder);
        // An Opus file without its last position keeps the encoder's padding (under a frame), as
        // every decoder that cannot tell where the sound ends.
        const int64_t encoded = static_cast<int64_t>(c.parts * kPart * kRate);
        const int64_t padding = c.damage == NoPosition && c.opus ? 960 : 0;
        EXPECT_GE(static_cast<int64_t>(sound.size()), encoded - 1) << "sound lost";
        EXPECT_LE(static_cast<int64_t>(sound.size()), encoded + padding + 1);
        EXPECT_NEAR(static_cast<double>(decoder->durationMs()), c.parts * kPart * 1000, 21.0);

        std::vector<int64_t> points;
        for (int i = 0; i < c.parts; ++i)
            for (const double s : {0.9, 4.5, kPart - 0.06})
                points.push_back(static_cast<int64_t>((i * kPart + s) * kRate));
        // The first point again, after the others.
        points.push_back(points.front());
        constexpr int kHeard = 2400;
        // The decoder that read the sound to its end (a replay, a loop's next pass), and one opened
        // anew for the first point (a load that starts deep); each then sought from point to point.
        std::unique_ptr<player::SoundDecoder> fresh;
        ASSERT_EQ(player::SoundDecoder::open(file, fresh), 0);
        ASSERT_TRUE(fresh->setOutputRate(kRate));
        for (player::SoundDecoder* d : {decoder.get(), fresh.get()}) {
            SCOPED_TRACE(d == fresh.get() ? "opened anew" : "after the end");
            for (const int64_t point : points) {
                SCOPED_TRACE(point);
                if (point + kHeard > static_cast<int64_t>(sound.size()))
                    continue;
                ASSERT_TRUE(d->seek(point));
                std::vector<float> frames(static_cast<size_t>(kHeard) * d->channels());
                ASSERT_EQ(d->read(frames.data(), kHeard), kHeard);
                std::vector<float> heard(kHeard);
                for (size_t f = 0; f < kHeard; ++f)
                    heard[f] = frames[f * d->channels()];
                const Place place = placeOf(heard, sound, point);
                EXPECT_GT(place.match, 0.9) << "the frames heard are nowhere near the point";
                EXPECT_LE(std::abs(place.shift), 1) << "landed " << place.shift << " frames off";
            }
        }
    }
}

}  // namespace
