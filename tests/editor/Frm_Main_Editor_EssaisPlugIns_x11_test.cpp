// A user's wall on the X display and the JACK fixture server, the sound editor open on A1: Effets >
// VST > "Charger un effet VST..." lists the installed plug-ins, one of which hangs at its start.
// While they are tried the dialog tells how far the trials are and the wall acts on the studio's
// UDP order (A2, heard on a JACK port of the test's own) as fast as ever; the dialog closed before
// their end kills them; the hang, once tried to the end, is kept and the next opening lists at
// once. The list fills a dialog that shows many rows and grows with its size grip.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>
#include <QWindow>

#include <gtest/gtest.h>

#include "AttenteEditeur.h"
#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "editor/EtatEditeur.h"
#include "editor/Frm_Main_Editor.h"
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

// The level of A2's sound, steady on both channels.
constexpr float kNiveau = 0.5f;
// From an order's datagram to its sound on the sound card, on a wall that is not held up: the
// JACK fixture's periods and the wall's start of a cart take a small share of it.
constexpr int kDelaiOrdreMs = 1000;

// The process ids the plug-in that hangs wrote, one per trial of it.
QList<QByteArray> essaisBloque(const QString& trace)
{
    QList<QByteArray> ids;
    QFile f(trace);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& id : f.readAll().split('\n'))
            if (!id.isEmpty())
                ids << id;
    return ids;
}

// The studio, on a thread of its own so that nothing of the program's interface thread delays it:
// once the plug-in that hangs has started its trial number `essai`, it sends the play order of A2
// and listens until the sound card carries A2's level.
class Regie {
public:
    Regie(JackReader& lecteur, const QString& trace, int essai, quint16 port)
        : fil_([this, &lecteur, trace, essai, port] {
              using Horloge = std::chrono::steady_clock;
              const auto limite = Horloge::now() + std::chrono::seconds(borne(40000) / 1000);
              while (essaisBloque(trace).size() < static_cast<qsizetype>(essai)) {
                  if (Horloge::now() > limite)
                      return;
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              envoye_ = true;
              const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
              sockaddr_in a{};
              a.sin_family = AF_INET;
              a.sin_port = htons(port);
              ::inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
              const char ordre[] = "<Do:Play><Cart:A2>";
              const auto envoi = Horloge::now();
              ::sendto(s, ordre, sizeof ordre - 1, 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
              ::close(s);
              // Short recordings, one after the other, until one carries the level.
              const size_t morceau = jack_test::kRate / 100;
              while (Horloge::now() - envoi < std::chrono::seconds(40)) {
                  lecteur.start(morceau);
                  const auto fin = Horloge::now() + std::chrono::seconds(2);
                  while (lecteur.frames() < morceau && Horloge::now() < fin)
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  if (lecteur.peak(0) > kNiveau / 2) {
                      delaiMs_ = static_cast<int>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - envoi)
                              .count());
                      break;
                  }
              }
          })
    {
    }
    ~Regie()
    {
        if (fil_.joinable())
            fil_.join();
    }
    // Waits for the end; the delay from the order to its sound in ms, -1 when it was never heard.
    int delaiMs()
    {
        fil_.join();
        return delaiMs_;
    }
    bool envoye() const { return envoye_; }

private:
    std::atomic<bool> envoye_{false};
    int delaiMs_ = -1;
    std::thread fil_;
};

}  // namespace

TEST(ParcoursEssaisPlugIns, TheWallPlaysWhilePluginsAreTriedAndAHangIsTriedOnce)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    // No trial found yet: every plug-in is tried at the first opening.
    qputenv("XDG_CACHE_HOME", maison.filePath(QStringLiteral("cache")).toUtf8());
    const QString cache = maison.filePath(QStringLiteral("cache/KX7_Trelvin/essais-lv2.txt"));
    UtiliserLv2EssaiEtBloque();
    const QString trace = maison.filePath(QStringLiteral("bloque.txt"));
    qputenv("KX7_ESSAI_BLOQUE", trace.toUtf8());

    const QString documents = ProgrammeReel::documents(maison.path());
    const QString ton = maison.filePath(QStringLiteral("sons/a1.wav"));
    const QString niveau = maison.filePath(QStringLiteral("sons/a2.wav"));
    QDir().mkpath(maison.filePath(QStringLiteral("sons")));
    // Stereo: the plug-ins' commands refuse a mono sound before their list.
    ASSERT_TRUE(player_test::makeSine(ton, 8, {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    ASSERT_TRUE(player_test::makeLevel(niveau, kNiveau, 60));
    QByteArray banque;
    const std::pair<const char*, QString> sons[] = {{"00", ton}, {"01", niveau}};
    for (const auto& [n, fichier] : sons)
        banque += QByteArray(n) + ":File.Sound=" + fichier.toUtf8() + "\r\n" + n + ":SongLib=Son " + n +
                  "\r\n" + n + ":SoundDuration=8000\r\n" + n + ":PlayDuration=8000\r\n" + n + ":Fin=1\r\n";
    ProgrammeReel::ecrire(documents + QStringLiteral("Bank/Banque_00.txt"), banque);

    // The wall and the editor on the test server's sound card; the studio's orders on a UDP line.
    JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7essais", 2)) << "the JACK fixture server is not reachable";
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

    // The editor on A1, from its number button (a new window: no load has ended in it yet).
    cliquer(centre(mur->SftButtonNoCartouche[0]));
    ASSERT_TRUE(
        attendre([&] { return Frm_Main_Editor::existe() && Frm_Main_Editor::instance()->isVisible(); }));
    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    ASSERT_TRUE(attente_editeur::chargementTermine(w, 0));
    ASSERT_GT(c->SoundDuration(), 0);
    ASSERT_TRUE(jack_test::ecouterCarteSon(lecteur, carte)) << "nothing reaches the sound card";
    pomper(300);

    // Effets > VST > "Charger un effet VST...", then `pendant` with the dialog while it is up; true
    // once the command has ended.
    const auto ouvrirListe = [&](const std::function<void(QDialog*)>& pendant) {
        bool vu = false;
        QTimer guet;
        guet.setInterval(50);
        QObject::connect(&guet, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d == nullptr || d->objectName() != QStringLiteral("ChoixPlugInVst") || !d->windowHandle() ||
                !d->windowHandle()->isExposed())
                return;
            guet.stop();
            pomper(100);
            pendant(d);
            vu = true;
        });
        guet.start();
        cliquer(
            w->BarreMenus->mapToGlobal(w->BarreMenus->actionGeometry(w->mnuEffects->menuAction()).center()));
        EXPECT_TRUE(attendre([&] { return w->mnuEffects->isVisible(); }));
        cliquer(w->mnuEffects->mapToGlobal(
            w->mnuEffects->actionGeometry(w->mnuEffectsVST->menuAction()).center()));
        EXPECT_TRUE(attendre([&] { return w->mnuEffectsVST->isVisible(); }));
        QAction* article = w->findChild<QAction*>(QStringLiteral("mnuEffectsApplyVstFromDisk"));
        EXPECT_NE(article, nullptr);
        if (article != nullptr)
            cliquer(w->mnuEffectsVST->mapToGlobal(w->mnuEffectsVST->actionGeometry(article).center()));
        const bool fini = attendre([&] { return vu && QApplication::activeModalWidget() == nullptr; }, 90000);
        if (!fini)
            ADD_FAILURE() << "dialog seen " << vu << "; " << etatClavier().toStdString();
        return fini;
    };
    const auto abandonner = [](QDialog* d) {
        cliquer(centre(d->findChild<QPushButton*>(QStringLiteral("CommandCancel"))));
        EXPECT_TRUE(attendre([&] { return !d->isVisible(); }));
    };
    const auto enCours = [](QDialog* d) {
        auto* etat = d->findChild<QLabel*>(QStringLiteral("EtatEssais"));
        auto* avance = d->findChild<QProgressBar*>(QStringLiteral("AvanceEssais"));
        return etat != nullptr && avance != nullptr && avance->isVisible() &&
               etat->text().startsWith(QStringLiteral("Essai des effets installés : "));
    };
    const QString images = QCoreApplication::applicationDirPath();

    // First opening, closed while the plug-in that hangs is tried: its trial ends with the dialog.
    ASSERT_TRUE(ouvrirListe([&](QDialog* d) {
        EXPECT_TRUE(attendre([&] { return essaisBloque(trace).size() == 1; }, 20000));
        EXPECT_TRUE(enCours(d));
        d->grab().save(images + QStringLiteral("/essais_en_cours.png"));
        abandonner(d);
    }));
    ASSERT_EQ(essaisBloque(trace).size(), 1);
    const pid_t essai = static_cast<pid_t>(essaisBloque(trace).first().toLongLong());
    EXPECT_TRUE(attendre([&] { return ::kill(essai, 0) != 0; }, 3000)) << "the trial still runs";

    // Second opening: the hang is tried again, to the end of its bound. Meanwhile the studio
    // fires A2, heard within the usual delay.
    Regie regie(lecteur, trace, 2, port);
    ASSERT_TRUE(ouvrirListe([&](QDialog* d) {
        EXPECT_TRUE(enCours(d));
        EXPECT_TRUE(attendre([&] { return regie.envoye(); }, 20000));
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("CommandOK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(attendre([&] { return ok->isEnabled(); }, 40000));
        auto* liste = d->findChild<QListWidget*>(QStringLiteral("ListePlugIns"));
        ASSERT_NE(liste, nullptr);
        EXPECT_EQ(liste->findItems(QStringLiteral("KX7 Gain Stereo"), Qt::MatchExactly).size(), 1);
        EXPECT_TRUE(liste->findItems(QStringLiteral("KX7 Bloque"), Qt::MatchExactly).isEmpty());
        EXPECT_TRUE(liste->findItems(QStringLiteral("KX7 Plantage"), Qt::MatchExactly).isEmpty());
        pomper(200);
        d->grab().save(images + QStringLiteral("/essais_liste.png"));

        // Room for many rows, and more once the dialog is pulled taller by its size grip.
        const int ligne = liste->sizeHintForRow(0);
        ASSERT_GT(ligne, 0);
        EXPECT_GE(liste->viewport()->height() / ligne, 25);
        auto* poignee = d->findChild<QSizeGrip*>();
        ASSERT_NE(poignee, nullptr);
        const int hauteurListe = liste->height();
        const int largeur = d->width();
        const QPoint depart = centre(poignee);
        glisser(depart, depart + QPoint(120, 150));
        EXPECT_TRUE(attendre([&] { return liste->height() >= hauteurListe + 100; }, 3000))
            << liste->height() << " " << hauteurListe;
        EXPECT_GE(d->width(), largeur + 80);
        abandonner(d);
    }));
    const int delai = regie.delaiMs();
    EXPECT_GE(delai, 0) << "the order was never heard";
    EXPECT_LT(delai, kDelaiOrdreMs);
    EXPECT_EQ(essaisBloque(trace).size(), 2);
    // Kept, as a crash is.
    {
        QFile f(cache);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString kept = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(kept.contains(QStringLiteral("\nurn:kx7:test:hang\t") + DossierLv2Bloque()));
        EXPECT_TRUE(kept.contains(QStringLiteral("\til ne répond plus à l'essai\n")));
    }

    // Third opening: the list at once, the plug-in that hangs not tried again.
    ASSERT_TRUE(ouvrirListe([&](QDialog* d) {
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("CommandOK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(attendre([&] { return ok->isEnabled(); }, 3000));
        abandonner(d);
    }));
    EXPECT_EQ(essaisBloque(trace).size(), 2);

    boites.answer(Vb::vbYes);
    mur->close();
    EXPECT_EQ(fins, 1);
    Frm_Main::SetFinProcessus({});
    player::useBackend(player::Backend::Null);
}
