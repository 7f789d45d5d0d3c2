// The keyboard dispatcher: cart shortcuts of the default table (start, stop, resume), network
// command shortcuts, the keyboard mirror, the text-box rule, the menu keys of the other windows,
// keys from the network kept away from the window commands, the wall's key preview, and keys
// typed into the options window, which fire their shortcut and still reach the text box.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "MurFixture.h"
#include "network/FrmCommandesReseau.h"

namespace {

// One key press handed to the dispatcher as a window's key-down handler (or the network) does.
bool presser(int k, int masque, QWidget* fenetre, bool depuisReseau = false)
{
    int16_t code = static_cast<int16_t>(k);
    bool utilisee = false;
    bool reseau = depuisReseau;
    Frm_Main::instance()->GestionClavier(code, static_cast<int16_t>(masque), utilisee, fenetre,
                                         QStringLiteral("Test:Form_KeyDown"), reseau);
    return utilisee;
}

constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

// The trace of network command n's launch: every command is set to send "CMn" by UDP to the
// loopback address, which the sender refuses with a trace of its own.
QString lancee(int n)
{
    return QStringLiteral("Txt Data not sent: CM%1 to").arg(n);
}

void preparerCommandes()
{
    FrmCommandesReseau::instance();
    for (int n = 0; n < 40; ++n) {
        TypeCommandeReseau& cm = TabCM[static_cast<size_t>(n)];
        cm = TypeCommandeReseau();
        cm.Actif = true;
        cm.TypeEnvoi = 0;
        cm.Message = QStringLiteral("CM%1").arg(n);
        cm.Destinations[0] = {QStringLiteral("127.0.0.1"), QStringLiteral("5999")};
    }
}

}  // namespace

class ClavierTest : public MurTest {
protected:
    void SetUp() override
    {
        MurTest::SetUp();
        PbBQuitterDemande = false;
        FrmSetup* s = FrmSetup::instance();
        s->hide();
        s->CheckReseauOut[3]->setValue(0);
        s->TexteUDPIPCible[3]->setText(QStringLiteral("127.0.0.2"));
        s->TexteUDPPortCible[3]->setText(QStringLiteral("5999"));
        s->TexteUDPDonneeEnvoyees[3]->clear();
        Environnement_KX = false;
        preparerCommandes();
        autre_ = new QWidget();
        autre_->setObjectName(QStringLiteral("AutreFenetre"));
        auto* disposition = new QVBoxLayout(autre_);
        zone_ = new QLineEdit(autre_);
        disposition->addWidget(zone_);
    }

    void TearDown() override
    {
        FrmSetup* s = FrmSetup::instance();
        // The shortcut entries a test changed go back to the default table.
        const std::vector<int> modifiees = entreesModifiees_;
        for (int i : modifiees) {
            if (i < 24)
                entree(i, 1, 1, 0, i);
            else
                entree(i, 1, 0, 1, i - 24 < 26 ? i - 24 : -1);
        }
        s->CheckReseauOut[3]->setValue(0);
        s->hide();
        delete autre_;
        MurTest::TearDown();
    }

    void entree(int i, int ctrl, int alt, int shift, int indexListe)
    {
        FrmSetup* s = FrmSetup::instance();
        const auto e = static_cast<size_t>(i);
        s->CheckCtrl[e]->setValue(ctrl);
        s->CheckAlt[e]->setValue(alt);
        s->CheckShift[e]->setValue(shift);
        s->ComboClavier[e]->setListIndex(indexListe);
        entreesModifiees_.push_back(i);
    }

    // Shows the other window with the text box focused and waits until it is the active window.
    bool activerAutre()
    {
        autre_->show();
        autre_->activateWindow();
        zone_->setFocus();
        for (int i = 0; i < 200 && (QApplication::activeWindow() != autre_ || autre_->focusWidget() != zone_);
             ++i)
            pomper();
        return QApplication::activeWindow() == autre_ && autre_->focusWidget() == zone_;
    }

    QWidget* autre_ = nullptr;
    QLineEdit* zone_ = nullptr;
    std::vector<int> entreesModifiees_;
};

TEST_F(ClavierTest, DefaultTable_CtrlAltBStartsStopsAndStartsA2AndResumesItWhenPaused)
{
    ASSERT_TRUE(chargerMur(1, 5000));
    ASSERT_EQ(statut(1), QStringLiteral("1"));
    Frm_Main* m = mur();

    EXPECT_TRUE(presser('B', kCtrl | kAlt, m));
    pomper();
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    EXPECT_TRUE(m->SftButtonPlay[1]->isChecked());

    EXPECT_TRUE(presser('B', kCtrl | kAlt, m));
    avancer(300);
    EXPECT_EQ(statut(1), QStringLiteral("1"));
    EXPECT_EQ(compterTraces(QStringLiteral("Appel: SftButtonStop_Click: Frm_Main:GestionClavier")), 1);

    EXPECT_TRUE(presser('B', kCtrl | kAlt, m));
    pomper();
    EXPECT_EQ(statut(1), QStringLiteral("3"));

    // Paused from its Pause button: the key resumes it.
    m->Btn_Pause_Click(1);
    pomper();
    ASSERT_TRUE(m->SftButtonPause[1]->isChecked());
    EXPECT_TRUE(presser('B', kCtrl | kAlt, m));
    pomper();
    EXPECT_FALSE(m->SftButtonPause[1]->isChecked());
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    const int32_t avant = position(1);
    avancer(200);
    EXPECT_GT(position(1), avant);

    // The same combination with Shift too is another combination: nothing.
    effacerTraces();
    EXPECT_FALSE(presser('B', kCtrl | kAlt | kShift, m));
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    arreter(1);
}

TEST_F(ClavierTest, CartKeyOnAnEmptyCartIsUsedAndDoesNothing)
{
    FrmSetup::instance()->CheckReseauOut[3]->setValue(1);
    mur()->SftButtonPlay[2]->setEnabled(false);
    EXPECT_TRUE(presser('C', kCtrl | kAlt, mur()));
    EXPECT_FALSE(mur()->SftButtonPlay[2]->isChecked());
    // Used by the table: not mirrored.
    EXPECT_TRUE(FrmSetup::instance()->TexteUDPDonneeEnvoyees[3]->text().isEmpty());
}

TEST_F(ClavierTest, CtrlShiftLettersLaunchTheNetworkCommands)
{
    EXPECT_TRUE(presser('A', kCtrl | kShift, mur()));
    EXPECT_EQ(compterTraces(lancee(0)), 1);
    EXPECT_TRUE(presser('Z', kCtrl | kShift, mur()));
    EXPECT_EQ(compterTraces(lancee(25)), 1);
    // A network command given a cart's combination: the cart (lower entry) wins.
    entree(30, 1, 1, 0, 0);
    ASSERT_TRUE(chargerMur(0, 5000));
    EXPECT_TRUE(presser('A', kCtrl | kAlt, mur()));
    pomper();
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_EQ(compterTraces(lancee(6)), 0);
    arreter(0);
}

TEST_F(ClavierTest, Mirror_SendsUnmatchedCtrlAndAltCombinationsOnly)
{
    FrmSetup* s = FrmSetup::instance();
    struct Cas {
        const char* nom;
        int k;
        int masque;
        bool reseau;
        bool miroir;
        const char* texte;  // expected data box 3
    };
    const Cas cas[] = {
        {"Alt+F12", 123, kAlt, false, true, "<Info:Keyboard><Keys:010123>"},
        {"Ctrl+Alt+Z", 'Z', kCtrl | kAlt, false, true, "<Info:Keyboard><Keys:110090>"},
        {"Ctrl+Shift+Escape", 27, kCtrl | kShift, false, true, "<Info:Keyboard><Keys:101027>"},
        {"Shift alone", 116, kShift, false, false, ""},
        {"no modifier", 'Z', 0, false, false, ""},
        {"from the network", 'Z', kCtrl | kAlt, true, false, ""},
        {"matched a network command", 'A', kCtrl | kShift, false, false, ""},
    };
    s->CheckReseauOut[3]->setValue(1);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        s->TexteUDPDonneeEnvoyees[3]->clear();
        effacerTraces();
        const bool utilisee = presser(c.k, c.masque, mur(), c.reseau);
        EXPECT_EQ(s->TexteUDPDonneeEnvoyees[3]->text(), QString::fromUtf8(c.texte));
        EXPECT_EQ(compterTraces(QStringLiteral("UDP: Data sent: <Info:Keyboard>")), c.miroir ? 1 : 0);
        if (c.miroir) {
            EXPECT_TRUE(utilisee);
        }
    }

    // Mirroring off: an unmatched combination has no effect at all.
    s->CheckReseauOut[3]->setValue(0);
    s->TexteUDPDonneeEnvoyees[3]->clear();
    EXPECT_FALSE(presser('Z', kCtrl | kAlt, mur()));
    EXPECT_TRUE(s->TexteUDPDonneeEnvoyees[3]->text().isEmpty());
}

TEST_F(ClavierTest, TextBox_KeepsTypingKeysButNotTheOthers)
{
    ASSERT_TRUE(activerAutre());
    // Network commands 0..3 given keys that a text box may want.
    entree(24, 0, 0, 0, 0);   // A
    entree(25, 0, 0, 0, 30);  // F5
    entree(26, 0, 0, 0, 37);  // F12
    entree(27, 0, 0, 1, 0);   // Shift+A
    entree(28, 1, 0, 0, 0);   // Ctrl+A
    struct Cas {
        const char* nom;
        int k;
        int masque;
        int commande;  // -1: left to the text box
    };
    const Cas cas[] = {
        {"A", 'A', 0, -1},           {"F5", 116, 0, -1},        {"F12", 123, 0, 2},
        {"Shift+A", 'A', kShift, 3}, {"Ctrl+A", 'A', kCtrl, 4},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        effacerTraces();
        const bool utilisee = presser(c.k, c.masque, autre_);
        EXPECT_EQ(utilisee, c.commande >= 0);
        EXPECT_EQ(compterTraces(QStringLiteral("Txt Data not sent: CM")), c.commande >= 0 ? 1 : 0);
        if (c.commande >= 0) {
            EXPECT_EQ(compterTraces(lancee(c.commande)), 1);
        }
    }

    // Escape is no typing key: it goes on and, with Ctrl held, is mirrored.
    FrmSetup::instance()->CheckReseauOut[3]->setValue(1);
    EXPECT_TRUE(presser(27, kCtrl, autre_));
    EXPECT_EQ(FrmSetup::instance()->TexteUDPDonneeEnvoyees[3]->text(),
              QStringLiteral("<Info:Keyboard><Keys:100027>"));

    // The dispatcher never takes the key from the text box: a real key event still types.
    zone_->clear();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    QApplication::sendEvent(zone_, &a);
    EXPECT_EQ(zone_->text(), QStringLiteral("A"));
}

TEST_F(ClavierTest, SpaceIsIgnoredOnTheWallOnly)
{
    FrmSetup::instance()->CheckReseauOut[3]->setValue(1);
    FrmSetup::instance()->TexteUDPDonneeEnvoyees[3]->clear();
    // On the wall: no entry, no mirror, whatever the modifiers.
    EXPECT_FALSE(presser(32, kCtrl, mur()));
    EXPECT_TRUE(FrmSetup::instance()->TexteUDPDonneeEnvoyees[3]->text().isEmpty());
    // In another window it goes on (here to the mirror).
    autre_->show();
    zone_->clearFocus();
    EXPECT_TRUE(presser(32, kCtrl, autre_));
    EXPECT_EQ(FrmSetup::instance()->TexteUDPDonneeEnvoyees[3]->text(),
              QStringLiteral("<Info:Keyboard><Keys:100032>"));
}

TEST_F(ClavierTest, MenuKeysOfOtherWindowsRunTheMenuCommands_NetworkKeysNever)
{
    BoxScript boites;
    FrmSetup* s = FrmSetup::instance();
    ASSERT_TRUE(activerAutre());

    // Ctrl+O shows the options window, a second time hides it.
    EXPECT_TRUE(presser('O', kCtrl, autre_));
    EXPECT_TRUE(s->isVisible());
    ASSERT_TRUE(activerAutre());
    EXPECT_TRUE(presser('O', kCtrl, autre_));
    EXPECT_FALSE(s->isVisible());

    // Ctrl+R outside suite mode: the warning, nothing opened.
    EXPECT_TRUE(presser('R', kCtrl, autre_));
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(
        boites.requests()[0].prompt,
        QStringLiteral("Vous ne pouvez accéder à cette partie car Veltaro n'est pas installé sur ce poste"));

    // Ctrl+Q asks the quit question; No leaves the program running.
    boites.clear();
    boites.answer(Vb::vbNo);
    EXPECT_TRUE(presser('Q', kCtrl, autre_));
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Voulez-vous quitter le programme ?"));
    EXPECT_FALSE(PbBQuitterDemande);
    EXPECT_FALSE(PbBQuitterApplication);

    // The same keys from the network reach only the shortcut table: no question, no window.
    boites.clear();
    for (int k : {'Q', 'O', 'R', 'P'})
        EXPECT_FALSE(presser(k, kCtrl, autre_, true));
    EXPECT_TRUE(boites.requests().empty());
    EXPECT_FALSE(s->isVisible());
    EXPECT_FALSE(PbBQuitterDemande);

    // Ctrl+Shift+Q is no menu key: it is looked up (network command 16).
    EXPECT_TRUE(presser('Q', kCtrl | kShift, autre_));
    EXPECT_EQ(compterTraces(lancee(16)), 1);
    EXPECT_TRUE(boites.requests().empty());
}

TEST_F(ClavierTest, NothingDuringShutdownAndModifierKeysAloneChangeNothing)
{
    ASSERT_TRUE(chargerMur(1, 5000));
    PbBCtrl = false;
    EXPECT_FALSE(presser(17, kCtrl, mur()));
    EXPECT_FALSE(PbBCtrl);
    PbBQuitterApplication = true;
    EXPECT_FALSE(presser('B', kCtrl | kAlt, mur()));
    PbBQuitterApplication = false;
    EXPECT_EQ(statut(1), QStringLiteral("1"));
    EXPECT_FALSE(PbBCtrl);
}

TEST_F(ClavierTest, KeyPreview_WallKeysReachTheDispatcherAndModifierKeysAreRecorded)
{
    ASSERT_TRUE(chargerMur(1, 5000));
    Frm_Main* m = mur();
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(m, &b);
    pomper();
    EXPECT_EQ(statut(1), QStringLiteral("3"));

    // Ctrl held alone counts for a Ctrl-click; its release clears it (whichever way the desktop
    // reports the key's own modifier).
    PbBCtrl = false;
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(m, &ctrl);
    EXPECT_TRUE(PbBCtrl);
    QKeyEvent lacher(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(m, &lacher);
    EXPECT_FALSE(PbBCtrl);

    // AltGr is neither Ctrl nor Alt: AltGr+B is not Ctrl+Alt+B.
    QKeyEvent altgr(QEvent::KeyPress, Qt::Key_B, Qt::GroupSwitchModifier);
    QApplication::sendEvent(m, &altgr);
    pomper();
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    EXPECT_FALSE(PbBCtrl);
    EXPECT_FALSE(PbBAlt);
    arreter(1);
}

TEST_F(ClavierTest, OptionsWindow_ForwardsAKeyPressOnce)
{
    ASSERT_TRUE(chargerMur(1, 5000));
    FrmSetup* s = FrmSetup::instance();
    s->show();
    s->activateWindow();
    s->CommandSave->setFocus();
    for (int i = 0; i < 200 && QApplication::focusWidget() != s->CommandSave; ++i)
        pomper();
    ASSERT_EQ(QApplication::focusWidget(), s->CommandSave);
    // The button does not want the key, which travels up to the window: one start, not a start
    // and a stop.
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(s->CommandSave, &b);
    pomper();
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    EXPECT_EQ(compterTraces(QStringLiteral("Appel: SftButtonStop_Click: Frm_Main:GestionClavier")), 0);
    arreter(1);
}

TEST_F(ClavierTest, OptionsWindow_AShortcutTypedIntoABankNameFiresAndIsTyped)
{
    ASSERT_TRUE(chargerMur(0, 5000));
    entree(0, 0, 0, 1, 0);   // A1: Shift+A
    entree(1, 0, 0, 0, 37);  // A2: F12, which a text box does not want
    ASSERT_TRUE(chargerMur(1, 5000));
    FrmSetup* s = FrmSetup::instance();
    QLineEdit* nom = s->TexteBanque[3];
    const QString avant = nom->text();
    s->show();
    for (int i = 0; i < s->SftTabsSetup->count(); ++i)
        if (s->SftTabsSetup->widget(i)->isAncestorOf(nom))
            s->SftTabsSetup->setCurrentIndex(i);
    // From another window, as a user comes to the options window (the offscreen platform does
    // not activate again a window it still holds as the focused one).
    ASSERT_TRUE(activerAutre());
    s->activateWindow();
    nom->setFocus();
    for (int i = 0; i < 200 && QApplication::focusWidget() != nom; ++i)
        pomper();
    ASSERT_EQ(QApplication::focusWidget(), nom);
    nom->clear();

    QTest::keyClick(nom, 'A', Qt::ShiftModifier);
    pomper();
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_EQ(nom->text(), QStringLiteral("A"));
    // A key the box leaves to its window fires once: a start, not a start and a stop.
    QTest::keyClick(nom, Qt::Key_F12);
    pomper();
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    EXPECT_EQ(compterTraces(QStringLiteral("Appel: SftButtonStop_Click: Frm_Main:GestionClavier")), 0);

    nom->setText(avant);
    PbBSetupModifie = false;
    arreter(0);
    arreter(1);
}
