// A new user's whole run inside the test: the program starts with a bank prepared by the test that
// holds two file carts, both carts load, a click on A1's Play button puts it on air, and the
// orderly quit (the close box, Yes to the quit question) leaves the day's trace log with the
// start-up lines and the bank file as it was. The process end is replaced by a counter.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "engine/FrmDirectX.h"
#include "engine/MoteurFixture.h"
#include "network/Frm_MainBis.h"
#include "settings/FrmSetup.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"

namespace {

int g_fins = 0;

bool ton(const QString& fichier, int hz)
{
    return QProcess::execute(
               QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=%1:duration=3").arg(hz), fichier}) == 0;
}

QByteArray lire(const QString& fichier)
{
    QFile f(fichier);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString statut(int c)
{
    return FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(c)]->Caption();
}

}  // namespace

TEST(Parcours, StartPlayA1AndQuitInOrderKeepsTheBank)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    player::NullAudio::use(moteur::peripheriquesParDefaut());
    Frm_Main::SetFinProcessus([] { ++g_fins; });

    const QString sons = maison.path() + QStringLiteral("/sons/");
    ASSERT_TRUE(QDir().mkpath(sons));
    ASSERT_TRUE(ton(sons + QStringLiteral("a1.wav"), 440));
    ASSERT_TRUE(ton(sons + QStringLiteral("a2.wav"), 660));
    // The bank in the form the program writes it: what it saves at the quit must be the same bytes.
    QByteArray banque;
    for (int c = 0; c < 2; ++c) {
        const QByteArray n = "0" + QByteArray::number(c);
        banque += n + ":File.Sound=" + (sons + QStringLiteral("a%1.wav").arg(c + 1)).toUtf8() + "\r\n";
        banque += n + ":SongLib=Son " + QByteArray::number(c + 1) + "\r\n";
        banque += n + ":SoundDuration=3000\r\n" + n + ":PlayDuration=3000\r\n";
        banque += n + ":Fin=1\r\n" + n + ":BtnLink=0\r\n" + n + ":BtnLoop=0\r\n" + n + ":BtnHook=0\r\n" + n +
                  ":BtnIntro=0\r\n" + n + ":BtnPtxOff=0\r\n";
    }
    const QString fichierBanque = maison.path() + QStringLiteral("/Documents/Trelvin/Bank/Banque_00.txt");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fichierBanque).absolutePath()));
    {
        QFile f(fichierBanque);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(banque);
    }

    Frm_Main* m = Frm_Main::instance();
    m->Demarrer();
    ASSERT_EQ(DossierBanques + QStringLiteral("Banque_00.txt"), fichierBanque);
    EXPECT_TRUE(
        attendre([] { return statut(0) == QStringLiteral("1") && statut(1) == QStringLiteral("1"); }, 10000))
        << statut(0).toStdString() << " " << statut(1).toStdString();
    EXPECT_EQ(statut(2), QStringLiteral("0"));
    EXPECT_EQ(Cartouches[0].SongLib, QStringLiteral("Son 1"));

    // A click on A1's Play button.
    QToolButton* play = m->SftButtonPlay[0];
    ASSERT_TRUE(play->isEnabled());
    play->click();
    EXPECT_TRUE(attendre([] { return statut(0) == QStringLiteral("3"); }, 5000)) << statut(0).toStdString();
    EXPECT_EQ(statut(1), QStringLiteral("1"));

    // The orderly quit through the close box: Yes to the quit question.
    BoxScript boites;
    boites.answer(Vb::vbYes);
    m->close();
    EXPECT_EQ(g_fins, 1);
    ASSERT_FALSE(boites.requests().empty());
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Voulez-vous quitter le programme ?"));
    EXPECT_EQ(lire(fichierBanque), banque);

    const QString journal = QString::fromLatin1(
        lire(DossierLog + Lib_Public::D2S(Lib_Public::Maintenant()) + QStringLiteral(".log")));
    for (const char* ligne :
         {"Trelvin: Initialisation", "Trelvin: Initialisation: Look", "Trelvin: Initialisation: DirectX",
          "Trelvin: Initialisation: Boutons", "---------- Frm_Main: Form_Unload: End"})
        EXPECT_TRUE(journal.contains(QString::fromUtf8(ligne))) << ligne;
    Frm_Main::SetFinProcessus({});
}
