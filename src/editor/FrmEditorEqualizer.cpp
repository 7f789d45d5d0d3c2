#include "editor/FrmEditorEqualizer.h"

#include <cmath>

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include "editor/AffichageModal.h"
#include "editor/Frm_Main_Editor.h"

namespace {

QPointer<FrmEditorEqualizer> gFenetre;
FrmEditorEqualizer::ReponseDeTest gReponse;

const char* const kLibelles[10] = {"80 Hz", "170 Hz", "310 Hz", "600 Hz", "1 Khz",
                                   "3 Khz", "6 Khz",  "12 Khz", "14 Khz", "16 Khz"};
const char* const kNoms[10] = {"Slider80Hz",   "Slider170Hz",  "Slider310Hz",  "Slider600Hz",
                               "Slider1000Hz", "Slider3000Hz", "Slider6000Hz", "Slider12000Hz",
                               "Slider14000Hz", "Slider16000Hz"};

}  // namespace

FrmEditorEqualizer* FrmEditorEqualizer::instance()
{
    if (gFenetre.isNull()) {
        gFenetre = new FrmEditorEqualizer();
        gFenetre->Form_Load();
    }
    return gFenetre;
}

bool FrmEditorEqualizer::existe()
{
    return !gFenetre.isNull();
}

void FrmEditorEqualizer::Decharger()
{
    delete gFenetre.data();
}

void FrmEditorEqualizer::setReponseDeTest(ReponseDeTest reponse)
{
    gReponse = std::move(reponse);
}

void FrmEditorEqualizer::Afficher(QWidget* owner)
{
    FrmEditorEqualizer* f = instance();
    PbIUserResponse = 2;
    std::function<void()> reponse;
    if (gReponse)
        reponse = [f] { gReponse(*f); };
    affichage_modal::Afficher(f, owner, reponse, [f] { f->CommandCancel_Click(); });
}

FrmEditorEqualizer::FrmEditorEqualizer() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("FrmEditorEqualizer"));
    setWindowTitle(QStringLiteral("Equaliseur"));
    auto* grille = new QGridLayout(this);
    for (int i = 0; i < 10; ++i) {
        auto* etiquette = new QLabel(QString::fromUtf8(kLibelles[i]), this);
        etiquette->setAlignment(Qt::AlignHCenter);
        auto* s = new QSlider(Qt::Vertical, this);
        s->setObjectName(QLatin1String(kNoms[i]));
        s->setRange(-1500, 1500);
        // The top end is -1500 (+15 dB), as the design draws it.
        s->setInvertedAppearance(true);
        s->setInvertedControls(true);
        s->setSingleStep(1);
        s->setPageStep(5);
        s->setTickPosition(QSlider::TicksBothSides);
        s->setTickInterval(150);
        s->setMinimumHeight(160);
        Sliders[static_cast<size_t>(i)] = s;
        LabelsBandes[static_cast<size_t>(i)] = etiquette;
        grille->addWidget(etiquette, 0, i);
        grille->addWidget(s, 1, i, Qt::AlignHCenter);
        connect(s, &QSlider::valueChanged, this, [this, i] { Slider_Change(i); });
    }
    Slider80Hz = Sliders[0];
    Slider170Hz = Sliders[1];
    Slider310Hz = Sliders[2];
    Slider600Hz = Sliders[3];
    Slider1000Hz = Sliders[4];
    Slider3000Hz = Sliders[5];
    Slider6000Hz = Sliders[6];
    Slider12000Hz = Sliders[7];
    Slider14000Hz = Sliders[8];
    Slider16000Hz = Sliders[9];
    auto* bas = new QHBoxLayout();
    bas->addWidget(new QLabel(QStringLiteral("Appliquer les presets WinAmp (TM)"), this));
    ComboPresets = new QComboBox(this);
    ComboPresets->setObjectName(QStringLiteral("ComboPresets"));
    bas->addWidget(ComboPresets, 1);
    grille->addLayout(bas, 2, 0, 1, 10);
    auto* boutons = new QHBoxLayout();
    boutons->addStretch(1);
    CommandCancel = new QPushButton(QStringLiteral("Abandonner"), this);
    CommandOK = new QPushButton(QStringLiteral("Ok"), this);
    for (QPushButton* b : {CommandCancel, CommandOK}) {
        b->setAutoDefault(false);
        boutons->addWidget(b);
    }
    grille->addLayout(boutons, 3, 0, 1, 10);
    connect(CommandOK, &QPushButton::clicked, this, &FrmEditorEqualizer::CommandOK_Click);
    connect(CommandCancel, &QPushButton::clicked, this, &FrmEditorEqualizer::CommandCancel_Click);
}

FrmEditorEqualizer::~FrmEditorEqualizer() = default;

ActiveSoundEditor* FrmEditorEqualizer::Composant() const
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

void FrmEditorEqualizer::Form_Load() {}

void FrmEditorEqualizer::ComboPresets_Click()
{
    ComboPresets_Change();
}

void FrmEditorEqualizer::ComboPresets_Change() {}

void FrmEditorEqualizer::Slider_Change(int i)
{
    (void)i;
}

void FrmEditorEqualizer::ResetEqualizerBands() {}

void FrmEditorEqualizer::UpdateBandsValues() {}

void FrmEditorEqualizer::CommandOK_Click()
{
    PbIUserResponse = 1;
    hide();
}

void FrmEditorEqualizer::CommandCancel_Click()
{
    PbIUserResponse = 2;
    hide();
}

void FrmEditorEqualizer::closeEvent(QCloseEvent* event)
{
    // A close by the window manager is "Abandonner".
    event->ignore();
    CommandCancel_Click();
}
