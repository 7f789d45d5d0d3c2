// A line control: a straight line drawn over the picture that holds it, from (X1, Y1) to (X2, Y2)
// in the picture's pixels, in its border colour (a Windows colour number). The cart picture uses
// four of them to mark the cue points of a cart. It lets the mouse through to the picture.
#pragma once

#include <cstdint>

#include <QWidget>

class LigneControle : public QWidget {
    Q_OBJECT
public:
    explicit LigneControle(int32_t lCouleur, QWidget* parent);

    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    int32_t BorderColor = 0;

    // Places the line after its ends changed.
    void Placer();

protected:
    void paintEvent(QPaintEvent* event) override;
};
