// The playlist window: 24 slots for the current bank of the wall, six at a time on four tabs. A
// slot holds a playable record (CartouchesLD) and shows its title, artist, duration, cover and
// waveform; it is played by dragging it onto a cart of the wall, which copies the record. Each
// bank has its own playlist file "Banque_LD_NN.txt", read when the window loads and written when it
// unloads.
//
// The window object lives for the whole run once made; loading and unloading are states of it
// (PbBFrmListeDiffusionOuverte), so that nothing that runs during a wait ever finds it destroyed.
// A read, a fill, a display or a swap waits for the pre-listen player while handling window
// events: a close, a reload or a second fill or swap asked meanwhile runs once it has returned
// (ApresOperations). Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QString>
#include <QWidget>

#include "carts/AutoSizeLabel.h"
#include "carts/PictureBox.h"
#include "carts/RelaisGlisserCartouche.h"

class QFrame;
class QLabel;
class QTabBar;
class QToolButton;

// A marker line inside a slot's waveform: from (X1, Y1) at the top to (X2, Y2) at the bottom, in
// the picture's pixels (fractions kept), in a Windows colour. The mouse passes through it.
class LigneMarqueur : public QWidget {
    Q_OBJECT
public:
    LigneMarqueur(int32_t lCouleur, QWidget* parent);
    float X1 = 0;
    float Y1 = 0;
    float X2 = 0;
    float Y2 = 0;
    int32_t BorderColor = 0;
    // Covers the picture so that the line can be drawn anywhere inside it.
    void Placer();

protected:
    void paintEvent(QPaintEvent* event) override;
};

class FrmListeDiffusion : public QWidget, public GlisserCartouche::Relais<FrmListeDiffusion> {
    Q_OBJECT
public:
    // The window object (made, hidden and unloaded, at the first call; owned by the main window).
    static FrmListeDiffusion* instance();
    // Loads the window when it is not loaded (Form_Load), without showing it.
    static void Load();
    // Unloads it when it is loaded (Form_Unload) and hides it. While an operation of the window
    // runs it waits for its end, except during the program's shutdown.
    static void Unload();
    // Toolbar button 0 and the wall's reopening: restores a minimised window, shows a loaded
    // one, loads and shows an unloaded one; always modeless, owned by the main window.
    static void Afficher();
    // A read, fill, display or swap of the window is running.
    static bool Occupee();
    // The window reads its playlist file or fills the titles that read held back: nobody attends
    // the music database then, which waits on no lock and asks nothing.
    static bool LectureEnCours();
    // Runs the action now when no operation runs, else once the running one has returned.
    static void ApresOperations(std::function<void()> action);
    // Counts the closes the operator asked of the window, once each is acted on (a close asked
    // during an operation counts when it runs): a caller that closed the window to open it again
    // later opens it only if this did not move meanwhile.
    static uint64_t FermeturesDemandees();

    // ---- Controls (index = slot 0..23) -------------------------------------------------------
    QWidget* SftTabsLD = nullptr;  // the tab strip with the slot panels
    QTabBar* OngletsLD = nullptr;  // its four tabs "A".."D"
    std::array<QFrame*, 24> PictureCartouche{};
    std::array<QToolButton*, 24> SftButtonNoCartouche{};
    std::array<PictureBox*, 24> PictureBMPCartouche{};
    std::array<AutoSizeLabel*, 24> LabelCartoucheTitre{};
    std::array<AutoSizeLabel*, 24> LabelCartoucheArtiste{};
    std::array<QLabel*, 24> LabelCartoucheChrono{};
    std::array<PictureBox*, 24> ImagePochette{};
    std::array<LigneMarqueur*, 24> LineStartPosBMP{};
    std::array<LigneMarqueur*, 24> LineIntroBMP{};
    std::array<LigneMarqueur*, 24> LineEndPosBMP{};
    std::array<LigneMarqueur*, 24> LineStartNextBMP{};

    // ---- Window and slots --------------------------------------------------------------------
    void Form_Load();
    void Form_Unload(int& Cancel);
    void Form_KeyDown(int16_t& KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t& KeyCode, int16_t Shift);
    // Shows slot n empty (status "0"); its record is kept.
    void EjectLD(int16_t n);
    // Puts the number button of slot n up without opening anything.
    void InitAffichageButtonNoLD(int16_t n);

    // ---- Playlist file: 0 reads the bank's file into the slots, 1 writes them ----------------
    void GestionDesBanquesLD(int16_t nIndex, int16_t nBanque);
    // DossierBanques + "Banque_LD_" + the bank on two digits + ".txt".
    static QString NomFichierLD(int16_t nBanque);

    // ---- Filling and showing a slot ----------------------------------------------------------
    // The release of a mouse button over slot Index: takes the title dragged from the search. The
    // cover, title, artist and chrono hand their releases here (GlisserCartouche::Relais).
    void PictureCartouche_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    // Shows slot n from its record once its sound passed the pre-listen player's load check.
    void ChargerLD(int16_t n);
    // Shows again every slot whose record names a sound that its load could not put on the
    // pre-listen player (no output yet then), once outputs came.
    void RechargerLDSansLecteur();
    // Fills every slot the last read kept as a title code alone, the music database being closed
    // or held locked by another station then, once the database is open: as that read would have,
    // with the lines its block holds. A slot used meanwhile keeps what the operator put there.
    void RemplirLDLaissees();
    // The bound of the load check's wait for the pre-listen player.
    static constexpr int32_t kDelaiChargementSonMs = 10000;
    // The sound file sFichier (a local path) was found lDuree ms long by decoding, which is not
    // the length it announces: the shown slots that play it take that length (the points that
    // stood for its end move with it) and are drawn again, chrono, waveform and markers.
    void SonDureeReelle(const QString& sFichier, int32_t lDuree);

    // ---- Waveform, markers, chrono, labels -----------------------------------------------------
    void ChargerLDAfficherSpectre(int16_t n);
    void PointeurAffiche(PictureBox* picture, int16_t n);
    void AfficherChrono(int16_t n, int32_t lSecondes);
    void LabelCartoucheTitre_Change(int16_t n);
    void LabelCartoucheArtiste_Change(int16_t n);

    // ---- Drags, swaps, tabs and the editor -----------------------------------------------------
    // State 0 enter, 1 leave, 2 over: an enter records "L:" + Index when no origin is recorded.
    // The five other widgets of a slot hand their drags and drops to the panel's handlers
    // (GlisserCartouche::Relais); a drop runs SwapLD.
    void PictureCartouche_DragOver(int16_t Index, int16_t State);
    void PictureCartouche_DragDrop(int16_t Index);
    // Swaps the slot the drag began on (PbSDragSource "L:k") with slot n.
    void SwapLD(int16_t n);
    // A slot dragged over the tab strip at X (twips from its left edge) selects the tab there.
    void SftTabsLD_DragOver(float X);
    // The number button: opens the slot in the sound editor.
    void SftButtonNoCartouche_Click(int16_t Index);
    // The text the editor window is captioned with for slot n.
    QString LegendeEditeur(int16_t n) const;

    // The current tab 0..3 (the six panels of that tab are shown).
    int CurrentTab() const;
    void setCurrentTab(int nTab);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FrmListeDiffusion();
    void creerControles();
    // Slot widgets start slot drags and take cart and slot drops; the tab strip follows a slot
    // drag; releases over a slot reach PictureCartouche_MouseUp.
    void brancherGlisser();
    void afficherOnglet(int nTab);
    // Fills CartouchesLD(n) from the database title sCode. bControlerFichier: the sound file must
    // exist (a fill from the search). *pbInconnu tells a title the database does not have.
    bool RemplirLD(int16_t nBase,
                   int16_t nStation,
                   const QString& sCode,
                   int16_t n,
                   bool bControlerFichier,
                   const QString& sTag,
                   bool* pbInconnu);
    // The fill of an empty slot from a title, once the drag has ended.
    void remplirDepuisRecherche(int16_t n, int16_t nBase, int16_t nStation, const QString& sCode);
    // The swap once its origin is known.
    void echanger(const QString& sSource, int16_t n);
    void ajusterTexte(AutoSizeLabel* etiquette, int16_t n, bool bTitre);

    // The bank whose playlist the slots hold (-1: none read completely).
    int16_t banqueLue_ = -1;
};

// The playlist window is loaded.
extern bool PbBFrmListeDiffusionOuverte;
