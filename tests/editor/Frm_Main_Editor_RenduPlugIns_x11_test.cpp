// A user's wall on the X display and the JACK fixture server, the sound editor open on A1, a 44.1 kHz
// sound: Effets > VST > "Charger un effet VST...", a plug-in that passed its trial picked in the list
// by a double click, "Appliquer le VST" clicked in its host dialog. The plug-ins misbehave once
// applied: one crashes in its run at 44.1 kHz only, one hangs there, and one aborts as it is made,
// offered only because a spoilt cache of the trials says it passed. Each time the program lives on,
// the wall acts on the studio's UDP order (A2, heard on a JACK port of the test's own), a notice
// and a trace line say why the effect was not applied, and the sound is heard as it was. No plug-in
// library is ever mapped in the program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>
#include <QWindow>

#include <gtest/gtest.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "AttenteEditeur.h"
#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "editor/EtatEditeur.h"
#include "editor/FrmEditorHostVstEditor.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/FrmDirectX.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"
#include "support/PlugInsEssai.h"
#include "support/ProgrammeReel.h"

namespace {

using jack_test::JackReader;
using namespace entree_x11;

// A1's tone and A2's level.
constexpr float kTon = 0.25f;
constexpr float kNiveau = 0.5f;

// The files of plug-in libraries (in an LV2 bundle) mapped in this process.
QStringList bibliothequesPlugIns()
{
    QStringList chemins;
    QFile carte(QStringLiteral("/proc/self/maps"));
    if (!carte.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps cannot be read")};
    for (const QByteArray& ligne : carte.readAll().split('\n')) {
        const qsizetype debut = ligne.indexOf('/');
        const QString chemin = debut < 0 ? QString() : QString::fromLocal8Bit(ligne.mid(debut));
        if (chemin.contains(QLatin1String(".lv2/")) && !chemins.contains(chemin))
            chemins << chemin;
    }
    return chemins;
}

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

// The studio, on a thread of its own: once told, it sends the play order of A2 and listens until
// the sound card carries A2's level.
class Regie {
public:
    Regie(JackReader& lecteur, quint16 port)
        : fil_([this, &lecteur, port] {
              using Horloge = std::chrono::steady_clock;
              const auto limite = Horloge::now() + std::chrono::milliseconds(borne(60000));
              while (!partir_) {
                  if (Horloge::now() > limite)
                      return;
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
              sockaddr_in a{};
              a.sin_family = AF_INET;
              a.sin_port = htons(port);
              ::inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
              const char ordre[] = "<Do:Play><Cart:A2>";
              ::sendto(s, ordre, sizeof ordre - 1, 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
              ::close(s);
              // Short recordings, one after the other, until one carries the level.
              const size_t morceau = jack_test::kRate / 100;
              const auto fin = Horloge::now() + std::chrono::milliseconds(borne(10000));
              while (Horloge::now() < fin) {
                  lecteur.start(morceau);
                  const auto bout = Horloge::now() + std::chrono::seconds(2);
                  while (lecteur.frames() < morceau && Horloge::now() < bout)
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  if (lecteur.peak(0) > kNiveau * 0.8f) {
                      entendu_ = true;
                      break;
                  }
              }
          })
    {
    }
    ~Regie()
    {
        partir_ = true;
        if (fil_.joinable())
            fil_.join();
    }
    void partir() { partir_ = true; }
    // Waits for the end: whether A2 was heard.
    bool entendu()
    {
        fil_.join();
        return entendu_;
    }

private:
    std::atomic<bool> partir_{false};
    std::atomic<bool> entendu_{false};
    std::thread fil_;
};

}  // namespace

TEST(ParcoursRenduPlugIns, APluginThatCrashesHangsOrAbortsOnceAppliedEndsAloneAndTheWallPlaysOn)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    const QString rendu = DossierLv2Rendu();
    const QString bibliotheque = rendu + QStringLiteral("/kx7rendu.lv2/kx7rendu.so");
    ASSERT_TRUE(QFile::exists(bibliotheque)) << bibliotheque.toStdString();
    qputenv("LV2_PATH", (DossierLv2Essai() + QLatin1Char(':') + rendu).toLocal8Bit());
    // The cache says the plug-in that aborts as it is made passed its trial.
    qputenv("XDG_CACHE_HOME", maison.filePath(QStringLiteral("cache")).toUtf8());
    ProgrammeReel::ecrire(maison.filePath(QStringLiteral("cache/KX7_Trelvin/essais-lv2.txt")),
                          ligneEssaiReussi(QStringLiteral("urn:kx7:test:abort"), bibliotheque));

    const QString documents = ProgrammeReel::documents(maison.path());
    const QString ton = maison.filePath(QStringLiteral("sons/a1.wav"));
    const QString niveau = maison.filePath(QStringLiteral("sons/a2.wav"));
    QDir().mkpath(maison.filePath(QStringLiteral("sons")));
    // Stereo (the plug-ins' commands refuse a mono sound), at 44.1 kHz.
    ASSERT_TRUE(player_test::makeMedia(
        ton, QStringLiteral("aevalsrc=exprs='%1*sin(2*PI*440*t)|%1*sin(2*PI*440*t)':s=44100:d=8").arg(kTon),
        {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    ASSERT_TRUE(player_test::makeLevel(niveau, kNiveau, 2));
    QByteArray banque;
    const std::tuple<const char*, QString, QByteArray> sons[] = {{"00", ton, "8000"}, {"01", niveau, "2000"}};
    for (const auto& [n, fichier, duree] : sons)
        banque += QByteArray(n) + ":File.Sound=" + fichier.toUtf8() + "\r\n" + n + ":SongLib=Son " + n +
                  "\r\n" + n + ":SoundDuration=" + duree + "\r\n" + n + ":PlayDuration=" + duree + "\r\n" +
                  n + ":Fin=1\r\n";
    ProgrammeReel::ecrire(documents + QStringLiteral("Bank/Banque_00.txt"), banque);

    // The wall and the editor on the test server's sound card; the studio's orders on a UDP line.
    JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7rendu", 2)) << "the JACK fixture server is not reachable";
    const int carte = jack_test::carteSon();
    ASSERT_GE(carte, 0) << "no sound card among the output devices";
    quint16 port = 0;
    {
        QUdpSocket s;
        ASSERT_TRUE(s.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        port = s.localPort();
    }
    ProgrammeReel::ecrire(documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
                          "[Devices]\r\nOutputDeviceSet=" + QByteArray::number(carte) +
                              "\r\n[Cart_A]\r\nDevice=" + QByteArray::number(carte) +
                              "\r\n[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(port) +
                              "\r\nActif_0=1\r\n");

    BoxScript boites;
    int fins = 0;
    Frm_Main::SetFinProcessus([&fins] { ++fins; });
    GardeModale garde(240000);
    Frm_Main* mur = Frm_Main::instance();
    mur->Demarrer();
    ASSERT_TRUE(attendre([&] { return mur->windowHandle() && mur->windowHandle()->isExposed(); }, 30000));
    ASSERT_TRUE(
        attendre([] { return Cartouches[0].SoundDuration > 0 && Cartouches[1].SoundDuration > 0; }, 30000));
    pomper(500);

    cliquer(centre(mur->SftButtonNoCartouche[0]));
    ASSERT_TRUE(
        attendre([&] { return Frm_Main_Editor::existe() && Frm_Main_Editor::instance()->isVisible(); }));
    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    ASSERT_TRUE(attente_editeur::chargementTermine(w, 0));
    ASSERT_EQ(c->GetSampleRate(), 44100);
    ASSERT_TRUE(jack_test::ecouterCarteSon(lecteur, carte)) << "nothing reaches the sound card";
    pomper(300);

    // The peak of what the editor plays from 1 s on, started by its play button and stopped by F4.
    const auto niveauEntendu = [&] {
        EXPECT_EQ(c->SeekSound(1000, 0), 0);
        cliquer(centre(w->SftButtonMagneto[0]));
        EXPECT_TRUE(attendre([&] { return c->GetPlayerStatus() == 1; }));
        EXPECT_TRUE(lecteur.record(jack_test::kRate / 4));
        const float crete = lecteur.peak(0);
        touche(QStringLiteral("F4"));
        EXPECT_TRUE(attendre([&] { return c->GetPlayerStatus() == 0; }));
        return crete;
    };
    ASSERT_NEAR(niveauEntendu(), kTon, 0.03f);

    // Picks the plug-in in the list by a double click and clicks "Appliquer le VST" in its host
    // dialog; true once the edit it started has ended.
    const auto appliquer = [&](const QString& nom, const std::function<void()>& applique) {
        bool choisi = false;
        bool hoteVu = false;
        std::function<void()> hote = [&] {
            auto* d = dynamic_cast<FrmEditorHostVstEditor*>(QApplication::activeModalWidget());
            if (d == nullptr || !d->windowHandle() || !d->windowHandle()->isExposed()) {
                QTimer::singleShot(100, hote);
                return;
            }
            hoteVu = true;
            pomper(200);
            cliquer(centre(d->CommandApply));
        };
        std::function<void()> choix = [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* liste = d != nullptr ? d->findChild<QListWidget*>(QStringLiteral("ListePlugIns")) : nullptr;
            auto* ok = d != nullptr ? d->findChild<QPushButton*>(QStringLiteral("CommandOK")) : nullptr;
            if (liste == nullptr || ok == nullptr || !ok->isEnabled() || !d->windowHandle()->isExposed()) {
                QTimer::singleShot(100, choix);
                return;
            }
            choisi = true;
            const auto trouves = liste->findItems(nom, Qt::MatchExactly);
            if (trouves.isEmpty()) {
                ADD_FAILURE() << nom.toStdString() << " is not offered";
                d->reject();
                return;
            }
            liste->scrollToItem(trouves[0]);
            pomper(100);
            const QPoint p = liste->viewport()->mapToGlobal(liste->visualItemRect(trouves[0]).center());
            xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                     QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                     QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
            QTimer::singleShot(100, hote);
        };
        const int editions = w->PvIEditionsTerminees;
        QTimer::singleShot(200, choix);
        cliquer(
            w->BarreMenus->mapToGlobal(w->BarreMenus->actionGeometry(w->mnuEffects->menuAction()).center()));
        EXPECT_TRUE(attendre([&] { return w->mnuEffects->isVisible(); }));
        cliquer(w->mnuEffects->mapToGlobal(
            w->mnuEffects->actionGeometry(w->mnuEffectsVST->menuAction()).center()));
        EXPECT_TRUE(attendre([&] { return w->mnuEffectsVST->isVisible(); }));
        QAction* article = w->findChild<QAction*>(QStringLiteral("mnuEffectsApplyVstFromDisk"));
        EXPECT_NE(article, nullptr);
        if (article == nullptr)
            return false;
        cliquer(w->mnuEffectsVST->mapToGlobal(w->mnuEffectsVST->actionGeometry(article).center()));
        if (!attendre([&] { return choisi && hoteVu && FrmEditorHostVstEditor::Charge() == nullptr; },
                      60000)) {
            ADD_FAILURE() << nom.toStdString() << ": list seen " << choisi << ", host dialog seen " << hoteVu;
            return false;
        }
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
        std::unique_ptr<Regie> regie;
        if (k.regie)
            regie = std::make_unique<Regie>(lecteur, port);
        ASSERT_TRUE(appliquer(nom, [&] {
            if (regie)
                regie->partir();
        })) << "the edit never ended";
        if (regie) {
            EXPECT_TRUE(regie->entendu()) << "the wall did not play A2 while the plug-in hung";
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
        // A2 has ended by now: the editor's sound is heard as it was.
        EXPECT_TRUE(attendre(
            [] { return FrmDirectX::instance()->LabelCartStatus[1]->Caption() != QStringLiteral("3"); },
            10000));
        EXPECT_NEAR(niveauEntendu(), kTon, 0.03f);
        EXPECT_TRUE(bibliothequesPlugIns().isEmpty()) << bibliothequesPlugIns().join(' ').toStdString();
    }

    boites.answer(Vb::vbYes);
    mur->close();
    EXPECT_EQ(fins, 1);
    Frm_Main::SetFinProcessus({});
    player::useBackend(player::Backend::Null);
}
