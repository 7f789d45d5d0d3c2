// The program's look: the Fusion style with the colours of style 15, and each window's controls
// coloured by kind.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "common/Lib_Look.h"
#include "common/WinColor.h"

using namespace Lib_Look;

namespace {
// Gives the expected colours in the form palettes return, from the colour numbers that Lib_Look
// declares.
QColor couleur(int32_t numero)
{
    return WinColor::toQColor(numero);
}
}  // namespace

TEST(Lib_Look, InitGeneralLook_FusionWithTheStyleColours)
{
    // Holds only while nothing in the process has called InitGeneralLook yet. The later tests here
    // do call it, so this one has to run before them.
    EXPECT_EQ(PbIStyleLook, 0);
    InitGeneralLook(3);  // style 15 whatever the number
    EXPECT_EQ(PbIStyleLook, 15);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(182, 182, 182));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(119, 190, 242));
}

TEST(Lib_Look, SkinFolderOfEachMode)
{
    // Set with its trailing slash, since the expected paths add none. The two modes differ in more
    // than the Trelvin level: the folder is _Skins in one and Skins in the other.
    DossierApplication = QStringLiteral("/opt/kx7/");
    Environnement_KX = false;
    EXPECT_EQ(CheminSkin(), QStringLiteral("/opt/kx7/Trelvin/Settings/_Skins/Styles/iTunes"));
    Environnement_KX = true;
    EXPECT_EQ(CheminSkin(), QStringLiteral("/opt/kx7/Settings/Skins/Styles/iTunes"));
    // Both globals are put back, as the tests that follow share them.
    Environnement_KX = false;
    DossierApplication.clear();
}

TEST(Lib_Look, LookFenetre_ColoursByKind)
{
    // One window holds a control of each kind, some told apart only by a dynamic property or an
    // object name. It is never shown, so the look must act fully on a hidden window here.
    QWidget fenetre;
    auto* layout = new QVBoxLayout(&fenetre);
    auto* cadre = new QGroupBox(QStringLiteral("Cadre"), &fenetre);
    auto* coche = new QCheckBox(QStringLiteral("Coche"), cadre);
    auto* saisie = new QLineEdit(cadre);
    auto* ombre = new QLineEdit(&fenetre);
    // A field that carries the button shadow colour is an exception: it must keep the
    // application's Base colour instead of the entry yellow.
    ombre->setProperty("BackColor", static_cast<qlonglong>(kCouleurOmbreBouton));
    auto* liste = new QListWidget(&fenetre);
    auto* combo = new QComboBox(&fenetre);
    combo->setEditable(true);
    auto* fondFenetre = new QLabel(&fenetre);
    // A QLabel is taken as a Label unless this property says otherwise. The two picture boxes
    // differ only by BackColor: the one with the window background colour becomes window grey, the
    // dark grey one must not receive a palette at all.
    fondFenetre->setProperty("VbType", QStringLiteral("PictureBox"));
    fondFenetre->setProperty("BackColor", static_cast<qlonglong>(kCouleurFondFenetre));
    auto* grisFonce = new QLabel(&fenetre);
    grisFonce->setProperty("VbType", QStringLiteral("PictureBox"));
    grisFonce->setProperty("BackColor", static_cast<qlonglong>(0x00404040));
    // The two tab widgets differ only by object name, and that name decides whether the tabs
    // stretch over the whole width: SftTabsLD expands, SftTabsLV does not.
    auto* ongletsLD = new QTabWidget(&fenetre);
    ongletsLD->setObjectName(QStringLiteral("SftTabsLD"));
    auto* onglets = new QTabWidget(&fenetre);
    onglets->setObjectName(QStringLiteral("SftTabsLV"));
    for (QTabWidget* t : {ongletsLD, onglets}) {
        for (int i = 0; i < 3; ++i)
            t->addTab(new QWidget, QStringLiteral("Onglet %1").arg(i));
        // Starts on the last tab, so that the return to index 0 can be seen.
        t->setCurrentIndex(2);
    }
    auto* bascule = new QToolButton(&fenetre);
    bascule->setCheckable(true);
    // The check box and the first field are missing here because they are children of the frame.
    // The look still has to reach them, so it must go below the window's direct children.
    for (QWidget* w : std::initializer_list<QWidget*>{cadre, ombre, liste, combo, fondFenetre, grisFonce,
                                                      ongletsLD, onglets, bascule})
        layout->addWidget(w);

    for (int passe = 0; passe < 2; ++passe) {  // applying it twice gives the same result
        LookFenetre(&fenetre);
        // Qt sets this attribute when a widget receives a palette of its own. The window must stay
        // without one, and only its controls are coloured.
        EXPECT_FALSE(fenetre.testAttribute(Qt::WA_SetPalette)) << passe;
        EXPECT_EQ(cadre->palette().color(QPalette::Window), couleur(kGrisFenetre));
        EXPECT_TRUE(cadre->font().bold());
        EXPECT_EQ(coche->palette().color(QPalette::Window), couleur(kGrisFenetre));
        EXPECT_TRUE(coche->autoFillBackground());
        EXPECT_EQ(saisie->palette().color(QPalette::Base), couleur(kJauneSaisie));
        EXPECT_EQ(ombre->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
        EXPECT_EQ(liste->palette().color(QPalette::Base), couleur(kJauneSaisie));
        EXPECT_EQ(combo->palette().color(QPalette::Base), couleur(kJauneSaisie));
        EXPECT_EQ(fondFenetre->palette().color(QPalette::Window), couleur(kGrisFenetre));
        EXPECT_FALSE(grisFonce->testAttribute(Qt::WA_SetPalette));
        EXPECT_EQ(ongletsLD->currentIndex(), 0);
        EXPECT_EQ(onglets->currentIndex(), 0);
        EXPECT_TRUE(ongletsLD->tabBar()->expanding());
        EXPECT_FALSE(onglets->tabBar()->expanding());
        EXPECT_TRUE(bascule->testAttribute(Qt::WA_Hover));
    }
    // The field inside the combo box belongs to it: same colour as its box, not handled apart.
    EXPECT_EQ(TypeControle(combo->lineEdit()), QStringLiteral("TextBox"));
    EXPECT_EQ(TypeControle(new QLabel(&fenetre)), QStringLiteral("Label"));
    // A type without a name in this scheme gives an empty string. The label and button made for
    // these checks are children of the window and are freed with it.
    EXPECT_EQ(TypeControle(new QToolButton(&fenetre)), QString());
}

namespace {
// The darkest grey of a control as it is drawn (its text, its lines).
int plusSombre(QWidget* controle)
{
    // grab() paints the control into an image at once, even without a pass of the event loop, so a
    // change of state can be measured right after it is made.
    const QImage image = controle->grab().toImage();
    // Starts from white, so the result can only go down: black text brings it near 0, while a
    // control drawn with pale grey text stays high.
    int minimum = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            minimum = std::min(minimum, qGray(image.pixel(x, y)));
    return minimum;
}
}  // namespace

TEST(Lib_Look, DisabledControlsAreDrawnGreyLiveOnesKeepTheStyleColours)
{
    // Sets the style again, so the colours do not depend on which test ran before.
    InitGeneralLook(15);
    // The controls stand in a frame, as in the options window.
    QWidget fenetre;
    auto* cadre = new QGroupBox(QStringLiteral("Colonne A"), &fenetre);
    (new QVBoxLayout(&fenetre))->addWidget(cadre);
    auto* layout = new QVBoxLayout(cadre);
    auto* coche = new QCheckBox(QStringLiteral("Hook"), cadre);
    auto* liste = new QListWidget(cadre);
    liste->addItem(QStringLiteral("Titre"));
    auto* saisie = new QLineEdit(QStringLiteral("Texte"), cadre);
    auto* bouton = new QToolButton(cadre);
    bouton->setText(QStringLiteral("Liste"));
    for (QWidget* w : std::initializer_list<QWidget*>{coche, liste, saisie, bouton})
        layout->addWidget(w);
    // A window's layout has polished its controls before the look is applied.
    fenetre.resize(300, 300);
    fenetre.show();
    QApplication::processEvents();
    LookFenetre(&fenetre);

    // Qt keeps separate colours for a window with and without the focus. Checking both groups
    // shows that the controls do not change colour when the window becomes inactive.
    for (QPalette::ColorGroup groupe : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(coche->palette().color(groupe, QPalette::Window), couleur(kGrisFenetre)) << groupe;
        EXPECT_EQ(liste->palette().color(groupe, QPalette::Base), couleur(kJauneSaisie)) << groupe;
        EXPECT_EQ(saisie->palette().color(groupe, QPalette::Base), couleur(kJauneSaisie)) << groupe;
        EXPECT_EQ(QApplication::palette().color(groupe, QPalette::ButtonText), QColor(Qt::black)) << groupe;
    }
    // As drawn: the check box on the window grey, the list and the field on the entry yellow.
    QApplication::processEvents();
    // Takes one pixel 4 from the right edge at mid-height, clear of the border and of the short
    // text on the left. For a control 200 wide and 24 high that is pixel (196, 12).
    auto fondDessine = [](QWidget* w) {
        return w->grab().toImage().pixelColor(w->width() - 4, w->height() / 2);
    };
    EXPECT_EQ(fondDessine(coche), couleur(kGrisFenetre));
    EXPECT_EQ(fondDessine(liste), couleur(kJauneSaisie));
    EXPECT_EQ(fondDessine(saisie), couleur(kJauneSaisie));
    // A disabled field no longer looks like an entry field.
    EXPECT_NE(liste->palette().color(QPalette::Disabled, QPalette::Base), couleur(kJauneSaisie));
    // Only inequality is asked: the disabled colour may be any other than the entry yellow.
    EXPECT_NE(saisie->palette().color(QPalette::Disabled, QPalette::Base), couleur(kJauneSaisie));

    // As drawn: black text when live, grey when disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{coche, liste, saisie, bouton}) {
        // The live drawing is measured first, then the disabled one, and the control is enabled
        // again before the next turn. The gap between the limits 60 and 90 makes sure the two
        // drawings differ clearly, not by a shade.
        const int vivant = plusSombre(w);
        w->setEnabled(false);
        const int inerte = plusSombre(w);
        w->setEnabled(true);
        EXPECT_LT(vivant, 60) << w->metaObject()->className();
        EXPECT_GT(inerte, 90) << w->metaObject()->className();
    }
}

TEST(Lib_Look, StyleSheetsOfAWindowLoadedHiddenComeWithItsShowAndDrawTheSame)
{
    InitGeneralLook(15);
    // Tabs inside tabs with a frame, as in the options window.
    auto fabriquer = [](QWidget& fenetre, QTabWidget*& interieur, QGroupBox*& cadre) {
        auto* exterieur = new QTabWidget(&fenetre);
        interieur = new QTabWidget;
        cadre = new QGroupBox(QStringLiteral("UDP OUT"));
        (new QVBoxLayout(cadre))->addWidget(new QLineEdit(QStringLiteral("96")));
        interieur->addTab(cadre, QStringLiteral("UDP"));
        interieur->addTab(new QWidget, QStringLiteral("Port COM"));
        exterieur->addTab(interieur, QStringLiteral("Réseau"));
        (new QVBoxLayout(&fenetre))->addWidget(exterieur);
        fenetre.resize(400, 300);
    };
    QWidget chargeeCachee;
    QTabWidget* interieur = nullptr;
    QGroupBox* cadre = nullptr;
    fabriquer(chargeeCachee, interieur, cadre);
    QCoreApplication::processEvents();  // the loading lets the window be polished, as at start-up
    LookFenetre(&chargeeCachee);
    // While the window is hidden the look sets no style sheet on the frame. It must arrive with
    // the show, which the check after show() confirms.
    EXPECT_TRUE(cadre->styleSheet().isEmpty());
    chargeeCachee.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(cadre->styleSheet().isEmpty());

    // The same window looked while shown: every frame and tab widget takes its sheet at once.
    QWidget chargeeVisible;
    QTabWidget* interieurVisible = nullptr;
    QGroupBox* cadreVisible = nullptr;
    fabriquer(chargeeVisible, interieurVisible, cadreVisible);
    chargeeVisible.show();
    QCoreApplication::processEvents();
    // Here the order is reversed, show then look, to reach the immediate path with an identical
    // window.
    LookFenetre(&chargeeVisible);
    QCoreApplication::processEvents();
    // Compares every pixel, which makes sense only because both windows have the same content and
    // size and have had their events processed.
    EXPECT_EQ(chargeeCachee.grab().toImage(), chargeeVisible.grab().toImage());
    // The frame's title is drawn on its header, not on the window grey.
    const QImage titre = cadre->grab().toImage();
    // A point in the top-left corner of the frame lies on the title's header. Equal red and green
    // fit a neutral tint, and the next check tells it from the window grey.
    EXPECT_EQ(titre.pixelColor(2, 2).red(), titre.pixelColor(2, 2).green());
    EXPECT_NE(titre.pixelColor(2, 2), couleur(kGrisFenetre));
}

TEST(Lib_Look, LookOfAWindowLoadedHiddenWaitsForItsFirstShowAndDrawsTheSame)
{
    InitGeneralLook(15);
    // Two identical windows can be made from this, so that their pictures can be compared. The
    // controls start without a parent, and the layouts in the constructor make them descendants of
    // the window member, which deletes them.
    struct Fenetre {
        QWidget fenetre;
        QGroupBox* cadre = new QGroupBox(QStringLiteral("Cadre"));
        QComboBox* combo = new QComboBox;
        QTabWidget* onglets = new QTabWidget;
        Fenetre()
        {
            (new QVBoxLayout(cadre))->addWidget(combo);
            combo->addItem(QStringLiteral("Entrée"));
            for (int i = 0; i < 2; ++i)
                onglets->addTab(new QWidget, QStringLiteral("Onglet %1").arg(i));
            // Away from the first tab, so that the index shows whether the look has been applied.
            onglets->setCurrentIndex(1);
            auto* layout = new QVBoxLayout(&fenetre);
            layout->addWidget(cadre);
            layout->addWidget(onglets);
            fenetre.resize(300, 200);
        }
    };
    // The reference: the look given at the load, then the show.
    Fenetre reference;
    LookFenetre(&reference.fenetre);
    reference.fenetre.show();
    QCoreApplication::processEvents();

    Fenetre attendue;
    // Only registers the window. The bold frame title, the combo box's own palette and the return
    // to tab 0 are three separate signs of the look, and none may appear before the show.
    LookFenetreAuPremierAffichage(&attendue.fenetre);
    QCoreApplication::processEvents();  // polishes the new window, which stays hidden
    EXPECT_FALSE(attendue.cadre->font().bold());
    EXPECT_FALSE(attendue.combo->testAttribute(Qt::WA_SetPalette));
    EXPECT_EQ(attendue.onglets->currentIndex(), 1);
    // The show is what triggers the look; no second call is made.
    attendue.fenetre.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(attendue.cadre->font().bold());
    EXPECT_EQ(attendue.combo->palette().color(QPalette::Base), couleur(kJauneSaisie));
    EXPECT_EQ(attendue.onglets->currentIndex(), 0);
    // The late look must end in the same picture as the one given before the show.
    EXPECT_EQ(attendue.fenetre.grab().toImage(), reference.fenetre.grab().toImage());
}
