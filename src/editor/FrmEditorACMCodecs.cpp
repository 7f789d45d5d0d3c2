#include "editor/FrmEditorACMCodecs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "editor/AffichageModal.h"
#include "editor/Frm_Main_Editor.h"

namespace {

QPointer<FrmEditorACMCodecs> gFenetre;
FrmEditorACMCodecs::ReponseDeTest gReponse;

}  // namespace

FrmEditorACMCodecs* FrmEditorACMCodecs::instance()
{
    if (gFenetre.isNull()) {
        gFenetre = new FrmEditorACMCodecs();
        gFenetre->Form_Load();
    }
    return gFenetre;
}

bool FrmEditorACMCodecs::existe()
{
    return !gFenetre.isNull();
}

void FrmEditorACMCodecs::Decharger()
{
    if (!gFenetre.isNull()) {
        gFenetre->hide();
        gFenetre->deleteLater();
        gFenetre = nullptr;
    }
}

void FrmEditorACMCodecs::setReponseDeTest(ReponseDeTest reponse)
{
    gReponse = std::move(reponse);
}

void FrmEditorACMCodecs::Afficher(QWidget* owner)
{
    FrmEditorACMCodecs* f = instance();
    std::function<void()> reponse;
    if (gReponse)
        reponse = [f] { gReponse(*f); };
    affichage_modal::Afficher(f, owner, reponse, [f] { f->CommandCancel_Click(); });
}

FrmEditorACMCodecs::FrmEditorACMCodecs() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("FrmEditorACMCodecs"));
    setWindowTitle(QStringLiteral("Sélection de l'encodeur et du format"));
    auto* grille = new QGridLayout(this);
    Label3 = new QLabel(QStringLiteral("Encodeur"), this);
    ComboCodecs = new QComboBox(this);
    Label5 = new QLabel(QStringLiteral("Format"), this);
    ComboCodecFormats = new QComboBox(this);
    grille->addWidget(Label3, 0, 0);
    grille->addWidget(ComboCodecs, 0, 1);
    grille->addWidget(Label5, 1, 0);
    grille->addWidget(ComboCodecFormats, 1, 1);
    auto* boutons = new QHBoxLayout();
    boutons->addStretch(1);
    CommandCancel = new QPushButton(QStringLiteral("Abandonner"), this);
    CommandOK = new QPushButton(QStringLiteral("Ok"), this);
    for (QPushButton* b : {CommandCancel, CommandOK}) {
        b->setAutoDefault(false);
        boutons->addWidget(b);
    }
    grille->addLayout(boutons, 2, 0, 1, 2);
    connect(CommandOK, &QPushButton::clicked, this, &FrmEditorACMCodecs::CommandOK_Click);
    connect(CommandCancel, &QPushButton::clicked, this, &FrmEditorACMCodecs::CommandCancel_Click);
}

FrmEditorACMCodecs::~FrmEditorACMCodecs() = default;

ActiveSoundEditor* FrmEditorACMCodecs::Composant() const
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

void FrmEditorACMCodecs::Form_Load() {}

void FrmEditorACMCodecs::ComboCodecs_Click()
{
    UpdateCodecFormatsCombo(static_cast<int16_t>(ComboCodecs->currentIndex()));
}

void FrmEditorACMCodecs::UpdateCodecFormatsCombo(int16_t nCodec)
{
    (void)nCodec;
}

void FrmEditorACMCodecs::CommandOK_Click()
{
    Decharger();
}

void FrmEditorACMCodecs::CommandCancel_Click()
{
    Decharger();
}

void FrmEditorACMCodecs::keyPressEvent(QKeyEvent* event)
{
    // Esc presses nothing here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmEditorACMCodecs::closeEvent(QCloseEvent* event)
{
    event->ignore();
    CommandCancel_Click();
}
