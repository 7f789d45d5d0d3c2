// Tag messages: the tag reader, the entry guards (repeat within 250 ms, one message at a time with
// the later ones queued) and the actions on carts, banks, keyboard, web streams and GPIO bits.
#include <QToolButton>

#include "ReseauFixture.h"
#include "network/FrmCommandesReseau.h"
#include "support/BoxScript.h"
#include "video/FrmWebRadios.h"

TEST(ExtraireBalise, ReadsTheFirstTagFoundWithoutRegardToCase)
{
    struct Cas {
        const char* trame;
        const char* balise;
        const char* attendu;
    };
    const Cas cas[] = {
        {"<Do:Play><Cart:A1>", "<Cart:", "A1"},
        {"<do:play><cart:a1>", "<Cart:", "a1"},
        {"<Do: Play><Cart:A1>", "<Do:", " Play"},
        {"<Cart:A1><Cart:B2>", "<Cart:", "A1"},
        {"<CartMsg:B4><Cart:C2>", "<Cart:", "C2"},
        {"<Cart:A1", "<Cart:", "(defaut)"},
        {"<Cart:><Do:Play>", "<Cart:", ""},
        {"<Cart:A1<Do:Play>", "<Cart:", "A1<Do:Play"},
        {"<Song:<Cart:D6>><Do:Stop>", "<Cart:", "D6"},
        {"   ", "<Cart:", "(defaut)"},
        {"<Do:Play>", "<Cart:", "(defaut)"},
        // "ß" upper-cases to two letters: the search must not shift the value by one.
        {"<Titre:Straße><Cart:B3>", "<Cart:", "B3"},
        {"<Titre:ßßß><CART:B3>", "<cart:", "B3"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.trame);
        EXPECT_EQ(FrmSetup::ExtraireBalise(QString::fromUtf8(c.trame), QString::fromUtf8(c.balise),
                                           QStringLiteral("(defaut)")),
                  QString::fromUtf8(c.attendu));
    }
}

TEST(TexteLisible, ControlCharactersKeepOneDatagramOnOneLine)
{
    EXPECT_EQ(TrameBalises::TexteLisible(QStringLiteral("<Do:Play>\r\n") + QChar(0) + QChar(27) +
                                         QStringLiteral("é")),
              QStringLiteral("<Do:Play>\\r\\n\\0\\x1Bé"));
}

// ---- Entry guards ------------------------------------------------------------------------------

TEST_F(ReseauTest, Guards_RepeatsWithin250msAreDroppedAndTheReferenceMoves)
{
    const QString t = QStringLiteral("<Do:Lock><Cart:A1>");
    recevoir(t, 0);
    horloge_ += 100;
    recevoir(t, 0);
    horloge_ += 200;
    recevoir(t, 2);  // another line: the same rule
    horloge_ += 300;
    recevoir(t, 0);
    EXPECT_EQ(tracesAvec(QStringLiteral("UDP: Receipt: ")),
              (QStringList{QStringLiteral("UDP: Receipt: <Do:Lock><Cart:A1>"),
                           QStringLiteral("UDP: Receipt: <Do:Lock><Cart:A1> |But same previous data received "
                                          "since 100 ms |Receipt aborted"),
                           QStringLiteral("UDP: Receipt: <Do:Lock><Cart:A1> |But same previous data received "
                                          "since 200 ms |Receipt aborted"),
                           QStringLiteral("UDP: Receipt: <Do:Lock><Cart:A1>")}));
    // Two different texts back to back are both handled; blanks do nothing at all.
    effacerTraces();
    recevoir(QStringLiteral("<Do:Lock><Cart:A2>"));
    recevoir(QStringLiteral("<Do:Lock><Cart:A3>"));
    for (StateLabel* label : FrmSetup::instance()->LabelDataArrivalUDP)
        EXPECT_TRUE(label->Caption().isEmpty());
    recevoir(QStringLiteral("   "));
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: Receipt: ")), 2);
}

TEST_F(ReseauTest, Guards_AMessageArrivingDuringAnotherIsHandledAfterItInOrder)
{
    ASSERT_TRUE(chargerMur(0, 5000));
    ASSERT_TRUE(chargerMur(1, 5000));
    ASSERT_TRUE(chargerMur(2, 5000));
    // While A1 starts, two more orders arrive (as they would during a wait of the action), one of
    // them the same text 100 ms after A1's own arrival.
    int arrivees = 0;
    auto connexion = QObject::connect(hote()->LabelCartStatus[0], &StateLabel::Change, [&] {
        if (statut(0) != QStringLiteral("3") || arrivees++ > 0)
            return;
        horloge_ += 100;
        recevoir(QStringLiteral("<Do:Play><Cart:A1>"), 2);
        recevoir(QStringLiteral("<Do:Play><Cart:A3>"), 1);
        recevoir(QStringLiteral("<Do:Play><Cart:A2>"), 3);
    });
    recevoir(QStringLiteral("<Do:Play><Cart:A1>"));
    QObject::disconnect(connexion);
    pomper();
    EXPECT_EQ(statut(0), QStringLiteral("3"));  // not paused by the repeat
    EXPECT_EQ(statut(2), QStringLiteral("3"));
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    QStringList ordre;
    for (const QString& t : tracesAvec(QStringLiteral("UDP: Receipt: ")))
        ordre << t.mid(14);
    EXPECT_EQ(ordre,
              (QStringList{QStringLiteral("<Do:Play><Cart:A1>"),
                           QStringLiteral("<Do:Play><Cart:A1> |Queued while another message is handled"),
                           QStringLiteral("<Do:Play><Cart:A3> |Queued while another message is handled"),
                           QStringLiteral("<Do:Play><Cart:A2> |Queued while another message is handled"),
                           QStringLiteral("<Do:Play><Cart:A1> |But same previous data received since "
                                          "100 ms |Receipt aborted"),
                           QStringLiteral("<Do:Play><Cart:A3>"), QStringLiteral("<Do:Play><Cart:A2>")}));
    for (int c : {0, 1, 2})
        arreter(c);
}

TEST_F(ReseauTest, Guards_AFullQueueDropsTheNewcomerWithTheInProcessTrace)
{
    TrameBalises::Etat().TraitementEnCours = true;
    for (size_t n = 0; n < TrameBalises::kTailleFileAttente + 1; ++n)
        recevoir(QStringLiteral("<Do:Lock><Cart:A%1>").arg(n), static_cast<int>(n % 4));
    EXPECT_EQ(TrameBalises::Etat().FileAttente.size(), TrameBalises::kTailleFileAttente);
    EXPECT_EQ(compterTraces(QStringLiteral(" |But already InProcess")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("<Do:Lock><Cart:A64> |But already InProcess")), 1);
}

// ---- Actions on carts and banks ----------------------------------------------------------------

TEST_F(ReseauTest, Cart_ActionByWordAndStatus)
{
    struct Cas {
        const char* trame;
        bool joue;           // the cart plays before the message
        const char* statut;  // the cart's status after it
        const char* trace;   // a trace line it must give, or nullptr
    };
    const Cas cas[] = {
        {"<Do:Play><Cart:A1>", false, "3", nullptr},
        {"<do:play><cart:a1>", false, "3", nullptr},
        {"<Do:Stop><Cart:A1>", false, "1", nullptr},
        {"<Do:Stop><Cart:A1>", true, "1", "FrmSetup:LabelDataArrivalUDP_Change:F>"},
        {"<Do:Load><Cart:A1>", false, "0", nullptr},
        {"<Do:Eject><Cart:A1>", true, "0", "FrmSetup:LabelDataArrivalUDP_Change:G>"},
        {"<Do:UnLoad><Cart:A1>", false, "0", nullptr},
        {"<Do:Lock><Cart:A1>", false, "1", nullptr},
        {"<Do:Pause><Cart:A1>", false, "1", "UDP: Unknow action: 'Pause'"},
        {"<Do: Play><Cart:A1>", false, "1", "UDP: Unknow action: ' Play'"},
        {"<Do:Play><Cart:E1>", false, "1", nullptr},
        {"<Do:Play><Cart:A0>", false, "1", nullptr},
        {"<Do:Play><Cart:A>", false, "1", nullptr},
        {"<Do:Play>", false, "1", nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.trame);
        // The wall's buttons as a loaded cart has them (an eject of the case before disabled them).
        for (QToolButton* b : {mur()->SftButtonEject[0], mur()->SftButtonPlay[0], mur()->SftButtonPause[0],
                               mur()->SftButtonStop[0]}) {
            b->setEnabled(true);
            b->setChecked(false);
        }
        ASSERT_TRUE(chargerMur(0, 5000));
        if (c.joue) {
            demarrer(0);
            ASSERT_EQ(statut(0), QStringLiteral("3"));
        }
        horloge_ += 1000;
        effacerTraces();
        recevoir(QString::fromUtf8(c.trame));
        avancer(300);
        EXPECT_EQ(statut(0).isEmpty() ? QStringLiteral("0") : statut(0), QString::fromLatin1(c.statut));
        if (c.trace)
            EXPECT_GE(compterTraces(QString::fromUtf8(c.trace)), 1);
        else
            EXPECT_EQ(compterTraces(QStringLiteral("Unknow action")), 0);
        if (statut(0) == QStringLiteral("3"))
            arreter(0);
    }
}

TEST_F(ReseauTest, Cart_PlayOnAPlayingCartPausesAndResumesIt)
{
    ASSERT_TRUE(chargerMur(9, 5000));
    recevoir(QStringLiteral("<Do:Play><Cart:B4>"));
    pomper();
    ASSERT_EQ(statut(9), QStringLiteral("3"));
    horloge_ += 300;
    recevoir(QStringLiteral("<Do:Play><Cart:B4>"));
    pomper();
    EXPECT_TRUE(mur()->SftButtonPause[9]->isChecked());
    horloge_ += 300;
    recevoir(QStringLiteral("<Do:Play><Cart:B4>"));
    pomper();
    EXPECT_FALSE(mur()->SftButtonPause[9]->isChecked());
    EXPECT_EQ(statut(9), QStringLiteral("3"));
    // Row 7 of column A is no cart: nothing, although its index would be B1's.
    ASSERT_TRUE(chargerMur(6, 5000));
    recevoir(QStringLiteral("<Do:Play><Cart:A7>"));
    pomper();
    EXPECT_EQ(statut(6), QStringLiteral("1"));
    arreter(9);
}

TEST_F(ReseauTest, Bank_ChangeNeedsACartValueAndABankInRange)
{
    BoxScript boites;
    const int16_t avant = NoBanqueCourante;
    const int16_t cible = avant == 1 ? 2 : 1;
    for (const char* trame :
         {"<Do:Change><Bank:2>", "<Do:Change><Bank:0><Cart:A1>", "<Do:Change><Bank:41><Cart:A1>",
          "<Do:Change><Cart:A1>", "<Do:Change><Bank:65538><Cart:A1>"}) {
        SCOPED_TRACE(trame);
        horloge_ += 1000;
        recevoir(QString::fromUtf8(trame).replace(QStringLiteral("Bank:2"),
                                                  QStringLiteral("Bank:%1").arg(cible + 1)));
        pomper();
        EXPECT_EQ(NoBanqueCourante, avant);
    }
    EXPECT_EQ(compterTraces(QStringLiteral("Warning: UDP: Bank value out of range, taken as absent: 65538")),
              1);
    horloge_ += 1000;
    recevoir(QStringLiteral("<Do:Change><Bank:%1><Cart:D6>").arg(cible + 1));
    pomper();
    EXPECT_EQ(NoBanqueCourante, cible);
    EXPECT_TRUE(boites.requests().empty());
}

// A studio sends a bank change and, at once, an order for a cart: the order acts on the bank the
// change brings, never on the one it leaves (the change runs from the event loop).
TEST_F(ReseauTest, Bank_AnOrderSentRightAfterAChangeActsOnTheNewBank)
{
    BoxScript boites;
    const int16_t cible = NoBanqueCourante == 1 ? 2 : 1;
    ASSERT_TRUE(chargerMur(0, 5000));
    recevoir(QStringLiteral("<Do:Change><Bank:%1><Cart:A1>").arg(cible + 1), 1);
    recevoir(QStringLiteral("<Do:Play><Cart:A1>"), 2);
    pomper();
    EXPECT_EQ(NoBanqueCourante, cible) << "the old bank's A1 played first, and held the change";
    EXPECT_EQ(compterTraces(QStringLiteral("Changement de banque impossible")), 0);
    EXPECT_TRUE(boites.requests().empty());
    arreter(0);
}

TEST_F(ReseauTest, Bank_NoBoxFromTheNetworkAndNoPasswordPrompt)
{
    BoxScript boites;
    const int16_t avant = NoBanqueCourante;
    const int16_t cible = avant == 1 ? 2 : 1;
    // A cart plays: the bank change is refused by its box, which becomes a trace line.
    ASSERT_TRUE(chargerMur(0, 5000));
    demarrer(0);
    recevoir(QStringLiteral("<Do:Change><Bank:%1><Cart:A1>").arg(cible + 1));
    pomper();
    EXPECT_EQ(NoBanqueCourante, avant);
    EXPECT_EQ(compterTraces(QStringLiteral("Warning: UDP: Message box not shown during a network order: "
                                           "Changement de banque impossible")),
              1);
    arreter(0);
    // A protected bank is refused without asking its password.
    QLineEdit* pw = FrmSetup::instance()->TexteBanquePW[static_cast<size_t>(cible)];
    pw->setText(FrmSetup::EncodePw(QStringLiteral("secret")));
    horloge_ += 1000;
    recevoir(QStringLiteral("<Do:Change><Bank:%1><Cart:A1>").arg(cible + 1));
    pomper();
    pw->clear();
    EXPECT_EQ(NoBanqueCourante, avant);
    EXPECT_EQ(compterTraces(QStringLiteral("is protected by a password |Refused")), 1);
    EXPECT_TRUE(boites.requests().empty());
}

// ---- Keyboard, web streams, network commands, GPIO bits ----------------------------------------

TEST_F(ReseauTest, Keyboard_ReachesTheShortcutsWithItsMaskAndIsNeverMirrored)
{
    FrmSetup* s = FrmSetup::instance();
    reseau::Pair pair;
    sortie(3, QStringLiteral("127.0.0.2"), QString::number(pair.port()));
    ASSERT_TRUE(chargerMur(0, 5000));
    PbBCtrl = false;
    PbBAlt = false;
    PbBShift = true;
    // Ctrl+Alt+A is cart A1's shortcut in the default table.
    recevoir(QStringLiteral("<Info:Keyboard><Keys:110065>"));
    pomper();
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: Info: 'Keyboard' Keys: 110065")), 1);
    EXPECT_FALSE(PbBCtrl);
    EXPECT_FALSE(PbBAlt);
    EXPECT_TRUE(PbBShift);
    // An unmatched Ctrl combination is not sent back on line 3.
    horloge_ += 1000;
    s->TexteUDPDonneeEnvoyees[3]->clear();
    recevoir(QStringLiteral("<Info:Keyboard><Keys:100082>"));
    recevoir(QStringLiteral("<Info:Keyboard><Keys: >"));
    pomper();
    EXPECT_TRUE(s->TexteUDPDonneeEnvoyees[3]->text().isEmpty());
    // (Only A1's own play command goes out on line 3.)
    ASSERT_TRUE(pair.attendreRecus(1));
    EXPECT_EQ(pair.recus(), QStringList{QStringLiteral("<Do:Play><Cart:A1>")});
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: Info: 'Keyboard'")), 2);
    arreter(0);
}

TEST_F(ReseauTest, Web_ShowsTheWindowAndStartsOnlyAPresetStream)
{
    struct Cas {
        const char* trame;
        QStringList traces;
    };
    // No address is set: the network's order gets a warning line, never a box that would hold it.
    const Cas cas[] = {
        {"<Do:Play><Cart:Web><Flux:1>",
         {"UDP: CodeCartouche: WEB NoFlux: 0", "UDP: Web Play: Start",
          "FrmWebRadio:CommandStream_Click: Aucune adresse paramétrée", "UDP: Web Play: End"}},
        {"<Do:Play><Cart:web>", {"UDP: CodeCartouche: WEB NoFlux: -1"}},
        {"<Do:Play><Cart:Web><Flux:9>",
         {"UDP: CodeCartouche: WEB NoFlux: 8", "UDP: Web Play: No preset stream 9"}},
        {"<Do:Play><Cart:Web><Flux:40000>", {"UDP: CodeCartouche: WEB NoFlux: -1"}},
        {"<Do:Stop><Cart:Web><Flux:3>",
         {"UDP: CodeCartouche: WEB NoFlux: 2", "UDP: Web Stop: Start", "UDP: Web Stop: End"}},
    };
    FrmSetup::instance()->TexteStreamAdresse[0]->clear();
    BoxScript boites;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.trame);
        effacerTraces();
        horloge_ += 1000;
        recevoir(QString::fromUtf8(c.trame));
        QStringList lignes;
        for (const QString& t : traces())
            if (t.contains(QStringLiteral("UDP: CodeCartouche")) || t.contains(QStringLiteral("UDP: Web")) ||
                t.contains(QStringLiteral("FrmWebRadio:")))
                lignes << t.mid(t.indexOf(t.contains(QStringLiteral("FrmWebRadio:")) ? QStringLiteral("FrmWebRadio")
                                                                                     : QStringLiteral("UDP:")))
                              .section(QStringLiteral(" |"), 0, 0);
        EXPECT_EQ(lignes, c.traces);
        ASSERT_TRUE(FrmWebRadios::Charge());
        EXPECT_TRUE(FrmWebRadios::instance()->isVisible());
    }
    EXPECT_TRUE(boites.requests().empty());
}

TEST_F(ReseauTest, NetworkCommand_TracedWhileItsWindowIsClosed)
{
    PbBFrmCommandesReseauOuverte = false;
    recevoir(QStringLiteral("<CartMsg:B4>"));
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: FrmCommandesReseau not loaded")), 1);
}

TEST_F(ReseauTest, Gpio_BitsOnlyWhileTheBridgeIsInUseAndFromItsAddress)
{
    FrmSetup* s = FrmSetup::instance();
    for (VbCheckBox* b : s->ChckBoxP8R8In)
        b->setValue(1);
    for (VbCheckBox* b : s->ChckBoxP8R8Out)
        b->setValue(0);
    ASSERT_TRUE(chargerMur(0, 5000));
    // Bridge not in use: the bits are absent and the cart order of the same message is carried out.
    recevoir(QStringLiteral("<CorvaneP8R8In:0000000000000001><Do:Play><Cart:A1>"));
    pomper();
    EXPECT_EQ(compterTraces(QStringLiteral("Warning: UDP: CorvaneP8R8In ignored")), 1);
    EXPECT_EQ(s->ChckBoxP8R8In[0]->Value(), 1);
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    arreter(0);

    s->CheckUseCorvaneP8R8->setValue(1);
    horloge_ += 1000;
    recevoir(QStringLiteral("<CorvaneP8R8In:0000000000000001><Do:Play><Cart:A1>"));
    pomper();
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(s->ChckBoxP8R8In[static_cast<size_t>(k)]->Value(), 0) << k;
    EXPECT_EQ(s->ChckBoxP8R8In[15]->Value(), 1);
    EXPECT_EQ(statut(0), QStringLiteral("1"));  // the bits were the action
    // Outputs first; 20 characters change bits 0..15 only.
    recevoir(QStringLiteral("<CorvaneP8R8Out:1x1 00000000000001111><CorvaneP8R8In:1111111111111111>"));
    EXPECT_EQ(s->ChckBoxP8R8Out[0]->Value(), 1);
    EXPECT_EQ(s->ChckBoxP8R8Out[1]->Value(), 0);
    EXPECT_EQ(s->ChckBoxP8R8Out[2]->Value(), 1);
    EXPECT_EQ(s->ChckBoxP8R8Out[15]->Value(), 0);
    EXPECT_EQ(s->ChckBoxP8R8In[0]->Value(), 0);
    for (VbCheckBox* b : s->ChckBoxP8R8Out)
        b->setValue(0);
}

TEST_F(ReseauTest, SongChanged_ReloadsTheLoadedCartsOfThatSongOnly)
{
    BoxScript boites;
    const QString id = QStringLiteral("00001234");
    ASSERT_TRUE(chargerMur(0, 5000, id));
    ASSERT_TRUE(chargerMur(1, 5000, id));
    ASSERT_TRUE(chargerMur(2, 5000, QStringLiteral("00004321")));
    ASSERT_TRUE(chargerMur(3, 5000));  // a sound file: blank song id
    demarrer(1);
    recevoir(QStringLiteral("<Info:Changed>"));
    recevoir(QStringLiteral("<Info:Changed><Song:        >"));
    pomper();
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_EQ(statut(3), QStringLiteral("1"));
    recevoir(QStringLiteral("<Info:changed><Song:00001234>"));
    pomper();
    // Cart 0 was emptied to be filled again from the database (there is none here: it stays empty).
    EXPECT_EQ(statut(0).isEmpty() ? QStringLiteral("0") : statut(0), QStringLiteral("0"));
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    EXPECT_EQ(statut(2), QStringLiteral("1"));
    EXPECT_EQ(statut(3), QStringLiteral("1"));
    EXPECT_TRUE(boites.requests().empty());
    arreter(1);
}
