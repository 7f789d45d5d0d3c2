// Shared by the music search tests: the cart wall's fixture on the demo suite (base 0, stations 1
// and 2, null audio backend), suite mode on, a fresh search window loaded before each test and
// unloaded after it, helpers that add titles, categories and keys of their own to station 1, and
// waits on the window's scans with a bound.
#pragma once

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>

#include "carts/ChargementFixture.h"
#include "network/Frm_MainBis.h"
#include "search/ArbreNoeuds.h"
#include "search/Balayage.h"
#include "search/FrmRecherche.h"
#include "search/Lib_Trelvin.h"
#include "settings/Reglages.h"
#include "support/Attente.h"

class RechercheTest : public ChargementBaseTest {
public:
    void SetUp() override
    {
        ChargementBaseTest::SetUp();
        DossierSettings = dossier_.path() + QStringLiteral("/Settings/");
        QDir().mkpath(DossierSettings);
        Environnement_KX = true;
        PbBFrmMainOuverte = true;
        PbBQuitterApplication = false;
        PbINoPremiereStation = 1;
        PbINbStation = 2;
        DragDropTitre = false;
        DragDropNoeud = false;
        AppuiTreeViewDonnees = {};
        Frm_MainBis::instance()->LabelCodeMorceauSelectionne[0].setCaption(QString());
        Balayage::SetBudgetMs(20);
        Lib_Trelvin::OublierLibCategorie();
        FrmSetup::instance()->CheckColonnes[2]->blockSignals(true);
        FrmSetup::instance()->CheckColonnes[2]->setValue(0);
        FrmSetup::instance()->CheckColonnes[2]->blockSignals(false);
        Reglages::AEcrire().frmRecherche.affichage = 0;
        rech();
    }

    void TearDown() override
    {
        Balayage::Abandonner();
        FrmRecherche::Decharger(1);
        Environnement_KX = false;
        DragDropTitre = false;
        Frm_Main::instance()->unsetCursor();
        ChargementBaseTest::TearDown();
    }

    static FrmRecherche* rech() { return FrmRecherche::instance(); }

    // Handles events until the window's scan has ended (bounded).
    static bool attendreFin(int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (Balayage::EnCours()) {
            if (t.elapsed() > borne(ms))
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::processEvents();
        return true;
    }

    // The "Id" cells of a result list, in row order.
    static QStringList codes(int liste)
    {
        QStringList c;
        ListeTitres* l = rech()->ListViewMainTitres[static_cast<size_t>(liste)];
        for (int i = 0; i < l->NbRangees(); ++i)
            c << l->Texte(i, 4);
        return c;
    }

    // A row of the given texts (from "Durée" on) added to a result list.
    static void ajouterRangee(ListeTitres* l, const QStringList& textes)
    {
        RangeeTitre r;
        for (qsizetype j = 0; j < std::min<qsizetype>(textes.size(), 5); ++j)
            r.textes[static_cast<size_t>(j)] = textes[j];
        std::vector<RangeeTitre> v;
        v.push_back(std::move(r));
        rech()->AjouterRangees(l, std::move(v));
    }

    // One record inserted into a file of a station (the record buffer filled by the caller).
    static int16_t inserer(int16_t fichier, int16_t station = 1)
    {
        QString cle(255, u' ');
        Lib_Data_Pervasive::BTRieve(0, kBtrInsert, cle, 0, fichier, station, QStringLiteral("test"));
        return BtrStatus;
    }

    // A title of station 1, with its duration key in file 29.
    static void titre(const QString& code,
                      const QString& texte,
                      const QString& categorie,
                      int32_t secondes,
                      const QString& artiste = QStringLiteral("A0001"),
                      const QString& listable = QStringLiteral("O"),
                      const QString& stations = QStringLiteral("KKKKK"))
    {
        EnrMorceau.Effacer();
        EnrMorceau.setCode(code);
        EnrMorceau.setCodeArtiste1(artiste);
        EnrMorceau.setTitre(texte.left(40));
        EnrMorceau.setTitreSuite(texte.mid(40, 40));
        EnrMorceau.setCodeCategorie(categorie);
        EnrMorceau.setDureeSecondes(secondes);
        EnrMorceau.setListable(listable);
        EnrMorceau.setStationValidite05(stations);
        ASSERT_EQ(inserer(22), 0) << code.toStdString();
        EnrCleComplementaire.Effacer();
        EnrCleComplementaire.setTypeCle(QStringLiteral("DUREE"));
        EnrCleComplementaire.setValeur(Lib_Public::N2S(secondes, 5, 0, QStringLiteral("0")));
        EnrCleComplementaire.setCode(code);
        ASSERT_EQ(inserer(29), 0);
    }

    // A category of both stations ("O" active), with its station validity unless empty.
    static void categorie(const QString& code,
                          const QString& libelle,
                          const QString& actif = QStringLiteral("O"),
                          const QString& validite = QStringLiteral("OO"))
    {
        EnrTableCodes.Effacer();
        EnrTableCodes.setType(QStringLiteral("CATEG"));
        EnrTableCodes.setCode(code);
        EnrTableCodes.setLibelle(libelle);
        EnrTableCodes.setDonnees(622, 1, actif);
        const TypeEnrTableCodes categ = EnrTableCodes;
        for (int16_t station : {1, 2}) {
            EnrTableCodes = categ;
            ASSERT_EQ(inserer(21, station), 0);
            if (validite.isEmpty())
                continue;
            EnrTableCodes.setType(QStringLiteral("CAT_2"));
            EnrTableCodes.setDonnees(809, 10, validite);
            ASSERT_EQ(inserer(21, station), 0);
        }
    }

    // Ticks a node of a check-tree as the user does (its propagation runs).
    static void cocher(int arbre, const QString& cle, bool coche = true)
    {
        ArbreNoeuds* a = rech()->TreeViewRecherche[static_cast<size_t>(arbre)];
        QTreeWidgetItem* n = a->NoeudCle(cle);
        ASSERT_NE(n, nullptr) << cle.toStdString();
        n->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
    }

    // Loads the data tree's node with that key as a left click on it does, and waits for the end.
    static void chargerNoeud(const QString& cle)
    {
        ArbreNoeuds* a = rech()->TreeViewDonnees[0];
        QTreeWidgetItem* n = a->NoeudCle(cle);
        ASSERT_NE(n, nullptr) << cle.toStdString();
        a->setCurrentItem(n);
        Lib_Trelvin::TreeViewChargerDonnees(*a, 0, StationCourante, -1, true);
        ASSERT_TRUE(attendreFin());
    }

    // Runs a search of tab k and waits for its end.
    static void chercher(int k)
    {
        rech()->CommandChercher_Click(static_cast<int16_t>(k));
        ASSERT_TRUE(attendreFin());
    }
};
