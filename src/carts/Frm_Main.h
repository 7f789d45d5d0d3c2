// The cart wall: the program's main window and start object.
#pragma once

#include <array>

#include <QMainWindow>
#include <QString>

class QListWidget;

class Frm_Main : public QMainWindow {
    Q_OBJECT
public:
    static Frm_Main* instance();

    // Starts the program: loads and shows the main window.
    void Demarrer();

    // The orderly end of the run asked from outside (SIGTERM, SIGINT): no questions.
    void QuitterSurSignal();

    // Incident lists, filled by the trace log with the lines marked as incidents (index 0 only).
    std::array<QListWidget*, 1> ListeIncidents{};

private:
    Frm_Main();
};

extern bool PbBFrmMainOuverte;

// Working folders and formats, set once at start-up; every folder ends with "/".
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
