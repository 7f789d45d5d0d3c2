// The options window's life: loaded hidden, shown and hidden on demand, the modified mark, the
// save question at the end of the run (Yes, No, Cancel), the shutdown guard and the fixed height.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "SetupFixture.h"
#include "common/WinColor.h"

namespace {

// The one question asked when changes are unsaved; its text must match that of the window exactly.
const QString kQuestion = QStringLiteral("Voulez-vous enregistrer les modifications de paramètres ?");

}  // namespace

// The load fills every control, yet must end with the modified mark off. Otherwise this unload
// would ask to save although nobody changed anything.
TEST_F(SetupTest, LoadedHidden_StartingAndQuittingAsksNothing)
{
    BoxScript boites;
    FrmSetup* setup = charger();
    EXPECT_FALSE(setup->isVisible());
    EXPECT_TRUE(PbBFrmSetupOuverte);
    EXPECT_FALSE(PbBSetupModifie);
    EXPECT_TRUE(FrmSetup::Unload());
    EXPECT_FALSE(PbBFrmSetupOuverte);
    EXPECT_FALSE(FrmSetup::Charge());
    EXPECT_TRUE(boites.requests().empty());
}

// Yes saves and unloads, No unloads without writing, and Cancel does neither but sets
// PbBAnnulerFermeture so that the caller stops closing.
TEST_F(SetupTest, UnloadQuestion_YesNoCancel)
{
    struct Case {
        int reponse;
        bool decharge;
        QString ecrit;  // the stream name in the file afterwards
    };
    const Case cas[] = {
        {Vb::vbYes, true, QStringLiteral("Radio Sud")},
        {Vb::vbNo, true, QStringLiteral("<absent>")},
        {Vb::vbCancel, false, QStringLiteral("<absent>")},
    };
    for (const Case& c : cas) {
        // The Yes case leaves the name in the file, so each turn starts without one, or the
        // "<absent>" of the later cases would fail.
        QFile::remove(fichier());
        IniFile::clearCache();
        PbBAnnulerFermeture = false;
        FrmSetup* setup = charger();
        setup->TexteStreamTitre[0]->setText(QStringLiteral("Radio Sud"));
        EXPECT_TRUE(PbBSetupModifie);
        BoxScript boites;
        boites.answer(c.reponse);
        EXPECT_EQ(FrmSetup::Unload(), c.decharge);
        ASSERT_EQ(boites.requests().size(), 1u);
        EXPECT_EQ(boites.requests()[0].prompt, kQuestion);
        EXPECT_EQ(boites.requests()[0].style, Vb::vbYesNoCancel + Vb::vbQuestion + Vb::vbMsgBoxSetForeground);
        EXPECT_EQ(boites.requests()[0].title, QStringLiteral("Veltaro Trelvin"));
        EXPECT_EQ(cle(QStringLiteral("Stream_1"), QStringLiteral("Titre")), c.ecrit);
        EXPECT_EQ(FrmSetup::Charge(), !c.decharge);
        EXPECT_EQ(PbBAnnulerFermeture, !c.decharge);
        if (!c.decharge) {
            // Cancel keeps the program running with the change still unsaved.
            EXPECT_TRUE(PbBFrmSetupOuverte);
            EXPECT_TRUE(PbBSetupModifie);
            EXPECT_EQ(setup->TexteStreamTitre[0]->text(), QStringLiteral("Radio Sud"));
            // The window is still loaded with its change. With the mark cleared, the second unload
            // asks nothing and needs no scripted answer.
            PbBSetupModifie = false;
            FrmSetup::Unload();
        }
    }
}

// After a save the mark is off, so the unload that follows has no reason to ask.
TEST_F(SetupTest, Save_WritesWithoutAMessageAndClearsTheMark)
{
    BoxScript boites;
    FrmSetup* setup = charger();
    setup->ComboClavier[3]->setListIndex(26);
    EXPECT_TRUE(PbBSetupModifie);
    setup->CommandSave->click();
    EXPECT_FALSE(PbBSetupModifie);
    // Each key takes six characters in the stored text, so the entry of index 3 starts at 3 * 6 =
    // 18.
    EXPECT_EQ(cle(QStringLiteral("Clavier"), QStringLiteral("Keys")).mid(18, 6), QStringLiteral("110112"));
    EXPECT_TRUE(FrmSetup::Unload());
    EXPECT_TRUE(boites.requests().empty());
}

// One change for each kind of control. The mark is cleared before each, or the first change would
// hide a handler that fails to set it.
TEST_F(SetupTest, MarkOnlyHandlers_MarkEveryKindOfChange)
{
    FrmSetup* setup = charger();
    const std::vector<std::pair<const char*, std::function<void()>>> changements = {
        {"CheckAlt", [&] { setup->CheckAlt[40]->setValue(1); }},
        {"ComboExportFormats", [&] { setup->ComboExportFormats->setListIndex(3); }},
        {"CheckExcluColC", [&] { setup->CheckExcluColC[0]->setValue(1); }},
        {"ColorPickerFond", [&] { setup->ColorPickerFond[7]->setColor(123); }},
        {"TexteUDPIPCible", [&] { setup->TexteUDPIPCible[2]->setText(QStringLiteral("10.0.0.9")); }},
        {"CheckPortCOMActif3", [&] { setup->CheckPortCOMActif3[1]->setValue(1); }},
        {"ComboP8R8ColConnecteur", [&] { setup->ComboP8R8ColConnecteur[2]->setListIndex(5); }},
        {"TexteBanque", [&] { setup->TexteBanque[9]->setText(QStringLiteral("Nuit")); }},
        {"TexteStreamAdresse", [&] { setup->TexteStreamAdresse[4]->setText(QStringLiteral("http://x")); }},
    };
    for (const auto& [nom, changer] : changements) {
        PbBSetupModifie = false;
        changer();
        EXPECT_TRUE(PbBSetupModifie) << nom;
    }
}

// The close box, the menu and the Fermer button all hide the window without unloading it, so the
// typed text is still there the next time it is shown and nothing reaches the file.
TEST_F(SetupTest, ShowAndHide_CloseBoxAndFermerHideAndKeepChanges)
{
    BoxScript boites;
    FrmSetup* setup = charger();
    Frm_Main* principale = Frm_Main::instance();
    principale->MnuOptions_Click();
    EXPECT_TRUE(setup->isVisible());
    setup->TexteStreamTitre[2]->setText(QStringLiteral("Radio Est"));

    QCloseEvent fermeture;
    // Sent directly so that the event can be looked at afterwards: it must come back refused,
    // because an accepted close would not leave the window in memory.
    QCoreApplication::sendEvent(setup, &fermeture);
    EXPECT_FALSE(fermeture.isAccepted());
    EXPECT_FALSE(setup->isVisible());
    EXPECT_TRUE(FrmSetup::Charge());

    principale->MnuOptions_Click();
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(setup->TexteStreamTitre[2]->text(), QStringLiteral("Radio Est"));
    principale->MnuOptions_Click();
    EXPECT_FALSE(setup->isVisible());
    principale->MnuOptions_Click();
    setup->CommandFermer->click();
    EXPECT_FALSE(setup->isVisible());
    EXPECT_TRUE(PbBSetupModifie);
    EXPECT_TRUE(boites.requests().empty());
    EXPECT_EQ(cle(QStringLiteral("Stream_3"), QStringLiteral("Titre")), QStringLiteral("<absent>"));
}

// When the form is first created while the program is quitting, its load reports itself in a box
// and stops before it fills the lists or reads the file.
TEST_F(SetupTest, ShutdownGuard_FirstLoadDuringShutdownReadsNothing)
{
    ecrireFichier({QStringLiteral("[Start]"), QStringLiteral("Largeur=1"), QStringLiteral("[Colonnes]"),
                   QStringLiteral("NbLignes=0")});
    PbBQuitterApplication = true;
    BoxScript boites;
    FrmSetup* setup = FrmSetup::instance();
    // Reset right after the creation, because the flag is global and should affect nothing but
    // this load.
    PbBQuitterApplication = false;
    EXPECT_FALSE(PbBFrmSetupOuverte);
    EXPECT_EQ(setup->ComboNbCartouches->ListCount(), 0);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Form_Load: FrmSetup:Form_Load"));
}

// Any resize is corrected to 9705 twips, 647 pixels, in height, while the requested width is kept.
TEST_F(SetupTest, Height_StaysAt9705TwipsWhateverResizesTheWindow)
{
    FrmSetup* setup = charger();
    const int largeur = setup->width() + 40;
    setup->resize(largeur, 100);
    EXPECT_EQ(setup->height(), Twips::toPixels(9705));
    EXPECT_EQ(setup->width(), largeur);
}

// The main window's close (quit confirmed) runs the options window's unload, whose Cancel keeps
// the program running.
TEST_F(SetupTest, MainWindowClose_CancelAtTheQuestionKeepsRunning)
{
    FrmSetup* setup = charger();
    // Any change will do: without one, the second question below would not be asked.
    setup->CheckColonnes[1]->setValue(1);
    BoxScript boites;
    // The answers are used in order: Yes confirms quitting in the main window, then Cancel answers
    // the save question that the unload raises.
    boites.answer(Vb::vbYes);
    boites.answer(Vb::vbCancel);
    QCloseEvent fermeture;
    QCoreApplication::sendEvent(Frm_Main::instance(), &fermeture);
    EXPECT_FALSE(fermeture.isAccepted());
    EXPECT_TRUE(FrmSetup::Charge());
    EXPECT_TRUE(PbBAnnulerFermeture);
}
