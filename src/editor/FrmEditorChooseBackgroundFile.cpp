/*
 * Lays out the chooser at fixed places, then widens what the current font needs, and passes the
 * choice on through static fields. Browsing only fills the path box; nothing reaches the fields
 * before "Ok" copies the three controls. Since the window is unloaded after either answer, the
 * caller reads the fields and not the controls, and tests the path first because it doubles as the
 * answer.
 */
#include "editor/FrmEditorChooseBackgroundFile.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "common/Lib_Public.h"
#include "editor/Frm_Main_Editor.h"

namespace {

// The designed places, in twips (15 to a pixel).
void PlacerTwips(QWidget* controle, int gauche, int haut, int largeur, int hauteur)
{
    // The division is on integers, but each measure passed in here is a multiple of 15, so nothing
    // is lost: 6735 twips make 449 pixels.
    controle->setGeometry(gauche / 15, haut / 15, largeur / 15, hauteur / 15);
}

}  // namespace

FrmEditorChooseBackgroundFile::FrmEditorChooseBackgroundFile()
    : FenetreEditeur(QStringLiteral("FrmEditorChooseBackgroundFile"),
                     QStringLiteral("Sélection du fichier en fond sonore"))
{
    // Designed at 7500 x 1770 twips.
    setFixedSize(7500 / 15, 1770 / 15);
    TextPathname = new QLineEdit(this);
    TextPathname->setObjectName(QStringLiteral("TextPathname"));
    PlacerTwips(TextPathname, 120, 300, 6735, 285);
    CommandBrowse = Bouton(QStringLiteral("CommandBrowse"), QStringLiteral("..."));
    PlacerTwips(CommandBrowse, 6900, 300, 555, 315);
    CheckLoop = new QCheckBox(QStringLiteral("Mode loop"), this);
    CheckLoop->setObjectName(QStringLiteral("CheckLoop"));
    CheckLoop->setChecked(true);
    // The box's own height: the designed 195 twips would cut its text.
    CheckLoop->setGeometry(120 / 15, 840 / 15, 1275 / 15, CheckLoop->sizeHint().height());
    Label = new QLabel(QStringLiteral("Volume (en %)"), this);
    Label->move(1560 / 15, 840 / 15);
    Label->adjustSize();
    SliderVolume = new QSlider(Qt::Horizontal, this);
    SliderVolume->setObjectName(QStringLiteral("SliderVolume"));
    SliderVolume->setRange(0, 100);
    SliderVolume->setValue(100);
    SliderVolume->setSingleStep(1);
    SliderVolume->setPageStep(5);
    SliderVolume->setTickPosition(QSlider::TicksBelow);
    SliderVolume->setTickInterval(5);
    PlacerTwips(SliderVolume, 2820, 780, 4035, 315);
    // This has to come before the two placements below, as both button pointers are null until
    // then.
    BoutonsAbandonnerOk();
    PlacerTwips(CommandCancel, 5340, 1320, 1035, 375);
    PlacerTwips(CommandOK, 6420, 1320, 1035, 375);
    connect(CommandBrowse, &QPushButton::clicked, this, [this] { CommandBrowse_Click(); });
}

void FrmEditorChooseBackgroundFile::Initialiser()
{
    // The design's captions were measured in a narrower font: a button wider than its place grows
    // to the left (its right edge stays), the check box to the right, and the slider starts after
    // the label when the label reaches it (its right edge stays).
    ensurePolished();
    for (QPushButton* b : {CommandCancel, CommandOK}) {
        // The 12 pixels are margin around the text. QRect::right() is x + width - 1, hence the + 1
        // below: "Abandonner" at x 356, 69 wide, that needs 80 moves to x 345 and still ends at
        // 425.
        const int voulue = b->fontMetrics().horizontalAdvance(b->text()) + 12;
        if (voulue > b->width())
            b->setGeometry(b->geometry().right() + 1 - voulue, b->y(), voulue, b->height());
    }
    CheckLoop->resize(std::max(CheckLoop->width(), CheckLoop->sizeHint().width()), CheckLoop->height());
    Label->adjustSize();
    // Six pixels past the label's last one. With the label at x 104 and 90 wide, debut is 199,
    // beyond the slider's 188, so the slider shrinks from 269 to 258 pixels and still ends at 457.
    const int debut = Label->geometry().right() + 6;
    if (debut > SliderVolume->x())
        SliderVolume->setGeometry(debut, SliderVolume->y(), SliderVolume->geometry().right() + 1 - debut,
                                  SliderVolume->height());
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
        // An empty result leaves whatever was already typed in the box.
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
    // Only the path is emptied: PbBLoop and PbIVolume keep the values of the last "Ok" and mean
    // nothing beside an empty path.
    PbSPathname.clear();
    Decharger();
}
