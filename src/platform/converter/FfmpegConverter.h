// FfmpegConverter: one sound file turned into another format by the ffmpeg program, standing where
// the outside command-line converter stood. The program runs from an argument list (never a
// shell), reads only local files ("-protocol_whitelist file", every path behind "file:") and never
// reads its standard input. It writes into a temporary folder made beside the target, so that a
// half-written or abandoned output never appears under the target's name; the output is moved to
// the target only when the program ended with code 0 and the file it wrote is a sound whose
// duration can be read. An existing target is never replaced.
//
// A conversion waits for the program and then opens its output: it runs beside the user-interface
// thread (any thread; it handles no events and touches no shared state). A wait beyond the limit,
// or an abandon, kills the program (its whole process group) and deletes what it wrote.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

namespace converter {

// The format to write, as the callers' settings give it (already read as numbers).
struct Format {
    int32_t codec = 1;       // 0 or 1 MP2, 2 MP3, 3 Wave, 4 AIFF, 5 Ogg Vorbis
    int32_t sampleRate = 0;  // Hz; 0 leaves the encoder's choice
    int32_t bitRate = 0;     // kbit/s; bits per sample for Wave and AIFF; 0 leaves the default
    int32_t channels = 0;    // 0 means two (Wave keeps the source's channels)
    int32_t quality = 0;     // not used by these encoders
};

// The encoder and output-format arguments of a format; false for a codec number that names no
// format (nothing is then converted).
bool encoderArguments(const Format& format, QStringList& args);

// The whole argument list for one run: source read through "file:", output written through
// "file:" without ever replacing a file. ".s48" and ".aud" sources are MPEG audio whatever their
// name says, so the MPEG audio reader is named for them.
QStringList arguments(const QString& source, const QString& output, const Format& format);

enum class Outcome {
    Converted,     // the target now holds the converted sound
    UnknownCodec,  // codec number outside 0..5: nothing started
    TargetExists,  // a file already has the target's name: nothing started or moved
    NoWorkFolder,  // the temporary folder beside the target could not be made
    StartFailed,   // the program could not be started
    ExitFailed,    // the program ended with another code than 0, or crashed
    EmptyOutput,   // code 0 but no output, or an empty one
    Unreadable,    // code 0 but the output's duration cannot be read
    TimedOut,      // killed at the limit; its output deleted
    Abandoned,     // killed because the program is shutting down; its output deleted
    MoveFailed,    // the output could not be moved to the target
};

struct Job {
    QString program;  // path of the ffmpeg program (or of a stand-in)
    QString source;
    QString target;
    Format format;
    int64_t limitMs = 900000;
    std::function<int64_t()> clock;  // millisecond clock the limit is measured on (called on the
                                     // converting thread)
    std::function<bool()> abandon;   // true: the wait stops and the program is killed (idem)
};

struct Result {
    Outcome outcome = Outcome::StartFailed;
    int exitCode = -1;
    // What the program said on its error output (its last lines), for the error file.
    QStringList messages;
};

// Runs one conversion to the end (see the header comment). Never throws.
Result convert(const Job& job);

}  // namespace converter
