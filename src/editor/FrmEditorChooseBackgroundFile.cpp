#include "editor/FrmEditorChooseBackgroundFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include "editor/AffichageModal.h"
#include "editor/Frm_Main_Editor.h"

namespace {

QPointer<FrmEditorChooseBackgroundFile> gFenetre;
FrmEditorChooseBackgroundFile::ReponseDeTest gReponse;

}  // namespace

FrmEditorChooseBackgroundFile* FrmEditorChooseBackgroundFile::instance()
{
    if (gFenetre.isNull()) {
        gFenetre = new FrmEditorChooseBackgroundFile();
        gFenetre->Form_Load();
    }
    return gFenetre;
}

bool FrmEditorChooseBackgroundFile::existe()
{
    return !gFenetre.isNull();
}

void FrmEditorChooseBackgroundFile::Decharger()
{
    if (!gFenetre.isNull()) {
        gFenetre->hide();
        gFenetre->deleteLater();
        gFenetre = nullptr;
    }
}

void FrmEditorChooseBackgroundFile::setReponseDeTest(ReponseDeTest reponse)
{
    gReponse = std::move(reponse);
}

void FrmEditorChooseBackgroundFile::Afficher(QWidget* owner)
{
    FrmEditorChooseBackgroundFile* f = instance();
    PbSPathname.clear();
    std::function<void()> reponse;
    if (gReponse)
        reponse = [f] { gReponse(*f); };
    affichage_modal::Afficher(f, owner, reponse, [f] { f->CommandCancel_Click(); });
}

FrmEditorChooseBackgroundFile::FrmEditorChooseBackgroundFile() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("FrmEditorChooseBackgroundFile"));
    setWindowTitle(QStringLiteral("Sélection du fichier en fond sonore"));
    auto* grille = new QGridLayout(this);
    TextPathname = new QLineEdit(this);
    CommandBrowse = new QPushButton(QStringLiteral("..."), this);
    CommandBrowse->setAutoDefault(false);
    CheckLoop = new QCheckBox(QStringLiteral("Mode loop"), this);
    CheckLoop->setChecked(true);
    Label = new QLabel(QStringLiteral("Volume (en %)"), this);
    SliderVolume = new QSlider(Qt::Horizontal, this);
    SliderVolume->setRange(0, 100);
    SliderVolume->setValue(100);
    SliderVolume->setSingleStep(1);
    SliderVolume->setPageStep(5);
    SliderVolume->setTickPosition(QSlider::TicksBelow);
    SliderVolume->setTickInterval(5);
    grille->addWidget(TextPathname, 0, 0, 1, 3);
    grille->addWidget(CommandBrowse, 0, 3);
    grille->addWidget(CheckLoop, 1, 0);
    grille->addWidget(Label, 1, 1);
    grille->addWidget(SliderVolume, 1, 2);
    auto* boutons = new QHBoxLayout();
    boutons->addStretch(1);
    CommandCancel = new QPushButton(QStringLiteral("Abandonner"), this);
    CommandOK = new QPushButton(QStringLiteral("Ok"), this);
    for (QPushButton* b : {CommandCancel, CommandOK}) {
        b->setAutoDefault(false);
        boutons->addWidget(b);
    }
    grille->addLayout(boutons, 2, 0, 1, 4);
    connect(CommandBrowse, &QPushButton::clicked, this, &FrmEditorChooseBackgroundFile::CommandBrowse_Click);
    connect(CommandOK, &QPushButton::clicked, this, &FrmEditorChooseBackgroundFile::CommandOK_Click);
    connect(CommandCancel, &QPushButton::clicked, this, &FrmEditorChooseBackgroundFile::CommandCancel_Click);
}

FrmEditorChooseBackgroundFile::~FrmEditorChooseBackgroundFile() = default;

ActiveSoundEditor* FrmEditorChooseBackgroundFile::Composant() const
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

void FrmEditorChooseBackgroundFile::Form_Load() {}

void FrmEditorChooseBackgroundFile::CommandBrowse_Click() {}

void FrmEditorChooseBackgroundFile::CommandOK_Click()
{
    PbSPathname = TextPathname->text();
    PbBLoop = CheckLoop->isChecked();
    PbIVolume = static_cast<int16_t>(SliderVolume->value());
    Decharger();
}

void FrmEditorChooseBackgroundFile::CommandCancel_Click()
{
    PbSPathname.clear();
    Decharger();
}

void FrmEditorChooseBackgroundFile::closeEvent(QCloseEvent* event)
{
    event->ignore();
    CommandCancel_Click();
}
