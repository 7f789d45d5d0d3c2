#include "carts/LigneControle.h"

#include <algorithm>

#include <QPainter>

#include "common/WinColor.h"

LigneControle::LigneControle(int32_t lCouleur, QWidget* parent) : QWidget(parent), BorderColor(lCouleur)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void LigneControle::Placer()
{
    // The widget covers the line's bounding box, one pixel wider and higher, and paints the line
    // inside it.
    setGeometry(std::min(X1, X2), std::min(Y1, Y2), std::abs(X2 - X1) + 1, std::abs(Y2 - Y1) + 1);
    update();
}

void LigneControle::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setPen(WinColor::toQColor(BorderColor));
    const QPoint origine(std::min(X1, X2), std::min(Y1, Y2));
    peintre.drawLine(QPoint(X1, Y1) - origine, QPoint(X2, Y2) - origine);
}
