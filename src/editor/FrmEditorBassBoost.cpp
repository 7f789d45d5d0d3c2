// The bass boost dialog.
#include "editor/FrmEditorBassBoost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "common/Lib_Public.h"
#include "editor/CadrePlugIn.h"
#include "editor/Frm_Main_Editor.h"

int32_t FrmEditorBassBoost::PbIUserResponse = 0;

namespace {
QPointer<FrmEditorBassBoost> g_fenetre;
}  // namespace

FrmEditorBassBoost* FrmEditorBassBoost::instance(QWidget* parent)
{
    if (g_fenetre.isNull()) {
        g_fenetre = new FrmEditorBassBoost(parent);
        g_fenetre->Form_Load();
    }
    return g_fenetre;
}

bool FrmEditorBassBoost::existe()
{
    return !g_fenetre.isNull();
}

FrmEditorBassBoost::FrmEditorBassBoost(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEditorBassBoost"));
    setWindowTitle(QStringLiteral("Bass Boost"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(5145 / 15, 2145 / 15);
    auto bouton = [this](const char* nom, const char* texte, QRect r) {
        auto* b = new QPushButton(QString::fromUtf8(texte), this);
        b->setObjectName(QLatin1String(nom));
        b->setGeometry(r);
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    CommandCancel = bouton("CommandCancel", "Abandonner", QRect(196, 112, 69, 25));
    CommandOK = bouton("CommandOK", "Ok", QRect(268, 112, 69, 25));
    LabelDspUIPosition = new QLabel(QStringLiteral("Reference label for DSP's editor placement"), this);
    LabelDspUIPosition->setObjectName(QStringLiteral("LabelDspUIPosition"));
    LabelDspUIPosition->setGeometry(4, 4, 333, 101);
    LabelDspUIPosition->hide();
    connect(CommandOK, &QPushButton::clicked, this, &FrmEditorBassBoost::CommandOK_Click);
    connect(CommandCancel, &QPushButton::clicked, this, &FrmEditorBassBoost::CommandCancel_Click);
    qApp->installEventFilter(this);
}

FrmEditorBassBoost::~FrmEditorBassBoost()
{
    // The panel goes back to the layer before the window goes (the editor's unload).
    if (dsp_ != 0)
        if (ActiveSoundEditor* c = Composant())
            c->Effects.CustomDspEditorDisplay(dsp_, 0, nullptr, 0, 0);
}

ActiveSoundEditor* FrmEditorBassBoost::Composant() const
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->ActiveSoundEditor1 : nullptr;
}

void FrmEditorBassBoost::Form_Load()
{
    if (cadre_plugin::RefuserChargement(objectName()))
        return;
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorBassBoost:Form_Load"));
    err.Pas(10, [&] {
        ActiveSoundEditor* c = Composant();
        if (c == nullptr)
            return;
        dsp_ = Frm_Main_Editor::instance()->PbLdDspBassBoostExternal;
        if (c->Effects.CustomDspEditorDisplay(dsp_, 1, this, LabelDspUIPosition->x(), LabelDspUIPosition->y()) != 0)
            dsp_ = 0;
    });
}

void FrmEditorBassBoost::Afficher()
{
    // A new answer at each showing: a window closed without a button is a cancel.
    PbIUserResponse = 2;
    exec();
}

void FrmEditorBassBoost::CommandOK_Click()
{
    PbIUserResponse = 1;
    done(1);
}

void FrmEditorBassBoost::CommandCancel_Click()
{
    PbIUserResponse = 2;
    done(2);
}

void FrmEditorBassBoost::reject()
{
    CommandCancel_Click();
}

void FrmEditorBassBoost::closeEvent(QCloseEvent* event)
{
    event->ignore();
    CommandCancel_Click();
}

bool FrmEditorBassBoost::eventFilter(QObject* objet, QEvent* event)
{
    cadre_plugin::TransmettreTouche(this, objet, event);
    return QDialog::eventFilter(objet, event);
}
