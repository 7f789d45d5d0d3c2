// The text box and the slider of the pitch and tempo dialogs, which follow each other through the
// dialog's value field: the slider counts hundredths of the value (F = 100). A slider move writes
// the value and the text; a typed text writes the value, clamped to the slider's range, and moves
// the slider to the rounded position (half to even). Setting the slider to the position it already
// has raises nothing, which ends the exchange.
#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class QSlider;

class TexteCurseur : public QObject {
public:
    // sTag: the tag of the text-change step ("FrmEditorPitch:TextSemitones_Change").
    TexteCurseur(QLineEdit* texte, QSlider* curseur, float& valeur, QString sTag);

    static constexpr int kUnites = 100;

    void Curseur_Change();
    void Texte_Change();
    // The text as "Ok" takes it: false when it does not read as a number; otherwise the value
    // clamped to the slider's range.
    bool Lire(float& valeur) const;

private:
    QLineEdit* texte_;
    QSlider* curseur_;
    float& valeur_;
    QString tag_;
};
