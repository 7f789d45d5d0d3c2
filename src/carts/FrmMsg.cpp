#include "carts/FrmMsg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

int16_t PbBFrmMsgOuverte = 0;

namespace {
FrmMsg* g_instance = nullptr;
}

FrmMsg* FrmMsg::instance()
{
    if (!g_instance)
        g_instance = new FrmMsg();
    return g_instance;
}

void FrmMsg::Unload()
{
    delete g_instance;
}

FrmMsg::FrmMsg() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("FrmMsg"));
    setWindowTitle(QStringLiteral("Patientez S.V.P."));
    auto* layout = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Patientez S.V.P."), this);
    titre->setAlignment(Qt::AlignCenter);
    QFont police = titre->font();
    police.setBold(true);
    police.setPointSize(14);
    titre->setFont(police);
    LabelMsgInit = new QLabel(this);
    LabelMsgInit->setObjectName(QStringLiteral("LabelMsgInit"));
    LabelMsgInit->setAlignment(Qt::AlignCenter);
    layout->addWidget(titre);
    layout->addWidget(LabelMsgInit);
    resize(400, 90);
    Form_Load();
}

FrmMsg::~FrmMsg()
{
    Form_Unload();
    g_instance = nullptr;
}

void FrmMsg::Form_Load()
{
    // At the top of the screen, centred horizontally.
    if (QScreen* ecran = QGuiApplication::primaryScreen()) {
        const QRect zone = ecran->availableGeometry();
        move(zone.left() + (zone.width() - width()) / 2, zone.top());
    }
    PbBFrmMsgOuverte = -1;
}

void FrmMsg::Form_Unload()
{
    PbBFrmMsgOuverte = 0;
}

void FrmMsg::resizeEvent(QResizeEvent* event)
{
    // Rounded corners (24 x 24 pixel corner ellipses).
    QPainterPath chemin;
    chemin.addRoundedRect(rect(), 12, 12);
    setMask(QRegion(chemin.toFillPolygon().toPolygon()));
    QWidget::resizeEvent(event);
}
