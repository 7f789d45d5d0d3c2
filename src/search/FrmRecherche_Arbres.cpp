// The search window's trees: the data tree build with the category caches, the jump list, the
// filter check-trees and their tick propagation.
#include <QTreeWidget>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Public_Data.h"
#include "network/Frm_MainBis.h"
#include "search/ArbreNoeuds.h"
#include "search/Balayage.h"
#include "search/FrmRecherche.h"
#include "search/FrmRecherche_Interne.h"
#include "search/Lib_Trelvin.h"
#include "settings/VbControls.h"

using Lib_Public::CompleterADroite;
using Lib_Public::GestionErreur;
using namespace RechercheInterne;

namespace {

// The name is appended straight to DossierApplication, so that folder string has to end with its
// own separator.
const QString kIcones = QStringLiteral("KX7_Trelvin_Icones_TV.bmp");
// Searched as plain text for a three-letter prefix. A listed prefix does not get the default first
// kind in the data tree, but it can still find its kind through kGenres.
const QString kPrefixesExclus = QStringLiteral("JIN,LIN,RUB,INF,EMI,ANN,CHR,SPE,PRE,HOO,BKN,TEM,PUB,TMP,");

// Runs a step of a build: 91 and 35602 are silent, any other failure is reported.
template <class F>
void pasArbre(const QString& sTag, int16_t nListe, int32_t nPas, F&& f)
{
    // Each build is a chain of such steps. An exception abandons the rest of its own step only,
    // and the build goes on with the next one. A return inside f likewise leaves just that step.
    try {
        f();
    } catch (const Lib_Public::ErreurVb& e) {
        // In VB terms 91 is an object not set and 35602 a key that is not unique in the
        // collection. A node refused for either reason is simply left out.
        if (e.Number == 91 || e.Number == 35602)
            return;
        GestionErreur err(sTag, nListe);
        err.Etape(nPas);
        err.Signaler(e);
    } catch (const std::exception& e) {
        GestionErreur err(sTag, nListe);
        err.Etape(nPas);
        err.Signaler(e);
    }
}

// Sets the tree's palette and font. It must run before the final colouring pass of a build, which
// derives the underlined font of the top nodes from the tree's own font.
void lookArbre(ArbreNoeuds* arbre)
{
    QPalette palette = arbre->palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, QColor(255, 239, 178));
    arbre->setPalette(palette);
    QFont police(QStringLiteral("Arial"), 12);
    police.setBold(true);
    arbre->setFont(police);
}

void icones(ArbreNoeuds* arbre, const QString& sTag)
{
    // When the image file is missing the tree drops its icons, so a rebuild does not keep those of
    // an earlier load.
    const QString fichier = DossierApplication + kIcones;
    if (Lib_Systeme::File_Exist(fichier, sTag, true))
        arbre->ChargerIcones(fichier);
    else
        arbre->RetirerIcones();
}

// A walk of file 21 in key order from sInf to sSup (compared folded when bPlier), handling each
// record; any status other than 0 ends it (9 quietly, another with a trace).
template <class F>
void lireTableCodes(int16_t nBase,
                    int16_t nStation,
                    const QString& sInf,
                    const QString& sSup,
                    bool bPlier,
                    const QString& sTag,
                    F&& traiter)
{
    // The walk keeps its own Btrieve position, passed on every call. A handler may therefore read
    // file 21 through another cursor without moving this one.
    Btrieve::PositionBlock curseur = Btrieve::freshPositionBlock();
    const int32_t longueur = TableFichiersBTR[21].LongueurCle(1);
    // The first read accepts the nearest key at or above sInf, so sInf need not exist in the file.
    // The following reads use get-next.
    BtrOP = kBtrGetGreaterOrEqual;
    BtrCle = sInf;
    for (;;) {
        // Key and file number are shared globals, set again on each turn because the handler may
        // have changed them through a read of its own.
        BtrNoCle = 1;
        BtrNoFichier = 21;
        Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, sTag, &curseur);
        if (BtrStatus != 0) {
            if (BtrStatus != Btrieve::Status::EndOfFile)
                Lib_Public::TraceLog(nBase, -1, -1,
                                     QStringLiteral("Err: Scan: File: 21 Key: 1 Status: ") +
                                         QString::number(BtrStatus) + QStringLiteral(" |Sub: ") + sTag);
            return;
        }
        // The key is cut to the length of key 1 before the comparison. The upper bound is
        // inclusive: only a key beyond sSup ends the walk.
        if (Balayage::ComparerCles(BtrCle.left(longueur), sSup, bPlier, longueur) > 0)
            return;
        // Get-next continues from the key buffer of the previous read. The key is saved here and
        // put back after the handler, since a read made by the handler would overwrite BtrCle.
        const QString cle = BtrCle;
        traiter();
        BtrOP = kBtrGetNext;
        BtrCle = cle;
    }
}

}  // namespace

// Rebuilds the data tree from file 21 and, on the way, refills the category caches held by
// Frm_MainBis. InitGeneralTreeViewRecherche reads those caches, so this build has to run first.
// ListeTriee serves both builds as a scratch list that yields the categories in label order, and
// each build empties it again.
void FrmRecherche::InitGeneralTreeViewDonnees(int16_t nBase, int16_t nStation)
{
    const QString tag = QStringLiteral("FrmRecherche:InitGeneralTreeViewDonnees");
    if (PbBQuitterApplication)
        return;
    Frm_MainBis* bis = Frm_MainBis::instance();
    QColor fond;
    QColor texte;
    pasArbre(tag, nBase, 20, [&] {
        fond = CouleurFond(5);
        texte = CouleurTexte(5);
    });
    pasArbre(tag, nBase, 30, [&] {
        for (VbComboBox* combo : {ComboTV, ComboStationFrmMain}) {
            QPalette palette = combo->palette();
            palette.setColor(QPalette::Base, fond);
            palette.setColor(QPalette::Button, fond);
            palette.setColor(QPalette::Text, texte);
            palette.setColor(QPalette::ButtonText, texte);
            combo->setPalette(palette);
            QFont police = combo->font();
            police.setBold(false);
            combo->setFont(police);
        }
        // The order of these items is a contract with ComboTV_Click: positions 0 to 8 index
        // kGenres and position 9 stands for the artist branch. Reordering one side alone would
        // make the jump list open the wrong node.
        ComboTV->Clear();
        for (const char* item : {"Musique", "Jingle", "Liner", "Rubrique", "Information", "Emission",
                                 "Annonce", "Chronique", "Speak", "Artiste"})
            ComboTV->AddItem(QString::fromUtf8(item));
        ComboTV->setListIndex(0);
    });
    // There is one data tree, for base 0. Any other base gets its combos coloured and filled
    // above, then error 340 (VB's missing control array element) is reported and no tree or cache
    // is touched.
    if (nBase != 0) {
        GestionErreur err(tag, nBase);
        err.Signaler(340);
        return;
    }
    ArbreNoeuds* arbre = TreeViewDonnees[0];
    // Emptied before anything is added, because a rebuild uses the same node keys again.
    pasArbre(tag, nBase, 40, [&] {
        arbre->Vider();
        lookArbre(arbre);
    });
    pasArbre(tag, nBase, 50, [&] { icones(arbre, tag); });
    const QString son = QStringLiteral("Son");
    pasArbre(tag, nBase, 60, [&] {
        for (const char* r : {"Cat", "Art", "Tit", "Dur", "Bnk"}) {
            static const QHash<QString, QString> textes = {
                {QStringLiteral("Cat"), QStringLiteral("Catégorie")},
                {QStringLiteral("Art"), QStringLiteral("Artiste")},
                {QStringLiteral("Tit"), QStringLiteral("Titre")},
                {QStringLiteral("Dur"), QStringLiteral("Durée")},
                {QStringLiteral("Bnk"), QStringLiteral("Banque")}};
            // The inner step keeps a failure on one root from stopping the others. The key is
            // "Son" plus the short code, so "Dur" gives the root SonDur with the text Durée.
            pasArbre(tag, nBase, 60, [&] {
                arbre->Ajouter(QString(), son + QLatin1String(r), textes.value(QLatin1String(r)), 8);
            });
        }
        for (const Genre& g : kGenres)
            pasArbre(tag, nBase, 61, [&] {
                // These kind nodes are the parents of the category nodes added in step 90 and the
                // targets of ComboTV_Click, so their keys must keep the form SonCat plus kind
                // code.
                arbre->Ajouter(son + QStringLiteral("Cat"),
                               son + QStringLiteral("Cat") + QLatin1String(g.code),
                               QString::fromUtf8(g.libelle), g.icone);
            });
    });
    // 7. and 8. The category caches.
    pasArbre(tag, nBase, 70, [&] {
        // Without this, a second build would append each category to the caches again.
        bis->ListeTriee.Clear();
        bis->ListeCategorieInactive.Clear();
        for (size_t k = 0; k < 9; ++k) {
            bis->ListeCategorie[k].Clear();
            bis->ListeCategorieData[k].Clear();
        }
    });
    pasArbre(tag, nBase, 80, [&] {
        // The bounds pad the type with the lowest and highest characters, so the walk covers every
        // code filed under CATEG.
        lireTableCodes(nBase, nStation, QStringLiteral("CATEG") + QString(10, QChar(0)),
                       QStringLiteral("CATEG") + QString(10, QChar(255)), false, tag, [&] {
                           if (EnrTableCodes.Type() != QStringLiteral("CATEG"))
                               return;
                           const QString code = EnrTableCodes.Code();
                           // PRE categories stop here: they enter neither the caches nor, as a
                           // result, either kind of tree.
                           if (code.startsWith(QStringLiteral("PRE")))
                               return;
                           // An index outside the nine lists is forced to the nearest end: -1 goes
                           // to list 0 and 12 to list 8.
                           const auto k = static_cast<size_t>(
                               std::clamp<int16_t>(Lib_Public::DetermineIdxCategorie(code), 0, 8));
                           // Code and label go into two lists at the same moment.
                           // InitGeneralTreeViewRecherche pairs them by row number, so neither
                           // list may be added to, sorted or trimmed alone.
                           bis->ListeCategorie[k].AddItem(code);
                           bis->ListeCategorieData[k].AddItem(EnrTableCodes.Libelle());
                           // An active category is queued as label followed by code, read back
                           // below as 30 characters of label and 5 of code. An inactive one is
                           // only remembered by code, so it gets no node here and is filtered out
                           // of the search trees.
                           if (Lib_Public::EstCeQueLaCategorieEstActive())
                               bis->ListeTriee.AddItem(EnrTableCodes.Libelle() + code);
                           else
                               bis->ListeCategorieInactive.AddItem(code);
                       });
    });
    // 9. Category nodes, in label order.
    const QStringList categories = bis->ListeTriee.lignes();
    for (const QString& ligne : categories) {
        pasArbre(tag, nBase, 90, [&] {
            const QString libelle = ligne.left(30).trimmed();
            const QString code = ligne.mid(30, 5);
            // A second record, keyed CAT_2 plus the category code, carries the station
            // restriction. It is read by equality on key 0.
            BtrOP = kBtrGetEqual;
            BtrCle = QStringLiteral("CAT_2") + code;
            BtrNoCle = 0;
            BtrNoFichier = 21;
            Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, tag);
            // The station test runs only when the record was read. A category without such a
            // record, or whose read failed, counts as valid for every station.
            const bool valide =
                BtrStatus != 0 || Lib_Public::EstCeQueLaStationDeLaCategorieEstActive(nStation);
            if (!valide)
                return;
            const QString prefixe = code.left(3);
            const Genre* genre = nullptr;
            // A prefix outside the excluded list starts with the first kind, and a match in
            // kGenres 1 to 8 then replaces it. An excluded prefix with no match leaves genre null,
            // and the category gets no node.
            if (!kPrefixesExclus.contains(prefixe))
                genre = &kGenres[0];
            for (int k = 1; k < 9; ++k)
                if (prefixe == QLatin1String(kGenres[k].prefixe))
                    genre = &kGenres[k];
            if (!genre)
                return;
            const QString parent = son + QStringLiteral("Cat") + QLatin1String(genre->code);
            QTreeWidgetItem* noeud = arbre->Ajouter(parent, parent + code, libelle, genre->icone);
            ArbreNoeuds::setMarque(noeud, QStringLiteral("+"));
        });
    }
    // The list is shared with the search tree build, so its rows must not linger.
    pasArbre(tag, nBase, 100, [&] { bis->ListeTriee.Clear(); });
    pasArbre(tag, nBase, 110,
             [&] { Lib_Trelvin::TreeViewInitAlphabet(nBase, *arbre, son + QStringLiteral("Art")); });
    for (const Genre& g : kGenres)
        pasArbre(tag, nBase, 120, [&] {
            // Titles get one alphabet per kind, whereas artists share a single one. The kind node
            // is added first because its key is the parent under which the initials are placed.
            const QString cle = son + QStringLiteral("Tit") + QLatin1String(g.code);
            arbre->Ajouter(son + QStringLiteral("Tit"), cle, QString::fromUtf8(g.libelle), g.icone);
            Lib_Trelvin::TreeViewInitAlphabet(nBase, *arbre, cle);
        });
    // 13. Duration ranges.
    for (int i = 0; i <= 20; ++i)
        pasArbre(tag, nBase, 130, [&] {
            // Gives 21 ranges of 30 seconds. For i = 19 the limits are 570 and 600, shown as 9 min
            // 30 to 10 min. For i = 20 they are 600 and 99999, the open-ended last range. Both
            // limits are written into the node key, and neighbouring ranges share a limit.
            const int inf = 30 * i;
            const int sup = i == 20 ? 99999 : 30 * (i + 1);
            const QString suffixe = Lib_Public::N2S(inf, 5, 0, QStringLiteral("0")) +
                                    Lib_Public::N2S(sup, 5, 0, QStringLiteral("0"));
            auto mmss = [](int s) {
                return Lib_Public::N2S(s / 60, 2, 0, QStringLiteral("0")) + QStringLiteral(":") +
                       Lib_Public::N2S(s % 60, 2, 0, QStringLiteral("0"));
            };
            const QString texteNoeud =
                i == 20 ? QStringLiteral("10:00 Min et +")
                        : mmss(inf) + QStringLiteral(" - ") + mmss(sup) + QStringLiteral(" Min");
            QTreeWidgetItem* noeud = arbre->Ajouter(son + QStringLiteral("Dur"),
                                                    son + QStringLiteral("Dur") + suffixe, texteNoeud, 1);
            ArbreNoeuds::setMarque(noeud, QStringLiteral("+"));
        });
    // 14. Banks.
    pasArbre(tag, nBase, 140, [&] {
        // Unlike the category walk, the upper bound is compared folded here, so the case of a bank
        // code does not end the walk early.
        lireTableCodes(nBase, nStation, QStringLiteral("BANKS") + QString(20, QChar(0)),
                       QStringLiteral("BANKS") + QString(20, QChar(255)), true, tag, [&] {
                           // The inner step confines a failure to one bank. Otherwise the
                           // exception would leave lireTableCodes and drop the banks that follow.
                           pasArbre(tag, nBase, 141, [&] {
                               const QString libelle = EnrTableCodes.Libelle().trimmed();
                               // A bank whose label is blank gets no node.
                               if (libelle.isEmpty())
                                   return;
                               QTreeWidgetItem* noeud = arbre->Ajouter(
                                   son + QStringLiteral("Bnk"),
                                   son + QStringLiteral("Bnk") + EnrTableCodes.Type() + EnrTableCodes.Code(),
                                   libelle, 1);
                               ArbreNoeuds::setMarque(noeud, QStringLiteral("+"));
                           });
                       });
    });
    // 15. Colours and expansion.
    pasArbre(tag, nBase, 150, [&] {
        for (int32_t i = 1; i <= arbre->NbNoeuds(); ++i) {
            QTreeWidgetItem* noeud = arbre->Noeud(i);
            noeud->setBackground(0, fond);
            const QBrush actuel = noeud->foreground(0);
            // Past the first nodes, only text with no colour or in black takes the theme colour. A
            // node given another colour while it was built keeps it.
            if (i <= 4 || actuel.style() == Qt::NoBrush || actuel.color() == Qt::black)
                noeud->setForeground(0, texte);
            if (i <= 4) {
                // The roots stand out.
                QFont police = arbre->font();
                police.setUnderline(true);
                noeud->setFont(0, police);
            }
        }
        QTreeWidgetItem* categorie = arbre->NoeudCle(son + QStringLiteral("Cat"));
        QTreeWidgetItem* musique = arbre->NoeudCle(son + QStringLiteral("CatMus"));
        // The category root is opened only when the music kind received at least one category.
        if (categorie && musique && musique->childCount() > 0)
            categorie->setExpanded(true);
        if (arbre->NbNoeuds() > 0)
            arbre->scrollToItem(arbre->Noeud(1));
    });
}

// Builds one filter tree from the caches alone, without reading the file. If
// InitGeneralTreeViewDonnees has not filled them, only the kind nodes appear. The station is
// ignored, so a category that the data tree hides for this station is still offered here.
void FrmRecherche::InitGeneralTreeViewRecherche(int16_t nBase, int16_t /*nStation*/, int16_t nMode)
{
    const QString tag = QStringLiteral("FrmRecherche:InitGeneralTreeViewRecherche");
    if (PbBQuitterApplication)
        return;
    if (nMode < 0 || nMode > 1) {
        GestionErreur err(tag, nBase);
        err.Signaler(340);
        return;
    }
    Frm_MainBis* bis = Frm_MainBis::instance();
    ArbreNoeuds* arbre = TreeViewRecherche[static_cast<size_t>(nMode)];
    QColor fond;
    QColor texte;
    pasArbre(tag, nBase, 20, [&] {
        fond = CouleurFond(5);
        texte = CouleurTexte(5);
    });
    pasArbre(tag, nBase, 30, [&] {
        arbre->Vider();
        lookArbre(arbre);
    });
    pasArbre(tag, nBase, 40, [&] { icones(arbre, tag); });
    // The kinds are themselves the roots here, keyed by their bare code without the SonCat prefix
    // of the data tree. Category keys follow as kind code plus category code.
    for (const Genre& g : kGenres)
        pasArbre(tag, nBase, 50, [&] {
            arbre->Ajouter(QString(), QLatin1String(g.code), QString::fromUtf8(g.libelle), g.icone);
        });
    pasArbre(tag, nBase, 60, [&] { bis->ListeTriee.Clear(); });
    QSet<QString> inactives;
    // Both sides of the later test are put in upper case, so an inactive code matches whatever its
    // case.
    for (const QString& c : bis->ListeCategorieInactive.lignes())
        inactives.insert(c.toUpper());
    for (size_t k = 0; k < 9; ++k) {
        const ListeLignes& codes = bis->ListeCategorie[k];
        for (int32_t j = 0; j < codes.ListCount(); ++j)
            pasArbre(tag, nBase, 70, [&] {
                // Code and label are brought to fixed widths of 5 and 30 because the row is cut by
                // position further down. A four-letter label takes 26 blanks, and the code then
                // starts at position 30.
                const QString code = CompleterADroite(codes.List(j), QStringLiteral(" "), 5);
                const QString libelle = bis->ListeCategorieData[k].List(j).left(30).trimmed();
                if (!inactives.contains(code.toUpper()))
                    bis->ListeTriee.AddItem(CompleterADroite(libelle, QStringLiteral(" "), 30) + code);
            });
    }
    const QStringList lignes = bis->ListeTriee.lignes();
    for (const QString& ligne : lignes)
        pasArbre(tag, nBase, 80, [&] {
            const QString libelle = ligne.left(30).trimmed();
            const QString code = ligne.mid(30, 5);
            const QString prefixe = code.left(3);
            // These prefixes are never offered as a search filter.
            if (prefixe == QStringLiteral("PRE") || prefixe == QStringLiteral("VER") ||
                prefixe == QStringLiteral("VEE") || prefixe == QStringLiteral("VEW"))
                return;
            // The excluded list of the data tree is not consulted here: any other prefix unknown
            // to kGenres falls under the first kind instead of being left out.
            const Genre* genre = &kGenres[0];
            for (int k = 1; k < 9; ++k)
                if (prefixe == QLatin1String(kGenres[k].prefixe))
                    genre = &kGenres[k];
            arbre->Ajouter(QLatin1String(genre->code), QLatin1String(genre->code) + code, libelle,
                           genre->icone);
        });
    pasArbre(tag, nBase, 90, [&] { bis->ListeTriee.Clear(); });
    pasArbre(tag, nBase, 100, [&] {
        for (int32_t i = 1; i <= arbre->NbNoeuds(); ++i) {
            QTreeWidgetItem* noeud = arbre->Noeud(i);
            noeud->setBackground(0, fond);
            const QBrush actuel = noeud->foreground(0);
            // As in the data tree, a node that already has a colour other than black keeps it
            // beyond the first few.
            if (i <= 5 || actuel.style() == Qt::NoBrush || actuel.color() == Qt::black)
                noeud->setForeground(0, texte);
            if (i <= 5) {
                QFont police = arbre->font();
                police.setUnderline(true);
                noeud->setFont(0, police);
            }
        }
    });
}

// Copies a node's tick to its whole subtree, depth first. It works downwards only: the ticks of
// the parents are left as they are. A null node or a leaf is left alone.
void FrmRecherche::CheckChildren(int16_t nMode, QTreeWidgetItem* noeud)
{
    GestionErreur err(QStringLiteral("FrmRecherche:CheckChildren"));
    err.Pas(10, [&] {
        if (!noeud || noeud->childCount() == 0)
            return;
        ArbreNoeuds* arbre = TreeViewRecherche.at(static_cast<size_t>(nMode));
        const bool coche = ArbreNoeuds::Coche(noeud);
        for (int i = 0; i < noeud->childCount(); ++i) {
            QTreeWidgetItem* enfant = noeud->child(i);
            // The child takes its new state before the recursive call, because that call reads the
            // tick from the child itself to pass it further down.
            arbre->setCoche(enfant, coche);
            CheckChildren(nMode, enfant);
        }
        // The branch is opened after a tick and after an untick alike, so the user sees which
        // children changed.
        noeud->setExpanded(true);
    });
}

void FrmRecherche::TreeViewRecherche_NodeCheck(int16_t Index, QTreeWidgetItem* noeud)
{
    // The index of the tree in the control array doubles as the search mode.
    CheckChildren(Index, noeud);
}

void FrmRecherche::ComboTV_Click()
{
    GestionErreur err(QStringLiteral("FrmRecherche:ComboTV_Click"));
    const int16_t base = BaseCourante;
    if (!PbBFrmMainOuverte)
        return;
    err.Pas(10, [&] {
        const int i = ComboTV->ListIndex();
        // With nothing selected the index is -1 and no branch opens. Positions 0 to 8 open the
        // matching kind under SonCat, and 9 opens the artist root, following the item order set in
        // InitGeneralTreeViewDonnees.
        if (i >= 0 && i <= 8)
            Lib_Trelvin::ExpandNoeud(base, QStringLiteral("SonCat"),
                                     QStringLiteral("SonCat") + QLatin1String(kGenres[i].code), QString());
        else if (i == 9)
            Lib_Trelvin::ExpandNoeud(base, QStringLiteral("SonArt"), QString(), QString());
    });
}
