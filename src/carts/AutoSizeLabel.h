// A label of the cart wall as the design draws it: it sizes itself to its text (AutoSize) and runs
// its Change event whenever its caption is written, so that the wall can fit a title to the room it
// has the moment a loader writes it.
//
// QLabel::setText is not virtual: the Change only runs when the caption is written through this
// class (the arrays of the wall hold AutoSizeLabel pointers, so `LabelCartoucheTitre[n]->setText()`,
// `->clear()` and Vb::SetLabelCaption(LabelCartoucheTitre[n], ...) all reach it). A write through a
// plain QLabel pointer changes the text without the Change.
#pragma once

#include <QLabel>
#include <QString>

class AutoSizeLabel : public QLabel {
    Q_OBJECT
public:
    explicit AutoSizeLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // Plain text, cut to TexteBorne::kLongueurMax characters; the text re-sizes the label (keeping its
    // Left and Top), then Change runs.
    void setText(const QString& text);
    void clear() { setText(QString()); }
    // A caption with the label rules of the design ("&&" shows "&", a lone "&" is dropped).
    void setCaption(const QString& caption);

    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);

signals:
    void Change();

protected:
    // A new font re-sizes the label as a new text does.
    void changeEvent(QEvent* event) override;

private:
    void ajuster();
    bool autoSize_ = true;
};

namespace Vb {
// The wall's labels take their captions through this overload (an exact match for the arrays'
// type), so the label rules apply and the Change runs.
void SetLabelCaption(AutoSizeLabel* label, const QString& caption);
}  // namespace Vb
