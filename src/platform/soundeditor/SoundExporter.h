// The export of the editor's sound to a file, through FFmpeg's libraries (encoders, muxers and
// the resampler), on the control's worker.
//
// Why a temporary file: the target may be a file the user keeps (an earlier export, a sound
// of the station). The new file is written under a temporary name in the target's folder,
// flushed to disk, and only then renamed over the target, so a failure (missing or read-only
// folder, full disk, cancel) leaves the old file as it was and no partial file behind.
//
// Speed: the samples are read from the sound's blocks a chunk at a time, the channels mapped in
// one plain loop, and the resampler and encoder given whole frames; nothing is called per sample.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

#include "platform/soundeditor/ActiveSoundEditor.h"

namespace soundeditor {

class Sound;

// What one export writes, fixed when ExportToFile accepts it.
struct ExportPlan {
    QString muxer;    // FFmpeg's muxer ("wav", "mp3", "asf", "ogg", "adts", "aiff", "au")
    QString encoder;  // FFmpeg's encoder ("pcm_s16le", "libmp3lame", ...)
    int rate = 0;
    int channels = 0;
    int64_t bitRate = 0;       // 0: the encoder's own choice
    int vorbisQuality = -100;  // -1..10 for libvorbis, otherwise unused
};

// Works out the plan for the settings, a sound of soundRate Hz and soundChannels, and the asked
// rate and channels (0: the sound's own; a rate the encoder cannot take then becomes the nearest
// it can). Checks that the encoder opens with it. 0, or -3.
int32_t planExport(const ExportSettingsRecord& settings,
                   int soundRate,
                   int soundChannels,
                   int32_t nSampleRate,
                   int32_t nChannels,
                   ExportPlan& plan);

// Writes frames [from, to) of sound to the local path as the plan says, through a temporary
// file renamed at the end. progress gets 0..100; cancel stops it. 0, -8 when the file cannot be
// written, -100 cancelled or failed. Runs on the worker.
int32_t writeExport(const Sound& sound,
                    int64_t from,
                    int64_t to,
                    const ExportPlan& plan,
                    const QString& path,
                    const std::atomic<bool>& cancel,
                    const std::function<void(int)>& progress);

// Removes what exports that a kill or a crash ended left in the folders where exports were made
// (their hidden temporary files, which carry the program's mark; not one that an export of another
// run still writes, nor any file without that mark). Returns their paths. Any thread.
QStringList removeAbandonedExports();

// Tests make the disk "full": the probe gets the bytes the export will have written after the
// write it is asked about, and refuses it by answering false. An empty function removes it.
void setExportWriteProbe(std::function<bool(int64_t)> probe);

}  // namespace soundeditor
