/*
 * Gives dialogs a load refusal during shutdown and a key preview that filters key presses down to
 * one delivery each, then passes them to the main window's dispatcher inside an error-handling
 * step.
 */
#include "editor/CadrePlugIn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "common/VirtualKey.h"

namespace cadre_plugin {

bool RefuserChargement(const QString& sFenetre)
{
    if (!PbBQuitterApplication)
        return false;
    const QString sTag = sFenetre + QStringLiteral(":Form_Load");
    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("Form_Load: ") + sTag + QStringLiteral(" |PbBQuitterApplication = True"));
    Vb::MsgBox(QStringLiteral("Form_Load: ") + sTag, Vb::vbOKOnly);
    return true;
}

void TransmettreTouche(QWidget* fenetre, QObject* objet, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return;
    auto* w = qobject_cast<QWidget*>(objet);
    // Once per key: where it is delivered first (the focused control, or the window itself).
    QWidget* cible = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : fenetre;
    // With the focus in a text box, the same press seen again at a parent widget fails the target
    // test; focus in another window fails the window test.
    if (w == nullptr || w != cible || w->window() != fenetre)
        return;
    const VirtualKey::Key touche = VirtualKey::fromEvent(*static_cast<QKeyEvent*>(event));
    if (touche.KeyCode == 0)
        return;
    const QString sTag = fenetre->objectName() + QStringLiteral(":Form_KeyDown");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        // The dispatcher gets local variables that are not read afterwards, so its result does not
        // decide here whether the key continues.
        auto code = static_cast<int16_t>(touche.KeyCode);
        bool utilisee = false;
        bool depuisReseau = false;
        Frm_Main::instance()->GestionClavier(code, static_cast<int16_t>(touche.Shift), utilisee, fenetre, sTag,
                                             depuisReseau);
    });
}

}  // namespace cadre_plugin
