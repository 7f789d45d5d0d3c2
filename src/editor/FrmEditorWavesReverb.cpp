/*
 * Asks for four decimal settings of a reverb and hands them back in static fields. The load fills
 * in the start values; "Ok" works from a table that ties each box to its field, limits and
 * message, first reading all four boxes, then looking for the first one to refuse. The answer
 * field tells whether the values were accepted.
 */
#include "editor/FrmEditorWavesReverb.h"

#include <array>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FrmEditorWavesReverb::FrmEditorWavesReverb()
    : FenetreEditeur(QStringLiteral("FrmEditorWavesReverb"), QStringLiteral("Réverberation DMO"))
{
    auto* grille = new QGridLayout(this);
    TextInputGain = Texte(QStringLiteral("TextInputGain"), QString());
    TextReverbMix = Texte(QStringLiteral("TextReverbMix"), QString());
    TextReverbTime = Texte(QStringLiteral("TextReverbTime"), QString());
    TextfHighFreqRTRatio = Texte(QStringLiteral("TextfHighFreqRTRatio"), QString());
    // The order here is the order of the rows. The counter ends on the row after the last box,
    // where the buttons go, so an added entry moves them down.
    const std::array<std::pair<QString, QLineEdit*>, 4> lignes{{
        {QStringLiteral("Gain en entrée (en dB)"), TextInputGain},
        {QStringLiteral("Mixe de la réverbération (en dB)"), TextReverbMix},
        {QStringLiteral("Durée de la réverbération (en ms)"), TextReverbTime},
        {QStringLiteral("Proportion de temps de réverbéraion de haute fréquence"), TextfHighFreqRTRatio},
    }};
    int ligne = 0;
    for (const auto& [libelle, texte] : lignes) {
        grille->addWidget(new QLabel(libelle, this), ligne, 0);
        grille->addWidget(texte, ligne, 1);
        ++ligne;
    }
    BoutonsAbandonnerOk();
    grille->addWidget(CommandCancel, ligne, 0);
    grille->addWidget(CommandOK, ligne, 1);
    FiltreTouches(true);
    Figer();
}

void FrmEditorWavesReverb::Initialiser()
{
    TextInputGain->setText(QStringLiteral("0"));
    TextReverbMix->setText(QStringLiteral("0"));
    TextReverbTime->setText(QStringLiteral("1000"));
    // The only start value with decimals, hence written through TexteDecimal; the others have no
    // separator to get right.
    TextfHighFreqRTRatio->setText(TexteDecimal(0.001f));
    PbIDecimalSeparator = CodeSeparateurDecimal();
}

void FrmEditorWavesReverb::CommandOK_Click()
{
    struct Valeur {
        QLineEdit* texte;
        float* champ;
        float minimum;
        float maximum;
        QString message;
        bool lue;
    };
    std::array<Valeur, 4> valeurs{{
        {TextInputGain, &PbSgInGain, -96.0f, 0.0f, QStringLiteral("Gain: Valeur hors limites"), false},
        {TextReverbMix, &PbSgReverbMix, -96.0f, 0.0f, QStringLiteral("Mixe: Valeur hors limites"), false},
        {TextReverbTime, &PbSgReverbTime, 0.0f, 3000.0f, QStringLiteral("Durée: Valeur hors limites"), false},
        {TextfHighFreqRTRatio, &PbSgHighFreqRTRatio, 0.0f, 1.0f,
         QStringLiteral("Proportion: Valeur hors limites"), false},
    }};
    // The fields take every value that reads; then the first failing one, in this order, is shown.
    for (Valeur& v : valeurs) {
        float lu = 0.0f;
        // Read into a local first: a box that does not read leaves its field at the earlier value,
        // while a number out of range is still stored.
        v.lue = LireDecimal(v.texte->text(), lu);
        if (v.lue)
            *v.champ = lu;
    }
    for (const Valeur& v : valeurs) {
        if (!v.lue) {
            Refuser(v.texte, kMessageNumerique());
            return;
        }
        // The limits themselves are accepted. With a mix of 5 and an unreadable time, the mix is
        // refused first (5 is above 0) and the time is reported only at a later "Ok".
        if (*v.champ < v.minimum || *v.champ > v.maximum) {
            Refuser(v.texte, v.message);
            return;
        }
    }
    PbIUserResponse = 1;
    Decharger();
}

void FrmEditorWavesReverb::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Decharger();
}
