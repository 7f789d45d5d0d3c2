/*
 * Fills a Qt save dialog from the caller's properties and, once a file is accepted, writes the
 * path and filter rank back; an installed hook answers before Qt is involved.
 */
#include "common/CommonDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace {

// A function-local static is built on first use, so a hook can be set even during static
// initialisation.
CommonDialog::Hook& crochet()
{
    static CommonDialog::Hook hook;
    return hook;
}

}  // namespace

CommonDialog::Hook CommonDialog::SetHook(Hook hook)
{
    // After the swap the parameter holds the previous hook, ready to be returned.
    std::swap(crochet(), hook);
    return hook;
}

bool CommonDialog::ShowSave(QWidget* parent)
{
    if (const Hook& hook = crochet())
        return hook(*this);
    // "label|*.a;*.b|..." becomes Qt's "label (*.a *.b)" entries, in the same order.
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    // A last label without patterns is dropped: "wav|*.wav;*.wave|mp3" gives only "wav (*.wav
    // *.wave)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    QFileDialog dialog(parent, DialogTitle, InitDir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (FilterIndex >= 1 && FilterIndex <= filters.size())
            dialog.selectNameFilter(filters[FilterIndex - 1]);
    }
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    // indexOf gives -1 when nothing matches, as with an empty Filter; FilterIndex then keeps its
    // value.
    const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    if (chosen >= 0)
        FilterIndex = static_cast<int16_t>(chosen + 1);
    return true;
}
