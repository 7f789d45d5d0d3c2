#include "carts/Frm_Main.h"

#include <QApplication>
#include <QListWidget>

bool PbBFrmMainOuverte = false;

QString DossierApplication;
QString DossierDocuments;
QString DossierSettings;
QString DossierConfig;
QString DossierLog;
QString DossierLocal;
QString DossierShared;
QString DossierData;
QString DossierBanques;
QString DossierConvert;
QString DossierImages;
bool Environnement_KX = false;
QString PbSFormatDate = QStringLiteral("dd/MM/yyyy");
QString PbSFormatHeure = QStringLiteral("HH:MM:SS");

Frm_Main* Frm_Main::instance()
{
    static Frm_Main* window = new Frm_Main();
    return window;
}

Frm_Main::Frm_Main()
{
    setWindowTitle(QStringLiteral("Veltaro Trelvin"));
    resize(1024, 700);
    // The incident list is placed with the rest of the cart wall's layout; until then it only
    // collects its entries.
    ListeIncidents[0] = new QListWidget(this);
    ListeIncidents[0]->setObjectName(QStringLiteral("ListeIncidents"));
    ListeIncidents[0]->hide();
}

void Frm_Main::Demarrer()
{
    PbBFrmMainOuverte = true;
    show();
}

void Frm_Main::QuitterSurSignal()
{
    PbBFrmMainOuverte = false;
    QApplication::quit();
}
