// The web radio window: the stream-title reading, the load (captions, level, marks), the closes
// and their Status, and a stream served on the loopback network played by a click, its title
// drawn on the labels, the transport buttons clicked, and the failures with and without a box.
#include <QCloseEvent>
#include <QFile>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "carts/AutoSizeLabel.h"
#include "carts/MurFixture.h"
#include "common/IniFile.h"
#include "common/PathMap.h"
#include "common/VbLabel.h"
#include "platform/player/ServeurRadio.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/TexteDessine.h"
#include "video/FrmWebRadios.h"

using player::NullAudio;
using player_test::ServeurRadio;

namespace {

class WebRadiosTest : public MurTest {
protected:
    static void SetUpTestSuite()
    {
        MurTest::SetUpTestSuite();
        media_ = new QTemporaryDir;
        mp3_ = media_->filePath(QStringLiteral("radio.mp3"));
        ASSERT_TRUE(player_test::makeRadioMp3(mp3_, 4));
    }
    static void TearDownTestSuite()
    {
        delete media_;
        MurTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        MurTest::SetUp();
        Amp3djStream::SetTimeouts(3000, 3000);
        serveur_ = std::make_unique<ServeurRadio>(mp3_);
        ASSERT_TRUE(serveur_->valide());
        serveur_->setMeta("StreamTitle='Artiste Un - Titre Un';StreamUrl='';");
        FrmSetup* s = FrmSetup::instance();
        for (size_t i = 0; i < 5; ++i) {
            s->TexteStreamTitre[i]->clear();
            s->TexteStreamAdresse[i]->clear();
        }
    }

    void TearDown() override
    {
        fermer(false);
        serveur_.reset();
        MurTest::TearDown();
    }

    static QString settings() { return FrmSetup::FichierSettings(); }
    static QString lire(const char* section, const char* cle)
    {
        return Lib_Systeme::LectureIni(settings(), QString::fromLatin1(section), QString::fromLatin1(cle),
                                       QStringLiteral("?"));
    }

    // Closes the window: from its close box (the window system's close) or by the program.
    static void fermer(bool parOperateur)
    {
        if (!FrmWebRadios::Charge())
            return;
        QCloseEvent e;
        if (parOperateur)
            QSpontaneKeyEvent::setSpontaneous(&e);
        // Delivered as the window system delivers it (sendEvent would clear the spontaneous mark).
        QCoreApplication::instance()->notify(FrmWebRadios::instance(), &e);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void cliquer(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    // Loudest left sample over the next ms of the output clock.
    static float ecouter(int ms = 100)
    {
        NullAudio::advance(ms);
        return NullAudio::peak(0, 0);
    }
    static bool entendu()
    {
        return attendre([] { return ecouter() > 0.05f; }, 10000);
    }

    static inline QTemporaryDir* media_ = nullptr;
    static inline QString mp3_;
    std::unique_ptr<ServeurRadio> serveur_;
};

TEST(StreamTitle, ReadsArtistAndTitle)
{
    struct Cas {
        const char* tag;
        bool trouve;
        const char* artiste;
        const char* titre;
    };
    const Cas cas[] = {
        {"StreamTitle='Artist - Title';", true, "Artist", "Title"},
        {"streamtitle='A - B';", true, "A", "B"},
        {"StreamTitle='Artist - Title", true, "Artist", "Title"},
        {"StreamTitle='A-B - C';", true, "A-B", "C"},
        {"StreamTitle='A - B - C';", true, "A", "B - C"},
        {"StreamTitle='Jingle';", true, "", "Jingle"},
        {"StreamTitle=' Jingle ';", true, "", " Jingle "},
        {"StreamTitle='Artist_Title';", true, "Artist", "Title"},
        {"StreamTitle='-News';", true, "", "-News"},
        {"StreamTitle=' - News';", true, "", "News"},
        // The title ends at its closing quote and semicolon: StreamUrl is not part of it.
        {"StreamTitle='A - B';StreamUrl='';", true, "A", "B"},
        {"StreamTitle='Guns N' Roses - Don't Cry';StreamUrl='http://x';", true, "Guns N' Roses", "Don't Cry"},
        {"StreamTitle='';", true, "", ""},
        {"StreamTitle='", true, "", ""},
        {"icy-name: Radio", false, "", ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.tag);
        QString artiste = QStringLiteral("avant"), titre = QStringLiteral("avant");
        EXPECT_EQ(FrmWebRadios::LireStreamTitle(QString::fromUtf8(c.tag), artiste, titre), c.trouve);
        if (c.trouve) {
            EXPECT_EQ(artiste, QString::fromUtf8(c.artiste));
            EXPECT_EQ(titre, QString::fromUtf8(c.titre));
        }
    }
}

TEST_F(WebRadiosTest, Load_CaptionsLevelAndStatusOfEachClose)
{
    FrmSetup::instance()->TexteStreamTitre[0]->setText(QStringLiteral("Radio Une"));
    FrmSetup::instance()->TexteStreamTitre[1]->setText(QStringLiteral("   "));
    struct Cas {
        const char* stocke;  // nullptr: no key
        int curseur;
        const char* infobulle;
    };
    const Cas cas[] = {{nullptr, 0, "100"}, {"30", 30, "70"}, {"250", 100, "0"}, {"-5", 0, "100"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.stocke ? c.stocke : "none");
        if (c.stocke)
            IniFile::write(PathMap::toLocal(settings()), QStringLiteral("Stream_1"), QStringLiteral("Level"),
                           QString::fromLatin1(c.stocke));
        else
            IniFile::removeKey(PathMap::toLocal(settings()), QStringLiteral("Stream_1"), QStringLiteral("Level"));
        FrmWebRadios* f = FrmWebRadios::Afficher();
        EXPECT_TRUE(PbBFrmWebRadiosOuverte);
        EXPECT_EQ(f->CommandStream[0]->text(), QStringLiteral("Radio Une"));
        EXPECT_EQ(f->CommandStream[1]->text(), QStringLiteral("Stream non paramétré n°2"));
        EXPECT_EQ(f->CommandStream[4]->text(), QStringLiteral("Stream non paramétré n°5"));
        for (QRadioButton* r : f->RadioButtonSelected)
            EXPECT_TRUE(r->isHidden());
        EXPECT_EQ(f->SliderLevelWebRadio->value(), c.curseur);
        EXPECT_EQ(f->SliderLevelWebRadio->toolTip(), QString::fromLatin1(c.infobulle));
        fermer(true);
        EXPECT_FALSE(PbBFrmWebRadiosOuverte);
        EXPECT_EQ(lire("FrmWebRadios", "Status"), QStringLiteral("0"));
        EXPECT_EQ(lire("Stream_1", "Level"), QString::number(c.curseur));
    }
    // The program's close (the end of the run) asks for the window again at the next start.
    FrmWebRadios::Afficher();
    fermer(false);
    EXPECT_EQ(lire("FrmWebRadios", "Status"), QStringLiteral("1"));
}

TEST_F(WebRadiosTest, StartUp_ReopensTheWindowFromItsStatus)
{
    for (const char* statut : {"0", "1"}) {
        SCOPED_TRACE(statut);
        Lib_Systeme::EcritureIni(settings(), QStringLiteral("FrmWebRadios"), QStringLiteral("Status"),
                                 QString::fromLatin1(statut));
        mur()->RouvrirFenetres();
        const bool ouverte = QByteArray(statut) == "1";
        EXPECT_EQ(FrmWebRadios::Charge(), ouverte);
        if (ouverte) {
            EXPECT_TRUE(FrmWebRadios::instance()->isVisible());
        }
        EXPECT_EQ(compterTraces(QStringLiteral("FrmWebRadios: window not available")), 0);
        fermer(false);
    }
}

TEST_F(WebRadiosTest, Click_PlaysTheStreamAndDrawsItsTitle)
{
    FrmSetup::instance()->TexteStreamAdresse[2]->setText(QStringLiteral("  ") + serveur_->url(QStringLiteral("/radio")) +
                                                         QStringLiteral("  "));
    BoxScript boites;
    FrmWebRadios* f = FrmWebRadios::Afficher();
    cliquer(f->CommandStream[2]);
    EXPECT_TRUE(f->RadioButtonSelected[2]->isVisible());
    EXPECT_TRUE(f->RadioButtonSelected[2]->isChecked());
    ASSERT_TRUE(entendu());
    EXPECT_TRUE(f->SftButtonPlay->isChecked());
    ASSERT_TRUE(attendre([&] { return f->LabelCartoucheTitre->text() == QStringLiteral("Titre Un"); }));
    EXPECT_TRUE(TexteDessine::montre(f->MyFrameCartoucheVideo, f->LabelCartoucheArtiste, QStringLiteral("Artiste Un")));
    EXPECT_TRUE(TexteDessine::montre(f->MyFrameCartoucheVideo, f->LabelCartoucheTitre, QStringLiteral("Titre Un")));
    EXPECT_TRUE(f->TextTags->toPlainText().startsWith(QStringLiteral("StreamTitle='Artiste Un - Titre Un';")));
    EXPECT_TRUE(f->TextTags->toPlainText().contains(QStringLiteral("\nicy-name: Radio Test")));

    // Markup a stream sends is shown as text, with the label rule for "&".
    // The server sends the sound two seconds ahead of the output, so the new title is heard (and
    // shown) that much of the output clock later: a bound of real time wide enough for a busy machine.
    serveur_->setMeta("StreamTitle='<b>Rock</b> & Co - <i>Fin</i>';");
    ASSERT_TRUE(attendre(
        [&] {
            ecouter(20);
            return f->LabelCartoucheTitre->text() == QStringLiteral("<i>Fin</i>");
        },
        30000));
    EXPECT_TRUE(TexteDessine::montre(f->MyFrameCartoucheVideo, f->LabelCartoucheArtiste,
                                     Vb::LabelText(QStringLiteral("<b>Rock</b> & Co"))));
    EXPECT_TRUE(TexteDessine::montre(f->MyFrameCartoucheVideo, f->LabelCartoucheTitre, QStringLiteral("<i>Fin</i>")));

    // Play, clicked while playing, stops: the connection is let go and the buttons come up.
    cliquer(f->SftButtonPlay);
    EXPECT_EQ(f->Amp3djWebRadios.GetPlayerStatus(0), Amp3djStream::Stopped);
    EXPECT_TRUE(attendre([&] { return serveur_->ouvertes() == 0; }));
    EXPECT_FALSE(f->SftButtonPlay->isChecked());
    EXPECT_EQ(ecouter(200), 0.0f);
    // Play again plays; Pause down pauses, Pause up resumes.
    cliquer(f->SftButtonPlay);
    EXPECT_TRUE(f->SftButtonPlay->isChecked());
    ASSERT_TRUE(entendu());
    cliquer(f->SftButtonPause);
    EXPECT_EQ(f->Amp3djWebRadios.GetPlayerStatus(0), Amp3djStream::Paused);
    EXPECT_TRUE(f->SftButtonPlay->isChecked() && f->SftButtonPause->isChecked());
    EXPECT_EQ(ecouter(200), 0.0f);
    cliquer(f->SftButtonPause);
    EXPECT_EQ(f->Amp3djWebRadios.GetPlayerStatus(0), Amp3djStream::Playing);
    EXPECT_FALSE(f->SftButtonPause->isChecked());
    EXPECT_TRUE(entendu());
    // The options' sixth output moves the playing stream to the other device.
    VbComboBox* sortie = FrmSetup::instance()->ComboPeripheriqueOut[5];
    ASSERT_TRUE(PbBFrmSetupOuverte);
    ASSERT_GE(sortie->ListCount(), 2);
    sortie->setListIndex(1);
    EXPECT_TRUE(attendre([] {
        NullAudio::advance(100);
        return NullAudio::peak(1, 0) > 0.05f && NullAudio::peak(0, 0) == 0.0f;
    }));
    sortie->setListIndex(0);
    EXPECT_TRUE(entendu());
    // The network's stop.
    f->StopperFlux();
    EXPECT_TRUE(attendre([&] { return serveur_->ouvertes() == 0; }));
    EXPECT_FALSE(f->SftButtonStop->isChecked() || f->SftButtonPlay->isChecked() || f->SftButtonPause->isChecked());
    // The labels keep the last title.
    EXPECT_EQ(f->LabelCartoucheTitre->text(), QStringLiteral("<i>Fin</i>"));
    EXPECT_TRUE(boites.requests().empty());
}

TEST_F(WebRadiosTest, EachStationShowsItsOwnTitlesFromIcyOrFromEachPartOfAChainedOgg)
{
    // Two Ogg Vorbis files joined: a chained stream, whose parts name what they play in their
    // comments, with no ICY metadata at all.
    QList<QByteArray> parties;
    const struct {
        const char* artiste;
        const char* titre;
    } morceaux[] = {{"Artiste Ogg", "Premier Titre"}, {"Autre Artiste", "Second Titre"}};
    for (const auto& m : morceaux) {
        const QString fichier = media_->filePath(QStringLiteral("partie %1.ogg").arg(parties.size()));
        ASSERT_TRUE(
            player_test::makeSine(fichier, 3,
                                  {QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                                   QStringLiteral("-serial_offset"), QString::number(parties.size() + 7),
                                   QStringLiteral("-metadata"), QStringLiteral("ARTIST=%1").arg(m.artiste),
                                   QStringLiteral("-metadata"), QStringLiteral("TITLE=%1").arg(m.titre)}));
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        parties << f.readAll();
    }
    serveur_->setOgg(parties);
    FrmSetup* s = FrmSetup::instance();
    s->TexteStreamAdresse[0]->setText(serveur_->url(QStringLiteral("/chaine.ogg")));
    s->TexteStreamAdresse[1]->setText(serveur_->url(QStringLiteral("/metazero")));
    s->TexteStreamAdresse[2]->setText(serveur_->url(QStringLiteral("/radio")));
    BoxScript boites;
    FrmWebRadios* f = FrmWebRadios::Afficher();
    const auto montre = [f](const char* artiste, const char* titre) {
        return TexteDessine::montre(f->MyFrameCartoucheVideo, f->LabelCartoucheArtiste,
                                    QString::fromUtf8(artiste)) &&
               TexteDessine::montre(f->MyFrameCartoucheVideo, f->LabelCartoucheTitre,
                                    QString::fromUtf8(titre));
    };
    // No title: nothing drawn where the labels are.
    const auto vide = [f] {
        const QImage image = f->MyFrameCartoucheVideo->grab().toImage();
        int encre = 0;
        for (const QLabel* l :
             {static_cast<QLabel*>(f->LabelCartoucheArtiste), static_cast<QLabel*>(f->LabelCartoucheTitre)})
            encre += l->text().isEmpty() ? TexteDessine::pixelsDeCouleur(
                                               image, TexteDessine::place(l, f->MyFrameCartoucheVideo),
                                               l->palette().color(l->foregroundRole()))
                                         : 1000;
        return encre == 0;
    };

    // The first part's comments as soon as it plays; the second part's once the stream reaches it.
    cliquer(f->CommandStream[0]);
    ASSERT_TRUE(entendu());
    EXPECT_TRUE(attendre([&] { return montre("Artiste Ogg", "Premier Titre"); }));
    serveur_->libererPartie();
    EXPECT_TRUE(attendre(
        [&] {
            ecouter(100);
            return montre("Autre Artiste", "Second Titre");
        },
        15000));
    // Another station starts without the last one's title, and keeps none while it names nothing.
    cliquer(f->CommandStream[1]);
    EXPECT_TRUE(vide());
    ASSERT_TRUE(entendu());
    EXPECT_TRUE(vide());
    // An ICY station after it shows its own title.
    cliquer(f->CommandStream[2]);
    EXPECT_TRUE(vide());
    EXPECT_TRUE(attendre(
        [&] {
            ecouter(20);
            return montre("Artiste Un", "Titre Un");
        },
        10000));
    EXPECT_TRUE(boites.requests().empty());
}

TEST_F(WebRadiosTest, LevelBarsFallToZeroWhenTheStreamStopsOrEnds)
{
    FrmSetup* s = FrmSetup::instance();
    s->TexteStreamAdresse[0]->setText(serveur_->url(QStringLiteral("/radio")));
    s->TexteStreamAdresse[1]->setText(serveur_->url(QStringLiteral("/fin")));
    BoxScript boites;
    FrmWebRadios* f = FrmWebRadios::Afficher();
    const std::array<QWidget*, 2> places = {f->PictureVuMeterLeft, f->PictureVuMeterRight};
    const auto image = [f] { return f->MyFrameCartoucheVideo->grab().toImage(); };
    // Nothing played yet: the bars show their background alone.
    const QColor fond = image().pixelColor(places[0]->geometry().center());
    // The lit pixels of both bars' middle columns, as drawn.
    const auto allumes = [&] {
        const QImage i = image();
        int n = 0;
        for (QWidget* p : places) {
            const QRect g = p->geometry();
            for (int y = g.top(); y <= g.bottom(); ++y)
                n += i.pixelColor(g.center().x(), y) != fond ? 1 : 0;
        }
        return n;
    };
    ASSERT_EQ(allumes(), 0);
    const auto eteintes = [&] { return attendre([&] { return allumes() == 0; }, 2000); };
    const auto bougent = [&] {
        return attendre(
            [&] {
                ecouter(20);
                return allumes() > 0;
            },
            10000);
    };

    // Stop clicked while the stream plays.
    cliquer(f->CommandStream[0]);
    ASSERT_TRUE(bougent());
    cliquer(f->SftButtonStop);
    EXPECT_TRUE(eteintes()) << allumes() << " pixels lit after Stop";

    // A stream whose server sends the sound once and closes.
    cliquer(f->CommandStream[1]);
    ASSERT_TRUE(bougent());
    ASSERT_TRUE(attendre(
        [&] {
            ecouter(100);
            return f->Amp3djWebRadios.GetPlayerStatus(0) != Amp3djStream::Playing;
        },
        20000));
    EXPECT_TRUE(eteintes()) << allumes() << " pixels lit after the end";
    EXPECT_TRUE(boites.requests().empty());
}

TEST_F(WebRadiosTest, Failures_BoxForTheOperatorTraceForTheNetwork)
{
    FrmSetup* s = FrmSetup::instance();
    s->TexteStreamAdresse[0]->setText(serveur_->url(QStringLiteral("/absent")));
    s->TexteStreamAdresse[3]->setText(QStringLiteral("file:///etc/hostname"));
    BoxScript boites;
    FrmWebRadios* f = FrmWebRadios::Afficher();
    const QString echec = QStringLiteral("URL non valide ou Stream non accessible. Réessayez plus tard.");

    // No address: a box, nothing opened, the marks as they were.
    cliquer(f->CommandStream[1]);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Aucune adresse paramétrée"));
    EXPECT_EQ(boites.requests()[0].title, QStringLiteral("Web Radios"));
    EXPECT_TRUE(f->RadioButtonSelected[1]->isHidden());

    for (int n : {0, 3}) {
        SCOPED_TRACE(n);
        boites.clear();
        cliquer(f->CommandStream[static_cast<size_t>(n)]);
        ASSERT_TRUE(attendre([&] { return !boites.requests().empty(); }));
        EXPECT_EQ(boites.requests()[0].prompt, echec);
        EXPECT_FALSE(f->SftButtonPlay->isChecked());
        EXPECT_TRUE(f->RadioButtonSelected[static_cast<size_t>(n)]->isVisible());
    }

    // The network's orders: trace and incident lines, never a box.
    boites.clear();
    effacerTraces();
    f->LancerFlux(0);
    ASSERT_TRUE(attendre([&] { return compterTraces(echec) == 1; }));
    f->LancerFlux(1);
    EXPECT_EQ(compterTraces(QStringLiteral("FrmWebRadio:CommandStream_Click: Aucune adresse paramétrée")), 1);
    // A number no preset has changes nothing, the marks included.
    f->LancerFlux(6);
    EXPECT_EQ(compterTraces(QStringLiteral("Warning: FrmWebRadio:LancerFlux: No preset stream 7")), 1);
    EXPECT_TRUE(f->RadioButtonSelected[0]->isVisible());
    EXPECT_TRUE(boites.requests().empty());
}

}  // namespace
