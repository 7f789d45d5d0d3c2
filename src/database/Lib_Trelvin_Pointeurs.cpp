// All cue points of a title and the play duration of a cart.
#include <limits>

#include "common/Lib_Public.h"
#include "database/Lib_Public_Data.h"
#include "database/Lib_Trelvin.h"

namespace Lib_Trelvin {

namespace {

// Adds in 64 bits and checks the range before narrowing, so 2147483647 + 1 is seen as 2147483648
// and raises error 6 instead of wrapping to a negative position.
int32_t somme(int32_t a, int32_t b)
{
    const int64_t s = int64_t(a) + int64_t(b);
    if (s > std::numeric_limits<int32_t>::max() || s < std::numeric_limits<int32_t>::min())
        Lib_Public::Err_Raise(6);
    return static_cast<int32_t>(s);
}

}  // namespace

// Fills each output from its own numbered step, so an error is tied to the cue point being read.
// The integer after sCode selects the kind of pointer: 0 fade-in, 4 intro, 1 fade-out, 5 start of
// the next title, 9 loop, 2 hook. Steps 110 and 120 depend on values read in steps 50 and 60 and
// must stay after them.
void MorceauChargerPointeur(int16_t nBase,
                            int16_t nStation,
                            const QString& sCode,
                            int32_t lSoundDuration,
                            int32_t& FadeInPosition,
                            int32_t& FadeInDuration,
                            int32_t& IntroPosition,
                            int32_t& FadeOutPosition,
                            int32_t& FadeOutDuration,
                            int32_t& StartNextPosition,
                            int32_t& LoopStartPosition,
                            int32_t& LoopEndPosition,
                            int32_t& HookStartPosition,
                            int32_t& HookEndPosition,
                            float& Level,
                            int16_t& nNoSend,
                            int32_t& lSend,
                            int32_t& lPitch,
                            const QString& sTag)
{
    const QString tag = sTag + QStringLiteral(":Lib_Trelvin:MorceauChargerPointeur");
    Lib_Public::GestionErreur err(tag, nBase);
    // Takes the second value of the intro and start-next pointers, for which only the position is
    // kept.
    int32_t inutile = 0;
    err.Pas(10, [&] {
        Lib_Public::PtxChargerPointeur(nBase, nStation, sCode, 0, FadeInPosition, FadeInDuration, tag);
    });
    err.Pas(20,
            [&] { Lib_Public::PtxChargerPointeur(nBase, nStation, sCode, 4, IntroPosition, inutile, tag); });
    err.Pas(30, [&] {
        Lib_Public::PtxChargerPointeur(nBase, nStation, sCode, 1, FadeOutPosition, FadeOutDuration, tag);
    });
    err.Pas(40, [&] {
        Lib_Public::PtxChargerPointeur(nBase, nStation, sCode, 5, StartNextPosition, inutile, tag);
    });
    err.Pas(50, [&] {
        Lib_Public::PtxChargerPointeur(nBase, nStation, sCode, 9, LoopStartPosition, LoopEndPosition, tag);
    });
    err.Pas(60, [&] {
        Lib_Public::PtxChargerPointeur(nBase, nStation, sCode, 2, HookStartPosition, HookEndPosition, tag);
    });
    err.Pas(70, [&] { Lib_Public::PtxChargerPointeurLevel(nBase, nStation, sCode, Level); });
    err.Pas(80, [&] { Lib_Public::PtxChargerPointeurSend(nBase, nStation, sCode, nNoSend, lSend); });
    err.Pas(90, [&] { Lib_Public::PtxChargerPointeurPitch(nBase, nStation, sCode, lPitch); });
    // Runs once the fades and the start-next point are read, since it compares them with the
    // sound's length. Loop and hook take no part in it.
    err.Pas(100, [&] {
        Lib_Public::PtxChargerPointeurVerifierCoherence(nBase, sCode, lSoundDuration, FadeInPosition,
                                                        FadeInDuration, StartNextPosition, FadeOutPosition,
                                                        FadeOutDuration);
    });
    // Until here LoopEndPosition holds a length counted from the loop's start. A start of 1000
    // with 4000 read becomes an end of 5000; the hook below is converted the same way. Running
    // this twice would add the start twice.
    err.Pas(110, [&] { LoopEndPosition = somme(LoopStartPosition, LoopEndPosition); });
    err.Pas(120, [&] { HookEndPosition = somme(HookStartPosition, HookEndPosition); });
}

// The end is the start-next point if it lies strictly inside the sound, else the fade-out point
// under the same condition, else the full length. The end of the fade-in is then taken off. With a
// sound of 200000, start-next at 180000 and a fade-in of 500 at 1000, the result is 180000 - 1500
// = 178500.
int32_t DeterminePlayDurationCheckPtx(int32_t lSoundDuration,
                                      int32_t lStartNextPosition,
                                      int32_t lFadeOutPosition,
                                      int32_t lFadeInPosition,
                                      int32_t lFadeInDuration)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Trelvin:DeterminePlayDurationCheckPtx"));
    int32_t d = lSoundDuration;
    err.Pas(10, [&] {
        if (lStartNextPosition > 0 && lStartNextPosition < lSoundDuration)
            d = lStartNextPosition;
        else if (lFadeOutPosition > 0 && lFadeOutPosition < lSoundDuration)
            d = lFadeOutPosition;
    });
    err.Pas(20, [&] {
        const int32_t debut = somme(lFadeInPosition, lFadeInDuration);
        // The test above keeps debut positive, so its negation cannot overflow.
        if (debut > 0)
            d = somme(d, -debut);
    });
    // The subtraction can go below zero when the fade-in ends after the chosen end, as 5000 - 8000
    // = -3000; hence the check against a minimum of 0.
    Lib_Public::CheckValiditeValeurMin(d, 0);
    return d;
}

}  // namespace Lib_Trelvin
