#include "editor/FrmEditorFilters.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/AffichageModal.h"

namespace {

QPointer<FrmEditorFilters> gFenetre;
FrmEditorFilters::ReponseDeTest gReponse;

}  // namespace

FrmEditorFilters* FrmEditorFilters::instance()
{
    if (gFenetre.isNull()) {
        gFenetre = new FrmEditorFilters();
        gFenetre->Form_Load();
    }
    return gFenetre;
}

bool FrmEditorFilters::existe()
{
    return !gFenetre.isNull();
}

void FrmEditorFilters::Decharger()
{
    delete gFenetre.data();
}

void FrmEditorFilters::setReponseDeTest(ReponseDeTest reponse)
{
    gReponse = std::move(reponse);
}

void FrmEditorFilters::Afficher(QWidget* owner)
{
    FrmEditorFilters* f = instance();
    PbIUserResponse = 2;
    f->Form_Activate();
    std::function<void()> reponse;
    if (gReponse)
        reponse = [f] { gReponse(*f); };
    affichage_modal::Afficher(f, owner, reponse, [f] { f->CommandCancel_Click(); });
}

FrmEditorFilters::FrmEditorFilters() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("FrmEditorFilters"));
    setWindowTitle(QStringLiteral("Filtres"));
    auto* grille = new QGridLayout(this);
    MyFrameFiltre[0] = new QGroupBox(QStringLiteral("Nom du filtre"), this);
    MyFrameFiltre[1] = new QGroupBox(QStringLiteral("Cut-Off"), this);
    MyFrameFiltre[2] = new QGroupBox(QStringLiteral("Paramétrage des filtres FIR"), this);
    auto* noms = new QVBoxLayout(MyFrameFiltre[0]);
    auto* groupe = new QButtonGroup(this);
    auto option = [&](const char* texte, bool bFir) {
        auto* o = new QRadioButton(QString::fromUtf8(texte), MyFrameFiltre[0]);
        noms->addWidget(o);
        groupe->addButton(o);
        connect(o, &QRadioButton::clicked, this, [this, bFir] { OptionFiltre_Click(bFir); });
        return o;
    };
    OptionBessel = option("Bessel (IIR)", false);
    OptionButterworth = option("Butterworth (IIR)", false);
    OptionHamming = option("Hamming (FIR)", true);
    OptionHanning = option("Hanning (FIR)", true);
    OptionBlackman = option("Blackman (FIR)", true);
    OptionRectangular = option("Rectangular (FIR)", true);
    OptionKaiser = option("Kaiser (FIR)", true);
    auto champ = [&](QGroupBox* cadre, QGridLayout* g, int ligne, const char* libelle, const char* texte) {
        auto* t = new QLineEdit(QString::fromUtf8(texte), cadre);
        t->setAlignment(Qt::AlignRight);
        g->addWidget(new QLabel(QString::fromUtf8(libelle), cadre), ligne, 0);
        g->addWidget(t, ligne, 1);
        t->installEventFilter(this);
        return t;
    };
    auto* g1 = new QGridLayout(MyFrameFiltre[1]);
    TextFrequency1 = champ(MyFrameFiltre[1], g1, 0, "Fréquence 1 (Hz)", "1000");
    TextFrequency2 = champ(MyFrameFiltre[1], g1, 1, "Fréquence 2 (Hz)", "4000");
    auto* g2 = new QGridLayout(MyFrameFiltre[2]);
    TextGain = champ(MyFrameFiltre[2], g2, 0, "Gain (%)", "100");
    TextCutoffWidth = champ(MyFrameFiltre[2], g2, 1, "Cut Off Transition (ms)", "1000");
    auto* boutons = new QHBoxLayout();
    boutons->addStretch(1);
    CommandCancel = new QPushButton(QStringLiteral("Abandonner"), this);
    CommandOK = new QPushButton(QStringLiteral("Ok"), this);
    for (QPushButton* b : {CommandCancel, CommandOK}) {
        b->setAutoDefault(false);
        boutons->addWidget(b);
    }
    grille->addWidget(MyFrameFiltre[0], 0, 0, 3, 1);
    grille->addWidget(MyFrameFiltre[1], 0, 1);
    grille->addWidget(MyFrameFiltre[2], 1, 1);
    grille->addLayout(boutons, 2, 1);
    connect(CommandOK, &QPushButton::clicked, this, &FrmEditorFilters::CommandOK_Click);
    connect(CommandCancel, &QPushButton::clicked, this, &FrmEditorFilters::CommandCancel_Click);
}

FrmEditorFilters::~FrmEditorFilters() = default;

void FrmEditorFilters::Form_Load()
{
    OptionBessel->setChecked(true);
    OptionFiltre_Click(false);
}

void FrmEditorFilters::Form_Activate() {}

void FrmEditorFilters::OptionFiltre_Click(bool bFir)
{
    TextGain->setEnabled(bFir);
    TextCutoffWidth->setEnabled(bFir);
}

void FrmEditorFilters::CommandOK_Click()
{
    PbIUserResponse = 1;
    hide();
}

void FrmEditorFilters::CommandCancel_Click()
{
    PbIUserResponse = 2;
    hide();
}

bool FrmEditorFilters::eventFilter(QObject* objet, QEvent* event)
{
    return QDialog::eventFilter(objet, event);
}

void FrmEditorFilters::closeEvent(QCloseEvent* event)
{
    event->ignore();
    CommandCancel_Click();
}
