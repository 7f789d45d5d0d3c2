// The main menus and the toolbar: items, order, shortcuts and enabled states (windows the program
// does not have are disabled), the bank tick that only moves on a done change, the messages
// outside suite mode (through the key, the menu and the toolbar), the file manager on the
// remembered folder, the options toggle, and the No answer to the quit question.
#include <QDesktopServices>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "MurFixture.h"
#include "support/Attente.h"
#include "editor/FrmMenu.h"
#include "video/FrmVideoMixer.h"
#include "video/FrmWebRadios.h"
#include "video/Frm_MainVideo.h"
#include "search/FrmRecherche.h"

namespace {

// Stands for the desktop: records what it is asked to open.
class Bureau : public QObject {
    Q_OBJECT
public:
    QList<QUrl> ouverts;
public slots:
    void ouvrir(const QUrl& url) { ouverts << url; }
};

QStringList textes(const QMenu* menu)
{
    QStringList liste;
    for (const QAction* a : menu->actions())
        liste << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return liste;
}

}  // namespace

class MenusTest : public MurTest {
protected:
    void SetUp() override
    {
        MurTest::SetUp();
        Environnement_KX = false;
        PbBQuitterDemande = false;
        FrmSetup::instance()->hide();
    }
    void TearDown() override
    {
        FrmSetup::instance()->hide();
        MurTest::TearDown();
    }
};

TEST_F(MenusTest, ItemsShortcutsAndStates)
{
    Frm_Main* m = mur();
    const QList<QAction*> barre = m->menuBar()->actions();
    ASSERT_GE(barre.size(), 3);
    EXPECT_EQ(barre[0]->text(), QStringLiteral("Fichier"));
    EXPECT_EQ(barre[1]->text(), QStringLiteral("Banques"));
    EXPECT_EQ(barre[2]->text(), QStringLiteral("?"));
    EXPECT_EQ(
        textes(m->MnuFichierMain),
        (QStringList{QStringLiteral("Rechercher dans Veltaro..."),
                     QStringLiteral("Rechercher sur le poste ou le réseau..."), QStringLiteral("-"),
                     QStringLiteral("Options..."), QStringLiteral("-"),
                     QStringLiteral("Refresh des données..."), QStringLiteral("-"),
                     QStringLiteral("Log technique..."), QStringLiteral("-"), QStringLiteral("Quitter...")}));
    EXPECT_EQ(textes(m->MnuBanqueMain),
              (QStringList{QStringLiteral("Charger..."), QStringLiteral("Sauvegarder..."),
                           QStringLiteral("Exporter..."), QStringLiteral("Importer")}));
    ASSERT_NE(m->MnuBanque[0]->menu(), nullptr);
    EXPECT_EQ(m->MnuBanque[0]->menu()->actions().size(), 40);
    EXPECT_EQ(textes(m->MnuMainAbout),
              (QStringList{QStringLiteral("Historique des révisions..."),
                           QStringLiteral("Vérifier la dernière version disponible..."), QStringLiteral("-"),
                           QStringLiteral("A propos...")}));

    struct Cas {
        QAction* item;
        const char* raccourci;
        bool actif;
    };
    const Cas cas[] = {
        {m->MnuRechercherKX, "Ctrl+R", true},
        {m->MnuRechercherPoste, "Ctrl+P", true},
        {m->MnuOptions, "Ctrl+O", true},
        {m->MnuRefresh, "", true},
        {m->MnuLog, "", true},
        {m->MnuQuitter, "Ctrl+Q", true},
        {m->MnuWhatNews[0], "", true},
        {m->MnuWhatNews[1], "", true},
        {m->MnuAPropos, "", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.item->text().toStdString());
        EXPECT_EQ(c.item->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(c.raccourci));
        EXPECT_EQ(c.item->isEnabled(), c.actif);
    }

    // Toolbar: captions, tooltip, and every button enabled.
    const char* legendes[] = {"Liste", "Player ", "Rechercher dans KX", "Rechercher des sons",
                              "Commandes réseau"};
    const bool actifs[] = {true, true, true, true, true};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m->PushButtonMenu[i]->text(), QString::fromUtf8(legendes[i]));
        EXPECT_EQ(m->PushButtonMenu[i]->isEnabled(), actifs[i]);
    }
    EXPECT_EQ(m->PushButtonMenu[0]->toolTip(), QStringLiteral("Afficher la liste de diffusion"));
}

TEST_F(MenusTest, PlayersButton_PopsItsMenuBelowItAndOpensEachPlayerWindowOnce)
{
    // The video window keeps its bank file in the banks folder.
    QTemporaryDir banques;
    const QString dossierAvant = DossierBanques;
    DossierBanques = banques.path() + QStringLiteral("/");
    Frm_Main* m = mur();
    m->show();
    QToolButton* bouton = m->PushButtonMenu[1];
    QMenu* menu = FrmMenu::instance()->MnuPlayerMain;
    // A click on the button pops the players menu with its corner at the button's bottom-left.
    const auto ouvrir = [&] {
        QTest::mouseClick(bouton, Qt::LeftButton, {}, QPoint(bouton->width() - 3, 3));
        return attendre([&] { return menu->isVisible(); });
    };
    const auto choisir = [&](int n) {
        const QList<QAction*> actions = menu->actions();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions[n]).center());
        return attendre([&] { return !menu->isVisible(); });
    };
    ASSERT_TRUE(ouvrir());
    EXPECT_EQ(menu->geometry().topLeft(), bouton->mapToGlobal(QPoint(0, bouton->height())));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Player Web Radios"));

    // "Player Web Radios" loads the web radio window and shows it; a second time shows the same one.
    ASSERT_TRUE(choisir(1));
    ASSERT_TRUE(PbBFrmWebRadiosOuverte);
    FrmWebRadios* radios = FrmWebRadios::instance();
    EXPECT_TRUE(radios->isVisible());
    radios->hide();
    ASSERT_TRUE(ouvrir());
    ASSERT_TRUE(choisir(1));
    EXPECT_EQ(FrmWebRadios::instance(), radios);
    EXPECT_TRUE(radios->isVisible());

    // "Player Vidéo" loads the video window, which shows its screen.
    ASSERT_TRUE(ouvrir());
    ASSERT_TRUE(choisir(0));
    ASSERT_TRUE(PbBFrmMainVideoOuverte);
    EXPECT_TRUE(Frm_MainVideo::instance()->isVisible());
    ASSERT_NE(Frm_MainVideo::instance()->EcranVideo(), nullptr);
    EXPECT_TRUE(Frm_MainVideo::instance()->EcranVideo()->isVisible());

    Frm_MainVideo::Decharger(1);
    radios->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DossierBanques = dossierAvant;
}

TEST_F(MenusTest, BankTick_MovesOnlyWithADoneChange)
{
    Frm_Main* m = mur();
    for (QAction* a : m->MnuBanqueLoad)
        a->setChecked(false);
    const auto courante = static_cast<size_t>(NoBanqueCourante);
    m->MnuBanqueLoad[courante]->setChecked(true);
    const size_t autre = courante == 5 ? 6 : 5;
    // A cart plays: the change is refused, and the click leaves no tick behind.
    hote()->LabelCartStatus[0]->setCaption(QStringLiteral("3"));
    BoxScript boites;
    m->MnuBanqueLoad[autre]->trigger();
    hote()->LabelCartStatus[0]->setCaption(QString());
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(
        boites.requests()[0].prompt,
        QStringLiteral("Changement de banque impossible: Il y a au moins une cartouche en cours de jeu."));
    EXPECT_FALSE(m->MnuBanqueLoad[autre]->isChecked());
    EXPECT_TRUE(m->MnuBanqueLoad[courante]->isChecked());
    // Clicking the current bank's item does not take its tick away.
    hote()->LabelCartStatus[0]->setCaption(QStringLiteral("3"));
    m->MnuBanqueLoad[courante]->trigger();
    hote()->LabelCartStatus[0]->setCaption(QString());
    EXPECT_TRUE(m->MnuBanqueLoad[courante]->isChecked());
}

TEST_F(MenusTest, OutsideSuiteMode_SearchAndRefreshOnlyTellTheUser)
{
    // The search as the user asks for it: Ctrl+R on the wall, the menu item, toolbar button 2.
    Frm_Main* m = mur();
    m->show();
    m->activateWindow();
    for (int i = 0; i < 200 && QApplication::activeWindow() != m; ++i)
        pomper();
    ASSERT_EQ(QApplication::activeWindow(), m);
    BoxScript boites;
    QTest::keyClick(m, Qt::Key_R, Qt::ControlModifier);
    m->MnuRechercherKX->trigger();
    QTest::mouseClick(m->PushButtonMenu[2], Qt::LeftButton);
    m->MnuRefresh->trigger();
    ASSERT_EQ(boites.requests().size(), 4u);
    for (size_t i : {0u, 1u, 2u}) {
        EXPECT_EQ(boites.requests()[i].prompt,
                  QStringLiteral(
                      "Vous ne pouvez accéder à cette partie car Veltaro n'est pas installé sur ce poste"));
        EXPECT_EQ(boites.requests()[i].style & 0xF0, Vb::vbExclamation);
    }
    EXPECT_EQ(boites.requests()[3].prompt, QStringLiteral("Vous n'êtes pas dans l'environnement Veltaro."));
    EXPECT_EQ(boites.requests()[3].style & 0xF0, Vb::vbCritical);
    EXPECT_EQ(boites.requests()[3].title, mur()->windowTitle());

    // In suite mode the refresh asks first; No does nothing.
    boites.clear();
    Environnement_KX = true;
    boites.answer(Vb::vbNo);
    mur()->MnuRefresh_Click();
    Environnement_KX = false;
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Voulez-vous rafraichir toutes les données ?"));
    EXPECT_FALSE(FrmRecherche::existe());
}

TEST_F(MenusTest, SearchOnTheComputer_OpensTheRememberedFolderOrTheProgramFolder)
{
    Bureau bureau;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &bureau, "ouvrir");
    const QString ancienProgramme = DossierApplication;
    DossierApplication = dossier_.path() + QStringLiteral("/");
    PbSDernierDossierSon.clear();
    mur()->PushButtonMenu_Click(3);
    EXPECT_EQ(PbSDernierDossierSon, DossierApplication);
    ASSERT_EQ(bureau.ouverts.size(), 1);
    EXPECT_EQ(QDir::cleanPath(bureau.ouverts[0].toLocalFile()), QDir::cleanPath(DossierApplication));

    // A folder of sounds remembered since: that one.
    QDir(dossier_.path()).mkdir(QStringLiteral("sons"));
    PbSDernierDossierSon = dossier_.path() + QStringLiteral("/sons/");
    mur()->MnuRechercherPoste->trigger();
    ASSERT_EQ(bureau.ouverts.size(), 2);
    EXPECT_EQ(QDir::cleanPath(bureau.ouverts[1].toLocalFile()), dossier_.path() + QStringLiteral("/sons"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    DossierApplication = ancienProgramme;
    PbSDernierDossierSon.clear();
}

TEST_F(MenusTest, OptionsToggleAndQuitQuestionNoChangesNothing)
{
    FrmSetup* s = FrmSetup::instance();
    mur()->MnuOptions->trigger();
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->parentWidget(), mur());
    // The window, loaded hidden at start, is drawn with the program's look once opened: its lists
    // have the entry yellow, not the style's grey.
    const QImage liste = s->ComboClavier[0]->grab().toImage();
    const QColor milieu = liste.pixelColor(liste.width() / 3, liste.height() / 2);
    EXPECT_GT(milieu.red() - milieu.blue(), 20) << milieu.name().toStdString();
    mur()->MnuOptions->trigger();
    EXPECT_FALSE(s->isVisible());

    BoxScript boites;
    boites.answer(Vb::vbNo);
    mur()->MnuQuitter->trigger();
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Voulez-vous quitter le programme ?"));
    EXPECT_EQ(boites.requests()[0].style & 0xFF, Vb::vbQuestion + Vb::vbYesNo);
    EXPECT_EQ(boites.requests()[0].title, mur()->windowTitle());
    EXPECT_FALSE(PbBQuitterDemande);
    EXPECT_FALSE(PbBQuitterApplication);
    EXPECT_EQ(compterTraces(QStringLiteral("Form_Unload: Start")), 0);
}

#include "Frm_Main_Menus_test.moc"
