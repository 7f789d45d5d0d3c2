#include "carts/LabelChrono.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace {

// The smallest size a chrono is drawn at: below it the time would no longer be read from the desk.
constexpr double kTailleMinimale = 8;

}  // namespace

LabelChrono::LabelChrono(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

QFont LabelChrono::policeDessinee() const
{
    QFont police = font();
    const qreal place = contentsRect().width();
    qreal taille = police.pointSizeF();
    // Half a point at a time, from the design's size down, until the whole text fits the box.
    while (taille > kTailleMinimale && QFontMetricsF(police).horizontalAdvance(text()) > place) {
        taille -= 0.5;
        police.setPointSizeF(taille);
    }
    return police;
}

void LabelChrono::paintEvent(QPaintEvent* event)
{
    const QFont police = policeDessinee();
    if (police == font()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(police);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), text(), foregroundRole());
}
