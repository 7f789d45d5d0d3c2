// A picture box as the cart wall's pictures use it: a persistent image that drawing calls paint
// into and that survives repaints and resizes, a scale in pixels, a Tag text and a back colour (the
// dynamic property "BackColor", a Windows colour number, as the window look reads it).
#pragma once

#include <cstdint>

#include <QImage>
#include <QString>
#include <QWidget>

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The drawing area in its own units (pixels).
    int32_t ScaleWidth() const { return width(); }
    int32_t ScaleHeight() const { return height(); }

    QString Tag;

    int32_t BackColor() const;
    void setBackColor(int32_t couleur);

    // Clears the persistent image to the back colour.
    void Cls();
    // A filled box from (x1, y1) to (x2, y2), both corners included, in a Windows colour.
    void LigneBoite(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t couleur);
    // Replaces the persistent image with a picture stretched to the box (a null picture clears).
    void setPicture(const QImage& picture);
    // The Windows colour of one pixel of the persistent image (-1 outside it).
    int32_t Point(int32_t x, int32_t y) const;

    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
    // The picture last given to setPicture, kept to stretch it again to a new size.
    QImage picture_;
};
