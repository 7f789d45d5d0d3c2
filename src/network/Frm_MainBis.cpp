#include "network/Frm_MainBis.h"

#include <QLinearGradient>
#include <QPainter>

Frm_MainBis* Frm_MainBis::instance()
{
    static Frm_MainBis* window = new Frm_MainBis();
    return window;
}

Frm_MainBis::Frm_MainBis()
{
    setObjectName(QStringLiteral("Frm_MainBis"));
}

const QList<QPixmap>& Frm_MainBis::ImageListFondCartouche()
{
    if (fonds_.isEmpty()) {
        // Each picture fades from a light tint at the top to the full colour at the bottom.
        const QList<QColor> couleurs = {QColor(128, 128, 128), QColor(230, 200, 40), QColor(200, 40, 40),
                                        QColor(40, 80, 200),   QColor(40, 160, 70),  QColor(150, 60, 170)};
        for (const QColor& couleur : couleurs) {
            QPixmap image(375, 157);
            QPainter peintre(&image);
            QLinearGradient degrade(0, 0, 0, image.height());
            degrade.setColorAt(0.0, couleur.lighter(170));
            degrade.setColorAt(1.0, couleur);
            peintre.fillRect(image.rect(), degrade);
            peintre.end();
            fonds_.append(image);
        }
    }
    return fonds_;
}

// ==== Music search ===================================================================================

const QPixmap& Frm_MainBis::ImageDragAndDrop()
{
    if (imageDragAndDrop_.isNull()) {
        // A small disc with a note: a title being carried to a cart.
        QPixmap image(32, 32);
        image.fill(Qt::transparent);
        QPainter peintre(&image);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.setPen(QPen(Qt::black, 1));
        peintre.setBrush(QColor(255, 210, 60));
        peintre.drawEllipse(QRectF(6.5, 6.5, 24, 24));
        peintre.setBrush(Qt::black);
        peintre.drawEllipse(QRectF(12, 20, 6, 5));
        peintre.drawRect(QRectF(17, 10, 1.5, 13));
        peintre.drawLine(QPointF(0.5, 0.5), QPointF(6, 6));
        peintre.end();
        imageDragAndDrop_ = image;
    }
    return imageDragAndDrop_;
}
