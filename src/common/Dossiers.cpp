/*
 * Holds the one definition of each shared run setting; folders start empty until start-up fills
 * them, while both patterns start filled.
 */
#include "common/Dossiers.h"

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
TypeTabDossiersSons TabDossiersSons;
