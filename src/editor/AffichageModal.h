// The modal showing shared by the editor's dialogs: the dialog is owned by the given window,
// shown with exec() (window events, timers and the engine keep running), and returns once it is
// hidden or gone. A test installs an answer that runs inside the modal loop in place of the
// person; a dialog still shown after that answer is cancelled, so a command's test never waits.
#pragma once

#include <functional>

#include <QPointer>

class QDialog;
class QWidget;

namespace affichage_modal {

// Shows dialogue modally over owner. reponse (may be empty) plays the person; abandon presses the
// dialog's cancelling button.
void Afficher(QDialog* dialogue,
              QWidget* owner,
              const std::function<void()>& reponse,
              const std::function<void()>& abandon);

}  // namespace affichage_modal
