// Shared by the tests that run the whole program in their own process with its video players on
// the JACK fixture server's sound card: the clips of the bank of videos, the settings that send
// the players to that card, the program's start as its main() does it, and a tone told apart on
// the card.
#pragma once

#include <cmath>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "carts/Frm_Main.h"
#include "common/UnixSignals.h"
#include "platform/player/JackReader.h"
#include "platform/player/VideoMedia.h"
#include "support/ProgrammeReel.h"

namespace programme_video {

// A clip of 60 s of one colour (0xRRGGBB; 64 x 48 pictures, 25 a second, MPEG-4) with a stereo
// sine at hz (PCM), in a Matroska file; false when ffmpeg failed.
inline bool clip(const QString& fichier, const char* couleur, int hz)
{
    const QStringList codecs{QStringLiteral("-c:a"),     QStringLiteral("pcm_s16le"), QStringLiteral("-c:v"),
                             QStringLiteral("mpeg4"),    QStringLiteral("-q:v"),      QStringLiteral("2"),
                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    return player_test::makeVideoFrom(
        fichier, QStringLiteral("color=c=%1:s=64x48:r=25:d=60").arg(QLatin1String(couleur)), 60, true, codecs,
        120000, hz);
}

// The text of the bank of videos that puts those files in the players, A first.
inline QByteArray banqueVideos(const QStringList& fichiers)
{
    QByteArray texte;
    for (int i = 0; i < fichiers.size(); ++i)
        texte += "File_Video_" + QByteArray::number(i).rightJustified(2, '0') + ":" + fichiers[i].toUtf8() +
                 "\r\n";
    return texte;
}

// The settings sections that send the program's outputs and both video players to that sound card
// and open the video players' window at the start.
inline QByteArray surLaCarte(int carte)
{
    const QByteArray c = QByteArray::number(carte);
    return "[Devices]\r\nOutputDeviceSet=" + c + "\r\n[Cart_E]\r\nDevice=" + c +
           "\r\n[Cart_F]\r\nDevice=" + c + "\r\n[Frm_MainVideo]\r\nStatus=1\r\n";
}

// Starts the program in this process as its main() does: a SIGTERM the watcher sees asks it to
// quit in order, and its end leaves the process to the test.
inline void demarrer(UnixSignalWatcher& signaux)
{
    Frm_Main::SetFinProcessus([] {});
    QObject::connect(&signaux, &UnixSignalWatcher::quitRequested,
                     [] { Frm_Main::instance()->QuitterSurSignal(); });
    Frm_Main::instance()->Demarrer();
}

// The day's trace log of the program as it stands.
inline QString journal(const QString& documents)
{
    return QString::fromLatin1(ProgrammeReel::lireJournal(documents));
}

// Strength of one frequency in the left channel of a recording (Goertzel, per sample).
inline double force(const jack_test::JackReader& r, double frequence)
{
    const size_t n = r.frames();
    if (n == 0)
        return 0;
    const double c = 2 * std::cos(2 * M_PI * frequence / r.rate());
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = r.at(i, 0) + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / static_cast<double>(n);
}

}  // namespace programme_video
