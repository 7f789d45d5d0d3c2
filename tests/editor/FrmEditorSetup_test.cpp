// The editor options window as the editor loads it hidden: the storage mode, the output device and
// the save-as preference read from the settings file and applied to the layer.
#include <cerrno>
#include <cstring>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include "EditeurFixture.h"
#include "carts/Frm_Main.h"
#include "engine/Lib_DirectX.h"

using editeur::compterRapports;
using editeur::pomper;

// Fixture for the options window as the editor loads it. It points the global DossierSettings at a
// temporary folder, so a test meets just the settings it writes itself. The window reads the file
// when it loads, so a test calls ecrire() and preparer() first, then ouvrir(), and looks at the
// controls and at the calls the fake layer received.
class SetupEditeurTest : public EditeurTest {
public:
    void SetUp() override
    {
        EditeurTest::SetUp();
        ASSERT_TRUE(dossier_.isValid());
        ancien_ = DossierSettings;
        DossierSettings = dossier_.path() + QStringLiteral("/");
        // The settings file lies in this subfolder, which a new temporary folder does not have;
        // ecrire() and the window's own save both write into it.
        QDir().mkpath(dossier_.filePath(QStringLiteral("KX7_Trelvin")));
    }
    void TearDown() override
    {
        // The base tears down while DossierSettings still names the temporary folder, so nothing
        // it does there can reach the settings in force before the test. The folder itself goes
        // later, with the fixture object.
        EditeurTest::TearDown();
        DossierSettings = ancien_;
    }
    // Puts one key in the settings file, leaving the window alone: a window already loaded does
    // not show the change until it is unloaded and loaded again.
    void ecrire(const QString& section, const QString& cle, const QString& valeur)
    {
        Lib_Systeme::EcritureIni(dossier_.filePath(QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini")), section,
                                 cle, valeur);
    }
    // Asking for the instance loads the window when there is none, so a test that wants to know
    // whether it is loaded must ask existe() instead.
    static FrmEditorSetup* s() { return FrmEditorSetup::instance(); }

    QTemporaryDir dossier_;
    QString ancien_;
};

// Each row is a full load and unload with one stored text. The number read decides both the ticked
// option and the call to the layer, and the size shown follows from that call.
TEST_F(SetupEditeurTest, StoredStorageModeIsReadAsANumber)
{
    struct Cas {
        const char* valeur;
        bool memoire;
        QString appel;  // empty: the layer's mode is left alone
    };
    // "abc" has no number and counts as 0, "1.0" counts as 1. "2" is neither mode: the memory
    // option is ticked, yet SetStoreMode is not called.
    const Cas cas[] = {{"2", true, QString()},
                       {"abc", true, QStringLiteral("SetStoreMode(0)")},
                       {"1.0", false, QStringLiteral("SetStoreMode(1)")},
                       {"0", true, QStringLiteral("SetStoreMode(0)")}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur);
        ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("StoreMode"), QLatin1String(c.valeur));
        preparer([](FakeSoundEditor& f) {
            // Both sizes fall exactly on a half: 3146240 / 1024 = 3072.5 and 3584 / 1024 = 3.5.
            // Rounding halves up would show 3073 for the first and cutting the fraction would show
            // 3 for the second, so the pair accepts rounding to even alone.
            f.forceResult(QStringLiteral("GetMemoryBufferSize"), 3 * 1024 * 1024 + 512);
            f.forceResult(QStringLiteral("GetTempFileSize"), 2048 + 1536);
        });
        ouvrir();
        EXPECT_EQ(s()->OptionMemoryBuffer->isChecked(), c.memoire);
        EXPECT_EQ(s()->OptionTempFile->isChecked(), !c.memoire);
        // Exactly one call is expected for a row with a mode, so a load that applied the mode
        // twice would fail here even with the right argument.
        EXPECT_EQ(f().countCalls(QStringLiteral("SetStoreMode")), c.appel.isEmpty() ? 0 : 1);
        if (!c.appel.isEmpty()) {
            EXPECT_TRUE(f().called(c.appel));
            // Kilobytes, halves to even: 3072.5 KB shows 3072, 3.5 KB shows 4.
            EXPECT_EQ(s()->TexteTailleFichierTemporaire[c.memoire ? 1 : 0]->text(),
                      c.memoire ? QStringLiteral("3072") : QStringLiteral("4"));
        } else {
            // With no mode applied the memory size stays blank, although the memory option is
            // ticked and the layer has a size to give.
            EXPECT_TRUE(s()->TexteTailleFichierTemporaire[1]->text().isEmpty());
        }
        fermer();
        EXPECT_FALSE(FrmEditorSetup::existe());  // unloaded with the editor
    }
}

// The layer gives no path for the temporary file and its last error is -100. The failure goes to
// the reports under the function's name, and the size is still asked for and shown: 10240 / 1024 =
// 10.
TEST_F(SetupEditeurTest, TemporaryFileWithoutAPathReportsTheLayersCode)
{
    ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("StoreMode"), QStringLiteral("1"));
    preparer([](FakeSoundEditor& f) {
        f.forceResult(QStringLiteral("LastErrorCode"), -100);
        f.forceResult(QStringLiteral("GetTempFileSize"), 10240);
    });
    ouvrir();
    EXPECT_TRUE(s()->TexteDossierTemporaire->text().isEmpty());
    EXPECT_EQ(s()->TexteTailleFichierTemporaire[0]->text(), QStringLiteral("10"));
    EXPECT_EQ(compterRapports(QStringLiteral("GetTempFilePathname")), 1);
    // After a load, the ticked mode is applied again with the same report.
    f().raiseSoundLoadingDone(0);
    pomper();
    // The counts run on from the load: one SetStoreMode(1) and one report from ouvrir(), one more
    // of each after the sound has loaded.
    EXPECT_EQ(f().countCalls(QStringLiteral("SetStoreMode(1)")), 2);
    EXPECT_EQ(compterRapports(QStringLiteral("GetTempFilePathname")), 2);
}

// Two loads over the same file. The first has a device number and a save-as option that rule out
// what is stored, the second has values that let it through.
TEST_F(SetupEditeurTest, MissingDeviceSelectsTheFirstAndSaveAsFolderNeedsItsOption)
{
    // Three devices have the indices 0 to 2, so 7 names none of them.
    ecrire(QStringLiteral("Devices"), QStringLiteral("OutputDeviceSet"), QStringLiteral("7"));
    ecrire(QStringLiteral("SaveAs"), QStringLiteral("Settings"), QStringLiteral("0"));
    ecrire(QStringLiteral("SaveAs"), QStringLiteral("Folder"), QStringLiteral("/tmp/x/"));
    preparer([](FakeSoundEditor& f) {
        f.forceResult(QStringLiteral("GetOutputDevicesCount"), 3);
        // The layer's current device is made 2, unlike the fallback, so that the index 0 expected
        // below can only mean the first device and not the current one.
        f.forceResult(QStringLiteral("GetOutputDevice"), 2);
    });
    ouvrir();
    EXPECT_EQ(s()->ComboOutputDevices->count(), 3);
    EXPECT_EQ(s()->ComboOutputDevices->currentIndex(), 0);
    EXPECT_TRUE(f().called(QStringLiteral("OutputDeviceSet(0)")));
    EXPECT_TRUE(s()->OptionSaveAs[0]->isChecked());
    EXPECT_TRUE(s()->TexteDossierSaveAs->text().isEmpty());
    EXPECT_TRUE(boites_.requests().empty());
    fermer();

    ecrire(QStringLiteral("Devices"), QStringLiteral("OutputDeviceSet"), QStringLiteral("1"));
    // Any option number but 0 is not tested here, just 5: it ticks the second option, as 1 would.
    // Folder is not written again, so its text now appears because of this key alone.
    ecrire(QStringLiteral("SaveAs"), QStringLiteral("Settings"), QStringLiteral("5"));
    ouvrir();
    EXPECT_TRUE(f().called(QStringLiteral("OutputDeviceSet(1)")));
    EXPECT_TRUE(s()->OptionSaveAs[1]->isChecked());
    EXPECT_EQ(s()->TexteDossierSaveAs->text(), QStringLiteral("/tmp/x/"));
}

// A refused mode at load gives both a report and a message box, while CheckMemory called directly
// gives the report alone.
TEST_F(SetupEditeurTest, FailingStorageModeShowsItsMessage)
{
    ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("StoreMode"), QStringLiteral("1"));
    preparer([](FakeSoundEditor& f) { f.forceResult(QStringLiteral("SetStoreMode"), -3); });
    Frm_Main_Editor* w = ouvrir();
    // Fatal on purpose: the lines below index the first request, which must exist.
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt, QStringLiteral("Err: -3 pour la fonction 'SetStoreMode'"));
    EXPECT_EQ(boites_.requests()[0].style, Vb::vbCritical + Vb::vbMsgBoxSetForeground);
    EXPECT_EQ(boites_.requests()[0].title, w->Caption());
    EXPECT_EQ(compterRapports(QStringLiteral("SetStoreMode")), 1);
    // CheckMemory reports without a box.
    boites_.clear();
    s()->CheckMemory(0);
    EXPECT_TRUE(boites_.requests().empty());
    EXPECT_EQ(compterRapports(QStringLiteral("SetStoreMode")), 2);
    // 5 is not a storage mode, so the layer is not called: the count stays at 2, one call from the
    // load and one from CheckMemory(0).
    s()->CheckMemory(5);
    EXPECT_EQ(f().countCalls(QStringLiteral("SetStoreMode")), 2);
}

// ---- The window shown, its buttons, and the waveform look ----------------------------------------

namespace {

// Gives the file's text as it lies on disk, or an empty string if it cannot be opened. It is
// opened without the Text flag so that the \r\n line ends survive for the comparison, and Latin-1
// turns each byte into one character.
QString lireFichier(const QString& chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(fichier.readAll());
}

// The 29 look keys as "Enregistrer" writes them for the look of a missing settings file.
const char* const kLookParDefaut =
    "3D=True\r\nTransparence=1\r\nColorWaveLine=3184127\r\nColorWaveBackground=0\r\n"
    "ColorWavePositionLine=16777215\r\nColorWavePlaybackLine=65535\r\nColorRulersBackground=3092271\r\n"
    "ColorRulersLines=8355711\r\nColorRulersText=11726847\r\nColorScrollbarsBackground=3092271\r\n"
    "ColorScrollbarsThumb=11726847\r\nColorVolumeLevelLine=3092271\r\nColorTimeLine=3092271\r\n"
    "bUseHalfColorsForPeaks=True\r\nbRulerAmplitudeVisibleLeft=True\r\nbRulerAmplitudeVisibleRight=True\r\n"
    "bRulerTimeVisibleTop=True\r\nbRulerTimeVisibleBottom=True\r\nbScrollbarVisibleTop=True\r\n"
    "bScrollbarVisibleBottom=False\r\nnResolution=100\r\nfZoomFactor=100\r\nfVerticalZoomFactor=1\r\n"
    "nStereoVisualizationMode=0\r\nnWavePositionLineType=0\r\nnWavePlaybackLineType=2\r\n"
    "bWavePlaybackLineVisible=True\r\nnScaleType=1\r\nbInvalidateAll=False\r\n";

}  // namespace

// Adds the waveform look to the fixture: the file's text through look(), the look the view holds
// through vue(), and the save button through enregistrer(). It runs under the French locale, whose
// decimal comma tells the number format on screen from the one in the file.
class SetupLookTest : public SetupEditeurTest {
public:
    void SetUp() override
    {
        SetupEditeurTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // One of the tests changes this global to switch the transparent selection on and off;
        // TearDown puts the value back for the tests that follow.
        versionAvant_ = ControlVersionEditor;
    }
    void TearDown() override
    {
        // The base's tear-down comes first, so it still runs under the French locale and the
        // version the test chose.
        SetupEditeurTest::TearDown();
        QLocale::setDefault(QLocale::c());
        ControlVersionEditor = versionAvant_;
    }
    QString ini() const { return dossier_.filePath(QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini")); }
    QString look(const char* cle) const
    {
        // The default is a text no key is given here, which tells a missing key from one stored
        // empty.
        return Lib_Systeme::LectureIni(ini(), QStringLiteral("WaveFormSettings"), QLatin1String(cle),
                                       QStringLiteral("<absent>"));
    }
    // The look the view draws with now.
    soundeditor::WaveformSettings vue() const
    {
        // Reads the record back from the fake's analyzer, so a test sees what the window really
        // applied and not just what its controls show.
        soundeditor::WaveformSettings r;
        f().WaveformAnalyzer.GetGraphicalSettings2(r);
        return r;
    }
    static void enregistrer()
    {
        // Clicks the button itself, so the save takes the user's path, from the controls and the
        // record to the file and the layer.
        QTest::mouseClick(s()->CommandSave, Qt::LeftButton);
        editeur::pomper();
    }
    float versionAvant_ = 0.0f;
};

// With no settings file, the defaults must replace the look the view had, reach the controls, and
// be written out in full by the save.
TEST_F(SetupLookTest, MissingFileGivesTheDefaultsAndSaveWritesTheKeysInTheirOrder)
{
    // The view starts from a look unlike the defaults: every key must come from the table.
    preparer([](FakeSoundEditor& f) {
        soundeditor::WaveformSettings autre;
        autre.b3D = 0;
        autre.ColorWaveLine = 255;
        autre.bScrollbarVisibleBottom = -1;
        autre.nResolution = 104;
        autre.fZoomFactor = 3.0f;
        autre.nScaleType = 0;
        f.WaveformAnalyzer.SetGraphicalSettings2(autre);
    });
    ouvrir();
    const soundeditor::WaveformSettings r = vue();
    // Flags in the record are -1 for true and 0 for false, so they are compared as numbers; the
    // file has them as True and False.
    EXPECT_EQ(r.b3D, -1);
    EXPECT_EQ(r.ColorWaveLine, 3184127);
    EXPECT_EQ(r.bScrollbarVisibleTop, -1);
    EXPECT_EQ(r.bScrollbarVisibleBottom, 0);
    EXPECT_EQ(r.nResolution, 100);
    EXPECT_EQ(r.fZoomFactor, 100.0f);
    EXPECT_EQ(r.fVerticalZoomFactor, 1.0f);
    EXPECT_EQ(r.nWavePlaybackLineType, 2);
    EXPECT_EQ(r.nScaleType, 1);
    // The lists show names for the record's numbers: resolution 100 is "Minimum", line type 2 is
    // "Trait" and 0 is "Pointillé", stereo mode 0 is "Droite et Gauche".
    EXPECT_EQ(s()->ComboResolution->currentText(), QStringLiteral("Minimum"));
    EXPECT_EQ(s()->ComboPlaybackLineType->currentText(), QStringLiteral("Trait"));
    EXPECT_EQ(s()->ComboPositionLineType->currentText(), QStringLiteral("Pointillé"));
    EXPECT_EQ(s()->ComboStereoMode->currentText(), QStringLiteral("Droite et Gauche"));
    EXPECT_EQ(s()->CheckAppearanceTransparent->checkState(), Qt::Checked);
    EXPECT_TRUE(s()->CheckScrollbarTop->isChecked());
    EXPECT_FALSE(s()->CheckScrollbarBottom->isChecked());
    EXPECT_EQ(s()->ColorPickers[0]->Color(), 3184127);
    // The tab shows the look; it cannot be changed there.
    EXPECT_FALSE(s()->CheckAppearance3d->isEnabled());
    EXPECT_FALSE(s()->TextZoom->isEnabled());

    enregistrer();
    const QString texte = lireFichier(ini());
    // startsWith fixes the section as the first of the file, StoreMode as its first key, and the
    // order, form and line ends of the look keys after it. The other two sections are just looked
    // for, wherever they stand.
    EXPECT_TRUE(texte.startsWith(QStringLiteral("[WaveFormSettings]\r\nStoreMode=0\r\n") +
                                 QLatin1String(kLookParDefaut)))
        << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("[Devices]\r\nOutputDeviceSet=0\r\n")));
    EXPECT_TRUE(texte.contains(QStringLiteral("[SaveAs]\r\nSettings=0\r\n")));
    EXPECT_TRUE(boites_.requests().empty());
    EXPECT_TRUE(FrmEditorSetup::existe());
}

// Takes one stored text at a time through load and save, to show which forms are accepted and the
// single form each is written back in.
TEST_F(SetupLookTest, StoredTextsConvertAndAreWrittenBackInTheirForms)
{
    struct Cas {
        const char* cle;
        const char* stocke;
        const char* ecrit;  // after "Enregistrer"
    };
    // Migration depends on the key as well as the value: 6960384 becomes 3092271 under
    // ColorTimeLine but stays under ColorRulersText. Flags are accepted as numbers or words and
    // come back as True or False. Zoom factors come back with a point, whatever the locale.
    const Cas cas[] = {
        {"ColorWaveLine", "33023", "3184127"},          // an earlier look's colour, migrated
        {"ColorTimeLine", "6960384", "3092271"},        // migrated
        {"ColorVolumeLevelLine", "6960384", "3092271"}, // migrated
        {"ColorRulersText", "6960384", "6960384"},      // not a migrated key
        {"ColorWaveBackground", " 255 ", "255"},
        {"3D", "0", "False"},
        {"bRulerTimeVisibleTop", "1", "True"},
        {"bScrollbarVisibleBottom", "true", "True"},
        {"bInvalidateAll", "-1", "True"},
        {"nResolution", "103", "103"},
        {"nResolution", "102.5", "102"},  // halves to even
        {"fZoomFactor", "250", "250"},
        {"fZoomFactor", "2,5", "2.5"},  // the regional form reads as the number it is
        {"fZoomFactor", "2.25", "2.25"},
        {"fVerticalZoomFactor", "1,5", "1.5"},
        {"nStereoVisualizationMode", "3", "3"},
        {"Transparence", "0", "0"},
        {"Transparence", "2", "2"},
        {"nScaleType", "7", "7"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.cle) + "=" + c.stocke);
        // The save of the row before wrote all the look keys. Without this removal its values,
        // such as a changed zoom, would still be in the file for the next row.
        QFile::remove(ini());
        ecrire(QStringLiteral("WaveFormSettings"), QLatin1String(c.cle), QLatin1String(c.stocke));
        ouvrir();
        enregistrer();
        EXPECT_EQ(look(c.cle), QLatin1String(c.ecrit));
        // The next row needs a fresh load to read its text, so the window has to be unloaded here.
        fermer();
    }
}

// The same stored values are followed to the controls and to the view's record, which must agree,
// including a colour that is migrated on the way.
TEST_F(SetupLookTest, ShownValuesFollowTheRecord)
{
    ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("ColorWaveLine"), QStringLiteral("33023"));
    ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("3D"), QStringLiteral("0"));
    ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("fZoomFactor"), QStringLiteral("2.5"));
    ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("nResolution"), QStringLiteral("106"));
    ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("nWavePositionLineType"), QStringLiteral("1"));
    ouvrir();
    EXPECT_EQ(s()->ColorPickers[0]->Color(), 3184127);
    EXPECT_EQ(vue().ColorWaveLine, 3184127);
    EXPECT_FALSE(s()->CheckAppearance3d->isChecked());
    EXPECT_EQ(vue().b3D, 0);
    EXPECT_EQ(s()->TextZoom->text(), QStringLiteral("2,5"));  // in the user's number format
    // The comma belongs to the text box alone: the record holds the number 2.5 read from the file.
    EXPECT_EQ(vue().fZoomFactor, 2.5f);
    EXPECT_EQ(s()->ComboResolution->currentText(), QStringLiteral("Maximum"));
    // The list shows just a name, so the window keeps the number behind it here; 106 is the top of
    // the range from 100 to 106.
    EXPECT_EQ(s()->ResolutionCourante, 106);
    EXPECT_EQ(s()->ComboPositionLineType->currentText(), QStringLiteral("Tiret"));
}

// A bad value must not stop the load or open a box: it is traced, the view keeps its own value for
// that key, and the next save replaces the bad text with that value.
TEST_F(SetupLookTest, HandEditedBadValuesAreReportedAndTheViewKeepsADrawableLook)
{
    struct Cas {
        const char* cle;
        const char* stocke;
        const char* ecrit;  // the view's own value, written back in its form
    };
    // The rows cover texts that are no number, numbers out of range such as a zoom of -3 or a
    // stereo mode of 7, and numbers too large for their type: 1e999 for a float, 99999999999 for a
    // 32-bit integer. "nan" matters because it parses as a float yet cannot scale anything.
    const Cas cas[] = {
        {"ColorWaveBackground", "abc", "0"},
        {"3D", "yes", "True"},
        {"bUseHalfColorsForPeaks", "", "True"},
        {"nResolution", "0", "100"},
        {"nResolution", "x", "100"},
        {"nStereoVisualizationMode", "7", "0"},
        {"nWavePlaybackLineType", "-1", "2"},
        {"fZoomFactor", "-3", "100"},
        {"fZoomFactor", "0", "100"},
        {"fZoomFactor", "1e999", "100"},
        {"fZoomFactor", "nan", "100"},
        {"fVerticalZoomFactor", "abc", "1"},
        {"nScaleType", "99999999999", "1"},
        {"Transparence", "7", "0"},  // the check box keeps its designed state
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.cle) + "=" + c.stocke);
        QFile::remove(ini());
        ecrire(QStringLiteral("WaveFormSettings"), QLatin1String(c.cle), QLatin1String(c.stocke));
        // Cleared before the load, so the single trace expected below belongs to this row's bad
        // key.
        editeur::effacerTraces();
        ouvrir();
        EXPECT_EQ(editeur::compterTraces(QStringLiteral("FrmEditorSetup:InitGeneralLook")), 1);
        const soundeditor::WaveformSettings r = vue();
        // These limits are checked for each row, whichever key is bad, so a bad text in one key
        // cannot disturb the others unnoticed.
        EXPECT_GT(r.fZoomFactor, 0.0f);
        EXPECT_GE(r.nResolution, 100);
        EXPECT_LE(r.nResolution, 106);
        EXPECT_GE(r.nStereoVisualizationMode, 0);
        EXPECT_LE(r.nStereoVisualizationMode, 3);
        enregistrer();
        EXPECT_EQ(look(c.cle), QLatin1String(c.ecrit));
        EXPECT_TRUE(boites_.requests().empty());
        fermer();
    }
}

// The transparent selection needs both a high enough ControlVersionEditor and a stored "1".
// Version 4.0 is too low and 4.01 is enough; "2", the half-ticked state of the box, does not count
// as ticked.
TEST_F(SetupLookTest, TransparentSelectionNeedsTheVersionAndTheTick)
{
    struct Cas {
        float version;
        const char* transparence;
        bool applique;
    };
    const Cas cas[] = {{4.0f, "1", false}, {4.01f, "1", true}, {4.01f, "0", false}, {4.01f, "2", false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.transparence);
        ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("Transparence"),
               QLatin1String(c.transparence));
        // Set before ouvrir(), because the selection look is applied while the window loads.
        ControlVersionEditor = c.version;
        ouvrir();
        int32_t n = 0;
        soundeditor::SelectionColorsRecord couleurs;
        soundeditor::SelectionBlendRecord melange;
        soundeditor::SelectionFrameRecord cadre;
        f().WaveformAnalyzer.GetSelectionColors(couleurs, n);
        f().WaveformAnalyzer.GetSelectionBlend(melange);
        f().WaveformAnalyzer.GetSelectionFrame(cadre);
        EXPECT_EQ(couleurs.bTransparent != 0, c.applique);
        if (c.applique) {
            EXPECT_EQ(couleurs.ColorBackground, 4210752);
            // The same number as the default ColorWaveLine, so the wave keeps its colour inside
            // the selection.
            EXPECT_EQ(couleurs.ColorWaveLeft, 3184127);
            EXPECT_EQ(melange.nAlpha, 200);
            EXPECT_EQ(cadre.ColorBorder, 13158600);
            EXPECT_EQ(cadre.nBorderWidth, 3);
            EXPECT_EQ(cadre.bBorderVisible, -1);
        }
        fermer();
    }
}

// Follows one window through its keys and buttons: hiding it keeps its state, while closing it
// destroys it and the next access starts from the file.
TEST_F(SetupLookTest, ButtonsEscapeAndTheCloseBox)
{
    preparer([](FakeSoundEditor& f) { f.forceResult(QStringLiteral("GetOutputDevicesCount"), 3); });
    ouvrir();
    FrmEditorSetup* w = s();
    w->show();
    editeur::pomper();
    // Esc presses "Enregistrer" and the window stays open.
    QTest::keyClick(w, Qt::Key_Escape);
    editeur::pomper();
    EXPECT_TRUE(w->isVisible());
    // Nothing had written this key before, so its presence proves that Esc went through the save.
    EXPECT_EQ(look("3D"), QStringLiteral("True"));
    // Enter presses nothing.
    QFile::remove(ini());
    QTest::keyClick(w, Qt::Key_Return);
    editeur::pomper();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(look("3D"), QStringLiteral("<absent>"));
    // A device choice reaches the layer and the file through "Enregistrer".
    w->ComboOutputDevices->setCurrentIndex(2);
    // The load already sent a device to the layer; with the calls cleared, the OutputDeviceSet(2)
    // found below can come from the save alone.
    f().clearCalls();
    enregistrer();
    EXPECT_TRUE(f().called(QStringLiteral("OutputDeviceSet(2)")));
    EXPECT_EQ(Lib_Systeme::LectureIni(ini(), QStringLiteral("Devices"), QStringLiteral("OutputDeviceSet"),
                                      QString()),
              QStringLiteral("2"));
    // "Fermer" hides and keeps the choice.
    QTest::mouseClick(w->CommandOK, Qt::LeftButton);
    editeur::pomper();
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(FrmEditorSetup::existe());
    EXPECT_EQ(s()->ComboOutputDevices->currentIndex(), 2);
    // The close box unloads; the next access loads it again from the file.
    w->show();
    editeur::pomper();
    w->close();
    // Closing leaves the window to be deleted later, which Qt does when control returns to the
    // event loop. Sending the deferred deletions here makes it happen now, before existe() is
    // asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(FrmEditorSetup::existe());
    // This is a new window, so the 2 comes from the file written by the save above, not from the
    // old list.
    EXPECT_EQ(s()->ComboOutputDevices->currentIndex(), 2);
}

// The chosen folder is shown at once, but reaches the file only when the save-as option that uses
// it is ticked at the time of the save.
TEST_F(SetupLookTest, SaveAsFolderIsWrittenOnlyWithItsOption)
{
    ecrire(QStringLiteral("SaveAs"), QStringLiteral("Folder"), QStringLiteral("/ancien/"));
    ouvrir();
    QString propose;
    // The hook answers in place of the folder dialog, which would otherwise wait for a user. The
    // call returns the hook it replaces, kept here to be put back at the end.
    const auto avant = Lib_Systeme::SetFolderSelectHook([&](const QString& initial, const QString& titre) {
        // Joins the starting folder and the title with a bar, so one string records both; the
        // check below looks at the title after the bar.
        propose = initial + QStringLiteral("|") + titre;
        return QStringLiteral("/choisi/");
    });
    QTest::mouseClick(s()->CommandDossierSaveAs, Qt::LeftButton);
    EXPECT_EQ(s()->TexteDossierSaveAs->text(), QStringLiteral("/choisi/"));
    EXPECT_TRUE(propose.endsWith(QStringLiteral("|Sélectionnez un dossier: "))) << propose.toStdString();
    EXPECT_TRUE(s()->OptionSaveAs[0]->isChecked());  // choosing a folder ticks nothing
    enregistrer();
    auto saveAs = [&](const char* cle) {
        return Lib_Systeme::LectureIni(ini(), QStringLiteral("SaveAs"), QLatin1String(cle), QString());
    };
    EXPECT_EQ(saveAs("Settings"), QStringLiteral("0"));
    // The window shows /choisi/ at this point, yet the save leaves the earlier folder in the file
    // because the first option is still ticked.
    EXPECT_EQ(saveAs("Folder"), QStringLiteral("/ancien/"));
    // A cancelled picker keeps the folder shown.
    Lib_Systeme::SetFolderSelectHook([](const QString&, const QString&) { return QString(); });
    QTest::mouseClick(s()->CommandDossierSaveAs, Qt::LeftButton);
    EXPECT_EQ(s()->TexteDossierSaveAs->text(), QStringLiteral("/choisi/"));
    QTest::mouseClick(s()->OptionSaveAs[1], Qt::LeftButton);
    enregistrer();
    EXPECT_EQ(saveAs("Settings"), QStringLiteral("1"));
    EXPECT_EQ(saveAs("Folder"), QStringLiteral("/choisi/"));
    // The hook is set for the whole program, not for this fixture, so leaving it would make later
    // tests cancel their folder choices.
    Lib_Systeme::SetFolderSelectHook(avant);
}

// The save must still apply the settings to the layer when none of them can be written, and report
// the failure in one box rather than one per key.
TEST_F(SetupLookTest, AnUnwritableSettingsFileIsSaidInOneBox)
{
    // With no device the list is empty and its current index is -1, the value expected in the call
    // to the layer below.
    preparer([](FakeSoundEditor& f) { f.forceResult(QStringLiteral("GetOutputDevicesCount"), 0); });
    ouvrir();
    // A folder where the file should be: no write can succeed.
    QFile::remove(ini());
    // mkpath makes a folder with the file's own name, so opening it for writing fails with EISDIR,
    // the reason the box must quote.
    ASSERT_TRUE(QDir().mkpath(ini()));
    // Drops the calls made during the load, which also applied a device and a look, so the ones
    // checked below come from the save.
    f().clearCalls();
    enregistrer();
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_TRUE(boites_.requests()[0].prompt.contains(QStringLiteral("n'ont pas pu être enregistrés")));
    // With the system's reason.
    EXPECT_TRUE(boites_.requests()[0].prompt.endsWith(QStringLiteral("\r\n\r\n") +
                                                      QString::fromLocal8Bit(std::strerror(EISDIR))))
        << boites_.requests()[0].prompt.toStdString();
    EXPECT_EQ(boites_.requests()[0].style, Vb::vbCritical + Vb::vbMsgBoxSetForeground);
    // Still applied to the layer: no device gives -1.
    EXPECT_TRUE(f().called(QStringLiteral("OutputDeviceSet(-1)")));
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.SetGraphicalSettings2")));
}
