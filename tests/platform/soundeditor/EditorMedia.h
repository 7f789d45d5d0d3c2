// Shared set-up of the sound-editor layer tests: test sounds made with ffmpeg, and a recorder of
// the control's events in the order they arrive.
#pragma once

#include <ostream>

#include <QColor>
#include <QStringList>

#include "platform/player/PlayerMedia.h"
#include "platform/soundeditor/ActiveSoundEditor.h"
#include "support/Attente.h"

// Builds test sounds and turns the control's signals into lines of text that tests can compare as
// strings. An EventLog hooks the signals when it is constructed, so it must exist before the call
// whose events are wanted. loadAndWait then relies on that log both to notice a new done event and
// to read the result out of its text. The PrintTo overloads make GoogleTest show Qt strings and
// colours readably when a comparison fails.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << c.name().toStdString();
}

namespace editor_test {

using player_test::garbledFlac;
using player_test::makeMedia;

// Three one-second tones, 440, 1000 and 2500 Hz, one after the other (stereo float WAV).
inline bool makeThreeTones(const QString& path, int rate = 48000)
{
    // The inner quotes keep the commas of the expression from being read as filter separators.
    // Each frequency is a whole number of Hz, so at t=1 and t=2 the sine is at zero on both sides
    // and the tones join without a jump. The single expression gives one channel, which -ac 2
    // turns into two.
    return makeMedia(
        path,
        QStringLiteral("aevalsrc=exprs='0.5*sin(2*PI*t*if(lt(t,1),440,if(lt(t,2),1000,2500)))':s=%1:d=3")
            .arg(rate),
        {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
}

// Every event of the control as a text ("SoundLoadingDone(1)"), in arrival order.
class EventLog {
public:
    explicit EventLog(ActiveSoundEditor& e)
    {
        // Every connection below holds a copy of this lambda, and with it the log's address. With
        // no receiver object given, the slots run directly in the emitting thread and last as long
        // as the control, so the log must not be copied or moved.
        auto add = [this](const QString& s) { events << s; };
        QObject::connect(&e, &ActiveSoundEditor::SoundLoadingStarted, [add] { add("SoundLoadingStarted"); });
        QObject::connect(&e, &ActiveSoundEditor::SoundLoadingPerc,
                         [add](int16_t n) { add(QString("SoundLoadingPerc(%1)").arg(n)); });
        QObject::connect(&e, &ActiveSoundEditor::SoundLoadingDone,
                         [add](int32_t r) { add(QString("SoundLoadingDone(%1)").arg(r)); });
        QObject::connect(&e, &ActiveSoundEditor::WaveAnalysisStart, [add] { add("WaveAnalysisStart"); });
        QObject::connect(&e, &ActiveSoundEditor::WaveAnalysisPerc,
                         [add](int16_t n) { add(QString("WaveAnalysisPerc(%1)").arg(n)); });
        // The four values are dropped, so the text has no parentheses.
        QObject::connect(&e, &ActiveSoundEditor::WaveAnalysisDone,
                         [add](int32_t, int32_t, int32_t, int32_t) { add("WaveAnalysisDone"); });
        QObject::connect(&e, &ActiveSoundEditor::SoundEditStarted,
                         [add](int32_t c) { add(QString("SoundEditStarted(%1)").arg(c)); });
        QObject::connect(&e, &ActiveSoundEditor::SoundEditPerc,
                         [add](int32_t c, int16_t n) { add(QString("SoundEditPerc(%1,%2)").arg(c).arg(n)); });
        QObject::connect(&e, &ActiveSoundEditor::SoundEditDone,
                         [add](int32_t c, int32_t r) { add(QString("SoundEditDone(%1,%2)").arg(c).arg(r)); });
        QObject::connect(&e, &ActiveSoundEditor::SoundPlaybackPlaying,
                         [add] { add("SoundPlaybackPlaying"); });
        QObject::connect(&e, &ActiveSoundEditor::SoundPlaybackPaused, [add] { add("SoundPlaybackPaused"); });
        QObject::connect(&e, &ActiveSoundEditor::SoundPlaybackStopped,
                         [add] { add("SoundPlaybackStopped"); });
        QObject::connect(&e, &ActiveSoundEditor::SoundPlaybackDone, [add] { add("SoundPlaybackDone"); });
        // Of the six values only the first, second and last are kept.
        QObject::connect(&e, &ActiveSoundEditor::WaveAnalyzerMouseNotification,
                         [add](int32_t a, int32_t k, int32_t, int32_t, int32_t, int32_t p) {
                             add(QString("Mouse(%1,%2,%3)").arg(a).arg(k).arg(p));
                         });
        QObject::connect(&e, &ActiveSoundEditor::WaveAnalyzerSelectionChange,
                         [add](int32_t x, int32_t b, int32_t f) {
                             add(QString("SelectionChange(%1,%2,%3)").arg(x).arg(b).arg(f));
                         });
        QObject::connect(&e, &ActiveSoundEditor::WaveAnalyzerDisplayRangeChange, [add](int32_t b, int32_t f) {
            add(QString("DisplayRangeChange(%1,%2)").arg(b).arg(f));
        });
        QObject::connect(&e, &ActiveSoundEditor::WaveAnalyzerLineMoveBegin, [add](int16_t id, int32_t p) {
            add(QString("LineMoveBegin(%1,%2)").arg(id).arg(p));
        });
        QObject::connect(&e, &ActiveSoundEditor::WaveAnalyzerLineMoving,
                         [add](int16_t id, int32_t, int32_t) { add(QString("LineMoving(%1)").arg(id)); });
        QObject::connect(&e, &ActiveSoundEditor::WaveAnalyzerLineMoveEnd,
                         [add](int16_t id, int32_t p) { add(QString("LineMoveEnd(%1,%2)").arg(id).arg(p)); });
    }

    // The events without the progress ones.
    QStringList withoutProgress() const
    {
        QStringList out;
        // The open parenthesis belongs to the match: "SoundEditPerc(8,50)" is dropped,
        // "SoundEditDone(8,1)" stays.
        for (const QString& s : events)
            if (!s.contains(QLatin1String("Perc(")))
                out << s;
        return out;
    }
    // A bare name counts an event whatever its values; "SoundEditDone(9,1)" counts only that
    // outcome.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& s : events)
            if (s.startsWith(prefix))
                ++n;
        return n;
    }
    // Events already logged satisfy the wait at once, so clear the list first when a new one is
    // meant.
    bool waitFor(const QString& prefix, int ms = 20000)
    {
        return attendre([&] { return count(prefix) > 0; }, ms);
    }

    QStringList events;
};

// Loads path and waits for its done event; the result it carried (-1 when none came).
inline int loadAndWait(ActiveSoundEditor& e, EventLog& log, const QString& path)
{
    // Counted before the load starts, so an earlier load's done event cannot end the wait, while
    // one sent during LoadSound itself still counts.
    const int before = log.count("SoundLoadingDone");
    if (e.LoadSound(path) != 0)
        return -1;
    if (!attendre([&] { return log.count("SoundLoadingDone") > before; }, 30000))
        return -1;
    // Searched from the end, since earlier loads may have left their own done events.
    // "SoundLoadingDone(" is 17 characters long, so index 17 is the first character of the result:
    // "SoundLoadingDone(1)" gives 1.
    for (int i = log.events.size() - 1; i >= 0; --i)
        if (log.events[i].startsWith("SoundLoadingDone"))
            return log.events[i].mid(17, 1).toInt();
    return -1;
}

}  // namespace editor_test
