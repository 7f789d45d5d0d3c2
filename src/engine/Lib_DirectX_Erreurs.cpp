// The reporter of the player and editor components' negative result codes, and their texts.
#include <map>

#include "common/Lib_Public.h"
#include "engine/Lib_DirectX.h"

namespace Lib_DirectX {
namespace {

// The components' texts, as they are stored; codes -90 to -99 and below -154 have none.
const std::map<int32_t, QString>& tableErreurs()
{
    // The map is built on the first call and kept for the rest of the run; the language guarantees
    // that this happens once even if two threads arrive together. The keys are the negative codes
    // themselves, from -1 to -89 and from -100 to -154, so 0 and positive codes are never found. A
    // new entry needs a code not yet listed: a map holds one text per key, and a second entry for
    // the same code is dropped without a compile error.
    static const std::map<int32_t, QString> table = {
        {-1,
         QStringLiteral(
             "The call was made to an invalid player (probably the InitSoundSystem method was not called)")},
        {-2, QStringLiteral("Not enough memory")},
        {-3, QStringLiteral("The value of one of the parameters passed to the method was out of the "
                            "available range of values")},
        {-4, QStringLiteral("Not used by this control")},
        {-5, QStringLiteral("The sound card chosen as the output device is not a compatible sound card")},
        {-6, QStringLiteral("Invalid sound file")},
        {-7, QStringLiteral("Invalid playlist file")},
        {-8, QStringLiteral("A file creation failed")},
        {-9, QStringLiteral("The source position of a playlist item is invalid (out of range)")},
        {-10, QStringLiteral("The destination position of a playlist item is invalid (out of range)")},
        {-11, QStringLiteral("The selected mixer index is out of range")},
        {-12,
         QStringLiteral(
             "The selected special effect is not available (probably the passed value was out of range)")},
        {-13, QStringLiteral("Error during Internet stream buffering")},
        {-14, QStringLiteral("The control has already been initialized")},
        {-15, QStringLiteral("No Internet connection cannot be established")},
        {-16, QStringLiteral("Connection timeout")},
        {-17, QStringLiteral("The EAX effects are not available on the current sound card")},
        {-18, QStringLiteral("DirectX effects not available")},
        {-19, QStringLiteral("The DirectX version is older than version 8")},
        {-20, QStringLiteral("The last operation failed because no sound was loaded")},
        {-21, QStringLiteral("The last operation failed because not available for the loaded file format")},
        {-22, QStringLiteral("The sound card chosen as the output device doesn't have a valid driver")},
        {-23, QStringLiteral("The given song cannot be used for mixing purposes")},
        {-24, QStringLiteral("Unsupported")},
        {-25, QStringLiteral("The Tempo change failed")},
        {-26, QStringLiteral("The Playback rate change failed")},
        {-27, QStringLiteral("The Pitch change failed")},
        {-28, QStringLiteral("The given equalizer band is not available")},
        {-29, QStringLiteral("The visual feedback you are trying to create already exists")},
        {-30, QStringLiteral("You are trying to use a visual feedback that still doesn't exists")},
        {-31, QStringLiteral("It's not possible to perform a fade-in/fade-out using a single player")},
        {-32, QStringLiteral("The fader is not ready: check the Fader.Init method for details")},
        {-33, QStringLiteral("A trigger with the given identification number already exists")},
        {-34, QStringLiteral("The selected trigger doesn't exist")},
        {-35, QStringLiteral("The specified CD drive is invalid")},
        {-36, QStringLiteral("The specified CD drive is not ready")},
        {-37, QStringLiteral("The specified CD audio track is invalid")},
        {-38, QStringLiteral("The requested CD action is invalid")},
        {-39, QStringLiteral("The requested CD identification code is invalid")},
        {-40, QStringLiteral("The requested CD identification is not available")},
        {-41, QStringLiteral("The specified CD track is not an audio track")},
        {-42, QStringLiteral("The specified CD drive is busy loading another audio track")},
        {-43, QStringLiteral("Cannot fade on player A (probably because no playlist has been loaded)")},
        {-44, QStringLiteral("Cannot fade on player B (probably because no playlist has been loaded)")},
        {-45, QStringLiteral("Cannot use the given playlist for fading because all of the contained songs "
                             "duration is shorter than the overall fading time")},
        {-46, QStringLiteral("Cannot fade two players that are already playing: at least one of them must be "
                             "paused or stopped")},
        {-47, QStringLiteral("Cannot fade songs whose duration is shorter than the overall fading time")},
        {-48, QStringLiteral("The requested information is currently unavailable")},
        {-49, QStringLiteral("The component is still not initialized")},
        {-50, QStringLiteral("The input device is not valid")},
        {-51, QStringLiteral("The input channel is not valid")},
        {-52, QStringLiteral("Invalid recorder")},
        {-53, QStringLiteral("The input format is not valid")},
        {-54, QStringLiteral("Error opening Sound Activation System silence log file")},
        {-55, QStringLiteral("URL for CD cover picture not available")},
        {-56, QStringLiteral("CD cover picture file not available")},
        {-57, QStringLiteral("Query to CDDB server failed")},
        {-58, QStringLiteral("Information about CD not available on the CDDB server")},
        {-59, QStringLiteral("Information about CD not available locally")},
        {-60, QStringLiteral("CDDB server not available")},
        {-61, QStringLiteral("Connection to CDDB server failed")},
        {-62, QStringLiteral("MCI error accessing CD drive")},
        {-63, QStringLiteral("Internet connection not available")},
        {-64, QStringLiteral("The recorder is busy")},
        {-65, QStringLiteral("Sound waveform still not analyzed")},
        {-66, QStringLiteral("Speakers assignment disabled")},
        {-67, QStringLiteral("The current output device doesn't support Rear speakers")},
        {-68, QStringLiteral("The current output device doesn't support Center speakers")},
        {-69, QStringLiteral("The current output device doesn't support Rear Center speakers")},
        {-70, QStringLiteral("Cannot assign a stereo sound to a mono speaker")},
        {-71, QStringLiteral("The provided speakers configuration is invalid")},
        {-72, QStringLiteral("The sound exported in memory in Wav format is not available")},
        {-73, QStringLiteral("The recorder didn't performed any previous recording session in memory")},
        {-74, QStringLiteral("Reversed sound not available")},
        {-75, QStringLiteral("Invalid equalizer file")},
        {-76, QStringLiteral("Equalizer band not available")},
        {-77, QStringLiteral("Unsupported ACM codec format")},
        {-78, QStringLiteral("The Cancel button was pressed after a selection of an ACM codec")},
        {-79, QStringLiteral("Not enough room for containing wav data")},
        {-80, QStringLiteral("Invalid position")},
        {-81, QStringLiteral("No selection available")},
        {-82, QStringLiteral("Invalid export settings")},
        {-83, QStringLiteral("Encoder application not available inside the system or, in alternative, "
                             "parameters passed to the encoder were invalid")},
        {-84, QStringLiteral("Encoder failed to start")},
        {-85, QStringLiteral("Cannot mix sound coming from remote URL")},
        {-86, QStringLiteral("FTP connection failed")},
        {-87, QStringLiteral("FTP remote directory not found")},
        {-88, QStringLiteral("FTP upload failure")},
        {-89, QStringLiteral("FTP upload cancelled by the user")},
        {-100, QStringLiteral("An unknown error occurred")},
        {-101, QStringLiteral("The DLL containing the VST effect was not found")},
        {-102, QStringLiteral("Invalid VST identifier")},
        {-103, QStringLiteral("VST effect failure")},
        {-104, QStringLiteral("The VST effect still needs to be loaded")},
        {-105,
         QStringLiteral("The VST effect is not compatible with the current implementation of the control")},
        {-106, QStringLiteral("The VST effect doesn't contain an editor")},
        {-107, QStringLiteral("The editor of the VST effect is visible")},
        {-108, QStringLiteral("The VST effect doesn't contain the given program")},
        {-109, QStringLiteral("Invalid editor")},
        {-110, QStringLiteral("The sound editor is busy")},
        {-111, QStringLiteral("The sound editor doesn't contain any sound")},
        {-112, QStringLiteral("The given item already exists")},
        {-113, QStringLiteral("Item Not found")},
        {-114, QStringLiteral("Player is busy")},
        {-115, QStringLiteral("Delayed playback overlaps an existing one")},
        {-116, QStringLiteral("Undo is not available")},
        {-117, QStringLiteral("The sound file is a headerless RAW PCM")},
        {-118, QStringLiteral("Incoherent recording session")},
        {-119, QStringLiteral("Invalid filter name")},
        {-120, QStringLiteral("Invalid filter type")},
        {-121, QStringLiteral("Invalid window type")},
        {-122, QStringLiteral("Cannot add player to mixer")},
        {-123, QStringLiteral("Output not set to mixing mode")},
        {-124, QStringLiteral("Invalid casting identifier")},
        {-125, QStringLiteral("Invalid encode mode")},
        {-126, QStringLiteral("Invalid server address")},
        {-127, QStringLiteral("connection failed")},
        {-128, QStringLiteral("Invalid Password")},
        {-129, QStringLiteral("Casting session already started")},
        {-130, QStringLiteral("Casting connection died")},
        {-131, QStringLiteral("Invalid stream mixer")},
        {-132, QStringLiteral("Invalid ASIO device")},
        {-133, QStringLiteral("Invalid ASIO channel")},
        {-134, QStringLiteral("ASIO control panel not available")},
        {-135, QStringLiteral("ASIO Not System")},
        {-136, QStringLiteral("ASIO Not device")},
        {-137, QStringLiteral("Cannot start ASIO device")},
        {-138, QStringLiteral("ASIO input channel is busy")},
        {-139, QStringLiteral("Invalid device")},
        {-140, QStringLiteral("Cannot create DirectSound buffer")},
        {-141, QStringLiteral("Invalid driver type")},
        {-142, QStringLiteral("ASIO device already started")},
        {-143, QStringLiteral("Feature Not implemented")},
        {-144, QStringLiteral("Cannot initialize GDI+")},
        {-145, QStringLiteral("Invalid encryption key")},
        {-146, QStringLiteral("The chosen player is not streaming from a sound queue")},
        {-147, QStringLiteral("Noise profile Is MISSING")},
        {-148, QStringLiteral("Invalid BitRate")},
        {-149, QStringLiteral("Enumeration of audio renderers failed")},
        {-150, QStringLiteral("No audio renderers available")},
        {-151, QStringLiteral("The unique identifier of the video mixer is invalid")},
        {-152, QStringLiteral("The chosen player is not attached to a video mixer")},
        {-153, QStringLiteral("The chosen font is not compatible with GDI+")},
        {-154, QStringLiteral("Playlist is not set to work in automation mode")},
    };
    // The reference stays valid until the program ends because the map is static. Callers may hold
    // it, but cannot change it.
    return table;
}

}  // namespace

// Looks the code up without writing a trace, so it can be called for any value. Codes in the gap,
// such as -95, codes below -154 and codes of 0 or more all give an empty string. That empty answer
// is the caller's sign that no text exists: the reporter below tests for it and puts the number in
// its place, so returning a default sentence here would hide the number from the trace.
QString ErreursVODeveve(int32_t lCode)
{
    // Bound as a reference: a plain auto would copy the whole map on each lookup.
    const auto& table = tableErreurs();
    // find leaves the map as it is when the code is missing. The indexing operator would insert an
    // empty entry for it, and does not compile on a const map.
    const auto trouve = table.find(lCode);
    return trouve == table.end() ? QString() : trouve->second;
}

// The full reporter, which the shorter overload further down also ends in. It sorts the code into
// three paths: 0 or more returns with nothing written, -1 gets its own frame, and other negative
// codes go through steps 20 and 30. bIncident works both ways: it selects the marker on entry, and
// on return it may have been cleared for the caller. For example code -6 from GetSoundFileDuration
// with bIncident false gives "Err: Invalid sound file |GetSoundFileDuration |Sub: " and the tag,
// marked "-".
void AfficherErreurVODeveve(int32_t& lCode,
                            int16_t nCartouche,
                            int16_t nPlayer,
                            const QString& sOperation,
                            const QString& sTag,
                            bool& bIncident,
                            bool& /*bAutre*/)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_DirectX:AfficherErreurVODeveve"));
    // Callers may hand over a result code without testing it first, since success ends here. The
    // incident flag is then left as the caller set it, so it says nothing about whether the call
    // succeeded.
    if (lCode >= 0)
        return;
    // Built once, ahead of the split, because the -1 frame and the general frame end in the same
    // way. With the operation CloseSound it reads " |CloseSound |Sub: " followed by the caller's
    // tag. It stands after the test above, so a successful call builds no strings.
    const QString suite = QStringLiteral(" |") + sOperation + QStringLiteral(" |Sub: ") + sTag;
    // An invalid player is a set-up matter traced on its own frame, never an incident.
    if (lCode == -1) {
        err.Pas(10, [&] {
            // The marker and the last argument are fixed here and bIncident is not consulted: a
            // caller that passed true still gets "=" and false in the trace. The caller's variable
            // is not changed on this path, unlike for -20, so it may still read true afterwards.
            Lib_Public::TraceLogEncadre(-1, nCartouche, nPlayer,
                                        QStringLiteral("Err: ") + ErreursVODeveve(-1) + suite,
                                        QStringLiteral("="), false);
        });
        // This return has to stand outside the step. Inside the lambda it would end only the step,
        // and the function would run on to step 30 and trace the same -1 a second time, marked "+"
        // or "-".
        return;
    }
    // Declared outside the steps because step 20 fills it and step 30 reads it, both through
    // capture by reference.
    QString texte;
    err.Pas(20, [&] {
        // A code without a text is reported by its number, so the trace still identifies it: -95
        // gives "Err: -95 |" and then the operation and the tag.
        texte = ErreursVODeveve(lCode);
        if (texte.isEmpty())
            texte = QString::number(lCode);
    });
    // A player without a sound is an ordinary state, never an incident: the caller learns it too.
    if (lCode == -20)
        bIncident = false;
    // Must come after the test for -20. The lambda reads bIncident by reference when it runs, so
    // the value just cleared is the one used: a call with -20 and true is traced with "-" and
    // false.
    err.Pas(30, [&] {
        // The marker and the last argument both derive from bIncident and must agree; a change to
        // one of them needs the same change to the other.
        Lib_Public::TraceLogEncadre(-1, nCartouche, nPlayer, QStringLiteral("Err: ") + texte + suite,
                                    bIncident ? QStringLiteral("+") : QStringLiteral("-"), bIncident);
    });
}

// Takes the code and the flag by value, so it accepts constants and temporaries, which the
// reference version cannot bind. The duration probe uses it this way, with a const code and the
// expression code != -6 as the flag. For -20 the flag is cleared only in this function's own copy,
// and the caller's variable keeps its value.
void AfficherErreurVODeveve(int32_t lCode,
                            int16_t nCartouche,
                            int16_t nPlayer,
                            const QString& sOperation,
                            const QString& sTag,
                            bool bIncident)
{
    // A named variable is needed because the last parameter of the other overload is a non-const
    // reference, which cannot bind to a literal false.
    bool autre = false;
    // The seventh argument is what selects the reference overload. Without it the call would match
    // this six-parameter function again and recurse without end.
    AfficherErreurVODeveve(lCode, nCartouche, nPlayer, sOperation, sTag, bIncident, autre);
}

}  // namespace Lib_DirectX
