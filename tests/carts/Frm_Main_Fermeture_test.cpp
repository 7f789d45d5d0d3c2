// The whole run inside the test: the start-up as a new user gets it (stand-alone, folders under
// Documents), the quit question and its Cancel path, the shutdown and the quit on a signal. The
// process end is replaced by a counter. The tests run in order on one program.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "carts/FrmAbout.h"
#include "carts/FrmMsg.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "devices/Lib_RAMI.h"
#include "engine/FrmDirectX.h"
#include "engine/MoteurFixture.h"
#include "network/Frm_MainBis.h"
#include "playlist/FrmListeDiffusion.h"
#include "settings/FrmSetup.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"

namespace {

int g_fins = 0;

QString settings()
{
    return FrmSetup::FichierSettings();
}

// The day's log, after the waiting lines were written.
QStringList journal()
{
    if (PbBFrmSetupOuverte)
        Lib_Public::TraceLogForce(FrmSetup::instance()->ListeLog);
    Lib_Public::TraceLogForce(Frm_MainBis::instance()->ListeLogTemp);
    QFile f(DossierLog + Lib_Public::D2S(Lib_Public::Maintenant()) + QStringLiteral(".log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QString contenu(const QString& fichier)
{
    QFile f(fichier);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

qsizetype ligne(const QStringList& lignes, const QString& texte, qsizetype depuis = 0)
{
    for (qsizetype i = depuis; i < lignes.size(); ++i)
        if (lignes[i].endsWith(texte))
            return i;
    return -1;
}

// Answers boxes and notes, for each, its text and whether the shutdown flag was up at that moment.
struct Questions {
    std::vector<std::pair<QString, bool>> posees;
    std::deque<int> reponses;
    Vb::BoxHook ancien;
    Questions()
    {
        ancien = Vb::SetBoxHook([this](const Vb::BoxRequest& r) {
            posees.emplace_back(r.prompt, PbBQuitterApplication);
            Vb::BoxAnswer a;
            a.button = Vb::DefaultButton(r.style);
            if (!reponses.empty()) {
                a.button = reponses.front();
                reponses.pop_front();
            }
            return a;
        });
    }
    ~Questions() { Vb::SetBoxHook(ancien); }
};

class Fermeture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A new user's home: the program makes everything under its Documents.
        maison_ = new QTemporaryDir();
        maisonPrivee(maison_->path());
        const QString ini =
            maison_->path() + QStringLiteral("/Documents/Trelvin/Settings/KX7_Trelvin/KX7_Trelvin.ini");
        QDir().mkpath(QFileInfo(ini).absolutePath());
        // A bank number out of range, and a window that was open at the last exit.
        Lib_Systeme::EcritureIni(ini, QStringLiteral("Banque"), QStringLiteral("Last"), QStringLiteral("45"));
        Lib_Systeme::EcritureIni(ini, QStringLiteral("FrmListeDiffusion"), QStringLiteral("Status"),
                                 QStringLiteral("1"));
        player::NullAudio::use(moteur::peripheriquesParDefaut());
        Frm_Main::SetFinProcessus([] { ++g_fins; });
    }
    static void TearDownTestSuite() { Frm_Main::SetFinProcessus({}); }

    static QTemporaryDir* maison_;
};
QTemporaryDir* Fermeture::maison_ = nullptr;

}  // namespace

TEST_F(Fermeture, StartUp_InOrderStandAloneWithTheLastBankKeptInRange)
{
    Frm_Main* m = Frm_Main::instance();
    m->Demarrer();
    EXPECT_FALSE(Environnement_KX);
    EXPECT_EQ(DossierSettings, maison_->path() + QStringLiteral("/Documents/Trelvin/Settings/"));
    EXPECT_TRUE(PbBFrmMainOuverte);
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(PbBFrmMsgOuverte, 0);
    EXPECT_TRUE(Frm_Main::DemarrageTermine());
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Veltaro: Trelvin - ") + Lib_Systeme::VersionApplication() +
                                    QStringLiteral(" - Radio non référencée"));
    EXPECT_EQ(NoBanqueCourante, 0);
    EXPECT_TRUE(m->MnuBanqueLoad[0]->isChecked());
    EXPECT_EQ(PbINoDerniereCartoucheJouee, -1);
    // Stand-alone: no database search on the toolbar.
    ASSERT_NE(m->PushButtonMenu[2], nullptr);
    EXPECT_FALSE(m->PushButtonMenu[2]->isVisible());
    EXPECT_TRUE(m->PushButtonMenu[3]->isVisible());
    // Every cart starts empty.
    for (int c = 0; c < 24; ++c)
        EXPECT_EQ(FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(c)]->Caption(),
                  QStringLiteral("0"))
            << c;

    const QStringList lignes = journal();
    qsizetype i = 0;
    for (const char* etape :
         {"Trelvin: Initialisation", "Trelvin: Initialisation: Look", "Trelvin: Initialisation: DirectX",
          "Trelvin: Initialisation: Setup: Before", "Trelvin: Initialisation: Setup: After",
          "Trelvin: Initialisation: Catégories", "Categories: not read: stand-alone mode",
          "Trelvin: Initialisation: Dossiers son", "Trelvin: Initialisation: Boutons"}) {
        qsizetype trouve = -1;
        for (qsizetype k = i; k < lignes.size() && trouve < 0; ++k)
            if (lignes[k].contains(QString::fromUtf8(etape)))
                trouve = k;
        EXPECT_GE(trouve, 0) << "missing or out of order: " << etape;
        if (trouve >= 0)
            i = trouve;
    }
    // The playlist window was open at the last exit: it opens again.
    EXPECT_TRUE(PbBFrmListeDiffusionOuverte);
}

TEST_F(Fermeture, CloseBox_CancelAtTheSaveQuestionKeepsEverythingRunning)
{
    Frm_Main* m = Frm_Main::instance();
    ASSERT_TRUE(m->isVisible());
    PbBSetupModifie = true;
    Questions q;
    q.reponses = {Vb::vbYes, Vb::vbCancel};
    m->close();
    ASSERT_EQ(q.posees.size(), 2u);
    EXPECT_EQ(q.posees[0].first, QStringLiteral("Voulez-vous quitter le programme ?"));
    EXPECT_EQ(q.posees[1].first, QStringLiteral("Voulez-vous enregistrer les modifications de paramètres ?"));
    // While the operator was asked, the program was still running.
    EXPECT_FALSE(q.posees[1].second);
    EXPECT_EQ(g_fins, 0);
    EXPECT_TRUE(m->isVisible());
    EXPECT_TRUE(FrmSetup::Charge());
    EXPECT_TRUE(PbBFrmDirectXOuverte);
    EXPECT_TRUE(FrmDirectX::instance()->TimerMain->isActive());
    EXPECT_FALSE(PbBQuitterApplication);
    EXPECT_FALSE(PbBQuitterDemande);
    EXPECT_FALSE(Frm_Main::FermetureEnCours());
    EXPECT_EQ(
        Lib_Systeme::LectureIni(settings(), QStringLiteral("Banque"), QStringLiteral("Last"), QString()),
        QStringLiteral("45"));

    // Answering No to the quit question changes nothing either.
    q.posees.clear();
    q.reponses = {Vb::vbNo};
    m->close();
    EXPECT_EQ(q.posees.size(), 1u);
    EXPECT_TRUE(m->isVisible());
    EXPECT_FALSE(PbBQuitterDemande);
    EXPECT_EQ(g_fins, 0);
}

TEST_F(Fermeture, Shutdown_SavesBankAndLastTurnsCartLampsOffUnloadsWindowsAndFlushesTheLogLast)
{
    Frm_Main* m = Frm_Main::instance();
    PbBSetupModifie = false;
    const QString banque = DossierBanques + QStringLiteral("Banque_03.txt");
    QFile::remove(banque);
    m->MnuBanqueLoad_Click(3);
    ASSERT_EQ(NoBanqueCourante, 3);
    ConnexionRAMI = true;
    EtatLampesRAMI = {};
    EtatLampesRAMI[0][0] = true;  // A1
    EtatLampesRAMI[2][3] = true;  // C4
    EtatLampesRAMI[0][6] = true;  // row 7: not a cart
    m->AfficherAPropos();
    ASSERT_TRUE(PbBFrmAboutOuverte);
    // A control kept without a parent is a top-level widget, but no window of the program.
    QLabel egare;
    Questions q;
    q.reponses = {Vb::vbYes};
    m->MnuQuitter_Click();
    ConnexionRAMI = false;

    EXPECT_EQ(g_fins, 1);
    EXPECT_EQ(q.posees.size(), 1u);
    EXPECT_TRUE(PbBQuitterApplication);
    EXPECT_FALSE(PbBFrmMainOuverte);
    EXPECT_TRUE(QFileInfo::exists(banque));
    EXPECT_EQ(
        Lib_Systeme::LectureIni(settings(), QStringLiteral("Banque"), QStringLiteral("Last"), QString()),
        QStringLiteral("3"));
    EXPECT_FALSE(EtatLampesRAMI[0][0]);
    EXPECT_FALSE(EtatLampesRAMI[2][3]);
    EXPECT_TRUE(EtatLampesRAMI[0][6]);
    EXPECT_FALSE(FrmSetup::Charge());
    EXPECT_FALSE(PbBFrmDirectXOuverte);
    EXPECT_FALSE(PbBFrmAboutOuverte);
    EXPECT_EQ(PbBFrmMsgOuverte, 0);
    EXPECT_FALSE(m->isVisible());

    // The log was written last: its last line is the shutdown's end, after its progress lines.
    const QStringList lignes = journal();
    ASSERT_FALSE(lignes.isEmpty());
    EXPECT_TRUE(lignes.last().endsWith(QStringLiteral("---------- Frm_Main: Form_Unload: End")))
        << lignes.last().toStdString();
    const qsizetype debut = ligne(lignes, QStringLiteral("Trelvin: Fermeture en cours: Start"));
    const qsizetype hote = ligne(lignes, QStringLiteral("Trelvin: Fermeture en cours: FrmDirectX"), debut);
    const qsizetype fin = ligne(lignes, QStringLiteral("Trelvin: Fermeture en cours: Close All"), hote);
    EXPECT_GE(debut, 0);
    EXPECT_GT(hote, debut);
    EXPECT_GT(fin, hote);
    // The other windows are traced by their names as they are unloaded, and nothing else is.
    const qsizetype autres = ligne(lignes, QStringLiteral("Trelvin: Fermeture en cours"), hote);
    ASSERT_GT(autres, hote);
    QStringList noms;
    const QString prefixe = QStringLiteral("Trelvin: Fermeture en cours: ");
    for (qsizetype i = autres + 1; i < fin; ++i)
        if (const qsizetype p = lignes[i].indexOf(prefixe); p >= 0)
            noms << lignes[i].mid(p + prefixe.size());
    EXPECT_TRUE(noms.contains(QStringLiteral("FrmAbout"))) << noms.join(QLatin1Char(' ')).toStdString();
    for (const QString& nom : noms)
        EXPECT_TRUE(nom.startsWith(QStringLiteral("Frm"))) << nom.toStdString();
}

// Last: a quit on a signal leaves the boxes suppressed for the rest of the process.
TEST_F(Fermeture, Signal_SameShutdownWithoutQuestionsOptionChangesNotSaved)
{
    Frm_Main::ReinitialiserFermeture();
    FrmSetup::instance();
    FrmDirectX::Load();
    PbBFrmMainOuverte = true;
    Frm_Main* m = Frm_Main::instance();
    m->show();
    m->MnuBanqueLoad_Click(5);
    ASSERT_EQ(NoBanqueCourante, 5);
    // An option changed and not saved.
    const QString avant = contenu(settings());
    PbBSetupModifie = true;
    Questions q;
    m->QuitterSurSignal();
    EXPECT_TRUE(q.posees.empty());
    EXPECT_EQ(g_fins, 2);
    EXPECT_FALSE(FrmSetup::Charge());
    EXPECT_TRUE(QFileInfo::exists(DossierBanques + QStringLiteral("Banque_05.txt")));
    const QString apres = contenu(settings());
    EXPECT_EQ(
        Lib_Systeme::LectureIni(settings(), QStringLiteral("Banque"), QStringLiteral("Last"), QString()),
        QStringLiteral("5"));
    // Only the last bank changed in the settings file.
    QString attendu = avant;
    attendu.replace(QStringLiteral("Last=3"), QStringLiteral("Last=5"));
    EXPECT_EQ(apres, attendu);
}
