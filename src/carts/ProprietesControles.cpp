/*
 * Stores a control's tag and colours as dynamic properties and, for colours, applies them to the
 * palette too, so readers return the number that was set rather than a converted colour. A null
 * control is accepted: setters do nothing, readers give an empty text or -1.
 */
#include "carts/ProprietesControles.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "carts/PictureBox.h"
#include "common/WinColor.h"

QString ProprietesControles::Tag(const QWidget* controle)
{
    return controle ? controle->property("Tag").toString() : QString();
}

void ProprietesControles::setTag(QWidget* controle, const QString& sTag)
{
    if (controle)
        controle->setProperty("Tag", sTag);
}

int32_t ProprietesControles::ForeColor(const QWidget* controle)
{
    // A colour never set also gives -1, which stays distinct from black, 0.
    const QVariant v = controle ? controle->property("ForeColor") : QVariant();
    return v.isValid() ? static_cast<int32_t>(v.toLongLong()) : -1;
}

void ProprietesControles::setForeColor(QWidget* controle, int32_t lCouleur)
{
    if (!controle)
        return;
    controle->setProperty("ForeColor", lCouleur);
    QPalette palette = controle->palette();
    const QColor c = WinColor::toQColor(lCouleur);
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::ButtonText, c);
    palette.setColor(QPalette::Text, c);
    controle->setPalette(palette);
}

int32_t ProprietesControles::BackColor(const QWidget* controle)
{
    const QVariant v = controle ? controle->property("BackColor") : QVariant();
    return v.isValid() ? static_cast<int32_t>(v.toLongLong()) : -1;
}

void ProprietesControles::setBackColor(QWidget* controle, int32_t lCouleur)
{
    if (!controle)
        return;
    // A PictureBox paints its own image, so the palette is bypassed; pixels already drawn keep
    // their colour until Cls.
    if (auto* image = qobject_cast<PictureBox*>(controle)) {
        image->setBackColor(lCouleur);
        return;
    }
    controle->setProperty("BackColor", lCouleur);
    QPalette palette = controle->palette();
    const QColor c = WinColor::toQColor(lCouleur);
    palette.setColor(QPalette::Window, c);
    palette.setColor(QPalette::Button, c);
    controle->setPalette(palette);
    // Without this, a plain child widget would not paint its Window colour.
    controle->setAutoFillBackground(true);
}
