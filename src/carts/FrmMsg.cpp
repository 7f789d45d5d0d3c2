#include "carts/FrmMsg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VirtualKey.h"
#include "common/WinColor.h"

int16_t PbBFrmMsgOuverte = 0;

namespace {
FrmMsg* g_instance = nullptr;

QLabel* etiquette(QWidget* parent,
                  const QString& texte,
                  int x,
                  int y,
                  int l,
                  int h,
                  const QFont& police,
                  const QColor& couleur)
{
    auto* label = new QLabel(texte, parent);
    label->setGeometry(Twips::toPixels(x), Twips::toPixels(y), Twips::toPixels(l), Twips::toPixels(h));
    label->setFont(police);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, couleur);
    label->setPalette(p);
    return label;
}
}  // namespace

FrmMsg* FrmMsg::instance()
{
    if (!g_instance)
        g_instance = new FrmMsg();
    return g_instance;
}

void FrmMsg::Unload()
{
    // A box of the program may be open over the splash window (its owner) with its event loop on
    // the stack: the window is unloaded at once and released when control is back in the loop.
    FrmMsg* fenetre = g_instance;
    if (!fenetre)
        return;
    g_instance = nullptr;
    fenetre->Form_Unload();
    fenetre->hide();
    fenetre->deleteLater();
}

FrmMsg::FrmMsg() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("FrmMsg"));
    setWindowTitle(QStringLiteral("Veltaro"));
    setFixedSize(Twips::toPixels(5400), Twips::toPixels(1125));
    QFont titre(QStringLiteral("Liberation Sans"));
    titre.setPointSizeF(27.75);
    titre.setBold(true);
    // The shadow first, so that the white title lies above it.
    LabelPatientez[1] =
        etiquette(this, QStringLiteral("Patientez S.V.P."), 675, 105, 4170, 660, titre, Qt::black);
    LabelPatientez[0] =
        etiquette(this, QStringLiteral("Patientez S.V.P."), 630, 60, 4170, 660, titre, Qt::white);
    LabelPatientez[0]->setObjectName(QStringLiteral("LabelPatientez_0"));
    LabelPatientez[1]->setObjectName(QStringLiteral("LabelPatientez_1"));
    QFont ligne(QStringLiteral("Liberation Sans"));
    ligne.setPointSizeF(8.25);
    // The status line grows to the right from its left edge and is cut at the window's edge.
    LabelMsgInit = etiquette(this, QStringLiteral("Veltaro"), 2280, 900, 855, 210, ligne, Qt::white);
    LabelMsgInit->setObjectName(QStringLiteral("LabelMsgInit"));
    LabelMsgInit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelMsgInit->setMinimumWidth(0);
    LabelMsgInit->setWordWrap(false);
    LabelMsgInit->resize(width() - LabelMsgInit->x(), LabelMsgInit->height());
    Form_Load();
}

FrmMsg::~FrmMsg()
{
    if (g_instance == this) {
        Form_Unload();
        g_instance = nullptr;
    }
}

void FrmMsg::Form_Load()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmMsg:Form_Load"));
    // Above the program's other windows through the window flags; at the top of the screen,
    // centred horizontally.
    err.Pas(20, [&] {
        if (QScreen* ecran = QGuiApplication::primaryScreen()) {
            const QRect zone = ecran->geometry();
            move(zone.left() + (zone.width() - width()) / 2, zone.top());
        }
    });
    err.Pas(30, [&] {
        // Rounded outline: corner ellipses of 24 x 24 pixels.
        QPainterPath chemin;
        chemin.addRoundedRect(QRectF(rect()), 12, 12);
        setMask(QRegion(chemin.toFillPolygon().toPolygon()));
    });
    PbBFrmMsgOuverte = -1;
}

void FrmMsg::Form_Unload()
{
    PbBFrmMsgOuverte = 0;
}

void FrmMsg::FondNoir()
{
    noir_ = true;
    update();
}

void FrmMsg::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    if (noir_) {
        peintre.fillRect(rect(), Qt::black);
        return;
    }
    // The background picture: a deep blue band.
    QLinearGradient degrade(0, 0, 0, height());
    degrade.setColorAt(0, QColor(40, 70, 140));
    degrade.setColorAt(1, QColor(10, 25, 60));
    peintre.fillRect(rect(), degrade);
}

void FrmMsg::Form_KeyDown(int16_t& KeyCode, int16_t Shift)
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmMsg:Form_KeyDown"));
    err.Pas(10, [&] {
        bool utilisee = false;
        bool reseau = false;
        Frm_Main::instance()->GestionClavier(KeyCode, Shift, utilisee, this,
                                             QStringLiteral("FrmMsg:Form_KeyDown"), reseau);
    });
}

void FrmMsg::Form_KeyUp(int16_t& /*KeyCode*/, int16_t Shift)
{
    Lib_Systeme::TouchesEnfoncees(Shift);
}

void FrmMsg::keyPressEvent(QKeyEvent* event)
{
    const VirtualKey::Key touche = VirtualKey::fromEvent(*event);
    int16_t code = static_cast<int16_t>(touche.KeyCode);
    Form_KeyDown(code, static_cast<int16_t>(touche.Shift));
}

void FrmMsg::keyReleaseEvent(QKeyEvent* event)
{
    const VirtualKey::Key touche = VirtualKey::fromEvent(*event);
    int16_t code = static_cast<int16_t>(touche.KeyCode);
    Form_KeyUp(code, static_cast<int16_t>(touche.Shift));
}
