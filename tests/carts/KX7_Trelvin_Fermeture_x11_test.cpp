// The real program ended in each way a station ends it, before its start has read the last bank and
// after: the start is held in the JACK library, whose metadata database a process that died left
// locked (VerrouMetadonneesJack.h), in a JACK world of the test's own. Before the bank is read the
// wall holds nothing of it: whatever ends the program (Ctrl+Q typed during the wait and "Oui", the
// closer, SIGTERM), the bank file and the number of the last bank stay as they were, and the trace
// says why the bank was not saved. After a normal load the close box's quit saves the bank as
// always.
#include <sys/prctl.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/player/MondeJackPrive.h"
#include "platform/player/VerrouMetadonneesJack.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Xdotool.h"
#include "support/Signal.h"

namespace {

// Made before main, while the process has one thread.
const bool g_mondePrive = jack_test::mondePrive();

constexpr const char* kServeur = "kx7quitter";
const QString kLegendeMur = QStringLiteral("^Veltaro: Trelvin");

// What a window manager sends when its close box is pressed: WM_DELETE_WINDOW to the window.
void fermerParLeGestionnaire(qulonglong fenetre)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    auto atome = [c](const char* nom) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(nom)), nom), nullptr);
        xcb_atom_t a = XCB_ATOM_NONE;
        if (r != nullptr)
            a = r->atom;
        free(r);
        return a;
    };
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = static_cast<xcb_window_t>(fenetre);
    ev.type = atome("WM_PROTOCOLS");
    ev.data.data32[0] = atome("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t envoi =
        xcb_send_event_checked(c, 0, ev.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_generic_error_t* erreur = xcb_request_check(c, envoi);
    EXPECT_EQ(erreur, nullptr);
    free(erreur);
    xcb_disconnect(c);
}

ino_t inode(const QString& chemin)
{
    struct stat st {};
    return ::stat(QFile::encodeName(chemin).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// One run of the program under a home of its own, its start held in the JACK library until let go.
class Programme {
public:
    Programme()
    {
        if (!maison_.isValid() || !etat_.isValid())
            return;
        documents_ = ProgrammeReel::documents(maison_.path());
        const QString son = maison_.filePath(QStringLiteral("sons/a1.wav"));
        if (!ProgrammeReel::ton(son, 440, 5))
            return;
        // As the program writes a bank, so that its save shows as the same bytes.
        banque_ = "00:File.Sound=" + son.toUtf8() +
                  "\r\n00:SongLib=Son 1\r\n00:SoundDuration=5000\r\n00:PlayDuration=5000\r\n00:Fin=1\r\n";
        for (const char* bouton : {"BtnLink", "BtnLoop", "BtnHook", "BtnIntro", "BtnPtxOff"})
            banque_ += QByteArray("00:") + bouton + "=0\r\n";
        // The last bank, and bank 0, which a wall whose start has not read the last bank's number
        // stands for.
        ProgrammeReel::ecrire(banque(), banque_);
        ProgrammeReel::ecrire(banque(0), banque_);
        ProgrammeReel::ecrire(reglages(), "[Banque]\r\nLast=7\r\n");
        QProcessEnvironment env = ProgrammeReel::environnement(maison_.path(), QStringLiteral("xcb"));
        env.remove(QStringLiteral("KX7_AUDIO"));  // the program's own output: PortAudio and JACK
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QString::fromLatin1(kServeur));
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        processus_.setProcessEnvironment(env);
        processus_.setProcessChannelMode(QProcess::ForwardedChannels);
        // A test killed (by its time limit) takes its program with it.
        processus_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // The database as a run before may have left it: this world's, made anew.
        std::filesystem::remove_all(base());
        pret = true;
    }
    ~Programme()
    {
        if (processus_.state() != QProcess::NotRunning) {
            processus_.kill();
            processus_.waitForFinished(5000);
        }
        lacher();
        if (serveur_)
            script(QStringLiteral("stop"));
        std::filesystem::remove_all(base());
    }
    Programme(const Programme&) = delete;
    Programme& operator=(const Programme&) = delete;

    bool pret = false;

    static std::string base() { return "/dev/shm/jack_db-" + std::to_string(::getuid()); }
    QString banque(int n = 7) const
    {
        return documents_ + QStringLiteral("Bank/Banque_%1.txt").arg(n, 2, 10, QLatin1Char('0'));
    }
    QString reglages() const { return documents_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"); }
    const QByteArray& banqueEcrite() const { return banque_; }
    QProcess& processus() { return processus_; }
    qint64 pid() const { return processus_.processId(); }
    // The library's database locked as a process that died in its open leaves it; false when it
    // could not be.
    bool tenir()
    {
        verrou_ = std::make_unique<jack_test::VerrouMetadonnees>();
        return verrou_->tenu();
    }
    void lacher()
    {
        if (verrou_)
            verrou_->lacher();
    }

    // The test's own JACK server (its script removes a database left locked: started first).
    bool demarrerServeur()
    {
        serveur_ = true;
        return script(QStringLiteral("start"));
    }

    bool lancer()
    {
        const QString chemin = ProgrammeReel::chemin();
        if (chemin.isEmpty())
            return false;
        processus_.start(chemin, {});
        return processus_.waitForStarted(10000);
    }

    // A message box of the program's (a window of the wall's caption, smaller than the wall).
    qulonglong boite()
    {
        for (const qulonglong id : ProgrammeReel::fenetresDe(pid(), kLegendeMur)) {
            const QRect r = ProgrammeReel::geometrie(id);
            if (!r.isEmpty() && r.width() <= 800 && r.height() <= 400)
                return id;
        }
        return 0;
    }

    // The start's boxes (no output, a cart that cannot load) answered as a user does, up to the
    // wall.
    bool jusquAuMur()
    {
        QElapsedTimer attente;
        attente.start();
        bool mur = false;
        while (!mur && processus_.state() == QProcess::Running && attente.elapsed() < borne(90000)) {
            ProgrammeReel::repondreBoite(processus_, kLegendeMur, 1000);
            mur = ProgrammeReel::attendreFinDemarrage(processus_, 1000);
        }
        return mur;
    }

    QString journal() const
    {
        QFile f(ProgrammeReel::journalDuJour(documents_));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

private:
    bool script(const QString& action)
    {
        return QProcess::execute(QStringLiteral(KX7_JACK_SCRIPT),
                                 {action, QString::fromLatin1(kServeur), etat_.path()}) == 0;
    }

    QTemporaryDir maison_;
    QTemporaryDir etat_;
    QString documents_;
    QByteArray banque_;
    QProcess processus_;
    std::unique_ptr<jack_test::VerrouMetadonnees> verrou_;
    bool serveur_ = false;
};

}  // namespace

TEST(KX7_Trelvin_Fermeture, ABankNotReadWholeIsNeverWrittenWhateverEndsTheProgram)
{
    if (!g_mondePrive)
        GTEST_SKIP() << "no mount namespace of the test's own here: holding the JACK library's lock "
                        "would hang every JACK program of the user";
    enum class Fin { CtrlQOui, Sigterm, Fermeur, FermetureDuMur };
    struct Cas {
        const char* nom;
        Fin fin;
        bool apresLaBanque;  // the start has loaded the bank when the program is ended
    };
    const Cas cas[] = {
        {"Ctrl+Q typed while the start waits for the JACK library, then Oui", Fin::CtrlQOui, false},
        {"SIGTERM while the start waits for the operator at its no-output box", Fin::Sigterm, false},
        {"the closer while the start waits for the operator at its no-output box", Fin::Fermeur, false},
        {"the wall's close box, then Oui, once the bank is on the wall", Fin::FermetureDuMur, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Programme run;
        ASSERT_TRUE(run.pret) << "the home or the sound could not be made";
        const ino_t avant = inode(run.banque());
        QProcess& p = run.processus();
        switch (c.fin) {
            case Fin::CtrlQOui: {
                // The key is typed while the splash is up and the start cannot pass its wait for
                // the audio devices; the library then lets go, a server answers, and the start
                // goes on without a box and takes the key before it reads the bank.
                ASSERT_TRUE(run.demarrerServeur()) << "the test's own JACK server did not start";
                ASSERT_TRUE(run.tenir()) << "the JACK library's metadata database could not be locked";
                ASSERT_TRUE(run.lancer());
                QList<qulonglong> attente;
                ASSERT_TRUE(attendre(
                    [&] {
                        attente = ProgrammeReel::fenetresDe(run.pid(), QStringLiteral("^Veltaro$"));
                        return !attente.isEmpty();
                    },
                    60000))
                    << "no splash window came";
                xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                         QString::number(attente.first())});
                xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
                run.lacher();
                EXPECT_TRUE(ProgrammeReel::repondreBoite(p, kLegendeMur, borne(60000)))
                    << "no quit question came";
                break;
            }
            case Fin::Sigterm:
            case Fin::Fermeur: {
                ASSERT_TRUE(run.tenir()) << "the JACK library's metadata database could not be locked";
                ASSERT_TRUE(run.lancer());
                qulonglong boite = 0;
                ASSERT_TRUE(attendre([&] { return (boite = run.boite()) != 0; }, 60000))
                    << "the start never stopped at its no-output box";
                if (c.fin == Fin::Sigterm) {
                    signaler(run.pid(), SIGTERM);
                    break;
                }
                const QString legende = QString::fromUtf8(
                    xdotool({QStringLiteral("getwindowname"), QString::number(boite)}).trimmed());
                const QString fermeur =
                    QFileInfo(ProgrammeReel::chemin()).dir().filePath(QStringLiteral("KX7_Trelvin_Kill"));
                QProcess::execute(fermeur, {legende});
                break;
            }
            case Fin::FermetureDuMur: {
                ASSERT_TRUE(run.lancer());
                ASSERT_TRUE(run.jusquAuMur()) << "the wall never came up; the log:\n"
                                              << run.journal().toStdString();
                qulonglong mur = 0;
                for (const qulonglong id : ProgrammeReel::fenetresDe(run.pid(), kLegendeMur))
                    if (ProgrammeReel::geometrie(id).width() > 800)
                        mur = id;
                ASSERT_NE(mur, 0u);
                fermerParLeGestionnaire(mur);
                EXPECT_TRUE(ProgrammeReel::repondreBoite(p, kLegendeMur, borne(60000)))
                    << "no quit question came";
                break;
            }
        }
        if (!p.waitForFinished(borne(30000))) {
            // Its log is written at its end: a SIGTERM makes it tell where it was.
            signaler(run.pid(), SIGTERM);
            p.waitForFinished(borne(15000));
            FAIL() << "the program did not end; its log:\n" << run.journal().toStdString();
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        const QString journal = run.journal();
        EXPECT_TRUE(journal.contains(QStringLiteral("---------- Frm_Main: Form_Unload: End")))
            << journal.toStdString();
        EXPECT_EQ(lire(run.banque()).toStdString(), run.banqueEcrite().toStdString());
        EXPECT_EQ(lire(run.banque(0)).toStdString(), run.banqueEcrite().toStdString());
        EXPECT_TRUE(lire(run.reglages()).contains("[Banque]\r\nLast=7\r\n"))
            << lire(run.reglages()).toStdString();
        if (c.apresLaBanque) {
            EXPECT_NE(inode(run.banque()), avant) << "the bank was not saved at the quit";
            EXPECT_FALSE(journal.contains(QStringLiteral("not saved")));
        } else if (c.fin == Fin::CtrlQOui) {
            // The quit the operator asked for ran its saves, and refused the bank's.
            EXPECT_TRUE(
                journal.contains(QStringLiteral("Warning: Bank 00: not saved: the wall holds no bank read "
                                                "from its file yet: the file is kept")))
                << journal.toStdString();
        }
    }
}
