// What a label shows, read on the panel that holds it as the panel is drawn (QWidget::grab): the
// label has a place inside the panel, wide enough for its whole text, and pixels of its text colour
// are painted inside that place. A label whose text is set but that was never sized (0 px wide) or
// that lies outside its panel fails, whatever its text() says.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace TexteDessine {

// The label's place in the panel's coordinates.
inline QRect place(const QLabel* label, const QWidget* panneau)
{
    return QRect(label->mapTo(panneau, QPoint(0, 0)), label->size());
}

// Pixels of the colour (each channel within 48) inside the rectangle of an image.
inline int pixelsDeCouleur(const QImage& image, const QRect& rect, const QColor& couleur)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - couleur.red()) <= 48 && std::abs(c.green() - couleur.green()) <= 48 &&
                std::abs(c.blue() - couleur.blue()) <= 48)
                ++n;
        }
    return n;
}

// The label shows `texte` in its text colour on the drawn panel.
inline testing::AssertionResult montre(const QWidget* panneau, const QLabel* label, const QString& texte)
{
    if (label->text() != texte)
        return testing::AssertionFailure()
               << "text " << label->text().toStdString() << ", expected " << texte.toStdString();
    if (label->isHidden())
        return testing::AssertionFailure() << "the label is hidden";
    const QRect r = place(label, panneau);
    if (r.isEmpty() || !panneau->rect().contains(r))
        return testing::AssertionFailure() << "the label's place (" << r.x() << "," << r.y() << " "
                                           << r.width() << "x" << r.height() << ") is not inside the panel";
    const int largeur = QFontMetrics(label->font()).horizontalAdvance(texte);
    if (r.width() < largeur)
        return testing::AssertionFailure()
               << "the label is " << r.width() << " px wide for a text of " << largeur << " px";
    const QImage image = const_cast<QWidget*>(panneau)->grab().toImage();
    const QColor couleur = label->palette().color(label->foregroundRole());
    const int encre = pixelsDeCouleur(image, r, couleur);
    // Glyphs cover part of their box, never all of it: all of it would be a panel of that colour.
    if (encre < 12 || encre > r.width() * r.height() * 3 / 4)
        return testing::AssertionFailure()
               << encre << " pixels of the text colour " << couleur.name().toStdString()
               << " in the label's place of " << r.width() * r.height();
    return testing::AssertionSuccess();
}

}  // namespace TexteDessine
