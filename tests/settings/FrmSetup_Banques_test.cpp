// Bank names and passwords: the names in the bank menu, the stored hash of a password (never the
// password itself), the Windows stations' stored form (kept, locked, replaceable), and every path
// of the password dialogue.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SetupFixture.h"

namespace {

// Keeps the load off its first-start path, which would choose the columns and write to the file.
const QStringList kDejaDemarre = {QStringLiteral("[Start]"), QStringLiteral("Largeur=1")};

// These prompts are compared character for character with those of the dialogue, so any change of
// wording has to be made in both places.
const QString kActuel =
    QStringLiteral("Saisissez le mot de passe actuel pour modifier la mot de passe de cette banque");
const QString kNouveau = QStringLiteral(
    "Saisissez le nouveau mot de passe\r\nCe mot de passe sera demandé pour accéder à la banque\r\n\r\n"
    "Mémorisez le correctement");
const QString kConfirmation = QStringLiteral("Confirmez votre saisie");

}  // namespace

// Arrays count from 0 and the keys and labels from 1: Banque_02 is menu entry 1, and
// TexteBanque[4] belongs to the bank labelled 05. Typing in the box renames the menu entry at
// once, before any save.
TEST_F(SetupTest, BankNames_DefaultsAndTheBankMenu)
{
    ecrireFichier(kDejaDemarre +
                  QStringList{QStringLiteral("[Banques]"), QStringLiteral("Banque_02=Journal")});
    FrmSetup* setup = charger();
    EXPECT_EQ(setup->LabelBanque[4]->text(), QStringLiteral("05"));
    EXPECT_EQ(setup->TexteBanque[4]->text(), QStringLiteral("Banque n° 05"));
    EXPECT_EQ(Frm_Main::instance()->MnuBanqueLoad[1]->text(), QStringLiteral("Journal"));
    setup->TexteBanque[4]->setText(QStringLiteral("Sport"));
    EXPECT_EQ(Frm_Main::instance()->MnuBanqueLoad[4]->text(), QStringLiteral("Sport"));
    EXPECT_TRUE(PbBSetupModifie);
}

// Encoding trims the password and cuts it to 10 characters, but the comparison takes the typed
// text as it is. That is why "  secret  " fails against its own code while "secret" passes.
TEST_F(SetupTest, PasswordHash_FixedWidthSaltedAndCheckedOnItsEffectiveText)
{
    const QString code = FrmSetup::EncodePw(QStringLiteral("  secret  "));
    EXPECT_EQ(code.size(), FrmSetup::kMotDePasseLongueurCode);
    EXPECT_TRUE(FrmSetup::EstUnCodePw(code));
    EXPECT_FALSE(code.contains(QStringLiteral("secret")));
    // A new salt every time: the same password never gives the same text.
    EXPECT_NE(FrmSetup::EncodePw(QStringLiteral("secret")), FrmSetup::EncodePw(QStringLiteral("secret")));
    struct Case {
        QString saisie;
        bool correct;
    };
    const Case cas[] = {
        {QStringLiteral("secret"), true},
        {QStringLiteral("  secret  "), false},  // the blanks around it are not part of it
        {QStringLiteral("Secret"), false},
        {QString(), false},
    };
    for (const Case& c : cas)
        EXPECT_EQ(FrmSetup::ComparePw(code, c.saisie), c.correct) << c.saisie.toStdString();
    // Up to 10 characters: a longer password is its first 10.
    const QString long11 = FrmSetup::EncodePw(QStringLiteral("abcdefghijk"));
    EXPECT_TRUE(FrmSetup::ComparePw(long11, QStringLiteral("abcdefghij")));
    EXPECT_FALSE(FrmSetup::ComparePw(long11, QStringLiteral("abcdefghijk")));
    // A password of blanks encodes to the empty text, which is how a bank without a password is
    // stored.
    EXPECT_EQ(FrmSetup::EncodePw(QStringLiteral("   ")), QString());
    // Not a form of ours: never a match.
    EXPECT_FALSE(FrmSetup::EstUnCodePw(code.left(100)));
    // A password stored in clear matches nothing, not even itself, because the stored text must
    // first have the form of a code.
    EXPECT_FALSE(FrmSetup::ComparePw(QStringLiteral("secret"), QStringLiteral("secret")));
}

// Follows three stored texts through load, menu, save and replacement: a code of ours, a foreign
// form that cannot be checked, and blanks only.
TEST_F(SetupTest, StoredPasswords_OursChecked_TheWindowsFormKeptLockedAndReplaceable)
{
    const QString code = FrmSetup::EncodePw(QStringLiteral("matin"));
    // A password as a Windows station stores it: 200 characters of its scramble, a blank among
    // them at its start (which a read of the file drops).
    QString windows = QStringLiteral(" ");
    // Gives characters from '!' (33) to 'z' (122) and no further blank: i = 1 gives 33 + 37 = 70,
    // 'F', and i = 3 gives 33 + 111 % 90 = 54, '6'. As 37 and 90 share no factor, all 90
    // characters turn up, the quote, the equals sign and the semicolon included.
    for (int i = 1; i < 200; ++i)
        windows += QChar(u'!' + (i * 37) % 90);
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[Banques]"), QStringLiteral("PW_01=") + code,
                                             QStringLiteral("PW_02=") + windows,
                                             QStringLiteral("PW_03=   ")});
    FrmSetup* setup = charger();
    EXPECT_TRUE(setup->MotDePasseBanqueCorrect(0, QStringLiteral("matin")));
    EXPECT_FALSE(setup->MotDePasseBanqueCorrect(0, QStringLiteral("soir")));
    // A key of blanks counts as no password, so any text opens the bank.
    EXPECT_TRUE(setup->MotDePasseBanqueCorrect(2, QStringLiteral("n'importe")));
    EXPECT_EQ(compterTraces(QStringLiteral(
                  "Warning: Bank 02: the stored password is in a form this station cannot read: the bank "
                  "stays locked")),
              1);
    // The warning must not give away the stored text, so a piece of it taken after the leading
    // blank is looked for in the trace.
    EXPECT_EQ(compterTraces(windows.mid(1, 6)), 0);

    // The bank menu asks for the password of bank 2 and refuses whatever is typed, saying why.
    Frm_Main* mur = Frm_Main::instance();
    // The current bank is global. Starting from 0 makes a switch to bank 2, index 1, visible in
    // the checks below.
    NoBanqueCourante = 0;
    const QString refus = QStringLiteral(
        "Mot de passe incorrect.\r\n\r\nLe mot de passe de cette banque a été défini sous une forme que ce "
        "poste ne sait pas lire.\r\nDonnez-lui un nouveau mot de passe dans les options (onglet Banques, "
        "bouton \"Mot de passe...\").");
    {
        BoxScript boites;
        boites.answerInput(QStringLiteral("matin"));
        mur->MnuBanqueLoad[1]->trigger();
        // Two boxes: the request for the password, then the refusal with its longer explanation.
        ASSERT_EQ(boites.requests().size(), 2u);
        EXPECT_EQ(boites.requests()[0].prompt,
                  QStringLiteral("Saisissez le mot de passe pour accéder à cette banque"));
        EXPECT_EQ(boites.requests()[1].prompt, refus);
        EXPECT_EQ(NoBanqueCourante, 0);
    }
    // Saved as it came, to the byte.
    QTest::mouseClick(setup->CommandSave, Qt::LeftButton);
    // The raw file is searched because a read through the settings would drop the leading blank,
    // and that blank is part of what must survive.
    EXPECT_TRUE(lireFichier().contains(QStringLiteral("PW_02=") + windows));
    EXPECT_EQ(cle(QStringLiteral("Banques"), QStringLiteral("PW_01")).size(), code.size());
    EXPECT_EQ(cle(QStringLiteral("Banques"), QStringLiteral("PW_03")), QString());

    // The password button of bank 2 offers a new password in its place.
    {
        BoxScript boites;
        // The answers are queued in the order the boxes will open: the offer, the new password,
        // its confirmation. The current password is not asked for, since nothing typed could be
        // checked against it.
        boites.answer(Vb::vbYes);
        boites.answerInput(QStringLiteral("neuf"));
        boites.answerInput(QStringLiteral("neuf"));
        QTest::mouseClick(setup->CommandBanquePW[1], Qt::LeftButton);
        ASSERT_EQ(boites.requests().size(), 3u);
        EXPECT_EQ(
            boites.requests()[0].prompt,
            QStringLiteral("Le mot de passe de cette banque a été défini sous une forme que ce poste ne "
                           "sait pas lire.\r\n\r\nVoulez-vous donner un nouveau mot de passe à cette "
                           "banque ?"));
        EXPECT_EQ(boites.requests()[1].prompt, kNouveau);
        EXPECT_EQ(boites.requests()[2].prompt, kConfirmation);
    }
    {
        BoxScript boites;
        // The new password already opens the bank although it has not been saved yet, and no
        // refusal follows, hence the single box.
        boites.answerInput(QStringLiteral("neuf"));
        mur->MnuBanqueLoad[1]->trigger();
        EXPECT_EQ(boites.requests().size(), 1u);
        EXPECT_EQ(NoBanqueCourante, 1);
    }
    QTest::mouseClick(setup->CommandSave, Qt::LeftButton);
    EXPECT_TRUE(
        FrmSetup::ComparePw(cle(QStringLiteral("Banques"), QStringLiteral("PW_02")), QStringLiteral("neuf")));
    // Declining the offer keeps the stored form.
    setup->TexteBanquePW[3]->setText(windows.trimmed());
    BoxScript boites;
    // After a No, neither of the password boxes opens and the text stays as it was.
    boites.answer(Vb::vbNo);
    QTest::mouseClick(setup->CommandBanquePW[3], Qt::LeftButton);
    EXPECT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(setup->TexteBanquePW[3]->text(), windows.trimmed());
    // Puts the global bank number back to 0 for the tests that follow.
    NoBanqueCourante = 0;
}

// Each case scripts the answers, runs the dialogue once on the same bank and compares the prompts
// shown, in order, with the password left behind.
TEST_F(SetupTest, PasswordDialogue_EveryPath)
{
    struct Reponse {
        bool saisie;  // an input box (else a message box)
        QString texte;
        // For an input box, 1 is OK and 2 is Cancel. For a message box it is the button of the
        // answer.
        int bouton;
    };
    struct Case {
        const char* nom;
        QString motDePasse;  // of the bank before; empty: none
        std::vector<Reponse> reponses;
        QStringList questions;  // prompts asked, in order
        // The password itself is listed and not its code, because the salt makes each code
        // different.
        QString nouveau;        // password afterwards ("" none, "=" unchanged)
    };
    const QString incorrect = QStringLiteral("Mot de passe incorrect.");
    const QString erreur =
        QStringLiteral("Erreur de mot de passe: confirmation différente du mot de passe saisi");
    const QString retirer = QStringLiteral("Voulez-vous ne plus mettre de mot de passe à cette banque ?");
    // An empty confirmation depends on the bank: without a password the dialogue just ends, with
    // one it asks whether to remove it, after OK as after Cancel. A lone star, once trimmed, means
    // no password. In "confirmed without the blank", " nuit" and "nuit" agree because both are
    // trimmed before they are compared.
    const Case cas[] = {
        {"set", QString(), {{true, "jingle", 1}, {true, "jingle", 1}}, {kNouveau, kConfirmation}, "jingle"},
        {"blank new", QString(), {{true, "  ", 1}}, {kNouveau}, ""},
        {"confirmation differs",
         QString(),
         {{true, "abc", 1}, {true, "abd", 1}},
         {kNouveau, kConfirmation, erreur},
         ""},
        {"star", QString(), {{true, " * ", 1}, {true, "*", 1}}, {kNouveau, kConfirmation}, ""},
        {"no password, empty confirmation",
         QString(),
         {{true, "abc", 1}, {true, "", 1}},
         {kNouveau, kConfirmation},
         ""},
        {"confirmed without the blank",
         QString(),
         {{true, " nuit", 1}, {true, "nuit", 1}},
         {kNouveau, kConfirmation},
         "nuit"},
        {"wrong current", "matin", {{true, "soir", 1}}, {kActuel, incorrect}, "="},
        {"current cancelled", "matin", {{true, "", 2}}, {kActuel}, "="},
        {"change",
         "matin",
         {{true, "matin", 1}, {true, "soir", 1}, {true, "soir", 1}},
         {kActuel, kNouveau, kConfirmation},
         "soir"},
        {"remove",
         "matin",
         {{true, "matin", 1}, {true, "x", 1}, {true, "", 2}, {false, "", Vb::vbYes}},
         {kActuel, kNouveau, kConfirmation, retirer},
         ""},
        {"keep",
         "matin",
         {{true, "matin", 1}, {true, "x", 1}, {true, "", 1}, {false, "", Vb::vbNo}},
         {kActuel, kNouveau, kConfirmation, retirer},
         "="},
    };
    FrmSetup* setup = charger();
    for (const Case& c : cas) {
        const QString avant = FrmSetup::EncodePw(c.motDePasse);
        setup->TexteBanquePW[6]->setText(avant);
        // Cleared after the box is filled, so that the mark seen at the end can only come from the
        // dialogue.
        PbBSetupModifie = false;
        BoxScript boites;
        for (const Reponse& r : c.reponses) {
            if (r.saisie)
                boites.answerInput(r.texte, r.bouton);
            else
                boites.answer(r.bouton);
        }
        setup->CommandBanquePW_Click(6);
        QStringList questions;
        for (const Vb::BoxRequest& requete : boites.requests()) {
            questions << requete.prompt;
            if (requete.kind == Vb::BoxRequest::Kind::Input) {
                // Every request for a password must hide what is typed, the current one as well as
                // the new one and its confirmation.
                EXPECT_TRUE(requete.masked) << c.nom;
                EXPECT_EQ(requete.title, QStringLiteral("Mot de passe")) << c.nom;
            }
        }
        EXPECT_EQ(questions, c.questions) << c.nom;
        const QString apres = setup->TexteBanquePW[6]->text();
        if (c.nouveau == QStringLiteral("=")) {
            // The code must be the same text, not just one that matches: encoding "matin" again
            // would draw a new salt and give another text.
            EXPECT_EQ(apres, avant) << c.nom;
            EXPECT_FALSE(PbBSetupModifie) << c.nom;
        } else if (c.nouveau.isEmpty()) {
            EXPECT_TRUE(apres.isEmpty()) << c.nom;
        } else {
            EXPECT_TRUE(FrmSetup::ComparePw(apres, c.nouveau)) << c.nom;
            EXPECT_TRUE(PbBSetupModifie) << c.nom;
        }
    }
}
