// The duration probe: the one-second cache, the size rule of ".s48" files, the file duration of
// the player layer, the full load on the pre-listen player, and never a negative duration.
#include "MoteurFixture.h"

namespace {

bool drapeau = true;

QString ecrireOctets(const QString& chemin, qint64 taille)
{
    QFile f(chemin);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(static_cast<int>(taille), 'x'));
    return chemin;
}

}  // namespace

using Lib_DirectX::VerificationDureeSon;

TEST_F(MoteurTest, Duree_SoundFileMeasuredByThePlayerLayer)
{
    const QString a = son(QStringLiteral("a.wav"), 1500);
    EXPECT_EQ(VerificationDureeSon(a, QStringLiteral("Test"), drapeau), 1500);
    EXPECT_EQ(compterTraces(QStringLiteral("Amp3djPreEcoute.GetSoundFileDuration")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("---> Load sound file")), 0);
}

TEST_F(MoteurTest, Duree_CacheHoldsOneFileForOneSecond)
{
    const QString a = son(QStringLiteral("a.wav"), 1500);
    const QString b = son(QStringLiteral("b.wav"), 700);
    EXPECT_EQ(VerificationDureeSon(a, QStringLiteral("Test"), drapeau), 1500);
    // Changed on disk within the second: the remembered answer comes back, nothing is probed.
    moteur::ecrireWav(a, 2000);
    horloge_ += 999;
    effacerTraces();
    EXPECT_EQ(VerificationDureeSon(a, QStringLiteral("Test"), drapeau), 1500);
    EXPECT_TRUE(traces().isEmpty());
    // The cache kept its first time: one more millisecond and the file is probed again.
    horloge_ += 1;
    EXPECT_EQ(VerificationDureeSon(a, QStringLiteral("Test"), drapeau), 2000);
    // A, B, A within one second probes A twice.
    moteur::ecrireWav(a, 2500);
    EXPECT_EQ(VerificationDureeSon(b, QStringLiteral("Test"), drapeau), 700);
    EXPECT_EQ(VerificationDureeSon(a, QStringLiteral("Test"), drapeau), 2500);
    // A missing file answers 0 and leaves the cache as it was.
    EXPECT_EQ(VerificationDureeSon(dossier_.path() + QStringLiteral("/absent.wav"), QStringLiteral("Test"),
                                   drapeau),
              0);
    moteur::ecrireWav(a, 3000);
    EXPECT_EQ(VerificationDureeSon(a, QStringLiteral("Test"), drapeau), 2500);
}

TEST_F(MoteurTest, Duree_S48FilesBySizeUnlessTheirNameBeginsWithPUB)
{
    // Not a sound at all: only the size can give a duration.
    const QString s48 = ecrireOctets(dossier_.path() + QStringLiteral("/JIN00001.S48"), 3200000);
    EXPECT_EQ(VerificationDureeSon(s48, QStringLiteral("Test"), drapeau), 100000);
    EXPECT_EQ(compterTraces(QStringLiteral("GetSoundFileDuration")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("LoadSoundFast")), 0);

    // Half a millisecond rounds to the even one.
    EXPECT_EQ(VerificationDureeSon(ecrireOctets(dossier_.path() + QStringLiteral("/x.s48"), 48),
                                   QStringLiteral("Test"), drapeau),
              2);

    const QString pub = ecrireOctets(dossier_.path() + QStringLiteral("/PUB00001.s48"), 3200);
    effacerTraces();
    EXPECT_EQ(VerificationDureeSon(pub, QStringLiteral("Test"), drapeau), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("Amp3djPreEcoute.GetSoundFileDuration")), 1);

    EXPECT_EQ(VerificationDureeSon(ecrireOctets(dossier_.path() + QStringLiteral("/vide.s48"), 0),
                                   QStringLiteral("Test"), drapeau),
              0);
}

TEST_F(MoteurTest, Duree_UnreadableFileIsReportedWithoutIncidentAndNeverNegative)
{
    const QString faux = ecrireOctets(dossier_.path() + QStringLiteral("/faux.mp3"), 1000);
    EXPECT_EQ(VerificationDureeSon(faux, QStringLiteral("Test"), drapeau), 0);
    const QString ligne = QStringLiteral(
        "Err: Invalid sound file |GetSoundFileDuration |Sub: Test:Lib_DirectX:VerificationDureeSon");
    EXPECT_EQ(compterTraces(ligne), 1);
    EXPECT_EQ(compterTraces(QString(ligne.size(), u'-')), 2);
    EXPECT_EQ(Frm_Main::instance()->ListeIncidents[0]->findItems(ligne, Qt::MatchContains).size(), 0);
    // The full load was tried, failed, and its answer (0, not the failure code) is remembered.
    EXPECT_EQ(
        compterTraces(QStringLiteral("Err: File: ") + faux + QStringLiteral(" |LoadSoundFast |Sub: Test:")),
        1);
    effacerTraces();
    EXPECT_EQ(VerificationDureeSon(faux, QStringLiteral("Test"), drapeau), 0);
    EXPECT_TRUE(traces().isEmpty());
}

TEST_F(MoteurTest, Duree_OlderControlLoadsThePreListenPlayer)
{
    const float version = ControlVersion;
    ControlVersion = 3.0f;
    const QString a = son(QStringLiteral("a.wav"), 1200);
    EXPECT_EQ(VerificationDureeSon(a, QStringLiteral("Test"), drapeau), 1200);
    ControlVersion = version;
    EXPECT_EQ(compterTraces(QStringLiteral("GetSoundFileDuration")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("---> Load sound file: ") + a + QStringLiteral(" |Sub: Test:")),
              1);
    EXPECT_EQ(compterTraces(QStringLiteral("CloseSound |Sub: Test:Lib_DirectX:VerificationDureeSon")), 1);
    // The pre-listen player holds nothing afterwards.
    double duree = 0;
    EXPECT_EQ(moteur::hote()->Amp3djPreEcoute->SoundDurationGet(0, duree, 0), -20);
}
