// The two searches of the search tab: by title text ("Commence", "Contient") and by duration,
// filtered by the kinds and categories ticked in the tab's check-tree. Each runs as a chunked
// scan; its rows go straight into the result list of the tab current at its start.
#include <array>

#include <QByteArrayView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTabBar>
#include <QTreeWidget>

#include "carts/Frm_Main.h"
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

// The 80 characters of the title and its continuation in EnrMorceau, folded, straight from the
// record's bytes: the test every record of a "Contient" search goes through. The result lives
// until the next call.
QByteArrayView titrePlie()
{
    static const std::array<char, 256> plie = [] {
        std::array<char, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<size_t>(i)] = static_cast<char>(Btrieve::foldCase(static_cast<uint8_t>(i)));
        return t;
    }();
    static std::array<char, 80> titre;
    const auto* octets = reinterpret_cast<const uint8_t*>(EnrMorceau.Octets().constData());
    for (size_t i = 0; i < 40; ++i) {
        titre[i] = plie[octets[23 + i]];
        titre[40 + i] = plie[octets[289 + i]];
    }
    return QByteArrayView(titre.data(), static_cast<qsizetype>(titre.size()));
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

void FrmRecherche::preparerRecherche(int16_t nMode, QTreeWidget* liste)
{
    SablierOn();
    codesListes_.clear();
    categoriesCochees_.clear();
    if (CheckPurger->Value() == 1) {
        liste->clear();
    } else {
        for (int i = 0; i < liste->topLevelItemCount(); ++i)
            codesListes_.insert(liste->topLevelItem(i)->text(4));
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

void FrmRecherche::ajouterLigneRecherche(QTreeWidget* liste, int16_t nBase, int16_t nStation)
{
    auto* rangee = new QTreeWidgetItem();
    rangee->setText(0, Lib_Trelvin::TexteDureeLigne(EnrMorceau.DureeSecondes()));
    rangee->setText(
        1, Lib_Public::TitreDuMorceau(EnrMorceau.TitreComplet(), EnrMorceau.Version(), -1, 0).trimmed());
    const QString code = EnrMorceau.Code();
    const QString categorie = EnrMorceau.CodeCategorie();
    const QString artiste1 = EnrMorceau.CodeArtiste1();
    const QString artiste2 = EnrMorceau.CodeArtiste2();
    rangee->setText(2, Lib_Public::NomArtiste(nBase, nStation, artiste1, artiste2, -1, 0, 0));
    rangee->setText(3, Lib_Trelvin::LibCategorie(nBase, nStation, categorie));
    rangee->setText(4, code);
    rangee->setTextAlignment(4, Qt::AlignHCenter);
    AjouterRangees(liste, {rangee});
    codesListes_.insert(code);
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
    QPointer<QTreeWidget> liste = ListViewMainTitres[static_cast<size_t>(SftTabsLV->currentIndex())];
    preparerRecherche(0, liste);
    const bool contient = ComboRechercheLibelle->ListIndex() == 1;
    const QString debut = texte.trimmed();
    PasseBalayage p;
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
    QSet<QString> categoriesPliees;
    for (const QString& c : categoriesCochees_)
        categoriesPliees.insert(c.toUpper());
    p.traiter = [this, liste, base, station, contient, debutPlie, cherche, categoriesPliees] {
        if (!liste)
            return false;
        // The text first: it turns most records away, and the tests that follow have no effect.
        if (contient && !titrePlie().contains(cherche))
            return true;
        if (!contient && !debutPlie.isEmpty() && !titrePlie().startsWith(debutPlie))
            return true;
        const QString code = EnrMorceau.Code();
        const int genre = GenreCodeTitre(code);
        if (genre < 0 || !genres_[0][static_cast<size_t>(genre)])
            return true;
        if (!categoriesPliees.contains(EnrMorceau.CodeCategorie().toUpper()))
            return true;
        if (!Lib_Public::EstCeQueLaStationEstActive(station, EnrMorceau.StationValidite05(), kTag) ||
            EnrMorceau.Listable() != QStringLiteral("O"))
            return true;
        if (codesListes_.contains(code))
            return true;
        ajouterLigneRecherche(liste, base, station);
        return true;
    };
    std::vector<PasseBalayage> passes;
    passes.push_back(std::move(p));
    Balayage::Demarrer(base, station, kTag, std::move(passes), [this](Balayage::Fin) {
        SablierOff();
        emit BalayageTermine();
    });
}

void FrmRecherche::rechercheDuree()
{
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;
    QPointer<QTreeWidget> liste = ListViewMainTitres[static_cast<size_t>(SftTabsLV->currentIndex())];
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
    PasseBalayage p;
    p.nFichier = 29;
    p.nNoCle = 1;
    p.sCleInf =
        QStringLiteral("DUREE") + Lib_Public::N2S(minimum, 5, 0, QStringLiteral("0")) + QString(20, QChar(0));
    p.sCleSup = QStringLiteral("DUREE") + Lib_Public::N2S(maximum, 5, 0, QStringLiteral("0")) +
                QString(20, QChar(255));
    p.traiter = [this, liste, base, station] {
        if (!liste)
            return false;
        const QString code = EnrCleComplementaire.Code();
        const int genre = GenreCodeTitre(code);
        if (genre < 0 || !genres_[1][static_cast<size_t>(genre)] || codesListes_.contains(code))
            return true;
        BtrOP = kBtrGetEqual;
        BtrCle = code;
        BtrNoCle = 0;
        BtrNoFichier = 22;
        Lib_Data_Pervasive::BTRieve(base, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, station, kTag);
        if (BtrStatus != 0)
            return true;
        if (!categoriesCochees_.contains(EnrMorceau.CodeCategorie()))
            return true;
        if (!Lib_Public::EstCeQueLaStationEstActive(station, EnrMorceau.StationValidite05(), kTag) ||
            EnrMorceau.Listable() != QStringLiteral("O"))
            return true;
        ajouterLigneRecherche(liste, base, station);
        return true;
    };
    std::vector<PasseBalayage> passes;
    passes.push_back(std::move(p));
    Balayage::Demarrer(base, station, kTag, std::move(passes), [this](Balayage::Fin) {
        SablierOff();
        emit BalayageTermine();
    });
}
