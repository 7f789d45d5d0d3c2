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
    image_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image_.fill(WinColor::toQColor(BackColor()));
    update();
}

void PictureBox::LigneBoite(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t couleur)
{
    if (image_.size() != size())
        Cls();
    QPainter peintre(&image_);
    peintre.fillRect(
        QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))),
        WinColor::toQColor(couleur));
    update();
}

void PictureBox::setPicture(const QImage& picture)
{
    if (picture.isNull()) {
        Cls();
        return;
    }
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
    // A new size starts a new drawing: what was painted belonged to the old scale.
    Cls();
}
