// Shared by the tests of the editor's dialogs: a showing answered by the user's actions on the
// shown dialog (real key and mouse events through QTest), the French number format, and the
// editor window on the layer's double where a dialog reads the loaded sound.
#pragma once

#include <functional>

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include "EditeurFixture.h"
#include "editor/DialogueEditeur.h"

namespace dialogue {

// The widget a key typed now reaches: the focused control of the active window.
inline QWidget* cibleClavier(QWidget* fenetre)
{
    QWidget* focus = QApplication::focusWidget();
    return (focus != nullptr && focus->window() == fenetre) ? focus : fenetre;
}

// One showing of dialog T, answered by the actions done on the shown, active dialog. Actions
// that give no answer leave it to the showing (a close).
template <class T>
void repondre(const std::function<void(T&)>& actions)
{
    DialogueEditeur::ReponseTest ancien = DialogueEditeur::SetReponseTest([&](DialogueEditeur& d) {
        d.show();
        // An activation still queued for another window (the editor's own, at its opening) may
        // land after this one: the dialog is active once it stays so.
        for (int i = 0; i < 50; ++i) {
            d.activateWindow();
            static_cast<void>(QTest::qWaitForWindowActive(&d));
            editeur::pomper();
            if (QApplication::activeWindow() == &d)
                break;
        }
        EXPECT_EQ(QApplication::activeWindow(), &d);
        if (actions)
            actions(static_cast<T&>(d));
    });
    T::Afficher();
    DialogueEditeur::SetReponseTest(ancien);
}

// A key pressed by the user: it reaches the control that has the focus.
inline void touche(QWidget* fenetre, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(cibleClavier(fenetre), k, m);
}

// A click into the box, its text wiped with the keyboard (End, Shift+Home, Backspace), then the
// text typed key by key.
inline void taper(QLineEdit* boite, const QString& texte)
{
    QTest::mouseClick(boite, Qt::LeftButton);
    QTest::keyClick(boite, Qt::Key_End);
    QTest::keyClick(boite, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(boite, Qt::Key_Backspace);
    QTest::keyClicks(boite, texte);
}

inline void presser(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace dialogue

// The editor window on the double (stereo unless a test says otherwise), decimals in French.
class DialogueTest : public EditeurTest {
public:
    void SetUp() override
    {
        EditeurTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }
    void TearDown() override
    {
        EditeurTest::TearDown();
        QLocale::setDefault(QLocale::c());
    }

    // A value refused at "Ok": the dialog still open, the focus in the box with its text selected,
    // one critical box in front titled with the editor's caption.
    void refuse(QWidget* dialogue, QLineEdit* boite, const QString& message)
    {
        EXPECT_TRUE(dialogue->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), boite);
        EXPECT_EQ(boite->selectedText(), boite->text().left(100));
        ASSERT_FALSE(boites_.requests().empty());
        const Vb::BoxRequest& r = boites_.requests().back();
        EXPECT_EQ(r.prompt, message);
        EXPECT_EQ(r.title, e()->Caption());
        EXPECT_EQ(r.style, Vb::vbOKOnly + Vb::vbCritical + Vb::vbMsgBoxSetForeground);
        boites_.clear();
    }

    // The boxes shown so far, as "title|prompt".
    QStringList boites() const
    {
        QStringList l;
        for (const Vb::BoxRequest& r : boites_.requests())
            l << r.title + QLatin1Char('|') + r.prompt;
        return l;
    }
};
