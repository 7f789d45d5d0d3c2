// The sound-editor control's test double, as the window tests use it: made by the control's
// factory, forced results and reads, recorded calls, events posted rather than raised.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "platform/soundeditor/EditorMedia.h"
#include "support/FakeSoundEditor.h"

TEST(FakeSoundEditor, ForcesResultsRecordsCallsAndPostsEvents)
{
    FakeSoundEditor::install();
    std::unique_ptr<ActiveSoundEditor> made = ActiveSoundEditor::create();
    FakeSoundEditor::uninstall();
    FakeSoundEditor* fake = FakeSoundEditor::last();
    ASSERT_EQ(fake, made.get());

    // Without a forced result a member answers as the control does.
    EXPECT_EQ(made->PlaySound(), -20);
    fake->forceResult("PlaySound", -110);
    fake->forceResult("SoundDuration", 65250);
    fake->forceSelection(1, 1000, 2000);
    EXPECT_EQ(made->PlaySound(), -110);
    EXPECT_EQ(made->SoundDuration(), 65250);
    int32_t x = 0, b = 0, e = 0;
    EXPECT_EQ(made->WaveformAnalyzer.GetSelection(x, b, e), 0);
    EXPECT_EQ((std::array<int32_t, 3>{x, b, e}), (std::array<int32_t, 3>{1, 1000, 2000}));
    made->PlaySoundRange(b, e);
    EXPECT_TRUE(fake->called("PlaySoundRange(1000,2000)"));
    EXPECT_EQ(fake->countCalls("PlaySound"), 3);

    editor_test::EventLog log(*made);
    fake->raiseSoundLoadingDone(0);
    fake->raiseWaveAnalyzerMouseNotification(3, 8, 1500);
    EXPECT_TRUE(log.events.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log.events, (QStringList{"SoundLoadingDone(0)", "Mouse(3,8,1500)"}));
}
