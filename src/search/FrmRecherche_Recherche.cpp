// The two searches of the search tab: by title text ("Commence", "Contient") and by duration,
// filtered by the kinds and categories ticked in the tab's check-tree. Each runs as a chunked
// scan; its rows go straight into the result list of the tab current at its start.
#include <array>
#include <cstdint>
#include <utility>

#include <QByteArrayView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/Win1252.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Public_Data.h"
#include "platform/btrieve/BtrieveLayout.h"
#include "search/ArbreNoeuds.h"
#include "search/Balayage.h"
#include "search/FrmRecherche.h"
#include "search/FrmRecherche_Interne.h"
#include "search/Lib_Trelvin.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;
using namespace RechercheInterne;

namespace {

const QString kTag = QStringLiteral("FrmRecherche:CommandChercher_Click");

// A text folded as the store folds a key that ignores case (Windows-1252 letters to capitals).
QByteArray plier(const QString& sTexte)
{
    QByteArray octets = Win1252::encode(sTexte);
    for (char& c : octets)
        c = static_cast<char>(Btrieve::foldCase(static_cast<uint8_t>(c)));
    return octets;
}

// Byte offsets in the records the reader thread tests (EnrMorceau, EnrCleComplementaire).
constexpr qsizetype kCodeMorceau = 0;
constexpr qsizetype kTitre = 23;
constexpr qsizetype kCategorie = 68;
constexpr qsizetype kListable = 206;
constexpr qsizetype kSuite = 289;
constexpr qsizetype kCodeCle = 10;
constexpr qsizetype kLongueurCode = 8;

// A title code (its 8 bytes in Windows-1252, trailing spaces left out) as one number: a set of
// these holds no string of its own, so emptying it costs nothing per code.
quint64 cleCode(QByteArrayView octets)
{
    octets = octets.first(std::min<qsizetype>(octets.size(), kLongueurCode));
    while (!octets.isEmpty() && (octets.back() == ' ' || octets.back() == '\0'))
        octets.chop(1);
    quint64 cle = 0;
    for (qsizetype i = 0; i < octets.size(); ++i)
        cle |= quint64{static_cast<uint8_t>(octets[i])} << (8 * i);
    return cle;
}

// What the reader thread tests a title against, taken on the window's thread at the start.
struct FiltreTitres {
    std::array<bool, 9> genres{};
    QSet<QByteArray> categories;  // 5-byte codes; folded for the text search
    QSet<quint64> codes;          // codes already listed or handed over (cleCode)
};

// The kind of a title code from its bytes (-1 when none).
int genreOctets(const QByteArray& enregistrement, qsizetype nPosition)
{
    return GenreCodeTitre(Win1252::decode(enregistrement.mid(nPosition, 3)));
}

// The 80 characters of the title and its continuation, folded, straight from the record's bytes.
void titrePlie(const QByteArray& enregistrement, QByteArray& titre)
{
    titre.resize(80);
    const auto* octets = reinterpret_cast<const uint8_t*>(enregistrement.constData());
    for (qsizetype i = 0; i < 40; ++i) {
        titre[i] = static_cast<char>(Btrieve::foldCase(octets[kTitre + i]));
        titre[40 + i] = static_cast<char>(Btrieve::foldCase(octets[kSuite + i]));
    }
}

QByteArray categoriePliee(const QByteArray& enregistrement)
{
    QByteArray c = enregistrement.mid(kCategorie, 5);
    for (char& o : c)
        o = static_cast<char>(Btrieve::foldCase(static_cast<uint8_t>(o)));
    return c;
}

}  // namespace

void FrmRecherche::CommandChercherStop_Click(int16_t /*Index*/)
{
    RechercheStop = true;
    Balayage::Arreter();
}

bool FrmRecherche::CheckIfChildChecked(QTreeWidgetItem* noeud)
{
    GestionErreur err(QStringLiteral("FrmRecherche:CheckIfChildChecked"));
    bool resultat = false;
    err.Pas(10, [&] {
        if (!noeud)
            return;
        for (int i = 0; i < noeud->childCount(); ++i) {
            QTreeWidgetItem* enfant = noeud->child(i);
            if (ArbreNoeuds::Coche(enfant) || CheckIfChildChecked(enfant)) {
                resultat = true;
                return;
            }
        }
    });
    return resultat;
}

void FrmRecherche::CommandChercher_Click(int16_t Index)
{
    GestionErreur err(kTag);
    if (PbBQuitterApplication)
        return;
    if (SftTabsLV->currentIndex() == 5) {
        MessageOngletConducteur();
        return;
    }
    if (Balayage::EnCours()) {
        Lib_Public::TraceLog(-1, -1, -1,
                             QStringLiteral("Warning: Scan already running: refused |Sub: ") + kTag);
        return;
    }
    RechercheStop = false;
    if (Index == 0)
        err.Pas(10, [&] { rechercheTitre(); });
    else if (Index == 1)
        err.Pas(20, [&] { rechercheDuree(); });
}

namespace {
constexpr qsizetype kCodesPrevus = 250000;
}

void FrmRecherche::preparerRecherche(int16_t nMode, ListeTitres* liste)
{
    SablierOn();
    codesListes_.clear();
    // Room for the codes of a whole music base at once: growing through the walk, the set copied
    // itself at each doubling and held the window up to 90 ms at 130,000 codes.
    codesListes_.reserve(kCodesPrevus);
    categoriesCochees_.clear();
    if (CheckPurger->Value() == 1) {
        liste->Vider();
    } else {
        for (int i = 0; i < liste->NbRangees(); ++i)
            codesListes_.insert(cleCode(Win1252::encode(liste->Texte(i, 4))));
    }
    ArbreNoeuds* arbre = TreeViewRecherche[static_cast<size_t>(nMode)];
    QListWidget* genres = ListeRechercher[static_cast<size_t>(nMode)];
    for (int32_t i = 1; i <= arbre->NbNoeuds(); ++i) {
        QTreeWidgetItem* noeud = arbre->Noeud(i);
        if (i <= 9) {
            const bool pris = CheckIfChildChecked(noeud);
            genres->item(i - 1)->setSelected(pris);
            genres_[static_cast<size_t>(nMode)][static_cast<size_t>(i - 1)] = pris;
        } else if (ArbreNoeuds::Coche(noeud)) {
            categoriesCochees_.insert(ArbreNoeuds::Cle(noeud).mid(3));
        }
    }
}

RangeeTitre FrmRecherche::ligneRecherche(int16_t nBase, int16_t nStation)
{
    RangeeTitre rangee;
    rangee.textes[0] = Lib_Trelvin::TexteDureeLigne(EnrMorceau.DureeSecondes());
    rangee.textes[1] =
        Lib_Public::TitreDuMorceau(EnrMorceau.TitreComplet(), EnrMorceau.Version(), -1, 0).trimmed();
    const QString code = EnrMorceau.Code();
    rangee.textes[2] = Lib_Public::NomArtiste(nBase, nStation, EnrMorceau.CodeArtiste1(),
                                              EnrMorceau.CodeArtiste2(), -1, 0, 0);
    rangee.textes[3] = Lib_Trelvin::LibCategorie(nBase, nStation, EnrMorceau.CodeCategorie());
    rangee.textes[4] = code;
    codesListes_.insert(cleCode(Win1252::encode(code)));
    return rangee;
}

void FrmRecherche::deposerRangees(bool bTout)
{
    if (rangeesEnAttente_.empty())
        return;
    if (!listeEnAttente_) {
        rangeesEnAttente_.clear();
        return;
    }
    // After rows are added the view lays out every row of the list again: a long list gets its
    // rows less often, so that those layouts take a small part of the window's time.
    const int64_t intervalle = listeEnAttente_->NbRangees() / 1000;
    const int64_t ecoule = depuisDepot_.isValid() ? depuisDepot_.elapsed() : intervalle;
    if (!bTout && ecoule < intervalle) {
        if (!minuterieDepot_->isActive())
            minuterieDepot_->start(static_cast<int>(intervalle - ecoule));
        return;
    }
    minuterieDepot_->stop();
    depuisDepot_.start();
    // Taken out first: what the list's signals run meanwhile sees no rows waiting.
    AjouterRangees(listeEnAttente_, std::exchange(rangeesEnAttente_, {}));
}

// The walk of a search: the reader thread filters by the record's bytes; the window's thread
// applies the station test, builds the rows and adds them to the list.
void FrmRecherche::lancerRecherche(PasseLecteur passe, ListeTitres* liste, int16_t nBase, int16_t nStation)
{
    rangeesEnAttente_.clear();
    listeEnAttente_ = liste;
    depuisDepot_.invalidate();
    passe.recevoir = [this, nBase, nStation](const QByteArray& enregistrement) {
        if (!listeEnAttente_)
            return false;
        EnrMorceau.setOctets(enregistrement);
        if (!Lib_Public::EstCeQueLaStationEstActive(nStation, EnrMorceau.StationValidite05(), kTag) ||
            codesListes_.contains(
                cleCode(QByteArrayView(enregistrement)
                            .first(std::min<qsizetype>(kLongueurCode, enregistrement.size())))))
            return true;
        rangeesEnAttente_.push_back(ligneRecherche(nBase, nStation));
        return true;
    };
    passe.lot = [this] { deposerRangees(false); };
    Balayage::DemarrerLecteur(nBase, nStation, kTag, std::move(passe), [this](Balayage::Fin fin) {
        if (fin == Balayage::Fin::Abandonnee)
            rangeesEnAttente_.clear();
        deposerRangees(true);
        listeEnAttente_ = nullptr;
        SablierOff();
        emit BalayageTermine();
    });
}

void FrmRecherche::rechercheTitre()
{
    const QString texte = TexteRechercheLibelle->text();
    if (texte.trimmed().isEmpty()) {
        Vb::MsgBox(QStringLiteral("Vous devez saisir un début de libellé"),
                   Vb::vbExclamation + Vb::vbOKOnly + Vb::vbMsgBoxSetForeground, TitreBoites());
        return;
    }
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;
    ListeTitres* liste = ListViewMainTitres[static_cast<size_t>(SftTabsLV->currentIndex())];
    preparerRecherche(0, liste);
    const bool contient = ComboRechercheLibelle->ListIndex() == 1;
    const QString debut = texte.trimmed();
    PasseLecteur p;
    p.nFichier = 22;
    p.nNoCle = 5;
    if (!contient) {
        p.sCleInf = debut + QString(20, QChar(0));
        p.sCleSup = debut + QString(20, QChar(255));
    } else {
        p.sCleInf = QString(20, QChar(0));
        p.sCleSup = QString(20, QChar(255));
    }
    // The key holds 20 characters: a longer text is also tested on the whole title.
    const QByteArray debutPlie = debut.size() > 20 ? plier(debut) : QByteArray();
    const QByteArray cherche = plier(texte);
    FiltreTitres filtre;
    filtre.genres = genres_[0];
    for (const QString& c : categoriesCochees_)
        filtre.categories.insert(plier(c));
    filtre.codes = codesListes_;
    p.filtrer = [contient, debutPlie, cherche, filtre, titre = QByteArray()](
                    Lib_Data_Pervasive::LecteurFichiers&, QByteArray& enr) mutable {
        // The text first: it turns most records away.
        if (contient || !debutPlie.isEmpty()) {
            titrePlie(enr, titre);
            if (contient && !titre.contains(cherche))
                return false;
            if (!contient && !debutPlie.isEmpty() && !titre.startsWith(debutPlie))
                return false;
        }
        const int genre = genreOctets(enr, kCodeMorceau);
        if (genre < 0 || !filtre.genres[static_cast<size_t>(genre)])
            return false;
        if (!filtre.categories.contains(categoriePliee(enr)) || enr[kListable] != 'O')
            return false;
        const quint64 code = cleCode(QByteArrayView(enr).sliced(kCodeMorceau, kLongueurCode));
        if (filtre.codes.contains(code))
            return false;
        filtre.codes.insert(code);
        return true;
    };
    lancerRecherche(std::move(p), liste, base, station);
}

void FrmRecherche::rechercheDuree()
{
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;
    ListeTitres* liste = ListViewMainTitres[static_cast<size_t>(SftTabsLV->currentIndex())];
    preparerRecherche(1, liste);
    auto borne = [this](const QString& s) {
        double v = Vb::Val(s);
        v = std::nearbyint(std::clamp(v, -1.0e9, 1.0e9));
        if (ComboPlage->ListIndex() == 1)
            v *= 60;
        // The key holds five digits: a bound outside 0..99999 s is brought inside.
        return static_cast<int32_t>(std::clamp(v, 0.0, 99999.0));
    };
    const int32_t minimum = borne(TexteDuree[0]->text());
    const int32_t maximum = borne(TexteDuree[1]->text());
    PasseLecteur p;
    p.nFichier = 29;
    p.nNoCle = 1;
    p.nAutresFichiers = {22};
    p.sCleInf =
        QStringLiteral("DUREE") + Lib_Public::N2S(minimum, 5, 0, QStringLiteral("0")) + QString(20, QChar(0));
    p.sCleSup = QStringLiteral("DUREE") + Lib_Public::N2S(maximum, 5, 0, QStringLiteral("0")) +
                QString(20, QChar(255));
    FiltreTitres filtre;
    filtre.genres = genres_[1];
    for (const QString& c : categoriesCochees_)
        filtre.categories.insert(Win1252::encode(c));
    filtre.codes = codesListes_;
    p.filtrer = [filtre, titre = QByteArray(), cle = QByteArray()](
                    Lib_Data_Pervasive::LecteurFichiers& lecteur, QByteArray& enr) mutable {
        const int genre = genreOctets(enr, kCodeCle);
        const QByteArray code = enr.mid(kCodeCle, kLongueurCode);
        if (genre < 0 || !filtre.genres[static_cast<size_t>(genre)] || filtre.codes.contains(cleCode(code)))
            return false;
        // The title itself; one that cannot be read is passed over.
        cle = Lib_Data_Pervasive::LecteurFichiers::TamponCle(Win1252::decode(code));
        if (lecteur.Lire(kBtrGetEqual, 22, 0, cle, titre) != 0)
            return false;
        if (!filtre.categories.contains(titre.mid(kCategorie, 5)) || titre[kListable] != 'O')
            return false;
        filtre.codes.insert(cleCode(QByteArrayView(titre).sliced(kCodeMorceau, kLongueurCode)));
        enr = titre;
        return true;
    };
    lancerRecherche(std::move(p), liste, base, station);
}
