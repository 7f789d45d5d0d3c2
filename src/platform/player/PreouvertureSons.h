// Sound files opened ahead, on worker threads, for loads that follow on the interface thread.
//
// Opening a sound (probing the file, reading its stream information, setting up its decoder and
// resampler) is most of what a cart's load costs. When a whole bank is loaded, its files are
// known before the first cart is: they are opened side by side here while the carts load one
// after the other, and each load takes its decoder ready. A load finds the decoder only for the
// same file, unchanged on disk since it was opened ahead; otherwise it opens the file itself, as
// it would have without this.
#pragma once

#include <memory>

#include <QString>

#include "common/FileStamp.h"

namespace player {

class SoundDecoder;

// Opens path ahead with its frames at rate (a local path). A path asked for twice is opened twice
// (two carts may play the same file, each with its own decoder). Whoever asks forgets what was
// opened ahead once its loads are done (oublierPreouvertures), which also joins the workers.
void preouvrir(const QString& path, int rate);

// Where the openings asked for path stand: one opened (taken without a wait), else one still waiting
// for a worker or being opened, else none (none asked, or all taken or forgotten).
enum class EtatPreouverture { Aucune, EnCours, Prete };
EtatPreouverture etatPreouverture(const QString& path);

// The decoder opened ahead for path when its file still has stamp, waiting for its opening if it
// is under way; null when none was asked for, its opening failed or the file has changed (the
// caller opens it itself). A path still waiting for a worker is withdrawn, also returning null.
std::unique_ptr<SoundDecoder> prendrePreouvert(const QString& path, const FileStamp& stamp);

// Withdraws what no worker has started and closes every decoder not taken; an opening under way is
// closed by its worker when it ends. Never waits for a file: the workers are joined once they have
// all left (here, or at a later call).
void oublierPreouvertures();

}  // namespace player
