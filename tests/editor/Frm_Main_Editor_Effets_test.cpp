// The effects of the menu "Effet&s" on the editor window over the layer's test double: the request
// each makes from given dialog values and the selection, refusals reported, the filter's messages,
// the normalisation's checks of its texts, and the items enabled with their commands.
#include <functional>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "EditionFixture.h"
#include "editor/DialogueEditeur.h"
#include "editor/FrmEditorEqualizer.h"
#include "editor/FrmEditorFilters.h"

using editeur::compterRapports;
using editeur::compterTraces;
using editeur::pomper;

// Compares the text of the calls recorded by the layer's test double with exact expected strings,
// such as "Effects.TempoApply(1000,5000,12.5)". The fixture forces result 0 for the effect
// members, and a test that needs a refusal forces its own code over it. Calls, message boxes and
// traces add up in separate records, so a test clears the ones it is about to count. The early
// tests call the window's Appliquer methods or trigger menu items directly. The last one goes
// through the real dialogs, which Saisie fills in and closes from the hook set with
// SetReponseTest.
class EffetsTest : public EditionTest {
public:
    void SetUp() override
    {
        // GoogleTest runs only the most derived SetUp, so the base one must be called here, and
        // before the first use of f().
        EditionTest::SetUp();
        for (const char* membre :
             {"VolumeFlatApply", "VolumeSlidingApply", "DirectXApply", "EqualizerApply", "TempoApply",
              "PlaybackRateApply", "PitchApply", "ReverseApply", "FilterApply", "NormalizationSimpleApply",
              "NormalizationAdvancedApply", "DcOffsetRemovalApply", "DeClickFilterApply",
              "DeNoiseFilterSetNoiseRange", "DeNoiseFilterApply", "VocalRemovalApply"})
            f().forceResult(QStringLiteral("Effects.") + QLatin1String(membre), 0);
    }

    // Filters on a substring and keeps the order of the calls. Requests without the "Effects."
    // prefix, such as InsertSilence, are not in this list.
    QStringList effets() const { return f().calls().filter(QStringLiteral("Effects.")); }
};

// Runs each case under three selections in turn and compares the whole list of requests at once,
// so a missing, extra or reordered request fails it.
TEST_F(EffetsTest, EachEffectAsksTheLayerWithTheRangeAndTheDialogsValues)
{
    using F = Frm_Main_Editor;
    struct Cas {
        const char* nom;
        std::function<void(F*)> appliquer;
        // The request with the selection 1000..5000, then with none, then with a cursor at 2500.
        QStringList attendus;
    };
    // Each triple is passed to forceSelection as whether a selection exists, its start and its
    // end. The last has equal ends, which is a cursor: the effect is then expected from 2500 with
    // -1 as its end, just as no selection gives 0,-1.
    const std::array<int32_t, 3> selections[] = {{1, 1000, 5000}, {0, 0, 0}, {1, 2500, 2500}};
    // Builds the three expected requests of one member. The comma after the range is added only
    // when there are values: "12.5" gives "Effects.TempoApply(1000,5000,12.5)", while "" gives
    // "Effects.ReverseApply(1000,5000)".
    auto trois = [](const char* membre, const char* valeurs) {
        QStringList l;
        for (const char* plage : {"1000,5000", "0,-1", "2500,-1"})
            l << QStringLiteral("Effects.%1(%2%3)")
                     .arg(QLatin1String(membre), QLatin1String(plage),
                          QLatin1String(*valeurs ? "," : "") + QLatin1String(valeurs));
        return l;
    };
    // Some expected values are not among the arguments and are added by the window, such as the 8
    // that opens the DirectXApply values and the last 0 of VolumeFlatApply. Floats are recorded in
    // short form, so -96.0f reads "-96". Hiss makes two requests per selection, six in all, and
    // the DC offset takes no range, so its request is the same three times.
    const Cas cas[] = {
        {"amplify", [](F* w) { w->AppliquerAmplification(2, 150); }, trois("VolumeFlatApply", "2,150,0")},
        {"fade", [](F* w) { w->AppliquerFondu(1, 0, 100); }, trois("VolumeSlidingApply", "1,0,100,0")},
        {"reverb", [](F* w) { w->AppliquerReverbDirectX(-3.5f, -96.0f, 1000.0f, 0.001f); },
         trois("DirectXApply", "8,-3.5,-96,1000,0.001")},
        {"equaliser", [](F* w) { w->AppliquerEqualiseur(); }, trois("EqualizerApply", "")},
        {"tempo", [](F* w) { w->AppliquerTempo(12.5f); }, trois("TempoApply", "12.5")},
        {"rate", [](F* w) { w->AppliquerVitesse(-20.0f); }, trois("PlaybackRateApply", "-20")},
        {"pitch", [](F* w) { w->AppliquerPitch(-3.0f); }, trois("PitchApply", "-3")},
        {"reverse", [](F* w) { w->mnuEffectsApplyReverse->trigger(); }, trois("ReverseApply", "")},
        {"band pass", [](F* w) { w->AppliquerFiltre(1, 2, "1000", "4000", "100", "1000"); },
         trois("FilterApply", "1,2,1000,4000,100,1000")},
        {"highest peak", [](F* w) { w->mnuEffectsApplyNormalizationToHighestPeak->trigger(); },
         trois("NormalizationSimpleApply", "")},
        {"to a level", [](F* w) { w->AppliquerNormalisationNiveau("98", "85", "99", 1); },
         trois("NormalizationAdvancedApply", "98,85,99,1")},
        {"clicks", [](F* w) { w->AppliquerDeClick(99, 0, 1); }, trois("DeClickFilterApply", "99,0,1")},
        {"voice", [](F* w) { w->AppliquerSuppressionVoix(80, 120, 200); },
         trois("VocalRemovalApply", "80,120,200")},
        // The whole sound whatever is selected, after learning the noise.
        {"hiss", [](F* w) { w->AppliquerDeHiss(4, 1024, -40, 370, 0.2f); },
         QStringList{QStringLiteral("Effects.DeNoiseFilterSetNoiseRange(0,2000)"),
                     QStringLiteral("Effects.DeNoiseFilterApply(0,-1,4,1024,-40,370,0.2)")} +
             QStringList{QStringLiteral("Effects.DeNoiseFilterSetNoiseRange(0,2000)"),
                         QStringLiteral("Effects.DeNoiseFilterApply(0,-1,4,1024,-40,370,0.2)")} +
             QStringList{QStringLiteral("Effects.DeNoiseFilterSetNoiseRange(0,2000)"),
                         QStringLiteral("Effects.DeNoiseFilterApply(0,-1,4,1024,-40,370,0.2)")}},
        {"DC offset", [](F* w) { w->mnuEffectsApplyDCOffsetRemoval->trigger(); },
         QStringList(3, QStringLiteral("Effects.DcOffsetRemovalApply()"))},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Cleared once per case and not per selection, because the expected list holds the
        // requests of all three selections.
        effacerAppels();
        for (const auto& s : selections) {
            f().forceSelection(s[0], s[1], s[2]);
            c.appliquer(w_);
        }
        EXPECT_EQ(effets(), c.attendus);
    }
    // Neither record is cleared in this test, so these two checks cover every case above.
    EXPECT_TRUE(boites_.requests().empty());
    EXPECT_EQ(compterTraces(QStringLiteral("Err: ")), 0);
}

TEST_F(EffetsTest, ARefusalIsReportedUnderTheMembersLabel)
{
    // Replaces the 0 forced in SetUp. Unlike a refused filter, a refused pitch change leaves a
    // report and opens no message box.
    f().forceResult(QStringLiteral("Effects.PitchApply"), -110);
    w_->AppliquerPitch(2.0f);
    EXPECT_EQ(compterRapports(QStringLiteral("Effects.PitchApply")), 1);
    EXPECT_TRUE(boites_.requests().empty());
}

TEST_F(EffetsTest, FilterRefusalsAndTextsThatAreNotNumbers)
{
    struct Cas {
        int32_t code;
        const char* message;
    };
    // Code -3 has a fixed message, while -110 is quoted inside its own.
    for (const Cas& c :
         {Cas{-3, "Paramètres hors des limites"}, Cas{-110, "Err: -110 à l'application du filtre"}}) {
        SCOPED_TRACE(c.code);
        // Traces and boxes are cleared for each code, so that the counts of exactly one below
        // belong to this code alone.
        editeur::effacerTraces();
        boites_.clear();
        f().forceResult(QStringLiteral("Effects.FilterApply"), c.code);
        w_->AppliquerFiltre(0, 0, "1000", "4000", "100", "1000");
        EXPECT_EQ(compterRapports(QStringLiteral("Effects.FilterApply")), 1);
        // Stops the test here if no box was opened, since the next lines read element 0.
        ASSERT_EQ(boites_.requests().size(), 1u);
        EXPECT_EQ(boites_.requests()[0].prompt, QString::fromUtf8(c.message));
        EXPECT_EQ(boites_.requests()[0].title, w_->Caption());
    }
    // A text that is not a number: reported, nothing applied, no message.
    effacerAppels();
    // The box of the -110 case is still recorded and would fail the check for no message.
    boites_.clear();
    editeur::effacerTraces();
    w_->AppliquerFiltre(0, 0, "1000", "4000", "cent", "1000");
    EXPECT_TRUE(effets().isEmpty());
    EXPECT_TRUE(boites_.requests().empty());
    // The trace carries the window method's own label and not "Effects.FilterApply", as the layer
    // was never asked.
    EXPECT_EQ(compterTraces(QStringLiteral("Frm_Main_Editor:ApplyFilter")), 1);
}

TEST_F(EffetsTest, NormaliseToALevelRefusesATargetThatWouldSilenceTheSound)
{
    // Covers zero, a negative number, a text that is not a number and an empty text. All four must
    // be refused before any request is made.
    for (const char* cible : {"0", "-5", "abc", ""}) {
        SCOPED_TRACE(cible);
        boites_.clear();
        editeur::effacerTraces();
        w_->AppliquerNormalisationNiveau(cible, "85", "99", 0);
        EXPECT_TRUE(effets().isEmpty());
        // The refusal is reported under the layer member's label even though that member was not
        // called, as the empty list above shows.
        EXPECT_EQ(compterRapports(QStringLiteral("Effects.NormalizationAdvancedApply")), 1);
        ASSERT_EQ(boites_.requests().size(), 1u);
        EXPECT_EQ(boites_.requests()[0].prompt, QStringLiteral("Paramètres hors des limites"));
    }
    // The two other texts count as 0 when they are not numbers, and are reported.
    editeur::effacerTraces();
    w_->AppliquerNormalisationNiveau("98", "x", "99", 0);
    // The 0 after 98 comes from "x"; the last 0 is the fourth argument. The range 0,-1 is the one
    // used when nothing is selected.
    EXPECT_EQ(effets(), QStringList{QStringLiteral("Effects.NormalizationAdvancedApply(0,-1,98,0,99,0)")});
    EXPECT_EQ(
        compterTraces(QStringLiteral("Frm_Main_Editor:mnuEffectsApplyNormalizationToTargetLevel_Click")), 1);
}

TEST_F(EffetsTest, EffectItemsAreEnabledAndRunTheirCommands)
{
    const QList<QAction*> articles = {w_->mnuEffectsApplyFlatVolume,
                                      w_->mnuEffectsApplySlidingVolume,
                                      w_->mnuEffectsApplyWaveReverb,
                                      w_->mnuEffectsApplyEqualizer,
                                      w_->mnuEffectsApplyTempoChange,
                                      w_->mnuEffectsApplyRateChange,
                                      w_->mnuEffectsApplyPitchChange,
                                      w_->mnuEffectsApplyReverse,
                                      w_->mnuEffectsApplyLowPass,
                                      w_->mnuEffectsApplyHighPass,
                                      w_->mnuEffectsApplyBandPass,
                                      w_->mnuEffectsApplyStopBand,
                                      w_->mnuEffectsApplyNormalizationToHighestPeak,
                                      w_->mnuEffectsApplyNormalizationToTargetLevel,
                                      w_->mnuEffectsApplyDCOffsetRemoval,
                                      w_->mnuEffectsApplyDeClick,
                                      w_->mnuEffectsApplyDelHiss,
                                      w_->mnuEffectsApplyVocalRemoval};
    for (QAction* a : articles) {
        // Ends the test on a null item, because the next line dereferences it.
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
    EXPECT_EQ(w_->mnuEffects->actions()[0], w_->mnuEffectsApplyFlatVolume);
    EXPECT_EQ(w_->mnuEffectsApplyFlatVolume->text(), QStringLiteral("Amplifer..."));
    // This item needs no dialog, so its request can be read as soon as trigger() returns.
    w_->mnuEffectsApplyReverse->trigger();
    EXPECT_EQ(effets(), QStringList{QStringLiteral("Effects.ReverseApply(0,-1)")});
    EXPECT_EQ(compterTraces(QStringLiteral("not available")), 0);
}

// The user's answer in a shown dialog: the boxes typed into, then "Ok" or "Abandonner" clicked.
struct Saisie {
    // Pairs of a line edit's object name and the text to type into it. Boxes not listed keep the
    // value the dialog proposes.
    QList<std::pair<const char*, const char*>> textes;
    // When false, the texts are still typed before "CommandCancel" is clicked, so a cancelled
    // dialog is tested with changed values in it.
    bool ok = true;

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves this function only,
    // not the test that opened the dialog.
    void operator()(QWidget& d) const
    {
        d.show();
        editeur::pomper();
        for (const auto& [boite, texte] : textes) {
            auto* t = d.findChild<QLineEdit*>(QLatin1String(boite));
            ASSERT_NE(t, nullptr) << boite;
            // Selecting everything and pressing Backspace empties the box, so the typed text
            // replaces the proposed value instead of being added to it. Key events also go through
            // the box's input handling, which setText would partly bypass.
            t->selectAll();
            QTest::keyClick(t, Qt::Key_Backspace);
            QTest::keyClicks(t, QLatin1String(texte));
        }
        auto* b =
            d.findChild<QPushButton*>(ok ? QStringLiteral("CommandOK") : QStringLiteral("CommandCancel"));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        editeur::pomper();
    }
};

// Plays each case twice, first cancelled and then accepted. The first run must make no request,
// the second exactly the expected ones.
TEST_F(EffetsTest, EachItemShowsItsDialogAndAppliesWhatWasAnswered)
{
    repondre();
    struct Cas {
        QAction* article;
        QList<std::pair<const char*, const char*>> textes;
        QStringList attendus;
    };
    // Values that are not typed show what the dialogs propose: the sliding volume, with no text,
    // must give 0,0,100,0. The silence threshold typed as -40 is requested as 328, which agrees
    // with 32768 × 10^(-40/20) = 327.68 rounded.
    const Cas cas[] = {
        {w_->mnuEffectsApplyFlatVolume,
         {{"TextInitialVolume", "120"}},
         {"Effects.VolumeFlatApply(0,-1,0,120,0)"}},
        {w_->mnuEffectsApplySlidingVolume, {}, {"Effects.VolumeSlidingApply(0,-1,0,0,100,0)"}},
        {w_->mnuEffectsApplyWaveReverb,
         {{"TextReverbMix", "-6"}},
         {"Effects.DirectXApply(0,-1,8,0,-6,1000,0.001)"}},
        {w_->mnuEffectsApplyEqualizer, {}, {"Effects.EqualizerApply(0,-1)"}},
        {w_->mnuEffectsApplyTempoChange, {{"TextePercentage", "10"}}, {"Effects.TempoApply(0,-1,10)"}},
        {w_->mnuEffectsApplyRateChange,
         {{"TextePercentage", "-20"}},
         {"Effects.PlaybackRateApply(0,-1,-20)"}},
        {w_->mnuEffectsApplyPitchChange, {{"TextSemitones", "3"}}, {"Effects.PitchApply(0,-1,3)"}},
        {w_->mnuEffectsApplyHighPass,
         {{"TextFrequency1", "500"}},
         {"Effects.FilterApply(0,-1,0,1,500,4000,100,1000)"}},
        {w_->mnuEffectsApplyNormalizationToTargetLevel,
         {{"TextNormalizeTarget", "90"}},
         {"Effects.NormalizationAdvancedApply(0,-1,90,85,99,0)"}},
        {w_->mnuEffectsApplyDeClick,
         {{"TextSensitivity", "50"}},
         {"Effects.DeClickFilterApply(0,-1,50,0,1)"}},
        {w_->mnuEffectsApplyDelHiss,
         {{"TextNoiseGain", "-30"}},
         {"Effects.DeNoiseFilterSetNoiseRange(0,2000)",
          "Effects.DeNoiseFilterApply(0,-1,4,1024,-30,370,0.2)"}},
        {w_->mnuZodidInsertSilence, {{"TextSilenceLength", "250"}}, {"InsertSilence(0,250)"}},
        {w_->mnuZodidRemoveSilence,
         {{"TextSilenceThreshold", "-40"}},
         {"RemoveSilence(0,5000,328,500)", "RemoveSilence(60250,65250,328,500)"}},
    };
    f().forceSelection(0, 0, 0);
    // Sets where the second RemoveSilence range lies: the last 5000 ms of the sound, from 65250 -
    // 5000 = 60250 to 65250.
    f().forceResult(QStringLiteral("SoundDuration"), 65250);
    etatsMenus();
    auto appliquer = [&](const Cas& c, bool ok) {
        const Saisie saisie{c.textes, ok};
        auto reponse = [&](auto& d) { saisie(d); };
        // The answer must be in place before trigger(), since the dialog opens during the command.
        // The previous hook is kept so that it can be put back.
        auto ancien = DialogueEditeur::SetReponseTest(reponse);
        effacerAppels();
        c.article->trigger();
        // The requests are read only once the editor is at rest, so that those made after
        // trigger() returns are counted too.
        ASSERT_TRUE(attendreRepos());
        DialogueEditeur::SetReponseTest(ancien);
    };
    auto demandes = [&] {
        // Keeps the requests that change the sound or learn the noise, and drops other effect
        // calls made while a dialog is open.
        QStringList l = effets().filter(QRegularExpression(QStringLiteral("Apply|NoiseRange")));
        // An equaliser call can contain "Apply" further on in its text without being the request
        // itself, so only those that start with EqualizerApply stay.
        l.removeIf([](const QString& a) {
            return a.startsWith(QStringLiteral("Effects.Equalizer")) &&
                   !a.startsWith(QStringLiteral("Effects.EqualizerApply"));
        });
        // The silence requests have no "Effects." prefix and are taken from the full record. They
        // are put after the effects whatever the real order, which is harmless here as no case
        // expects both kinds.
        return l + f().calls().filter(QRegularExpression(QStringLiteral("^(InsertSilence|RemoveSilence)")));
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.article->objectName().isEmpty() ? c.article->text().toStdString()
                                                       : c.article->objectName().toStdString());
        ASSERT_TRUE(c.article->isEnabled());
        // Cancelling comes first, while no accepted run of the same item has been made.
        appliquer(c, false);
        EXPECT_TRUE(demandes().isEmpty()) << demandes().join(u' ').toStdString();
        appliquer(c, true);
        EXPECT_EQ(demandes(), c.attendus);
    }
    EXPECT_EQ(w_->Panel(5), QStringLiteral("*"));
}
