// TagReader: what the system reads of a sound file's tags, built on TagLib. It stands for the
// tag-reader object of the player component: which tag kinds a file carries (a bit mask), the
// title and artist fields, and the pictures embedded in the tags of each kind, written out as
// JPEG files for the carts' covers.
//
// A reader holds the result of one open() at a time: every open() first drops all that the
// previous file left (kinds, fields, pictures), so nothing of an earlier file can leak into the
// answers for the next one. The file is read once, completely, inside open() and is never written:
// the reader keeps copies of what it needs and holds no file open afterwards.
//
// Threads: a reader is a plain value; use one from one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>

namespace tags {

// Tag kinds and their bit in the mask.
enum Kind : uint16_t {
    Id3v1 = 1,
    Id3v2 = 2,
    OggVorbis = 8,  // Xiph comments of Ogg files (Vorbis, Opus, Speex, Ogg FLAC)
    Wma = 16,       // ASF attributes
    Mp4 = 32,
    Ape = 64,
    RiffInfo = 128,  // text chunks of WAV files and other tags the list of kinds does not show
    Flac = 256,      // Xiph comment and picture blocks of native FLAC files
};

// Field numbers of field().
enum Field : int {
    FieldTitle = 0,
    FieldArtist = 1,
    FieldAlbum = 2,
    FieldYear = 3,
    FieldComment = 4,
    FieldGenre = 5,
    FieldTrack = 6,
    FieldAlbumArtist = 11,  // the artist's second source
};

// Result codes, as the player component's members answer them.
enum Code : int32_t {
    Ok = 0,
    ErrNotOpen = -20,      // no file read (or the last read failed)
    ErrInvalidFile = -6,   // missing, unreadable or not a sound file TagLib knows
    ErrNoPicture = -40,    // no picture of that kind at that index
    ErrBadPicture = -41,   // the picture's data is no image
    ErrCannotWrite = -42,  // the target exists already, or cannot be created or written
};

class TagReader {
public:
    // Reads the file's tags. False (and nothing held) when the file cannot be read.
    bool open(const QString& path);
    // Drops everything held.
    void close();
    bool isOpen() const { return open_; }
    const QString& path() const { return path_; }

    // The bits of Kind for the tags the file carries; 0 for a file without tags.
    uint16_t kindMask() const { return mask_; }
    // The first kind present, as an index 0..7 in the order ID3v2, ID3v1, APE, MP4, FLAC,
    // Ogg, WMA, other; 0 when no tag is present.
    int32_t kindIndex() const;
    // The tag-availability question of the player component: 1 when the file carries a tag, 0
    // when it carries none (also a readable file in a format without known tags), ErrInvalidFile
    // when it cannot be read; nKind receives kindIndex().
    int32_t IsTagAvailable(const QString& path, int32_t& nKind);

    // The text of a field (see Field) from the merged tags, cut to TexteBorne::kLongueurMax
    // characters; empty when absent.
    QString field(int nField) const;

    // Number of ID3v2 frames with that frame id ("APIC").
    int16_t id3v2FrameCount(const QByteArray& frameId) const;
    // Number of pictures of a kind with pictures (ID3v2: the "APIC" frames); 0 for others.
    int16_t pictureCount(uint16_t kind) const;
    // The picture decoded; a null image when there is none or it does not decode.
    QImage picture(uint16_t kind, int16_t index) const;
    // Writes the picture as a JPEG file (JPEG data as it is, any other image converted at the
    // given quality). Never replaces an existing file: the file is created new, and a partly
    // written file is removed. Returns Ok or a negative Code.
    int32_t writePictureJpeg(uint16_t kind, int16_t index, const QString& jpgPath, int quality = 100) const;

    // Duration in ms from the file's audio properties (0 when unknown).
    int32_t durationMs() const { return durationMs_; }
    // The type code of the sound, as the player component gives it (-1 when nothing is open).
    int32_t soundType() const { return soundType_; }

private:
    struct Picture {
        QByteArray data;
        QString mimeType;
    };

    bool open_ = false;
    QString path_;
    uint16_t mask_ = 0;
    QMap<int, QString> fields_;
    std::map<uint16_t, std::vector<Picture>> pictures_;
    QMap<QByteArray, int16_t> id3v2Frames_;
    int32_t durationMs_ = 0;
    int32_t soundType_ = -1;
};

}  // namespace tags
