// The plug-in host dialog.
#include "editor/FrmEditorHostVstEditor.h"

#include <cmath>

#include <algorithm>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include "common/Lib_Public.h"
#include "editor/Frm_Main_Editor.h"

namespace {

// How long after a showing the window manager's placing of the frame is followed.
constexpr int kDureePlacementMs = 1000;

// Designed distance from the left of "Pré-réglages" to the left of the program list.
constexpr int kEcartLabel2 = 340 - 272;

QString Tag(const char* procedure)
{
    return QStringLiteral("FrmEditorHostVstEditor:") + QLatin1String(procedure);
}

}  // namespace

FrmEditorHostVstEditor::FrmEditorHostVstEditor()
    : FenetreEditeur(QStringLiteral("FrmEditorHostVstEditor"), QStringLiteral("Veltaro: PlugIn VST"))
{
    // Sizable, unlike the other dialogs; designed at 7920 x 4935 twips.
    resize(7920 / kTwipsParPixel, 4935 / kTwipsParPixel);
    CommandApply = Bouton(QStringLiteral("CommandApply"), QStringLiteral("Appliquer le VST"));
    CommandApply->setGeometry(4, 8, 121, 25);
    CommandHideEditor =
        Bouton(QStringLiteral("CommandHideEditor"), QStringLiteral("Masquer l'interface utilisateur"));
    CommandHideEditor->setGeometry(132, 8, 185, 25);
    CommandCancel = Bouton(QStringLiteral("CommandCancel"), QStringLiteral("Abandonner"));
    // The designed width, or the caption's in the font in use when it needs more.
    CommandCancel->setGeometry(456, 8, std::max(69, CommandCancel->sizeHint().width()), 25);
    LabelVstDescriptor = new QLabel(QStringLiteral("-"), this);
    LabelVstDescriptor->setObjectName(QStringLiteral("LabelVstDescriptor"));
    LabelVstDescriptor->move(8, 40);
    Label2 = new QLabel(QStringLiteral("Pré-réglages"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(272, 40);
    Label2->adjustSize();
    ComboVstPrograms = new QComboBox(this);
    ComboVstPrograms->setObjectName(QStringLiteral("ComboVstPrograms"));
    ComboVstPrograms->setGeometry(340, 36, 185, 21);
    LabelVstEditorPosition = new QLabel(QStringLiteral("Reference label for VST's editor placement"), this);
    LabelVstEditorPosition->setObjectName(QStringLiteral("LabelVstEditorPosition"));
    LabelVstEditorPosition->move(8, 64);
    LabelVstEditorPosition->adjustSize();
    LabelVstEditorPosition->hide();
    connect(CommandApply, &QPushButton::clicked, this, [this] { CommandApply_Click(); });
    connect(CommandCancel, &QPushButton::clicked, this, [this] { CommandCancel_Click(); });
    connect(CommandHideEditor, &QPushButton::clicked, this, [this] { CommandHideEditor_Click(); });
    connect(ComboVstPrograms, &QComboBox::activated, this, [this] { ComboVstPrograms_Click(); });
}

FrmEditorHostVstEditor::~FrmEditorHostVstEditor()
{
    RendrePanneau();
}

ActiveSoundEditor* FrmEditorHostVstEditor::Composant()
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

void FrmEditorHostVstEditor::RendrePanneau()
{
    if (rendu_)
        return;
    rendu_ = true;
    if (ActiveSoundEditor* c = Composant())
        c->Effects.VstEditorDisplay(PbIidVST, 0, nullptr, 0, 0);
}

void FrmEditorHostVstEditor::Initialiser()
{
    Lib_Public::GestionErreur err(Tag("Form_Load"));
    ActiveSoundEditor* c = Composant();
    if (c == nullptr)
        return;
    soundeditor::SoundEffects& fx = c->Effects;
    err.Pas(20, [&] {
        soundeditor::TypeInfosVst infos;
        fx.VstGetInfo(PbIidVST, infos);
        LabelVstDescriptor->setText(fx.VstGetText(PbIidVST, 0) + QStringLiteral(" Ver. ") +
                                    QString::number(infos.nVersion) + QStringLiteral(" développé par ") +
                                    fx.VstGetText(PbIidVST, 1));
        LabelVstDescriptor->adjustSize();
        // The window grows so that the whole description stands before "Pré-réglages", and the
        // user cannot make it narrower than that.
        const int largeur = LargeurPourDescription();
        setMinimumWidth(largeur);
        if (width() < largeur)
            resize(largeur, height());
    });
    err.Pas(30, [&] {
        const auto n = static_cast<int16_t>(fx.VstGetProgramsCount(PbIidVST));
        if (n > 0) {
            for (int i = 0; i < n; ++i)
                ComboVstPrograms->addItem(fx.VstGetProgramName(PbIidVST, i));
            ComboVstPrograms->setCurrentIndex(0);
            ComboVstPrograms->setEnabled(true);
            ComboVstPrograms_Click();
        } else {
            ComboVstPrograms->setEnabled(false);
        }
    });
    const int L = LabelVstEditorPosition->x();
    const int T = LabelVstEditorPosition->y();
    err.Pas(40, [&] {
        soundeditor::TypeInfosEditeurVst editeur;
        fx.VstGetEditorInfo(PbIidVST, editeur);
        if (editeur.bHasEditor == 0)
            return;
        panneau_ = QSize(editeur.nWidth, editeur.nHeight);
        const QSize place = PlaceSurEcran();
        // A panel taller than the screen scrolls: room for its scroll bar beside it.
        const int W = editeur.nWidth + (T + editeur.nHeight + 10 > place.height() ? LargeurBarre() : 0);
        const int H = editeur.nHeight;
        // The window only grows: an editor that fits leaves the designed size.
        if (W > width())
            resize(3 * L + W, height());
        if (height() - T < H)
            resize(width(), T + H + 10);
        // Never past the screen's free area, whatever the panel asks.
        resize(size().boundedTo(place).expandedTo(minimumSize()));
    });
    // A window not yet shown gets its resize event only when it shows: place the controls now.
    Form_Resize();
    err.Pas(70, [&] { fx.VstEditorDisplay(PbIidVST, 1, this, L, T); });
    AjusterPanneau();
    CommandHideEditor->setText(QStringLiteral("Masquer l'interface utilisateur"));
}

QSize FrmEditorHostVstEditor::PlaceSurEcran() const
{
    const QScreen* ecran = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (ecran == nullptr)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The window manager's frame around the window: measured once shown, estimated before.
    const QSize cadre = isVisible() ? frameGeometry().size() - size() : kCadreEstime;
    return ecran->availableGeometry().size() - cadre;
}

int FrmEditorHostVstEditor::LargeurBarre() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void FrmEditorHostVstEditor::AjusterPanneau()
{
    if (!panneau_.isValid())
        return;
    ActiveSoundEditor* c = Composant();
    QWidget* panneau = c != nullptr ? c->Effects.VstEditor(PbIidVST) : nullptr;
    if (panneau == nullptr || panneau->parentWidget() != this)
        return;
    // Its natural size when the window has the room, else what the window has, and it scrolls.
    const int L = LabelVstEditorPosition->x();
    const int T = LabelVstEditorPosition->y();
    const int hauteur = std::max(0, std::min(panneau_.height(), height() - T - 10));
    const int largeur = panneau_.width() + (hauteur < panneau_.height() ? LargeurBarre() : 0);
    panneau->resize(std::max(0, std::min(largeur, width() - 2 * L)), hauteur);
}

void FrmEditorHostVstEditor::TenirSurEcran()
{
    const QScreen* ecran = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (ecran == nullptr)
        return;
    const QSize taille = size().boundedTo(PlaceSurEcran()).expandedTo(minimumSize());
    if (taille != size())
        resize(taille);
    if (!isVisible())
        return;
    // The frame's top left inside the free area, as far as the frame fits in it.
    const QRect zone = ecran->availableGeometry();
    const QRect cadre = frameGeometry();
    const int x = std::max(zone.left(), std::min(cadre.left(), zone.right() + 1 - cadre.width()));
    const int y = std::max(zone.top(), std::min(cadre.top(), zone.bottom() + 1 - cadre.height()));
    if (x != cadre.left() || y != cadre.top())
        move(x, y);
}

void FrmEditorHostVstEditor::showEvent(QShowEvent* event)
{
    DialogueEditeur::showEvent(event);
    placement_ = true;
    // The manager tells the frame's size when it has framed the window, which no event here
    // follows when the window itself does not move: it is looked at again a few times.
    for (const int ms : {0, kDureePlacementMs / 4, kDureePlacementMs / 2, kDureePlacementMs})
        QTimer::singleShot(ms, this, [this] { TenirSurEcran(); });
    QTimer::singleShot(kDureePlacementMs, this, [this] { placement_ = false; });
}

void FrmEditorHostVstEditor::moveEvent(QMoveEvent* event)
{
    DialogueEditeur::moveEvent(event);
    // Only while the window manager places it: a window the user moves stays where it is put.
    if (placement_)
        TenirSurEcran();
}

void FrmEditorHostVstEditor::resizeEvent(QResizeEvent* event)
{
    DialogueEditeur::resizeEvent(event);
    Form_Resize();
}

void FrmEditorHostVstEditor::Form_Resize()
{
    Lib_Public::GestionErreur err(Tag("Form_Resize"));
    err.Pas(10, [&] {
        // The cancel button and the program list keep their right edges 12 pixels inside.
        CommandCancel->move(width() - CommandCancel->width() - 12, CommandCancel->y());
        ComboVstPrograms->move(width() - ComboVstPrograms->width() - 12, ComboVstPrograms->y());
        // The label keeps its designed place before the list (at the list's own left it would
        // hide behind it).
        Label2->move(ComboVstPrograms->x() - EcartLabel2(), Label2->y());
        LabelVstDescriptor->resize(LabelVstDescriptor->sizeHint());
        AjusterPanneau();
    });
}

int FrmEditorHostVstEditor::EcartLabel2() const
{
    return std::max(kEcartLabel2, Label2->width() + 4);
}

int FrmEditorHostVstEditor::LargeurPourDescription() const
{
    // The description, a gap, "Pré-réglages" and the list, with the list's margin on the right.
    return LabelVstDescriptor->x() + LabelVstDescriptor->sizeHint().width() + 4 + EcartLabel2() +
           ComboVstPrograms->width() + 12;
}

void FrmEditorHostVstEditor::ComboVstPrograms_Click()
{
    if (ActiveSoundEditor* c = Composant())
        c->Effects.VstSetProgram(PbIidVST, ComboVstPrograms->currentIndex());
}

void FrmEditorHostVstEditor::CommandHideEditor_Click()
{
    Lib_Public::GestionErreur err(Tag("CommandHideEditor_Click"));
    ActiveSoundEditor* c = Composant();
    if (c == nullptr)
        return;
    err.Pas(10, [&] {
        soundeditor::TypeInfosEditeurVst editeur;
        c->Effects.VstGetEditorInfo(PbIidVST, editeur);
        if (editeur.bEditorShown != 0) {
            c->Effects.VstEditorDisplay(PbIidVST, 0, nullptr, 0, 0);
            CommandHideEditor->setText(QStringLiteral("Afficher l'interface utilisateur"));
        } else {
            c->Effects.VstEditorDisplay(PbIidVST, 1, this, LabelVstEditorPosition->x(),
                                        LabelVstEditorPosition->y());
            AjusterPanneau();
            CommandHideEditor->setText(QStringLiteral("Masquer l'interface utilisateur"));
        }
    });
}

void FrmEditorHostVstEditor::CommandApply_Click()
{
    PbIUserResponse = 1;
    RendrePanneau();
    Decharger();
}

void FrmEditorHostVstEditor::CommandCancel_Click()
{
    PbIUserResponse = 2;
    RendrePanneau();
    Decharger();
}
