// A user's wall on the X display and the JACK fixture server, the sound editor open on A1, a 44.1 kHz
// sound: Effets > VST > "Charger un effet VST...", a plug-in that passed its trial picked in the list
// by a double click, "Appliquer le VST" clicked in its host dialog. The plug-ins misbehave once
// applied: one crashes in its run at 44.1 kHz only, one hangs there, and one aborts as it is made,
// offered only because a spoilt cache of the trials says it passed. Each time the program lives on,
// the wall acts on the studio's UDP order (A2, heard on a JACK port of the test's own), a notice
// and a trace line say why the effect was not applied, and the sound is heard as it was. No plug-in
// library is ever mapped in the program.
#include <atomic>
#include <chrono>
#include <functional>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "EntreeX11.h"
#include "ParcoursX11.h"
#include "common/Lib_Public.h"
#include "engine/FrmDirectX.h"
#include "platform/player/PlayerMedia.h"
#include "support/PlugInsEssai.h"

namespace {

using namespace entree_x11;
using namespace parcours_x11;

// A1's tone and A2's level.
constexpr float kTon = 0.25f;
constexpr float kNiveau = 0.5f;

// Whether a line of the trace holds the text: in the lines not written yet, or in the day's log
// (Windows-1252, read as Latin-1, which is the same for the letters of the texts looked for).
bool traceContient(const QString& journal, const QString& texte)
{
    for (const ListeLignes* lignes : {&Lib_Public::TamponLog(), &Lib_Public::TamponLogTemp()})
        for (const QString& l : lignes->lignes())
            if (l.contains(texte))
                return true;
    QFile f(journal);
    return f.open(QIODevice::ReadOnly) && QString::fromLatin1(f.readAll()).contains(texte);
}

// A line of the trials' cache that says the plug-in of uri in library passed its trial, keyed as
// the program keys its lines (the library's path, size and time, and the features it gives): what
// a line the program wrote for another plug-in of that library holds, with an empty reason.
QByteArray ligneEssaiReussi(const QString& uri, const QString& bibliotheque)
{
    const QFileInfo info(bibliotheque);
    QByteArray donnees;
    for (const char* f : {LV2_URID__map, LV2_BUF_SIZE__boundedBlockLength, LV2_BUF_SIZE__fixedBlockLength,
                          LV2_BUF_SIZE__powerOf2BlockLength, LV2_OPTIONS__options})
        donnees += f;
    const QString cle = info.canonicalFilePath() + QLatin1Char('|') + QString::number(info.size()) +
                        QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch()) +
                        QLatin1Char('|') + QString::number(qChecksum(donnees), 16);
    return (uri + QLatin1Char('\t') + cle + QLatin1Char('\t') + QLatin1Char('\n')).toUtf8();
}

// The lines of the trace that hold the text: those not written yet and those of the day's log.
int lignesTrace(const QString& journal, const QString& texte)
{
    int n = 0;
    for (const ListeLignes* lignes : {&Lib_Public::TamponLog(), &Lib_Public::TamponLogTemp()})
        n += static_cast<int>(lignes->lignes().filter(texte).size());
    QFile f(journal);
    if (f.open(QIODevice::ReadOnly))
        n += static_cast<int>(QString::fromLatin1(f.readAll()).count(texte));
    return n;
}

}  // namespace

TEST(ParcoursRenduPlugIns, APluginThatCrashesHangsOrAbortsOnceAppliedEndsAloneAndTheWallPlaysOn)
{
    MurEnRegie plateau;
    ASSERT_NO_FATAL_FAILURE(plateau.preparer());
    const QTemporaryDir& maison = plateau.maison;
    const QString rendu = DossierLv2Rendu();
    const QString bibliotheque = rendu + QStringLiteral("/kx7rendu.lv2/kx7rendu.so");
    ASSERT_TRUE(QFile::exists(bibliotheque)) << bibliotheque.toStdString();
    qputenv("LV2_PATH", (DossierLv2Essai() + QLatin1Char(':') + rendu).toLocal8Bit());
    // The cache says the plug-in that aborts as it is made passed its trial.
    qputenv("XDG_CACHE_HOME", maison.filePath(QStringLiteral("cache")).toUtf8());
    ProgrammeReel::ecrire(maison.filePath(QStringLiteral("cache/KX7_Trelvin/essais-lv2.txt")),
                          ligneEssaiReussi(QStringLiteral("urn:kx7:test:abort"), bibliotheque));

    const QString& documents = plateau.documents;
    const QString& ton = plateau.ton;
    const QString& niveau = plateau.niveau;
    // Stereo (the plug-ins' commands refuse a mono sound), at 44.1 kHz.
    ASSERT_TRUE(player_test::makeMedia(
        ton, QStringLiteral("aevalsrc=exprs='%1*sin(2*PI*440*t)|%1*sin(2*PI*440*t)':s=44100:d=8").arg(kTon),
        {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    ASSERT_TRUE(player_test::makeLevel(niveau, kNiveau, 2));
    ProgrammeReel::ecrire(documents + QStringLiteral("Bank/Banque_00.txt"),
                          banque({{"00", ton, "8000"}, {"01", niveau, "2000"}}));

    ASSERT_NO_FATAL_FAILURE(plateau.demarrer("kx7rendu"));
    ASSERT_NO_FATAL_FAILURE(plateau.ouvrirEditeur());
    Frm_Main_Editor* w = plateau.w;
    ActiveSoundEditor* c = plateau.c;
    ASSERT_EQ(c->GetSampleRate(), 44100);
    auto& lecteur = plateau.lecteur;
    BoxScript& boites = plateau.boites;
    ASSERT_NEAR(niveauEntendu(w, lecteur), kTon, 0.03f);

    const auto appliquer = [w](const QString& nom, const std::function<void()>& applique) {
        const int editions = w->PvIEditionsTerminees;
        if (!choisirEtAppliquer(w, nom))
            return false;
        applique();
        // The bound of a render that hangs, and the start of its process on a loaded machine.
        return attendre([&] { return w->PvIEditionsTerminees > editions; }, 40000);
    };

    struct Cas {
        const char* nom;
        const char* raison;  // the part of the reason that tells what happened
        bool regie;          // the studio fires A2 while the plug-in runs
    };
    const Cas cas[] = {
        {"KX7 Gain Plantage 44100", "il a arrêté son traitement à 44100 Hz (signal 11", false},
        {"KX7 Abandon", "il a arrêté son traitement à 44100 Hz (signal 6", false},
        {"KX7 Gain Bloque 44100", "il ne répond plus depuis 10 s à 44100 Hz", true},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        const QString nom = QString::fromUtf8(k.nom);
        boites.clear();
        // Once told, the studio fires A2 and listens until the sound card carries A2's level.
        std::atomic<bool> partir{false};
        std::unique_ptr<Regie> regie;
        if (k.regie)
            regie = std::make_unique<Regie>(
                lecteur, plateau.port, [&partir] { return partir.load(); },
                std::chrono::milliseconds(borne(60000)), kNiveau * 0.8f,
                std::chrono::milliseconds(borne(10000)));
        ASSERT_TRUE(appliquer(nom, [&] { partir = true; })) << "the edit never ended";
        if (regie) {
            EXPECT_GE(regie->delaiMs(), 0) << "the wall did not play A2 while the plug-in hung";
        }
        EXPECT_EQ(w->PvLResultatDerniereEdition, 0);
        EXPECT_FALSE(c->UndoAvailable());
        // Told in a notice that waits for nobody, and in the trace.
        const QString debut = QStringLiteral("L'effet '") + nom + QStringLiteral("' n'a pas été appliqué: ");
        ASSERT_TRUE(attendre([&] { return !boites.requests().empty(); }, 5000));
        const Vb::BoxRequest& avis = boites.requests().back();
        EXPECT_FALSE(avis.waits);
        EXPECT_TRUE(avis.prompt.startsWith(debut + QString::fromUtf8(k.raison))) << avis.prompt.toStdString();
        const QString ligne = QStringLiteral("Editor: VST: '") + nom + QStringLiteral("' not applied: ") +
                              QString::fromUtf8(k.raison);
        EXPECT_TRUE(attendre([&] { return traceContient(ProgrammeReel::journalDuJour(documents), ligne); }));
        // Told once, and by its reason alone.
        EXPECT_EQ(lignesTrace(ProgrammeReel::journalDuJour(documents), ligne), 1);
        EXPECT_EQ(lignesTrace(ProgrammeReel::journalDuJour(documents), QStringLiteral("|SoundEditDone")), 0);
        // A2 has ended by now: the editor's sound is heard as it was.
        EXPECT_TRUE(attendre(
            [] { return FrmDirectX::instance()->LabelCartStatus[1]->Caption() != QStringLiteral("3"); },
            10000));
        EXPECT_NEAR(niveauEntendu(w, lecteur), kTon, 0.03f);
        const QStringList lv2 = {QStringLiteral(".lv2/")};
        EXPECT_TRUE(bibliothequesMappees(lv2).isEmpty()) << bibliothequesMappees(lv2).join(' ').toStdString();
    }

    plateau.fermer();
}
