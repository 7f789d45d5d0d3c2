// The working folders and formats of the run, set once at start-up by the main window and read by
// every layer: plain data, so that the helpers below the windows find them without a window.
#pragma once

#include <array>

#include <QString>

// Working folders; every folder ends with "/".
extern QString DossierApplication;
extern QString DossierDocuments;
extern QString DossierSettings;
extern QString DossierConfig;
extern QString DossierLog;
extern QString DossierLocal;
extern QString DossierShared;
extern QString DossierData;
extern QString DossierBanques;
extern QString DossierConvert;
extern QString DossierImages;
// Suite mode.
extern bool Environnement_KX;
// Date and time patterns of reports: "dd/MM/yyyy" and "HH:MM:SS".
extern QString PbSFormatDate;
extern QString PbSFormatHeure;
// The sound folders of the suite's titles, by base 0..4, nature 0..12 and folder rank 0..9.
using TypeTabDossiersSons = std::array<std::array<std::array<QString, 10>, 13>, 5>;
extern TypeTabDossiersSons TabDossiersSons;
