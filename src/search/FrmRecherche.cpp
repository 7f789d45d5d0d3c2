// The search window's frame: controls, initialisation, the two layouts, tabs, station, result
// columns, keys, and how the window loads, hides and unloads.
#include "search/FrmRecherche.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "carts/FenetreUnique.h"
#include "carts/MurCartouches.h"
#include "common/IniFile.h"
#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VirtualKey.h"
#include "common/WinColor.h"
#include "search/ArbreNoeuds.h"
#include "search/Balayage.h"
#include "search/FrmRecherche_Interne.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

// Builds one search window over the cart wall and keeps its geometry twice: exact in twips, 15 to
// a pixel, and rounded in the pixels Qt draws. instance() creates the window, then Form_Load reads
// the settings and InitGeneral fills the lists, combos and trees. Tab changes and size changes end
// in Form_Resize, which works out the places again from the stored twips rectangles, while an
// event filter on the controls turns keys and mouse events into the window's handlers. A running
// scan is abandoned before the lists are rebuilt or the window goes. Column places and widths are
// read by InitGeneral and written back by Form_Unload.
bool PbBFrmRechercheOuverte = false;
bool RechercheStop = false;

using Lib_Public::GestionErreur;
using Lib_Public::N2S;

namespace {

// Set by instance() and cleared by the destructor. A non-null pointer means only that the object
// exists; PbBFrmRechercheOuverte tells whether it is also loaded.
FrmRecherche* g_fenetre = nullptr;

// Widths in twips of the five columns, used until saved ones are read and wherever a saved one is
// unusable: 3000 twips make 200 pixels.
constexpr std::array<int32_t, 5> kLargeursDefaut = {700, 3000, 3000, 3000, 1000};

// The leading digits of a text as a number (0 when it has none), as the saved columns are read.
int32_t nombreEnTete(const QString& sTexte)
{
    // Counted in 64 bits and left once past 99999999: the largest result is then 999999999, which
    // still fits the 32-bit return value. "12a" gives 12, and a text that begins with a space
    // gives 0.
    int64_t n = 0;
    for (QChar c : sTexte) {
        if (c < u'0' || c > u'9')
            break;
        n = n * 10 + (c.unicode() - u'0');
        if (n > 99999999)
            break;
    }
    return static_cast<int32_t>(n);
}

}  // namespace

// ---- Loading and unloading ---------------------------------------------------------------------

FrmRecherche* FrmRecherche::instance()
{
    if (!g_fenetre)
        g_fenetre = new FrmRecherche();
    // Creation and loading are separate steps, so an object that was unloaded, or whose load
    // stopped because the cart wall was closed, is loaded again by the next call. The pointer is
    // returned even when that load stops again.
    if (!PbBFrmRechercheOuverte)
        g_fenetre->Form_Load();
    return g_fenetre;
}

// Lets a caller ask for the window without creating it, which instance() would do. True says
// nothing about whether it is loaded.
bool FrmRecherche::existe()
{
    return g_fenetre != nullptr;
}

void FrmRecherche::Decharger(int16_t UnloadMode)
{
    // Deletes whatever pointer the call hands back; with null the delete does nothing and the
    // object stays. The destructor resets g_fenetre, so it needs no reset here.
    delete FenetreUnique::Decharger(g_fenetre, UnloadMode);
}

// The wall's window is the Qt parent, so this window is destroyed with it at the latest, and the
// destructor then clears g_fenetre. Nothing is read from the settings here: that waits for
// Form_Load.
FrmRecherche::FrmRecherche() : QWidget(MurCartouches::instance()->Fenetre(), Qt::Window)
{
    setObjectName(QStringLiteral("FrmRecherche"));
    setWindowTitle(QStringLiteral("Recherche de titres dans la base Veltaro"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The controls come before any size is set, because a resize event runs Form_Resize, which
    // uses them without testing for null.
    creerControles();
    // Single shot: each start leads to one deposerRangees(false) when the delay ends, and another
    // deposit needs another start. As a child of the window, the timer is destroyed with it.
    minuterieDepot_ = new QTimer(this);
    minuterieDepot_->setSingleShot(true);
    connect(minuterieDepot_, &QTimer::timeout, this, [this] { deposerRangees(false); });
    // Design size and place: 17370 x 7200 at 60, 450.
    move(4, 30);
    resize(17370 / 15, 7200 / 15);
    // Kept beside the pixel size, since the layout calculates in twips. 17370 / 15 is 1158 pixels,
    // so resizeEvent finds the two in agreement and leaves this value alone.
    largeurTwips_ = 17370;
    hauteurTwips_ = 7200;
}

FrmRecherche::~FrmRecherche()
{
    // Comes first in the destructor: abandoning a scan still runs its end callback, which must
    // find the window and its controls whole.
    Balayage::Abandonner();
    // Only the registered window clears the pointer, so destroying another instance would not lose
    // it.
    if (g_fenetre == this)
        g_fenetre = nullptr;
}

void FrmRecherche::Form_Load()
{
    GestionErreur err(QStringLiteral("FrmRecherche:Form_Load"));
    if (!PbBFrmMainOuverte) {
        // The window exists only with the cart wall: it stays unloaded.
        hide();
        return;
    }
    err.Pas(10, [&] { Lib_Look::LookFenetre(this); });
    err.Pas(20, [&] { Lib_Public::PositionFeuille(this); });
    err.Pas(30, [&] { InitGeneral(); });
    // Set last, after the settings have been read. While it is false, Form_Unload saves nothing,
    // and instance() starts the load again.
    err.Pas(40, [&] { PbBFrmRechercheOuverte = true; });
}

void FrmRecherche::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    GestionErreur err(QStringLiteral("FrmRecherche:Form_QueryUnload"));
    err.Pas(10, [&] {
        // Mode 0 is what closeEvent passes: the window is only hidden and the unload cancelled, so
        // its lists and searches are there when it is shown again.
        if (UnloadMode == 0) {
            hide();
            Cancel = 1;
            return;
        }
        // For the other modes the visibility is noted while the window is still as the user left
        // it. A failed write is traced with the file and the writer's last error, and does not
        // hold up the unload.
        if (!Lib_Systeme::EcritureIni(Reglages::FichierSettings(), QStringLiteral("FrmRecherche"),
                                      QStringLiteral("Status"),
                                      isVisible() ? QStringLiteral("1") : QStringLiteral("0")))
            Lib_Public::TraceLogPendantFermeture(QStringLiteral("Err: FrmRecherche: Status: not written: ") +
                                                 Reglages::FichierSettings() + QStringLiteral(" |") +
                                                 IniFile::lastWriteError());
    });
}

void FrmRecherche::Form_Unload(int& Cancel)
{
    GestionErreur err(QStringLiteral("FrmRecherche:Form_Unload"));
    // A cancelled unload must leave everything running, so this test comes before the scan is
    // abandoned.
    if (Cancel)
        return;
    // Nothing a scan uses may go while it runs.
    Balayage::Abandonner();
    // A window that was not loaded has no arrangement of the user's to save; writing its columns
    // would replace the saved ones with the defaults.
    if (!PbBFrmRechercheOuverte)
        return;
    err.Pas(10, [&] { Lib_Public::PositionFeuilleSauvegarde(this); });
    err.Pas(20, [&] {
        QString positions;
        QString largeurs;
        // The arrangement of the first list alone is saved, and the next InitGeneral applies it to
        // all six. Changes made to the headers of the other lists last until then.
        QHeaderView* entete = ListViewMainTitres[0]->header();
        for (int j = 0; j < 5; ++j) {
            // Two digits for each column, in creation order, holding its place counted from 1. The
            // untouched order gives 0102030405; with the first column dragged to the end it is
            // 0501020304.
            positions += N2S(entete->visualIndex(j) + 1, 2, 0, QStringLiteral("0"));
            // Taken from the twips kept aside, not from the header, whose pixels have lost the
            // remainder: 1000 twips are shown as 67 pixels, which would come back as 1005 and
            // alter a width nobody touched.
            largeurs += N2S(largeursColonnes_[0][static_cast<size_t>(j)], 5, 0, QStringLiteral("0"));
        }
        const QString fichier = Reglages::FichierSettings();
        Lib_Systeme::EcritureIni(fichier, QStringLiteral("Recherche"), QStringLiteral("ColPos"), positions);
        Lib_Systeme::EcritureIni(fichier, QStringLiteral("Recherche"), QStringLiteral("ColLrg"), largeurs);
    });
    // Cleared once the values are written, so that the next instance() runs Form_Load on the same
    // object if it has not been deleted.
    PbBFrmRechercheOuverte = false;
}

void FrmRecherche::closeEvent(QCloseEvent* event)
{
    int cancel = 0;
    // Mode 0 hides the window and sets cancel, so the event is then ignored and Qt does not close
    // the window itself.
    Form_QueryUnload(cancel, 0);
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
}

// ---- Controls ----------------------------------------------------------------------------------

void FrmRecherche::placerTwips(QWidget* controle, int32_t x, int32_t y, int32_t l, int32_t h)
{
    // The exact rectangle is what the layout reads back through Twips(). Moving a control by
    // setGeometry alone would leave this entry stale, and the next Form_Resize would work from the
    // old place.
    twips_.insert(controle, QRect(x, y, l, h));
    // Each value is rounded by itself from the twips, so repeated layouts do not add up rounding
    // errors: 2295 x 315 gives 153 x 21 pixels.
    controle->setGeometry(qRound(x / 15.0), qRound(y / 15.0), qRound(l / 15.0), qRound(h / 15.0));
}

void FrmRecherche::placerTwips(QWidget* controle, const QRect& twips)
{
    placerTwips(controle, twips.x(), twips.y(), twips.width(), twips.height());
}

QRect FrmRecherche::Twips(const QWidget* controle) const
{
    // A control that never went through placerTwips gives an empty rectangle at 0, 0.
    return twips_.value(controle);
}

int32_t FrmRecherche::LargeurTwips() const
{
    return largeurTwips_;
}

int32_t FrmRecherche::HauteurTwips() const
{
    return hauteurTwips_;
}

int32_t FrmRecherche::LargeurColonneTwips(int nListe, int nColonne) const
{
    // An index outside the six lists or five columns gives 0 rather than reading past the arrays.
    if (nListe < 0 || nListe > 5 || nColonne < 0 || nColonne > 4)
        return 0;
    return largeursColonnes_[static_cast<size_t>(nListe)][static_cast<size_t>(nColonne)];
}

void FrmRecherche::creerControles()
{
    // The tab pages are empty widgets: the controls are children of the window itself and share
    // its coordinates. Qt therefore does not show or hide them with a page, and
    // appliquerVisibiliteOnglets has to.
    SftTabsDonnees = new QTabWidget(this);
    SftTabsDonnees->setObjectName(QStringLiteral("SftTabsDonnees"));
    SftTabsDonnees->addTab(new QWidget(), QStringLiteral("Données"));
    SftTabsDonnees->addTab(new QWidget(), QStringLiteral("Recherche"));
    SftTabsDonnees->setTabToolTip(0, QStringLiteral("Catégories\nArtites\nTitres"));
    SftTabsDonnees->setTabToolTip(1, QStringLiteral("Recherche de titres"));
    placerTwips(SftTabsDonnees, 0, 0, 6000, 3615);

    ComboTV = new VbComboBox(this);
    ComboTV->setObjectName(QStringLiteral("ComboTV"));
    placerTwips(ComboTV, 60, 420, 2295, 315);
    ComboStationFrmMain = new VbComboBox(this);
    ComboStationFrmMain->setObjectName(QStringLiteral("ComboStationFrmMain"));
    placerTwips(ComboStationFrmMain, 3840, 420, 2055, 315);
    TreeViewDonnees[0] = new ArbreNoeuds(this);
    TreeViewDonnees[0]->setObjectName(QStringLiteral("TreeViewDonnees_0"));
    placerTwips(TreeViewDonnees[0], 60, 780, 5880, 2760);

    // The inner tab set lies over the outer one and under the controls of its own two forms. The
    // raise loop further down keeps that stacking because it names this set before those controls.
    SftTabsRecherche = new QTabWidget(this);
    SftTabsRecherche->setObjectName(QStringLiteral("SftTabsRecherche"));
    SftTabsRecherche->addTab(new QWidget(), QStringLiteral("Titre"));
    SftTabsRecherche->addTab(new QWidget(), QStringLiteral("Durée"));
    // Its tabs sit below the form, so that the form's controls keep the design's places.
    SftTabsRecherche->setTabPosition(QTabWidget::South);
    placerTwips(SftTabsRecherche, 45, 360, 5895, 3135);

    ComboRechercheLibelle = new VbComboBox(this);
    ComboRechercheLibelle->setObjectName(QStringLiteral("ComboRechercheLibelle"));
    placerTwips(ComboRechercheLibelle, 105, 420, 1335, 315);
    TexteRechercheLibelle = new QLineEdit(this);
    TexteRechercheLibelle->setObjectName(QStringLiteral("TexteRechercheLibelle"));
    placerTwips(TexteRechercheLibelle, 1500, 420, 2535, 315);
    TexteDuree[0] = new QLineEdit(QStringLiteral("180"), this);
    TexteDuree[0]->setObjectName(QStringLiteral("TexteDuree_0"));
    placerTwips(TexteDuree[0], 105, 420, 735, 315);
    Label1[1] = new QLabel(QStringLiteral("à"), this);
    Label1[1]->setObjectName(QStringLiteral("Label1_1"));
    Label1[1]->setAlignment(Qt::AlignCenter);
    placerTwips(Label1[1], 840, 450, 300, 255);
    TexteDuree[1] = new QLineEdit(QStringLiteral("240"), this);
    TexteDuree[1]->setObjectName(QStringLiteral("TexteDuree_1"));
    placerTwips(TexteDuree[1], 1140, 420, 735, 315);
    ComboPlage = new VbComboBox(this);
    ComboPlage->setObjectName(QStringLiteral("ComboPlage"));
    placerTwips(ComboPlage, 1935, 420, 1335, 315);
    // Index 0 belongs to the title form and 1 to the duration form. Both sets take the same
    // places, which works because only one form is visible at a time.
    for (int16_t i = 0; i < 2; ++i) {
        const auto n = static_cast<size_t>(i);
        CommandChercher[n] = new QPushButton(QStringLiteral("Chercher"), this);
        CommandChercher[n]->setObjectName(QStringLiteral("CommandChercher_%1").arg(i));
        placerTwips(CommandChercher[n], 4095, 420, 900, 315);
        // The index is captured by value, so each button keeps its own number after the loop has
        // moved on.
        connect(CommandChercher[n], &QPushButton::clicked, this, [this, i] { CommandChercher_Click(i); });
        CommandChercherStop[n] = new QPushButton(QStringLiteral("Stop"), this);
        CommandChercherStop[n]->setObjectName(QStringLiteral("CommandChercherStop_%1").arg(i));
        placerTwips(CommandChercherStop[n], 5040, 420, 840, 315);
        connect(CommandChercherStop[n], &QPushButton::clicked, this,
                [this, i] { CommandChercherStop_Click(i); });
        TreeViewRecherche[n] = new ArbreNoeuds(this);
        TreeViewRecherche[n]->setObjectName(QStringLiteral("TreeViewRecherche_%1").arg(i));
        TreeViewRecherche[n]->setCasesACocher(true);
        placerTwips(TreeViewRecherche[n], 60, 840, 5755, 2220);
        connect(TreeViewRecherche[n], &ArbreNoeuds::NodeCheck, this,
                [this, i](QTreeWidgetItem* noeud) { TreeViewRecherche_NodeCheck(i, noeud); });
        ListeRechercher[n] = new QListWidget(this);
        ListeRechercher[n]->setObjectName(QStringLiteral("ListeRechercher_%1").arg(i));
        ListeRechercher[n]->setSelectionMode(QAbstractItemView::MultiSelection);
        for (const char* genre : {"Musique", "Jingle", "Liner", "Rubrique", "Information", "Emission",
                                  "Annonce", "Chronique", "Speak"})
            ListeRechercher[n]->addItem(QString::fromUtf8(genre));
        ListeRechercher[n]->hide();
    }

    SftTabsLV = new QTabBar(this);
    SftTabsLV->setObjectName(QStringLiteral("SftTabsLV"));
    SftTabsLV->setExpanding(false);
    // The tab order is the index into ListViewMainTitres. The last tab, number 5, also triggers
    // conducteur() when it is chosen.
    for (const char* onglet : {"01", "02", "03", "04", "05", "Conducteur"})
        SftTabsLV->addTab(QString::fromLatin1(onglet));
    placerTwips(SftTabsLV, 6000, 0, 3615, 315);

    for (int16_t i = 0; i < 6; ++i) {
        auto* liste = new ListeTitres(this);
        liste->setObjectName(QStringLiteral("ListViewMainTitres_%1").arg(i));
        // Headers are dragged to reorder (the first one too, and to the first place) and resized
        // by their edges; none stretches, so a width the user did not touch is written back as
        // it was read.
        liste->header()->setSectionsMovable(true);
        liste->header()->setFirstSectionMovable(true);
        liste->header()->setStretchLastSection(false);
        liste->header()->setSectionResizeMode(QHeaderView::Interactive);
        liste->header()->setSortIndicatorShown(false);
        liste->header()->setSectionsClickable(true);
        liste->hide();
        ListViewMainTitres[static_cast<size_t>(i)] = liste;
        connect(liste->header(), &QHeaderView::sectionClicked, this,
                [this, i](int section) { ListViewMainTitres_ColumnClick(i, static_cast<int16_t>(section)); });
        // Records widths the user drags, in twips: 100 pixels are kept as 1500. While
        // colonnesParCode_ is set the signal comes from initColonnes, and taking it would replace
        // the exact saved width with its rounded form.
        connect(liste->header(), &QHeaderView::sectionResized, this, [this, i](int section, int, int taille) {
            if (colonnesParCode_ || section < 0 || section > 4)
                return;
            largeursColonnes_[static_cast<size_t>(i)][static_cast<size_t>(section)] = taille * 15;
        });
        // Mouse events reach a scrolling view through its viewport, key events through the widget
        // that has the focus, so the filter is needed on both.
        liste->viewport()->installEventFilter(this);
        liste->installEventFilter(this);
        placerTwips(liste, 6000, 360, 11190, 6360);
    }
    // Gives LargeurColonneTwips valid widths even before InitGeneral has read the saved ones.
    for (auto& l : largeursColonnes_)
        l = kLargeursDefaut;

    CheckPurger = new VbCheckBox(QStringLiteral("Purger"), this);
    CheckPurger->setObjectName(QStringLiteral("CheckPurger"));
    CheckPurger->setValue(1);
    placerTwips(CheckPurger, 16440, 60, 915, 195);

    for (ArbreNoeuds* arbre : {TreeViewDonnees[0], TreeViewRecherche[0], TreeViewRecherche[1]})
        arbre->viewport()->installEventFilter(this);

    // Connected only now because adding the first tab to a set already signals a change of tab;
    // connected earlier, the handlers would run on controls not yet created.
    connect(SftTabsDonnees, &QTabWidget::currentChanged, this, [this] { SftTabsDonnees_Switched(); });
    connect(SftTabsRecherche, &QTabWidget::currentChanged, this, [this] { SftTabsRecherche_Switched(); });
    connect(SftTabsLV, &QTabBar::currentChanged, this, [this] { SftTabsLV_Switched(); });
    connect(ComboStationFrmMain, &VbComboBox::Click, this, [this] { ComboStationFrmMain_Click(); });
    connect(ComboTV, &VbComboBox::Click, this, [this] { ComboTV_Click(); });

    // The controls of the data tabs lie over the tab set.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ComboTV, ComboStationFrmMain, TreeViewDonnees[0], SftTabsRecherche, ComboRechercheLibelle,
             TexteRechercheLibelle, TexteDuree[0], TexteDuree[1], Label1[1], ComboPlage, CommandChercher[0],
             CommandChercher[1], CommandChercherStop[0], CommandChercherStop[1], TreeViewRecherche[0],
             TreeViewRecherche[1]})
        w->raise();
    appliquerVisibiliteOnglets();
    // Matches the tab selected at the start; the other five lists stay hidden until their tab is
    // chosen.
    ListViewMainTitres[0]->show();

    // Key preview: every key of every control passes through the window first.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void FrmRecherche::appliquerVisibiliteOnglets()
{
    const bool donnees = SftTabsDonnees->currentIndex() == 0;
    // Meaningful only while the search tab is in front, hence its pairing with !donnees below:
    // each control is visible in exactly one of the three states data, title or duration.
    const bool titre = SftTabsRecherche->currentIndex() == 0;
    ComboTV->setVisible(donnees);
    ComboStationFrmMain->setVisible(donnees);
    TreeViewDonnees[0]->setVisible(donnees);
    SftTabsRecherche->setVisible(!donnees);
    // Hiding SftTabsRecherche does not hide these, as they are its siblings and not its children,
    // so both tabs are tested.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ComboRechercheLibelle, TexteRechercheLibelle, CommandChercher[0],
                                         CommandChercherStop[0], TreeViewRecherche[0]})
        w->setVisible(!donnees && titre);
    for (QWidget* w :
         std::initializer_list<QWidget*>{TexteDuree[0], TexteDuree[1], Label1[1], ComboPlage,
                                         CommandChercher[1], CommandChercherStop[1], TreeViewRecherche[1]})
        w->setVisible(!donnees && !titre);
}

// ---- Initialisation ------------------------------------------------------------------------------

void FrmRecherche::InitGeneral()
{
    GestionErreur err(QStringLiteral("FrmRecherche:InitGeneral"));
    // Leaves before the scan is abandoned or a list emptied, so a call made without the
    // environment changes nothing.
    if (!Environnement_KX)
        return;
    // Nothing a running scan uses is rebuilt under it.
    Balayage::Abandonner();
    // 1. Every list emptied and hidden; the selected tab's list shown.
    err.Pas(10, [&] {
        for (ListeTitres* liste : ListViewMainTitres) {
            liste->Vider();
            liste->hide();
        }
        // A tab bar with nothing selected answers -1; the clamp then picks the first list instead
        // of indexing before the array.
        const int onglet = std::clamp(SftTabsLV->currentIndex(), 0, 5);
        ListViewMainTitres[static_cast<size_t>(onglet)]->show();
    });
    // 2. and 3. Positions and widths read.
    err.Pas(20, [&] {
        const QString fichier = Reglages::FichierSettings();
        QString defautPos;
        QString defautLrg;
        // The defaults go into both arrays first, so a missing or unusable part of the saved text
        // leaves a valid value behind. The default texts built here are 0102030405 and
        // 0070003000030000300001000.
        for (int j = 0; j < 5; ++j) {
            colPos_[static_cast<size_t>(j)] = j + 1;
            colLrg_[static_cast<size_t>(j)] = kLargeursDefaut[static_cast<size_t>(j)];
            defautPos += N2S(j + 1, 2, 0, QStringLiteral("0"));
            defautLrg += N2S(kLargeursDefaut[static_cast<size_t>(j)], 5, 0, QStringLiteral("0"));
        }
        const QString pos = Lib_Systeme::LectureIni(fichier, QStringLiteral("Recherche"),
                                                    QStringLiteral("ColPos"), defautPos);
        const QString lrg = Lib_Systeme::LectureIni(fichier, QStringLiteral("Recherche"),
                                                    QStringLiteral("ColLrg"), defautLrg);
        for (int j = 0; j < 5; ++j) {
            // A text that is too short gives empty pieces, read as 0, and those columns keep their
            // default: with only 0102 saved, the last three stay at 3, 4 and 5. Values above 5 get
            // through here and are refused in initColonnes.
            const int32_t p = nombreEnTete(pos.mid(2 * j, 2));
            if (p > 0)
                colPos_[static_cast<size_t>(j)] = p;
            const int32_t l = nombreEnTete(lrg.mid(5 * j, 5));
            if (l > 0)
                colLrg_[static_cast<size_t>(j)] = l;
        }
    });
    // 4. The lists' look and columns.
    err.Pas(40, [&] { initColonnes(); });
    // 5. and 6. Stations.
    err.Pas(50, [&] {
        ComboStationFrmMain->Clear();
        const QString systeme = DossierConfig + QStringLiteral("KX7_Systeme.ini");
        for (int32_t s = PbINoPremiereStation; s <= PbINbStation; ++s) {
            // The base is counted from 0 in memory and from 1 in the section name: base 0 with
            // station 1 reads Base_01_Station_01. The text "Station 1" is the default handed to
            // the read.
            const QString section = QStringLiteral("Base_") +
                                    N2S(BaseCourante + 1, 2, 0, QStringLiteral("0")) +
                                    QStringLiteral("_Station_") + N2S(s, 2, 0, QStringLiteral("0"));
            ComboStationFrmMain->AddItem(Lib_Systeme::LectureIni(
                systeme, section, QStringLiteral("Lib"), QStringLiteral("Station ") + QString::number(s)));
        }
    });
    err.Pas(60, [&] {
        if (StationCourante < 1)
            StationCourante = 1;
        // Raises an error when the current station has no row, instead of selecting one that does
        // not exist.
        if (StationCourante - 1 >= ComboStationFrmMain->ListCount())
            Lib_Public::Err_Raise(380);
        // Row 0 stands for station 1, the reverse of the + 1 in ComboStationFrmMain_Click; the two
        // must change together.
        ComboStationFrmMain->setListIndex(StationCourante - 1);
    });
    // 7. Choice lists.
    err.Pas(70, [&] {
        // Emptied before being filled, because InitGeneral can run again on the same window and
        // would otherwise double the choices.
        ComboRechercheLibelle->Clear();
        ComboRechercheLibelle->AddItem(QStringLiteral("Commence"));
        ComboRechercheLibelle->AddItem(QStringLiteral("Contient"));
        ComboRechercheLibelle->setListIndex(0);
        ComboPlage->Clear();
        ComboPlage->AddItem(QStringLiteral("Secondes"));
        ComboPlage->AddItem(QStringLiteral("Minutes"));
        ComboPlage->setListIndex(0);
    });
    // 8. Trees.
    err.Pas(80, [&] { InitGeneralTreeViewDonnees(BaseCourante, StationCourante); });
    // The trees are built for StationCourante, so they must come after the step that brings a
    // value below 1 up to 1. The last argument is the form's index, 0 for title and 1 for
    // duration.
    err.Pas(81, [&] { InitGeneralTreeViewRecherche(BaseCourante, StationCourante, 0); });
    err.Pas(82, [&] { InitGeneralTreeViewRecherche(BaseCourante, StationCourante, 1); });
}

void FrmRecherche::initColonnes()
{
    const QColor fond = WinColor::toQColor(Reglages::Courants().couleurs[15].fond);
    const QColor texte = WinColor::toQColor(Reglages::Courants().couleurs[15].texte);
    // Silences the sectionResized handler during the resizing below, so that largeursColonnes_
    // keeps the exact twips.
    colonnesParCode_ = true;
    for (size_t n = 0; n < ListViewMainTitres.size(); ++n) {
        ListeTitres* liste = ListViewMainTitres[n];
        GestionErreur err(QStringLiteral("FrmRecherche:InitGeneral"));
        err.Pas(40, [&] {
            liste->Vider();
            QPalette palette = liste->palette();
            palette.setColor(QPalette::Base, fond);
            palette.setColor(QPalette::Text, texte);
            liste->setPalette(palette);
            // Headers back in creation order before the saved arrangement is applied.
            QHeaderView* entete = liste->header();
            // After step j, places 0 to j hold columns 0 to j. From the order 2, 0, 1, column 0
            // moves to the front, giving 0, 2, 1, and then column 1 moves to the second place,
            // giving 0, 1, 2.
            for (int j = 0; j < 5; ++j)
                entete->moveSection(entete->visualIndex(j), j);
            // A list starts unsorted in ascending order: the first header click sorts it
            // descending.
            tris_[n] = TriListe{};
            // Section -1 is no column, so no header carries the sort mark left by an earlier sort.
            entete->setSortIndicator(-1, Qt::AscendingOrder);
        });
        for (int j = 0; j < 5; ++j) {
            const auto c = static_cast<size_t>(j);
            // A position the header cannot take is reported; that column keeps its place.
            err.Pas(45, [&] {
                // Saved places count from 1, header places from 0. For 0501020304, column 0 goes
                // to the last place, which shifts columns 1 to 4 into the first four, just where
                // their own moves want them.
                const int32_t p = colPos_[c];
                if (p < 1 || p > 5)
                    Lib_Public::Err_Raise(380);
                liste->header()->moveSection(liste->header()->visualIndex(j), p - 1);
            });
            err.Pas(46, [&] {
                // The header takes the rounded pixels while the array keeps the twips as read,
                // which is what Form_Unload writes back if the user leaves the column alone.
                const int32_t l = colLrg_[c];
                liste->header()->resizeSection(j, qRound(l / 15.0));
                largeursColonnes_[n][c] = l;
            });
        }
    }
    // From here on a change of width is the user's and is recorded again; left set, the flag would
    // make every drag go unsaved.
    colonnesParCode_ = false;
}

// ---- Layout ---------------------------------------------------------------------------------------

void FrmRecherche::Resize()
{
    // A size the options window gave in pixels becomes the window's twips.
    largeurTwips_ = width() * 15;
    // Replaces the twips unconditionally, where resizeEvent keeps them if they round to the same
    // pixels: 7205 at a height of 480 pixels becomes 7200. The direct layout call that follows
    // also serves when the size is unchanged.
    hauteurTwips_ = height() * 15;
    Form_Resize();
}

void FrmRecherche::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Form_Resize resizes the window itself in the narrow layout; the event this causes must
    // neither start a second layout nor overwrite the exact twips.
    if (layoutEnCours_)
        return;
    // A size set in twips by the layout keeps its exact value; a size of the user is read back.
    if (qRound(largeurTwips_ / 15.0) != width())
        largeurTwips_ = width() * 15;
    if (qRound(hauteurTwips_ / 15.0) != height())
        hauteurTwips_ = height() * 15;
    Form_Resize();
}

void FrmRecherche::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Form_Resize takes the maximized state off again, so the call is made on the change of state
    // itself and does not depend on a resize event.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
        Form_Resize();
}

void FrmRecherche::Form_Resize()
{
    GestionErreur err(QStringLiteral("FrmRecherche:Form_Resize"));
    // Changing the window's state or size below can bring control back here before the first pass
    // is finished; the flag turns such calls away.
    if (layoutEnCours_)
        return;
    layoutEnCours_ = true;
    err.Pas(10, [&] {
        // The window does not stay maximized: it goes back to its normal state and is laid out at
        // the size kept in twips.
        if (windowState() & Qt::WindowMaximized)
            setWindowState(windowState() & ~Qt::WindowMaximized);
    });
    // A minimized window keeps the places it had. The flag must be cleared on this way out too, or
    // no later layout would run.
    if (windowState() & Qt::WindowMinimized) {
        layoutEnCours_ = false;
        return;
    }
    const int16_t affichage = Reglages::Courants().frmRecherche.affichage;
    // Read before anything is moved: the calculations below use these rectangles even after
    // placerTwips has replaced the stored ones.
    const QRect tabs = Twips(SftTabsDonnees);
    const QRect barre = Twips(SftTabsLV);
    const QRect purger = Twips(CheckPurger);
    // Differences turn negative in a small window: in the narrow layout a height of 4000 leaves
    // 4000 - 3615 - 540 = -155. The check works on the lambda's own copy, so the caller's value is
    // not touched.
    auto auMoins0 = [](int32_t v) {
        Lib_Public::CheckValiditeValeurMin(v, 0);
        return v;
    };
    // Setting 1 stacks the title lists under the data tabs, setting 0 puts them to the right. With
    // another value no control is moved.
    if (affichage == 1) {
        err.Pas(20, [&] {
            largeurTwips_ = tabs.width() + 60;
            // The width is imposed, 6000 + 60 twips or 404 pixels at the design size, so a
            // sideways drag is undone; the height remains the user's.
            resize(qRound(largeurTwips_ / 15.0), height());
            // The design height is written out because the side-by-side layout stretches this
            // control and the trees; coming back from it, their stored rectangles still hold the
            // stretched heights.
            placerTwips(SftTabsDonnees, tabs.x(), tabs.y(), tabs.width(), 3615);
            QRect t = Twips(TreeViewDonnees[0]);
            placerTwips(TreeViewDonnees[0], t.x(), t.y(), t.width(), 2760);
            for (ArbreNoeuds* a : TreeViewRecherche) {
                t = Twips(a);
                placerTwips(a, t.x(), t.y(), t.width(), 2220);
            }
            // With the tabs at 0 the bar starts at 3630, and the lists at 3630 + 315 + 15 = 3960.
            const int32_t haut = tabs.y() + 3615 + 15;
            placerTwips(SftTabsLV, 0, haut, tabs.width(), barre.height());
            // The lists take what is left: a window 7200 high gives 7200 - 3615 - 540 = 3045.
            const int32_t h = auMoins0(hauteurTwips_ - 3615 - 540);
            for (ListeTitres* liste : ListViewMainTitres)
                placerTwips(liste, 0, haut + barre.height() + 15, tabs.width(), h);
            // Placed from the right edge, 120 twips in: 6000 - 915 - 120 = 4965.
            placerTwips(CheckPurger, tabs.width() - purger.width() - 120, haut + 60, purger.width(),
                        purger.height());
        });
    } else if (affichage == 0) {
        err.Pas(30, [&] {
            // Follows the window's width: at the design size 17370 - 6000 - 180 = 11190, the width
            // the lists were created with.
            const int32_t w = auMoins0(largeurTwips_ - tabs.width() - 180);
            placerTwips(SftTabsLV, tabs.width(), 0, w, barre.height());
            // The height is handed down in steps, each held at 0 or more. For 7200 the tab set
            // gets 6720 and the lists 6720 - 360 = 6360.
            const int32_t d = auMoins0(hauteurTwips_ - 480);
            placerTwips(SftTabsDonnees, tabs.x(), tabs.y(), tabs.width(), d);
            const int32_t h = auMoins0(d - 360);
            for (ListeTitres* liste : ListViewMainTitres)
                placerTwips(liste, tabs.width(), 360, w, h);
            placerTwips(CheckPurger, largeurTwips_ - purger.width() - 120, 60, purger.width(),
                        purger.height());
            // Only the tab in front has its tree stretched. The other one catches up when it is
            // chosen, since the tab handlers call Form_Resize.
            if (SftTabsDonnees->currentIndex() == 0) {
                const QRect t = Twips(TreeViewDonnees[0]);
                placerTwips(TreeViewDonnees[0], t.x(), t.y(), t.width(), auMoins0(h - 620));
            } else if (SftTabsDonnees->currentIndex() == 1) {
                const QRect r = Twips(SftTabsRecherche);
                // Goes on from d, not from the lists' height: 6720 - 480 = 6240 for the inner
                // tabs, then 6240 - 840 - 60 = 5340 for the tree, whose top is measured from the
                // window.
                const int32_t hr = auMoins0(d - 480);
                placerTwips(SftTabsRecherche, r.x(), r.y(), r.width(), hr);
                const int k = SftTabsRecherche->currentIndex();
                if (k == 0 || k == 1) {
                    ArbreNoeuds* a = TreeViewRecherche[static_cast<size_t>(k)];
                    const QRect t = Twips(a);
                    placerTwips(a, t.x(), t.y(), t.width(), auMoins0(hr - t.y() - 60));
                }
            }
        });
    }
    // Released only once every control is placed, so that later size changes are taken into
    // account again.
    layoutEnCours_ = false;
}

// ---- Tabs, station, keys ------------------------------------------------------------------------

void FrmRecherche::SftTabsDonnees_Switched()
{
    // A tab may have been resized since it was last in front, so showing its controls is followed
    // by a layout that stretches its tree to the present height.
    appliquerVisibiliteOnglets();
    Form_Resize();
}

void FrmRecherche::SftTabsRecherche_Switched()
{
    appliquerVisibiliteOnglets();
    Form_Resize();
}

void FrmRecherche::SftTabsLV_Switched()
{
    GestionErreur err(QStringLiteral("FrmRecherche:SftTabsLV_Switched"));
    // Can be -1 when no tab is selected; the loop then hides all six lists.
    const int onglet = SftTabsLV->currentIndex();
    err.Pas(10, [&] {
        for (int i = 0; i < 6; ++i)
            ListViewMainTitres[static_cast<size_t>(i)]->setVisible(i == onglet);
    });
    // Runs at each switch to the last tab and not just the first, after its list has been made
    // visible.
    if (onglet == 5)
        err.Pas(20, [&] { conducteur(); });
}

void FrmRecherche::ComboStationFrmMain_Click()
{
    GestionErreur err(QStringLiteral("FrmRecherche:ComboStationFrmMain_Change"));
    err.Pas(10, [&] {
        // -1 means no row is chosen, as when the combo has been emptied; the current station is
        // then kept.
        if (ComboStationFrmMain->ListIndex() >= 0)
            StationCourante = static_cast<int16_t>(ComboStationFrmMain->ListIndex() + 1);
    });
}

void FrmRecherche::Form_KeyDown(int16_t KeyCode, int16_t Shift)
{
    GestionErreur err(QStringLiteral("FrmRecherche:Form_KeyDown"));
    err.Pas(10, [&] {
        bool utilisee = false;
        bool reseau = false;
        // A copy, as are the two flags: whatever the call leaves in them is not read here. The key
        // goes on to the focused control in any case, because eventFilter returns false for keys.
        int16_t code = KeyCode;
        MurCartouches::instance()->GestionClavier(code, Shift, utilisee, this,
                                                  QStringLiteral("FrmRecherche:Form_KeyDown"), reseau);
    });
}

void FrmRecherche::Form_KeyUp(int16_t /*KeyCode*/, int16_t Shift)
{
    GestionErreur err(QStringLiteral("FrmRecherche:Form_KeyUp"));
    // Only the state of Shift, Ctrl and Alt matters on release; the key itself is not used.
    err.Pas(10, [&] { Lib_Systeme::TouchesEnfoncees(Shift); });
}

// ---- Column sort ----------------------------------------------------------------------------------

void FrmRecherche::ListViewMainTitres_ColumnClick(int16_t Index, int16_t nColonne)
{
    // With both directions false and the toggle true, the click reverses the list's last order.
    // The index is copied because the sort takes it by reference.
    bool ascendant = false;
    bool descendant = false;
    int16_t liste = Index;
    TriColonneListViewMusique(liste, nColonne, true, ascendant, descendant);
}

void FrmRecherche::TriColonneListViewMusique(int16_t& nListe,
                                             int16_t nColonne,
                                             bool bBascule,
                                             bool& bAscendant,
                                             bool& bDescendant)
{
    // Every failure is passed over.
    GestionErreur::Silencieux([&] {
        // An unknown list or column leaves before the stored sort is touched.
        if (nListe < 0 || nListe > 5 || nColonne < 0 || nColonne > 4)
            return;
        ListeTitres* liste = ListViewMainTitres[static_cast<size_t>(nListe)];
        TriListe& tri = tris_[static_cast<size_t>(nListe)];
        Qt::SortOrder ordre = tri.ordre;
        // Ascending wins over descending, and both over the toggle; with none of them the last
        // order is used again. The order belongs to the list and not to the column: after a
        // descending sort on one column, a click on another sorts that one ascending.
        if (bAscendant)
            ordre = Qt::AscendingOrder;
        else if (bDescendant)
            ordre = Qt::DescendingOrder;
        else if (bBascule)
            ordre = ordre == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        // Remembered as well as applied, because AjouterRangees hands this column and order to the
        // model for rows that arrive later.
        tri.colonne = nColonne;
        tri.ordre = ordre;
        liste->header()->setSortIndicator(nColonne, ordre);
        liste->Modele()->Trier(nColonne, ordre);
    });
}

// The list keeps its order itself rather than through the view's sorting, which would sort the
// whole list again after every row added and, switched off, makes the headers unclickable.
void FrmRecherche::AjouterRangees(ListeTitres* liste, std::vector<RangeeTitre> rangees)
{
    // Finds the list's own sort from its pointer; a list that is not one of the six gets a default
    // TriListe instead of an index past the array.
    const auto it = std::find(ListViewMainTitres.begin(), ListViewMainTitres.end(), liste);
    const TriListe tri = it == ListViewMainTitres.end()
                             ? TriListe{}
                             : tris_[static_cast<size_t>(it - ListViewMainTitres.begin())];
    liste->Modele()->Ajouter(std::move(rangees), tri.colonne, tri.ordre);
}

// ---- Events ---------------------------------------------------------------------------------------

bool FrmRecherche::eventFilter(QObject* objet, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* e = static_cast<QKeyEvent*>(event);
        // Key preview sees each key once, on the widget that has it.
        if (objet != QApplication::focusWidget() && objet != this)
            return false;
        const VirtualKey::Key cle = VirtualKey::fromEvent(*e);
        // A press without a virtual key code is not reported. Repeats while a key is held down
        // are, unlike on release, where only the real one counts.
        if (type == QEvent::KeyPress) {
            if (cle.KeyCode != 0)
                Form_KeyDown(static_cast<int16_t>(cle.KeyCode), static_cast<int16_t>(cle.Shift));
        } else if (!e->isAutoRepeat()) {
            // Called even when the code is 0, since Form_KeyUp uses the shift state alone.
            Form_KeyUp(static_cast<int16_t>(cle.KeyCode), static_cast<int16_t>(cle.Shift));
            for (int16_t i = 0; i < 6; ++i)
                if (objet == ListViewMainTitres[static_cast<size_t>(i)])
                    ListViewMainTitres_KeyUp(i, static_cast<int16_t>(cle.KeyCode),
                                             static_cast<int16_t>(cle.Shift));
        }
        // Keys are watched, not consumed: typing and list navigation work as usual after the
        // handlers have run.
        return false;
    }
    // The filter sits on every child control and sees their paint, focus and other events too;
    // these leave here before the cast to a mouse event.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    // A move event names no button of its own, so the buttons held down are looked at, left before
    // right. Press and release use the button that caused them.
    const auto bouton = static_cast<int16_t>(
        type == QEvent::MouseMove
            ? VirtualKey::mouseButton((e->buttons() & Qt::LeftButton)    ? Qt::LeftButton
                                      : (e->buttons() & Qt::RightButton) ? Qt::RightButton
                                                                         : Qt::NoButton)
            : VirtualKey::mouseButton(e->button()));
    const auto shift = static_cast<int16_t>(VirtualKey::shiftMask(e->modifiers()));
    const auto x = static_cast<float>(e->position().x());
    const auto y = static_cast<float>(e->position().y());
    for (int16_t i = 0; i < 6; ++i) {
        ListeTitres* liste = ListViewMainTitres[static_cast<size_t>(i)];
        if (objet != liste->viewport())
            continue;
        if (type == QEvent::MouseButtonPress) {
            // A press with two buttons is no left press.
            const int16_t b = (e->buttons() & ~e->button()) ? int16_t(3) : bouton;
            ListViewMainTitres_MouseDown(i, b, shift, x, y);
        } else if (type == QEvent::MouseButtonRelease) {
            // The release gets a position on the screen, while the press handler gets one inside
            // the viewport.
            dispatcherRelachement(liste, bouton, shift, e->globalPosition().toPoint());
        } else if (type == QEvent::MouseButtonDblClick) {
            // The second press of a double click selects like a press, then the double click.
            const int ligne = liste->RangeeA(e->position().toPoint());
            if (ligne >= 0)
                liste->ChoisirRangee(ligne);
            ListViewMainTitres_DblClick(i);
            // The one case where the event is consumed: the list's own double-click handling does
            // not run after the window's.
            return true;
        }
        return false;
    }
    // Moves are delivered for the data tree only, alongside its presses and releases.
    if (objet == TreeViewDonnees[0]->viewport()) {
        if (type == QEvent::MouseButtonPress)
            TreeViewDonnees_MouseDown(0, bouton, shift, x, y);
        else if (type == QEvent::MouseMove)
            TreeViewDonnees_MouseMove(0, bouton, shift, x, y);
        else if (type == QEvent::MouseButtonRelease)
            TreeViewDonnees_MouseUp(0, bouton, shift, x, y);
        return false;
    }
    // The search trees need just the release here; a tick in one of their boxes arrives separately
    // through the NodeCheck signal.
    for (int16_t i = 0; i < 2; ++i)
        if (objet == TreeViewRecherche[static_cast<size_t>(i)]->viewport() &&
            type == QEvent::MouseButtonRelease)
            TreeViewRecherche_MouseUp(i, bouton, shift, x, y);
    return false;
}
