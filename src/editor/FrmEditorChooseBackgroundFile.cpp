#include "editor/FrmEditorChooseBackgroundFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "common/Lib_Public.h"
#include "editor/Frm_Main_Editor.h"

FrmEditorChooseBackgroundFile::FrmEditorChooseBackgroundFile()
    : FenetreEditeur(QStringLiteral("FrmEditorChooseBackgroundFile"),
                     QStringLiteral("Sélection du fichier en fond sonore"))
{
    auto* grille = new QGridLayout(this);
    TextPathname = new QLineEdit(this);
    TextPathname->setObjectName(QStringLiteral("TextPathname"));
    TextPathname->setMinimumWidth(440);
    CommandBrowse = Bouton(QStringLiteral("CommandBrowse"), QStringLiteral("..."));
    CheckLoop = new QCheckBox(QStringLiteral("Mode loop"), this);
    CheckLoop->setObjectName(QStringLiteral("CheckLoop"));
    CheckLoop->setChecked(true);
    Label = new QLabel(QStringLiteral("Volume (en %)"), this);
    SliderVolume = new QSlider(Qt::Horizontal, this);
    SliderVolume->setObjectName(QStringLiteral("SliderVolume"));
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
    CommandCancel = Bouton(QStringLiteral("CommandCancel"), QStringLiteral("Abandonner"));
    CommandOK = Bouton(QStringLiteral("CommandOK"), QStringLiteral("Ok"));
    boutons->addWidget(CommandCancel);
    boutons->addWidget(CommandOK);
    grille->addLayout(boutons, 2, 0, 1, 4);
    connect(CommandBrowse, &QPushButton::clicked, this, [this] { CommandBrowse_Click(); });
    connect(CommandOK, &QPushButton::clicked, this, [this] { CommandOK_Click(); });
    connect(CommandCancel, &QPushButton::clicked, this, [this] { CommandCancel_Click(); });
    Figer();
}

ActiveSoundEditor* FrmEditorChooseBackgroundFile::Composant()
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

void FrmEditorChooseBackgroundFile::CommandBrowse_Click()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorChooseBackgroundFile:CommandBrowse_Click"));
    err.Pas(10, [&] {
        ActiveSoundEditor* c = Composant();
        if (c == nullptr)
            return;
        const QString chemin = c->ShowOpenFileDialog(QStringLiteral("Chargement"), QString(),
                                                     Lib_Public::FormatsAutorises(), PbSDernierDossierEditeur);
        if (!chemin.isEmpty())
            TextPathname->setText(chemin);
    });
}

void FrmEditorChooseBackgroundFile::CommandOK_Click()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorChooseBackgroundFile:CommandOK_Click"));
    err.Pas(10, [&] { PbSPathname = TextPathname->text(); });
    err.Pas(20, [&] { PbBLoop = CheckLoop->isChecked(); });
    err.Pas(30, [&] { PbIVolume = static_cast<int16_t>(SliderVolume->value()); });
    Decharger();
}

void FrmEditorChooseBackgroundFile::CommandCancel_Click()
{
    PbSPathname.clear();
    Decharger();
}
