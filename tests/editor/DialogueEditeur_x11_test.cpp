// The key preview of the editor's dialogs with real keys from the X server: a cart shortcut typed
// in a dialog's text box reaches the keyboard dispatcher once, which plays the cart, while the box
// (behind the decimal key filter) takes nothing; Esc then answers "Abandonner". The wall's Ctrl+O,
// typed in a modal dialog, opens no options window behind the dialog's modality, and no shortcut
// of the wall's menus, typed in any modal dialog, opens anything over it or behind it.
#include <functional>
#include <set>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "EntreeX11.h"
#include "carts/MurFixture.h"
#include "editor/FrmEditorChooseBackgroundFile.h"
#include "editor/FrmEditorEqualizer.h"
#include "editor/FrmEditorPitch.h"
#include "editor/FrmEditorSilenceRemove.h"
#include "settings/FrmSetup.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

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

namespace {

// Records the documents and folders the program hands to the desktop instead of opening them.
class OuvertureBureau : public QObject {
    Q_OBJECT
public:
    OuvertureBureau()
    {
        for (const char* schema : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(schema), this, "ouvrir");
    }
    ~OuvertureBureau() override
    {
        for (const char* schema : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(schema));
    }
    QStringList adresses;

public slots:
    void ouvrir(const QUrl& url) { adresses << url.toString(); }
};

std::set<QWidget*> fenetresVisibles()
{
    std::set<QWidget*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            r.insert(w);
    return r;
}

}  // namespace

TEST_F(DialogueClavierX11, NoShortcutOfTheWallsMenusActsFromAModalDialog)
{
    // Every shortcut the wall's menus carry, as the user types it.
    QStringList touches;
    for (QAction* a : mur()->findChildren<QAction*>())
        if (!a->shortcut().isEmpty())
            touches << a->shortcut().toString(QKeySequence::PortableText).toLower();
    ASSERT_FALSE(touches.isEmpty());
    FrmSetup::instance()->hide();

    struct Cas {
        const char* nom;
        std::function<void()> afficher;
        std::function<DialogueEditeur*()> charge;
    };
    const Cas cas[] = {
        {"FrmEditorSilenceRemove", [] { FrmEditorSilenceRemove::Afficher(); },
         [] { return static_cast<DialogueEditeur*>(FrmEditorSilenceRemove::Charge()); }},
        {"FrmEditorEqualizer", [] { FrmEditorEqualizer::Afficher(); },
         [] { return static_cast<DialogueEditeur*>(FrmEditorEqualizer::Charge()); }},
        {"FrmEditorChooseBackgroundFile", [] { FrmEditorChooseBackgroundFile::Afficher(); },
         [] { return static_cast<DialogueEditeur*>(FrmEditorChooseBackgroundFile::Charge()); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        BoxScript boites;
        // A quit question that came all the same is answered "Non".
        for (int i = 0; i < touches.size(); ++i)
            boites.answer(Vb::vbNo);
        OuvertureBureau bureau;
        bool pret = false;
        QStringList ouvertes;
        QTimer::singleShot(0, [&] {
            DialogueEditeur* d = c.charge();
            if (d == nullptr ||
                !attendre([&] { return d->windowHandle() != nullptr && d->windowHandle()->isExposed(); }))
                return;
            entree_x11::xdotool({QStringLiteral("windowfocus"), QString::number(d->winId())});
            pret = attendre([&] { return QApplication::activeWindow() == d; });
            const std::set<QWidget*> avant = fenetresVisibles();
            for (const QString& t : touches) {
                entree_x11::touche(t);
                // What must not come is given a bounded while to come all the same.
                attendre(
                    [&] {
                        return fenetresVisibles() != avant || !boites.requests().empty() ||
                               !bureau.adresses.isEmpty();
                    },
                    1000);
                for (QWidget* w : fenetresVisibles())
                    if (avant.count(w) == 0) {
                        ouvertes << t + QStringLiteral(": ") + w->objectName();
                        w->hide();
                    }
                for (const Vb::BoxRequest& b : boites.requests())
                    ouvertes << t + QStringLiteral(": box \"") + b.prompt + QStringLiteral("\"");
                for (const QString& a : bureau.adresses)
                    ouvertes << t + QStringLiteral(": desktop ") + a;
                boites.clear();
                bureau.adresses.clear();
            }
            entree_x11::touche(QStringLiteral("Escape"));
            if (c.charge() != nullptr && c.charge()->isVisible())
                c.charge()->hide();
        });
        c.afficher();
        EXPECT_TRUE(pret) << "the dialog never took the keyboard";
        EXPECT_TRUE(ouvertes.isEmpty()) << ouvertes.join(QStringLiteral("\n")).toStdString();
        avancer(200);
    }
    FrmSetup::instance()->hide();
}

#include "DialogueEditeur_x11_test.moc"
