// The pitch and the tempo-and-rate dialogs: the text box and the slider following each other in the
// user's number format (French here), the values "Ok" hands back or refuses, and the tempo
// dialog's texts by mode.
#include <QLabel>
#include <QSlider>

#include "DialogueFixture.h"
#include "editor/FrmEditorPitch.h"
#include "editor/FrmEditorTempoRate.h"

using dialogue::presser;
using dialogue::taper;
using dialogue::touche;

class TexteCurseurTest : public DialogueTest {};

TEST_F(TexteCurseurTest, TypedTextsMoveTheSliderAndTheValueAsTheyReadInTheUsersFormat)
{
    ouvrir();
    struct Cas {
        bool tempo;
        const char* tape;
        const char* texte;  // what the box shows after the last key
        float valeur;
        int position;
    };
    const Cas cas[] = {
        {false, "-12", "-12", -12.0f, -1200},
        // The last digit rounds to the position the slider has: the text stays as typed.
        {false, "1,234", "1,234", 1.234f, 123},
        {true, "2,5", "2,5", 2.5f, 250},
        // The full stop is a decimal point too, whatever the user's format; the slider it moves
        // writes the value back in that format.
        {true, "2.5", "2,5", 2.5f, 250},
        {false, "-0.75", "-0,75", -0.75f, -75},
        // Beyond the slider's range: brought back to its end, and the text says so.
        {false, "60", "50", 50.0f, 5000},
        {true, "-150", "-100", -100.0f, -10000},
        // Half a hundredth goes to the even position, which the slider already has.
        {false, "0,125", "0,125", 0.125f, 12},
        {false, "0,135", "0,14", 0.14f, 14},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.tempo ? "tempo " : "pitch ") + c.tape);
        auto verifier = [&](QLineEdit* texte, QSlider* curseur, const float& valeur) {
            taper(texte, QLatin1String(c.tape));
            EXPECT_EQ(texte->text(), QLatin1String(c.texte));
            EXPECT_FLOAT_EQ(valeur, c.valeur);
            EXPECT_EQ(curseur->value(), c.position);
        };
        if (c.tempo) {
            dialogue::repondre<FrmEditorTempoRate>([&](FrmEditorTempoRate& d) {
                verifier(d.TextePercentage, d.Slider1, FrmEditorTempoRate::PbSgChangePercentage);
                d.close();
            });
        } else {
            dialogue::repondre<FrmEditorPitch>([&](FrmEditorPitch& d) {
                verifier(d.TextSemitones, d.Slider1, FrmEditorPitch::PbSgChangeValue);
                d.close();
            });
        }
    }
}

TEST_F(TexteCurseurTest, PitchOpensAtZeroAndHandsBackWhatTheSliderAndTheBoxSay)
{
    ouvrir();
    FrmEditorPitch::PbSgChangeValue = 7.0f;
    dialogue::repondre<FrmEditorPitch>([](FrmEditorPitch& d) {
        EXPECT_EQ(d.TextSemitones->text(), QStringLiteral("0"));
        EXPECT_EQ(d.Slider1->value(), 0);
        EXPECT_EQ(FrmEditorPitch::PbSgChangeValue, 0.0f);
        EXPECT_EQ(FrmEditorPitch::PbIDecimalSeparator, 44);
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorPitch::PbIUserResponse, 1);
    EXPECT_EQ(FrmEditorPitch::PbSgChangeValue, 0.0f);

    // The slider moved to its right end with the keyboard writes the box.
    dialogue::repondre<FrmEditorPitch>([](FrmEditorPitch& d) {
        d.Slider1->setFocus();
        touche(&d, Qt::Key_End);
        EXPECT_EQ(d.TextSemitones->text(), QStringLiteral("50"));
        touche(&d, Qt::Key_Left);
        EXPECT_EQ(d.TextSemitones->text(), QStringLiteral("49,99"));
        presser(d.CommandOK);
    });
    EXPECT_FLOAT_EQ(FrmEditorPitch::PbSgChangeValue, 49.99f);

    // A minus sign alone changes nothing until a digit follows.
    dialogue::repondre<FrmEditorPitch>([](FrmEditorPitch& d) {
        taper(d.TextSemitones, QStringLiteral("4"));
        QTest::keyClick(d.TextSemitones, Qt::Key_Backspace);
        QTest::keyClick(d.TextSemitones, Qt::Key_Minus);
        EXPECT_EQ(FrmEditorPitch::PbSgChangeValue, 4.0f);
        EXPECT_EQ(d.Slider1->value(), 400);
        QTest::keyClick(d.TextSemitones, Qt::Key_3);
        EXPECT_EQ(d.Slider1->value(), -300);
        presser(d.CommandCancel);
    });
    EXPECT_EQ(FrmEditorPitch::PbIUserResponse, 2);
}

TEST_F(TexteCurseurTest, OkRefusesTextsThatDoNotReadAndTempoChangesOfMinus100OrLess)
{
    ouvrir();
    e()->setWindowTitle(QStringLiteral("Cart 1"));
    const QString numerique = QStringLiteral("Vous devez saisir une valeur numérique");
    const QString superieure = QStringLiteral("Vous devez saisir une valeur supérieure à -100");
    struct Cas {
        bool tempo;
        const char* tape;
        QString message;
        bool traceEnTapant;  // a text that stops reading while it is typed is traced
    };
    const Cas cas[] = {
        {false, "1,2,3", numerique, true}, {false, "1.2,3", numerique, true},
        {false, "-", numerique, false},    {false, "", numerique, false},
        {true, ",", numerique, true},      {true, "-100", superieure, false},
        {true, "-250", superieure, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.tempo ? "tempo " : "pitch ") + c.tape);
        editeur::effacerTraces();
        if (c.tempo) {
            dialogue::repondre<FrmEditorTempoRate>([&](FrmEditorTempoRate& d) {
                taper(d.TextePercentage, QLatin1String(c.tape));
                presser(d.CommandOK);
                refuse(&d, d.TextePercentage, c.message);
                taper(d.TextePercentage, QStringLiteral("-99,99"));
                presser(d.CommandOK);
            });
            EXPECT_EQ(FrmEditorTempoRate::PbIUserResponse, 1);
            EXPECT_FLOAT_EQ(FrmEditorTempoRate::PbSgChangePercentage, -99.99f);
        } else {
            dialogue::repondre<FrmEditorPitch>([&](FrmEditorPitch& d) {
                taper(d.TextSemitones, QLatin1String(c.tape));
                presser(d.CommandOK);
                refuse(&d, d.TextSemitones, c.message);
            });
            EXPECT_EQ(FrmEditorPitch::PbIUserResponse, 2);
        }
        const QString etape = c.tempo ? QStringLiteral("FrmEditorTempoRate:TextePercentage_Change")
                                      : QStringLiteral("FrmEditorPitch:TextSemitones_Change");
        EXPECT_EQ(editeur::compterTraces(etape) > 0, c.traceEnTapant);
    }
}

TEST_F(TexteCurseurTest, TempoDialogTakesItsTextsFromTheModeAtEachShowing)
{
    ouvrir();
    struct Cas {
        bool tempo;
        const char* legende;
        const char* message;
    };
    const Cas cas[] = {
        {false, "Vitesse de jeu", "Changement de la vitesse de jeu affectant le Tempo et le Pitch"},
        {true, "Changement de Tempo", "Changement de Tempo sans affecter le Pitch"},
        {false, "Vitesse de jeu", "Changement de la vitesse de jeu affectant le Tempo et le Pitch"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.legende);
        // The command may load the dialog before it sets the mode.
        FrmEditorTempoRate::Charger();
        FrmEditorTempoRate::PbBIsChangingTempo = c.tempo;
        dialogue::repondre<FrmEditorTempoRate>([&](FrmEditorTempoRate& d) {
            EXPECT_EQ(d.windowTitle(), QLatin1String(c.legende));
            EXPECT_EQ(d.LabelMessage->text(), QLatin1String(c.message));
            EXPECT_EQ(d.TextePercentage->text(), QStringLiteral("0"));
            presser(d.CommandCancel);
        });
        EXPECT_EQ(FrmEditorTempoRate::PbIUserResponse, 2);
    }
}
