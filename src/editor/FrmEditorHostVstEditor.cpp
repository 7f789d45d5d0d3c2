// The plug-in host dialog.
#include "editor/FrmEditorHostVstEditor.h"

#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "common/Lib_Public.h"
#include "editor/CadrePlugIn.h"
#include "editor/Frm_Main_Editor.h"

int32_t FrmEditorHostVstEditor::PbIidVST = 0;
int32_t FrmEditorHostVstEditor::PbIUserResponse = 0;

namespace {

QPointer<FrmEditorHostVstEditor> g_fenetre;

QString Tag(const char* procedure)
{
    return QStringLiteral("FrmEditorHostVstEditor:") + QLatin1String(procedure);
}

// Places in pixels of the design (twips / 15).
constexpr int kLargeur = 7920 / 15;
constexpr int kHauteur = 4935 / 15;

}  // namespace

FrmEditorHostVstEditor* FrmEditorHostVstEditor::Charger(QWidget* parent)
{
    if (g_fenetre.isNull()) {
        g_fenetre = new FrmEditorHostVstEditor(parent);
        g_fenetre->Form_Load();
    }
    return g_fenetre;
}

FrmEditorHostVstEditor* FrmEditorHostVstEditor::instance()
{
    return g_fenetre;
}

FrmEditorHostVstEditor::FrmEditorHostVstEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEditorHostVstEditor"));
    setWindowTitle(QStringLiteral("Veltaro: PlugIn VST"));
    // Sizable, no system menu, no close, minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(kLargeur, kHauteur);
    auto bouton = [this](const char* nom, const char* texte, QRect r) {
        auto* b = new QPushButton(QString::fromUtf8(texte), this);
        b->setObjectName(QLatin1String(nom));
        b->setGeometry(r);
        // No button answers Enter.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    CommandApply = bouton("CommandApply", "Appliquer le VST", QRect(4, 8, 121, 25));
    CommandHideEditor = bouton("CommandHideEditor", "Masquer l'interface utilisateur", QRect(132, 8, 185, 25));
    CommandCancel = bouton("CommandCancel", "Abandonner", QRect(456, 8, 69, 25));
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
    connect(CommandApply, &QPushButton::clicked, this, &FrmEditorHostVstEditor::CommandApply_Click);
    connect(CommandCancel, &QPushButton::clicked, this, &FrmEditorHostVstEditor::CommandCancel_Click);
    connect(CommandHideEditor, &QPushButton::clicked, this, &FrmEditorHostVstEditor::CommandHideEditor_Click);
    connect(ComboVstPrograms, &QComboBox::activated, this, &FrmEditorHostVstEditor::ComboVstPrograms_Click);
    // Key preview: the keys of the window and its controls reach the wall's dispatcher.
    qApp->installEventFilter(this);
}

FrmEditorHostVstEditor::~FrmEditorHostVstEditor()
{
    // Unloaded by the editor's unload too: the panel goes back to the layer first.
    if (!rendu_) {
        if (ActiveSoundEditor* c = Composant())
            c->Effects.VstEditorDisplay(PbIidVST, 0, nullptr, 0, 0);
    }
}

ActiveSoundEditor* FrmEditorHostVstEditor::Composant() const
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

void FrmEditorHostVstEditor::Form_Load()
{
    const QString sTag = Tag("Form_Load");
    // A new answer at each showing: a window closed without a button is a cancel.
    PbIUserResponse = 2;
    if (cadre_plugin::RefuserChargement(objectName()))
        return;
    Lib_Public::GestionErreur err(sTag);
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
        const int W = editeur.nWidth;
        const int H = editeur.nHeight;
        // The window only grows: an editor that fits leaves the designed size.
        if (W > width())
            resize(3 * L + W, height());
        if (height() - T < H)
            resize(width(), T + H + 10);
    });
    err.Pas(70, [&] { fx.VstEditorDisplay(PbIidVST, 1, this, L, T); });
    CommandHideEditor->setText(QStringLiteral("Masquer l'interface utilisateur"));
}

void FrmEditorHostVstEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void FrmEditorHostVstEditor::Form_Resize()
{
    Lib_Public::GestionErreur err(Tag("Form_Resize"));
    err.Pas(10, [&] {
        // The cancel button and the program list keep their right edges 12 pixels inside.
        CommandCancel->move(width() - CommandCancel->width() - 12, CommandCancel->y());
        ComboVstPrograms->move(width() - ComboVstPrograms->width() - 12, ComboVstPrograms->y());
        Label2->move(ComboVstPrograms->x(), Label2->y());
    });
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
            c->Effects.VstEditorDisplay(PbIidVST, 1, this, LabelVstEditorPosition->x(), LabelVstEditorPosition->y());
            CommandHideEditor->setText(QStringLiteral("Masquer l'interface utilisateur"));
        }
    });
}

void FrmEditorHostVstEditor::CommandApply_Click()
{
    PbIUserResponse = 1;
    Decharger();
}

void FrmEditorHostVstEditor::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Decharger();
}

void FrmEditorHostVstEditor::Decharger()
{
    if (!rendu_) {
        rendu_ = true;
        if (ActiveSoundEditor* c = Composant())
            c->Effects.VstEditorDisplay(PbIidVST, 0, nullptr, 0, 0);
    }
    done(static_cast<int>(PbIUserResponse));
}

void FrmEditorHostVstEditor::reject()
{
    CommandCancel_Click();
}

void FrmEditorHostVstEditor::closeEvent(QCloseEvent* event)
{
    // A close by the window manager is "Abandonner".
    event->ignore();
    CommandCancel_Click();
}

void FrmEditorHostVstEditor::Afficher()
{
    QPointer<FrmEditorHostVstEditor> moi = this;
    exec();
    if (moi)
        delete moi.data();
}

bool FrmEditorHostVstEditor::eventFilter(QObject* objet, QEvent* event)
{
    cadre_plugin::TransmettreTouche(this, objet, event);
    return QDialog::eventFilter(objet, event);
}
