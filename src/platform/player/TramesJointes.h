// TramesJointes: whether a file of MPEG audio frames (Layer I, II or III) or of ADTS AAC frames,
// which may be joined from pieces byte for byte, holds a frame of more than one channel. A player
// fixes its channels at the load, from the file's first frame: a file that starts mono and turns
// stereo further on (a mono piece and a stereo one joined) is read in stereo from its start only
// when its later frames are known then. Only the frame headers are read, one after the other (ID3
// tags between the pieces skipped), never a frame decoded.
//
// Any thread; nothing is shared.
#pragma once

#include <cstdint>

#include <QString>

namespace player {

enum class SorteTrames { Mpeg, Adts };

// True when a frame from `debut` on holds two channels or more: one whose header reads as such and
// is followed by the header of another frame of the same stream, or by the end of the file. The
// walk reads at most a bounded part of the file (hours of mono sound); past it, nothing is told.
bool trameAPlusieursCanaux(const QString& path, int64_t debut, SorteTrames sorte);

}  // namespace player
