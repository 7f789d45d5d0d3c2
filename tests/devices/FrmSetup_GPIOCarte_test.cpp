// A local board on the simulated driver, driven through the options window's controls: the
// driver's start and its failures, the board and port lists, the activation box, the poll of the
// input ports into the input boxes (and from there the cart wall, but not while a quit is under
// way), and the output word.
#include <vector>

#include "GpioFixture.h"

TEST_F(GpioCarteTest, ActivationListsTheBoardsAndTheirPortsAndTogglesThePoll)
{
    deuxCartes();
    FrmSetup* s = setup();
    EXPECT_FALSE(s->CheckP8R8Active->isEnabled());
    demarrerCarte();
    EXPECT_EQ(compterTraces(QStringLiteral("P8R8: File found: /dev/simulee |Version: 1.0.0.0")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("P8R8: Check to active P8R8 card")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("P8R8: Model: GPIO gpiochip0")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("P8R8: Model: PIO-D96")), 1);
    ASSERT_EQ(s->cbCardType->ListCount(), 2);
    EXPECT_EQ(s->cbCardType->List(1), QStringLiteral("PIO-D96"));
    EXPECT_EQ(s->cbCardType->ListIndex(), 0);
    EXPECT_TRUE(PbBCarteP8R8Prete);
    EXPECT_TRUE(s->CheckP8R8Active->isEnabled());
    EXPECT_EQ(s->CheckP8R8Active->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(s->TimerP8R8.isActive());
    EXPECT_EQ(s->ComboP8R8Port[0]->ListCount(), 1);
    EXPECT_EQ(s->ComboP8R8Port[1]->ListCount(), 2);
    EXPECT_EQ(s->ComboP8R8Port[1]->List(1), QStringLiteral("Port 1"));
    EXPECT_TRUE(carte->modes.empty());  // no bidirectional port

    // The retry's next tick finds the board counted and ends the retry.
    s->TimerP8R8ErrInit_Timer();
    EXPECT_FALSE(s->TimerP8R8ErrInit.isActive());

    // The second board: its ports listed, its first port an output.
    s->cbCardType->setListIndex(1);
    EXPECT_EQ(s->ComboP8R8Port[0]->ListCount(), 4);
    EXPECT_EQ(s->ComboP8R8Port[1]->ListCount(), 4);
    EXPECT_EQ(carte->modes[1], 1U);
    EXPECT_EQ(s->LargeurPortUniDAQ, 8);

    s->CheckP8R8Active->click();
    EXPECT_EQ(s->CheckP8R8Active->text(), QStringLiteral("Active"));
    EXPECT_FALSE(s->TimerP8R8.isActive());
    EXPECT_FALSE(s->ChckBoxP8R8In[0]->parentWidget()->isEnabled());
    s->CheckP8R8Active->click();
    EXPECT_EQ(s->CheckP8R8Active->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(s->TimerP8R8.isActive());
    EXPECT_TRUE(s->ChckBoxP8R8In[0]->parentWidget()->isEnabled());
}

TEST_F(GpioCarteTest, DriverFailuresLeaveActivationDisabledAndSayWhy)
{
    const struct {
        bool existe;
        const char* echec;
        int cartes;
        const char* trace;
        bool encadre;
    } cas[] = {
        {false, "", 1, "P8R8: Err: File not found: /dev/simulee", false},
        {true, "Permission denied", 1, "P8R8: Err: Driver cannot open: /dev/simulee: Permission denied",
         true},
        {true, "", 0, "P8R8: File found: /dev/simulee", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.trace);
        carte->existe_ = c.existe;
        carte->echecOuverture = QString::fromLatin1(c.echec);
        carte->cartes.assign(static_cast<size_t>(c.cartes), {{2, 1, 0, 16}, QStringLiteral("B")});
        setup()->PvINbEssaisInitP8R8 = 0;
        setup()->CheckP8R8Presente->setValue(0);
        effacerTraces();
        demarrerCarte();
        EXPECT_EQ(compterTraces(QString::fromLatin1(c.trace)), 1);
        EXPECT_EQ(compterTraces(QStringLiteral("P8R8: Err: Driver Open Error")), c.encadre ? 1 : 0);
        EXPECT_FALSE(PbBCarteP8R8Prete);
        EXPECT_FALSE(setup()->CheckP8R8Active->isEnabled());
        EXPECT_EQ(setup()->PvINbEssaisInitP8R8, 9);  // the retry goes on
        EXPECT_TRUE(setup()->TimerP8R8ErrInit.isActive());
    }
}

TEST_F(GpioCarteTest, BridgeModeOpensNoDriverAndAtMost32BoardsAreListed)
{
    carte->cartes.assign(33, {{2, 1, 0, 16}, QStringLiteral("B")});
    setup()->CheckUseCorvaneP8R8->setValue(1);
    demarrerCarte();
    EXPECT_FALSE(carte->ouvert);
    EXPECT_EQ(compterTraces(QStringLiteral("P8R8: File found")), 0);
    setup()->CheckUseCorvaneP8R8->setValue(0);
    setup()->TimerP8R8ErrInit_Timer();
    EXPECT_TRUE(PbBCarteP8R8Prete);
    EXPECT_EQ(setup()->cbCardType->ListCount(), 32);
    EXPECT_EQ(compterTraces(QStringLiteral("P8R8: Warning: 33 boards, the first 32 are used")), 1);
}

TEST_F(GpioCarteTest, PollSetsTheInputBoxesOfEachPortOnlyWhenTheyChange)
{
    deuxCartes();
    setup()->CheckP8R8ColActif[0]->setValue(0);
    demarrerCarte();
    FrmSetup* s = setup();
    s->TimerP8R8.stop();  // ticks run by hand below
    int clics = 0;
    std::vector<QMetaObject::Connection> liens;
    for (VbCheckBox* b : s->ChckBoxP8R8In)
        liens.push_back(QObject::connect(b, &VbCheckBox::Click, [&] { ++clics; }));
    const auto boites = [&] {
        QString bits;
        for (VbCheckBox* b : s->ChckBoxP8R8In)
            bits += b->Value() == 1 ? u'1' : u'0';
        return bits;
    };
    const auto tic = [&](uint32_t port0, uint32_t port1) {
        carte->entrees[{0, 0}] = port0;
        carte->entrees[{0, 1}] = port1;
        s->TimerP8R8_Timer();
    };
    tic(5, 1);
    EXPECT_EQ(boites(), QStringLiteral("1010000010000000"));
    EXPECT_EQ(clics, 3);
    tic(5, 1);  // same reading: no box changes, no input logic
    EXPECT_EQ(clics, 3);
    tic(0x105, 1);  // only bits 0-7 of a reading count
    EXPECT_EQ(clics, 3);
    tic(0, 1);  // the first zero reading clears the port's boxes
    EXPECT_EQ(boites(), QStringLiteral("0000000010000000"));
    s->ChckBoxP8R8In[1]->setValue(1);  // set by the network
    tic(0, 1);                         // later zero readings leave it
    EXPECT_EQ(boites(), QStringLiteral("0100000010000000"));
    tic(4, 1);  // a non-zero reading puts the board's bits back
    EXPECT_EQ(boites(), QStringLiteral("0010000010000000"));

    const int lectures = carte->lectures;
    s->PvBPollP8R8EnCours = true;  // a tick still inside the input logic
    tic(0, 0);
    s->PvBPollP8R8EnCours = false;
    EXPECT_EQ(compterTraces(QStringLiteral("P8R8: Warning: FrmSetup:TimerP8R8_Timer already In Process")), 1);
    s->CheckUseCorvaneP8R8->setValue(1);
    tic(0, 0);
    s->CheckUseCorvaneP8R8->setValue(0);
    EXPECT_EQ(carte->lectures, lectures);
    for (const auto& l : liens)
        QObject::disconnect(l);
}

TEST_F(GpioCarteTest, AnInputEdgeOnTheBoardStartsTheArmedCartOnThePollTimer)
{
    deuxCartes();
    ASSERT_TRUE(chargerMur(4, 3000));
    mur()->Btn_No_Cart_Arm_Cart(4);
    setup()->TexteP8R8Interval->setText(QStringLiteral("20"));
    demarrerCarte();
    carte->entrees[{0, 0}] = 1;  // start input of column A
    EXPECT_TRUE(attendreQue([&] {
        pomper();
        return statut(4) == QStringLiteral("3");
    }));
    carte->entrees[{0, 0}] = 0;
    EXPECT_TRUE(attendreQue([&] { return setup()->ChckBoxP8R8In[0]->Value() == 0; }));
    carte->entrees[{0, 0}] = 1;  // toggle mode: the next edge stops it
    EXPECT_TRUE(attendreQue([&] { return setup()->ChckBoxP8R8In[0]->Value() == 1; }));
    avancer(300);
    EXPECT_EQ(statut(4), QStringLiteral("1"));
    setup()->TexteP8R8Interval->setText(QStringLiteral("100"));
}

TEST_F(GpioCarteTest, AnInputEdgeWhileTheQuitAsksToSaveStartsNothing)
{
    deuxCartes();
    ASSERT_TRUE(chargerMur(4, 3000));
    mur()->Btn_No_Cart_Arm_Cart(4);
    setup()->TexteP8R8Interval->setText(QStringLiteral("20"));
    demarrerCarte();
    // The quit is confirmed and the options window asks to save: an edge on the board now is
    // dropped; the operator cancels, and the next edge starts the armed cart.
    PbBSetupModifie = true;
    QString pendant;
    const Vb::BoxHook ancien = Vb::SetBoxHook([&](const Vb::BoxRequest& r) {
        Vb::BoxAnswer a;
        a.button = Vb::vbYes;
        if (r.prompt == QStringLiteral("Voulez-vous enregistrer les modifications de paramètres ?")) {
            carte->entrees[{0, 0}] = 1;
            attendreQue([&] { return setup()->ChckBoxP8R8In[0]->Value() == 1; });
            pomper();
            pendant = statut(4);
            a.button = Vb::vbCancel;
        }
        return a;
    });
    mur()->MnuQuitter_Click();
    Vb::SetBoxHook(ancien);
    EXPECT_EQ(pendant, QStringLiteral("1"));
    EXPECT_EQ(
        compterTraces(QStringLiteral("Warning: Input dropped: GPIO: Input 0 = 1 |The program is closing")),
        1);
    EXPECT_FALSE(Frm_Main::QuitterEnCours());
    carte->entrees[{0, 0}] = 0;
    ASSERT_TRUE(attendreQue([&] { return setup()->ChckBoxP8R8In[0]->Value() == 0; }));
    carte->entrees[{0, 0}] = 1;
    EXPECT_TRUE(attendreQue([&] {
        pomper();
        return statut(4) == QStringLiteral("3");
    }));
    arreter(4);
    PbBSetupModifie = false;
    setup()->TexteP8R8Interval->setText(QStringLiteral("100"));
}

TEST_F(GpioCarteTest, OutputBoxesWriteTheWholeWordToTheChosenPort)
{
    deuxCartes();
    demarrerCarte();
    FrmSetup* s = setup();
    s->ChckBoxP8R8Out[3]->setValue(1);
    s->ChckBoxP8R8Out[15]->setValue(1);
    EXPECT_EQ(sortie(0, 0), 0x8008U);

    // An 8-bit output port: outputs 8-15 are never written; the chosen port receives the word.
    s->cbCardType->setListIndex(1);
    s->ComboP8R8Port[0]->setListIndex(2);
    s->ChckBoxP8R8Out[4]->setValue(1);
    EXPECT_EQ(sortie(1, 2), 0x18U);

    // A board stopped by the activation box is still written; a board not ready is not.
    s->CheckP8R8Active->click();
    s->ChckBoxP8R8Out[4]->setValue(0);
    EXPECT_EQ(sortie(1, 2), 0x08U);
    const int ecritures = carte->ecritures;
    PbBCarteP8R8Prete = false;
    s->ChckBoxP8R8Out[4]->setValue(1);
    EXPECT_EQ(carte->ecritures, ecritures);
}
