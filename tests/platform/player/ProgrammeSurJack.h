// The real program run on the JACK fixture server as a new user runs it: a settings file that
// holds only what the test needs (column A on the server's sound card, an input line for the
// studio's UDP orders), a bank with a steady sound at a known level on A1 and A2 and a 1000 Hz
// tone on A3, and a reader patched to what reaches the sound card.
#pragma once

#include <csignal>
#include <memory>
#include <utility>

#include <sys/prctl.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

namespace jack_test {

class ProgrammeSurJack : public testing::Test {
protected:
    // The level of the sound on A1 and A2 (about -6 dBFS), steady on both channels.
    static constexpr float kNiveau = 0.5f;

    void SetUp() override
    {
        ASSERT_TRUE(maison_.isValid());
        ASSERT_TRUE(lecteur_->open("kx7ecoute", 2)) << "the JACK fixture server is not reachable";
        // The sound card's number in the program's device list, read as the program reads it; this
        // test program's own client is closed again before the program opens its own.
        const int carte = carteSon();
        player::useBackend(player::Backend::Null);
        ASSERT_GE(carte, 0) << "no sound card among the output devices";
        documents_ = ProgrammeReel::documents(maison_.path());
        const QString son = maison_.filePath(QStringLiteral("sons/niveau.wav"));
        ASSERT_TRUE(QDir().mkpath(maison_.filePath(QStringLiteral("sons"))));
        ASSERT_TRUE(player_test::makeLevel(son, kNiveau, 60));
        const QString ton = maison_.filePath(QStringLiteral("sons/ton1000.wav"));
        ASSERT_TRUE(ProgrammeReel::ton(ton, 1000, 60));
        QByteArray banque;
        const std::pair<const char*, QString> sons[] = {{"00", son}, {"01", son}, {"02", ton}};
        for (const auto& [n, fichier] : sons)
            banque += QByteArray(n) + ":File.Sound=" + fichier.toUtf8() + "\r\n" + n + ":SongLib=Son " + n +
                      "\r\n" + n + ":SoundDuration=60000\r\n" + n + ":PlayDuration=60000\r\n" + n +
                      ":Fin=1\r\n";
        ProgrammeReel::ecrire(documents_ + QStringLiteral("Bank/Banque_00.txt"), banque);
        {
            QUdpSocket s;
            s.bind(kProgramme, 0);
            port_ = s.localPort();
        }
        ASSERT_TRUE(regie_.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        ProgrammeReel::ecrire(documents_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
                              "[Cart_A]\r\nDevice=" + QByteArray::number(carte) +
                                  "\r\n[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(port_) +
                                  "\r\nActif_0=1\r\n" + reglagesEnPlus(carte));
        QProcessEnvironment env = ProgrammeReel::environnement(maison_.path(), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("KX7_AUDIO"));  // the program's own output: PortAudio on the server
        programme_.setProcessEnvironment(env);
        programme_.setProcessChannelMode(QProcess::ForwardedChannels);
        // A test killed (by its time limit) takes its program with it: a program left running would
        // keep a client on the fixture server for the tests after it.
        programme_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        if (lancerDansSetUp())
            lancer();
    }

    // False: the test starts the program itself (lancer), at the moment it chooses.
    virtual bool lancerDansSetUp() const { return true; }

    void lancer()
    {
        const QString chemin = ProgrammeReel::chemin();
        ASSERT_FALSE(chemin.isEmpty());
        programme_.start(chemin, {});
        ASSERT_TRUE(programme_.waitForStarted(borne(10000)));
    }

    // Further sections of the settings file, for a test that needs more of the program (the sound
    // card's number given).
    virtual QByteArray reglagesEnPlus(int) const { return {}; }

    void TearDown() override
    {
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(borne(5000));
        }
    }

    // Ends the program as the desktop does; false when it did not end.
    bool finir()
    {
        signaler(programme_.processId(), SIGTERM);
        return programme_.waitForFinished(borne(15000));
    }

    void ordre(const QByteArray& texte) { regie_.writeDatagram(texte, kProgramme, port_); }

    // The cart's play order, sent again until the sound card carries the level (an order sent
    // before the wall is up is dropped); false when it never did. The reader follows what is on the
    // sound card at each try: outputs the program opened again after a server came back are new
    // ports.
    bool jouer(const QByteArray& cart, int ms = 30000)
    {
        return attendre(
            [&] {
                ecouter();
                ordre("<Do:Play><Cart:" + cart + ">");
                return attendre([&] { return entendu(); }, 1000);
            },
            ms);
    }

    // Something reaches the sound card (a short recording of the patched reader).
    bool entendu()
    {
        return lecteur_->record(kRate / 20) && (lecteur_->peak(0) > 0.0f || lecteur_->peak(1) > 0.0f);
    }

    // The reader patched to what reaches the sound card, once the program feeds it.
    bool ecouter() { return lecteur_->listenToPlayback(); }

    QStringList journal() const
    {
        QFile f(ProgrammeReel::journalDuJour(documents_));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    std::string texteJournal() const { return journal().join(u'\n').toStdString(); }

    static inline const QHostAddress kProgramme{QStringLiteral("127.0.0.2")};
    QTemporaryDir maison_;
    QString documents_;
    std::unique_ptr<JackReader> lecteur_ = std::make_unique<JackReader>();
    QProcess programme_;
    QUdpSocket regie_;
    quint16 port_ = 0;
};

}  // namespace jack_test
