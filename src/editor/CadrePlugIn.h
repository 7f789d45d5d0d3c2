// What the two plug-in host dialogs share of the effect dialog frame: the refusal to load during
// the shutdown and the key preview that hands every key to the wall's dispatcher.
#pragma once

#include <QString>

class QEvent;
class QObject;
class QWidget;

namespace cadre_plugin {

// During the shutdown: the trace line and the box, and true (the load goes no further).
bool RefuserChargement(const QString& sFenetre);

// A key pressed in the dialog (fenetre) goes to Frm_Main.GestionClavier once, tagged
// "<window>:Form_KeyDown"; the key goes on to its control.
void TransmettreTouche(QWidget* fenetre, QObject* objet, QEvent* event);

}  // namespace cadre_plugin
