// Shared by the cart loader tests: the player host on the null audio backend (engine fixture),
// every cart ejected before each test, records filled with sound files written at test time,
// and, for the tests that load database titles, the demo suite opened as base 0.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QToolButton>

#include "DemoSuite.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Public_Data.h"
#include "database/Lib_Trelvin.h"
#include "engine/MoteurFixture.h"
#include "settings/VbControls.h"

class ChargementTest : public MoteurTest {
protected:
    // The player host is loaded once per test program: a second choice of the null backend (the
    // next test suite) would leave the host's players without their backend.
    static void SetUpTestSuite()
    {
        static bool fait = false;
        if (!fait)
            MoteurTest::SetUpTestSuite();
        fait = true;
    }

    void SetUp() override
    {
        MoteurTest::SetUp();
        FrmSetup* s = FrmSetup::instance();
        s->CheckColonnes[3]->setValue(0);
        s->CheckColonnes[6]->setValue(1);
        for (size_t c = 0; c < 4; ++c)
            s->CheckColonneAfficherDegrade[c]->setValue(0);
        PbSDragSource.clear();
        DragDropTitre = false;
        DossierApplication = dossier_.path() + QStringLiteral("/");
        ejecterToutesLesCartouches();
    }

    static Frm_Main* fenetre() { return Frm_Main::instance(); }
    static size_t n(int c) { return static_cast<size_t>(c); }

    // A record of a file cart: the sound, its duration, a title and an artist.
    TypeCartouche fiche(const QString& nom, int32_t ms, const QString& titre = QStringLiteral("Titre"))
    {
        TypeCartouche r;
        r.File.Sound = son(nom, ms);
        r.SoundDuration = ms;
        r.PlayDuration = ms;
        r.SongLib = titre;
        r.ArtistLib = QStringLiteral("Artiste");
        return r;
    }

    // Fills cart c with the record and loads it as every loader does.
    void charger(int c, const TypeCartouche& r)
    {
        Cartouches[n(c)] = r;
        fenetre()->ChargerCartouche(static_cast<int16_t>(c));
        moteur::pomper();
    }

    // Starts cart c as its Play button does.
    void jouer(int c)
    {
        fenetre()->SftButtonPlay[n(c)]->setChecked(true);
        fenetre()->SftButtonPlay_Click(static_cast<int16_t>(c));
        moteur::pomper();
        ASSERT_EQ(moteur::statut(c), QStringLiteral("3"));
    }

    QString ecrireImage(const QString& chemin, QColor couleur = Qt::red)
    {
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(couleur);
        EXPECT_TRUE(image.save(chemin, "JPG"));
        return chemin;
    }
};

// The demo suite, made once per test program, opened as base 0 (stations 1 and 2).
class ChargementBaseTest : public ChargementTest {
protected:
    static const DemoSuite::Suite& suite()
    {
        static QTemporaryDir dossier;
        static DemoSuite::Suite s;
        static bool fait = false;
        if (!fait) {
            QString erreur;
            fait = DemoSuite::Creer(dossier.path() + QStringLiteral("/suite"), DemoSuite::OptionsRapides(),
                                    &s, &erreur);
            if (!fait)
                ADD_FAILURE() << "demo suite: " << erreur.toStdString();
        }
        return s;
    }

    void SetUp() override
    {
        ChargementTest::SetUp();
        Lib_Data_Pervasive::ReinitialiserEtat();
        Lib_Trelvin::OublierCaches();
        Lib_Public::OublierDossiersSons();
        DossierData = suite().dossierData;
        DossierConfig = suite().dossierConfig;
        DossierLocal = suite().dossierLocal;
        DossierShared = suite().dossierShared;
        BaseCourante = 0;
        StationCourante = 1;
        static const char* sections[] = {"Mus", "Jin", "Lin", "Rub", "Inf", "Emi",
                                         "Ann", "Chr", "Spe", "Pre", "Pub", "Ext"};
        const QString systeme = suite().dossierConfig + QStringLiteral("KX7_Systeme.ini");
        TabDossiersSons = TypeTabDossiersSons();
        for (size_t k = 0; k < 12; ++k)
            for (size_t r = 0; r < 10; ++r)
                TabDossiersSons[0][k][r] = Lib_Systeme::LectureIni(
                    systeme, QStringLiteral("Dossiers_Sons_") + QString::fromLatin1(sections[k]),
                    QStringLiteral("0") + QString::number(r), QString());
        Lib_Data_Pervasive_2::InitGeneralData();
        for (int16_t f : DemoSuite::FichiersOuverts())
            Lib_Data_Pervasive::FichierPervasiveOuvrir(0, 1, 2, f);
        QDir(suite().dossierShared + QStringLiteral("Image")).removeRecursively();
    }

    void TearDown() override
    {
        for (qsizetype i = DemoSuite::FichiersOuverts().size() - 1; i >= 0; --i)
            Lib_Data_Pervasive::FichierPervasiveFermer(0, 1, 2, DemoSuite::FichiersOuverts()[i]);
        Lib_Data_Pervasive::ReinitialiserEtat();
        Lib_Trelvin::OublierCaches();
        Lib_Public::OublierDossiersSons();
        ChargementTest::TearDown();
    }

    // A copy of title 00000001 under another code, with its own title text, flags and sound file.
    void copierTitre(const QString& code, const QString& titre, bool video, bool titreExport)
    {
        QString fichier;
        int32_t duree = 0;
        ASSERT_TRUE(Lib_Trelvin::ChargerDonneesSonMorceau(0, 1, QStringLiteral("00000001"), fichier, duree));
        Lib_Public::EclateRepFicExt(fichier);
        QFile::copy(fichier, PbTRepFicExt.Rep + code + PbTRepFicExt.Ext);
        QString cle = QStringLiteral("00000001");
        for (int16_t f : {int16_t(22), int16_t(26)}) {
            cle = QStringLiteral("00000001");
            Lib_Data_Pervasive::BTRieve(0, kBtrGetEqual, cle, 0, f, 1, QStringLiteral("Test"));
            ASSERT_EQ(BtrStatus, 0);
            if (f == 22) {
                EnrMorceau.setCode(code);
                EnrMorceau.setTitre(titre);
                EnrMorceau.setTitreSuite(QString());
                EnrMorceau.setVersion(QString());
                EnrMorceau.setVideo(video ? QStringLiteral("O") : QStringLiteral("N"));
                EnrMorceau.setTitreExport(titreExport ? QStringLiteral("O") : QStringLiteral("N"));
            } else {
                EnrMagnetophone.setCode(code);
            }
            Lib_Data_Pervasive::BTRieve(0, kBtrInsert, cle, 0, f, 1, QStringLiteral("Test"));
            ASSERT_EQ(BtrStatus, 0);
        }
    }

    void renseignement(const QString& code, const QString& type, const QString& texte)
    {
        EnrRenseignement.Effacer();
        EnrRenseignement.setCode(code);
        EnrRenseignement.setTypeTexte(type);
        EnrRenseignement.setTexteRenseignement(texte);
        QString cle(10, u' ');
        Lib_Data_Pervasive::BTRieve(0, kBtrInsert, cle, 0, 32, 1, QStringLiteral("Test"));
        ASSERT_EQ(BtrStatus, 0);
    }
};
