/*
 * Turns captions with ampersand marks into plain label text in one left-to-right pass.
 */
#include "common/VbLabel.h"

#include <QLabel>

namespace Vb {

QString LabelText(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // Pairs are taken from the left: "a&&&b" gives "a&b", its third sign being dropped as
            // a lone one.
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out.append(u'&');
                ++i;
            }
            continue;
        }
        out.append(caption[i]);
    }
    return out;
}

void SetLabelCaption(QLabel* label, const QString& caption)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(LabelText(caption));
}

}  // namespace Vb
