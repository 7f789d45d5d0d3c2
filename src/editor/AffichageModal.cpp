/*
 * Runs a dialog modally and, when given an answer, queues it to run inside the dialog's own event
 * loop.
 */
#include "editor/AffichageModal.h"

#include <QDialog>
#include <QTimer>

namespace affichage_modal {

void Afficher(QDialog* dialogue,
              QWidget* owner,
              const std::function<void()>& reponse,
              const std::function<void()>& abandon)
{
    if (dialogue == nullptr)
        return;
    QPointer<QDialog> garde(dialogue);
    if (owner != nullptr && dialogue->parentWidget() != owner)
        dialogue->setParent(owner, dialogue->windowFlags());
    dialogue->setWindowModality(Qt::ApplicationModal);
    if (reponse) {
        // Queued before exec() blocks; the answer may delete the dialog, so the guard is tested
        // again before isVisible().
        QTimer::singleShot(0, dialogue, [garde, reponse, abandon] {
            if (garde.isNull())
                return;
            reponse();
            if (!garde.isNull() && garde->isVisible() && abandon)
                abandon();
        });
    }
    dialogue->exec();
}

}  // namespace affichage_modal
