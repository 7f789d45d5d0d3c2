// The title and duration searches, and how their scans behave: chunks, Stop, one scan at a
// time, a refresh or a lookup in the middle, a failing read, keys compared as the store folds
// them.
#include "RechercheFixture.h"

namespace {

// Titles of their own, all in the POP category of station 1 unless said.
void titresDeRecherche()
{
    static bool fait = false;
    if (fait)
        return;
    fait = true;
    // 40 characters, then the continuation: "Quarante" straddles the 40th character.
    RechercheTest::titre(
        QStringLiteral("91000001"),
        QStringLiteral("Vélin du nord ") + QString(20, u'x') + QStringLiteral("QuarANTE suite"),
        QStringLiteral("POP"), 180);
    RechercheTest::titre(QStringLiteral("91000002"), QStringLiteral("VÉLIN DU SUD"), QStringLiteral("ROCK"),
                         240);
    RechercheTest::titre(QStringLiteral("91000003"), QStringLiteral("Vélin lointaine"), QStringLiteral("POP"),
                         241);
    RechercheTest::titre(QStringLiteral("91000004"), QStringLiteral("Vélin cachée"), QStringLiteral("POP"),
                         200, QStringLiteral("A0001"), QStringLiteral("N"));
    RechercheTest::titre(QStringLiteral("91000005"), QStringLiteral("Vélin d'ailleurs"),
                         QStringLiteral("POP"), 200, QStringLiteral("A0001"), QStringLiteral("O"),
                         QStringLiteral("NNNNN"));
    RechercheTest::titre(QStringLiteral("PUB00099"), QStringLiteral("Vélin publicitaire"),
                         QStringLiteral("POP"), 200);
    RechercheTest::titre(QStringLiteral("91000006"), QStringLiteral("Une très longue vélin dans la nuit"),
                         QStringLiteral("POP"), 99999);
    RechercheTest::titre(QStringLiteral("91000007"), QStringLiteral("Une très longue vélin dans le jour"),
                         QStringLiteral("POP"), 150);
}

}  // namespace

class RechercheTitresTest : public RechercheTest {
protected:
    void SetUp() override
    {
        RechercheTest::SetUp();
        titresDeRecherche();
        cocher(0, QStringLiteral("Mus"));
        cocher(1, QStringLiteral("Mus"));
        rech()->SftTabsDonnees->setCurrentIndex(1);
    }

    static QStringList chercherTexte(const QString& texte, int mode)
    {
        rech()->TexteRechercheLibelle->setText(texte);
        rech()->ComboRechercheLibelle->setListIndex(mode);
        chercher(0);
        return codes(0);
    }

    static QStringList chercherDuree(const QString& min, const QString& max, int unite)
    {
        rech()->TexteDuree[0]->setText(min);
        rech()->TexteDuree[1]->setText(max);
        rech()->ComboPlage->setListIndex(unite);
        chercher(1);
        return codes(0);
    }
};

TEST_F(RechercheTitresTest, TitleText_KeyRangeFoldedLikeTheKey)
{
    struct Cas {
        const char* texte;
        int mode;
        QStringList attendu;
    };
    const QStringList velins = {QStringLiteral("91000001"), QStringLiteral("91000002"),
                                QStringLiteral("91000003")};
    const Cas cas[] = {
        // Any case finds the same titles, in key order; not listable, not on the station and
        // a code of no kind stay out.
        {"vélin", 0, velins},
        {"VÉLIN", 0, velins},
        {"  Vélin  ", 0, velins},
        // "Contient": the text as typed, without regard to case, across the 40th character.
        {"ante s", 1, {QStringLiteral("91000001")}},
        {" vélin d", 1, {QStringLiteral("91000006"), QStringLiteral("91000007")}},
        // A text longer than the key's 20 characters: only titles beginning with all of it.
        {"Une très longue vélin dans le", 0, {QStringLiteral("91000007")}},
        {"zzzz", 0, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(chercherTexte(QString::fromUtf8(c.texte), c.mode), c.attendu);
    }
    // "Purger" unticked: a second search adds nothing already listed.
    rech()->CheckPurger->setValue(0);
    chercherTexte(QStringLiteral("Vélin du"), 0);
    EXPECT_EQ(chercherTexte(QStringLiteral("Vélin"), 0), velins);
    // The duration cell and the category label of a row.
    const ListeTitres* r = rech()->ListViewMainTitres[0];
    EXPECT_EQ(r->Texte(2, 0), QStringLiteral("  4.01"));
    EXPECT_EQ(r->Texte(2, 1), QStringLiteral("Vélin lointaine"));
    EXPECT_EQ(r->Texte(2, 3), QStringLiteral("Musique pop"));
}

TEST_F(RechercheTitresTest, TitleText_RefusalsAndTicks)
{
    BoxScript boites;
    ListeTitres* l = rech()->ListViewMainTitres[0];
    ajouterRangee(l, {QStringLiteral("x")});
    rech()->TexteRechercheLibelle->setText(QStringLiteral("   "));
    rech()->CommandChercher_Click(0);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Vous devez saisir un début de libellé"));
    EXPECT_EQ(l->NbRangees(), 1);
    boites.answer(Vb::vbNo);
    rech()->SftTabsLV->setCurrentIndex(5);
    boites.clear();
    rech()->CommandChercher_Click(1);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral(
                  "Vous ne pouvez pas sélectionner des titres quand vous êtes sur l'onglet conducteur."));
    EXPECT_EQ(l->NbRangees(), 1);
    rech()->SftTabsLV->setCurrentIndex(0);
    // Nothing ticked: nothing listed, the list still emptied.
    cocher(0, QStringLiteral("Mus"), false);
    EXPECT_TRUE(chercherTexte(QStringLiteral("Vélin"), 0).isEmpty());
    // One category ticked: its kind takes part without its kind node being ticked.
    cocher(0, QStringLiteral("MusROCK "));
    EXPECT_FALSE(ArbreNoeuds::Coche(rech()->TreeViewRecherche[0]->NoeudCle(QStringLiteral("Mus"))));
    EXPECT_EQ(chercherTexte(QStringLiteral("Vélin"), 0), QStringList{QStringLiteral("91000002")});
}

TEST_F(RechercheTitresTest, Duration_BoundsInclusiveRoundedAndClamped)
{
    struct Cas {
        const char* min;
        const char* max;
        int unite;
        QStringList attendu;
    };
    const Cas cas[] = {
        {"180", "240", 0, {QStringLiteral("91000001"), QStringLiteral("91000002")}},
        {"3", "4", 1, {QStringLiteral("91000001"), QStringLiteral("91000002")}},
        // 2.5 counts as 2 and 3.5 as 4 (half to even) before the x 60.
        {"2.5",
         "3.5",
         1,
         {QStringLiteral("91000007"), QStringLiteral("91000001"), QStringLiteral("91000002")}},
        {"240", "180", 0, {}},
        // Bounds beyond the key's five digits are brought to 99999 s.
        {"99990", "100000", 0, {QStringLiteral("91000006")}},
        {"1666", "2000", 1, {QStringLiteral("91000006")}},
        {"abc", "-5", 0, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.min) + " " + c.max);
        EXPECT_EQ(chercherDuree(QString::fromLatin1(c.min), QString::fromLatin1(c.max), c.unite), c.attendu);
    }
}

TEST_F(RechercheTitresTest, Scans_RunInChunksAndStopAfterTheCurrentRecord)
{
    for (const char* genre : {"Jin", "Lin", "Rub", "Inf", "Emi", "Ann", "Chr", "Spe"})
        cocher(0, QString::fromLatin1(genre));
    Balayage::SetBudgetMs(0);
    const QStringList tout = chercherTexte(QStringLiteral("e"), 1);
    ASSERT_GE(tout.size(), 20);
    EXPECT_GT(Balayage::NbTours(), 2);
    // Stop as soon as the first rows show ends the search: they stay, nothing more comes.
    ListeTitres* l = rech()->ListViewMainTitres[0];
    int aLArret = -1;
    const QMetaObject::Connection c = QObject::connect(l->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (aLArret >= 0)
            return;
        aLArret = l->NbRangees();
        rech()->CommandChercherStop_Click(0);
        EXPECT_FALSE(Balayage::EnCours());
    });
    rech()->TexteRechercheLibelle->setText(QStringLiteral("e"));
    rech()->CommandChercher_Click(0);
    ASSERT_TRUE(attendreFin());
    QObject::disconnect(c);
    ASSERT_GT(aLArret, 0);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(codes(0).size(), aLArret);
    EXPECT_LT(codes(0).size(), tout.size());
}

TEST_F(RechercheTitresTest, Scans_OneAtATimeAndARefreshEndsTheRunningOne)
{
    Balayage::SetBudgetMs(0);
    effacerTraces();
    rech()->TexteRechercheLibelle->setText(QStringLiteral("e"));
    rech()->ComboRechercheLibelle->setListIndex(1);
    rech()->CommandChercher_Click(0);
    ASSERT_TRUE(Balayage::EnCours());
    // A second search and a node load are refused while it runs.
    rech()->CommandChercher_Click(1);
    chargerNoeud(QStringLiteral("SonDur0000000030"));
    EXPECT_EQ(compterTraces(QStringLiteral("Scan already running")), 2);
    // The refresh ends it before it rebuilds anything: nothing more comes into the lists.
    rech()->CommandChercher_Click(0);
    ASSERT_TRUE(Balayage::EnCours());
    rech()->InitGeneral();
    EXPECT_FALSE(Balayage::EnCours());
    QCoreApplication::processEvents();
    EXPECT_EQ(rech()->ListViewMainTitres[0]->NbRangees(), 0);
}

TEST_F(RechercheTitresTest, Scans_KeepTheirCursorAcrossOtherReadsBetweenChunks)
{
    const QStringList seul = chercherTexte(QStringLiteral("i"), 1);
    Balayage::SetBudgetMs(0);
    // Between every two chunks, another read of the same file and key moves the shared state.
    QTimer lecteur;
    QObject::connect(&lecteur, &QTimer::timeout, [] {
        QString cle = QStringLiteral("Z");
        Lib_Data_Pervasive::BTRieve(0, kBtrGetGreaterOrEqual, cle, 5, 22, 1, QStringLiteral("test"));
        Lib_Data_Pervasive::BTRieve(0, kBtrGetNext, cle, 5, 22, 1, QStringLiteral("test"));
    });
    lecteur.start(0);
    EXPECT_EQ(chercherTexte(QStringLiteral("i"), 1), seul);
    lecteur.stop();
}

TEST_F(RechercheTitresTest, Scans_EndOnceOnAFailingRead)
{
    int lectures = 0;
    Lib_Data_Pervasive::SetClientBTR([&](int16_t op, std::span<uint8_t, Btrieve::PositionBlockSize> bloc,
                                         std::span<uint8_t> donnees, int32_t& longueur,
                                         std::span<uint8_t> cle, int16_t lc, int16_t nc) -> int16_t {
        // The titles file's get next fails once its scan has read three records.
        if (op == kBtrGetNext && donnees.size() == 900 && nc == 5 && ++lectures > 2)
            return Btrieve::Status::IoError;
        return BTRCALL(op, bloc, donnees, longueur, cle, lc, nc);
    });
    effacerTraces();
    const QStringList trouves = chercherTexte(QStringLiteral("e"), 1);
    Lib_Data_Pervasive::SetClientBTR({});
    EXPECT_EQ(lectures, 3);
    EXPECT_LE(trouves.size(), 3);
    EXPECT_EQ(compterTraces(QStringLiteral("Err: Scan: File: 22 Key: 5 Status: 2")), 1);
}

TEST(ComparerClesTest, OrdersAsTheStoreOrdersTheKey)
{
    // Bytes of the code page ("?" for a character it lacks, one for a surrogate pair), folded
    // when the key ignores case, cut at the length given, the shorter first on a tie.
    struct Cas {
        QString a, b;
        bool sansCasse;
        int32_t longueur;
        int attendu;
    };
    const QString horsPage = QStringLiteral("a") + QChar(0x0416);
    const QString paire = QStringLiteral("a") + QString::fromUcs4(U"\U0001F3B5") + QStringLiteral("b");
    const Cas cas[] = {
        {QStringLiteral("lumière"), QStringLiteral("LUMIÈRE"), true, 0, 0},
        {QStringLiteral("lumière"), QStringLiteral("LUMIÈRE"), false, 0, 1},
        {QStringLiteral("abc"), QStringLiteral("abd"), true, 2, 0},
        {QStringLiteral("ab"), QStringLiteral("abc"), true, 0, -1},
        {QStringLiteral("ab"), QStringLiteral("abc"), true, 2, 0},
        {horsPage, QStringLiteral("a?"), false, 0, 0},
        {paire, QStringLiteral("a?b"), false, 0, 0},
        {QStringLiteral("ÿ"), QStringLiteral("Ÿ"), true, 0, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.a.toStdString() + " / " + c.b.toStdString());
        EXPECT_EQ(Balayage::ComparerCles(c.a, c.b, c.sansCasse, c.longueur), c.attendu);
    }
}
