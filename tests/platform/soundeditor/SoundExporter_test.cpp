// The control's export: every format and setting read back by FFmpeg, its events and refusals,
// and targets that cannot be written (missing or read-only folder, full disk, cancel), which
// leave no partial file and the old file as it was.
#include <atomic>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "platform/player/AudioOutput.h"
#include "platform/soundeditor/EditorMedia.h"
#include "platform/soundeditor/ExportMedia.h"
#include "platform/soundeditor/SoundExporter.h"
#include "support/SansPassePartout.h"

using editor_test::EventLog;
using editor_test::loadAndWait;
using editor_test::makeMedia;
using export_test::readBack;
using soundeditor::ExportSettingsRecord;

namespace {

// Holds the two source sounds for the whole suite. What the tests write goes to out_, which is new
// for each test, so folder listings there are not mixed with the sources.
QTemporaryDir* g_dir = nullptr;

QString media(const QString& name)
{
    return g_dir->filePath(name);
}

// Lets posted events that may still come arrive.
void pomperEvenements()
{
    // Several rounds, because handling one event may post another.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// Collects the export events, which EventLog leaves out.
struct ExportEvents {
    // The handlers write into this object, so it has to stay at one address for as long as the
    // control can raise events; the fixture keeps both as members.
    explicit ExportEvents(ActiveSoundEditor& e)
    {
        QObject::connect(&e, &ActiveSoundEditor::SoundExportStarted, [this] { events << "Started"; });
        QObject::connect(&e, &ActiveSoundEditor::SoundExportPerc, [this](int32_t p) {
            ++percents;
            last = p;
        });
        QObject::connect(&e, &ActiveSoundEditor::SoundExportDone,
                         [this](int32_t r) { events << QStringLiteral("Done(%1)").arg(r); });
    }
    bool waitDone()
    {
        // Counts entries and does not look at them: the start and the done make two. The list must
        // therefore be cleared before each export, or the two entries of the previous one would
        // end the wait at once. Comparing the list afterwards shows what really came.
        return attendre([&] { return events.size() >= 2; }, 30000);
    }
    QStringList events;
    // Progress is kept apart from events, so the tests can compare the start and done list exactly
    // however many progress steps there were.
    int percents = 0;
    int last = -1;
};

class SoundExporterTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_dir = new QTemporaryDir;
        const QStringList f32{"-c:a", "pcm_f32le"};
        // A 440 Hz tone at half of full scale (-6 dBFS) on both channels, and a mono one.
        ASSERT_TRUE(makeMedia(media("stereo.wav"),
                              "aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)':s=44100:d=2", f32));
        ASSERT_TRUE(makeMedia(media("mono.wav"), "aevalsrc=exprs='0.5*sin(2*PI*440*t)':s=48000:d=2", f32));
    }
    static void TearDownTestSuite()
    {
        delete g_dir;
        g_dir = nullptr;
    }
    void SetUp() override
    {
        // Loading needs a device to exist, though no test here listens to it; the exports are read
        // back from their files.
        player::NullAudio::use({{QStringLiteral("Sortie"), 0, 2, 48000, true}}, 240);
        soundeditor::setExportWriteProbe(nullptr);
        ASSERT_TRUE(out_.isValid());
    }
    // The probe outlives a test, and some tests give it a lambda that refers to their own locals.
    // Clearing it keeps a later export from calling into variables that are gone.
    void TearDown() override { soundeditor::setExportWriteProbe(nullptr); }

    bool load(const char* name) { return loadAndWait(editor_, log_, media(QString::fromLatin1(name))) == 1; }

    QTemporaryDir out_;
    // Declared before the two listeners, which are built from a reference to it.
    ActiveSoundEditor editor_;
    EventLog log_{editor_};
    ExportEvents export_{editor_};
};

TEST_F(SoundExporterTest, EveryFormatIsWrittenAsItsSettingsSay)
{
    struct Case {
        const char* name;
        const char* source;
        // Changes a freshly reset settings record, so each case states just the fields it depends
        // on.
        std::function<void(ExportSettingsRecord&)> set;
        // 0 for the rate or the channels keeps those of the sound: the ACM cases pass 0, 0 and
        // expect 44100 Hz stereo or 48000 Hz mono according to the source.
        int rate;
        int channels;
        int begin;
        int end;
        const char* format;
        // Container and codec as FFmpeg names them when it reads the file back, so the check does
        // not rely on what the exporter says about itself.
        const char* codec;
        int expectedRate;
        int expectedChannels;
        double durationMs;
        // In milliseconds. PCM files get 5; the lossy formats get 30 to 200, since their encoders
        // work in blocks and may pad the sound.
        double durationTolerance;
    };
    // Returns a setter for one sample format. The code is captured by value because the parameter
    // is gone by the time the case runs.
    auto wav = [](int code) {
        return [code](ExportSettingsRecord& s) { s.Format = 1, s.Wav.SampleFormat = code; };
    };
    auto aiff = [](int code) {
        return [code](ExportSettingsRecord& s) { s.Format = 8, s.Aiff.SampleFormat = code; };
    };
    auto au = [](int code) {
        return [code](ExportSettingsRecord& s) { s.Format = 9, s.Au.SampleFormat = code; };
    };
    // Selects an ACM format by its index. These cases are expected to read back as plain WAV
    // files.
    auto acm = [](int index) {
        return [index](ExportSettingsRecord& s) { s.Format = 7, s.Acm.Codec = 0, s.Acm.CodecFormat = index; };
    };
    // The sample-format codes are not the same from one container to the next: 16 bits is 1 for
    // WAV and AU but 2 for AIFF, and 32-bit float is 4 for WAV and AU but 5 for AIFF. Some codes
    // between are refused, as ExportToFile_RefusesWhatItCannotWrite shows for WAV code 2 and AIFF
    // code 1.
    const Case cases[] = {
        {"wav 8", "stereo.wav", wav(0), 44100, 2, 0, -1, "wav", "pcm_u8", 44100, 2, 2000, 5},
        {"wav 16", "stereo.wav", wav(1), 44100, 2, 0, -1, "wav", "pcm_s16le", 44100, 2, 2000, 5},
        {"wav 32", "stereo.wav", wav(3), 48000, 2, 0, -1, "wav", "pcm_s32le", 48000, 2, 2000, 5},
        {"wav 32 float", "stereo.wav", wav(4), 44100, 2, 0, -1, "wav", "pcm_f32le", 44100, 2, 2000, 5},
        {"wav 16 22050 mono, a range", "stereo.wav", wav(1), 22050, 1, 500, 1500, "wav", "pcm_s16le", 22050,
         1, 1000, 5},
        {"wav from mono to stereo", "mono.wav", wav(1), 0, 2, 0, -1, "wav", "pcm_s16le", 48000, 2, 2000, 5},
        {"mp3 192 kbit/s", "stereo.wav",
         [](ExportSettingsRecord& s) {
             s.Format = 2, s.Mp3 = {0, 1};
         },
         44100, 2, 0, -1, "mp3", "mp3", 44100, 2, 2000, 30},
        {"mp3 at 22050 Hz", "stereo.wav",
         [](ExportSettingsRecord& s) {
             s.Format = 2, s.Mp3 = {0, 3};
         },
         22050, 2, 0, -1, "mp3", "mp3", 22050, 2, 2000, 30},
        {"wma 128000", "stereo.wav",
         [](ExportSettingsRecord& s) {
             s.Format = 3, s.Wma = {1, 128000};
         },
         44100, 2, 0, -1, "asf", "wmav2", 44100, 2, 2000, 100},
        {"wma 32000 11025 mono", "stereo.wav",
         [](ExportSettingsRecord& s) {
             s.Format = 3, s.Wma = {1, 32000};
         },
         11025, 1, 0, -1, "asf", "wmav2", 11025, 1, 2000, 200},
        {"ogg q5", "stereo.wav",
         [](ExportSettingsRecord& s) {
             s.Format = 4, s.Ogg = {0, 5};
         },
         48000, 2, 0, -1, "ogg", "vorbis", 48000, 2, 2000, 30},
        {"aac", "stereo.wav",
         [](ExportSettingsRecord& s) {
             s.Format = 6, s.Aac = {0, 100};
         },
         44100, 2, 0, -1, "aac", "aac", 44100, 2, 2000, 100},
        {"acm 16", "stereo.wav", acm(0), 0, 0, 0, -1, "wav", "pcm_s16le", 44100, 2, 2000, 5},
        {"acm 8", "stereo.wav", acm(1), 0, 0, 0, -1, "wav", "pcm_u8", 44100, 2, 2000, 5},
        {"acm 32", "stereo.wav", acm(2), 0, 0, 0, -1, "wav", "pcm_s32le", 44100, 2, 2000, 5},
        {"acm 32 float", "mono.wav", acm(3), 0, 0, 0, -1, "wav", "pcm_f32le", 48000, 1, 2000, 5},
        {"aiff 8", "stereo.wav", aiff(0), 44100, 2, 0, -1, "aiff", "pcm_s8", 44100, 2, 2000, 5},
        {"aiff 16", "stereo.wav", aiff(2), 44100, 2, 0, -1, "aiff", "pcm_s16be", 44100, 2, 2000, 5},
        {"aiff 32", "stereo.wav", aiff(4), 44100, 2, 0, -1, "aiff", "pcm_s32be", 44100, 2, 2000, 5},
        {"aiff 32 float", "stereo.wav", aiff(5), 44100, 2, 0, -1, "aiff", "pcm_f32be", 44100, 2, 2000, 5},
        {"au 8", "stereo.wav", au(0), 44100, 2, 0, -1, "au", "pcm_s8", 44100, 2, 2000, 5},
        {"au 16", "stereo.wav", au(1), 44100, 2, 0, -1, "au", "pcm_s16be", 44100, 2, 2000, 5},
        {"au 32", "stereo.wav", au(3), 44100, 2, 0, -1, "au", "pcm_s32be", 44100, 2, 2000, 5},
        {"au 32 float", "stereo.wav", au(4), 44100, 2, 0, -1, "au", "pcm_f32be", 44100, 2, 2000, 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.source));
        // Starts again from the defaults; settings left by the previous case would otherwise carry
        // over, since the control is the same throughout.
        editor_.ExportSettings = ExportSettingsRecord{};
        c.set(editor_.ExportSettings);
        // Every target ends in .out, so the format can come only from the settings and not from
        // the file name.
        const QString target = out_.filePath(QStringLiteral("export%1.out").arg(++n));
        // waitDone() counts entries, so those of the previous case have to go before the next
        // export starts.
        export_.events.clear();
        ASSERT_EQ(editor_.ExportToFile(c.rate, c.channels, 0, c.begin, c.end, target), 0);
        ASSERT_TRUE(export_.waitDone());
        EXPECT_EQ(export_.events, (QStringList{"Started", "Done(0)"}));
        const export_test::ReadBack r = readBack(target);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.format, QLatin1String(c.format));
        EXPECT_EQ(r.codec, QLatin1String(c.codec));
        EXPECT_EQ(r.rate, c.expectedRate);
        EXPECT_EQ(r.channels, c.expectedChannels);
        EXPECT_NEAR(r.durationMs, c.durationMs, c.durationTolerance);
        // -6 dBFS within 1 dB on every channel (8 bits and lossy encoders included).
        EXPECT_NEAR(r.peakLeft, 0.5, 0.06);
        EXPECT_NEAR(r.peakRight, 0.5, 0.06);
    }
    // Nothing but the exports in the folder: every temporary file was renamed.
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden).size(), n);
}

// Holding the worker inside the write probe makes the busy state last as long as the test needs,
// instead of hoping that an export is slow enough.
TEST_F(SoundExporterTest, Export_ReportsProgressAndOneDoneAndRefusesOthersMeanwhile)
{
    ASSERT_TRUE(load("stereo.wav"));
    // The worker waits at its first write until the test lets it go.
    std::atomic<bool> go{false};
    // The probe runs on the worker's thread, hence the atomic flag. Returning true lets the write
    // go on.
    soundeditor::setExportWriteProbe([&](int64_t) {
        while (!go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    const QString target = out_.filePath("busy.wav");
    ASSERT_EQ(editor_.ExportToFile(0, 0, 0, 0, -1, target), 0);
    EXPECT_TRUE(export_.events.isEmpty());  // posted, never inside the call
    // A second export and an edit are both refused with the same busy code while the first export
    // is held.
    EXPECT_EQ(editor_.ExportToFile(0, 0, 0, 0, -1, out_.filePath("other.wav")), -110);
    EXPECT_EQ(editor_.DeleteRange(0, 100), -110);
    EXPECT_EQ(editor_.LastErrorCode(), -110);
    // Releases the worker. All the busy checks have to come before this line.
    go = true;
    ASSERT_TRUE(export_.waitDone());
    // Gives a second done event the chance to arrive before the list is compared.
    pomperEvenements();
    EXPECT_EQ(export_.events, (QStringList{"Started", "Done(0)"}));
    EXPECT_GT(export_.percents, 0);
    EXPECT_EQ(export_.last, 100);
    EXPECT_TRUE(QFile::exists(target));
    // The refused export must not have created its target either.
    EXPECT_FALSE(QFile::exists(out_.filePath("other.wav")));
}

TEST_F(SoundExporterTest, ExportToFile_RefusesWhatItCannotWrite)
{
    // Asked before any sound is loaded, so the answer is the no-sound code and not an argument
    // error.
    EXPECT_EQ(editor_.ExportToFile(0, 0, 0, 0, -1, out_.filePath("x.wav")), -111);
    ASSERT_TRUE(load("stereo.wav"));
    struct Case {
        const char* name;
        // nullptr leaves the default settings; those cases are about the range, the rate, the
        // channels or the path.
        std::function<void(ExportSettingsRecord&)> set;
        int rate;
        int channels;
        int begin;
        int end;
        QString path;
    };
    const QString path = out_.filePath("x.wav");
    // Each case is wrong in one respect. The sound lasts 2000 ms, so a begin of 2000 has nothing
    // after it. The 24-bit WAV case sets just the sample format and relies on WAV being the
    // default format. The rate cases show that the limits belong to the formats: 96000 Hz is
    // refused for WMA and 7350 Hz for MP3.
    const Case cases[] = {
        {"begin past the end", nullptr, 0, 0, 2000, -1, path},
        {"end before begin", nullptr, 0, 0, 1500, 1000, path},
        {"negative begin", nullptr, 0, 0, -5, -1, path},
        {"three channels", nullptr, 0, 3, 0, -1, path},
        {"rate 7000", nullptr, 7000, 0, 0, -1, path},
        {"no path", nullptr, 0, 0, 0, -1, QString()},
        {"a folder's path", nullptr, 0, 0, 0, -1, out_.path() + "/"},
        {"format code 5", [](ExportSettingsRecord& s) { s.Format = 5; }, 0, 0, 0, -1, path},
        {"wav 24 bits", [](ExportSettingsRecord& s) { s.Wav.SampleFormat = 2; }, 0, 0, 0, -1, path},
        {"aiff code 1", [](ExportSettingsRecord& s) { s.Format = 8, s.Aiff.SampleFormat = 1; }, 0, 0, 0, -1,
         path},
        {"mp3 value 4", [](ExportSettingsRecord& s) { s.Format = 2, s.Mp3.Value = 4; }, 0, 0, 0, -1, path},
        {"mp3 at 7350 Hz", [](ExportSettingsRecord& s) { s.Format = 2; }, 7350, 0, 0, -1, path},
        {"wma 1000 bit/s", [](ExportSettingsRecord& s) { s.Format = 3, s.Wma.Value = 1000; }, 0, 0, 0, -1,
         path},
        {"wma at 96000 Hz", [](ExportSettingsRecord& s) { s.Format = 3; }, 96000, 0, 0, -1, path},
        {"ogg quality 11", [](ExportSettingsRecord& s) { s.Format = 4, s.Ogg.Value = 11; }, 0, 0, 0, -1,
         path},
        {"acm codec 1", [](ExportSettingsRecord& s) { s.Format = 7, s.Acm.Codec = 1; }, 0, 0, 0, -1, path},
        {"acm format 4", [](ExportSettingsRecord& s) { s.Format = 7, s.Acm.CodecFormat = 4; }, 0, 0, 0, -1,
         path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor_.ExportSettings = ExportSettingsRecord{};
        if (c.set)
            c.set(editor_.ExportSettings);
        // These errors are found inside the call, which returns -3 and starts nothing. Failures of
        // the disk or the folder come later, in the done event.
        EXPECT_EQ(editor_.ExportToFile(c.rate, c.channels, 0, c.begin, c.end, c.path), -3);
        EXPECT_EQ(editor_.LastErrorCode(), -3);
    }
    // Lets a wrongly posted event arrive before the list is checked.
    pomperEvenements();
    EXPECT_TRUE(export_.events.isEmpty());
    // Nearly all the cases name this same path, so one check at the end shows that none of them
    // created it.
    EXPECT_FALSE(QFile::exists(path));
}

// Each case fails for another reason, but the result must be the same: a start, a done with -8,
// and both folders exactly as they were.
TEST_F(SoundExporterTest, AFailedExportLeavesNoPartialFileAndTheOldFileAsItWas)
{
    ASSERT_TRUE(load("stereo.wav"));
    QDir(out_.path()).mkdir("ro");
    const QString readOnly = out_.filePath("ro");
    const QByteArray old("the old file");
    // The same old file goes into both folders while they are still writable; the permissions
    // change just after.
    for (const QString& folder : {out_.path(), readOnly}) {
        QFile f(folder + "/old.wav");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // Reading and entering stay allowed, so the test can still list the folder and read the old
    // file, while creating or renaming a file in it is refused.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    struct Case {
        const char* name;
        QString target;
        int64_t diskBytes;  // the disk is full past this many bytes (-1: never)
        bool dropPassKeys;  // root loses its way through permissions
    };
    const Case cases[] = {
        {"missing folder", out_.filePath("missing/new.wav"), -1, false},
        {"read-only folder", readOnly + "/old.wav", -1, true},
        {"disk full at the header", out_.filePath("old.wav"), 10, false},
        {"disk full in the middle", out_.filePath("old.wav"), 200000, false},
        {"target is a folder", readOnly, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t limit = c.diskBytes;
        // The probe gets the running total of bytes and answers false once the limit is passed,
        // which the exporter must treat as a full disk. A limit of 10 stops it inside the header;
        // 200000 lets part of the sound be written first.
        soundeditor::setExportWriteProbe([limit](int64_t total) { return limit < 0 || total <= limit; });
        export_.events.clear();
        {
            // The worker starts inside the call and takes the thread's capabilities with it.
            std::unique_ptr<SansPassePartout> sans;
            // Root ignores folder permissions, so without this the read-only case would succeed
            // when the tests run as root.
            if (c.dropPassKeys) {
                sans = std::make_unique<SansPassePartout>();
                ASSERT_TRUE(sans->ok());
                // Checks that the folder really refuses a file under the present rights. If it did
                // not, the case would prove nothing.
                ASSERT_TRUE(refuseUnFichier(readOnly));
            }
            ASSERT_EQ(editor_.ExportToFile(0, 0, 0, 0, -1, c.target), 0);
            // Waits inside the block, so the export has ended before the capabilities object goes.
            ASSERT_TRUE(export_.waitDone());
        }
        // The start event comes even when the folder is missing: the target is tried by the
        // worker, not by the call, which returned 0.
        EXPECT_EQ(export_.events, (QStringList{"Started", "Done(-8)"}));
        EXPECT_EQ(editor_.LastErrorCode(), -8);
        // Both folders are checked after every case, whichever one was the target. Hidden files
        // are listed too, so a temporary file left behind would fail the comparison.
        for (const QString& folder : {out_.path(), readOnly}) {
            QFile f(folder + "/old.wav");
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), old);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"old.wav"});
        }
        // The exporter must not create the missing folder for the caller.
        EXPECT_FALSE(QFile::exists(out_.filePath("missing")));
    }
    // Gives the write permission back, so that the temporary folder can be removed with what it
    // contains.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(SoundExporterTest, CancelExport_EndsInAFailedDoneAndRemovesTheTemporaryFile)
{
    ASSERT_TRUE(load("stereo.wav"));
    // With no export running there is nothing to cancel, and the call is refused.
    EXPECT_EQ(editor_.CancelExport(), -3);
    std::atomic<bool> go{false};
    // Holds the worker at its first write, so the cancel is sure to arrive while the export is
    // under way and not after its end.
    soundeditor::setExportWriteProbe([&](int64_t) {
        while (!go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    ASSERT_EQ(editor_.ExportToFile(0, 0, 0, 0, -1, out_.filePath("cancelled.wav")), 0);
    // Returns 0 as soon as the request is taken; the end of the export comes later as an event.
    // The worker is released just after, and has to notice the request by itself.
    EXPECT_EQ(editor_.CancelExport(), 0);
    go = true;
    ASSERT_TRUE(export_.waitDone());
    // A cancelled export has its own code, -100, apart from the -8 of a failed write.
    EXPECT_EQ(export_.events, (QStringList{"Started", "Done(-100)"}));
    EXPECT_TRUE(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The control takes the next operation.
    EXPECT_EQ(editor_.ExportToFile(0, 0, 0, 0, -1, out_.filePath("after.wav")), 0);
    // Clearing after the call loses nothing, because the events are posted and none is raised
    // inside it.
    export_.events.clear();
    ASSERT_TRUE(attendre([&] { return export_.events.contains("Done(0)"); }, 30000));
}

// The user's cache folder is `dossier` until the guard returned goes.
auto cacheDans(const QString& dossier)
{
    // An unset variable and an empty one both read as empty here; the guard removes the variable
    // in either case.
    const QByteArray ancien = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dossier));
    // The old value is captured by copy because this function ends before the guard runs. The
    // caller has to keep the guard in a named variable: a discarded one would restore the old
    // folder at once.
    return qScopeGuard([ancien] {
        if (ancien.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", ancien);
    });
}

}  // namespace

// A kill ends an export half way: its hidden file stays in the target's folder, carrying the
// program's mark, and the next start of the program removes it, and only it: hidden files of the
// same look without the mark are someone else's.
TEST_F(SoundExporterTest, AnExportEndedByAKillLeavesItsMarkedFileWhichTheNextStartAloneRemoves)
{
    QTemporaryDir cache;
    QTemporaryDir dossier;
    ASSERT_TRUE(cache.isValid() && dossier.isValid());
    // Declared after the temporary folders, so it is destroyed first: the variable points back to
    // the old cache before this one is deleted.
    const auto retour = cacheDans(cache.path());
    // Each decoy misses the exporter's pattern in one way: no mark, a date in place of the random
    // part, the mark with another ending, and an ordinary visible file.
    const QStringList autres = {
        QStringLiteral(".Interview.wav.0badc0de.part"), QStringLiteral(".Montage_final.mp3.20261215.part"),
        QStringLiteral(".Interview.wav.~kx7-0badc0de.partie"), QStringLiteral("Notes.txt")};
    for (const QString& f : autres) {
        QFile fichier(dossier.filePath(f));
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write("gardé");
    }

    ASSERT_TRUE(export_test::exportTue(dossier.filePath(QStringLiteral("Interview.wav"))));
    // Takes the known decoys out of the listing; what remains was left by the killed export.
    QStringList laisses = QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : autres)
        laisses.removeOne(f);
    // An ASSERT, because the lines below use laisses[0].
    ASSERT_EQ(laisses.size(), 1) << laisses.join(QLatin1Char(' ')).toStdString();
    // The leftover's name is a dot, the target's name, the mark, eight lowercase hexadecimal
    // digits and the ending. The clean-up recognises files by this form, so a change to the naming
    // has to be made on both sides.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\.Interview\\.wav\\.~kx7-[0-9a-f]{8}\\.part$"))
                    .match(laisses[0])
                    .hasMatch())
        << laisses[0].toStdString();
    // The kill came after something had been written, so this is a half-made export and not an
    // empty file just created.
    EXPECT_GT(QFileInfo(dossier.filePath(laisses[0])).size(), 0);

    // The function returns the full paths of the files it removed.
    EXPECT_EQ(soundeditor::removeAbandonedExports(), QStringList{dossier.filePath(laisses[0])});
    QStringList restes = QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList attendus = autres;
    // Both lists are sorted, so the comparison does not depend on the order in which the decoys
    // were written down.
    attendus.sort();
    EXPECT_EQ(restes, attendus);
    for (const QString& f : autres) {
        QFile fichier(dossier.filePath(f));
        ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
        // The decoys must keep their contents as well as their names.
        EXPECT_EQ(fichier.readAll(), QByteArray("gardé"));
    }
    // Nothing is left to remove at the start after it.
    EXPECT_EQ(soundeditor::removeAbandonedExports(), QStringList{});
}

// The note of the folders where exports went is only a hint: a line that is not exactly a clean
// absolute path is dropped, a pipe or a link at its path is not read, and the start goes on.
TEST_F(SoundExporterTest, TheNoteOfExportFoldersIsOnlyAHint)
{
    QTemporaryDir cache;
    QTemporaryDir dossier;
    ASSERT_TRUE(cache.isValid() && dossier.isValid());
    const auto retour = cacheDans(cache.path());
    const QString note = cache.path() + QStringLiteral("/KX7_Trelvin/dossiers-export.txt");
    // No export has run with this cache folder, so the test has to make the note's folder itself.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(note).absolutePath()));
    // Carries the mark and the full pattern, so the clean-up would remove it as soon as it looks
    // in this folder. If it stays, the folder was not looked at.
    const QString part = QStringLiteral(".Interview.wav.~kx7-0badc0de.part");
    const QByteArray d = QFile::encodeName(dossier.path());
    struct Cas {
        const char* nom;
        QByteArray contenu;  // of the note; empty: a named pipe in its place
        bool retire;
    };
    // The rejected lines are near misses. CR LF leaves a carriage return at the end of the path, a
    // line without its end may have been cut short, and the ".." path leads to the very same
    // folder but is not written in its clean form. In the junk case the bad line is dropped and
    // the good one after it still counts.
    const Cas cas[] = {
        {"clean line", d + "\n", true},
        {"CR LF", d + "\r\n", false},
        {"no line end", d, false},
        {"relative", QByteArray("tmp/x\n"), false},
        {"not clean", d + "/../" + QFileInfo(dossier.path()).fileName().toUtf8() + "\n", false},
        {"junk before", QByteArray("\x01\x02\tjunk\n") + d + "\n", true},
        {"pipe", QByteArray(), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Removes what the previous case left. A pipe still in place would not do as a file to
        // write the next note into.
        QFile::remove(note);
        if (c.contenu.isEmpty()) {
            // Nothing ever writes to this pipe, so a clean-up that opened it for reading in the
            // ordinary way would wait for ever and the test would hang here instead of failing.
            ASSERT_EQ(::mkfifo(QFile::encodeName(note).constData(), 0600), 0);
        } else {
            QFile f(note);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contenu);
        }
        {
            // Made again for every case, because an accepted line has its file removed.
            QFile f(dossier.filePath(part));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        const QStringList retires = soundeditor::removeAbandonedExports();
        EXPECT_EQ(retires, c.retire ? QStringList{dossier.filePath(part)} : QStringList{});
        // Looks at the disk as well as at the returned list, so a file reported but not removed,
        // or removed but not reported, is caught.
        EXPECT_EQ(QFileInfo::exists(dossier.filePath(part)), !c.retire);
        // A file is written back with only what it read; a pipe is left alone.
        if (!c.contenu.isEmpty()) {
            // The note ends up empty for rejected lines too: they are used up like the good ones
            // and do not come back at the next start.
            QFile f(note);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray());
        }
    }
    QFile::remove(note);
}
