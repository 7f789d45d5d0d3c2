#include "carts/AutoSizeLabel.h"

#include <QEvent>

#include "common/TexteBorne.h"
#include "common/VbLabel.h"

AutoSizeLabel::AutoSizeLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    QLabel::setText(TexteBorne::couper(text));
    ajuster();
}

void AutoSizeLabel::setText(const QString& text)
{
    // Every write runs the Change, also one that writes the same text: an ejected cart's empty
    // caption written again after a change of size takes the base size of the new size. A title from
    // outside is cut first: the Change measures the text again at each font size it tries.
    QLabel::setText(TexteBorne::couper(text));
    ajuster();
    emit Change();
}

void AutoSizeLabel::setCaption(const QString& caption)
{
    setText(Vb::LabelText(caption));
}

void AutoSizeLabel::setAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    ajuster();
}

void AutoSizeLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ajuster();
}

void AutoSizeLabel::ajuster()
{
    if (!autoSize_)
        return;
    // The width of the text as drawn (no margins of our own), one line high.
    const QFontMetrics mesure(font());
    const QString texte = QLabel::text();
    const int largeur = texte.isEmpty() ? 0 : mesure.horizontalAdvance(texte) + 2 * margin() + 1;
    resize(largeur, mesure.height() + 2 * margin());
}

namespace Vb {

void SetLabelCaption(AutoSizeLabel* label, const QString& caption)
{
    label->setCaption(caption);
}

}  // namespace Vb
