// The music search window (suite mode only): the data tree of the music database (categories by
// kind, artist and title initials, duration ranges, banks), the two searches (title text,
// duration) with their filter check-trees, six result lists under a tab strip (the sixth the
// music log), and the hand-over of a listed title to a cart or a playlist slot (and, once it
// registers, a video player).
//
// Controls are placed from the design's twips (15 twips = 1 pixel); the layout works in twips so
// that both layouts give the design's numbers. The window is owned by the cart wall; its close
// box only hides it. Reads of the database that walk a file run as chunked scans (Balayage.h);
// the two searches walk on a reader thread and hand their titles to the window's thread, where
// everything else runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWidget>

#include "search/ListeTitres.h"

class ArbreNoeuds;
struct PasseLecteur;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTimer;
class QTreeWidgetItem;
class VbCheckBox;
class VbComboBox;

class FrmRecherche : public QWidget {
    Q_OBJECT
public:
    // Referring to the window loads it (hidden), as the design's globals do.
    static FrmRecherche* instance();
    // The window exists (without loading it).
    static bool existe();
    // Unloads the window with an unload mode other than the user's close (the program's end):
    // Status, place and columns are written, the window is destroyed.
    static void Decharger(int16_t UnloadMode = 1);

    // ---- Public operations --------------------------------------------------------------------
    void InitGeneral();
    void Resize();
    void TriColonneListViewMusique(int16_t& nListe,
                                   int16_t nColonne,
                                   bool bBascule,
                                   bool& bAscendant,
                                   bool& bDescendant);
    // Adds rows to a result list: at the end, or where its order puts them once a header click
    // has sorted it (the list then keeps that order).
    void AjouterRangees(ListeTitres* liste, std::vector<RangeeTitre> rangees);
    void TestFinDragAndDrop(int16_t nArbre, bool& bForce);
    void AnnulerDragDropRecherche();
    bool CheckIfChildChecked(QTreeWidgetItem* noeud);

    // ---- Controls (design names) --------------------------------------------------------------
    QTabWidget* SftTabsDonnees = nullptr;
    VbComboBox* ComboTV = nullptr;
    VbComboBox* ComboStationFrmMain = nullptr;
    std::array<ArbreNoeuds*, 1> TreeViewDonnees{};
    QTabWidget* SftTabsRecherche = nullptr;
    VbComboBox* ComboRechercheLibelle = nullptr;
    QLineEdit* TexteRechercheLibelle = nullptr;
    std::array<QPushButton*, 2> CommandChercher{};
    std::array<QPushButton*, 2> CommandChercherStop{};
    std::array<ArbreNoeuds*, 2> TreeViewRecherche{};
    std::array<QListWidget*, 2> ListeRechercher{};
    std::array<QLineEdit*, 2> TexteDuree{};
    std::array<QLabel*, 2> Label1{};
    VbComboBox* ComboPlage = nullptr;
    QTabBar* SftTabsLV = nullptr;
    std::array<ListeTitres*, 6> ListViewMainTitres{};
    VbCheckBox* CheckPurger = nullptr;

    // ---- Event handlers -------------------------------------------------------------------------
    void Form_Load();
    void Form_QueryUnload(int& Cancel, int UnloadMode);
    void Form_Unload(int& Cancel);
    void Form_Resize();
    void Form_KeyDown(int16_t KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t KeyCode, int16_t Shift);
    void SftTabsDonnees_Switched();
    void SftTabsRecherche_Switched();
    void SftTabsLV_Switched();
    void ComboStationFrmMain_Click();
    void ComboTV_Click();
    void ListViewMainTitres_ColumnClick(int16_t Index, int16_t nColonne);
    void ListViewMainTitres_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void ListViewMainTitres_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void ListViewMainTitres_KeyUp(int16_t Index, int16_t KeyCode, int16_t Shift);
    void ListViewMainTitres_DblClick(int16_t Index);
    void TreeViewDonnees_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void TreeViewDonnees_MouseMove(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void TreeViewDonnees_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void TreeViewRecherche_NodeCheck(int16_t Index, QTreeWidgetItem* noeud);
    void TreeViewRecherche_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void CommandChercher_Click(int16_t Index);
    void CommandChercherStop_Click(int16_t Index);

    // ---- Builds ----------------------------------------------------------------------------------
    void InitGeneralTreeViewDonnees(int16_t nBase, int16_t nStation);
    void InitGeneralTreeViewRecherche(int16_t nBase, int16_t nStation, int16_t nMode);
    void CheckChildren(int16_t nMode, QTreeWidgetItem* noeud);

    // ---- Hand-over targets -------------------------------------------------------------------------
    // A control that completes a title hand-over in its mouse-up (a cart's widgets, and later a
    // playlist slot's or a video player's): a release of a drag begun on a result list over it,
    // or over one of its children, runs the function. Qt gives a release to the widget where
    // the press began, so the list hands it on.
    using MouseUpCible = std::function<void(int16_t Button, int16_t Shift, float X, float Y)>;
    static void EnregistrerCibleTitre(QWidget* cible, MouseUpCible mouseUp);

    // ---- Layout in twips (tests read them) ------------------------------------------------------
    // The control's place in twips as the layout last set it.
    QRect Twips(const QWidget* controle) const;
    // The window's width and height in twips.
    int32_t LargeurTwips() const;
    int32_t HauteurTwips() const;
    // The current display width of result-list column j (0..4) of list n in twips.
    int32_t LargeurColonneTwips(int nListe, int nColonne) const;

    // Whether the window's database scans are running (tests wait on it).
    static bool BalayageEnCours();

signals:
    // A scan of the window (node load, search, music log) has ended.
    void BalayageTermine();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    FrmRecherche();
    ~FrmRecherche() override;

    void creerControles();
    void placerTwips(QWidget* controle, int32_t x, int32_t y, int32_t l, int32_t h);
    void placerTwips(QWidget* controle, const QRect& twips);
    void appliquerVisibiliteOnglets();
    void initColonnes();
    void rechercheTitre();
    void rechercheDuree();
    void preparerRecherche(int16_t nMode, ListeTitres* liste);
    RangeeTitre ligneRecherche(int16_t nBase, int16_t nStation);
    void lancerRecherche(PasseLecteur passe, ListeTitres* liste, int16_t nBase, int16_t nStation);
    void deposerRangees(bool bTout);
    void conducteur();
    void restaurerPointeurs();
    void montrerPointeurGlisser(bool bListeDiffusion);
    void dispatcherRelachement(QObject* source, int16_t Button, int16_t Shift, const QPoint& global);

    QHash<const QWidget*, QRect> twips_;
    std::array<std::array<int32_t, 5>, 6> largeursColonnes_{};
    std::array<int32_t, 5> colPos_{};
    std::array<int32_t, 5> colLrg_{};
    bool colonnesParCode_ = false;
    int32_t largeurTwips_ = 17370;
    int32_t hauteurTwips_ = 7200;
    bool layoutEnCours_ = false;
    // Each result list's order: the column it is kept sorted by (-1: none yet) and the direction.
    struct TriListe {
        int colonne = -1;
        Qt::SortOrder ordre = Qt::AscendingOrder;
    };
    std::array<TriListe, 6> tris_{};

    // Search state.
    // The codes of the titles listed (packed, see cleCode).
    QSet<quint64> codesListes_;
    QSet<QString> categoriesCochees_;
    std::array<std::array<bool, 9>, 2> genres_{};
    // The rows a search has built and not yet added to its list.
    std::vector<RangeeTitre> rangeesEnAttente_;
    QPointer<ListeTitres> listeEnAttente_;
    QElapsedTimer depuisDepot_;
    QTimer* minuterieDepot_ = nullptr;
};

extern bool PbBFrmRechercheOuverte;
// Stop asked for the running search.
extern bool RechercheStop;
// Node drag of the data tree under way, and a left press on data tree n may start one.
extern bool DragDropNoeud;
extern std::array<bool, 5> AppuiTreeViewDonnees;
