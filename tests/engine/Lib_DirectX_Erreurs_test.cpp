// The reporter of the components' result codes (its whole table of texts, frames, incidents),
// cart numbering and trigger names.
#include <gtest/gtest.h>

#include <QListWidget>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "engine/Lib_DirectX.h"
#include "engine/Lib_Trelvin.h"
#include "engine/Lib_Trigger.h"
#include "network/Frm_MainBis.h"
#include "settings/FrmSetup.h"

// GoogleTest finds this printer by argument-dependent lookup, so it stands in the global namespace
// beside QString and not in the unnamed namespace below. With it, a failed comparison shows the
// text in quotes; without it, GoogleTest falls back on its generic printing of a container.
inline void PrintTo(const QString& texte, std::ostream* os)
{
    *os << '"' << texte.toStdString() << '"';
}

namespace {

// Joins the two trace lists, the lines of ListeLogTemp first and then those of FrmSetup when that
// window is loaded. The order matters to dernieres(), which reads from the end: lines of ListeLog
// count as the newest.
QStringList traces()
{
    QStringList lignes = Frm_MainBis::instance()->ListeLogTemp.lignes();
    // Charge() is asked before instance(), so the list of the settings window is read only when
    // that window is loaded.
    if (FrmSetup::Charge())
        lignes += FrmSetup::instance()->ListeLog.lignes();
    return lignes;
}

// The texts of the last n trace lines (after the 25 characters of the time, code and elapsed columns).
QStringList dernieres(int n)
{
    // One snapshot serves both the size and the indexing, so the bounds of the loop match the list
    // it reads.
    const QStringList lignes = traces();
    QStringList textes;
    // The start is held at 0 when fewer than n lines exist: with 2 lines and n = 3 it would be -1,
    // and indexing would go out of range. The shorter result then fails the caller's comparison
    // normally. The cast gives std::max two arguments of the same type. A line shorter than 25
    // characters yields an empty text, as mid() does past the end.
    for (int i = std::max(0, static_cast<int>(lignes.size()) - n); i < lignes.size(); ++i)
        textes << lignes[i].mid(25);
    return textes;
}

// The windows and the quit flag are shared by the whole process, so whatever an earlier test wrote
// would still be there. The fixture puts them back to a known start before each test, which lets
// the tests count incidents and look for an empty trace without regard to their order.
class ErreursTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PbBQuitterApplication = false;
        // Needed by the test that expects no trace at all, and it keeps older lines out of what
        // dernieres() returns.
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        // The incident counts below are absolute numbers, so the list has to start at zero.
        Frm_Main::instance()->ListeIncidents[0]->clear();
    }
    // Counts the entries of the first incident list, the same one that SetUp() empties.
    static int incidents() { return Frm_Main::instance()->ListeIncidents[0]->count(); }
};

// One row of the expected table: a result code and the exact text the reporter must give for it.
struct Texte {
    int32_t code;
    // Read as UTF-8 when it is compared.
    const char* texte;
};

// The codes run without a hole from -1 to -89 and from -100 to -154; -90 to -99 have no text. The
// comparison is character for character, spelling and punctuation included, so a text changed in
// the reporter must be changed here too.
const Texte kTable[] = {
    {-1, "The call was made to an invalid player (probably the InitSoundSystem method was not called)"},
    {-2, "Not enough memory"},
    {-3, "The value of one of the parameters passed to the method was out of the available range of values"},
    {-4, "Not used by this control"},
    {-5, "The sound card chosen as the output device is not a compatible sound card"},
    {-6, "Invalid sound file"},
    {-7, "Invalid playlist file"},
    {-8, "A file creation failed"},
    {-9, "The source position of a playlist item is invalid (out of range)"},
    {-10, "The destination position of a playlist item is invalid (out of range)"},
    {-11, "The selected mixer index is out of range"},
    {-12, "The selected special effect is not available (probably the passed value was out of range)"},
    {-13, "Error during Internet stream buffering"},
    {-14, "The control has already been initialized"},
    {-15, "No Internet connection cannot be established"},
    {-16, "Connection timeout"},
    {-17, "The EAX effects are not available on the current sound card"},
    {-18, "DirectX effects not available"},
    {-19, "The DirectX version is older than version 8"},
    {-20, "The last operation failed because no sound was loaded"},
    {-21, "The last operation failed because not available for the loaded file format"},
    {-22, "The sound card chosen as the output device doesn't have a valid driver"},
    {-23, "The given song cannot be used for mixing purposes"},
    {-24, "Unsupported"},
    {-25, "The Tempo change failed"},
    {-26, "The Playback rate change failed"},
    {-27, "The Pitch change failed"},
    {-28, "The given equalizer band is not available"},
    {-29, "The visual feedback you are trying to create already exists"},
    {-30, "You are trying to use a visual feedback that still doesn't exists"},
    {-31, "It's not possible to perform a fade-in/fade-out using a single player"},
    {-32, "The fader is not ready: check the Fader.Init method for details"},
    {-33, "A trigger with the given identification number already exists"},
    {-34, "The selected trigger doesn't exist"},
    {-35, "The specified CD drive is invalid"},
    {-36, "The specified CD drive is not ready"},
    {-37, "The specified CD audio track is invalid"},
    {-38, "The requested CD action is invalid"},
    {-39, "The requested CD identification code is invalid"},
    {-40, "The requested CD identification is not available"},
    {-41, "The specified CD track is not an audio track"},
    {-42, "The specified CD drive is busy loading another audio track"},
    {-43, "Cannot fade on player A (probably because no playlist has been loaded)"},
    {-44, "Cannot fade on player B (probably because no playlist has been loaded)"},
    {-45,
     "Cannot use the given playlist for fading because all of the contained songs duration is shorter than "
     "the overall fading time"},
    {-46, "Cannot fade two players that are already playing: at least one of them must be paused or stopped"},
    {-47, "Cannot fade songs whose duration is shorter than the overall fading time"},
    {-48, "The requested information is currently unavailable"},
    {-49, "The component is still not initialized"},
    {-50, "The input device is not valid"},
    {-51, "The input channel is not valid"},
    {-52, "Invalid recorder"},
    {-53, "The input format is not valid"},
    {-54, "Error opening Sound Activation System silence log file"},
    {-55, "URL for CD cover picture not available"},
    {-56, "CD cover picture file not available"},
    {-57, "Query to CDDB server failed"},
    {-58, "Information about CD not available on the CDDB server"},
    {-59, "Information about CD not available locally"},
    {-60, "CDDB server not available"},
    {-61, "Connection to CDDB server failed"},
    {-62, "MCI error accessing CD drive"},
    {-63, "Internet connection not available"},
    {-64, "The recorder is busy"},
    {-65, "Sound waveform still not analyzed"},
    {-66, "Speakers assignment disabled"},
    {-67, "The current output device doesn't support Rear speakers"},
    {-68, "The current output device doesn't support Center speakers"},
    {-69, "The current output device doesn't support Rear Center speakers"},
    {-70, "Cannot assign a stereo sound to a mono speaker"},
    {-71, "The provided speakers configuration is invalid"},
    {-72, "The sound exported in memory in Wav format is not available"},
    {-73, "The recorder didn't performed any previous recording session in memory"},
    {-74, "Reversed sound not available"},
    {-75, "Invalid equalizer file"},
    {-76, "Equalizer band not available"},
    {-77, "Unsupported ACM codec format"},
    {-78, "The Cancel button was pressed after a selection of an ACM codec"},
    {-79, "Not enough room for containing wav data"},
    {-80, "Invalid position"},
    {-81, "No selection available"},
    {-82, "Invalid export settings"},
    {-83,
     "Encoder application not available inside the system or, in alternative, parameters passed to the "
     "encoder were invalid"},
    {-84, "Encoder failed to start"},
    {-85, "Cannot mix sound coming from remote URL"},
    {-86, "FTP connection failed"},
    {-87, "FTP remote directory not found"},
    {-88, "FTP upload failure"},
    {-89, "FTP upload cancelled by the user"},
    {-100, "An unknown error occurred"},
    {-101, "The DLL containing the VST effect was not found"},
    {-102, "Invalid VST identifier"},
    {-103, "VST effect failure"},
    {-104, "The VST effect still needs to be loaded"},
    {-105, "The VST effect is not compatible with the current implementation of the control"},
    {-106, "The VST effect doesn't contain an editor"},
    {-107, "The editor of the VST effect is visible"},
    {-108, "The VST effect doesn't contain the given program"},
    {-109, "Invalid editor"},
    {-110, "The sound editor is busy"},
    {-111, "The sound editor doesn't contain any sound"},
    {-112, "The given item already exists"},
    {-113, "Item Not found"},
    {-114, "Player is busy"},
    {-115, "Delayed playback overlaps an existing one"},
    {-116, "Undo is not available"},
    {-117, "The sound file is a headerless RAW PCM"},
    {-118, "Incoherent recording session"},
    {-119, "Invalid filter name"},
    {-120, "Invalid filter type"},
    {-121, "Invalid window type"},
    {-122, "Cannot add player to mixer"},
    {-123, "Output not set to mixing mode"},
    {-124, "Invalid casting identifier"},
    {-125, "Invalid encode mode"},
    {-126, "Invalid server address"},
    {-127, "connection failed"},
    {-128, "Invalid Password"},
    {-129, "Casting session already started"},
    {-130, "Casting connection died"},
    {-131, "Invalid stream mixer"},
    {-132, "Invalid ASIO device"},
    {-133, "Invalid ASIO channel"},
    {-134, "ASIO control panel not available"},
    {-135, "ASIO Not System"},
    {-136, "ASIO Not device"},
    {-137, "Cannot start ASIO device"},
    {-138, "ASIO input channel is busy"},
    {-139, "Invalid device"},
    {-140, "Cannot create DirectSound buffer"},
    {-141, "Invalid driver type"},
    {-142, "ASIO device already started"},
    {-143, "Feature Not implemented"},
    {-144, "Cannot initialize GDI+"},
    {-145, "Invalid encryption key"},
    {-146, "The chosen player is not streaming from a sound queue"},
    {-147, "Noise profile Is MISSING"},
    {-148, "Invalid BitRate"},
    {-149, "Enumeration of audio renderers failed"},
    {-150, "No audio renderers available"},
    {-151, "The unique identifier of the video mixer is invalid"},
    {-152, "The chosen player is not attached to a video mixer"},
    {-153, "The chosen font is not compatible with GDI+"},
    {-154, "Playlist is not set to work in automation mode"},
};

}  // namespace

// Checks the lookup of texts alone. A code without text gives an empty string here; the number
// that stands in for it is put in by AfficherErreurVODeveve, as the rows for -95 and -200 in a
// later test show.
TEST_F(ErreursTest, EveryCodeHasItsTextAndTheGapsGiveTheNumber)
{
    // The code is added to the message because the text alone would not tell which row failed.
    for (const Texte& t : kTable)
        EXPECT_EQ(Lib_DirectX::ErreursVODeveve(t.code), QString::fromUtf8(t.texte)) << t.code;
    // 89 codes from -1 to -89 and 55 from -100 to -154 make 144. Without this count, a row dropped
    // from the table would simply go unchecked.
    EXPECT_EQ(std::size(kTable), 144u);
    // Both ends and the middle of the gap, the first code past the table, one far beyond it, then
    // zero and a positive value, which are no failure codes.
    for (int32_t code : {-90, -95, -99, -155, -200, 0, 5})
        EXPECT_TRUE(Lib_DirectX::ErreursVODeveve(code).isEmpty()) << code;
}

// Follows one failure with the incident flag set: three trace lines, one entry in the incident
// list, and the caller's variables left as they were.
TEST_F(ErreursTest, IncidentFramedWithPlusAndListed)
{
    // The code and the flags are named variables, not literals, so that their values can be looked
    // at after the call.
    int32_t code = -6;
    bool incident = true, autre = false;
    Lib_DirectX::AfficherErreurVODeveve(code, 3, 0, QStringLiteral("LoadSoundFast"),
                                        QStringLiteral("Frm_Main:ChargerCartouche"), incident, autre);
    // The line is built from "Err: " and the text of the code, then the operation, then the caller
    // after "Sub: ".
    const QString ligne =
        QStringLiteral("Err: Invalid sound file |LoadSoundFast |Sub: Frm_Main:ChargerCartouche");
    // The frame is as long as the message itself, so its length is taken from the expected line
    // and not written as a number.
    EXPECT_EQ(dernieres(3), (QStringList{QString(ligne.size(), u'+'), ligne, QString(ligne.size(), u'+')}));
    // The cart and player stand in the code columns.
    EXPECT_TRUE(traces().last().mid(16, 4) == QStringLiteral("3:0:")) << traces().last().toStdString();
    // Three lines are traced, but the incident list gains a single entry: the frame does not go
    // there.
    EXPECT_EQ(incidents(), 1);
    EXPECT_TRUE(incident);
    EXPECT_EQ(code, -6);
}

// The counterpart of the previous test: the message is still traced and framed, but nothing
// reaches the incident list. The cases differ in the flag passed in, the frame character and the
// flag left behind.
TEST_F(ErreursTest, CodesThatAreNoIncident)
{
    struct Cas {
        int32_t code;
        // The flag as the caller passes it.
        bool incident;
        QString ligne;
        QChar cadre;
        // The flag expected after the call. For -20 it goes from true to false; for -1 it stays
        // true although no incident is listed, so the flag alone does not tell whether one was.
        bool incidentApres;
    };
    const Cas cas[] = {
        // An invalid player: "=" and never an incident, the caller's flag untouched.
        {-1, true,
         QStringLiteral(
             "Err: The call was made to an invalid player (probably the InitSoundSystem method was "
             "not called) |Op |Sub: T"),
         u'=', true},
        // No sound loaded: never an incident, and the caller learns it.
        {-20, true, QStringLiteral("Err: The last operation failed because no sound was loaded |Op |Sub: T"),
         u'-', false},
        {-22, false,
         QStringLiteral(
             "Err: The sound card chosen as the output device doesn't have a valid driver |Op |Sub: T"),
         u'-', false},
        // Codes without text give the number.
        {-95, false, QStringLiteral("Err: -95 |Op |Sub: T"), u'-', false},
        {-200, false, QStringLiteral("Err: -200 |Op |Sub: T"), u'-', false},
    };
    for (const Cas& c : cas) {
        // Fresh copies for each case, since the row is const and the call can change the flag; a
        // value left by one case must not enter the next.
        int32_t code = c.code;
        bool incident = c.incident, autre = false;
        // -1 is passed for both cart and player, so these reports are tied to no cart.
        Lib_DirectX::AfficherErreurVODeveve(code, -1, -1, QStringLiteral("Op"), QStringLiteral("T"), incident,
                                            autre);
        EXPECT_EQ(dernieres(3),
                  (QStringList{QString(c.ligne.size(), c.cadre), c.ligne, QString(c.ligne.size(), c.cadre)}))
            << c.code;
        EXPECT_EQ(incident, c.incidentApres) << c.code;
    }
    // Checked once after the loop: the list was emptied in SetUp(), so an incident from any of the
    // five calls would show here.
    EXPECT_EQ(incidents(), 0);
}

// The incident flag is passed as true, so the silence must come from the code being zero or
// positive and not from the flag.
TEST_F(ErreursTest, SuccessCodesWriteNothing)
{
    for (int32_t code : {0, 1, 100}) {
        bool incident = true, autre = false;
        Lib_DirectX::AfficherErreurVODeveve(code, 0, 0, QStringLiteral("Op"), QStringLiteral("T"), incident,
                                            autre);
    }
    // One look after the three calls is enough, because nothing clears the trace between them.
    EXPECT_TRUE(traces().isEmpty());
}

TEST_F(ErreursTest, CartNumberingAndTriggerNames)
{
    struct Cas {
        int16_t cart;
        int16_t colonne;
        const char* label;
    };
    // Columns hold six carts: the column is cart / 6 and the number is cart % 6 + 1. Cart 16 gives
    // 16 / 6 = 2, so C, and 16 % 6 + 1 = 5, so "C5". Cart 23 is the last, "D6". Outside 0 to 23
    // the column falls back to 0 and the label to "A0", which no real cart bears, since numbers
    // start at 1.
    const Cas cas[] = {{0, 0, "A1"},  {5, 0, "A6"},  {6, 1, "B1"},  {8, 1, "B3"},
                       {16, 2, "C5"}, {23, 3, "D6"}, {24, 0, "A0"}, {-1, 0, "A0"}};
    for (const Cas& c : cas) {
        EXPECT_EQ(Lib_Trelvin::DetermineNoCol(c.cart), c.colonne) << c.cart;
        EXPECT_EQ(Lib_Trelvin::LibNoCart(c.cart), QString::fromLatin1(c.label)) << c.cart;
    }
    EXPECT_EQ(Lib_Trigger::LibTrigger(0), QStringLiteral("TRIGGER_POS_INTRO"));
    // The name is expected exactly as spelled here; a corrected spelling on one side alone would
    // break the match.
    EXPECT_EQ(Lib_Trigger::LibTrigger(3), QStringLiteral("TRIGGER_FADE_OUT_AND_SART_NEXT"));
    EXPECT_EQ(Lib_Trigger::LibTrigger(4), QStringLiteral("TRIGGER_FADE_OUT_END"));
    // An identifier without a name comes back as its number in text form.
    EXPECT_EQ(Lib_Trigger::LibTrigger(7), QStringLiteral("7"));
    // Column and row are both counted from 0, while the label counts from 1: column 2 and row 4
    // give C5, the cart numbered 2 * 6 + 4 = 16 above. The first argument chooses between Play and
    // Stop.
    EXPECT_EQ(Lib_DirectX::CommandeReseauCartouche(true, 2, 4), QStringLiteral("<Do:Play><Cart:C5>"));
    EXPECT_EQ(Lib_DirectX::CommandeReseauCartouche(false, 3, 5), QStringLiteral("<Do:Stop><Cart:D6>"));
}
