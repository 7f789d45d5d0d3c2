#include "carts/PictureBox.h"

#include <algorithm>

#include <QPainter>
#include <QResizeEvent>

#include "common/WinColor.h"

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setProperty("VbType", QStringLiteral("PictureBox"));
    setProperty("BackColor", 0x00FFFFFF);
}

int32_t PictureBox::BackColor() const
{
    return static_cast<int32_t>(property("BackColor").toLongLong());
}

void PictureBox::setBackColor(int32_t couleur)
{
    setProperty("BackColor", couleur);
    update();
}

void PictureBox::Cls()
{
    picture_ = QImage();
    image_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image_.fill(WinColor::toQColor(BackColor()));
    update();
}

void PictureBox::LigneBoite(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t couleur)
{
    if (image_.size() != size())
        Cls();
    const QRect boite(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
    const QColor teinte = WinColor::toQColor(couleur);
    if (image_.format() == QImage::Format_RGB32 && teinte.alpha() == 255) {
        // An opaque box is written straight into the image, as a painter fills it: the energy
        // graph draws one box per pixel column, where a painter each costs more than the drawing.
        const QRect vue = boite.intersected(image_.rect());
        const QRgb pixel = teinte.rgb();
        for (int y = vue.top(); y <= vue.bottom(); ++y) {
            auto* ligne = reinterpret_cast<QRgb*>(image_.scanLine(y));
            std::fill(ligne + vue.left(), ligne + vue.right() + 1, pixel);
        }
    } else {
        QPainter peintre(&image_);
        peintre.fillRect(boite, teinte);
    }
    update();
}

void PictureBox::setPicture(const QImage& picture)
{
    if (picture.isNull()) {
        Cls();
        return;
    }
    picture_ = picture;
    image_ = picture.scaled(size().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_RGB32);
    update();
}

int32_t PictureBox::Point(int32_t x, int32_t y) const
{
    if (!image_.valid(x, y))
        return -1;
    return WinColor::fromQColor(image_.pixelColor(x, y));
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    if (image_.isNull())
        peintre.fillRect(rect(), WinColor::toQColor(BackColor()));
    else
        peintre.drawImage(0, 0, image_);
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A widget sized while hidden gets its resize event when it is first shown: the image already
    // has that size and stays as it is.
    if (image_.isNull() || image_.size() == event->size())
        return;
    if (!picture_.isNull()) {
        // A picture is stretched again to the new size (drawings over it are redrawn by their owner).
        const QImage picture = picture_;
        setPicture(picture);
        return;
    }
    // A drawing keeps what was painted, at its place; the new room shows the back colour.
    QImage agrandie(event->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    agrandie.fill(WinColor::toQColor(BackColor()));
    QPainter peintre(&agrandie);
    peintre.drawImage(0, 0, image_);
    peintre.end();
    image_ = agrandie;
    update();
}
