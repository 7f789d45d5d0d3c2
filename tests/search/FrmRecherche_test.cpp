// The search window's frame: both layouts in twips, the result columns read, applied and written
// back, the column sort, the station list, the result tabs and the refresh.
#include "RechercheFixture.h"
#include "settings/Reglages.h"

#include <algorithm>

#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace {

QString ini(const QString& section, const QString& cle)
{
    return Lib_Systeme::LectureIni(FrmSetup::FichierSettings(), section, cle, QStringLiteral("<absent>"));
}

void ecrireIni(const QString& section, const QString& cle, const QString& valeur)
{
    Lib_Systeme::EcritureIni(FrmSetup::FichierSettings(), section, cle, valeur);
}

void disposition(int valeur)
{
    VbCheckBox* b = FrmSetup::instance()->CheckColonnes[2];
    b->blockSignals(true);
    b->setValue(valeur);
    b->blockSignals(false);
    Reglages::AEcrire().frmRecherche.affichage = static_cast<Reglages::Coche>(valeur);
}

}  // namespace

TEST_F(RechercheTest, Layouts_GiveTheDesignNumbersInTwips)
{
    struct Cas {
        int affichage;
        int largeur;  // window, pixels
        int hauteur;
        QRect barre, liste, purger;
        int arbre;           // data tree height
        int largeurFenetre;  // twips after the layout
    };
    const Cas cas[] = {
        // Horizontal: lists beside the data tabs.
        {0, 1158, 480, {6000, 0, 11190, 315}, {6000, 360, 11190, 6360}, {16335, 60, 915, 195}, 5740, 17370},
        // Horizontal, narrower than the data tabs: widths of 0, never negative.
        {0, 300, 480, {6000, 0, 0, 315}, {6000, 360, 0, 6360}, {3465, 60, 915, 195}, 5740, 4500},
        // Vertical: lists below, the window as wide as the data tabs plus 60.
        {1, 1158, 480, {0, 3630, 6000, 315}, {0, 3960, 6000, 3045}, {4965, 3690, 915, 195}, 2760, 6060},
    };
    FrmRecherche* r = rech();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.affichage);
        disposition(c.affichage);
        // The window size as the user drags it.
        r->resize(c.largeur, c.hauteur);
        r->Resize();
        EXPECT_EQ(r->Twips(r->SftTabsLV), c.barre);
        for (ListeTitres* l : r->ListViewMainTitres)
            EXPECT_EQ(r->Twips(l), c.liste);
        EXPECT_EQ(r->Twips(r->CheckPurger), c.purger);
        EXPECT_EQ(r->Twips(r->TreeViewDonnees[0]).height(), c.arbre);
        EXPECT_EQ(r->LargeurTwips(), c.largeurFenetre);
    }
    // Horizontal, the search tab shown: its tree takes the window's height.
    disposition(0);
    r->resize(1158, 480);
    r->SftTabsDonnees->setCurrentIndex(1);
    r->SftTabsRecherche->setCurrentIndex(1);
    EXPECT_EQ(r->Twips(r->SftTabsRecherche).height(), 7200 - 480 - 480);
    EXPECT_EQ(r->Twips(r->TreeViewRecherche[1]).height(), 6240 - 840 - 60);
}

TEST_F(RechercheTest, Columns_ReadAppliedToEveryListAndWrittenBackAsRead)
{
    struct Cas {
        const char* pos;
        const char* lrg;
        std::array<int, 5> visuel;  // visual index of columns 1..5
        std::array<int, 5> largeurs;
    };
    const Cas cas[] = {
        {nullptr, nullptr, {0, 1, 2, 3, 4}, {700, 3000, 3000, 3000, 1000}},
        // "Artiste", "Durée", "Titre", "Catégorie/Sujet", "Id".
        {"0203010405", "0070003000030000300001000", {1, 2, 0, 3, 4}, {700, 3000, 3000, 3000, 1000}},
        {"0301", "01234", {1, 0, 2, 3, 4}, {1234, 3000, 3000, 3000, 1000}},  // short texts
        {"xx00-1", "abcde00000     0079999999", {0, 1, 2, 3, 4}, {700, 3000, 3000, 799, 99999}},
        {"0909090909", "", {0, 1, 2, 3, 4}, {700, 3000, 3000, 3000, 1000}},  // out of range
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.pos ? c.pos : "absent");
        if (c.pos) {
            ecrireIni(QStringLiteral("Recherche"), QStringLiteral("ColPos"), QString::fromLatin1(c.pos));
            ecrireIni(QStringLiteral("Recherche"), QStringLiteral("ColLrg"), QString::fromLatin1(c.lrg));
        }
        rech()->InitGeneral();
        for (int l = 0; l < 6; ++l)
            for (int j = 0; j < 5; ++j) {
                EXPECT_EQ(rech()->ListViewMainTitres[static_cast<size_t>(l)]->header()->visualIndex(j),
                          c.visuel[static_cast<size_t>(j)]);
                EXPECT_EQ(rech()->LargeurColonneTwips(l, j), c.largeurs[static_cast<size_t>(j)]);
            }
        // Written back at the unload exactly as read (list 0 only).
        rech()->ListViewMainTitres[3]->header()->moveSection(0, 4);
        FrmRecherche::Decharger(1);
        QString pos;
        QString lrg;
        for (int j = 0; j < 5; ++j) {
            pos += Lib_Public::N2S(c.visuel[static_cast<size_t>(j)] + 1, 2, 0, QStringLiteral("0"));
            lrg += Lib_Public::N2S(c.largeurs[static_cast<size_t>(j)], 5, 0, QStringLiteral("0"));
        }
        EXPECT_EQ(ini(QStringLiteral("Recherche"), QStringLiteral("ColPos")), pos);
        EXPECT_EQ(ini(QStringLiteral("Recherche"), QStringLiteral("ColLrg")), lrg);
        rech();
    }
    // A header dragged by the user in list 0 is saved.
    rech()->ListViewMainTitres[0]->header()->resizeSection(1, 100);
    FrmRecherche::Decharger(1);
    EXPECT_EQ(ini(QStringLiteral("Recherche"), QStringLiteral("ColLrg")).mid(5, 5), QStringLiteral("01500"));
}

TEST_F(RechercheTest, HeaderClicks_SortTheShownRowsInTurnInEveryList)
{
    // Three titles whose titles, durations and codes each give another order.
    titre(QStringLiteral("93000003"), QStringLiteral("Tri a"), QStringLiteral("POP"), 200);
    titre(QStringLiteral("93000001"), QStringLiteral("Tri b"), QStringLiteral("POP"), 300);
    titre(QStringLiteral("93000002"), QStringLiteral("Tri c"), QStringLiteral("POP"), 100);
    FrmRecherche* f = rech();
    cocher(0, QStringLiteral("Mus"));
    f->resize(1158, 480);
    f->show();
    f->SftTabsDonnees->setCurrentIndex(1);
    // The codes of the rows as the list shows them, from the top.
    auto montres = [](ListeTitres* l) {
        QStringList c;
        QCoreApplication::processEvents();
        if (l->NbRangees() == 0)
            return c;
        const int h = l->RectRangee(0).height();
        for (int i = 0; i < l->NbRangees(); ++i) {
            const int r = l->RangeeA(QPoint(4, h * i + h / 2));
            if (r >= 0)
                c << l->Texte(r, 4);
        }
        return c;
    };
    auto cliquerEntete = [](ListeTitres* l, int colonne) {
        QHeaderView* e = l->header();
        QTest::mouseClick(
            e->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(e->sectionViewportPosition(colonne) + e->sectionSize(colonne) / 2, e->height() / 2));
    };
    struct Cas {
        int colonne;
        QStringList attendu;
    };
    // A list starts ascending; every click on any header flips the order.
    const Cas cas[] = {
        {1, {"93000002", "93000001", "93000003"}},  // "Titre": descending
        {1, {"93000003", "93000001", "93000002"}},  // "Titre" again: ascending
        {0, {"93000001", "93000003", "93000002"}},  // "Durée": descending
        {4, {"93000001", "93000002", "93000003"}},  // "Id": ascending
        {4, {"93000003", "93000002", "93000001"}},  // "Id" again: descending
    };
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        f->SftTabsLV->setCurrentIndex(n);
        ListeTitres* l = f->ListViewMainTitres[static_cast<size_t>(n)];
        f->CheckPurger->setValue(1);
        f->TexteRechercheLibelle->setText(QStringLiteral("Tri "));
        chercher(0);
        ASSERT_EQ(montres(l), QStringList({"93000003", "93000001", "93000002"}));
        for (const Cas& c : cas) {
            cliquerEntete(l, c.colonne);
            EXPECT_EQ(montres(l), c.attendu) << c.colonne;
        }
        // A title found afterwards joins the list's order.
        titre(QStringLiteral("9300000%1").arg(4 + n), QStringLiteral("Ajout %1").arg(n),
              QStringLiteral("POP"), 50);
        f->CheckPurger->setValue(0);
        f->TexteRechercheLibelle->setText(QStringLiteral("Ajout %1").arg(n));
        chercher(0);
        EXPECT_EQ(montres(l).value(0), QStringLiteral("9300000%1").arg(4 + n));
    }
    f->hide();
}

TEST_F(RechercheTest, AccentedTitlesSortWithTheirLetterOnTheCLocale)
{
    // The test runs under LC_ALL=C.UTF-8, whose own order puts "É" after "V".
    ASSERT_EQ(QLocale().language(), QLocale::C);
    titre(QStringLiteral("95000001"), QStringLiteral("Accent Voyage"), QStringLiteral("POP"), 200);
    titre(QStringLiteral("95000002"), QStringLiteral("Accent Étoile"), QStringLiteral("POP"), 200);
    titre(QStringLiteral("95000003"), QStringLiteral("Accent Arbre"), QStringLiteral("POP"), 200);
    titre(QStringLiteral("95000004"), QStringLiteral("Accent eau"), QStringLiteral("POP"), 200);
    titre(QStringLiteral("95000005"), QStringLiteral("Accent Fleur"), QStringLiteral("POP"), 200);
    FrmRecherche* f = rech();
    cocher(0, QStringLiteral("Mus"));
    f->resize(1158, 480);
    f->show();
    f->SftTabsDonnees->setCurrentIndex(1);
    ListeTitres* l = f->ListViewMainTitres[0];
    // The titles of the rows as the list shows them, from the top.
    auto montres = [l] {
        QStringList t;
        QCoreApplication::processEvents();
        if (l->NbRangees() == 0)
            return t;
        const int h = l->RectRangee(0).height();
        for (int i = 0; i < l->NbRangees(); ++i) {
            const int r = l->RangeeA(QPoint(4, h * i + h / 2));
            if (r >= 0)
                t << l->Texte(r, 1).mid(7);
        }
        return t;
    };
    f->CheckPurger->setValue(1);
    f->TexteRechercheLibelle->clear();
    QTest::keyClicks(f->TexteRechercheLibelle, QStringLiteral("Accent "));
    QTest::mouseClick(f->CommandChercher[0], Qt::LeftButton);
    ASSERT_TRUE(attendreFin());
    ASSERT_EQ(montres().size(), 5);
    const QStringList francais = {"Arbre", "eau", "Étoile", "Fleur", "Voyage"};
    // "Titre" clicked twice: descending, then ascending.
    QHeaderView* e = l->header();
    const QPoint titreEntete(e->sectionViewportPosition(1) + e->sectionSize(1) / 2, e->height() / 2);
    QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, titreEntete);
    QStringList inverse = francais;
    std::reverse(inverse.begin(), inverse.end());
    EXPECT_EQ(montres(), inverse);
    QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, titreEntete);
    EXPECT_EQ(montres(), francais);
    f->hide();
}

TEST_F(RechercheTest, LongListEmptiedBySearch_HeaderClickKeepsTheClickedTitleSelected)
{
    titre(QStringLiteral("94000003"), QStringLiteral("Ordre a"), QStringLiteral("POP"), 200);
    titre(QStringLiteral("94000001"), QStringLiteral("Ordre b"), QStringLiteral("POP"), 300);
    titre(QStringLiteral("94000002"), QStringLiteral("Ordre c"), QStringLiteral("POP"), 100);
    FrmRecherche* f = rech();
    cocher(0, QStringLiteral("Mus"));
    f->resize(1158, 480);
    f->show();
    f->SftTabsDonnees->setCurrentIndex(1);
    ListeTitres* l = f->ListViewMainTitres[0];
    // A list long enough to be freed away from the window's thread, then a search over it.
    std::vector<RangeeTitre> anciennes(6000);
    for (size_t i = 0; i < anciennes.size(); ++i)
        anciennes[i].textes = {QString(), QStringLiteral("Ancien %1").arg(i), QString(), QString(),
                               QStringLiteral("8%1").arg(i, 7, 10, QChar(u'0'))};
    f->AjouterRangees(l, std::move(anciennes));
    f->CheckPurger->setValue(1);
    f->TexteRechercheLibelle->setText(QStringLiteral("Ordre "));
    chercher(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(codes(0), QStringList({"94000003", "94000001", "94000002"}));
    EXPECT_EQ(l->RangeeA(QPoint(4, l->RectRangee(2).bottom() + 4)), -1);
    // A click on "Ordre b", then on "Durée": the list is sorted and the title stays the selected one,
    // drawn as such at its new place.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, l->RectRangee(1).center());
    EXPECT_EQ(Frm_MainBis::instance()->LabelCodeMorceauSelectionne[0].Caption(), QStringLiteral("94000001"));
    QHeaderView* e = l->header();
    QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(e->sectionViewportPosition(0) + e->sectionSize(0) / 2, e->height() / 2));
    QCoreApplication::processEvents();
    ASSERT_EQ(codes(0), QStringList({"94000001", "94000003", "94000002"}));
    EXPECT_EQ(l->RangeeChoisie(), 0);
    const QImage image = l->viewport()->grab().toImage();
    const int x = l->RectRangee(0).left() + 2;
    EXPECT_NE(image.pixelColor(x, l->RectRangee(0).center().y()),
              image.pixelColor(x, l->RectRangee(1).center().y()));
    EXPECT_EQ(image.pixelColor(x, l->RectRangee(1).center().y()),
              image.pixelColor(x, l->RectRangee(2).center().y()));
    f->hide();
}

TEST_F(RechercheTest, RowsAddedToASortedList_GoAfterTheirEqualsInArrivalOrder)
{
    FrmRecherche* f = rech();
    f->resize(1158, 480);
    f->show();
    f->SftTabsLV->setCurrentIndex(1);
    ListeTitres* l = f->ListViewMainTitres[1];
    for (const char* t : {"b", "a", "c"})
        ajouterRangee(l, {QString(), QString::fromLatin1(t), QString(), QString(), QString::fromLatin1(t)});
    QHeaderView* e = l->header();
    QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(e->sectionViewportPosition(1) + e->sectionSize(1) / 2, e->height() / 2));
    ASSERT_EQ(codes(1), QStringList({"c", "b", "a"}));
    // A batch large enough to be merged, then a single row: "Titre" descending, equal titles in
    // the order they came, after those already listed.
    const QStringList lettres = {"a", "b", "c", "d"};
    std::vector<RangeeTitre> lot(20);
    for (int i = 0; i < 20; ++i)
        lot[static_cast<size_t>(i)].textes = {QString(), lettres[i % 4], QString(), QString(),
                                              QStringLiteral("N%1").arg(i, 2, 10, QChar(u'0'))};
    f->AjouterRangees(l, std::move(lot));
    ajouterRangee(l, {QString(), QStringLiteral("c"), QString(), QString(), QStringLiteral("S")});
    QStringList attendu;
    for (int k = 3; k >= 0; --k) {
        if (k < 3)
            attendu << lettres[k];
        for (int i = k; i < 20; i += 4)
            attendu << QStringLiteral("N%1").arg(i, 2, 10, QChar(u'0'));
        if (k == 2)
            attendu << QStringLiteral("S");
    }
    EXPECT_EQ(codes(1), attendu);
    f->hide();
}

TEST_F(RechercheTest, StationListAndTabs)
{
    FrmRecherche* r = rech();
    ASSERT_EQ(r->ComboStationFrmMain->ListCount(), 2);
    r->ComboStationFrmMain->setListIndex(1);
    EXPECT_EQ(StationCourante, 2);
    r->ComboStationFrmMain->setListIndex(0);
    EXPECT_EQ(StationCourante, 1);
    // Tab switches show the tab's list only, and keep every list's rows.
    ajouterRangee(r->ListViewMainTitres[2], {QStringLiteral("x")});
    r->SftTabsLV->setCurrentIndex(2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r->ListViewMainTitres[static_cast<size_t>(i)]->isVisibleTo(r), i == 2);
    // A refresh empties every list and keeps the selected tab's list the visible one.
    r->InitGeneral();
    EXPECT_EQ(r->ListViewMainTitres[2]->NbRangees(), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r->ListViewMainTitres[static_cast<size_t>(i)]->isVisibleTo(r), i == 2);
    // A station beyond the list is reported and kept.
    StationCourante = 7;
    r->InitGeneral();
    EXPECT_EQ(StationCourante, 7);
    EXPECT_EQ(r->ComboStationFrmMain->ListIndex(), -1);
    StationCourante = 1;
}

TEST_F(RechercheTest, CloseBoxOnlyHides_ProgramEndWritesStatus)
{
    FrmRecherche* r = rech();
    r->show();
    r->close();
    EXPECT_TRUE(PbBFrmRechercheOuverte);
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(ini(QStringLiteral("FrmRecherche"), QStringLiteral("Status")), QStringLiteral("<absent>"));
    FrmRecherche::Decharger(1);
    EXPECT_FALSE(PbBFrmRechercheOuverte);
    EXPECT_EQ(ini(QStringLiteral("FrmRecherche"), QStringLiteral("Status")), QStringLiteral("0"));
    rech()->show();
    FrmRecherche::Decharger(1);
    EXPECT_EQ(ini(QStringLiteral("FrmRecherche"), QStringLiteral("Status")), QStringLiteral("1"));
    // Without the cart wall the window does not load.
    PbBFrmMainOuverte = false;
    rech();
    EXPECT_FALSE(PbBFrmRechercheOuverte);
    PbBFrmMainOuverte = true;
}
