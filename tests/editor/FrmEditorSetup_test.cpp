// The editor options window as the editor loads it hidden: the storage mode, the output device and
// the save-as preference read from the settings file and applied to the layer.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include "EditeurFixture.h"
#include "carts/Frm_Main.h"

using editeur::compterRapports;
using editeur::pomper;

class SetupEditeurTest : public EditeurTest {
public:
    void SetUp() override
    {
        EditeurTest::SetUp();
        ASSERT_TRUE(dossier_.isValid());
        ancien_ = DossierSettings;
        DossierSettings = dossier_.path() + QStringLiteral("/");
        QDir().mkpath(dossier_.filePath(QStringLiteral("KX7_Trelvin")));
    }
    void TearDown() override
    {
        EditeurTest::TearDown();
        DossierSettings = ancien_;
    }
    void ecrire(const QString& section, const QString& cle, const QString& valeur)
    {
        Lib_Systeme::EcritureIni(dossier_.filePath(QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini")), section,
                                 cle, valeur);
    }
    static FrmEditorSetup* s() { return FrmEditorSetup::instance(); }

    QTemporaryDir dossier_;
    QString ancien_;
};

TEST_F(SetupEditeurTest, StoredStorageModeIsReadAsANumber)
{
    struct Cas {
        const char* valeur;
        bool memoire;
        QString appel;  // empty: the layer's mode is left alone
    };
    const Cas cas[] = {{"2", true, QString()},
                       {"abc", true, QStringLiteral("SetStoreMode(0)")},
                       {"1.0", false, QStringLiteral("SetStoreMode(1)")},
                       {"0", true, QStringLiteral("SetStoreMode(0)")}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur);
        ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("StoreMode"), QLatin1String(c.valeur));
        preparer([](FakeSoundEditor& f) {
            f.forceResult(QStringLiteral("GetMemoryBufferSize"), 3 * 1024 * 1024 + 512);
            f.forceResult(QStringLiteral("GetTempFileSize"), 2048 + 1536);
        });
        ouvrir();
        EXPECT_EQ(s()->OptionMemoryBuffer->isChecked(), c.memoire);
        EXPECT_EQ(s()->OptionTempFile->isChecked(), !c.memoire);
        EXPECT_EQ(f().countCalls(QStringLiteral("SetStoreMode")), c.appel.isEmpty() ? 0 : 1);
        if (!c.appel.isEmpty()) {
            EXPECT_TRUE(f().called(c.appel));
            // Kilobytes, halves to even: 3072.5 KB shows 3072, 3.5 KB shows 4.
            EXPECT_EQ(s()->TexteTailleFichierTemporaire[c.memoire ? 1 : 0]->text(),
                      c.memoire ? QStringLiteral("3072") : QStringLiteral("4"));
        } else {
            EXPECT_TRUE(s()->TexteTailleFichierTemporaire[1]->text().isEmpty());
        }
        fermer();
        EXPECT_FALSE(FrmEditorSetup::existe());  // unloaded with the editor
    }
}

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
    EXPECT_EQ(f().countCalls(QStringLiteral("SetStoreMode(1)")), 2);
    EXPECT_EQ(compterRapports(QStringLiteral("GetTempFilePathname")), 2);
}

TEST_F(SetupEditeurTest, MissingDeviceSelectsTheFirstAndSaveAsFolderNeedsItsOption)
{
    ecrire(QStringLiteral("Devices"), QStringLiteral("OutputDeviceSet"), QStringLiteral("7"));
    ecrire(QStringLiteral("SaveAs"), QStringLiteral("Settings"), QStringLiteral("0"));
    ecrire(QStringLiteral("SaveAs"), QStringLiteral("Folder"), QStringLiteral("/tmp/x/"));
    preparer([](FakeSoundEditor& f) {
        f.forceResult(QStringLiteral("GetOutputDevicesCount"), 3);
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
    ecrire(QStringLiteral("SaveAs"), QStringLiteral("Settings"), QStringLiteral("5"));
    ouvrir();
    EXPECT_TRUE(f().called(QStringLiteral("OutputDeviceSet(1)")));
    EXPECT_TRUE(s()->OptionSaveAs[1]->isChecked());
    EXPECT_EQ(s()->TexteDossierSaveAs->text(), QStringLiteral("/tmp/x/"));
}

TEST_F(SetupEditeurTest, FailingStorageModeShowsItsMessage)
{
    ecrire(QStringLiteral("WaveFormSettings"), QStringLiteral("StoreMode"), QStringLiteral("1"));
    preparer([](FakeSoundEditor& f) { f.forceResult(QStringLiteral("SetStoreMode"), -3); });
    Frm_Main_Editor* w = ouvrir();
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
    s()->CheckMemory(5);
    EXPECT_EQ(f().countCalls(QStringLiteral("SetStoreMode")), 2);
}
