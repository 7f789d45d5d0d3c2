// The controls of the options window, their pages and their handlers. Sizes are the design's twips
// (15 to a pixel); the pages that hold long lists of rows scroll.
#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/Lib_Public.h"
#include "common/WinColor.h"
#include "network/TrameBalises.h"
#include "settings/FrmSetup.h"
#include "settings/FrmSetup_Couleurs.h"

namespace {

// At 15 twips to a pixel this is 900 pixels wide and 647 high.
constexpr int kLargeurTwips = 13500;
constexpr int kHauteurTwips = 9705;

// Sets the object name and returns the same pointer with its own type, so a control can be
// created, named and stored in its member in one expression. A negative index leaves the name
// bare, while 0 still adds a suffix: ("CheckColonnes", 0) gives CheckColonnes_0.
template <class W>
W* nommer(W* controle, const QString& sNom, int nIndex = -1)
{
    controle->setObjectName(nIndex < 0 ? sNom : sNom + QStringLiteral("_%1").arg(nIndex));
    return controle;
}

// Plain text is forced because a QLabel otherwise guesses the format and could treat a text with
// tags as rich text. It also keeps leading spaces, which the colour page uses to indent its
// categories. The setting lasts for texts given to the label later.
QLabel* etiquette(const QString& sTexte, QWidget* parent = nullptr)
{
    auto* label = new QLabel(sTexte, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Wraps a page in a scroll area, which takes ownership of it. The page must already have its
// layout, since a layout added after setWidget would leave it invisible; that is why the pages
// call this in their return statement. Being resizable, the page fills the area and scrolls only
// when it needs more room.
QWidget* defilant(QWidget* contenu)
{
    auto* zone = new QScrollArea;
    zone->setWidget(contenu);
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    return zone;
}

// Turns a zero-based column into its letter: 0 gives A and 3 gives D. There is no range check, and
// only 0 to 25 give a letter.
QString lettre(int nColonne)
{
    return QString(QChar(u'A' + nColonne));
}

// Names a cart by its column letter and its place among the six of that column: 0 is A1, 5 is A6,
// 6 is B1 and 23 is D6.
QString libelleCartouche(int i)
{
    return lettre(i / 6) + QString::number(i % 6 + 1);
}

}  // namespace

// Builds the menus, the seven pages and the bottom buttons, and fills the member pointers as it
// goes. It must run before connecterHandlers, which uses those pointers, many of them without a
// null test.
void FrmSetup::creerFenetre()
{
    resize(Twips::toPixels(kLargeurTwips), Twips::toPixels(kHauteurTwips));
    // Fixing the height after the resize leaves only the width for the user to change.
    setFixedHeight(Twips::toPixels(kHauteurTwips));

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(6, 0, 6, 6);
    // Given to the layout through setMenuBar below, the bar sits at the top of the window outside
    // the layout's margins, so it takes up the full width.
    auto* menus = new QMenuBar(this);
    QMenu* fichier = menus->addMenu(QStringLiteral("Fichier"));
    Mnu01ImportBanquesRavelon =
        fichier->addAction(QStringLiteral("Importer les banques du Ravelon Veltaro..."));
    // This action is connected as soon as it is created. The other menu actions and the two bottom
    // buttons wait for connecterHandlers.
    connect(Mnu01ImportBanquesRavelon, &QAction::triggered, this, &FrmSetup::Mnu01ImportBanquesRavelon_Click);
    fichier->addSeparator();
    MnuSave = fichier->addAction(QStringLiteral("Enregistrer"));
    fichier->addSeparator();
    MnuFermer = fichier->addAction(QStringLiteral("Fermer"));
    racine->setMenuBar(menus);

    // The pages are created without a parent and addTab takes them over. The order of these calls
    // fixes the tab indexes, from 0 for Affichage to 6 for Banques, so inserting a page shifts
    // those after it.
    SftTabsSetup = nommer(new QTabWidget, QStringLiteral("SftTabsSetup"));
    SftTabsSetup->addTab(creerPageAffichage(), QStringLiteral("Affichage"));
    SftTabsSetup->addTab(creerPageCouleurs(), QStringLiteral("Couleurs"));
    SftTabsSetup->addTab(creerPageClavier(), QStringLiteral("Clavier"));
    SftTabsSetup->addTab(creerPagePeripheriques(), QStringLiteral("Périphérique"));
    SftTabsSetup->addTab(creerPageSorties(), QStringLiteral("Sorties audio"));
    SftTabsSetup->addTab(creerPageStreamExport(), QStringLiteral("Stream et Export"));
    SftTabsSetup->addTab(creerPageBanques(), QStringLiteral("Banques"));
    // The stretch of 1 gives the tabs all the spare height, and the button row keeps its natural
    // size.
    racine->addWidget(SftTabsSetup, 1);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    CommandSave = nommer(new QPushButton(QStringLiteral("Enregistrer")), QStringLiteral("CommandSave"));
    CommandFermer = nommer(new QPushButton(QStringLiteral("Fermer")), QStringLiteral("CommandFermer"));
    boutons->addWidget(CommandSave);
    boutons->addWidget(CommandFermer);
    racine->addLayout(boutons);

    // Controls that only hold values for other subsystems.
    for (size_t i = 0; i < LabelDataArrivalUDP.size(); ++i)
        LabelDataArrivalUDP[i] =
            nommer(new StateLabel(this), QStringLiteral("LabelDataArrivalUDP"), static_cast<int>(i));
    // Only the periods are set; neither timer is started here. The 100 ms equal the text that
    // TexteP8R8Interval starts with, so the two should be changed together.
    TimerP8R8.setInterval(100);
    TimerP8R8ErrInit.setInterval(5000);
}

// Places the general options on the left over two grid rows, with the frames of the columns A to D
// as a block of two by two on their right.
QWidget* FrmSetup::creerPageAffichage()
{
    auto* page = new QWidget;
    auto* grille = new QGridLayout(page);

    auto* general = new QGroupBox(QStringLiteral("Général"));
    auto* g = new QGridLayout(general);
    ComboNbCartouches = nommer(new VbComboBox, QStringLiteral("ComboNbCartouches"));
    ComboTaillePolice = nommer(new VbComboBox, QStringLiteral("ComboTaillePolice"));
    g->addWidget(etiquette(QStringLiteral("Nombre de cartouches par colonne")), 0, 0);
    g->addWidget(ComboNbCartouches, 0, 1);
    g->addWidget(etiquette(QStringLiteral("Pourcentage de la taille de la Police de caractère de Windows")),
                 1, 0);
    g->addWidget(ComboTaillePolice, 1, 1);
    // The position of a text is the index of its box in CheckColonnes, and that index is what
    // CheckColonnes_Click receives. Moving a text would attach it to another option, so the
    // display order is changed in the loops below instead.
    const char* libelles[13] = {"Enchainer les cartouches sur toutes les colonnes",
                                "Flasher sur les 5 dernières secondes de jeu",
                                "Fenêtre de recherche : Affichage vertical",
                                "Affichage réduit en hauteur et en largeur",
                                "Armer automatiquement la cartouche suivante en fin de jeu",
                                "Afficher la dernière cartouche jouée d'une autre couleur",
                                "Afficher l'image du morceau musical si possible",
                                "A",
                                "B",
                                "C",
                                "D",
                                "Chercher les périphériques ASIO en premier",
                                "Toujours afficher au dessus"};
    for (int i = 0; i < 13; ++i)
        CheckColonnes[static_cast<size_t>(i)] =
            nommer(new VbCheckBox(QString::fromUtf8(libelles[i])), QStringLiteral("CheckColonnes"), i);
    // Rows 0 and 1 hold the two lists above. The eight boxes then take rows 2 to 9, the reduced
    // display row 10 and the three click actions rows 11 to 13, which leaves ligne at 14 for the
    // stretch.
    int ligne = 2;
    // Boxes 3 and 7 to 10 are left out because they go together on the next row; placing them here
    // as well would only move them twice.
    for (int i : {0, 1, 2, 4, 5, 6, 11, 12})
        g->addWidget(CheckColonnes[static_cast<size_t>(i)], ligne++, 0, 1, 2);
    // The reduced display and its four column boxes share one row.
    auto* reduit = new QHBoxLayout;
    reduit->addWidget(CheckColonnes[3]);
    for (int i = 7; i <= 10; ++i)
        reduit->addWidget(CheckColonnes[static_cast<size_t>(i)]);
    reduit->addStretch(1);
    g->addLayout(reduit, ligne++, 0, 1, 2);
    const char* actions[3] = {"Ouvrir l'éditeur de son", "Ejecter la cartouche", "Armer la cartouche"};
    // The index n stands for the action named in the label, and the list in that row holds the
    // choice made for it; ComboClickBtnNoCartouche_Click receives the same n.
    for (int n = 0; n < 3; ++n) {
        ComboClickBtnNoCartouche[static_cast<size_t>(n)] =
            nommer(new VbComboBox, QStringLiteral("ComboClickBtnNoCartouche"), n);
        g->addWidget(etiquette(QString::fromUtf8(actions[n])), ligne, 0);
        g->addWidget(ComboClickBtnNoCartouche[static_cast<size_t>(n)], ligne++, 1);
    }
    // The row after the last one takes the spare height, so the options stay packed at the top of
    // the frame.
    g->setRowStretch(ligne, 1);
    grille->addWidget(general, 0, 0, 2, 1);

    // One pass builds the whole frame of a cart column. Each control is stored at index c of its
    // own array, so the same index in all these arrays means the same column.
    for (int c = 0; c < 4; ++c) {
        const auto k = static_cast<size_t>(c);
        auto* cadre = new QGroupBox(lettre(c));
        auto* v = new QVBoxLayout(cadre);
        CheckColonneVisible[k] =
            nommer(new VbCheckBox(QStringLiteral("Visible")), QStringLiteral("CheckColonneVisible"), c);
        CheckColonneConvertirSons[k] = nommer(new VbCheckBox(QStringLiteral("Convertir les sons importés")),
                                              QStringLiteral("CheckColonneConvertirSons"), c);
        CheckColonneGenererGraphique[k] =
            nommer(new VbCheckBox(QStringLiteral("Générer le graphique sans conversion")),
                   QStringLiteral("CheckColonneGenererGraphique"), c);
        CheckColonneAfficherDegrade[k] =
            nommer(new VbCheckBox(QStringLiteral("Afficher un dégradé de couleur")),
                   QStringLiteral("CheckColonneAfficherDegrade"), c);
        ComboDegrade[k] = nommer(new VbComboBox, QStringLiteral("ComboDegrade"), c);
        // The gradient list starts disabled, and ticking the box above it does not enable it by a
        // direct connection: the click goes to CheckColonneAfficherDegrade_Click.
        ComboDegrade[k]->setEnabled(false);
        CheckColonneCorvaneONAIR[k] = nommer(new VbCheckBox(QStringLiteral("Avertir le Corvane ON AIR")),
                                             QStringLiteral("CheckColonneCorvaneONAIR"), c);
        CheckColonneTitrageRDS[k] = nommer(new VbCheckBox(QStringLiteral("Avertir le Titrage RDS")),
                                           QStringLiteral("CheckColonneTitrageRDS"), c);
        // The element type is spelled out because the list mixes check boxes with a combo box, and
        // no common type would be deduced from their pointers. The order here is the order on
        // screen.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 CheckColonneVisible[k], CheckColonneConvertirSons[k], CheckColonneGenererGraphique[k],
                 CheckColonneAfficherDegrade[k], ComboDegrade[k], CheckColonneCorvaneONAIR[k],
                 CheckColonneTitrageRDS[k]})
            v->addWidget(w);
        v->addWidget(etiquette(QStringLiteral("Exclusif sur les colonnes:")));
        auto* exclusif = new QHBoxLayout;
        // In these four arrays the letter in the name is the column ticked and the index is the
        // frame it is ticked in. CheckExcluColB[2] is thus the "Col B" box inside the frame of
        // column C. A frame has a box for its own column too.
        CheckExcluColA[k] =
            nommer(new VbCheckBox(QStringLiteral("Col A")), QStringLiteral("CheckExcluColA"), c);
        CheckExcluColB[k] =
            nommer(new VbCheckBox(QStringLiteral("Col B")), QStringLiteral("CheckExcluColB"), c);
        CheckExcluColC[k] =
            nommer(new VbCheckBox(QStringLiteral("Col C")), QStringLiteral("CheckExcluColC"), c);
        CheckExcluColD[k] =
            nommer(new VbCheckBox(QStringLiteral("Col D")), QStringLiteral("CheckExcluColD"), c);
        for (VbCheckBox* b : {CheckExcluColA[k], CheckExcluColB[k], CheckExcluColC[k], CheckExcluColD[k]})
            exclusif->addWidget(b);
        v->addLayout(exclusif);
        v->addStretch(1);
        // Grid column 0 belongs to the general frame, hence the 1 added: A lands at row 0, column
        // 1, B at 0, 2, C at 1, 1 and D at 1, 2.
        grille->addWidget(cadre, c / 2, 1 + c % 2);
    }
    return page;
}

// Builds one box per colour frame, walking the slots in the order of Couleurs::Lignes but storing
// label and pickers under the slot number. Loading, saving and reset can therefore address a slot
// without knowing where it is shown.
QWidget* FrmSetup::creerPageCouleurs()
{
    auto* contenu = new QWidget;
    auto* rangee = new QHBoxLayout(contenu);
    for (int cadre = 0; cadre < 3; ++cadre) {
        auto* boite = new QGroupBox(Couleurs::Titre(cadre));
        auto* g = new QGridLayout(boite);
        g->addWidget(etiquette(QStringLiteral("Texte")), 0, 1);
        g->addWidget(etiquette(QStringLiteral("Fond")), 0, 2);
        // Row 0 holds the column headings. A slot heading uses a row of its own: in frame 1 slot
        // 10 is on row 10, "Tableur" on row 11 and slot 11 on row 12; "ListView" then takes row 16
        // and slot 15 row 17.
        int ligne = 1;
        for (int i : Couleurs::Lignes(cadre)) {
            const Couleurs::Emplacement& slot = Couleurs::Slot(i);
            const QString entete = Couleurs::EnTete(i);
            if (!entete.isEmpty())
                g->addWidget(etiquette(entete), ligne++, 0);
            const auto k = static_cast<size_t>(i);
            // A category is indented by four spaces (Retrait is 1), a main row by none. The spaces
            // survive because etiquette makes the label plain text.
            LabelCouleur[k] =
                nommer(etiquette(QString(slot.Retrait * 4, u' ') + QString::fromUtf8(slot.Libelle)),
                       QStringLiteral("LabelCouleur"), i);
            // The design colour is passed to the picker when it is made; chargerCouleurs and the
            // reset later ask the picker for its DefaultColor instead of going back to the slot
            // table.
            ColorPickerTexte[k] = nommer(new ColorPicker(slot.Texte), QStringLiteral("ColorPickerTexte"), i);
            ColorPickerFond[k] = nommer(new ColorPicker(slot.Fond), QStringLiteral("ColorPickerFond"), i);
            g->addWidget(LabelCouleur[k], ligne, 0);
            g->addWidget(ColorPickerTexte[k], ligne, 1);
            // ligne moves on only with the last of the three controls, so that label, text picker
            // and background picker share a row.
            g->addWidget(ColorPickerFond[k], ligne++, 2);
        }
        // The button's index is the frame number, which CommandRAZCouleurs_Click hands to
        // Couleurs::Lignes to find the slots to reset.
        CommandRAZCouleurs[static_cast<size_t>(cadre)] = nommer(
            new QPushButton(QStringLiteral("Ré-initialiser")), QStringLiteral("CommandRAZCouleurs"), cadre);
        g->addWidget(CommandRAZCouleurs[static_cast<size_t>(cadre)], ligne++, 0, 1, 3);
        g->setRowStretch(ligne, 1);
        // The frames differ in length, 18 slots against 9 for the shortest. Aligning them to the
        // top keeps the short ones from being stretched to the height of the longest.
        rangee->addWidget(boite, 0, Qt::AlignTop);
    }
    // "Dernier ON AIR" shows only while its general option is ticked.
    LabelCouleur[24]->setVisible(false);
    // Slot 24 is only hidden: its pickers exist and are loaded, saved and reset with frame 0 like
    // the others. Its label and both pickers must be shown and hidden together, and an explicit
    // hide lasts when the page itself is shown.
    ColorPickerTexte[24]->setVisible(false);
    ColorPickerFond[24]->setVisible(false);
    return defilant(contenu);
}

// Lays out 64 shortcuts, each made of three modifier boxes and a key list. Indexes 0 to 23 are the
// carts, 24 to 63 the network commands, and the four arrays share this numbering.
QWidget* FrmSetup::creerPageClavier()
{
    auto* contenu = new QWidget;
    auto* g = new QGridLayout(contenu);
    for (int i = 0; i < 64; ++i) {
        const auto k = static_cast<size_t>(i);
        // The network commands count from 1, so index 24 is command 1 and index 63 is command 40.
        // Cart index 7 reads "Cartouche B2".
        const QString libelle =
            i < 24 ? QStringLiteral("Cartouche ") + libelleCartouche(i)
                   : QStringLiteral("Commande réseau ") + Lib_Public::N2S(i - 23, 2, 0, QStringLiteral("0"));
        CheckCtrl[k] = nommer(new VbCheckBox(QStringLiteral("Ctrl")), QStringLiteral("CheckCtrl"), i);
        CheckAlt[k] = nommer(new VbCheckBox(QStringLiteral("Alt")), QStringLiteral("CheckAlt"), i);
        CheckShift[k] = nommer(new VbCheckBox(QStringLiteral("Shift")), QStringLiteral("CheckShift"), i);
        ComboClavier[k] = nommer(new VbComboBox, QStringLiteral("ComboClavier"), i);
        // Two columns of shortcuts: the carts on the left, the network commands on the right.
        const int ligne = i < 24 ? i : i - 24;
        // A shortcut takes five grid columns, so the carts use columns 0 to 4 and the commands 5
        // to 9. Index 30, for example, goes to row 6, starting at column 5.
        const int colonne = i < 24 ? 0 : 5;
        g->addWidget(etiquette(libelle), ligne, colonne);
        g->addWidget(CheckCtrl[k], ligne, colonne + 1);
        g->addWidget(CheckAlt[k], ligne, colonne + 2);
        g->addWidget(CheckShift[k], ligne, colonne + 3);
        g->addWidget(ComboClavier[k], ligne, colonne + 4);
    }
    // The longer side, the 40 network commands, fills rows 0 to 39, so row 40 is the first free
    // one and takes the spare height.
    g->setRowStretch(40, 1);
    return defilant(contenu);
}

// Groups the device pages in a second level of tabs, and the two network pages in a third. As with
// the main tabs, addTab takes ownership of the pages, which are made without a parent.
QWidget* FrmSetup::creerPagePeripheriques()
{
    auto* onglets = new QTabWidget;
    auto* reseau = new QTabWidget;
    reseau->addTab(creerPageUDP(), QStringLiteral("UDP"));
    reseau->addTab(creerPageRAMI(), QStringLiteral("RAmi Cartridge II"));
    onglets->addTab(reseau, QStringLiteral("Réseau"));
    onglets->addTab(creerPagePortCOM(), QStringLiteral("Port COM"));
    onglets->addTab(creerPageGPIO(), QStringLiteral("GPIO P8R8"));
    onglets->addTab(creerPageMIDI(), QStringLiteral("MIDI"));
    return onglets;
}

// Builds four sending lines, four listening lines and the settings of the two programs to be
// notified. In each block the loop index is both the array index and the index passed to the
// handlers, while the grid row is one more because of the headings.
QWidget* FrmSetup::creerPageUDP()
{
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);

    auto* identite = new QGridLayout;
    // Element 0 is the station name and element 1 the local address. Both are read-only, so only
    // the program can fill them in.
    for (int i = 0; i < 2; ++i) {
        TexteComputerNameAdresse[static_cast<size_t>(i)] =
            nommer(new QLineEdit, QStringLiteral("TexteComputerNameAdresse"), i);
        TexteComputerNameAdresse[static_cast<size_t>(i)]->setReadOnly(true);
    }
    identite->addWidget(etiquette(QStringLiteral("Nom du poste")), 0, 0);
    identite->addWidget(TexteComputerNameAdresse[0], 0, 1);
    identite->addWidget(etiquette(QStringLiteral("Adresse IP locale")), 0, 2);
    identite->addWidget(TexteComputerNameAdresse[1], 0, 3);
    v->addLayout(identite);

    auto* sorties = new QGroupBox(QStringLiteral("UDP OUT"));
    auto* go = new QGridLayout(sorties);
    go->addWidget(etiquette(QStringLiteral("Adresse d'envoi")), 0, 0);
    go->addWidget(etiquette(QStringLiteral("Port")), 0, 1);
    go->addWidget(etiquette(QStringLiteral("Données à envoyer")), 0, 3);
    for (int n = 0; n < 4; ++n) {
        const auto k = static_cast<size_t>(n);
        TexteUDPIPCible[k] = nommer(new QLineEdit, QStringLiteral("TexteUDPIPCible"), n);
        // The ports start at 96 plus the line index, giving 96, 97, 98 and 99. The listening lines
        // below start with the same four, so sending line n and listening line n match by default.
        TexteUDPPortCible[k] =
            nommer(new QLineEdit(QString::number(96 + n)), QStringLiteral("TexteUDPPortCible"), n);
        // Only the caption of the fourth line differs. Its box is in the same array and reaches
        // the same CheckReseauOut_Click, with index 3.
        CheckReseauOut[k] =
            nommer(new VbCheckBox(n == 3 ? QStringLiteral("Clavier") : QStringLiteral("Actif")),
                   QStringLiteral("CheckReseauOut"), n);
        TexteUDPDonneeEnvoyees[k] = nommer(new QLineEdit, QStringLiteral("TexteUDPDonneeEnvoyees"), n);
        BtnUDPSend[k] = nommer(new QPushButton(QStringLiteral("Envoyer")), QStringLiteral("BtnUDPSend"), n);
        go->addWidget(TexteUDPIPCible[k], n + 1, 0);
        go->addWidget(TexteUDPPortCible[k], n + 1, 1);
        go->addWidget(CheckReseauOut[k], n + 1, 2);
        go->addWidget(TexteUDPDonneeEnvoyees[k], n + 1, 3);
        go->addWidget(BtnUDPSend[k], n + 1, 4);
    }
    v->addWidget(sorties);

    auto* entrees = new QGroupBox(QStringLiteral("UDP IN"));
    auto* gi = new QGridLayout(entrees);
    gi->addWidget(etiquette(QStringLiteral("Adresse d'écoute")), 0, 0);
    gi->addWidget(etiquette(QStringLiteral("Port")), 0, 1);
    gi->addWidget(etiquette(QStringLiteral("Données reçues")), 0, 3);
    gi->addWidget(etiquette(QStringLiteral("Expéditeurs autorisés")), 0, 4);
    for (int n = 0; n < 4; ++n) {
        const auto k = static_cast<size_t>(n);
        TexteUDPIPSource[k] = nommer(new QLineEdit, QStringLiteral("TexteUDPIPSource"), n);
        TexteUDPPortSource[k] =
            nommer(new QLineEdit(QString::number(96 + n)), QStringLiteral("TexteUDPPortSource"), n);
        CheckReseau[k] = nommer(new VbCheckBox(QStringLiteral("Actif")), QStringLiteral("CheckReseau"), n);
        TexteUDPDonneeRecues[k] = nommer(new QLineEdit, QStringLiteral("TexteUDPDonneeRecues"), n);
        gi->addWidget(TexteUDPIPSource[k], n + 1, 0);
        gi->addWidget(TexteUDPPortSource[k], n + 1, 1);
        gi->addWidget(CheckReseau[k], n + 1, 2);
        gi->addWidget(TexteUDPDonneeRecues[k], n + 1, 3);
        // The tooltip tells the user the format: addresses separated by commas, and an empty field
        // for any sender. It has to be kept in step with the way the field is read.
        TexteUDPAutorises[k] = nommer(new QLineEdit, QStringLiteral("TexteUDPAutorises"), n);
        TexteUDPAutorises[k]->setToolTip(
            QStringLiteral("Adresses séparées par \",\" ; vide : tout expéditeur"));
        gi->addWidget(TexteUDPAutorises[k], n + 1, 4);
    }
    v->addWidget(entrees);

    // Row 0 is the exchange folder, rows 1 and 2 the two addresses with their ports, and row 3 the
    // test message with its button.
    auto* avis = new QGridLayout;
    TexteDossierCorvaneONAIR = nommer(new QLineEdit, QStringLiteral("TexteDossierCorvaneONAIR"));
    CommandDossierCorvaneONAIR =
        nommer(new QPushButton(QStringLiteral("...")), QStringLiteral("CommandDossierCorvaneONAIR"));
    avis->addWidget(etiquette(QStringLiteral("Corvane ON AIR : Dossier d'échange")), 0, 0);
    avis->addWidget(TexteDossierCorvaneONAIR, 0, 1);
    avis->addWidget(CommandDossierCorvaneONAIR, 0, 2);
    const char* libelles[2] = {"Corvane ON AIR : Adresse IP et Port", "Titrage RDS : Adresse IP et Port"};
    // Index 0 is Corvane ON AIR and index 1 the RDS titling, in both the address and the port
    // array. Both ports start at 96.
    for (int i = 0; i < 2; ++i) {
        const auto k = static_cast<size_t>(i);
        TexteCorvaneONAIRAdresse[k] = nommer(new QLineEdit, QStringLiteral("TexteCorvaneONAIRAdresse"), i);
        TexteCorvaneONAIRPort[k] =
            nommer(new QLineEdit(QStringLiteral("96")), QStringLiteral("TexteCorvaneONAIRPort"), i);
        avis->addWidget(etiquette(QString::fromUtf8(libelles[i])), i + 1, 0);
        avis->addWidget(TexteCorvaneONAIRAdresse[k], i + 1, 1);
        avis->addWidget(TexteCorvaneONAIRPort[k], i + 1, 2);
    }
    // The field starts with a sample message, so the Test button has something to work with before
    // the user types anything.
    TextTest =
        nommer(new QLineEdit(QStringLiteral("<Info:Changed><Song:00001234>")), QStringLiteral("TextTest"));
    CommandTest = nommer(new QPushButton(QStringLiteral("Test")), QStringLiteral("CommandTest"));
    avis->addWidget(TextTest, 3, 1);
    avis->addWidget(CommandTest, 3, 2);
    v->addLayout(avis);
    v->addStretch(1);
    return defilant(contenu);
}

// Builds the console page: connection settings above, and below them a picture of the keys that
// mirrors the console.
QWidget* FrmSetup::creerPageRAMI()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    const QString adresse = QStringLiteral("192.168.1.50");
    // One array holds two different settings: element 0 is the address and element 1 the port.
    // CommandRAMICartII is split in the same way, with 0 to connect and 1 to disconnect, so their
    // handlers must go by the index.
    TexteRAMICartII[0] = nommer(new QLineEdit(adresse), QStringLiteral("TexteRAMICartII"), 0);
    TexteRAMICartII[1] = nommer(new QLineEdit(QStringLiteral("4687")), QStringLiteral("TexteRAMICartII"), 1);
    CheckRAMICART[0] = nommer(new VbCheckBox(QStringLiteral("Actif")), QStringLiteral("CheckRAMICART"), 0);
    CommandRAMICartII[0] =
        nommer(new QPushButton(QStringLiteral("Connecter")), QStringLiteral("CommandRAMICartII"), 0);
    CommandRAMICartII[1] =
        nommer(new QPushButton(QStringLiteral("Déconnecter")), QStringLiteral("CommandRAMICartII"), 1);
    g->addWidget(etiquette(QStringLiteral("IP Cartridge II")), 0, 0);
    g->addWidget(TexteRAMICartII[0], 0, 1);
    g->addWidget(etiquette(QStringLiteral("Port")), 0, 2);
    g->addWidget(TexteRAMICartII[1], 0, 3);
    g->addWidget(CheckRAMICART[0], 0, 4);
    g->addWidget(CommandRAMICartII[0], 1, 1);
    g->addWidget(CommandRAMICartII[1], 1, 3);
    // The 32 mirror keys of the console, 4 columns of 8, disabled until the link is switched on.
    auto* touches = new QGridLayout;
    // The keys are spread over four member arrays, one per column. Holding pointers to those
    // arrays lets the loop below fill the members themselves, not copies. The column number starts
    // at 0 here but at 1 in the member and object names: c = 2, i = 7 is CmdRAMICol3[7], named
    // CmdRAMICol3_7.
    std::array<std::array<QPushButton*, 8>*, 4> colonnes = {&CmdRAMICol1, &CmdRAMICol2, &CmdRAMICol3,
                                                            &CmdRAMICol4};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 8; ++i) {
            // Only the first key starts with a caption; the other 31 are created blank.
            auto* touche = nommer(new QPushButton(c == 0 && i == 0 ? QStringLiteral("A1") : QString()),
                                  QStringLiteral("CmdRAMICol%1").arg(c + 1), i);
            touche->setEnabled(false);
            (*colonnes[static_cast<size_t>(c)])[static_cast<size_t>(i)] = touche;
            touches->addWidget(touche, i, c);
        }
    // The connect and disconnect buttons start disabled like the keys. Disabled buttons emit no
    // click, so CommandRAMICartII_Click cannot be reached from them in this state.
    for (QPushButton* bouton : CommandRAMICartII)
        bouton->setEnabled(false);
    g->addLayout(touches, 2, 0, 1, 5);
    g->setRowStretch(3, 1);
    return page;
}

// Builds one row per serial line, four in all, with the traffic lists below. The index n is shared
// by the port settings, the connect button and the text to send.
QWidget* FrmSetup::creerPagePortCOM()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    // There are eight headings for nine grid columns. The blank one stands above the connect
    // button in column 6, and the send button in column 8 has none.
    const char* entetes[] = {"Port",        "Vitesse",  "Parité", "Bit data",
                             "Bit d'arrêt", "Colonnes", "",       "Données à envoyer"};
    for (int i = 0; i < 8; ++i)
        g->addWidget(etiquette(QString::fromUtf8(entetes[i])), 0, i);
    std::array<std::array<VbCheckBox*, 4>*, 4> matrice = {&CheckPortCOMActif1, &CheckPortCOMActif2,
                                                          &CheckPortCOMActif3, &CheckPortCOMActif4};
    for (int n = 0; n < 4; ++n) {
        const auto k = static_cast<size_t>(n);
        ComboCOMNoPort[k] = nommer(new VbComboBox, QStringLiteral("ComboCOMNoPort"), n);
        ComboCOMVitesse[k] = nommer(new VbComboBox, QStringLiteral("ComboCOMVitesse"), n);
        ComboCOMParite[k] = nommer(new VbComboBox, QStringLiteral("ComboCOMParite"), n);
        ComboCOMBitDonnees[k] = nommer(new VbComboBox, QStringLiteral("ComboCOMBitDonnees"), n);
        ComboCOMBitArret[k] = nommer(new VbComboBox, QStringLiteral("ComboCOMBitArret"), n);
        g->addWidget(ComboCOMNoPort[k], n + 1, 0);
        g->addWidget(ComboCOMVitesse[k], n + 1, 1);
        g->addWidget(ComboCOMParite[k], n + 1, 2);
        g->addWidget(ComboCOMBitDonnees[k], n + 1, 3);
        g->addWidget(ComboCOMBitArret[k], n + 1, 4);
        // The four column boxes sit in a layout of their own, so they share the single grid column
        // 5 under the heading "Colonnes".
        auto* colonnes = new QHBoxLayout;
        for (int j = 0; j < 4; ++j) {
            auto* boite =
                nommer(new VbCheckBox(lettre(j)), QStringLiteral("CheckPortCOMActif%1").arg(n + 1), j);
            (*matrice[k])[static_cast<size_t>(j)] = boite;
            colonnes->addWidget(boite);
        }
        g->addLayout(colonnes, n + 1, 5);
        CommandPortCOMInit[k] =
            nommer(new QPushButton(QStringLiteral("Connecter")), QStringLiteral("CommandPortCOMInit"), n);
        TextePortCOMChaineAEnvoyer[k] =
            nommer(new QLineEdit, QStringLiteral("TextePortCOMChaineAEnvoyer"), n);
        CommandPortCOMSend[k] =
            nommer(new QPushButton(QStringLiteral("Envoyer")), QStringLiteral("CommandPortCOMSend"), n);
        g->addWidget(CommandPortCOMInit[k], n + 1, 6);
        g->addWidget(TextePortCOMChaineAEnvoyer[k], n + 1, 7);
        g->addWidget(CommandPortCOMSend[k], n + 1, 8);
    }
    // Row 5 follows the four serial lines and takes the spare height. The incoming list covers
    // columns 0 to 4 and the outgoing one columns 5 to 8, which together make the nine columns
    // used above.
    ListePortComIn = nommer(new QListWidget, QStringLiteral("ListePortComIn"));
    ListePortComOut = nommer(new QListWidget, QStringLiteral("ListePortComOut"));
    g->addWidget(ListePortComIn, 5, 0, 1, 5);
    g->addWidget(ListePortComOut, 5, 5, 1, 4);
    g->setRowStretch(5, 1);
    return page;
}

// Builds the settings of the input and output card: its type, ports and scan period, the connector
// of each cart column, one box per bit in each direction, and the address used when the Corvane
// P8R8 program is to be contacted.
QWidget* FrmSetup::creerPageGPIO()
{
    auto* contenu = new QWidget;
    auto* g = new QGridLayout(contenu);
    CheckP8R8Presente = nommer(new VbCheckBox(QStringLiteral("Carte P8R8 / P16R16 présente sur le poste")),
                               QStringLiteral("CheckP8R8Presente"));
    CheckP8R8Active = nommer(new VbCheckBox(QStringLiteral("Active")), QStringLiteral("CheckP8R8Active"));
    // This box and the card type list below start disabled, and the page adds no connection of its
    // own that would enable them when the card is declared present: that click goes to
    // CheckP8R8Presente_Click.
    CheckP8R8Active->setEnabled(false);
    CheckP8R8DriversUniDAQ = nommer(new VbCheckBox(QStringLiteral("Utiliser les drivers UniDAQ")),
                                    QStringLiteral("CheckP8R8DriversUniDAQ"));
    cbCardType = nommer(new VbComboBox, QStringLiteral("cbCardType"));
    cbCardType->setEnabled(false);
    // As the labels below show, element 0 is the OUT port and element 1 the IN port. The loop over
    // the bit boxes further down uses the opposite order, with 0 for IN.
    for (int i = 0; i < 2; ++i)
        ComboP8R8Port[static_cast<size_t>(i)] = nommer(new VbComboBox, QStringLiteral("ComboP8R8Port"), i);
    // The initial text equals the 100 ms period that creerFenetre gives TimerP8R8. It is set
    // before the handlers are connected, so it does not trigger TexteP8R8Interval_Change.
    TexteP8R8Interval = nommer(new QLineEdit(QStringLiteral("100")), QStringLiteral("TexteP8R8Interval"));
    CheckP8R8ModeContinu =
        nommer(new VbCheckBox(QStringLiteral("Mode continu")), QStringLiteral("CheckP8R8ModeContinu"));
    g->addWidget(CheckP8R8Presente, 0, 0, 1, 3);
    g->addWidget(cbCardType, 0, 3);
    g->addWidget(CheckP8R8Active, 0, 4);
    g->addWidget(CheckP8R8DriversUniDAQ, 1, 0, 1, 3);
    g->addWidget(etiquette(QStringLiteral("Port OUT")), 1, 3);
    g->addWidget(ComboP8R8Port[0], 1, 4);
    g->addWidget(etiquette(QStringLiteral("Port IN")), 2, 3);
    g->addWidget(ComboP8R8Port[1], 2, 4);
    g->addWidget(etiquette(QStringLiteral("Fréquence d'analyse de la carte")), 2, 0);
    g->addWidget(TexteP8R8Interval, 2, 1);
    g->addWidget(etiquette(QStringLiteral("ms")), 2, 2);
    g->addWidget(CheckP8R8ModeContinu, 3, 0, 1, 3);

    auto* colonnes = new QGroupBox(QStringLiteral("Colonnes"));
    auto* gc = new QGridLayout(colonnes);
    gc->addWidget(etiquette(QStringLiteral("Lancer la cartouche armée")), 0, 1);
    gc->addWidget(etiquette(QStringLiteral("Armer la cartouche précédente")), 0, 2);
    gc->addWidget(etiquette(QStringLiteral("Armer la cartouche suivante")), 0, 3);
    // Row j + 1 belongs to cart column j, under the headings. The three lists pick the connector
    // that plays the armed cart, arms the previous one or arms the next one.
    for (int j = 0; j < 4; ++j) {
        const auto k = static_cast<size_t>(j);
        CheckP8R8ColActif[k] = nommer(new VbCheckBox(lettre(j)), QStringLiteral("CheckP8R8ColActif"), j);
        ComboP8R8ColConnecteur[k] = nommer(new VbComboBox, QStringLiteral("ComboP8R8ColConnecteur"), j);
        ComboP8R8ColArmerPrecedente[k] =
            nommer(new VbComboBox, QStringLiteral("ComboP8R8ColArmerPrecedente"), j);
        ComboP8R8ColArmerSuivante[k] = nommer(new VbComboBox, QStringLiteral("ComboP8R8ColArmerSuivante"), j);
        gc->addWidget(CheckP8R8ColActif[k], j + 1, 0);
        gc->addWidget(ComboP8R8ColConnecteur[k], j + 1, 1);
        gc->addWidget(ComboP8R8ColArmerPrecedente[k], j + 1, 2);
        gc->addWidget(ComboP8R8ColArmerSuivante[k], j + 1, 3);
    }
    g->addWidget(colonnes, 4, 0, 1, 5);

    // sens is 0 for the IN bits and 1 for the OUT bits. The value also picks the page row, 5 or 6,
    // below the column frame in row 4.
    for (int sens = 0; sens < 2; ++sens) {
        auto* bits = new QGroupBox(sens == 0 ? QStringLiteral("Port IN") : QStringLiteral("Port OUT"));
        auto* gb = new QGridLayout(bits);
        for (int b = 0; b < 16; ++b) {
            // The caption is the bit number counted from 0, and the box is stored at that index in
            // the array of its direction. The conditional selects the member array itself, which
            // needs both arrays to have the same type.
            auto* boite =
                nommer(new VbCheckBox(QString::number(b)),
                       sens == 0 ? QStringLiteral("ChckBoxP8R8In") : QStringLiteral("ChckBoxP8R8Out"), b);
            (sens == 0 ? ChckBoxP8R8In : ChckBoxP8R8Out)[static_cast<size_t>(b)] = boite;
            // Sixteen bits in two rows of eight: bit 11 goes to row 1, column 3.
            gb->addWidget(boite, b / 8, b % 8);
        }
        g->addWidget(bits, 5 + sens, 0, 1, 5);
    }

    CheckUseCorvaneP8R8 = nommer(new VbCheckBox(QStringLiteral("Utiliser le Corvane P8R8")),
                                 QStringLiteral("CheckUseCorvaneP8R8"));
    TexteUDPAdresseP8R8 = nommer(new QLineEdit, QStringLiteral("TexteUDPAdresseP8R8"));
    TexteUDPPortCorvaneP8R8 =
        nommer(new QLineEdit(QStringLiteral("112")), QStringLiteral("TexteUDPPortCorvaneP8R8"));
    g->addWidget(CheckUseCorvaneP8R8, 7, 0, 1, 2);
    g->addWidget(etiquette(QStringLiteral("Adresse et port d'envoi vers le Corvane P8R8 ")), 8, 0, 1, 2);
    g->addWidget(TexteUDPAdresseP8R8, 8, 2, 1, 2);
    g->addWidget(TexteUDPPortCorvaneP8R8, 8, 4);
    g->setRowStretch(9, 1);
    return defilant(contenu);
}

// Puts the settings and commands on the left and the monitor, with its data cells and log, on the
// right, where the stretch gives it the spare width.
QWidget* FrmSetup::creerPageMIDI()
{
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* reglages = new QGroupBox(QStringLiteral("MIDI"));
    auto* g = new QGridLayout(reglages);
    const char* options[3] = {"Actif", "Déclencher à la remontée du bouton", "Mise en Pause sur un 2nd Play"};
    for (int i = 0; i < 3; ++i) {
        CheckMIDI[static_cast<size_t>(i)] =
            nommer(new VbCheckBox(QString::fromUtf8(options[i])), QStringLiteral("CheckMIDI"), i);
        g->addWidget(CheckMIDI[static_cast<size_t>(i)], i, 0, 1, 2);
    }
    // Only elements 0 (In) and 5 (Out) receive a control here. Code that loops over
    // ComboMIDIControler must not expect one at the indexes between them.
    ComboMIDIControler[0] = nommer(new VbComboBox, QStringLiteral("ComboMIDIControler"), 0);
    ComboMIDIControler[5] = nommer(new VbComboBox, QStringLiteral("ComboMIDIControler"), 5);
    g->addWidget(etiquette(QStringLiteral("In")), 3, 0);
    g->addWidget(ComboMIDIControler[0], 3, 1);
    g->addWidget(etiquette(QStringLiteral("Out")), 4, 0);
    g->addWidget(ComboMIDIControler[5], 4, 1);
    // The position in this list is the command number that CommandMIDI_Click receives, so the
    // captions cannot be reordered without changing that handler. The second line of the
    // initializer continues with index 4, "Purger".
    const char* boutons[7] = {"Afficher", "Connecter",      "Déconnecter", "Reset",
                              "Purger",   "Ré-initialiser", "Sauvegarder"};
    for (int i = 0; i < 7; ++i)
        CommandMIDI[static_cast<size_t>(i)] =
            nommer(new QPushButton(QString::fromUtf8(boutons[i])), QStringLiteral("CommandMIDI"), i);
    // The devices are not in use until they are connected.
    CommandMIDI[2]->setEnabled(false);
    CommandMIDI[3]->setEnabled(false);
    int ligne = 5;
    // Index 4 is skipped because "Purger" goes under the log of the monitor frame. The other six
    // take rows 5 to 10, which leaves row 11 for the stretch.
    for (int i : {0, 1, 2, 3, 5, 6})
        g->addWidget(CommandMIDI[static_cast<size_t>(i)], ligne++, 0, 1, 2);
    g->setRowStretch(ligne, 1);
    h->addWidget(reglages);

    auto* moniteur = new QGroupBox(QStringLiteral("Moniteur"));
    auto* gm = new QGridLayout(moniteur);
    // Sixteen cells in four rows of four, each showing a dash until data is put in: cell 6 is at
    // row 1, column 2. The log then starts at row 4.
    for (int i = 0; i < 16; ++i) {
        LabelMIDIData[static_cast<size_t>(i)] =
            nommer(etiquette(QStringLiteral("-")), QStringLiteral("LabelMIDIData"), i);
        gm->addWidget(LabelMIDIData[static_cast<size_t>(i)], i / 4, i % 4);
    }
    ListeMIDILog = nommer(new QListWidget, QStringLiteral("ListeMIDILog"));
    gm->addWidget(ListeMIDILog, 4, 0, 1, 4);
    gm->addWidget(CommandMIDI[4], 5, 0, 1, 4);
    h->addWidget(moniteur, 1);
    return page;
}

// Builds six outputs: indexes 0 to 3 are the cart columns, 4 the videos and 5 the web radios. All
// have a device list and a level, but only the cart columns have ASIO controls.
QWidget* FrmSetup::creerPageSorties()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    const char* libelles[6] = {"Colonne A", "Colonne B", "Colonne C", "Colonne D", "Vidéos", "Web radios"};
    for (int i = 0; i < 6; ++i) {
        const auto k = static_cast<size_t>(i);
        auto* cadre = new QGroupBox(QString::fromUtf8(libelles[i]));
        auto* gc = new QGridLayout(cadre);
        ComboPeripheriqueOut[k] = nommer(new VbComboBox, QStringLiteral("ComboPeripheriqueOut"), i);
        SliderAnalogLevelOut[k] =
            nommer(new VbSlider(Qt::Horizontal), QStringLiteral("SliderAnalogLevelOut"), i);
        VbSlider* niveau = SliderAnalogLevelOut[k];
        // The range runs up to 0, so the initial value of 0 is the top of the scale, at the right
        // end. The range is set before the value because a slider clamps its value to the range in
        // force.
        niveau->setRange(-100, 0);
        niveau->setSingleStep(1);
        niveau->setPageStep(10);
        niveau->setTickInterval(10);
        niveau->setTickPosition(QSlider::TicksBelow);
        niveau->setValue(0);
        gc->addWidget(ComboPeripheriqueOut[k], 0, 0);
        gc->addWidget(niveau, 1, 0);
        // The ASIO arrays are filled for the four cart columns only. connecterHandlers connects
        // their elements without a null test, so these arrays must not be longer than what is
        // created here.
        if (i < 4) {
            ListAsioOutputChannels[k] = nommer(new VbListBox, QStringLiteral("ListAsioOutputChannels"), i);
            SliderASIOLevelOut[k] =
                nommer(new VbSlider(Qt::Vertical), QStringLiteral("SliderASIOLevelOut"), i);
            VbSlider* asio = SliderASIOLevelOut[k];
            asio->setRange(0, 100);
            // A vertical slider normally has its minimum at the bottom. Inverting it puts 0 at the
            // top and 100 at the bottom, so pulling the handle down raises the value, unlike the
            // level slider, whose highest value is 0.
            asio->setInvertedAppearance(true);
            asio->setSingleStep(1);
            asio->setPageStep(5);
            asio->setTickInterval(10);
            asio->setTickPosition(QSlider::TicksRight);
            asio->setValue(0);
            // The channel list and its slider start hidden and take no room in the layout until
            // they are shown. They belong together, so both have to be switched at the same time.
            ListAsioOutputChannels[k]->setVisible(false);
            asio->setVisible(false);
            // 1200 twips make 80 pixels; beyond that the list scrolls instead of pushing the other
            // frames down.
            ListAsioOutputChannels[k]->setMaximumHeight(Twips::toPixels(1200));
            gc->addWidget(ListAsioOutputChannels[k], 2, 0);
            // The slider stands in a second column, beside the device list, the level and the
            // channel list, and spans their three rows.
            gc->addWidget(asio, 0, 1, 3, 1);
        }
        // The six frames fill three rows of two: A and B, C and D, then videos and web radios.
        g->addWidget(cadre, i / 2, i % 2);
    }
    g->setRowStretch(3, 1);
    return page;
}

// Builds the list of five streams and the export format, where rate, channels and sample size are
// each a group of radio buttons.
QWidget* FrmSetup::creerPageStreamExport()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* streams = new QGroupBox(QStringLiteral("Streams"));
    auto* gs = new QGridLayout(streams);
    gs->addWidget(etiquette(QStringLiteral("Nom du stream")), 0, 1);
    gs->addWidget(etiquette(QStringLiteral("Adresse")), 0, 2);
    for (int n = 0; n < 5; ++n) {
        const auto k = static_cast<size_t>(n);
        TexteStreamTitre[k] = nommer(new QLineEdit, QStringLiteral("TexteStreamTitre"), n);
        TexteStreamAdresse[k] = nommer(new QLineEdit, QStringLiteral("TexteStreamAdresse"), n);
        // The caption counts from 1 while the arrays and handlers count from 0: "Stream n° 1" is
        // index 0.
        gs->addWidget(etiquette(QStringLiteral("Stream n° %1").arg(n + 1)), n + 1, 0);
        gs->addWidget(TexteStreamTitre[k], n + 1, 1);
        gs->addWidget(TexteStreamAdresse[k], n + 1, 2);
    }
    // The address column grows twice as fast as the title column when the window is widened.
    gs->setColumnStretch(2, 2);
    gs->setColumnStretch(1, 1);
    v->addWidget(streams);

    auto* exportation = new QGroupBox(QStringLiteral("Export"));
    auto* ge = new QGridLayout(exportation);
    ComboExportFormats = nommer(new VbComboBox, QStringLiteral("ComboExportFormats"));
    ge->addWidget(ComboExportFormats, 0, 0, 1, 3);
    // Creates a group of buttons in a box of its own. Radio buttons exclude one another among
    // those with the same parent, so the separate boxes allow one choice per group. The caller
    // passes the addresses of the member pointers because the buttons do not exist yet and the
    // lambda has to store them there.
    auto groupe = [&](int colonne, std::initializer_list<std::pair<QRadioButton**, const char*>> boutons) {
        auto* boite = new QGroupBox;
        auto* gv = new QVBoxLayout(boite);
        for (const auto& [membre, libelle] : boutons) {
            *membre = new QRadioButton(QString::fromUtf8(libelle));
            gv->addWidget(*membre);
        }
        ge->addWidget(boite, 1, colonne, Qt::AlignTop);
    };
    // No button is ticked while the page is built, so until a choice is set each of the three
    // groups has none selected.
    groupe(0, {{&Option11025, "11025 Hz"},
               {&Option22050, "22050 Hz"},
               {&Option44100, "44100 Hz"},
               {&Option48000, "48000 Hz"}});
    groupe(1, {{&OptionMono, "Mono"}, {&OptionStereo, "Stéréo"}});
    groupe(2, {{&Option8bits, "8 bits"},
               {&Option16bits, "16 bits"},
               {&Option32Bits, "32 bits"},
               {&Option32BitsFloat, "32 bits floating"}});
    // The buttons are named after the groups are built, because only then do the member pointers
    // refer to a button; calling nommer earlier would dereference a pointer that is not yet set.
    nommer(Option11025, QStringLiteral("Option11025"));
    nommer(Option22050, QStringLiteral("Option22050"));
    nommer(Option44100, QStringLiteral("Option44100"));
    nommer(Option48000, QStringLiteral("Option48000"));
    nommer(OptionMono, QStringLiteral("OptionMono"));
    nommer(OptionStereo, QStringLiteral("OptionStereo"));
    nommer(Option8bits, QStringLiteral("Option8bits"));
    nommer(Option16bits, QStringLiteral("Option16bits"));
    nommer(Option32Bits, QStringLiteral("Option32Bits"));
    nommer(Option32BitsFloat, QStringLiteral("Option32BitsFloat"));
    v->addWidget(exportation);
    v->addStretch(1);
    return page;
}

// Builds 40 banks, each with a label, a name, a password button and a hidden field for the
// password. All four arrays use the bank's index from 0 to 39.
QWidget* FrmSetup::creerPageBanques()
{
    auto* contenu = new QWidget;
    auto* g = new QGridLayout(contenu);
    for (int i = 0; i < 40; ++i) {
        const auto k = static_cast<size_t>(i);
        // The label starts empty and is to be filled in later; etiquette has already fixed it as
        // plain text.
        LabelBanque[k] = nommer(etiquette(QString()), QStringLiteral("LabelBanque"), i);
        TexteBanque[k] = nommer(new QLineEdit, QStringLiteral("TexteBanque"), i);
        // This field is never added to a layout, so nothing else would give it a parent. Passing
        // contenu makes the page own it and keeps it from being a window of its own. It is hidden
        // and serves to hold the value, whose changes still reach TexteBanquePW_Change.
        TexteBanquePW[k] = nommer(new QLineEdit(contenu), QStringLiteral("TexteBanquePW"), i);
        TexteBanquePW[k]->hide();
        CommandBanquePW[k] =
            nommer(new QPushButton(QStringLiteral("Mot de passe...")), QStringLiteral("CommandBanquePW"), i);
        // Two columns of twenty banks.
        const int ligne = i % 20;
        // A bank takes three grid columns, so the second twenty start at column 3. Bank index 25
        // goes to row 5, columns 3 to 5.
        const int colonne = (i / 20) * 3;
        g->addWidget(LabelBanque[k], ligne, colonne);
        g->addWidget(TexteBanque[k], ligne, colonne + 1);
        g->addWidget(CommandBanquePW[k], ligne, colonne + 2);
    }
    // Rows 0 to 19 are used by the banks; row 20 takes the spare height.
    g->setRowStretch(20, 1);
    return defilant(contenu);
}

// Connects the controls to their handlers and then creates the devices. It must run once, after
// creerFenetre: the pointers have to be set, and a second run would make each handler fire twice.
// From here on, changes made by the program itself can also reach the handlers, depending on the
// signal.
void FrmSetup::connecterHandlers()
{
    using S = FrmSetup;
    // These helpers take arrays of any length and a handler that expects the index. The index is
    // captured by value, since the loop variable is gone by the time of the click. Empty elements
    // are skipped, so an array may be filled only in part.
    auto caseParIndex = [this](const auto& tableau, void (S::*handler)(int)) {
        for (size_t i = 0; i < tableau.size(); ++i)
            if (tableau[i])
                connect(tableau[i], &VbCheckBox::Click, this,
                        [this, handler, i] { (this->*handler)(static_cast<int>(i)); });
    };
    // Works like caseParIndex for combo boxes and also skips empty elements; a list that has been
    // created can rely on being connected at its own index.
    auto listeParIndex = [this](const auto& tableau, void (S::*handler)(int)) {
        for (size_t i = 0; i < tableau.size(); ++i)
            if (tableau[i])
                connect(tableau[i], &VbComboBox::Click, this,
                        [this, handler, i] { (this->*handler)(static_cast<int>(i)); });
    };
    // There is no null test here, so each field of the array must have been created. textChanged
    // also fires when the program calls setText with a different text, so filling in the fields
    // after this point runs the Change handlers as well.
    auto texteParIndex = [this](const auto& tableau, void (S::*handler)(int)) {
        for (size_t i = 0; i < tableau.size(); ++i)
            connect(tableau[i], &QLineEdit::textChanged, this,
                    [this, handler, i] { (this->*handler)(static_cast<int>(i)); });
    };
    // Also without a null test. clicked comes only from an enabled button, so buttons that start
    // disabled can be connected now and become effective once they are enabled.
    auto boutonParIndex = [this](const auto& tableau, void (S::*handler)(int)) {
        for (size_t i = 0; i < tableau.size(); ++i)
            connect(tableau[i], &QPushButton::clicked, this,
                    [this, handler, i] { (this->*handler)(static_cast<int>(i)); });
    };
    // toggled is emitted by the button that goes off as well as by the one that goes on. Acting
    // only on active gives one call per change: going from 44100 to 48000 runs Option48000_Click
    // and not Option44100_Click.
    auto option = [this](QRadioButton* bouton, void (S::*handler)()) {
        connect(bouton, &QRadioButton::toggled, this, [this, handler](bool active) {
            if (active)
                (this->*handler)();
        });
    };

    connect(CommandFermer, &QPushButton::clicked, this, &S::CommandFermer_Click);
    connect(CommandSave, &QPushButton::clicked, this, &S::CommandSave_Click);
    // The import action is not in this list because creerFenetre has already connected it;
    // connecting it again would start the import twice per click.
    connect(MnuFermer, &QAction::triggered, this, &S::MnuFermer_Click);
    connect(MnuSave, &QAction::triggered, this, &S::MnuSave_Click);

    caseParIndex(CheckCtrl, &S::CheckCtrl_Click);
    caseParIndex(CheckAlt, &S::CheckAlt_Click);
    caseParIndex(CheckShift, &S::CheckShift_Click);
    listeParIndex(ComboClavier, &S::ComboClavier_Click);
    texteParIndex(TexteStreamTitre, &S::TexteStreamTitre_Change);
    texteParIndex(TexteStreamAdresse, &S::TexteStreamAdresse_Change);
    connect(ComboExportFormats, &VbComboBox::Click, this, &S::ComboExportFormats_Click);
    option(Option11025, &S::Option11025_Click);
    option(Option22050, &S::Option22050_Click);
    option(Option44100, &S::Option44100_Click);
    option(Option48000, &S::Option48000_Click);
    option(OptionMono, &S::OptionMono_Click);
    option(OptionStereo, &S::OptionStereo_Click);
    option(Option8bits, &S::Option8bits_Click);
    option(Option16bits, &S::Option16bits_Click);
    option(Option32Bits, &S::Option32Bits_Click);
    option(Option32BitsFloat, &S::Option32BitsFloat_Click);

    connect(ComboNbCartouches, &VbComboBox::Click, this, &S::ComboNbCartouches_Click);
    connect(ComboTaillePolice, &VbComboBox::Click, this, &S::ComboTaillePolice_Click);
    caseParIndex(CheckColonnes, &S::CheckColonnes_Click);
    listeParIndex(ComboClickBtnNoCartouche, &S::ComboClickBtnNoCartouche_Click);
    caseParIndex(CheckColonneVisible, &S::CheckColonneVisible_Click);
    caseParIndex(CheckColonneConvertirSons, &S::CheckColonneConvertirSons_Click);
    caseParIndex(CheckColonneGenererGraphique, &S::CheckColonneGenererGraphique_Click);
    caseParIndex(CheckColonneAfficherDegrade, &S::CheckColonneAfficherDegrade_Click);
    listeParIndex(ComboDegrade, &S::ComboDegrade_Click);
    caseParIndex(CheckColonneCorvaneONAIR, &S::CheckColonneCorvaneONAIR_Click);
    caseParIndex(CheckColonneTitrageRDS, &S::CheckColonneTitrageRDS_Click);
    caseParIndex(CheckExcluColA, &S::CheckExcluColA_Click);
    caseParIndex(CheckExcluColB, &S::CheckExcluColB_Click);
    caseParIndex(CheckExcluColC, &S::CheckExcluColC_Click);
    caseParIndex(CheckExcluColD, &S::CheckExcluColD_Click);

    // One index serves both arrays, which have the same 42 elements, so the index passed on is the
    // slot number of the colour table.
    for (size_t i = 0; i < ColorPickerTexte.size(); ++i) {
        connect(ColorPickerTexte[i], &ColorPicker::ColorChanged, this,
                [this, i] { ColorPickerTexte_ColorChanged(static_cast<int>(i)); });
        connect(ColorPickerFond[i], &ColorPicker::ColorChanged, this,
                [this, i] { ColorPickerFond_ColorChanged(static_cast<int>(i)); });
    }
    boutonParIndex(CommandRAZCouleurs, &S::CommandRAZCouleurs_Click);

    caseParIndex(CheckReseau, &S::CheckReseau_Click);
    caseParIndex(CheckReseauOut, &S::CheckReseauOut_Click);
    texteParIndex(TexteUDPIPCible, &S::TexteUDPIPCible_Change);
    texteParIndex(TexteUDPPortCible, &S::TexteUDPPortCible_Change);
    texteParIndex(TexteUDPIPSource, &S::TexteUDPIPSource_Change);
    texteParIndex(TexteUDPPortSource, &S::TexteUDPPortSource_Change);
    texteParIndex(TexteUDPAutorises, &S::TexteUDPAutorises_Change);
    for (size_t i = 0; i < BtnUDPSend.size(); ++i)
        connect(BtnUDPSend[i], &QPushButton::clicked, this,
                [this, i] { BtnUDPSend_Click(static_cast<int>(i)); });
    // The hand-over labels show the message handed over; each new one is then parsed.
    connect(
        TrameBalises::Signaux(), &TrameBalises::SignauxRemise::Change, this,
        [this](int Index) {
            // The signal carries only the index, and the text is fetched from the shared state
            // under that index. The index must therefore be valid for both Remises and
            // LabelDataArrivalUDP, as neither access is checked.
            LabelDataArrivalUDP[static_cast<size_t>(Index)]->setCaption(
                TrameBalises::Etat().Remises[static_cast<size_t>(Index)].texte);
            // Called by hand after the caption is set, so the label already shows the message when
            // the handler runs. With the direct connection all this happens inside the emit, in
            // the emitter's thread, before the sender goes on. As a label is changed here, the
            // signal has to be emitted from the thread of the window.
            LabelDataArrivalUDP_Change(Index);
        },
        Qt::DirectConnection);
    texteParIndex(TexteCorvaneONAIRAdresse, &S::TexteCorvaneONAIRAdresse_Change);
    texteParIndex(TexteCorvaneONAIRPort, &S::TexteCorvaneONAIRPort_Change);
    // Two signals watch this field: textChanged on each edit, and editingFinished once the user
    // presses Enter or leaves the field. Despite its name, the LostFocus handler therefore also
    // runs on Enter.
    connect(TexteDossierCorvaneONAIR, &QLineEdit::textChanged, this, &S::TexteDossierCorvaneONAIR_Change);
    connect(TexteDossierCorvaneONAIR, &QLineEdit::editingFinished, this,
            &S::TexteDossierCorvaneONAIR_LostFocus);
    connect(CommandDossierCorvaneONAIR, &QPushButton::clicked, this, &S::CommandDossierCorvaneONAIR_Click);
    connect(CommandTest, &QPushButton::clicked, this, &S::CommandTest_Click);
    // Goes through caseParIndex, so any element of the array that holds no box is passed over.
    caseParIndex(CheckRAMICART, &S::CheckRAMICART_Click);
    boutonParIndex(CommandRAMICartII, &S::CommandRAMICartII_Click);
    texteParIndex(TexteRAMICartII, &S::TexteRAMICartII_Change);
    listeParIndex(ComboCOMNoPort, &S::ComboCOMNoPort_Click);
    listeParIndex(ComboCOMVitesse, &S::ComboCOMVitesse_Click);
    listeParIndex(ComboCOMParite, &S::ComboCOMParite_Click);
    listeParIndex(ComboCOMBitDonnees, &S::ComboCOMBitDonnees_Click);
    listeParIndex(ComboCOMBitArret, &S::ComboCOMBitArret_Click);
    // Every box of the serial column matrix is an option: a change of any of them is a change to save.
    for (const auto* matrice :
         {&CheckPortCOMActif1, &CheckPortCOMActif2, &CheckPortCOMActif3, &CheckPortCOMActif4})
        caseParIndex(*matrice, &S::CheckPortCOMActif1_Click);
    connect(CheckP8R8Presente, &VbCheckBox::Click, this, &S::CheckP8R8Presente_Click);
    // Only the 5 second timer is connected here. TimerP8R8, whose period is set beside it in
    // creerFenetre, gets no connection in this method.
    connect(&TimerP8R8ErrInit, &QTimer::timeout, this, &S::TimerP8R8ErrInit_Timer);
    connect(TexteP8R8Interval, &QLineEdit::textChanged, this, &S::TexteP8R8Interval_Change);
    connect(CheckP8R8DriversUniDAQ, &VbCheckBox::Click, this, &S::CheckP8R8DriversUniDAQ_Click);
    connect(CheckP8R8ModeContinu, &VbCheckBox::Click, this, &S::CheckP8R8ModeContinu_Click);
    caseParIndex(CheckP8R8ColActif, &S::CheckP8R8ColActif_Click);
    listeParIndex(ComboP8R8ColConnecteur, &S::ComboP8R8ColConnecteur_Click);
    listeParIndex(ComboP8R8ColArmerPrecedente, &S::ComboP8R8ColArmerPrecedente_Click);
    listeParIndex(ComboP8R8ColArmerSuivante, &S::ComboP8R8ColArmerSuivante_Click);
    connect(CheckUseCorvaneP8R8, &VbCheckBox::Click, this, &S::CheckUseCorvaneP8R8_Click);
    connect(TexteUDPAdresseP8R8, &QLineEdit::textChanged, this, &S::TexteUDPAdresseP8R8_Change);
    connect(TexteUDPPortCorvaneP8R8, &QLineEdit::textChanged, this, &S::TexteUDPPortCorvaneP8R8_Change);
    caseParIndex(CheckMIDI, &S::CheckMIDI_Click);
    boutonParIndex(CommandMIDI, &S::CommandMIDI_Click);

    listeParIndex(ComboPeripheriqueOut, &S::ComboPeripheriqueOut_Click);
    for (size_t i = 0; i < SliderAnalogLevelOut.size(); ++i)
        connect(SliderAnalogLevelOut[i], &VbSlider::Scroll, this,
                [this, i] { SliderAnalogLevelOut_Scroll(static_cast<int>(i)); });
    // The loop is bounded by the slider array but also reads ListAsioOutputChannels at the same
    // index, so the two arrays must have the same length and be filled together.
    for (size_t i = 0; i < SliderASIOLevelOut.size(); ++i) {
        connect(SliderASIOLevelOut[i], &VbSlider::Scroll, this,
                [this, i] { SliderASIOLevelOut_Scroll(static_cast<int>(i)); });
        connect(ListAsioOutputChannels[i], &VbListBox::Click, this,
                [this, i] { ListAsioOutputChannels_Click(static_cast<int>(i)); });
    }

    texteParIndex(TexteBanque, &S::TexteBanque_Change);
    // The password fields are hidden, so the user cannot type in them. This signal comes from
    // texts set by the program, as textChanged does not depend on the field being visible.
    texteParIndex(TexteBanquePW, &S::TexteBanquePW_Change);
    boutonParIndex(CommandBanquePW, &S::CommandBanquePW_Click);

    // Comes last, when the controls exist and their handlers are connected, so changes made to the
    // controls from here on are seen by those handlers.
    creerPeripheriques();
}
