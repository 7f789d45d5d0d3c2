// Ogg files with damaged pages, in one part and chained, through the decoder and through the
// control on the null backend.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/ControlCore.h"
#include "platform/player/PlayerMedia.h"
#include "platform/player/SoundDecoder.h"

using player::NullAudio;

namespace {

class PagesAbimeesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        NullAudio::use({NullAudio::Device{}});
        ASSERT_EQ(control.InitDJSystem(1, 0, 0, 0, 0, 0), 1);
    }
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    QTemporaryDir dir_;
    Amp3dj control;
};

// Damaged pages as a disk or a cut leaves them (a CRC byte flipped, a bit of the body flipped, a
// page cut short, a page lost, a page that tells no position), in a file of one part and in chains
// of five parts and of 300, Vorbis and Opus; and a chain whose first part holds only its headers,
// before a part with a damaged page. Each part is a sweep of one of three kinds in turn, so that the
// sound read tells its place. A damaged page is skipped and keeps its time (as silence), a page
// without a position keeps its sound: the length, at the drop, from the open and at the load, is
// the undamaged recording's; the sound decoded from the start lasts as long; and at points before,
// inside and after the damaged part it is the undamaged recording's sound at that place, to the
// sample, whether decoded from the start or sought there; the load plays from a deep point.
TEST_F(PagesAbimeesTest, DamagedPagesAreSkippedAndKeepTheirTime)
{
    constexpr int kRate = 48000;
    constexpr double kPart = 6.0;  // seconds
    enum Damage { CrcByte, BodyBit, CutShort, Lost, NoPosition };
    struct Case {
        const char* name;
        bool opus;
        int parts;
        Damage damage;
        bool headersFirst = false;  // a part of headers alone before the parts
    };
    const Case cases[] = {
        {"crc.ogg", false, 1, CrcByte},
        {"crc.opus", true, 1, CrcByte},
        {"bit.opus", true, 1, BodyBit},
        {"sansposition.ogg", false, 1, NoPosition},
        {"sansposition.opus", true, 1, NoPosition},
        {"crc5.ogg", false, 5, CrcByte},
        {"crc5.opus", true, 5, CrcByte},
        {"bit5.ogg", false, 5, BodyBit},
        {"bit5.opus", true, 5, BodyBit},
        {"coupee5.ogg", false, 5, CutShort},
        {"coupee5.opus", true, 5, CutShort},
        {"perdue5.ogg", false, 5, Lost},
        {"perdue5.opus", true, 5, Lost},
        {"sansposition5.ogg", false, 5, NoPosition},
        {"sansposition5.opus", true, 5, NoPosition},
        {"entetes.ogg", false, 3, CrcByte, true},
        {"entetes.opus", true, 3, CrcByte, true},
        {"crc300.ogg", false, 300, CrcByte},
        {"crc300.opus", true, 300, CrcByte},
    };
    // The three sweeps and a part of headers alone, per codec.
    std::map<QString, std::vector<QByteArray>> sweeps;
    std::map<QString, QByteArray> headersAlone;
    for (const QString& suffix : {QStringLiteral("ogg"), QStringLiteral("opus")}) {
        const QStringList codec{
            QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
            suffix == QLatin1String("ogg") ? QStringLiteral("libvorbis") : QStringLiteral("libopus")};
        for (const int from : {300, 700, 1100}) {
            const QString file = path("balayage") + QString::number(from) + QLatin1Char('.') + suffix;
            ASSERT_TRUE(player_test::makeMedia(
                file,
                QStringLiteral("aevalsrc=exprs='0.5*sin(2*PI*(%1*t+150*t*t))':s=48000:d=%2")
                    .arg(from)
                    .arg(kPart),
                codec));
            sweeps[suffix].push_back(player_test::fileBytes(file));
        }
        const QString empty = path("entetes.") + suffix;
        ASSERT_TRUE(player_test::makeMedia(empty, QStringLiteral("sine=frequency=440:sample_rate=48000"),
                                           QStringList{QStringLiteral("-t"), QStringLiteral("0")} + codec));
        headersAlone[suffix] = player_test::fileBytes(empty);
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString suffix = c.opus ? QStringLiteral("opus") : QStringLiteral("ogg");
        const QString whole = path(c.name) + QStringLiteral(".entier.") + suffix;
        const QString file = path(c.name);
        std::vector<QByteArray> parts;
        for (int i = 0; i < c.parts; ++i)
            parts.push_back(sweeps[suffix][static_cast<size_t>(i % 3)]);
        std::vector<uint32_t> serials;
        for (int i = 0; i < c.parts; ++i)
            serials.push_back(0x4B583700u + static_cast<uint32_t>(i));
        ASSERT_TRUE(player_test::makeChain(whole, parts, serials));

        // The damaged part: the middle one; its first page whose sound reaches the part's middle
        // (never its first audio page nor one of its last two), or its last page for a position
        // taken away.
        const int damaged = c.parts / 2;
        QByteArray bytes = player_test::fileBytes(whole);
        const std::vector<qsizetype> pages = player_test::oggPages(bytes);
        std::vector<qsizetype> ofPart;
        for (const qsizetype at : pages)
            if (qFromLittleEndian<quint32>(bytes.constData() + at + 14) ==
                serials[static_cast<size_t>(damaged)])
                ofPart.push_back(at);
        ASSERT_GE(ofPart.size(), 5u);
        qsizetype page = ofPart.back();
        for (size_t i = ofPart.size() - 3; c.damage != NoPosition && i >= 3; --i)
            if (qFromLittleEndian<qint64>(bytes.constData() + ofPart[i] + 6) >= kRate * kPart / 2)
                page = ofPart[i];
        const qsizetype size = player_test::oggPageSize(bytes, page);
        switch (c.damage) {
            case CrcByte:
                bytes[page + 22] = static_cast<char>(bytes[page + 22] ^ 0x5A);
                break;
            case BodyBit:
                bytes[page + size - 40] = static_cast<char>(bytes[page + size - 40] ^ 0x10);
                break;
            case CutShort:
                bytes.remove(page + size / 2, size - size / 2);
                break;
            case Lost:
                bytes.remove(page, size);
                break;
            case NoPosition:
                qToLittleEndian<qint64>(-1, bytes.data() + page + 6);
                qToLittleEndian<quint32>(player_test::oggCrc(bytes.mid(page, size)),
                                         bytes.data() + page + 22);
                break;
        }
        if (c.headersFirst)
            bytes.prepend(player_test::withSerial(headersAlone[suffix], 0x4B5836FFu));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        }

        // The undamaged recording: its length, and its sound around each point, decoded from its
        // start. Points: in the first part, in the damaged part before and after its damaged page,
        // in the part after it, a deep one and near the end.
        std::unique_ptr<player::SoundDecoder> decoder;
        ASSERT_EQ(player::SoundDecoder::open(whole, decoder), 0);
        const int64_t length = decoder->durationMs();
        ASSERT_NEAR(length, c.parts * kPart * 1000, 20);
        const double d = damaged * kPart;
        std::vector<int64_t> points;
        for (const double seconds :
             {1.0, d + 0.7, d + 4.5, d + kPart + 1.0, length * 0.00075, length / 1000.0 - 1.5})
            if (seconds >= 0 && seconds * 1000 < length - 50)
                points.push_back(static_cast<int64_t>(seconds * kRate));
        constexpr int kSpan = 2000;
        constexpr int kMargin = 960;  // an Opus packet of 20 ms
        // Each point's frames decoded from the start, and a packet's frames either side.
        const auto around = [&](player::SoundDecoder& from, int64_t& total) {
            std::vector<std::vector<float>> windows(points.size());
            std::vector<float> frames(static_cast<size_t>(kRate) * from.channels());
            total = 0;
            for (int got = 0; (got = from.read(frames.data(), kRate)) > 0; total += got) {
                for (size_t i = 0; i < points.size(); ++i)
                    for (int f = 0; f < got; ++f)
                        if (total + f >= points[i] - kMargin && total + f < points[i] + kSpan + kMargin)
                            windows[i].push_back(frames[static_cast<size_t>(f) * from.channels()]);
            }
            return windows;
        };
        ASSERT_TRUE(decoder->setOutputRate(kRate));
        int64_t total = 0;
        const std::vector<std::vector<float>> expected = around(*decoder, total);
        // The frames heard from `offset` on are the sound at the place asked (the window there,
        // from its margin on), give or take `slack` frames: closer to it there than one frame off.
        const auto sameSound = [&](const std::vector<float>& heard, size_t offset,
                                   const std::vector<float>& there, int slack) {
            if (there.size() != kSpan + 2 * kMargin || heard.size() < offset + kSpan)
                return false;
            const auto error = [&](int shift) {
                double sum = 0;
                for (size_t i = 0; i < kSpan; ++i)
                    sum += std::fabs(heard[offset + i] - there[static_cast<size_t>(kMargin + shift) + i]);
                return sum / kSpan;
            };
            for (int shift = -slack; shift <= slack; ++shift)
                if (error(shift) < 0.02 && error(shift) < 0.5 * std::min(error(shift - 1), error(shift + 1)))
                    return true;
            return false;
        };

        EXPECT_NEAR(Amp3dj::FileDurationMs(file), length, 20) << "the length at the drop";
        ASSERT_EQ(player::SoundDecoder::open(file, decoder), 0);
        EXPECT_NEAR(decoder->durationMs(), length, 20) << "the length from the open";
        ASSERT_TRUE(decoder->setOutputRate(kRate));
        int64_t decoded = 0;
        const std::vector<std::vector<float>> fromStart = around(*decoder, decoded);
        EXPECT_NEAR(decoded * 1000.0 / kRate, length, 25) << "the sound decoded to its end";
        for (size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(points[i]);
            // A page without a position keeps its sound whole (the encoder's padding included):
            // the parts after it come that much later than in the undamaged recording.
            if (c.damage != NoPosition || points[i] < (damaged + 1) * kPart * kRate) {
                EXPECT_TRUE(sameSound(fromStart[i], kMargin, expected[i], 0)) << "decoded from the start";
            }
            ASSERT_TRUE(decoder->seek(points[i]));
            std::vector<float> frames(static_cast<size_t>(kSpan) * decoder->channels());
            ASSERT_EQ(decoder->read(frames.data(), kSpan), kSpan);
            std::vector<float> left(kSpan);
            for (size_t f = 0; f < kSpan; ++f)
                left[f] = frames[f * decoder->channels()];
            EXPECT_TRUE(sameSound(left, 0, fromStart[i], 0))
                << "sought: not the sound decoded from the start";
        }

        ASSERT_EQ(control.LoadSoundFast(0, file), 0);
        EXPECT_NEAR(control.GetSoundDuration(0), length, 20) << "the length the load announces";
        const int32_t deep = static_cast<int32_t>(points[points.size() - 2] * 1000 / kRate);
        ASSERT_EQ(control.PlaySoundRange(0, deep, -1), 0);
        ASSERT_TRUE(attendre([] { return player::seeksUnderWay() == 0; }, 60000));
        QCoreApplication::processEvents();
        NullAudio::advance(200);
        EXPECT_GT(NullAudio::peak(0, 0), 0.3f) << "nothing heard from the deep start";
        ASSERT_EQ(control.CloseSound(0), 0);
    }
}

// Chains of five parts, each its own noise, and files of one part, with a page damaged as a disk
// leaves it (its CRC byte flipped) anywhere: a part's first page (its codec's header), its first
// audio page, a page in its middle, its second-to-last or its last page, in the first, a middle or
// the last part, and two damages at once, Vorbis and Opus. Each part's last page holds sound of its
// own. The reader drops a damaged audio page; the chain keeps its time as silence. A header whose
// CRC alone fails keeps its part. Its length, at the drop and from the open, is the undamaged
// recording's, and so is the length of the sound decoded from its start; at points early, in the
// middle and near the end of every part (none in the time of a damaged page), the frames heard
// after a deep start there, and those decoded from the start, are the recording's own at that
// place as the ffmpeg program decodes its undamaged parts, to the frame.
TEST_F(PagesAbimeesTest, ADamagedPageAnywhereInAChainKeepsItsLengthAndItsDeepStarts)
{
    constexpr int kRate = 48000;
    constexpr int kChain = 5;
    enum Place { Header, FirstAudio, Middle, SecondToLast, Last };
    struct Damage {
        int part;
        Place place;
    };
    const Place places[] = {Header, FirstAudio, Middle, SecondToLast, Last};
    // The damages of a chain of that many parts.
    std::map<int, std::vector<std::vector<Damage>>> damagesOf;
    for (const int part : {0, kChain / 2, kChain - 1})
        for (const Place place : places)
            damagesOf[kChain].push_back({{part, place}});
    damagesOf[kChain].push_back({{1, Last}, {2, FirstAudio}});
    damagesOf[kChain].push_back({{1, Last}, {3, Middle}});
    damagesOf[kChain].push_back({{2, Header}, {2, Last}});
    // A file of one part damaged in its middle is left to the reader (see the test above).
    for (const Place place : {Header, FirstAudio, SecondToLast, Last})
        damagesOf[1].push_back({{0, place}});

    // Parts of six seconds, whose Opus last page holds only the encoder's padding, and of five and
    // a half, whose last page holds half a second of sound in both codecs.
    const std::pair<double, bool> kinds[] = {{6.0, true}, {6.0, false}, {5.5, true}, {5.5, false}};
    for (const auto& [partSeconds, opus] : kinds) {
        const QString suffix = opus ? QStringLiteral("opus") : QStringLiteral("ogg");
        SCOPED_TRACE(suffix.toStdString() + " " + std::to_string(partSeconds));
        // The parts, and the sound of each as the ffmpeg program decodes it.
        std::vector<QByteArray> noises;
        std::vector<std::vector<float>> sounds;
        for (int i = 0; i < kChain; ++i) {
            const QString file = path("bruit") + QString::number(i) + QLatin1Char('.') + suffix;
            ASSERT_TRUE(player_test::makeMedia(
                file,
                QStringLiteral("anoisesrc=color=white:amplitude=0.5:seed=%1:sample_rate=48000:duration=%2")
                    .arg(40 + i)
                    .arg(partSeconds),
                {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                 opus ? QStringLiteral("libopus") : QStringLiteral("libvorbis")}));
            QByteArray decoded;
            ASSERT_TRUE(player_test::decodedSound(file, decoded, 1));
            ASSERT_EQ(decoded.size(), static_cast<qsizetype>(partSeconds * kRate * sizeof(float)));
            const auto* samples = reinterpret_cast<const float*>(decoded.constData());
            sounds.emplace_back(samples, samples + decoded.size() / sizeof(float));
            noises.push_back(player_test::fileBytes(file));
        }
        for (const auto& [partCount, damages] : damagesOf) {
            SCOPED_TRACE(partCount);
            std::vector<QByteArray> parts;
            std::vector<uint32_t> serials;
            std::vector<float> recording;
            for (int i = 0; i < partCount; ++i) {
                parts.push_back(noises[static_cast<size_t>(i)]);
                serials.push_back(0x4B583800u + static_cast<uint32_t>(i));
                recording.insert(recording.end(), sounds[static_cast<size_t>(i)].begin(),
                                 sounds[static_cast<size_t>(i)].end());
            }
            const QString whole = path("entiere.") + suffix;
            ASSERT_TRUE(player_test::makeChain(whole, parts, serials));
            const QByteArray intact = player_test::fileBytes(whole);
            const std::vector<qsizetype> pages = player_test::oggPages(intact);
            const auto granule = [&intact](qsizetype at) {
                return qFromLittleEndian<qint64>(intact.constData() + at + 6);
            };
            const int64_t preskip =
                opus ? qFromLittleEndian<quint16>(intact.constData() + pages[0] + 28 + 10) : 0;

            for (const std::vector<Damage>& damage : damages) {
                QByteArray bytes = intact;
                std::string name;
                // The time of the damaged pages in the recording, with what the decoder needs after them
                // to give the recording's frames again (frames: from, to).
                std::vector<std::pair<int64_t, int64_t>> silent;
                for (const Damage& d : damage) {
                    std::vector<qsizetype> audio;
                    qsizetype header = -1;
                    for (const qsizetype at : pages) {
                        if (qFromLittleEndian<quint32>(intact.constData() + at + 14) != serials[d.part])
                            continue;
                        if (header < 0)
                            header = at;
                        if (granule(at) > 0 || !audio.empty())
                            audio.push_back(at);
                    }
                    ASSERT_GE(audio.size(), 5u);
                    if (d.place == Header) {
                        bytes[header + 22] = static_cast<char>(bytes[header + 22] ^ 0x5A);
                        name += " part " + std::to_string(d.part) + " header";
                        continue;
                    }
                    const size_t i = d.place == FirstAudio ? 0
                                     : d.place == Middle   ? audio.size() / 2
                                     : d.place == Last     ? audio.size() - 1
                                                           : audio.size() - 2;
                    bytes[audio[i] + 22] = static_cast<char>(bytes[audio[i] + 22] ^ 0x5A);
                    const int64_t part = static_cast<int64_t>(d.part * partSeconds * kRate);
                    const int64_t from = i == 0 ? 0 : granule(audio[i - 1]) - preskip;
                    const int64_t to = granule(audio[i]) - preskip;
                    silent.emplace_back(part + from, part + to + kRate / 4);
                    name += " part " + std::to_string(d.part) + " page " + std::to_string(i) + "/" +
                            std::to_string(audio.size());
                }
                SCOPED_TRACE(name);
                const QString file = path("abimee.") + suffix;
                {
                    QFile out(file);
                    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
                }

                constexpr int kHeard = 2400;
                std::vector<int64_t> points;
                for (int i = 0; i < partCount; ++i)
                    for (const double s : {0.3, partSeconds / 2 + 0.25, partSeconds - 0.08}) {
                        const auto point = static_cast<int64_t>((i * partSeconds + s) * kRate);
                        if (std::none_of(silent.begin(), silent.end(), [&](const auto& span) {
                                return point + kHeard + 960 > span.first && point - 960 < span.second;
                            }))
                            points.push_back(point);
                    }
                // The frames heard from `at` on are the recording's there, not one frame off.
                const auto atPlace = [&recording](const float* heard, int64_t at) {
                    const auto error = [&](int64_t shift) {
                        double sum = 0;
                        for (int i = 0; i < kHeard; ++i)
                            sum += std::fabs(heard[i] - recording[static_cast<size_t>(at + shift + i)]);
                        return sum / kHeard;
                    };
                    return error(0) < 0.01 && error(0) < 0.5 * std::min(error(-1), error(1));
                };

                EXPECT_NEAR(Amp3dj::FileDurationMs(file), partCount * partSeconds * 1000, 1)
                    << "the length at the drop";
                std::unique_ptr<player::SoundDecoder> decoder;
                ASSERT_EQ(player::SoundDecoder::open(file, decoder), 0);
                EXPECT_NEAR(decoder->durationMs(), partCount * partSeconds * 1000, 1)
                    << "the length from the open";
                ASSERT_TRUE(decoder->setOutputRate(kRate));
                ASSERT_EQ(decoder->channels(), 1);
                std::vector<float> fromStart(recording.size() + kRate);
                int64_t decoded = 0;
                for (int got = 0; (got = decoder->read(fromStart.data() + decoded, kRate)) > 0;)
                    decoded += got;
                EXPECT_EQ(decoded, static_cast<int64_t>(recording.size())) << "the sound decoded to its end";
                for (const int64_t point : points) {
                    SCOPED_TRACE(point);
                    EXPECT_TRUE(atPlace(fromStart.data() + point, point)) << "decoded from the start";
                }
                // A decoder opened anew, sought from point to point as a start there does.
                ASSERT_EQ(player::SoundDecoder::open(file, decoder), 0);
                ASSERT_TRUE(decoder->setOutputRate(kRate));
                for (const int64_t point : points) {
                    SCOPED_TRACE(point);
                    ASSERT_TRUE(decoder->seek(point));
                    std::vector<float> heard(kHeard);
                    ASSERT_EQ(decoder->read(heard.data(), kHeard), kHeard);
                    EXPECT_TRUE(atPlace(heard.data(), point)) << "a deep start";
                }
            }
        }
    }
}

}  // namespace
