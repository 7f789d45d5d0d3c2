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
