/*
 * Gathers the hiss removal settings and validates them one box at a time when "Ok" is pressed.
 * Each value goes through the same reading step, then through its own range check, and the answer
 * becomes 1 only after the last one passes. Several fields are written before their range is
 * checked, so after a refusal or a cancel they may hold a mixture of old and new values: callers
 * must rely on PbIUserResponse.
 */
#include "editor/FrmEditorDeHiss.h"

#include <cmath>
#include <limits>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/VbNumber.h"

FrmEditorDeHiss::FrmEditorDeHiss()
    : FenetreEditeur(QStringLiteral("FrmEditorDeHiss"), QStringLiteral("Déhesseur"))
{
    auto* grille = new QGridLayout(this);
    ComboWindowType = new QComboBox(this);
    ComboWindowType->setObjectName(QStringLiteral("ComboWindowType"));
    ComboWindowType->setEditable(false);
    // The position in this list is what PbTWindowType hands back, so reordering or inserting a
    // name changes the meaning of the number for the caller.
    ComboWindowType->addItems({QStringLiteral("BARTLETT"), QStringLiteral("BLACKMAN"),
                               QStringLiteral("GAUSSIAN"), QStringLiteral("HAMMING"),
                               QStringLiteral("HANNING"), QStringLiteral("HARRIS"), QStringLiteral("WELCH")});
    TextWindowSize = Texte(QStringLiteral("TextWindowSize"), QStringLiteral("1024"));
    TextNoiseGain = Texte(QStringLiteral("TextNoiseGain"), QStringLiteral("-40"));
    TextAttackDecayTime = Texte(QStringLiteral("TextAttackDecayTime"), QStringLiteral("200"));
    TextFreqSmoothing = Texte(QStringLiteral("TextFreqSmoothing"), QStringLiteral("370"));
    struct Ligne {
        QString libelle;
        QWidget* champ;
        QString unite;
    };
    const Ligne lignes[] = {
        {QStringLiteral("Type d'analyse"), ComboWindowType, QString()},
        {QStringLiteral("Taille de l'analyse"), TextWindowSize, QStringLiteral("Samples")},
        {QStringLiteral("Noise gain"), TextNoiseGain, QStringLiteral("dB")},
        {QStringLiteral("Attack/Decay"), TextAttackDecayTime, QStringLiteral("ms")},
        {QStringLiteral("Frequence"), TextFreqSmoothing, QStringLiteral("Hz")},
    };
    int ligne = 0;
    for (const Ligne& l : lignes) {
        grille->addWidget(new QLabel(l.libelle, this), ligne, 0);
        grille->addWidget(l.champ, ligne, 1);
        // The window type has no unit, and its third column stays empty.
        if (!l.unite.isEmpty())
            grille->addWidget(new QLabel(l.unite, this), ligne, 2);
        ++ligne;
    }
    BoutonsAbandonnerOk();
    // The loop leaves ligne at 5, the first row below the five settings.
    grille->addWidget(CommandCancel, ligne, 0);
    grille->addWidget(CommandOK, ligne, 1, 1, 2);
    FiltreTouches(false);
    CentrerSurEditeur();
    Figer();
}

void FrmEditorDeHiss::Initialiser()
{
    // Index 4 is HANNING in the list filled by the constructor.
    ComboWindowType->setCurrentIndex(4);
    BoiteNombre(TextWindowSize);
    // The flag is given for this box alone, the only one whose accepted range goes below zero.
    BoiteNombre(TextNoiseGain, true);
    BoiteNombre(TextAttackDecayTime);
    BoiteNombre(TextFreqSmoothing);
}

void FrmEditorDeHiss::CommandOK_Click()
{
    const QString positive = QStringLiteral("Vous devez saisir une valeur positive");
    // Each box is read and checked in turn; the first that fails keeps the dialog open. A number
    // beyond the 32-bit range is refused with that range, not as a text that is no number; one
    // with a fraction is refused rather than rounded, as every field here is whole.
    auto lire = [this](QLineEdit* texte, int32_t& valeur) {
        constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
        double lu = 0;
        // The widest limits of a double are passed so that the 32-bit range is judged further
        // down, with its own message.
        if (!LireNombre(texte, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
                        QString(), lu))
            return false;
        // 10.5 has a floor of 10 and is refused; 1024 equals its floor and goes on.
        if (lu != std::floor(lu)) {
            Refuser(texte, MessageEntier());
            return false;
        }
        const std::optional<int32_t> entier = Vb::CLng(lu);
        if (!entier) {
            // The lower limit is written -kMax - 1 because negating 2147483648 would not fit the
            // type. Typing 3000000000 shows the range 0 to 2147483647, typing -3000000000 shows
            // -2147483648 to 2147483647.
            Refuser(texte, MessagePlage(lu < 0 ? -kMax - 1 : 0, kMax));
            return false;
        }
        valeur = *entier;
        return true;
    };
    PbTWindowType = ComboWindowType->currentIndex();
    if (!lire(TextWindowSize, PbLWindowSize))
        return;
    if (PbLWindowSize < 0) {
        Refuser(TextWindowSize, positive);
        return;
    }
    if (!lire(TextNoiseGain, PbLNoiseGain))
        return;
    // Both ends are accepted: 0 and -100 pass, 1 and -101 are refused.
    if (PbLNoiseGain < -100 || PbLNoiseGain > 0) {
        Refuser(TextNoiseGain, QStringLiteral("Vous devez saisir une valeur entre 0 et -100 dB"));
        return;
    }
    // Read into a local, so a refused time leaves the seconds field untouched.
    int32_t attaqueMs = 0;
    if (!lire(TextAttackDecayTime, attaqueMs))
        return;
    if (attaqueMs < 0) {
        Refuser(TextAttackDecayTime, positive);
        return;
    }
    // Dividing by 1000.0 keeps the fraction: 200 ms becomes 0.2 s, where an integer division would
    // give 0.
    PbSgAttackDecayTimeInSec = static_cast<float>(attaqueMs / 1000.0);
    if (!lire(TextFreqSmoothing, PbLFrequencySmoothing))
        return;
    if (PbLFrequencySmoothing < 0) {
        Refuser(TextFreqSmoothing, positive);
        return;
    }
    PbIUserResponse = 1;
    Decharger();
}

void FrmEditorDeHiss::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Decharger();
}
