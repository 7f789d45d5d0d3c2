/*
 * Gathers the settings of one filtering pass and hands them back through static fields and the
 * text boxes. The constructor builds the controls, Initialiser puts them in their starting state
 * at load, and AvantAffichage resets the answer and fits the window to the requested response
 * kind. The enabled state of a field matters beyond its look: OptionFiltre_Click and Form_Activate
 * set it, and CommandOK_Click relies on it to decide whether an unusable text is refused or
 * replaced.
 */
#include "editor/FrmEditorFilters.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/Lib_Public.h"

namespace {

// Indexed by PbTFilterType, so the order follows the caller's codes. The texts go through
// QLatin1String and must stay plain ASCII.
const char* const kLegendes[4] = {"Filtre LOW-PASS", "Filtre HIGH-PASS", "Filtre BAND-PASS", "Filtre BAND-STOP"};

}  // namespace

FrmEditorFilters::FrmEditorFilters()
    : FenetreEditeur(QStringLiteral("FrmEditorFilters"), QStringLiteral("Filtres"))
{
    auto* grille = new QGridLayout(this);
    MyFrameFiltre[0] = new QGroupBox(QStringLiteral("Nom du filtre"), this);
    MyFrameFiltre[1] = new QGroupBox(QStringLiteral("Cut-Off"), this);
    MyFrameFiltre[2] = new QGroupBox(QStringLiteral("Paramétrage des filtres FIR"), this);
    auto* noms = new QVBoxLayout(MyFrameFiltre[0]);
    auto* groupe = new QButtonGroup(this);
    // bFir is captured by value because the slot outlives this call. The slot hangs on clicked,
    // which setChecked does not emit: code that ticks an option must call OptionFiltre_Click
    // itself.
    auto option = [&](const char* nom, const char* texte, bool bFir) {
        auto* o = new QRadioButton(QLatin1String(texte), MyFrameFiltre[0]);
        o->setObjectName(QLatin1String(nom));
        noms->addWidget(o);
        groupe->addButton(o);
        connect(o, &QRadioButton::clicked, this, [this, bFir] { OptionFiltre_Click(bFir); });
        return o;
    };
    OptionBessel = option("OptionBessel", "Bessel (IIR)", false);
    OptionButterworth = option("OptionButterworth", "Butterworth (IIR)", false);
    OptionHamming = option("OptionHamming", "Hamming (FIR)", true);
    OptionHanning = option("OptionHanning", "Hanning (FIR)", true);
    OptionBlackman = option("OptionBlackman", "Blackman (FIR)", true);
    OptionRectangular = option("OptionRectangular", "Rectangular (FIR)", true);
    OptionKaiser = option("OptionKaiser", "Kaiser (FIR)", true);
    auto champ = [&](QGroupBox* cadre, QGridLayout* g, int ligne, const char* nom, const char* libelle,
                     const char* texte) {
        QLineEdit* t = Texte(QLatin1String(nom), QLatin1String(texte));
        t->setParent(cadre);
        g->addWidget(new QLabel(QString::fromUtf8(libelle), cadre), ligne, 0);
        g->addWidget(t, ligne, 1);
        return t;
    };
    auto* g1 = new QGridLayout(MyFrameFiltre[1]);
    // The four starting texts are repeated in the table of CommandOK_Click; change both together.
    TextFrequency1 = champ(MyFrameFiltre[1], g1, 0, "TextFrequency1", "Fréquence 1 (Hz)", "1000");
    TextFrequency2 = champ(MyFrameFiltre[1], g1, 1, "TextFrequency2", "Fréquence 2 (Hz)", "4000");
    auto* g2 = new QGridLayout(MyFrameFiltre[2]);
    TextGain = champ(MyFrameFiltre[2], g2, 0, "TextGain", "Gain (%)", "100");
    TextCutoffWidth = champ(MyFrameFiltre[2], g2, 1, "TextCutoffWidth", "Cut Off Transition (ms)", "1000");
    auto* boutons = RangeeAbandonnerOk();
    grille->addWidget(MyFrameFiltre[0], 0, 0, 3, 1);
    grille->addWidget(MyFrameFiltre[1], 0, 1);
    grille->addWidget(MyFrameFiltre[2], 1, 1);
    grille->addLayout(boutons, 2, 1);
    Figer();
}

void FrmEditorFilters::Initialiser()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorFilters:Form_Load"));
    err.Pas(10, [&] {
        // Whole numbers from the keyboard: every other character, Backspace and "-" included, is
        // refused (Delete and typing over a selection remove characters).
        for (QLineEdit* t : {TextFrequency1, TextFrequency2, TextGain, TextCutoffWidth}) {
            ChiffresSeulement(t);
            t->installEventFilter(this);
        }
        OptionBessel->setChecked(true);
        // Bessel is an IIR kind, so the gain and transition fields must start disabled; ticking
        // the button from code does not do it.
        OptionFiltre_Click(false);
    });
}

void FrmEditorFilters::AvantAffichage()
{
    PbIUserResponse = 2;
    Form_Activate();
}

void FrmEditorFilters::Form_Activate()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorFilters:Form_Activate"));
    err.Pas(10, [&] {
        // A value outside 0..3 counts as 3: 7 gives the caption "Filtre BAND-STOP" and enables the
        // second frequency, while 1 disables it.
        const int32_t type = PbTFilterType >= 0 && PbTFilterType <= 3 ? PbTFilterType : 3;
        setWindowTitle(QLatin1String(kLegendes[type]));
        TextFrequency2->setEnabled(type >= 2);
    });
}

bool FrmEditorFilters::eventFilter(QObject* objet, QEvent* event)
{
    // Returning true swallows the key before the field sees it. The type is tested first because
    // the cast is valid for key events alone.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace)
        return true;
    return FenetreEditeur::eventFilter(objet, event);
}

void FrmEditorFilters::OptionFiltre_Click(bool bFir)
{
    TextGain->setEnabled(bFir);
    TextCutoffWidth->setEnabled(bFir);
}

void FrmEditorFilters::CommandOK_Click()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorFilters:CommandOK_Click"));
    // The caller reads the four texts as numbers, enabled or not. A field the chosen filter uses
    // must read; one it does not use (disabled) takes back its designed text when it does not.
    const std::pair<QLineEdit*, const char*> champs[] = {
        {TextFrequency1, "1000"}, {TextFrequency2, "4000"}, {TextGain, "100"}, {TextCutoffWidth, "1000"}};
    for (const auto& [champ, design] : champs) {
        float valeur = 0.0f;
        const QString texte = champ->text();
        // An empty text starts as false and stays so. The digit test is stricter than a decimal
        // reading: "1,5" or "-3" fails here before LireDecimal is asked.
        bool chiffres = !texte.isEmpty();
        for (QChar c : texte)
            chiffres = chiffres && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (chiffres && LireDecimal(texte, valeur))
            continue;
        // With Bessel chosen and TextGain empty, the gain goes back to "100" and "Ok" carries on.
        if (!champ->isEnabled()) {
            champ->setText(QLatin1String(design));
            continue;
        }
        // Leaves before the answer becomes 1 and before the window is hidden.
        Refuser(champ, kMessageNumerique());
        return;
    }
    PbIUserResponse = 1;
    err.Pas(10, [&] {
        const QRadioButton* options[] = {OptionBessel,  OptionButterworth, OptionHamming, OptionHanning,
                                         OptionBlackman, OptionRectangular, OptionKaiser};
        // The position in options is the value handed back: Hanning gives 3. With no button
        // ticked, PbTFilterName keeps its former value.
        for (int32_t i = 0; i < 7; ++i) {
            if (options[i]->isChecked()) {
                PbTFilterName = i;
                break;
            }
        }
    });
    Cacher();
}

void FrmEditorFilters::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Cacher();
}
