// The cart wall: the program's main window and start object.
#pragma once

#include <array>
#include <cstdint>

#include <QMainWindow>
#include <QString>

class QAction;
class QFrame;
class QLabel;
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

    // The four column frames A..D and the 24 cart panels; the options window sets the frames'
    // height, visibility and left edge and the pictures of empty carts.
    std::array<QFrame*, 4> MyFrameCartouches{};
    std::array<QLabel*, 24> PictureCartouche{};
    // The bank menu: item i is bank i, captioned with its name by the options window.
    std::array<QAction*, 40> MnuBanqueLoad{};
    QAction* MnuOptions = nullptr;

    // "Options...": shows the options window (owned by this window) when hidden, hides it when shown.
    void MnuOptions_Click();

    // Placeholders of the cart wall's own procedures, which its issue builds: the full re-layout
    // (only while PbBResizeDemande is set), the repaint of a cart's number button, the bank file
    // procedure and the keyboard dispatcher.
    void Form_Resize();
    void InitAffichageButtonNoCartouche(int16_t nCartouche);
    void GestionDesBanques(int16_t nAction, int16_t nBanque, bool& bAbandon, int16_t nMode1, int16_t nMode2);
    void GestionClavier(int16_t& KeyCode,
                        int16_t Shift,
                        bool& bToucheUtilisee,
                        QWidget* fenetre,
                        const QString& sTag,
                        bool& bDepuisReseau);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Frm_Main();
};

// Set by the options window around its direct call of Frm_Main::Form_Resize.
extern bool PbBResizeDemande;
// The current bank, 0..39.
extern int16_t NoBanqueCourante;

extern bool PbBFrmMainOuverte;
// A quit was asked by a signal (SIGTERM, SIGINT).
extern bool PbBQuitterSurSignal;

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
