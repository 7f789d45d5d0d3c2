// The music log tab and the artist nodes with the artist index.
#include "RechercheFixture.h"

namespace {

// Inserts one music log record in file 35, with setTexte taking a 1-based position, a width and
// the text. The moment is stored in two pieces around the type: "20310303235000" puts "2031030323"
// at 1 and "5000" at 14. A failed insert ends this helper only, since ASSERT_EQ returns from the
// function it stands in, so the calling test goes on.
void evenement(const QString& moment,  // "yyyyMMddHHmmss"
               const QString& type,
               const QString& nature,
               const QString& ref1,
               const QString& ref2,
               const QString& ref3,
               int suite = 0)
{
    EnrEvenementProgramme.Effacer();
    EnrEvenementProgramme.setTexte(1, 10, moment.left(10));
    EnrEvenementProgramme.setTexte(11, 3, type);
    EnrEvenementProgramme.setTexte(14, 4, moment.mid(10, 4));
    EnrEvenementProgramme.setTexte(18, 2, Lib_Public::N2S(suite, 2, 0, QStringLiteral("0")));
    EnrEvenementProgramme.setTexte(32, 3, nature);
    EnrEvenementProgramme.setTexte(38, 8, ref1);
    EnrEvenementProgramme.setTexte(46, 10, ref2);
    EnrEvenementProgramme.setTexte(56, 13, ref3);
    ASSERT_EQ(RechercheTest::inserer(35), 0);
}

// Freezes the program's clock at the given moment. The lambda holds its own copy of t, so it stays
// valid after this function returns, and the clock stays frozen until TearDown puts the default
// back.
void maintenant(const QString& moment)
{
    const QDateTime t = QDateTime::fromString(moment, QStringLiteral("yyyyMMddHHmmss"));
    Lib_Public::SetMaintenant([t] { return t; });
}

}  // namespace

class ConducteurTest : public RechercheTest {
public:
    void TearDown() override
    {
        // The clock is global to the program: left frozen, it would also rule the tests that
        // follow.
        Lib_Public::SetMaintenant({});
        RechercheTest::TearDown();
    }

    // Goes to the log tab and answers its question. Another tab must be current beforehand,
    // because choosing the tab already shown is no change and would ask nothing.
    static void ouvrirConducteur(int reponse)
    {
        BoxScript boites;
        // The answer has to be queued before the tab changes, since the question comes up as a
        // result of that change.
        boites.answer(reponse);
        rech()->SftTabsLV->setCurrentIndex(5);
        ASSERT_TRUE(attendreFin());
        ASSERT_EQ(boites.requests().size(), 1u);
        EXPECT_EQ(boites.requests()[0].prompt,
                  QStringLiteral("Voulez-vous visualiser le conducteur musical ?"));
    }
};

// The clock stands at 00:05:00, so the quarter of an hour begins at 23:50:00 the day before and
// the window crosses midnight. Each event carries its own title reference or none, so the codes
// left in the list tell which events were kept.
TEST_F(ConducteurTest, Log_BlockEventsOfTheLastQuarterOfAnHour)
{
    titre(QStringLiteral("LIN93001"), QStringLiteral("Liner du soir"), QStringLiteral("JIN"), 0);
    EnrMagnetophone.Effacer();
    EnrMagnetophone.setCode(QStringLiteral("LIN93001"));
    EnrMagnetophone.setDureeMs(2600);
    ASSERT_EQ(inserer(26), 0);
    // One second too early: 23:49:59 is out, while the next event, at 23:50:00 exactly, is in.
    evenement(QStringLiteral("20310303234959"), QStringLiteral("BL "), QStringLiteral("Son"), QString(),
              QString(), QStringLiteral("00000002"));
    evenement(QStringLiteral("20310303235000"), QStringLiteral("BL "), QStringLiteral("Son"), QString(),
              QString(), QStringLiteral("00000001"));
    // Inside the window, but its type is not "BL ", so it must not be listed.
    evenement(QStringLiteral("20310303235500"), QStringLiteral("XX "), QStringLiteral("Son"), QString(),
              QString(), QStringLiteral("00000004"));
    evenement(QStringLiteral("20310303235600"), QStringLiteral("BL "), QStringLiteral("Son"),
              QStringLiteral("CATEGINT"), QStringLiteral("CATEGBKN"), QStringLiteral("00000005"));
    evenement(QStringLiteral("20310303235700"), QStringLiteral("BL "), QStringLiteral("Son"),
              QStringLiteral("CATEGTXT"), QString(), QStringLiteral("00000006"));
    // Carries CATEGTXT like the event before it, but with the nature "Pub" instead of "Son"; this
    // one is expected in the list and the other is not.
    evenement(QStringLiteral("20310303235800"), QStringLiteral("BL "), QStringLiteral("Pub"),
              QStringLiteral("CATEGTXT"), QString(), QStringLiteral("00000003"));
    // This event without a title reference and the next one, whose reference matches no title
    // created here, must be passed over without ending the reading: the valid LIN93001 comes after
    // both.
    evenement(QStringLiteral("20310304000100"), QStringLiteral("BL "), QStringLiteral("Son"), QString(),
              QString(), QString());
    evenement(QStringLiteral("20310304000200"), QStringLiteral("BL "), QStringLiteral("Son"), QString(),
              QString(), QStringLiteral("ZZZZZZZZ"));
    evenement(QStringLiteral("20310304000300"), QStringLiteral("BL "), QStringLiteral("Son"), QString(),
              QString(), QStringLiteral("LIN93001"));
    maintenant(QStringLiteral("20310304000500"));
    ListeTitres* l = rech()->ListViewMainTitres[5];
    // A marker row: after the answer No it must still be there alone, which shows that the list
    // was neither emptied nor filled.
    ajouterRangee(l, {QStringLiteral("x")});
    ouvrirConducteur(Vb::vbNo);
    EXPECT_EQ(l->NbRangees(), 1);
    // Leaves the log tab so that the next call changes tabs again and the question is asked a
    // second time.
    rech()->SftTabsLV->setCurrentIndex(0);
    // Of the nine events, eight lie at or after 23:50:00, which is the least number of turns
    // expected below.
    ouvrirConducteur(Vb::vbYes);
    // The window's events ran after every record read.
    EXPECT_GE(Balayage::NbTours(), 8);
    EXPECT_EQ(codes(5), QStringList({QStringLiteral("00000001"), QStringLiteral("00000003"),
                                     QStringLiteral("LIN93001")}));
    // The title column begins with the time of the event, then two spaces.
    EXPECT_TRUE(l->Texte(0, 1).startsWith(QStringLiteral("23:50:00  ")));
    EXPECT_EQ(l->model()->index(2, 1).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(255, 255, 255));
    EXPECT_EQ(l->palette().color(QPalette::Base), QColor(64, 64, 64));
    // The tree refuses to load anything while the log is shown.
    BoxScript boites;
    rech()->TreeViewDonnees_MouseDown(0, 1, 0, 5, 5);
    ASSERT_TRUE(attendreFin());
    EXPECT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(codes(5).size(), 3);
}

// All 160 events fall between 10:00:00 and 10:01:00, within the quarter of an hour before
// 10:10:00, so only the limit on the number of titles can shorten the list.
TEST_F(ConducteurTest, Log_StopsAfterThe151stTitle)
{
    for (int i = 0; i < 160; ++i) {
        const QString code = QStringLiteral("94%1").arg(i, 6, 10, QChar(u'0'));
        titre(code, QStringLiteral("Titre du log %1").arg(i), QStringLiteral("POP"), 100);
        // The sequence field has two digits, so the minute moves on after each hundred: event 99
        // is 10:00:00 with 99, event 100 is 10:01:00 with 00. No two events share both time and
        // sequence.
        evenement(QStringLiteral("2032010110%1").arg(i / 100, 2, 10, QChar(u'0')) + QStringLiteral("00"),
                  QStringLiteral("BL "), QStringLiteral("Son"), QString(), QString(), code, i % 100);
    }
    maintenant(QStringLiteral("20320101101000"));
    ouvrirConducteur(Vb::vbYes);
    EXPECT_EQ(codes(5).size(), 151);
}

// ---- Artist nodes ------------------------------------------------------------------------------------

namespace {

// Stores a name in two fields, 30 characters and then up to 12 more; whatever lies beyond the 42nd
// is dropped here.
void artiste(const QString& code, const QString& nom)
{
    EnrArtiste.Effacer();
    EnrArtiste.setCode(code);
    EnrArtiste.setNom(nom.left(30));
    EnrArtiste.setNomSuite(nom.mid(30, 12));
    ASSERT_EQ(RechercheTest::inserer(20), 0);
}

// Counts the index entries of an artist in file 29. It overwrites the shared EnrCleComplementaire
// record and BtrStatus.
int indexArtiste(const QString& code)
{
    int n = 0;
    // The zero characters sort before any other text, so the search lands on the artist's first
    // entry whatever follows the code in the key.
    QString cle = QStringLiteral("ARTIS") + code + QString(20, QChar(0));
    // A position block of its own keeps this walk apart from any position the program holds in the
    // same file.
    Btrieve::PositionBlock bloc = Btrieve::freshPositionBlock();
    Lib_Data_Pervasive::BTRieve(0, kBtrGetGreaterOrEqual, cle, 1, 29, 1, QStringLiteral("test"), &bloc);
    // Entries come in key order, so the first one of another type or artist ends the count, as
    // does a non-zero status at the end of the file.
    while (BtrStatus == 0 && EnrCleComplementaire.TypeCle() == QStringLiteral("ARTIS") &&
           EnrCleComplementaire.Valeur() == code) {
        ++n;
        Lib_Data_Pervasive::BTRieve(0, kBtrGetNext, cle, 1, 29, 1, QStringLiteral("test"), &bloc);
    }
    return n;
}

}  // namespace

TEST_F(RechercheTest, Artists_LetterNodesAndTheIndexCompletedOnce)
{
    artiste(QStringLiteral("ZA001"), QStringLiteral("Zoé Quartz"));
    artiste(QStringLiteral("ZA002"), QString());
    artiste(QStringLiteral("ZA003"), QStringLiteral("Zygomatiques Réunis de la Vallée du Haut Pays"));
    titre(QStringLiteral("93000001"), QStringLiteral("Quartz un"), QStringLiteral("POP"), 100,
          QStringLiteral("ZA001"));
    titre(QStringLiteral("93000002"), QStringLiteral("Quartz caché"), QStringLiteral("POP"), 100,
          QStringLiteral("ZA001"), QStringLiteral("N"));
    titre(QStringLiteral("93000003"), QStringLiteral("Quartz invité"), QStringLiteral("POP"), 100);
    // 93000003 names no first artist; this hand-made entry is its only link to ZA001. 93000001 is
    // the opposite case, with a first artist but no entry yet.
    EnrCleComplementaire.Effacer();
    EnrCleComplementaire.setTypeCle(QStringLiteral("ARTIS"));
    EnrCleComplementaire.setValeur(QStringLiteral("ZA001"));
    EnrCleComplementaire.setCode(QStringLiteral("93000003"));
    EnrCleComplementaire.setTexteCle(QStringLiteral("Quartz invité"));
    ASSERT_EQ(inserer(29), 0);

    ArbreNoeuds* a = rech()->TreeViewDonnees[0];
    chargerNoeud(QStringLiteral("SonArtL23"));
    QTreeWidgetItem* z = a->NoeudCle(QStringLiteral("SonArtL23"));
    QStringList noms;
    for (int i = 0; i < z->childCount(); ++i)
        noms << z->child(i)->text(0);
    EXPECT_EQ(noms.count(QStringLiteral("Zoé Quartz")), 1);
    // The full name has 45 characters and artiste() passes on 42, ending in "Haut P"; the node
    // shows the first 40.
    EXPECT_TRUE(noms.contains(QStringLiteral("Zygomatiques Réunis de la Vallée du Haut")));
    EXPECT_TRUE(z->isExpanded());
    // Filled: clicks only toggle it.
    const int n = z->childCount();
    chargerNoeud(QStringLiteral("SonArtL23"));
    EXPECT_FALSE(z->isExpanded());
    chargerNoeud(QStringLiteral("SonArtL23"));
    EXPECT_TRUE(z->isExpanded());
    EXPECT_EQ(z->childCount(), n);
    chargerNoeud(QStringLiteral("SonArtL00"));
    EXPECT_NE(a->NoeudCle(QStringLiteral("SonArtL00ZA002")), nullptr);
    EXPECT_EQ(a->NoeudCle(QStringLiteral("SonArtL00ZA002"))->text(0), QStringLiteral("Artiste: ZA002"));

    // The artist: indexed titles, then the first-artist titles the index lacks, written once.
    chargerNoeud(QStringLiteral("SonArtL23ZA001"));
    // Sorted because only the set of titles matters here. 93000002, created with "N", must be
    // missing.
    QStringList obtenu = codes(0);
    obtenu.sort();
    EXPECT_EQ(obtenu, QStringList({QStringLiteral("93000001"), QStringLiteral("93000003")}));
    // One entry made by hand plus one added by the load for 93000001. The second load must find
    // both and add none, so the count stays at 2.
    EXPECT_EQ(indexArtiste(QStringLiteral("ZA001")), 2);
    chargerNoeud(QStringLiteral("SonArtL23ZA001"));
    obtenu = codes(0);
    obtenu.sort();
    EXPECT_EQ(obtenu, QStringList({QStringLiteral("93000001"), QStringLiteral("93000003")}));
    EXPECT_EQ(indexArtiste(QStringLiteral("ZA001")), 2);
}

TEST_F(RechercheTest, Artists_AStoreRefusingInsertsIsToldOncePerClick)
{
    artiste(QStringLiteral("ZB001"), QStringLiteral("Zébulon"));
    for (int i = 1; i <= 3; ++i)
        titre(QStringLiteral("9300010%1").arg(i), QStringLiteral("Zébulon %1").arg(i), QStringLiteral("POP"),
              100, QStringLiteral("ZB001"));
    // Stands in for the database client, refusing inserts of 100-byte records and passing
    // everything else to the real call. It is installed after the artist and titles are stored, so
    // their inserts are not affected.
    Lib_Data_Pervasive::SetClientBTR([](int16_t op, std::span<uint8_t, Btrieve::PositionBlockSize> bloc,
                                        std::span<uint8_t> donnees, int32_t& longueur, std::span<uint8_t> cle,
                                        int16_t lc, int16_t nc) -> int16_t {
        if (op == kBtrInsert && donnees.size() == 100)
            return Btrieve::Status::AccessDenied;
        return BTRCALL(op, bloc, donnees, longueur, cle, lc, nc);
    });
    // The letter node is filled first, because the artist's node is created among its children.
    chargerNoeud(QStringLiteral("SonArtL23"));
    BoxScript boites;
    boites.answer(Vb::vbIgnore);
    // Clears earlier traces so that the count below covers this click alone.
    effacerTraces();
    chargerNoeud(QStringLiteral("SonArtL23ZB001"));
    // The real client comes back before the checks; the refusal would otherwise last into later
    // tests.
    Lib_Data_Pervasive::SetClientBTR({});
    EXPECT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(compterTraces(QStringLiteral("Err: Insert: File: 29 Status: 46")), 2);
    // The failed index writes cost no result: all three titles are still listed.
    EXPECT_EQ(codes(0).size(), 3);
}
