// Ranges read from the waveform view, the scrolling strip drawn at 20 Hz under the waveform, and
// the waveform's mouse actions as the layer reports them.
#include <QImage>
#include <QLabel>
#include <QTimer>

#include "EditeurFixture.h"

using editeur::compterRapports;
using editeur::compterTraces;
using editeur::pomper;

// Forces a selection or display range on the fixture's view, then reads it back through the
// window's two selection readers and its display reader. GetSelectedRange only fills its two
// arguments, while GetSelectionRange stores the range in the window's variables and traces it with
// the caller's name. The steps depend on order: the failure check relies on the values left by the
// last table row.
TEST_F(EditeurTest, RangesFollowTheEditorsConventions)
{
    Frm_Main_Editor* w = ouvrir();
    struct Cas {
        int32_t existe, debut, fin;
        int32_t attenduDebut, attenduFin;
    };
    // No selection reads as 0 to -1 even though the view holds 700, so an end below the start
    // means none. An empty selection keeps its position: 1234 to 1234 reads as 1234 to -1. Only a
    // real span keeps both ends.
    const Cas cas[] = {{0, 700, 700, 0, -1}, {1, 1234, 1234, 1234, -1}, {1, 1000, 2000, 1000, 2000}};
    for (const auto& c : cas) {
        f().forceSelection(c.existe, c.debut, c.fin);
        // Both start at -7, a value no row expects, so an argument left unwritten fails the check.
        int32_t b = -7, e = -7;
        w->GetSelectedRange(b, e);
        EXPECT_EQ(b, c.attenduDebut);
        EXPECT_EQ(e, c.attenduFin);
        // Traces are emptied on each pass so that the count of 1 below belongs to this call alone.
        editeur::effacerTraces();
        ASSERT_TRUE(w->GetSelectionRange(QStringLiteral("Frm_Main_Editor:EditorSoundCut")));
        EXPECT_EQ(w->PvLSelectionExiste, c.existe);
        EXPECT_EQ(w->PvLSelectionDebut, c.attenduDebut);
        EXPECT_EQ(w->PvLSelectionFin, c.attenduFin);
        EXPECT_EQ(
            compterTraces(
                QStringLiteral("Editor: SelectionPositions: %1 / %2 ms |Sub: Frm_Main_Editor:EditorSoundCut")
                    .arg(c.attenduDebut)
                    .arg(c.attenduFin)),
            1);
    }
    // A failing view: reported, the variables keep their values.
    f().forceResult(QStringLiteral("WaveformAnalyzer.GetSelection"), -110);
    EXPECT_FALSE(w->GetSelectionRange(QStringLiteral("x")));
    // 1000 is the start stored by the last table row; the failed read must not replace it with 0
    // or -1.
    EXPECT_EQ(w->PvLSelectionDebut, 1000);
    EXPECT_EQ(compterRapports(QStringLiteral("GetSelection")), 1);

    // A display range starting at 0 is answered but not remembered.
    w->PvLAffichageDebut = 11;
    // 11 and 22 are markers: the start must still be 11 after the answer that begins at 0, and
    // both must be replaced once the range begins at 500.
    w->PvLAffichageFin = 22;
    f().forceDisplayRange(0, 30000);
    editeur::effacerTraces();
    EXPECT_TRUE(w->GetDisplayRange(QStringLiteral("t")));
    EXPECT_EQ(w->PvLAffichageDebut, 11);
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: DisplayPositions")), 0);
    f().forceDisplayRange(500, 30000);
    EXPECT_TRUE(w->GetDisplayRange(QStringLiteral("t")));
    EXPECT_EQ(w->PvLAffichageDebut, 500);
    EXPECT_EQ(w->PvLAffichageFin, 30000);
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: DisplayPositions: 500 / 30000 ms |Sub: t")), 1);
}

// Follows the strip through its states: redrawn by the timer, failing, busy, silent and stopped.
// Pixels grabbed from the picture box show what was painted, and PvLScrollDebut and PvLScrollFin
// show which window of the sound was last drawn.
TEST_F(EditeurTest, StripShowsTenSecondsAroundThePlayHeadWithAYellowCentreLine)
{
    Frm_Main_Editor* w = ouvrir();
    w->show();
    PictureBoxDefilement* bande = w->PictureWaveformScroll;
    // The size is read after show() because it forms part of the exact draw call expected below.
    const int l = bande->width();
    const int h = bande->height();
    f().forceResult(QStringLiteral("GetPlayerStatus"), 1);
    f().forceResult(QStringLiteral("PlaybackPosition"), 2000);
    // The end of the analysis starts the strip's 20 Hz redraw.
    f().raiseWaveAnalysisDone();
    pomper();
    ASSERT_TRUE(w->TimerHighRes->isActive());
    EXPECT_EQ(w->TimerHighRes->interval(), 50);
    // The window reaches 5000 ms either side of the play position: 2000 - 5000 = -3000 and 2000 +
    // 5000 = 7000. A start before the sound is passed on as it is, not clamped to 0, which keeps
    // the play head in the centre.
    const QString dessin =
        QStringLiteral("WaveformAnalyzer.BitmapViewDrawToHdc(0,0,%1,%2,3,1,1,-3000,7000)").arg(l).arg(h);
    ASSERT_TRUE(attendre([&] { return f().called(dessin); }));
    EXPECT_EQ(w->PvLScrollDebut, -3000);
    EXPECT_EQ(w->PvLScrollFin, 7000);
    pomper();
    QImage vu = bande->grab().toImage();
    // With the default rounding mode, nearbyint sends halves to the even number, so a width of 103
    // gives 52 where integer division would give 51. The line is sought at exactly this column.
    const int x = static_cast<int>(std::nearbyint(l / 2.0));
    EXPECT_EQ(vu.pixelColor(x, h / 2), QColor(255, 255, 0));
    EXPECT_EQ(vu.pixelColor(x, 0), QColor(255, 255, 0));
    EXPECT_NE(vu.pixelColor(x + 3, h / 2), QColor(255, 255, 0));

    // Another failure than busy: reported, no centre line.
    w->TimerHighRes->stop();
    // With the timer stopped, the direct call below is the only draw, so exactly one report can be
    // expected.
    f().forceResult(QStringLiteral("WaveformAnalyzer.BitmapViewDrawToHdc"), -100);
    bande->Refresh();
    w->DrawScrollingWaveform();
    pomper();
    EXPECT_EQ(compterRapports(QStringLiteral("BitmapViewDrawToHdc")), 1);
    EXPECT_NE(bande->grab().toImage().pixelColor(x, h / 2), QColor(255, 255, 0));
    // Busy counts as drawn.
    f().forceResult(QStringLiteral("WaveformAnalyzer.BitmapViewDrawToHdc"), -110);
    w->DrawScrollingWaveform();
    pomper();
    EXPECT_EQ(bande->grab().toImage().pixelColor(x, h / 2), QColor(255, 255, 0));
    // Still 1, the report of the -100 failure: the busy result added none.
    EXPECT_EQ(compterRapports(QStringLiteral("BitmapViewDrawToHdc")), 1);

    // Nothing plays: the strip goes black, its window stays as last drawn.
    f().forceResult(QStringLiteral("GetPlayerStatus"), 0);
    // Drawing at 9000 would have moved the window's start to 4000, so the unchanged -3000 below
    // shows that no new window was taken.
    f().forceResult(QStringLiteral("PlaybackPosition"), 9000);
    w->DrawScrollingWaveform();
    pomper();
    vu = bande->grab().toImage();
    EXPECT_EQ(vu.pixelColor(x, h / 2), QColor(Qt::black));
    EXPECT_EQ(w->PvLScrollDebut, -3000);
    // The layer's strip event stops the redraw.
    w->TimerHighRes->start();
    f().raiseStripStopEvent();
    pomper();
    EXPECT_FALSE(w->TimerHighRes->isActive());
}

// Each action raised during an edit must end in one message box and no call to the layer. The
// second half clears the edit flag and checks the two other conditions that make the window ignore
// the mouse.
TEST_F(EditeurTest, MouseActionsWhileAnEditRunsOnlyShowTheMessage)
{
    Frm_Main_Editor* w = ouvrir();
    // The window's periodic timers ask the layer on their own (the menus' states, the play
    // position): stopped, so that only what the mouse actions call is counted, however long the
    // boxes take on a loaded machine.
    for (QTimer* t : {w->TimerHighRes, w->TimerPlaybackPos, w->TimerMenuEnabler, w->TimerReload})
        t->stop();
    PbBEditeurEditionEnCours = true;
    f().clearCalls();
    for (int32_t action : {0, 2, 3, 6, 9, 10}) {
        f().raiseWaveAnalyzerMouseNotification(action, 0, 1000);
        pomper();
    }
    ASSERT_EQ(boites_.requests().size(), 6u);
    for (const auto& r : boites_.requests()) {
        EXPECT_EQ(r.prompt, QStringLiteral("Edition en cours, veuillez patienter"));
        EXPECT_EQ(r.style, 65584);
        EXPECT_EQ(r.title, w->Caption());
    }
    EXPECT_TRUE(f().calls().isEmpty()) << f().calls().join(u',').toStdString();
    // The flag is global, not a member of the window. It must be down here, or the checks below
    // would meet the edit message instead of the position and duration tests.
    PbBEditeurEditionEnCours = false;
    // A negative position, or no sound: every action is ignored.
    f().raiseWaveAnalyzerMouseNotification(2, 0, -1);
    pomper();
    f().forceResult(QStringLiteral("SoundDuration"), 0);
    // The position is valid this time, so the zero duration alone must cause the refusal.
    f().raiseWaveAnalyzerMouseNotification(9, 0, 100);
    pomper();
    EXPECT_TRUE(f().calls().isEmpty()) << f().calls().join(u',').toStdString();
}

TEST_F(EditeurTest, MouseSeeksPlaysFromADoubleClickFixesTheSelectionAndZooms)
{
    Frm_Main_Editor* w = ouvrir();
    w->show();
    f().clearCalls();
    f().raiseWaveAnalyzerMouseNotification(2, 0, 65250);
    pomper();
    EXPECT_TRUE(f().called(QStringLiteral("SeekSound(65250,0)")));
    EXPECT_EQ(w->PvLPositionCurseur, 65250);
    // 65250 ms is 1 minute, 5 seconds and 25 hundredths, the minutes padded with spaces.
    EXPECT_EQ(w->LabelPosition->text(), QStringLiteral("  1:05:25"));

    // A double click while playing stops, seeks and plays from there.
    f().forceResult(QStringLiteral("GetPlayerStatus"), 1);
    f().clearCalls();
    f().raiseWaveAnalyzerMouseNotification(3, 0, 1500);
    pomper();
    // The filter keeps only the three transport calls, in the order made, so other queries to the
    // layer do not disturb the comparison.
    EXPECT_EQ(f().calls().filter(QRegularExpression(QStringLiteral("^(StopSound|SeekSound|PlaySound)"))),
              QStringList({QStringLiteral("StopSound"), QStringLiteral("SeekSound(1500,0)"),
                           QStringLiteral("PlaySound")}));
    EXPECT_TRUE(w->SftButtonMagneto[0]->isChecked());
    EXPECT_EQ(compterTraces(QStringLiteral("MOUSE_ACTION_LEFT_DBLCLICK: 1500 ms")), 1);
    // A failing seek stops the handler before the play.
    f().forceResult(QStringLiteral("SeekSound"), -100);
    f().clearCalls();
    f().raiseWaveAnalyzerMouseNotification(3, 0, 800);
    pomper();
    EXPECT_EQ(f().countCalls(QStringLiteral("PlaySound")), 0);

    struct Cas {
        int32_t action;
        int32_t touches;
        int32_t existe, debut, fin;
        QStringList appels;
    };
    // Action 6 sets a point at 3000 when there is no selection or an empty one, and leaves the
    // span 3000 to 4000 alone unless touches is 8, which clears it. An empty list means that
    // neither a selection nor a zoom call may appear.
    const Cas cas[] = {
        {6, 0, 0, 3000, 3000, {QStringLiteral("WaveformAnalyzer.SetSelection(1,3000,3000)")}},
        {6, 0, 1, 3000, 3000, {QStringLiteral("WaveformAnalyzer.SetSelection(1,3000,3000)")}},
        {6, 0, 1, 3000, 4000, {}},
        {6, 8, 1, 3000, 4000, {QStringLiteral("WaveformAnalyzer.SetSelection(0,0,0)")}},
        {9, 0, 0, 0, 0, {QStringLiteral("WaveformAnalyzer.ZoomIn")}},
        {10, 8, 0, 0, 0, {QStringLiteral("WaveformAnalyzer.ZoomOut")}},
        {5, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cas) {
        f().forceSelection(c.existe, c.debut, c.fin);
        f().clearCalls();
        f().raiseWaveAnalyzerMouseNotification(c.action, c.touches, 3000);
        pomper();
        EXPECT_EQ(f().calls().filter(QRegularExpression(QStringLiteral("SetSelection|Zoom"))), c.appels)
            << c.action << " " << c.existe << " " << c.debut << " " << c.fin;
    }
}

TEST_F(EditeurTest, MarkerLinePickTakesTheNearestLineWithinHalfASecond)
{
    Frm_Main_Editor* w = ouvrir();
    struct Cas {
        int32_t l1, l2;
        int16_t attendu;
    };
    // Click at 5000 ms.
    const Cas cas[] = {{5150, 4910, 2}, {5150, 5180, 1}, {5100, 6000, 1}, {4400, 5600, -1}, {-1, 5050, 2}};
    PbINbMarqueurs = 2;
    for (const auto& c : cas) {
        f().forceLinePosition(1, c.l1);
        f().forceLinePosition(2, c.l2);
        // A marker row must be chosen for a pick to start, so row 0 is set again before each
        // click.
        w->PvIMarqueurSelectionne = 0;
        f().raiseWaveAnalyzerMouseNotification(0, 8, 5000);
        pomper();
        EXPECT_TRUE(w->PvBEditionMarqueur);
        EXPECT_EQ(w->PvIidLigneMarqueur, c.attendu) << c.l1 << " " << c.l2;
        // With no line near, marker editing still begins, and its limits open to 0 and 65250.
        if (c.attendu < 0) {
            EXPECT_EQ(PbLMarqueurMin, 0);
            EXPECT_EQ(PbLMarqueurMax, 65250);
        }
    }
    // Without Ctrl, or without a chosen marker row: the marker row choice is dropped.
    w->PvIMarqueurSelectionne = 0;
    // Touches 4 is not Ctrl, which is 8 in the clicks above. Row 0 was a valid choice, so the -1
    // below shows that the click dropped it.
    f().raiseWaveAnalyzerMouseNotification(0, 4, 5000);
    pomper();
    EXPECT_FALSE(w->PvBEditionMarqueur);
    EXPECT_EQ(w->PvIMarqueurSelectionne, -1);
}
