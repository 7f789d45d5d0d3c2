#include "editor/TexteCurseur.h"

#include <algorithm>
#include <cmath>

#include <QLineEdit>
#include <QSlider>

#include "common/Lib_Public.h"
#include "editor/DialogueEditeur.h"

TexteCurseur::TexteCurseur(QLineEdit* texte, QSlider* curseur, float& valeur, QString sTag)
    : QObject(texte), texte_(texte), curseur_(curseur), valeur_(valeur), tag_(std::move(sTag))
{
    // valueChanged also comes from the keyboard and from the text step moving the slider;
    // sliderMoved is the drag, which moves the value with it.
    connect(curseur_, &QSlider::valueChanged, this, [this] { Curseur_Change(); });
    connect(texte_, &QLineEdit::textChanged, this, [this] { Texte_Change(); });
}

void TexteCurseur::Curseur_Change()
{
    valeur_ = static_cast<float>(curseur_->value()) / static_cast<float>(kUnites);
    const QString texte = DialogueEditeur::TexteDecimal(valeur_);
    texte_->setText(texte);
    DialogueEditeur::BulleCurseur(curseur_, texte);
}

bool TexteCurseur::Lire(float& valeur) const
{
    float lu = 0.0f;
    if (!DialogueEditeur::LireDecimal(texte_->text(), lu))
        return false;
    const float borneBasse = static_cast<float>(curseur_->minimum()) / static_cast<float>(kUnites);
    const float borneHaute = static_cast<float>(curseur_->maximum()) / static_cast<float>(kUnites);
    valeur = std::clamp(lu, borneBasse, borneHaute);
    return true;
}

void TexteCurseur::Texte_Change()
{
    const QString texte = texte_->text();
    if (texte.isEmpty() || texte == QStringLiteral("-"))
        return;
    float lu = 0.0f;
    if (!DialogueEditeur::LireDecimal(texte, lu)) {
        // Typing goes through texts that do not read yet ("-," on the way to "-,5"): the value and
        // the slider stay, and the failure is traced.
        Lib_Public::GestionErreur err(tag_);
        err.Signaler(13, QStringLiteral("Type mismatch"));
        return;
    }
    float valeur = lu;
    Lire(valeur);
    valeur_ = valeur;
    const double position = std::nearbyint(static_cast<double>(valeur) * kUnites);
    curseur_->setValue(static_cast<int>(position));
    // A value beyond the slider's range is brought back to it, and the text says so.
    if (valeur != lu)
        texte_->setText(DialogueEditeur::TexteDecimal(valeur));
}
