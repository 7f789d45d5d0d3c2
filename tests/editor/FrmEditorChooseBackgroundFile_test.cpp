// The background-file chooser: designed values at each showing, the path as typed or chosen through
// the layer's open dialog, the loop flag and volume, and an empty path for a cancel.
#include <QCheckBox>
#include <QSlider>

#include "DialogueFixture.h"
#include "editor/FrmEditorChooseBackgroundFile.h"

using dialogue::presser;
using dialogue::repondre;
using dialogue::taper;
using dialogue::touche;

using Fond = FrmEditorChooseBackgroundFile;

class FondSonoreTest : public DialogueTest {};

TEST_F(FondSonoreTest, OkHandsBackWhatIsShown)
{
    ouvrir();
    struct Cas {
        const char* chemin;
        bool decocher;
        Qt::Key volume;  // Home 0, End 100, none: untouched
        bool loop;
        int16_t pbVolume;
    };
    const Cas cas[] = {{"", false, Qt::Key_unknown, true, 100},
                       {"  /sons/fond musical.wav ", true, Qt::Key_Home, false, 0},
                       {"x", false, Qt::Key_End, true, 100}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.chemin);
        repondre<Fond>([&](Fond& d) {
            // Each showing starts from the design.
            EXPECT_TRUE(d.TextPathname->text().isEmpty());
            EXPECT_TRUE(d.CheckLoop->isChecked());
            EXPECT_EQ(d.SliderVolume->value(), 100);
            if (*c.chemin != '\0')
                taper(d.TextPathname, QString::fromUtf8(c.chemin));
            if (c.decocher)
                QTest::mouseClick(d.CheckLoop, Qt::LeftButton, {}, QPoint(4, d.CheckLoop->height() / 2));
            if (c.volume != Qt::Key_unknown) {
                d.SliderVolume->setFocus();
                touche(&d, c.volume);
            }
            presser(d.CommandOK);
        });
        EXPECT_EQ(Fond::Charge(), nullptr);
        EXPECT_EQ(Fond::PbSPathname, QString::fromUtf8(c.chemin));  // unchanged, spaces and all
        EXPECT_EQ(Fond::PbBLoop, c.loop);
        EXPECT_EQ(Fond::PbIVolume, c.pbVolume);
    }
}

TEST_F(FondSonoreTest, BrowseAndCancel)
{
    ouvrir();
    repondre<Fond>([&](Fond& d) {
        taper(d.TextPathname, QStringLiteral("/a.wav"));
        f().forceOpenFileDialog(QString());  // cancelled: the box keeps its text
        presser(d.CommandBrowse);
        EXPECT_EQ(d.TextPathname->text(), QStringLiteral("/a.wav"));
        f().forceOpenFileDialog(QStringLiteral("/sons/b.mp3"));
        presser(d.CommandBrowse);
        EXPECT_EQ(d.TextPathname->text(), QStringLiteral("/sons/b.mp3"));
        d.SliderVolume->setFocus();
        touche(&d, Qt::Key_Home);
        presser(d.CommandOK);
    });
    EXPECT_EQ(f().countCalls(QStringLiteral("ShowOpenFileDialog(Chargement)")), 2);
    EXPECT_EQ(Fond::PbSPathname, QStringLiteral("/sons/b.mp3"));
    EXPECT_EQ(Fond::PbIVolume, 0);
    // "Abandonner" (and Esc) hand back an empty path; loop and volume keep the last answer.
    for (Qt::Key k : {Qt::Key_unknown, Qt::Key_Escape}) {
        repondre<Fond>([&](Fond& d) {
            taper(d.TextPathname, QStringLiteral("/c.wav"));
            QTest::mouseClick(d.CheckLoop, Qt::LeftButton, {}, QPoint(4, d.CheckLoop->height() / 2));
            if (k == Qt::Key_Escape)
                touche(&d, Qt::Key_Escape);
            else
                presser(d.CommandCancel);
        });
        EXPECT_TRUE(Fond::PbSPathname.isEmpty());
        EXPECT_TRUE(Fond::PbBLoop);
        EXPECT_EQ(Fond::PbIVolume, 0);
        EXPECT_EQ(Fond::Charge(), nullptr);
    }
}
