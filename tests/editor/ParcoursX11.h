// The user's runs on the Xvfb display and the JACK fixture that go through the wall or the editor's
// plug-in commands: the wall on the test server's sound card taking the studio's UDP orders, the
// editor opened from it, the plug-in list and host dialog answered with the mouse.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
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
#include "editor/FrmEditorHostVstEditor.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"
#include "support/ProgrammeReel.h"

namespace parcours_x11 {

// The editor on A1, from the wall's number button, shown and exposed on the display.
inline ::testing::AssertionResult editeurDeA1(Frm_Main* mur)
{
    entree_x11::cliquer(entree_x11::centre(mur->SftButtonNoCartouche[0]));
    if (!attendre([] { return Frm_Main_Editor::existe() && Frm_Main_Editor::instance()->isVisible(); }))
        return ::testing::AssertionFailure() << "the editor never opened";
    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    if (!attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }))
        return ::testing::AssertionFailure() << "the editor window was never exposed";
    return ::testing::AssertionSuccess();
}

// A bank's text: a line set per sound, its number, file and duration in ms.
inline QByteArray banque(std::initializer_list<std::tuple<const char*, QString, QByteArray>> sons)
{
    QByteArray texte;
    for (const auto& [n, fichier, duree] : sons)
        texte += QByteArray(n) + ":File.Sound=" + fichier.toUtf8() + "\r\n" + n + ":SongLib=Son " + n +
                 "\r\n" + n + ":SoundDuration=" + duree + "\r\n" + n + ":PlayDuration=" + duree + "\r\n" + n +
                 ":Fin=1\r\n";
    return texte;
}

// The studio's order sent to the wall's UDP line at 127.0.0.2, from any thread.
inline void envoyerOrdre(quint16 port, const char* ordre)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    ::sendto(s, ordre, qstrlen(ordre), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::close(s);
}

// Short recordings of the sound card, one after the other, until one carries a peak above `seuil`
// or `fin` has passed; whether one did. From any thread.
inline bool entendre(jack_test::JackReader& lecteur, float seuil, std::chrono::steady_clock::time_point fin)
{
    using Horloge = std::chrono::steady_clock;
    const size_t morceau = jack_test::kRate / 100;
    while (Horloge::now() < fin) {
        lecteur.start(morceau);
        const auto bout = Horloge::now() + std::chrono::seconds(2);
        while (lecteur.frames() < morceau && Horloge::now() < bout)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (lecteur.peak(0) > seuil)
            return true;
    }
    return false;
}

// The studio, on a thread of its own so that nothing of the program's interface thread delays it:
// once `pret` holds (looked at every 10 ms, for `attente` at most), it sends the play order of A2
// to the wall's UDP line and listens, for `ecoute` at most, until the sound card carries a peak
// above `seuil`.
class Regie {
public:
    Regie(jack_test::JackReader& lecteur,
          quint16 port,
          std::function<bool()> pret,
          std::chrono::milliseconds attente,
          float seuil,
          std::chrono::milliseconds ecoute)
        : fil_([this, &lecteur, port, pret = std::move(pret), attente, seuil, ecoute] {
              using Horloge = std::chrono::steady_clock;
              const auto limite = Horloge::now() + attente;
              while (!pret()) {
                  if (fini_ || Horloge::now() > limite)
                      return;
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              envoye_ = true;
              const auto envoi = Horloge::now();
              envoyerOrdre(port, "<Do:Play><Cart:A2>");
              if (entendre(lecteur, seuil, envoi + ecoute))
                  delaiMs_ = static_cast<int>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - envoi).count());
          })
    {
    }
    ~Regie()
    {
        fini_ = true;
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
    std::atomic<bool> fini_{false};
    std::atomic<bool> envoye_{false};
    int delaiMs_ = -1;
    std::thread fil_;
};

// The wall and the editor on the test server's sound card, the studio's orders on a UDP line;
// `lecteur` records what reaches the card. Its steps assert: run them in ASSERT_NO_FATAL_FAILURE.
class MurEnRegie {
public:
    // The program's private home in a folder of the test, its documents, and where A1's and A2's
    // sounds go.
    QTemporaryDir maison;
    QString documents;
    QString ton;
    QString niveau;
    jack_test::JackReader lecteur;
    int carte = -1;
    quint16 port = 0;
    BoxScript boites;
    Frm_Main* mur = nullptr;
    Frm_Main_Editor* w = nullptr;
    ActiveSoundEditor* c = nullptr;

    // The home made and the sounds' folder with it, before anything is written there.
    void preparer()
    {
        ASSERT_TRUE(maison.isValid());
        maisonPrivee(maison.path());
        documents = ProgrammeReel::documents(maison.path());
        ton = maison.filePath(QStringLiteral("sons/a1.wav"));
        niveau = maison.filePath(QStringLiteral("sons/a2.wav"));
        QDir().mkpath(maison.filePath(QStringLiteral("sons")));
    }

    // The wall started on the bank of the documents, whose A1 and A2 it has loaded; `client`
    // names the JACK client of `lecteur`.
    void demarrer(const char* client)
    {
        ASSERT_TRUE(lecteur.open(client, 2)) << "the JACK fixture server is not reachable";
        carte = jack_test::carteSon();
        ASSERT_GE(carte, 0) << "no sound card among the output devices";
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
        Frm_Main::SetFinProcessus([this] { ++fins_; });
        garde_.emplace(240000);
        mur = Frm_Main::instance();
        mur->Demarrer();
        ASSERT_TRUE(attendre([&] { return mur->windowHandle() && mur->windowHandle()->isExposed(); }, 30000));
        ASSERT_TRUE(attendre(
            [] { return Cartouches[0].SoundDuration > 0 && Cartouches[1].SoundDuration > 0; }, 30000));
        entree_x11::pomper(500);
    }

    // The editor on A1, from its number button (a new window: no load has ended in it yet), its
    // load ended and its sound heard on the card.
    void ouvrirEditeur()
    {
        ASSERT_TRUE(editeurDeA1(mur));
        w = Frm_Main_Editor::instance();
        c = w->ActiveSoundEditor1;
        ASSERT_TRUE(attente_editeur::chargementTermine(w, 0));
        ASSERT_TRUE(jack_test::ecouterCarteSon(lecteur, carte)) << "nothing reaches the sound card";
        entree_x11::pomper(300);
    }

    // The wall closed as the user closes it, once, its question answered yes.
    void fermer()
    {
        boites.answer(Vb::vbYes);
        mur->close();
        EXPECT_EQ(fins_, 1);
        Frm_Main::SetFinProcessus({});
        player::useBackend(player::Backend::Null);
    }

private:
    int fins_ = 0;
    std::optional<entree_x11::GardeModale> garde_;
};

// The peak of what the editor plays from 1 s on, started by its play button and stopped by F4.
inline float niveauEntendu(Frm_Main_Editor* w, jack_test::JackReader& lecteur)
{
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    EXPECT_EQ(c->SeekSound(1000, 0), 0);
    entree_x11::cliquer(entree_x11::centre(w->SftButtonMagneto[0]));
    EXPECT_TRUE(attendre([&] { return c->GetPlayerStatus() == 1; }));
    EXPECT_TRUE(lecteur.record(jack_test::kRate / 4));
    const float crete = lecteur.peak(0);
    entree_x11::touche(QStringLiteral("F4"));
    EXPECT_TRUE(attendre([&] { return c->GetPlayerStatus() == 0; }));
    return crete;
}

// Effets > VST > "Charger un effet VST..." chosen with the mouse; false when the item is missing
// or a menu did not open.
inline bool choisirChargerVst(Frm_Main_Editor* w)
{
    QAction* article = w->findChild<QAction*>(QStringLiteral("mnuEffectsApplyVstFromDisk"));
    EXPECT_NE(article, nullptr);
    return article != nullptr && entree_x11::choisirDansMenus(w->BarreMenus, w->mnuEffects, article);
}

// `faire` with the plug-in's host dialog once it is up and exposed, looked for every 100 ms.
inline void quandHoteVst(std::function<void(FrmEditorHostVstEditor*)> faire)
{
    QTimer::singleShot(100, [faire = std::move(faire)] {
        auto* d = dynamic_cast<FrmEditorHostVstEditor*>(QApplication::activeModalWidget());
        if (d == nullptr || !d->windowHandle() || !d->windowHandle()->isExposed())
            quandHoteVst(faire);
        else
            faire(d);
    });
}

// A double click on a row of the list, as the user picks a plug-in.
inline void doubleCliquer(QListWidget* liste, QListWidgetItem* rang)
{
    const QPoint p = liste->viewport()->mapToGlobal(liste->visualItemRect(rang).center());
    entree_x11::xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

// The plug-in of that name picked by a double click in the list of "Charger un effet VST...", once
// the list is up and ready (looked for every 100 ms from 200 ms on, while this object lives), then
// `ensuite` called. A name the list does not offer fails the test and closes the list.
class ChoixDansLaListe {
public:
    explicit ChoixDansLaListe(const QString& nom, std::function<void()> ensuite = {})
    {
        *essai_ = [vue = vue_, nom, ensuite = std::move(ensuite),
                   suite = std::weak_ptr<std::function<void()>>(essai_)] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* liste = d != nullptr ? d->findChild<QListWidget*>(QStringLiteral("ListePlugIns")) : nullptr;
            auto* ok = d != nullptr ? d->findChild<QPushButton*>(QStringLiteral("CommandOK")) : nullptr;
            if (liste == nullptr || ok == nullptr || !ok->isEnabled() || !d->windowHandle()->isExposed()) {
                if (const auto encore = suite.lock())
                    QTimer::singleShot(100, *encore);
                return;
            }
            *vue = true;
            const auto trouves = liste->findItems(nom, Qt::MatchExactly);
            if (trouves.isEmpty()) {
                ADD_FAILURE() << nom.toStdString() << " is not offered";
                d->reject();
                return;
            }
            liste->scrollToItem(trouves[0]);
            entree_x11::pomper(100);
            doubleCliquer(liste, trouves[0]);
            if (ensuite)
                ensuite();
        };
        QTimer::singleShot(200, *essai_);
    }

    // True once the list was seen.
    bool vue() const { return *vue_; }

private:
    // Shared with the timers that look for the list, which may outlive a wait that failed.
    std::shared_ptr<bool> vue_ = std::make_shared<bool>(false);
    std::shared_ptr<std::function<void()>> essai_ = std::make_shared<std::function<void()>>();
};

// Picks the plug-in in the list of "Charger un effet VST..." by a double click and clicks "Appliquer
// le VST" in its host dialog; true once the dialogs are gone, the edit started.
inline bool choisirEtAppliquer(Frm_Main_Editor* w, const QString& nom)
{
    // Shared with the timers that look for the host dialog, which may outlive a wait that failed.
    const auto hoteVu = std::make_shared<bool>(false);
    const ChoixDansLaListe choix(nom, [hoteVu] {
        quandHoteVst([hoteVu](FrmEditorHostVstEditor* d) {
            *hoteVu = true;
            entree_x11::pomper(200);
            entree_x11::cliquer(entree_x11::centre(d->CommandApply));
        });
    });
    EXPECT_TRUE(choisirChargerVst(w));
    if (!attendre([&] { return choix.vue() && *hoteVu && FrmEditorHostVstEditor::Charge() == nullptr; },
                  60000)) {
        ADD_FAILURE() << nom.toStdString() << ": list seen " << choix.vue() << ", host dialog seen "
                      << *hoteVu;
        return false;
    }
    return true;
}

// The files mapped in this process whose path holds one of `marques`: the plug-in libraries
// the program loaded.
inline QStringList bibliothequesMappees(const QStringList& marques)
{
    QStringList chemins;
    QFile carte(QStringLiteral("/proc/self/maps"));
    if (!carte.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps cannot be read")};
    for (const QByteArray& ligne : carte.readAll().split('\n')) {
        const qsizetype debut = ligne.indexOf('/');
        if (debut < 0)
            continue;
        const QString chemin = QString::fromLocal8Bit(ligne.mid(debut));
        for (const QString& m : marques)
            if (chemin.contains(m) && !chemins.contains(chemin)) {
                chemins << chemin;
                break;
            }
    }
    return chemins;
}

}  // namespace parcours_x11
