// The chrono of a cart or a playlist slot: a label in its design font, right-aligned in a box of
// fixed size beside the waveform. A time of a hundred minutes or more ("120:00") is wider than the
// box at that font; it is drawn smaller, so that the whole time shows inside the box instead of its
// first digits being cut at the box's left edge, under the waveform. The label's font stays the
// design's, whatever the size the text is drawn at.
#pragma once

#include <QLabel>

class LabelChrono : public QLabel {
    Q_OBJECT
public:
    explicit LabelChrono(const QString& text = QString(), QWidget* parent = nullptr);

    // The font the text is drawn at: the label's own, or a smaller one that fits the box's width.
    QFont policeDessinee() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
