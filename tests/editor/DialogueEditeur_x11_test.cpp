// The key preview of the editor's dialogs with real keys from the X server: a cart shortcut typed
// in a dialog's text box reaches the keyboard dispatcher once, which plays the cart, while the box
// (behind the decimal key filter) takes nothing; Esc then answers "Abandonner". The wall's Ctrl+O,
// typed in a modal dialog, opens no options window behind the dialog's modality.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "EntreeX11.h"
#include "carts/MurFixture.h"
#include "editor/FrmEditorPitch.h"
#include "settings/FrmSetup.h"
#include "support/Attente.h"

class DialogueClavierX11 : public MurTest {};

TEST_F(DialogueClavierX11, ACartShortcutTypedInADialogPlaysTheCartOnceAndTheBoxIgnoresIt)
{
    ASSERT_TRUE(chargerMur(1, 5000));
    ASSERT_EQ(statut(1), QStringLiteral("1"));
    bool pret = false;
    QString statutPendant;
    QString textePendant;
    QTimer::singleShot(0, [&] {
        FrmEditorPitch* d = FrmEditorPitch::Charge();
        if (d == nullptr || !attendre([&] { return d->isVisible(); }))
            return;
        // The user clicks into the box, then types Ctrl+Alt+B (cart 2 in the default table).
        entree_x11::cliquer(entree_x11::centre(d->TextSemitones));
        pret = attendre([&] { return QApplication::focusWidget() == d->TextSemitones; });
        entree_x11::touche(QStringLiteral("ctrl+alt+b"));
        attendre([&] { return statut(1) == QStringLiteral("3"); }, 3000);
        statutPendant = statut(1);
        textePendant = d->TextSemitones->text();
        entree_x11::touche(QStringLiteral("Escape"));
    });
    FrmEditorPitch::PbIUserResponse = 1;
    FrmEditorPitch::Afficher();
    EXPECT_TRUE(pret);
    EXPECT_EQ(statutPendant, QStringLiteral("3"));
    EXPECT_EQ(textePendant, QStringLiteral("0"));
    EXPECT_EQ(FrmEditorPitch::PbIUserResponse, 2);
    EXPECT_EQ(FrmEditorPitch::Charge(), nullptr);
    // Handed over once: a second time would have stopped the cart again.
    avancer(300);
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    EXPECT_EQ(compterTraces(QStringLiteral("SftButtonStop_Click: Frm_Main:GestionClavier")), 0);
    arreter(1);
}

TEST_F(DialogueClavierX11, CtrlOTypedInAModalDialogOpensNoWindowItsModalityWouldBlock)
{
    FrmSetup* options = FrmSetup::instance();
    options->hide();
    bool pret = false;
    bool optionsPendant = true;
    QWidget* modalPendant = nullptr;
    FrmEditorPitch* dialogue = nullptr;
    QTimer::singleShot(0, [&] {
        dialogue = FrmEditorPitch::Charge();
        if (dialogue == nullptr || !attendre([&] { return dialogue->isVisible(); }))
            return;
        entree_x11::cliquer(entree_x11::centre(dialogue->TextSemitones));
        pret = attendre([&] { return QApplication::focusWidget() == dialogue->TextSemitones; });
        entree_x11::touche(QStringLiteral("ctrl+o"));
        // A window that must not come: given a bounded while to come all the same.
        attendre([&] { return options->isVisible(); }, 1500);
        optionsPendant = options->isVisible();
        modalPendant = QApplication::activeModalWidget();
        entree_x11::touche(QStringLiteral("Escape"));
    });
    FrmEditorPitch::PbIUserResponse = 1;
    FrmEditorPitch::Afficher();
    EXPECT_TRUE(pret);
    EXPECT_FALSE(optionsPendant) << "the wall's options window opened behind the dialog";
    EXPECT_EQ(modalPendant, dialogue);
    EXPECT_EQ(FrmEditorPitch::PbIUserResponse, 2);
    // Nor after the dialog closed.
    avancer(300);
    EXPECT_FALSE(options->isVisible());
    options->hide();
}
