// What happens while an external sound file loads: file drops wait for the load and then run in
// order, also when one of them loads nothing; a change of bank takes the cart away from the load;
// a file whose name a bank file cannot hold is refused; a title from tags in another script is
// told once, at the drop, by a notice that holds nothing.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "common/Win1252.h"
#include "engine/MoteurFixture.h"
#include "settings/VbControls.h"

namespace {

class DepotsFichiersTest : public MoteurTest {
protected:
    void SetUp() override
    {
        MoteurTest::SetUp();
        Frm_Main* m = Frm_Main::instance();
        FrmSetup* s = FrmSetup::instance();
        for (size_t c = 0; c < 4; ++c) {
            s->CheckColonneConvertirSons[c]->setValue(0);
            s->CheckColonneGenererGraphique[c]->setValue(0);
        }
        DossierImages = dossier_.path() + QStringLiteral("/images/");
        DossierConvert = dossier_.path() + QStringLiteral("/convert/");
        for (int16_t c = 0; c < 24; ++c) {
            const auto n = static_cast<size_t>(c);
            m->SftButtonLevel[n]->setChecked(false);
            m->SftButtonEject[n]->setEnabled(true);
            m->SftButtonEject[n]->setChecked(false);
            m->Btn_Eject_Click(c);
            ASSERT_EQ(moteur::statut(c), QStringLiteral("0"));
        }
        moteur::pomper();
    }

    static void deposer(int16_t nCartouche, const QString& fichier)
    {
        QMimeData donnees;
        donnees.setUrls({QUrl::fromLocalFile(fichier)});
        Frm_Main::instance()->PictureCartouche_OLEDragDrop(nCartouche, &donnees, 0, 0, 0, 0, 0);
    }
};

TEST_F(DepotsFichiersTest, DropsDuringALoadRunAfterItEvenWhenTheFirstLoadsNothing)
{
    Frm_Main* m = Frm_Main::instance();
    const QString plein = son(QStringLiteral("Plein - Un.wav"), 1000);
    const QString premier = son(QStringLiteral("Premier - Deux.wav"), 1000);
    const QString attente = son(QStringLiteral("Attente - Trois.wav"), 1000);
    m->ChargerFichierSonExterne(3, plein, QString(), QString());
    moteur::pomper();
    ASSERT_EQ(moteur::statut(3), QStringLiteral("1"));

    // Two drops arrive while the load of cart 0 waits for its player: one on the loaded cart 3,
    // whose question is answered No, then one on the empty cart 4.
    bool pendant = false;
    QTimer::singleShot(0, m, [&] {
        pendant = Frm_Main::ChargementFichierExterneEnCours();
        deposer(3, attente);
        deposer(4, attente);
    });
    BoxScript boxes;
    boxes.answer(Vb::vbNo);
    m->ChargerFichierSonExterne(0, premier, QString(), QString());
    ASSERT_TRUE(pendant);
    for (int i = 0; i < 5; ++i)
        moteur::pomper();

    EXPECT_EQ(moteur::statut(0), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[0].File.Sound, premier);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Voulez-vous vider la cartouche ?"));
    EXPECT_EQ(Cartouches[3].File.Sound, plein);
    EXPECT_EQ(moteur::statut(4), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[4].File.Sound, attente);
}

TEST_F(DepotsFichiersTest, ABankChangeDuringTheLoadKeepsTheFileOffTheNewBank)
{
    Frm_Main* m = Frm_Main::instance();
    QTemporaryDir banques;
    ASSERT_TRUE(banques.isValid());
    DossierBanques = banques.path() + QStringLiteral("/");
    NoBanqueCourante = 0;
    QDir().mkpath(DossierConvert);
    // The waveform picture makes the load wait for its renderer.
    FrmSetup::instance()->CheckColonneGenererGraphique[0]->setValue(1);
    const QString s = son(QStringLiteral("Change - Banque.wav"), 1000);

    bool pendant = false;
    QTimer::singleShot(0, m, [&] {
        pendant = Frm_Main::ChargementFichierExterneEnCours();
        m->MnuBanqueLoad_Click(5);
    });
    m->ChargerFichierSonExterne(2, s, QString(), QString());
    moteur::pomper();
    ASSERT_TRUE(pendant);

    EXPECT_EQ(NoBanqueCourante, 5);
    EXPECT_EQ(moteur::statut(2), QStringLiteral("0"));
    EXPECT_TRUE(Cartouches[2].File.Sound.isEmpty());
    m->MnuBanqueLoad_Click(0);
    moteur::pomper();
    EXPECT_EQ(NoBanqueCourante, 0);
    EXPECT_EQ(moteur::statut(2), QStringLiteral("0"));
}

TEST_F(DepotsFichiersTest, ADropDuringABankLoadWaitsForTheWholeBank)
{
    Frm_Main* m = Frm_Main::instance();
    QTemporaryDir banques;
    ASSERT_TRUE(banques.isValid());
    DossierBanques = banques.path() + QStringLiteral("/");
    NoBanqueCourante = 0;
    const QString a = son(QStringLiteral("Banque - A.wav"), 1000);
    const QString b = son(QStringLiteral("Banque - B.wav"), 1000);
    const QString depot = son(QStringLiteral("Depot - Fichier.wav"), 1000);
    QStringList lignes;
    lignes << QStringLiteral("00:File.Sound=") + a << QStringLiteral("00:SoundDuration=1000")
           << QStringLiteral("00:Fin=1") << QStringLiteral("01:File.Sound=") + b
           << QStringLiteral("01:SoundDuration=1000") << QStringLiteral("01:Fin=1");
    QFile fichier(DossierBanques + QStringLiteral("Banque_00.txt"));
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(lignes.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    fichier.close();

    // The drop on cart 1 arrives while cart 0 of the bank waits for its player.
    bool pendant = false;
    QTimer::singleShot(0, m, [&] {
        pendant = Frm_Main::ChangementBanqueEnCours();
        deposer(1, depot);
    });
    BoxScript boxes;
    boxes.answer(Vb::vbNo);
    bool abandon = false;
    m->GestionDesBanques(0, 0, abandon, 0, -1);
    ASSERT_TRUE(pendant);
    for (int i = 0; i < 100 && boxes.requests().empty(); ++i) {
        QThread::msleep(60);
        moteur::pomper();
    }

    // The bank is whole; the drop then finds cart 1 loaded and asks first.
    EXPECT_EQ(moteur::statut(0), QStringLiteral("1"));
    EXPECT_EQ(moteur::statut(1), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[1].File.Sound, b);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Voulez-vous vider la cartouche ?"));
}

// A file whose name a bank file cannot hold (a character outside Windows-1252, a CR or an LF that
// would cut its line) is refused at the drop from the file manager with a notice that says why and
// holds nothing, and the cart stays empty, so no cart is lost or named cut at the next start. Any other name,
// a TAB in it included, goes on the cart, is saved whole and comes back at the next load.
TEST_F(DepotsFichiersTest, ADropOfAFileTheBankCannotNameIsRefusedWithAMessage)
{
    Frm_Main* m = Frm_Main::instance();
    QTemporaryDir banques;
    ASSERT_TRUE(banques.isValid());
    DossierBanques = banques.path() + QStringLiteral("/");
    NoBanqueCourante = 0;
    m->InstallerDepotFichiersCartouches();
    QLabel* panneau = m->PictureCartouche[3];
    // A drag from the file manager: it enters the panel, moves over it and is dropped.
    const auto deposerDepuisLeGestionnaire = [panneau](const QString& fichier) {
        QMimeData donnees;
        donnees.setUrls({QUrl::fromLocalFile(fichier)});
        const QPoint milieu = panneau->rect().center();
        QDragEnterEvent entree(milieu, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panneau, &entree);
        QDragMoveEvent deplacement(milieu, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panneau, &deplacement);
        QDropEvent depot(milieu, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panneau, &depot);
        return entree.isAccepted() && depot.isAccepted();
    };
    const auto attendreStatut = [] {
        for (int i = 0; i < 100 && moteur::statut(3) != QStringLiteral("1"); ++i) {
            QThread::msleep(20);
            moteur::pomper();
        }
    };
    const auto banque = [] {
        QFile fichier(DossierBanques + QStringLiteral("Banque_00.txt"));
        return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray("<absent>");
    };

    struct Cas {
        const char* nom;
        QString fichier;
        bool tenu;
    };
    const Cas cas[] = {
        {"outside Windows-1252", QStringLiteral("日本 テスト.wav"), false},
        {"CR", QStringLiteral("f24_06_cr\rname.wav"), false},
        {"LF", QStringLiteral("f24_06_lf\nname.wav"), false},
        {"Windows-1252", QStringLiteral("Été à l’Œuvre.wav"), true},
        {"TAB", QStringLiteral("f24_06_tab\tname.wav"), true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString chemin = son(c.fichier, 1000);
        BoxScript boxes;
        ASSERT_TRUE(deposerDepuisLeGestionnaire(chemin));
        attendreStatut();
        bool abandon = false;
        m->GestionDesBanques(1, 0, abandon, 0, -1);
        if (!c.tenu) {
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(
                boxes.requests()[0].prompt,
                QStringLiteral("Il y a un problème avec le nom de fichier. Veuillez le renommer.\r\n\r\n"
                               "Son nom contient des caractères que les fichiers de banque ne peuvent pas "
                               "enregistrer:\r\n\r\n") +
                    chemin);
            EXPECT_FALSE(boxes.requests()[0].waits) << "the refusal holds the program until answered";
            EXPECT_EQ(moteur::statut(3), QStringLiteral("0"));
            EXPECT_TRUE(Cartouches[3].File.Sound.isEmpty());
            EXPECT_FALSE(banque().contains("03:"));
            continue;
        }
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_EQ(moteur::statut(3), QStringLiteral("1"));
        EXPECT_EQ(Cartouches[3].File.Sound, chemin);
        EXPECT_TRUE(banque().startsWith("03:File.Sound=" + Win1252::encode(chemin) + "\r\n"))
            << banque().left(200).toStdString();
        // The next load finds the file again.
        m->GestionDesBanques(0, 0, abandon, 0, -1);
        attendreStatut();
        EXPECT_EQ(moteur::statut(3), QStringLiteral("1"));
        EXPECT_EQ(Cartouches[3].File.Sound, chemin);
        m->SftButtonEject[3]->setChecked(false);
        m->Btn_Eject_Click(3);
        ASSERT_EQ(moteur::statut(3), QStringLiteral("0"));
    }
}

// A title and an artist a file's tags give in another script go on the cart as they are, and the
// bank keeps them through a save and a load (the file is UTF-8 while it holds them). The operator is
// told once, at the drop that brings such a text, by a notice that waits for no answer; the loads
// of the bank that follow only trace it. A title Windows-1252 holds brings no notice.
TEST_F(DepotsFichiersTest, TitlesFromTagsInAnyScriptAreKeptByTheBankAndToldOnceAtTheDrop)
{
    Frm_Main* m = Frm_Main::instance();
    QTemporaryDir banques;
    ASSERT_TRUE(banques.isValid());
    DossierBanques = banques.path() + QStringLiteral("/");
    NoBanqueCourante = 0;
    struct Cas {
        const char* nom;
        QString titre;
        QString artiste;
        QString avis;  // the line of the cart in the notice; empty: no notice
    };
    const Cas cas[] = {
        {"Cyrillic title, Polish artist", QStringLiteral("Привет мир"), QStringLiteral("Łódź nocą ő"),
         QStringLiteral("A3 : Привет мир")},
        {"Polish artist alone", QStringLiteral("Thé"), QStringLiteral("Łódź nocą"),
         QStringLiteral("A3 : Łódź nocą")},
        {"Windows-1252", QStringLiteral("Thé à l’Œuvre"), QStringLiteral("Été"), QString()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        BoxScript boxes;
        effacerTraces();
        m->ChargerFichierSonExterne(2, son(QStringLiteral("Tags.wav"), 1000), c.titre, c.artiste);
        moteur::pomper();
        ASSERT_EQ(moteur::statut(2), QStringLiteral("1"));
        if (c.avis.isEmpty()) {
            EXPECT_TRUE(boxes.requests().empty());
        } else {
            ASSERT_EQ(boxes.requests().size(), 1u);
            const Vb::BoxRequest& avis = boxes.requests()[0];
            EXPECT_FALSE(avis.waits) << "the notice of the drop holds the program until answered";
            EXPECT_TRUE(
                avis.prompt.contains(QStringLiteral("\r\n\r\n") + c.avis + QStringLiteral("\r\n\r\n")))
                << avis.prompt.toStdString();
            EXPECT_TRUE(
                avis.prompt.endsWith(QStringLiteral("les postes sous Windows ne les afficheront pas "
                                                    "correctement.")));
            EXPECT_EQ(
                compterTraces(QStringLiteral("Warning: A3: a title has characters a Windows-1252 bank "
                                             "file cannot hold: the bank keeps it in a UTF-8 line |Text: ")),
                1);
        }
        bool abandon = false;
        m->GestionDesBanques(1, 0, abandon, 0, -1);
        QFile fichier(DossierBanques + QStringLiteral("Banque_00.txt"));
        ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
        const QByteArray octets = fichier.readAll();
        // Each new line alone is UTF-8 when Windows-1252 cannot hold it, Windows-1252 otherwise.
        const auto octetsDe = [](const QString& t) {
            return Win1252::canEncode(t) ? Win1252::encode(t) : t.toUtf8();
        };
        const QByteArray lignes =
            "\r\n02:SongLib=" + octetsDe(c.titre) + "\r\n02:ArtistLib=" + octetsDe(c.artiste) + "\r\n";
        EXPECT_TRUE(octets.contains(lignes)) << octets.toStdString();

        // Two loads of the bank: the texts come back, and nothing is shown.
        boxes.clear();
        for (int i = 0; i < 2; ++i) {
            m->GestionDesBanques(0, 0, abandon, 0, -1);
            moteur::pomper();
            EXPECT_EQ(moteur::statut(2), QStringLiteral("1"));
            EXPECT_EQ(Cartouches[2].SongLib, c.titre);
            EXPECT_EQ(Cartouches[2].ArtistLib, c.artiste);
        }
        EXPECT_TRUE(boxes.requests().empty()) << boxes.requests()[0].prompt.toStdString();
        m->SftButtonEject[2]->setChecked(false);
        m->Btn_Eject_Click(2);
        ASSERT_EQ(moteur::statut(2), QStringLiteral("0"));
    }
}

// The notice of a drop shown for real (no answering hook): the drop returns at once with the
// notice standing beside the wall, modeless and asking not to take the focus, and a cart fires
// meanwhile.
TEST_F(DepotsFichiersTest, TheNoticeOfADropHoldsNoOrder)
{
    Frm_Main* m = Frm_Main::instance();
    QTemporaryDir banques;
    ASSERT_TRUE(banques.isValid());
    DossierBanques = banques.path() + QStringLiteral("/");
    NoBanqueCourante = 0;
    const QString premier = son(QStringLiteral("Premier.wav"), 5000);
    m->ChargerFichierSonExterne(0, premier, QStringLiteral("Un"), QString());
    moteur::pomper();
    ASSERT_EQ(moteur::statut(0), QStringLiteral("1"));

    // A modal box would run its own loop inside the drop: it is seen and closed from there, so the
    // test ends and says so.
    bool modale = false;
    QTimer garde;
    QObject::connect(&garde, &QTimer::timeout, [&] {
        if (QWidget* boite = QApplication::activeModalWidget()) {
            modale = true;
            boite->close();
        }
    });
    garde.start(50);
    const Vb::BoxHook hook = Vb::SetBoxHook({});
    m->ChargerFichierSonExterne(1, son(QStringLiteral("Cyrillique.wav"), 1000), QStringLiteral("Привет мир"),
                                QString());
    garde.stop();
    moteur::pomper();
    EXPECT_FALSE(modale) << "the drop's notice held the program in a modal box";
    QMessageBox* avis = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            avis = b;
    ASSERT_NE(avis, nullptr) << "no notice at the drop";
    EXPECT_TRUE(avis->text().contains(QStringLiteral("A2 : Привет мир")));
    EXPECT_FALSE(avis->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Whether the focus stays with the wall is seen on a real display (the offscreen platform
    // activates every window it shows): the notice asks to be shown without it.
    EXPECT_TRUE(avis->testAttribute(Qt::WA_ShowWithoutActivating));

    // Meanwhile A1 fires from its Play button.
    m->SftButtonPlay[0]->click();
    moteur::pomper();
    EXPECT_EQ(moteur::statut(0), QStringLiteral("3"));
    avis->close();
    Vb::SetBoxHook(hook);
}

}  // namespace
