// Result rows, the data tree's alphabet nodes and expansion, and the node loads of the search
// window (category, title initial, duration, bank, artist initial, artist).
#include <memory>

#include <QPointer>
#include <QSet>
#include <QTreeWidget>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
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

using Lib_Public::CompleterADroite;
using Lib_Public::GestionErreur;
using Lib_Public::N2S;
using namespace RechercheInterne;

namespace Lib_Trelvin {

namespace {

// These tags name the procedure in error reports, traces and record reads. The scan callbacks
// below use kTagCharger too, although they run after TreeViewChargerDonnees has returned.
const QString kTagPopulate = QStringLiteral("Lib_Trelvin:ListViewPopulate");
const QString kTagCharger = QStringLiteral("Lib_Trelvin:TreeViewChargerDonnees");

// The row of a list holding a title code (-1: none); a code is listed once.
int rangeeDuCode(const ListeTitres* liste, const QString& sCode)
{
    // Column 4 holds the title code, the same column that ListViewPopulate fills and reads back
    // for its duplicate test. The comparison is exact here, while that test folds case.
    for (int i = liste->NbRangees() - 1; i >= 0; --i)
        if (liste->Texte(i, 4) == sCode)
            return i;
    return -1;
}

// One remembered label with the three values it was read for. The flag plein is needed because
// base 0, station 0 and an empty code could also be a real request; without it the blank entry
// would match.
struct CacheCategorie {
    bool plein = false;
    int16_t base = 0;
    int16_t station = 0;
    QString code;
    QString libelle;
} g_cacheCategorie;

// The failures the list and tree procedures pass over without a report.
bool erreurMuette(int32_t numero)
{
    // 35602 is the number TreeViewInitAlphabet treats as a key already present in the tree. As it
    // lies in this range, adding an artist node that already exists passes silently when run
    // through pasMuet.
    return numero == 91 || numero == 340 || numero == 30010 || (numero >= 35600 && numero <= 35605);
}

// Runs a step; failures other than the silent ones are reported under the tag and list.
template <class F>
void pasMuet(const QString& sTag, int16_t nListe, int32_t nPas, F&& f)
{
    // A failure ends only the step passed in; control returns normally to the caller. Callers must
    // therefore test what the step was meant to set, as ListViewPopulate does with its list
    // pointer.
    try {
        f();
    } catch (const Lib_Public::ErreurVb& e) {
        if (erreurMuette(e.Number))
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

// The codes of the inactive categories, folded, for the title filter of one scan.
QSet<QString> categoriesInactives()
{
    // The set is built once per load and kept in Chargement, so a category switched off during a
    // scan has no effect before the next load. Both sides of the later lookup are folded to upper
    // case.
    QSet<QString> codes;
    for (const QString& code : Frm_MainBis::instance()->ListeCategorieInactive.lignes())
        codes.insert(code.toUpper());
    return codes;
}

// The title filter on the record in EnrMorceau: valid on the station, listable, category active.
bool filtreTitre(int16_t nStation, const QSet<QString>& inactives)
{
    // The caller must already have the title in EnrMorceau, since the filter reads no record
    // itself. The tests stop at the first refusal.
    if (!Lib_Public::EstCeQueLaStationEstActive(nStation, EnrMorceau.StationValidite05(), kTagCharger))
        return false;
    if (EnrMorceau.Listable() != QStringLiteral("O"))
        return false;
    return !inactives.contains(EnrMorceau.CodeCategorie().toUpper());
}

// The staging line of the title in EnrMorceau.
QString ligneTriee(int16_t nBase, int16_t nStation)
{
    // ListViewPopulate cuts this line by position: title at 0 to 49, code at 50 to 57, duration at
    // 58 to 63, artists from 64. The padding to 50 and the widths of code and duration must
    // therefore stay in step with its mid() calls.
    const QString titre = Lib_Public::TitreDuMorceau(EnrMorceau.TitreComplet(), EnrMorceau.Version(), -1, 0);
    const QString code = EnrMorceau.Code();
    const QString duree = EnrMorceau.DureeHaute() + EnrMorceau.DureeBasse();
    const QString artistes = Lib_Public::NomArtiste(nBase, nStation, EnrMorceau.CodeArtiste1(),
                                                    EnrMorceau.CodeArtiste2(), -1, 0, 0);
    return CompleterADroite(titre, QStringLiteral(" "), 50) + code + duree +
           CompleterADroite(artistes, QStringLiteral(" "), 40);
}

// Common state of one node load.
struct Chargement {
    // The passes and the end callback share this object through a shared_ptr, because the load
    // function returns while the scan is still to run. The set codes spans all passes of one load,
    // so a title met in two ranges is staged once.
    int16_t base = 0;
    int16_t station = 1;
    int16_t liste = 0;
    QSet<QString> codes;
    QSet<QString> inactives;
};

// Ends a load whether or not a scan was run. The order is the drag-and-drop test if asked for,
// then the hourglass, then the signal, so listeners are told only once the hourglass is off.
void finChargement(int16_t nBase, bool bTestFin)
{
    if (bTestFin && PbBFrmRechercheOuverte) {
        bool force = true;
        FrmRecherche::instance()->TestFinDragAndDrop(nBase, force);
    }
    SablierOff();
    if (FrmRecherche::existe())
        emit FrmRecherche::instance()->BalayageTermine();
}

// A pass over file 22 records whose title is read by the pass itself (category, title initial).
PasseBalayage passeTitres(const std::shared_ptr<Chargement>& c,
                          int16_t nCle,
                          const QString& sInf,
                          const QString& sSup,
                          bool bTesterInf,
                          const QString& sGenre)
{
    PasseBalayage p;
    p.nFichier = 22;
    p.nNoCle = nCle;
    p.sCleInf = sInf;
    p.sCleSup = sSup;
    p.bTesterInf = bTesterInf;
    // The lambda runs on the record in EnrMorceau and returns true on each path, for refused
    // titles as well as staged ones. An empty sGenre selects the category rules, a filled one the
    // title-initial rules.
    p.traiter = [c, sGenre] {
        const QString code = EnrMorceau.Code();
        if (!sGenre.isEmpty()) {
            // Title initial: each title once, of the node's kind.
            if (c->codes.contains(code))
                return true;
            if (!filtreTitre(StationCourante, c->inactives) || !TreeViewValidateWorkshop(sGenre, code))
                return true;
        } else {
            // Category: the category itself was tested before the scan.
            if (!Lib_Public::EstCeQueLaStationEstActive(StationCourante, EnrMorceau.StationValidite05(),
                                                        kTagCharger) ||
                EnrMorceau.Listable() != QStringLiteral("O"))
                return true;
        }
        Frm_MainBis::instance()->ListeTriee.AddItem(ligneTriee(c->base, c->station));
        // A title is remembered only once staged, so one that the filter refused is tested again
        // if a later pass meets it.
        c->codes.insert(code);
        return true;
    };
    return p;
}

// A pass over secondary keys of file 29 whose titles are read by code (duration, bank, artist
// index).
PasseBalayage passeClesComplementaires(const std::shared_ptr<Chargement>& c,
                                       const QString& sInf,
                                       const QString& sSup,
                                       const QString& sTag)
{
    PasseBalayage p;
    p.nFichier = 29;
    p.nNoCle = 1;
    p.sCleInf = sInf;
    p.sCleSup = sSup;
    p.traiter = [c, sTag] {
        // The key record gives only a title code, so the title is fetched from file 22 by key 0
        // before it can be filtered. Testing the set first saves that read for a title already
        // staged under another key.
        const QString code = EnrCleComplementaire.Code();
        if (c->codes.contains(code))
            return true;
        BtrOP = kBtrGetEqual;
        BtrCle = code;
        BtrNoCle = 0;
        BtrNoFichier = 22;
        Lib_Data_Pervasive::BTRieve(c->base, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, StationCourante, sTag);
        // A key whose title cannot be read is passed over without a report, and the scan goes on
        // with the next key.
        if (BtrStatus != 0)
            return true;
        if (!filtreTitre(StationCourante, c->inactives))
            return true;
        Frm_MainBis::instance()->ListeTriee.AddItem(ligneTriee(c->base, c->station));
        c->codes.insert(code);
        return true;
    };
    return p;
}

// The clamp turns a tab index of -1, when no tab is current, into list 0, and keeps the result
// within the indexes 0 to 5 used on ListViewMainTitres.
int16_t listeCourante()
{
    if (!PbBFrmRechercheOuverte)
        return 0;
    return static_cast<int16_t>(std::clamp(FrmRecherche::instance()->SftTabsLV->currentIndex(), 0, 5));
}

void chargerArtisteAlphabet(ArbreNoeuds& arbre,
                            QTreeWidgetItem* noeud,
                            int16_t nBase,
                            int16_t nStation,
                            bool bExpand);
void chargerArtiste(QTreeWidgetItem* noeud, int16_t nBase, int16_t nStation);

}  // namespace

// ---- Result rows ------------------------------------------------------------------------------------

QString TexteDureeLigne(int32_t nSecondes)
{
    // The formatter is asked for minutes on 3 characters and its colon becomes a point, so 125
    // seconds shows as "  2.05".
    return Lib_Public::Tps2MinSec(nSecondes, 3, QString(), kTagPopulate, false).replace(u':', u'.');
}

void ListViewPopulate(bool bConducteur, int16_t nListe)
{
    // Base and station are copied before the loop, so all rows of one call are read for the same
    // pair even if the globals change meanwhile.
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;
    if (!PbBFrmRechercheOuverte)
        return;
    FrmRecherche* fenetre = FrmRecherche::instance();
    ListeTrieeLocale& triee = Frm_MainBis::instance()->ListeTriee;
    ListeTitres* liste = nullptr;
    pasMuet(kTagPopulate, -1, 30, [&] {
        // Node loads pass the list that was current when the node was clicked, so results land
        // there even if the user changes tab during the scan. A value outside 0 to 5, such as the
        // default -1, means the tab current now.
        const int16_t n = (nListe >= 0 && nListe <= 5) ? nListe : listeCourante();
        liste = fenetre->ListViewMainTitres[static_cast<size_t>(n)];
    });
    if (!liste)
        return;
    QSet<QString> codes;
    pasMuet(kTagPopulate, -1, 40, [&] {
        // With the purge box ticked the list is emptied and the set stays empty, so every staged
        // title can be added. Otherwise the codes already shown go into the set and the new rows
        // are appended without repeating them.
        if (fenetre->CheckPurger->Value() == 1) {
            liste->Vider();
            return;
        }
        for (int i = 0; i < liste->NbRangees(); ++i)
            codes.insert(liste->Texte(i, 4).toUpper());
    });
    pasMuet(kTagPopulate, -1, 50, [&] {
        QPalette palette = liste->palette();
        palette.setColor(QPalette::Base, bConducteur ? QColor(64, 64, 64) : CouleurFond(5));
        liste->setPalette(palette);
    });
    for (int32_t i = 0; i < triee.ListCount(); ++i) {
        // Each line is a step of its own: a failure, or a return inside the lambda, drops that
        // line and the loop goes on with the next.
        pasMuet(kTagPopulate, -1, 60, [&] {
            const QString ligne = triee.List(i);
            const QString code = ligne.mid(50, 8);
            const QString artiste = Lib_Public::ModeAffichageTitreArtiste(4, ligne.mid(64, 40).trimmed());
            if (codes.contains(code.toUpper()))
                return;
            // The code is noted before the title is read, so a second line with the same code is
            // skipped even when this read fails.
            codes.insert(code.toUpper());
            // The title is read again because the staged line carries no category and EnrMorceau
            // no longer holds this title: the scan left it on another record.
            BtrOP = kBtrGetEqual;
            BtrCle = code;
            BtrNoCle = 0;
            BtrNoFichier = 22;
            Lib_Data_Pervasive::BTRieve(base, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, station, kTagPopulate);
            if (BtrStatus != 0)
                return;
            RangeeTitre rangee;
            rangee.textes[0] = TexteDureeLigne(EnrMorceau.DureeSecondes());
            QString titre =
                Lib_Public::TitreDuMorceau(EnrMorceau.TitreComplet(), EnrMorceau.Version(), -1, 0).trimmed();
            // In this mode the line holds six time characters at positions 8 to 13, so "143005"
            // there gives "14:30:05  " before the title. The title itself comes from the record,
            // while code and artist keep their usual positions.
            if (bConducteur)
                titre = ligne.mid(8, 2) + QStringLiteral(":") + ligne.mid(10, 2) + QStringLiteral(":") +
                        ligne.mid(12, 2) + QStringLiteral("  ") + titre;
            rangee.textes[1] = titre;
            rangee.textes[2] = artiste;
            rangee.textes[3] = LibCategorie(base, station, EnrMorceau.CodeCategorie());
            rangee.textes[4] = EnrMorceau.Code();
            std::vector<RangeeTitre> une;
            une.push_back(std::move(rangee));
            // Rows are added one at a time, so that in this mode each row can be found again by
            // its code and coloured before the next one arrives.
            fenetre->AjouterRangees(liste, std::move(une));
            if (bConducteur) {
                static const QHash<QString, int> kSlots = {
                    {QStringLiteral("JIN"), 7},  {QStringLiteral("RUB"), 8},  {QStringLiteral("INF"), 9},
                    {QStringLiteral("EMI"), 38}, {QStringLiteral("ANN"), 39}, {QStringLiteral("CHR"), 40},
                    {QStringLiteral("SPE"), 41}};
                const QString prefixe = EnrMorceau.Code().left(3);
                int slot = -1;
                // The comparison is on text, not on numbers: "042" lies between "000" and "999",
                // while "JIN" sorts after "999" and goes to the table. A prefix in neither gives
                // slot -1 and the white text below.
                if (prefixe.size() == 3 && prefixe >= QStringLiteral("000") &&
                    prefixe <= QStringLiteral("999"))
                    slot = 6;
                else
                    slot = kSlots.value(prefixe, -1);
                const QColor couleur = slot < 0 ? QColor(255, 255, 255) : CouleurTexte(slot);
                // The row just added, wherever the list's order put it.
                const int n = rangeeDuCode(liste, EnrMorceau.Code());
                liste->ChoisirRangee(n);
                liste->Modele()->ColorerRangee(n, couleur);
            }
        });
    }
    // The staging list is shared with the node loads, so lines left here would be shown again by
    // the next call.
    triee.Clear();
}

QString LibCategorie(int16_t nBase, int16_t nStation, const QString& sCode)
{
    const QString tag = QStringLiteral("Lib_Trelvin:LibCategorie");
    GestionErreur err(tag);
    // Rows of one load often share a category, and this test then saves a read of file 21 for each
    // following row. All three values must match, as the same code may have another label in
    // another base or station.
    if (g_cacheCategorie.plein && g_cacheCategorie.base == nBase && g_cacheCategorie.station == nStation &&
        g_cacheCategorie.code == sCode)
        return g_cacheCategorie.libelle;
    // This label remains when the code is not found, when its stored label is blank or when the
    // read fails, so the column is never empty.
    QString libelle = QStringLiteral("Catégorie: ") + sCode;
    err.Pas(10, [&] {
        BtrOP = kBtrGetEqual;
        BtrNoCle = 0;
        BtrNoFichier = 21;
        BtrCle = QStringLiteral("CATEG") + sCode;
        Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, tag);
        if (BtrStatus == 0) {
            const QString l = EnrTableCodes.Libelle().trimmed();
            // A category that does not exist is an expected case and is not reported; any other
            // status is.
            if (!l.isEmpty())
                libelle = l;
        } else if (BtrStatus != Btrieve::Status::KeyNotFound) {
            QString cle = QStringLiteral("CATEG") + sCode;
            Lib_Data_Pervasive_2::ErreurBTrieve(nBase, 21, cle, tag);
        }
    });
    // The fallback label is remembered too. A missing or failing category is therefore not read,
    // or reported, again for each of the following rows with the same code.
    g_cacheCategorie = {true, nBase, nStation, sCode, libelle};
    return libelle;
}

void OublierLibCategorie()
{
    g_cacheCategorie = CacheCategorie();
}

// ---- Tree ------------------------------------------------------------------------------------------

void TreeViewInitAlphabet(int16_t nListe, ArbreNoeuds& arbre, const QString& sCleParent)
{
    const QString tag = QStringLiteral("Lib_Trelvin:TreeViewInitAlphabet");
    for (int n = 0; n <= 23; ++n) {
        // The two digits are what the loads later cut out of the key and hand to
        // TreeViewDetermineCleInfCleSup. Under "SonArt" the fifth letter gets "SonArtL05"; under
        // "SonTitMus" it gets "SonTitMusL05".
        const QString cle = sCleParent + QStringLiteral("L") + N2S(n, 2, 0, QStringLiteral("0"));
        // Numbers 1 to 22 give A to V, as 64 + 1 is the code of A and 64 + 22 that of V. Number 23
        // groups the last four letters, and the key ranges below follow the same split.
        const QString texte = n == 0    ? QStringLiteral("0")
                              : n == 23 ? QStringLiteral("W, X, Y, Z")
                                        : QString(QChar(64 + n));
        try {
            QTreeWidgetItem* noeud = arbre.Ajouter(sCleParent, cle, texte, 1);
            // TreeViewChargerDonnees ignores a node whose mark has no plus sign, so without this
            // the letter could not be loaded.
            ArbreNoeuds::setMarque(noeud, QStringLiteral("+"));
        } catch (const Lib_Public::ErreurVb& e) {
            // Calling this twice for one parent is harmless: a node that exists is traced and left
            // as it is, and the remaining letters are still tried.
            if (e.Number == 35602) {
                Lib_Public::TraceLog(
                    nListe, -1, -1,
                    QStringLiteral("Err: Non unique key: ") + cle + QStringLiteral(" |Sub: ") + tag);
                continue;
            }
            GestionErreur err(tag, nListe);
            err.Signaler(e);
        } catch (const std::exception& e) {
            GestionErreur err(tag, nListe);
            err.Signaler(e);
        }
    }
}

void ExpandNoeud(int16_t nBase, const QString& sCle1, const QString& sCle2, const QString& sCle3)
{
    GestionErreur err(QStringLiteral("Lib_Trelvin:ExpandNoeud"), nBase);
    if (!PbBFrmRechercheOuverte)
        return;
    err.Pas(10, [&] {
        // Only base 0 is accepted, since the tree used is the one at index 0; another base raises
        // error 340 before any node is touched.
        if (nBase != 0)
            Lib_Public::Err_Raise(340);
        ArbreNoeuds* arbre = FrmRecherche::instance()->TreeViewDonnees[0];
        // Collapsing is a separate first pass, so it cannot undo an expansion made by the second.
        // Node numbers start at 1.
        for (int32_t i = 1; i <= arbre->NbNoeuds(); ++i)
            arbre->Noeud(i)->setExpanded(false);
        for (int32_t i = 1; i <= arbre->NbNoeuds(); ++i) {
            QTreeWidgetItem* noeud = arbre->Noeud(i);
            const QString cle = ArbreNoeuds::Cle(noeud);
            // An empty key is skipped, so it cannot match a node without a key. Expanding a node
            // does not expand its ancestors, so to show a deep node the caller must pass the keys
            // of its parents as well.
            if ((!sCle1.isEmpty() && cle == sCle1) || (!sCle2.isEmpty() && cle == sCle2) ||
                (!sCle3.isEmpty() && cle == sCle3))
                noeud->setExpanded(true);
        }
    });
}

bool TreeViewDetermineCleInfCleSup(const QString& sNoLettre,
                                   QString& sCleInf,
                                   QString& sCleSup,
                                   int16_t nType)
{
    GestionErreur err(QStringLiteral("Lib_Trelvin:TreeViewDetermineCleInfCleSup"));
    bool resultat = false;
    err.Pas(10, [&] {
        bool ok = false;
        const int n = sNoLettre.trimmed().toInt(&ok);
        // Blank or non-numeric text fails the conversion and ends here with False, like a number
        // outside 0 to 23.
        if (!ok || n < 0 || n > 23)
            return;
        QChar inf;
        QChar sup;
        bool sansPremier = false;
        // Callers ask for kinds 1, 2, 3 and so on and stop at the first False, so a letter's kinds
        // must follow without a gap. The letters of table 4 are therefore all in table 3, and
        // those of table 5 all in table 4; a letter added to a later table only would never be
        // reached.
        switch (nType) {
            case 1:
                if (n == 0) {
                    // Number 0 stands for what sorts before A: the lower key has no first
                    // character and starts with zeros, and the upper one starts with character 64,
                    // just below A.
                    sansPremier = true;
                    sup = QChar(64);
                } else if (n == 23) {
                    inf = u'W';
                    sup = u'Z';
                } else {
                    inf = sup = QChar(64 + n);
                }
                break;
            case 2:
                if (n == 0) {
                    // For number 0 the second kind takes the characters that sort between Z and a,
                    // 91 to 96.
                    inf = QChar(91);
                    sup = QChar(96);
                } else if (n == 23) {
                    inf = u'w';
                    sup = u'z';
                } else {
                    inf = sup = QChar(64 + n).toLower();
                }
                break;
            case 3: {
                // Kinds 3 to 5 give one accented capital each. Letter 5, for instance, has 0xC9
                // here, 0xC8 in kind 4 and 0xCB in kind 5, while letter 3 has a range here only.
                static const QHash<int, QChar> t = {{1, QChar(0xC2)}, {3, QChar(0xC7)},  {5, QChar(0xC9)},
                                                    {9, QChar(0xCE)}, {15, QChar(0xD4)}, {21, QChar(0xDB)}};
                if (!t.contains(n))
                    return;
                inf = sup = t.value(n);
                break;
            }
            case 4: {
                static const QHash<int, QChar> t = {{1, QChar(0xC4)},
                                                    {5, QChar(0xC8)},
                                                    {9, QChar(0xCF)},
                                                    {15, QChar(0xD6)},
                                                    {21, QChar(0xDC)}};
                if (!t.contains(n))
                    return;
                inf = sup = t.value(n);
                break;
            }
            case 5: {
                static const QHash<int, QChar> t = {{1, QChar(0xC0)}, {5, QChar(0xCB)}, {21, QChar(0xD9)}};
                if (!t.contains(n))
                    return;
                inf = sup = t.value(n);
                break;
            }
            default:
                return;
        }
        // The low filler 0 and the high filler 255 make the range take in everything that starts
        // with the letter: for "05" and kind 1 it runs from E and 39 zeros to E and 39 characters
        // of 255. The keys are written only here, so a False result leaves them untouched.
        sCleInf = (sansPremier ? QString() : QString(inf)) + QString(39, QChar(0));
        sCleSup = QString(sup) + QString(39, QChar(255));
        resultat = true;
    });
    return resultat;
}

bool TreeViewValidateWorkshop(const QString& sGenre, const QString& sCode)
{
    GestionErreur err(QStringLiteral("Lib_Trelvin:TreeViewValidateWorkshop"));
    bool resultat = false;
    err.Pas(10, [&] {
        const QString prefixe = sCode.left(3);
        if (sGenre == QStringLiteral("Mus")) {
            // Music has no fixed prefix: its codes begin with a number, tested as text between
            // "000" and "999" as in ListViewPopulate.
            resultat = prefixe >= QStringLiteral("000") && prefixe <= QStringLiteral("999");
            return;
        }
        // The other kinds are looked up at indexes 1 to 8, so kGenres must keep at least nine
        // entries. A kind not found there leaves the result False.
        for (int k = 1; k < 9; ++k)
            if (sGenre == QLatin1String(kGenres[k].code)) {
                resultat = prefixe == QLatin1String(kGenres[k].prefixe);
                return;
            }
    });
    return resultat;
}

// ---- Node loads ------------------------------------------------------------------------------------

void TreeViewChargerDonnees(ArbreNoeuds& arbre, int16_t nBase, int16_t nStation, int32_t nIndex, bool bExpand)
{
    QTreeWidgetItem* noeud = nullptr;
    pasMuet(kTagCharger, nBase, 20, [&] {
        // With -1 there may be no selected node, and an index lookup may fail; in both cases noeud
        // stays null and the load ends at the next test.
        noeud = nIndex == -1 ? arbre.currentItem() : arbre.Noeud(nIndex);
        if (nIndex != -1 && nIndex <= 0)
            noeud = nullptr;
    });
    if (!noeud || !ArbreNoeuds::Marque(noeud).contains(u'+'))
        return;
    if (Balayage::EnCours()) {
        // One scan at a time: the click is refused, the running scan goes on.
        Lib_Public::TraceLog(nBase, -1, -1,
                             QStringLiteral("Warning: Scan already running: refused |Sub: ") + kTagCharger);
        return;
    }
    const QString cle = ArbreNoeuds::Cle(noeud);
    // From here on each way out must take the hourglass down, either through SablierOff or through
    // finChargement.
    SablierOn();
    Frm_MainBis::instance()->ListeTriee.Clear();
    if (!cle.startsWith(QStringLiteral("Son"))) {
        Lib_Public::TraceLog(nBase, -1, -1, QStringLiteral("Key unknow: ") + cle);
        SablierOff();
        return;
    }
    auto c = std::make_shared<Chargement>();
    c->base = nBase;
    c->station = nStation;
    c->liste = listeCourante();
    c->inactives = categoriesInactives();
    // A key is read by position: "Son", a class of 3 characters, then what that class needs.
    // "SonTitMusL05" is class Tit, kind Mus and letter number 05.
    const QString classe = cle.mid(3, 3);
    std::vector<PasseBalayage> passes;
    bool testFin = false;
    bool remplir = true;
    if (classe == QStringLiteral("Cat")) {
        testFin = true;
        const QString genre = cle.mid(6, 3);
        bool genreConnu = false;
        for (const Genre& g : kGenres)
            genreConnu = genreConnu || genre == QLatin1String(g.code);
        // An unknown kind leaves the code empty, which leads to the same ending as an inactive
        // category: no pass is added and the list is not touched.
        const QString code = genreConnu ? cle.mid(9, 5) : QString();
        const QString cinq = CompleterADroite(code, QStringLiteral(" "), 5);
        if (code.trimmed().isEmpty() ||
            TrouverLigneExacte(Frm_MainBis::instance()->ListeCategorieInactive, cinq) >= 0)
            remplir = false;
        else
            passes.push_back(passeTitres(c, 4, cinq, cinq, false, QString()));
    } else if (classe == QStringLiteral("Tit")) {
        testFin = true;
        const QString lettre = cle.mid(10, 2);
        const QString genre = cle.mid(6, 3);
        if (lettre.trimmed().isEmpty()) {
            remplir = false;
        } else {
            for (int16_t k = 1;; ++k) {
                // For titles, number 00 uses the first range only. The artist initials have no
                // such stop and also scan the characters between Z and a.
                if (lettre == QStringLiteral("00") && k > 1)
                    break;
                QString inf;
                QString sup;
                // The loop has no other limit. Letter 05 gives five passes (capital, small and
                // three accented forms) and stops at kind 6; letter 02 gives two and stops at kind
                // 3.
                if (!TreeViewDetermineCleInfCleSup(lettre, inf, sup, k))
                    break;
                passes.push_back(passeTitres(c, 5, inf, sup, true, genre));
            }
        }
    } else if (classe == QStringLiteral("Dur") || classe == QStringLiteral("Bnk")) {
        // A duration key carries two bounds of 5 characters, at 6 and at 11. "SonDur0006000120"
        // scans from DUREE00060 to DUREE00120, and the 255 filler keeps entries of exactly 00120
        // in the range. A bank key carries one 10-character prefix, used for both bounds.
        const QString inf = classe == QStringLiteral("Dur")
                                ? QStringLiteral("DUREE") + cle.mid(6, 5) + QString(20, QChar(0))
                                : cle.mid(6, 10) + QString(20, QChar(0));
        const QString sup = classe == QStringLiteral("Dur")
                                ? QStringLiteral("DUREE") + cle.mid(11, 5) + QString(20, QChar(255))
                                : cle.mid(6, 10) + QString(20, QChar(255));
        passes.push_back(passeClesComplementaires(c, inf, sup, kTagCharger));
    } else if (classe == QStringLiteral("Art")) {
        // The length tells the two artist nodes apart: "SonArtL05" has 9 characters, while an
        // artist node adds its 5-character code.
        if (cle.size() == 9)
            chargerArtisteAlphabet(arbre, noeud, nBase, nStation, bExpand);
        else
            chargerArtiste(noeud, nBase, nStation);
        // The artist loads start their own scan and take over the hourglass, so nothing is left to
        // end here.
        return;
    } else {
        SablierOff();
        return;
    }
    if (passes.empty()) {
        finChargement(nBase, testFin);
        return;
    }
    // The callback holds c, which keeps the shared state alive until the scan is over, and
    // ListViewPopulate runs only then, on the complete set of staged lines.
    const bool demarre = Balayage::Demarrer(
        nBase, StationCourante, kTagCharger, std::move(passes), [c, testFin, remplir](Balayage::Fin fin) {
            // An abandoned scan shows nothing: its partial lines are dropped so that they cannot
            // turn up in the next load.
            if (fin != Balayage::Fin::Abandonnee && remplir)
                ListViewPopulate(false, c->liste);
            else
                Frm_MainBis::instance()->ListeTriee.Clear();
            finChargement(c->base, testFin && fin != Balayage::Fin::Abandonnee);
        });
    if (!demarre)
        SablierOff();
}

namespace {

void chargerArtisteAlphabet(ArbreNoeuds& arbre,
                            QTreeWidgetItem* noeud,
                            int16_t nBase,
                            int16_t nStation,
                            bool bExpand)
{
    const QString cle = ArbreNoeuds::Cle(noeud);
    const QString lettre = cle.mid(7, 2);
    if (lettre.trimmed().isEmpty() || noeud->childCount() > 0) {
        // A filled node is never read again: clicks only toggle it.
        if (noeud->childCount() > 0)
            noeud->setExpanded(!noeud->isExpanded());
        finChargement(nBase, true);
        return;
    }
    // Shared by all the passes of this letter, so an artist found in the range of E and again in
    // that of an accented E gives one node.
    auto codes = std::make_shared<QSet<QString>>();
    std::vector<PasseBalayage> passes;
    for (int16_t k = 1;; ++k) {
        QString inf;
        QString sup;
        if (!TreeViewDetermineCleInfCleSup(lettre, inf, sup, k))
            break;
        PasseBalayage p;
        p.nFichier = 20;
        p.nNoCle = 2;
        p.sCleInf = inf;
        p.sCleSup = sup;
        p.bTesterInf = true;
        p.traiter = [codes] {
            const QString code = EnrArtiste.Code();
            // An artist without a code is skipped, since the code forms the end of the node's key.
            if (code.trimmed().isEmpty() || codes->contains(code))
                return true;
            QString nom = EnrArtiste.Nom().trimmed().isEmpty()
                              ? QStringLiteral("Artiste: ") + code
                              : (EnrArtiste.Nom() + EnrArtiste.NomSuite()).trimmed();
            if (nom.isEmpty())
                return true;
            codes->insert(code);
            // The layout is the name on 40 characters, then the code; the end callback cuts the
            // line at the same position 40.
            Frm_MainBis::instance()->ListeTriee.AddItem(
                CompleterADroite(Lib_Public::ModeAffichageTitreArtiste(4, nom), QStringLiteral(" "), 40) +
                code);
            return true;
        };
        passes.push_back(std::move(p));
    }
    // The tree may be destroyed while the scan runs. The pointer is tested before noeud is used,
    // because the node belongs to the tree and goes with it; while the tree lives, the node must
    // stay in it until the scan ends.
    QPointer<ArbreNoeuds> pArbre(&arbre);
    const bool demarre = Balayage::Demarrer(
        nBase, StationCourante, kTagCharger, std::move(passes),
        [pArbre, noeud, nBase, nStation, bExpand](Balayage::Fin fin) {
            ListeTrieeLocale& triee = Frm_MainBis::instance()->ListeTriee;
            if (fin != Balayage::Fin::Abandonnee && pArbre) {
                const QString cleNoeud = ArbreNoeuds::Cle(noeud);
                for (int32_t i = 0; i < triee.ListCount(); ++i) {
                    const QString ligne = triee.List(i);
                    pasMuet(kTagCharger, nBase, 60, [&] {
                        // The parent's key plus the code, such as "SonArtL05" and "00042", gives
                        // the 14-character key that sends a later click to chargerArtiste, which
                        // takes the code back from position 9.
                        QTreeWidgetItem* artiste = pArbre->Ajouter(cleNoeud, cleNoeud + ligne.mid(40, 5),
                                                                   ligne.left(40).trimmed(), 1);
                        artiste->setForeground(0, CouleurTexte(5));
                        artiste->setBackground(0, CouleurFond(5));
                        ArbreNoeuds::setMarque(artiste, QStringLiteral("+"));
                    });
                }
                // Done after the children are added, so the caller's choice applies to a filled
                // node.
                noeud->setExpanded(bExpand);
            }
            triee.Clear();
            Q_UNUSED(nStation);
            finChargement(nBase, fin != Balayage::Fin::Abandonnee);
        });
    if (!demarre)
        SablierOff();
}

void chargerArtiste(QTreeWidgetItem* noeud, int16_t nBase, int16_t nStation)
{
    // Two passes follow. The first reads the titles already indexed under this artist in file 29;
    // the second goes through the artist's titles in file 22, stages those the first did not give
    // and writes their missing index entries.
    const QString code = ArbreNoeuds::Cle(noeud).mid(9, 5);
    auto c = std::make_shared<Chargement>();
    c->base = nBase;
    c->station = nStation;
    c->liste = listeCourante();
    c->inactives = categoriesInactives();
    // Held through a pointer because the flag must last across the calls of the pass, one per
    // title.
    auto signale = std::make_shared<bool>(false);
    std::vector<PasseBalayage> passes;
    passes.push_back(passeClesComplementaires(c, QStringLiteral("ARTIS") + code + QString(20, QChar(0)),
                                              QStringLiteral("ARTIS") + code + QString(20, QChar(255)),
                                              kTagCharger));
    PasseBalayage completion;
    completion.nFichier = 22;
    completion.nNoCle = 1;
    completion.sCleInf = code;
    completion.sCleSup = code;
    completion.traiter = [c, code, signale] {
        const QString titre = EnrMorceau.Code();
        // This test relies on the first pass having filled the set: with the passes the other way
        // round, an insert would be tried for titles already indexed. Titles refused by the filter
        // get no index entry.
        if (c->codes.contains(titre) || !filtreTitre(StationCourante, c->inactives))
            return true;
        const QString ligne = ligneTriee(c->base, c->station);
        // The first pass used this same record, so it is cleared to keep the fields of the last
        // key read out of the new entry.
        EnrCleComplementaire.Effacer();
        EnrCleComplementaire.setTypeCle(QStringLiteral("ARTIS"));
        EnrCleComplementaire.setValeur(code);
        EnrCleComplementaire.setCode(titre);
        EnrCleComplementaire.setTexteCle(CompleterADroite(
            Lib_Public::TitreDuMorceau(EnrMorceau.TitreComplet(), EnrMorceau.Version(), -1, 0),
            QStringLiteral(" "), 40));
        EnrCleComplementaire.setDonnees(QString(42, u' '));
        BtrOP = kBtrInsert;
        BtrCle = QString(18, u' ');
        BtrNoCle = 0;
        BtrNoFichier = 29;
        Lib_Data_Pervasive::BTRieve(c->base, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, c->station, kTagCharger);
        // A duplicate key means the entry is already there, which is the wanted result, so it
        // counts as success.
        if (BtrStatus != 0 && BtrStatus != Btrieve::Status::DuplicateKey) {
            // A store that refuses every insert is told once per click, not once per title.
            if (!*signale) {
                *signale = true;
                QString cle = BtrCle;
                Lib_Data_Pervasive_2::ErreurBTrieve(c->base, 29, cle, QString());
            } else {
                Lib_Public::TraceLog(-1, -1, -1,
                                     QStringLiteral("Err: Insert: File: 29 Status: ") +
                                         QString::number(BtrStatus) + QStringLiteral(" Title: ") + titre +
                                         QStringLiteral(" |Sub: ") + kTagCharger);
            }
        }
        // The title is staged whatever the insert returned: a failing index costs the entry, not
        // the row shown to the user.
        Frm_MainBis::instance()->ListeTriee.AddItem(ligne);
        c->codes.insert(titre);
        return true;
    };
    // Must be added after the index pass, whose set of codes it depends on.
    passes.push_back(std::move(completion));
    const bool demarre =
        Balayage::Demarrer(nBase, StationCourante, kTagCharger, std::move(passes), [c](Balayage::Fin fin) {
            if (fin != Balayage::Fin::Abandonnee)
                ListViewPopulate(false, c->liste);
            else
                Frm_MainBis::instance()->ListeTriee.Clear();
            // Unlike the other loads, this one ends without the drag-and-drop test, even after a
            // complete scan.
            finChargement(c->base, false);
        });
    if (!demarre)
        SablierOff();
}

}  // namespace

}  // namespace Lib_Trelvin
