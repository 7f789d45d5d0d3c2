// The data tree build with its category caches, the jump list, the filter check-trees with their
// tick propagation, and the loads of the data tree's nodes.
#include "RechercheFixture.h"

namespace {

QStringList cles(ArbreNoeuds* a)
{
    QStringList c;
    for (int32_t i = 1; i <= a->NbNoeuds(); ++i)
        c << ArbreNoeuds::Cle(a->Noeud(i));
    return c;
}

QStringList enfants(ArbreNoeuds* a, const QString& cle)
{
    QStringList c;
    QTreeWidgetItem* n = a->NoeudCle(cle);
    for (int i = 0; n && i < n->childCount(); ++i)
        c << n->child(i)->text(0);
    return c;
}

}  // namespace

TEST_F(RechercheTest, DataTree_NodesCachesAndARebuildThatChangesNothing)
{
    ArbreNoeuds* a = rech()->TreeViewDonnees[0];
    Frm_MainBis* bis = Frm_MainBis::instance();
    // The demo's categories: POP, ROCK, JAZZ (station 1 only), EXT and four of other kinds (liners
    // and features among them) have a node; CLASS is inactive, PUB has no kind, PRE is left out;
    // two banks.
    EXPECT_EQ(a->NbNoeuds(), 284 + 8 + 2);
    EXPECT_EQ(enfants(a, QStringLiteral("SonCatMus")),
              QStringList({QStringLiteral("Musique ext"), QStringLiteral("Musique jazz"),
                           QStringLiteral("Musique pop"), QStringLiteral("Musique rock")}));
    EXPECT_NE(a->NoeudCle(QStringLiteral("SonCatJinJIN  ")), nullptr);
    EXPECT_EQ(ArbreNoeuds::Marque(a->NoeudCle(QStringLiteral("SonCatJinJIN  "))), QStringLiteral("+"));
    EXPECT_EQ(ArbreNoeuds::Marque(a->NoeudCle(QStringLiteral("SonCatJin"))), QString());
    EXPECT_NE(a->NoeudCle(QStringLiteral("SonBnkBANKSB0001")), nullptr);
    EXPECT_NE(a->NoeudCle(QStringLiteral("SonTitSpeL23")), nullptr);
    EXPECT_EQ(a->NoeudCle(QStringLiteral("SonDur0060099999"))->text(0), QStringLiteral("10:00 Min et +"));
    EXPECT_TRUE(a->NoeudCle(QStringLiteral("SonCat"))->isExpanded());
    EXPECT_TRUE(bis->ListeCategorie[0].lignes().contains(QStringLiteral("PUB  ")));
    EXPECT_TRUE(bis->ListeCategorie[0].lignes().contains(QStringLiteral("CLASS")));
    EXPECT_FALSE(bis->ListeCategorie[0].lignes().contains(QStringLiteral("PRE  ")));
    EXPECT_EQ(bis->ListeCategorieInactive.lignes(), QStringList{QStringLiteral("CLASS")});
    EXPECT_EQ(bis->ListeCategorieData[1].lignes(),
              QStringList{QStringLiteral("Jingles") + QString(23, u' ')});
    EXPECT_EQ(bis->ListeTriee.ListCount(), 0);

    // Station 2: JAZZ is not valid there. Categories of their own: HOO in the caches only, no
    // "CAT_2" valid everywhere, labels in the locale's order without regard to case.
    categorie(QStringLiteral("HOO01"), QStringLiteral("Habillage"));
    categorie(QStringLiteral("ZRK01"), QStringLiteral("rock"), QStringLiteral("O"), QString());
    categorie(QStringLiteral("ZBL01"), QStringLiteral("Blues"), QStringLiteral("O"), QString());
    categorie(QStringLiteral("VER01"), QStringLiteral("Versions"));
    StationCourante = 2;
    rech()->InitGeneral();
    EXPECT_EQ(
        enfants(a, QStringLiteral("SonCatMus")),
        QStringList({QStringLiteral("Blues"), QStringLiteral("Musique ext"), QStringLiteral("Musique pop"),
                     QStringLiteral("Musique rock"), QStringLiteral("rock"), QStringLiteral("Versions")}));
    EXPECT_TRUE(bis->ListeCategorie[0].lignes().contains(QStringLiteral("HOO01")));
    EXPECT_EQ(a->NoeudCle(QStringLiteral("SonCatMusHOO01")), nullptr);
    const QStringList avant = cles(a);
    const QStringList cache = bis->ListeCategorie[0].lignes();
    rech()->InitGeneral();
    EXPECT_EQ(cles(a), avant);
    EXPECT_EQ(bis->ListeCategorie[0].lignes(), cache);
    StationCourante = 1;

    // Check-trees: HOO under Musique, VER and inactive ones left out, station not tested.
    ArbreNoeuds* c = rech()->TreeViewRecherche[0];
    EXPECT_NE(c->NoeudCle(QStringLiteral("MusHOO01")), nullptr);
    EXPECT_NE(c->NoeudCle(QStringLiteral("MusJAZZ ")), nullptr);
    EXPECT_NE(c->NoeudCle(QStringLiteral("MusPUB  ")), nullptr);
    EXPECT_EQ(c->NoeudCle(QStringLiteral("MusVER01")), nullptr);
    EXPECT_EQ(c->NoeudCle(QStringLiteral("MusCLASS")), nullptr);
    EXPECT_EQ(ArbreNoeuds::Cle(c->Noeud(9)), QStringLiteral("Spe"));
}

TEST_F(RechercheTest, CheckTrees_TickPropagationAndJumpList)
{
    ArbreNoeuds* t = rech()->TreeViewRecherche[0];
    ArbreNoeuds* d = rech()->TreeViewRecherche[1];
    QTreeWidgetItem* jin = t->NoeudCle(QStringLiteral("Jin"));
    QTreeWidgetItem* mus = t->NoeudCle(QStringLiteral("Mus"));
    cocher(0, QStringLiteral("Jin"));
    EXPECT_TRUE(ArbreNoeuds::Coche(jin->child(0)));
    EXPECT_TRUE(jin->isExpanded());
    EXPECT_FALSE(ArbreNoeuds::Coche(mus));
    EXPECT_FALSE(ArbreNoeuds::Coche(mus->child(0)));
    EXPECT_FALSE(ArbreNoeuds::Coche(d->NoeudCle(QStringLiteral("JinJIN  "))));
    cocher(0, QStringLiteral("Jin"), false);
    EXPECT_FALSE(ArbreNoeuds::Coche(jin->child(0)));
    // A category alone; a kind without categories ticks itself only.
    cocher(0, QStringLiteral("MusPOP  "));
    EXPECT_FALSE(ArbreNoeuds::Coche(mus));
    EXPECT_TRUE(rech()->CheckIfChildChecked(mus));
    cocher(0, QStringLiteral("Spe"));
    EXPECT_FALSE(t->NoeudCle(QStringLiteral("Spe"))->isExpanded());
    // Ticks from code raise nothing.
    t->setCoche(mus, true);
    EXPECT_FALSE(ArbreNoeuds::Coche(mus->child(1)));

    // The jump list: only the chosen path stays open.
    ArbreNoeuds* a = rech()->TreeViewDonnees[0];
    a->NoeudCle(QStringLiteral("SonTit"))->setExpanded(true);
    a->NoeudCle(QStringLiteral("SonArt"))->setExpanded(true);
    rech()->ComboTV->setListIndex(1);
    for (int32_t i = 1; i <= a->NbNoeuds(); ++i) {
        const QString cle = ArbreNoeuds::Cle(a->Noeud(i));
        EXPECT_EQ(a->Noeud(i)->isExpanded(),
                  cle == QStringLiteral("SonCat") || cle == QStringLiteral("SonCatJin"))
            << cle.toStdString();
    }
    rech()->ComboTV->setListIndex(9);
    EXPECT_TRUE(a->NoeudCle(QStringLiteral("SonArt"))->isExpanded());
    EXPECT_FALSE(a->NoeudCle(QStringLiteral("SonCat"))->isExpanded());
}

TEST_F(RechercheTest, NodeLoads_EachClassListsItsTitlesOnce)
{
    static bool fait = false;
    if (!fait) {
        fait = true;
        titre(QStringLiteral("92000001"), QStringLiteral("Eider"), QStringLiteral("POP"), 30);
        titre(QStringLiteral("92000002"), QStringLiteral("écume"), QStringLiteral("POP"), 60);
        titre(QStringLiteral("92000003"), QStringLiteral("Èbène"), QStringLiteral("POP"), 61);
        titre(QStringLiteral("92000004"), QStringLiteral("Ëlan"), QStringLiteral("ROCK"), 29);
        titre(QStringLiteral("92000005"), QStringLiteral("eau vive"), QStringLiteral("POP"), 45);
        titre(QStringLiteral("92000006"), QStringLiteral("Fjord"), QStringLiteral("POP"), 45);
        titre(QStringLiteral("92000007"), QStringLiteral("1, 2, 3"), QStringLiteral("POP"), 45);
        titre(QStringLiteral("92000008"), QStringLiteral("[crochet]"), QStringLiteral("POP"), 45);
        titre(QStringLiteral("92000009"), QStringLiteral("Enclos classique"), QStringLiteral("CLASS"), 45);
        titre(QStringLiteral("JIN92001"), QStringLiteral("Envol jingle"), QStringLiteral("JIN"), 45);
    }
    // "E", "e", "É", "È", "Ë": each title once; other kinds and inactive categories out.
    chargerNoeud(QStringLiteral("SonTitMusL05"));
    // The window's events ran between the ranges.
    EXPECT_GE(Balayage::NbTours(), 5);
    QStringList e = codes(0);
    for (const char* code : {"92000001", "92000002", "92000003", "92000004", "92000005"})
        EXPECT_EQ(e.count(QString::fromLatin1(code)), 1) << code;
    EXPECT_EQ(e.removeDuplicates(), 0);
    EXPECT_FALSE(e.contains(QStringLiteral("92000009")));
    EXPECT_FALSE(e.contains(QStringLiteral("JIN92001")));
    struct Cas {
        const char* cle;
        QStringList attendu;
    };
    const Cas cas[] = {
        {"SonTitJinL05", {QStringLiteral("JIN92001")}},
        // Node "0": digits and punctuation below "A", from one range.
        {"SonTitMusL00", {QStringLiteral("92000007")}},
        // Duration bounds are both included; no kind test.
        {"SonDur0003000060",
         {QStringLiteral("92000001"), QStringLiteral("92000002"), QStringLiteral("92000005"),
          QStringLiteral("92000006"), QStringLiteral("92000007"), QStringLiteral("92000008"),
          QStringLiteral("JIN92001")}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cle);
        chargerNoeud(QString::fromLatin1(c.cle));
        QStringList obtenu = codes(0);
        obtenu.sort();
        EXPECT_EQ(obtenu, c.attendu);
    }
    // A category lists its titles; an inactive one leaves the list as it was.
    chargerNoeud(QStringLiteral("SonCatMusROCK "));
    EXPECT_TRUE(codes(0).contains(QStringLiteral("92000004")));
    const QStringList rock = codes(0);
    ArbreNoeuds* a = rech()->TreeViewDonnees[0];
    ArbreNoeuds::setMarque(
        a->Ajouter(QStringLiteral("SonCatMus"), QStringLiteral("SonCatMusCLASS"), QStringLiteral("c"), 1),
        QStringLiteral("+"));
    chargerNoeud(QStringLiteral("SonCatMusCLASS"));
    EXPECT_EQ(codes(0), rock);
    // A bank lists its titles.
    chargerNoeud(QStringLiteral("SonBnkBANKSB0001"));
    EXPECT_TRUE(codes(0).contains(QStringLiteral("00000001")));
    for (const QString& code : codes(0))
        EXPECT_LE(code, QStringLiteral("00000004"));
    // A key of no class is traced and changes nothing; a node without "+" is not read.
    effacerTraces();
    ArbreNoeuds::setMarque(a->Ajouter(QString(), QStringLiteral("Xyz"), QStringLiteral("x"), 1),
                           QStringLiteral("+"));
    chargerNoeud(QStringLiteral("Xyz"));
    EXPECT_EQ(compterTraces(QStringLiteral("Key unknow: Xyz")), 1);
    const QStringList banque = codes(0);
    chargerNoeud(QStringLiteral("SonCatMus"));
    EXPECT_EQ(codes(0), banque);
    // "Purger" unticked: the rows already there stay and are not repeated.
    chargerNoeud(QStringLiteral("SonTitMusL05"));
    const int n = static_cast<int>(codes(0).size());
    rech()->CheckPurger->setValue(0);
    chargerNoeud(QStringLiteral("SonTitMusL05"));
    EXPECT_EQ(codes(0).size(), n);
    chargerNoeud(QStringLiteral("SonTitMusL06"));
    EXPECT_EQ(codes(0).size(), n + 1);
    EXPECT_EQ(codes(0).back(), QStringLiteral("92000006"));
}

TEST_F(RechercheTest, ResultRows_DurationTextAndCategoryLabel)
{
    struct Cas {
        int32_t secondes;
        const char* texte;
    };
    for (const Cas& c : {Cas{0, "  0.00"}, Cas{59, "  0.59"}, Cas{215, "  3.35"}, Cas{6000, "100.00"}})
        EXPECT_EQ(Lib_Trelvin::TexteDureeLigne(c.secondes), QString::fromLatin1(c.texte));
    EXPECT_EQ(Lib_Trelvin::LibCategorie(0, 1, QStringLiteral("POP  ")), QStringLiteral("Musique pop"));
    EXPECT_EQ(Lib_Trelvin::LibCategorie(0, 1, QStringLiteral("QQ   ")), QStringLiteral("Catégorie: QQ   "));
}

TEST_F(RechercheTest, IconStrip_MissingOrOddLeavesTheTreesWithoutIcons)
{
    ArbreNoeuds* a = rech()->TreeViewDonnees[0];
    const QString fichier = DossierApplication + QStringLiteral("KX7_Trelvin_Icones_TV.bmp");
    struct Cas {
        const char* nom;
        QSize taille;  // empty: no file; (0, 0): a file that is no picture
        bool icones;
    };
    const Cas cas[] = {{"absent", QSize(), false},
                       {"not a picture", QSize(0, 0), false},
                       {"too narrow", QSize(4, 16), false},
                       {"a strip", QSize(128, 16), true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QFile::remove(fichier);
        if (c.taille.isValid() && c.taille.isEmpty()) {
            QFile f(fichier);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("BM not really");
        } else if (c.taille.isValid()) {
            QImage bande(c.taille, QImage::Format_RGB32);
            bande.fill(Qt::white);
            ASSERT_TRUE(bande.save(fichier, "BMP"));
        }
        rech()->InitGeneral();
        EXPECT_EQ(a->AIcones(), c.icones);
        EXPECT_EQ(a->NoeudCle(QStringLiteral("SonCat"))->icon(0).isNull(), !c.icones);
        EXPECT_EQ(rech()->TreeViewRecherche[1]->AIcones(), c.icones);
    }
    QFile::remove(fichier);
}
