// Shared by the real-program tests that slow the program's files down: sounds of a constant level
// told apart on the sound card by their level, the bank lines that put them on carts, and the
// program started with its files slowed (the pause and the first frame heard are StudioReel.h's).
#pragma once

#include <cstddef>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"

#include "StudioReel.h"

namespace studio_lent {

// The FLAC frame that decodes faster than it plays even while each call is slowed (1.4 s): a cart
// once started is heard throughout. Short frames make an opening (which decodes the first 170 ms)
// slower.
constexpr int kTrameLongue = 65535;

// A sound of a constant level, 60 s, in FLAC in frames of `trame`, without tags.
inline bool sonConstant(const QString& fichier, float niveau, int trame = kTrameLongue)
{
    return player_test::makeMedia(
        fichier, QStringLiteral("aevalsrc=exprs='%1|%1':s=48000:d=60").arg(niveau),
        {QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-frame_size"),
         QString::number(trame), QStringLiteral("-map_metadata"), QStringLiteral("-1"),
         QStringLiteral("-fflags"), QStringLiteral("+bitexact"), QStringLiteral("-flags:a"),
         QStringLiteral("+bitexact")});
}

// The bank lines of cart number `cart` (0 for A1) that hold the 60 s sound of the file, titled.
inline QByteArray bloc(int cart, const QString& fichier, const QString& titre)
{
    const QByteArray n = QByteArray::number(cart).rightJustified(2, '0') + ":";
    return n + "File.Sound=" + fichier.toUtf8() + "\r\n" + n + "SongLib=" + titre.toUtf8() + "\r\n" + n +
           "SoundDuration=60000\r\n" + n + "PlayDuration=60000\r\n" + n + "Fin=1\r\n";
}

// Starts the program of the private home on the Qt platform given ("xcb", "offscreen"), its sound
// through its own output (PortAudio on the JACK server), its demuxer and decoder calls slowed as the
// file `lenteur` says while it exists (KX7_TEST_FFMPEG_LENTEUR); false when it did not start.
inline bool lancer(QProcess& programme,
                   const QString& maison,
                   const QString& plateforme,
                   const QString& lenteur)
{
    QProcessEnvironment env = ProgrammeReel::environnement(maison, plateforme);
    env.remove(QStringLiteral("KX7_AUDIO"));
    env.insert(QStringLiteral("KX7_TEST_FFMPEG_LENTEUR"), lenteur);
    programme.setProcessEnvironment(env);
    programme.setProcessChannelMode(QProcess::ForwardedChannels);
    programme.start(ProgrammeReel::chemin(), {});
    return programme.waitForStarted(borne(10000));
}

}  // namespace studio_lent
