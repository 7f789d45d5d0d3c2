/*
 * Opens a sound file through TagLib, works out its format and copies out its tag kinds, text
 * fields, pictures and duration. open() does all the reading: close() empties the state, the
 * checks run next, the branch for the format fills the mask and pictures, and the fields and
 * duration follow. The query members answer from those copies, but IsTagAvailable() calls open()
 * itself and so replaces what was held. Pictures are stored undecoded under their tag kind and
 * decoded when asked for.
 */
#include "platform/tags/TagReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include "common/TexteBorne.h"
#include "platform/player/Amp3dj.h"
#include "platform/player/ChargementFfmpeg.h"

namespace tags {

namespace {

// Sound type codes of the player component for the formats read here; every one of them is a
// code for which the tags are analysed.
enum TypeCode : int32_t {
    // True Audio, Speex and Ogg FLAC files keep this code, as does a file that matches no branch
    // of open(); -1 is kept for a reader that holds nothing.
    TypeOther = 0,
    TypeMpeg = 2,
    TypeOggVorbis = 3,
    TypeFlac = 4,
    TypeMp4 = 5,
    TypeWma = 14,
    TypeWav = 15,
    TypeAiff = 16,
    TypeApe = 17,
    TypeWavPack = 18,
    TypeOpus = 19,
};

QString texte(const TagLib::String& s)
{
    return QString::fromStdWString(s.toWString());
}

// Makes a deep copy, because TagLib's buffer goes away with the file at the end of open(). The
// length is given, so zero bytes inside a picture do not cut it short.
QByteArray octets(const TagLib::ByteVector& v)
{
    return QByteArray(v.data(), static_cast<qsizetype>(v.size()));
}

// The casts matter where char is signed: there the byte 0xFF reads as -1 and would never equal
// 255.
bool estJpeg(const QByteArray& data)
{
    return data.size() > 3 && static_cast<uint8_t>(data[0]) == 0xFF &&
           static_cast<uint8_t>(data[1]) == 0xD8 && static_cast<uint8_t>(data[2]) == 0xFF;
}

}  // namespace

void TagReader::close()
{
    open_ = false;
    path_.clear();
    mask_ = 0;
    fields_.clear();
    pictures_.clear();
    id3v2Frames_.clear();
    durationMs_ = 0;
    soundType_ = -1;
}

bool TagReader::open(const QString& path)
{
    // Done before the checks, so each failure below returns with the reader empty; no member is
    // written again until the last check has passed.
    close();
    if (!path.isEmpty())
        player::lenteurInjectee(path);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    const QByteArray nom = QFile::encodeName(info.absoluteFilePath());
    // The tests' fault on reads of a file's bytes covers the tags' reading too.
    player::lenteurInjectee(nom.constData());
    // The second argument asks for the audio properties, which the stream check and the duration
    // need. The FileRef owns the file and its tags: pointers taken from it below end with this
    // call, so only copies go into the members.
    TagLib::FileRef ref(nom.constData(), true, TagLib::AudioProperties::Average);
    if (ref.isNull() || !ref.file() || !ref.file()->isValid())
        return false;
    TagLib::File* fichier = ref.file();
    // A file without a sound stream (an empty or foreign file under a sound's name) is no sound.
    if (!fichier->audioProperties() || fichier->audioProperties()->sampleRate() <= 0)
        return false;

    auto id3v2 = [&](TagLib::ID3v2::Tag* tag) {
        if (!tag)
            return;
        mask_ |= Id3v2;
        const auto& carte = tag->frameListMap();
        for (auto it = carte.begin(); it != carte.end(); ++it)
            id3v2Frames_[octets(it->first)] = static_cast<int16_t>(it->second.size());
        auto& liste = pictures_[Id3v2];
        for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
            // A frame can bear this id without being of the picture class, so pictureCount(Id3v2)
            // may be lower than id3v2FrameCount("APIC").
            if (auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
                liste.push_back({octets(apic->picture()), texte(apic->mimeType())});
        }
    };
    // A comment block with no entries does not count as a tag, but pictures alone do. They only
    // set the bit: nothing goes into pictures_ for Ogg files.
    auto xiph = [&](TagLib::Ogg::XiphComment* tag, uint16_t kind) {
        if (tag && (!tag->isEmpty() || !tag->pictureList().isEmpty()))
            mask_ |= kind;
    };

    soundType_ = TypeOther;
    if (auto* f = dynamic_cast<TagLib::MPEG::File*>(fichier)) {
        soundType_ = TypeMpeg;
        // One MPEG file can carry all three tags, so each is tested on its own: ID3v2, ID3v1 and
        // APE together give a mask of 2 + 1 + 64 = 67.
        if (f->hasID3v2Tag())
            id3v2(f->ID3v2Tag());
        if (f->hasID3v1Tag())
            mask_ |= Id3v1;
        if (f->hasAPETag())
            mask_ |= Ape;
    } else if (auto* f = dynamic_cast<TagLib::FLAC::File*>(fichier)) {
        soundType_ = TypeFlac;
        if (f->hasID3v2Tag())
            id3v2(f->ID3v2Tag());
        if (f->hasID3v1Tag())
            mask_ |= Id3v1;
        auto& liste = pictures_[Flac];
        for (TagLib::FLAC::Picture* p : f->pictureList())
            liste.push_back({octets(p->data()), texte(p->mimeType())});
        // Pictures have blocks of their own, so a FLAC file without any text still counts as
        // tagged if it has one.
        if ((f->hasXiphComment() && !f->xiphComment()->isEmpty()) || !liste.empty())
            mask_ |= Flac;
    } else if (auto* f = dynamic_cast<TagLib::MP4::File*>(fichier)) {
        soundType_ = TypeMp4;
        if (f->hasMP4Tag() && f->tag()) {
            mask_ |= Mp4;
            auto& liste = pictures_[Mp4];
            if (f->tag()->contains("covr")) {
                for (const TagLib::MP4::CoverArt& c : f->tag()->item("covr").toCoverArtList()) {
                    QString mime;
                    switch (c.format()) {
                        case TagLib::MP4::CoverArt::JPEG:
                            mime = QStringLiteral("image/jpeg");
                            break;
                        case TagLib::MP4::CoverArt::PNG:
                            mime = QStringLiteral("image/png");
                            break;
                        case TagLib::MP4::CoverArt::BMP:
                            mime = QStringLiteral("image/bmp");
                            break;
                        case TagLib::MP4::CoverArt::GIF:
                            mime = QStringLiteral("image/gif");
                            break;
                        // The picture is kept with an empty MIME type; its data alone decides
                        // later whether it decodes.
                        default:
                            break;
                    }
                    liste.push_back({octets(c.data()), mime});
                }
            }
        }
    } else if (auto* f = dynamic_cast<TagLib::ASF::File*>(fichier)) {
        soundType_ = TypeWma;
        if (TagLib::ASF::Tag* tag = f->tag()) {
            if (!tag->isEmpty() || !tag->attributeListMap().isEmpty())
                mask_ |= Wma;
            auto& liste = pictures_[Wma];
            // Asked first because operator[] on this non-const map would add an empty entry for a
            // missing key.
            if (tag->attributeListMap().contains("WM/Picture")) {
                for (const TagLib::ASF::Attribute& a : tag->attributeListMap()["WM/Picture"]) {
                    const TagLib::ASF::Picture p = a.toPicture();
                    // Skipped entries take no index, so the indexes given to picture() run without
                    // gaps over the valid ones.
                    if (p.isValid())
                        liste.push_back({octets(p.picture()), texte(p.mimeType())});
                }
            }
        }
    } else if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(fichier)) {
        soundType_ = TypeWav;
        if (f->hasID3v2Tag())
            id3v2(f->ID3v2Tag());
        if (f->hasInfoTag())
            mask_ |= RiffInfo;
    } else if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(fichier)) {
        soundType_ = TypeAiff;
        if (f->hasID3v2Tag())
            id3v2(f->tag());
    } else if (auto* f = dynamic_cast<TagLib::APE::File*>(fichier)) {
        soundType_ = TypeApe;
        if (f->hasAPETag())
            mask_ |= Ape;
        if (f->hasID3v1Tag())
            mask_ |= Id3v1;
    } else if (auto* f = dynamic_cast<TagLib::WavPack::File*>(fichier)) {
        soundType_ = TypeWavPack;
        if (f->hasAPETag())
            mask_ |= Ape;
        if (f->hasID3v1Tag())
            mask_ |= Id3v1;
    } else if (auto* f = dynamic_cast<TagLib::TrueAudio::File*>(fichier)) {
        if (f->hasID3v2Tag())
            id3v2(f->ID3v2Tag());
        if (f->hasID3v1Tag())
            mask_ |= Id3v1;
    } else if (auto* f = dynamic_cast<TagLib::Ogg::Vorbis::File*>(fichier)) {
        soundType_ = TypeOggVorbis;
        xiph(f->tag(), OggVorbis);
    } else if (auto* f = dynamic_cast<TagLib::Ogg::Opus::File*>(fichier)) {
        soundType_ = TypeOpus;
        xiph(f->tag(), OggVorbis);
    } else if (auto* f = dynamic_cast<TagLib::Ogg::Speex::File*>(fichier)) {
        xiph(f->tag(), OggVorbis);
    } else if (auto* f = dynamic_cast<TagLib::Ogg::FLAC::File*>(fichier)) {
        xiph(f->tag(), OggVorbis);
    } else if (fichier->tag() && !fichier->tag()->isEmpty()) {
        // For formats without a branch above, a non-empty tag is reported under this bit.
        mask_ |= RiffInfo;
    }

    // The fields come from the merged view of all the file's tags (for MPEG files ID3v2 first,
    // then APE, then ID3v1), each cut to what a label shows.
    const TagLib::PropertyMap proprietes = fichier->properties();
    // Keeps only the first value of a key: with two artists listed, the first is stored. A missing
    // key adds no entry.
    auto lire = [&](int n, const char* cle) {
        const auto it = proprietes.find(cle);
        if (it != proprietes.end() && !it->second.isEmpty())
            fields_[n] = TexteBorne::couper(texte(it->second.front()));
    };
    lire(FieldTitle, "TITLE");
    lire(FieldArtist, "ARTIST");
    lire(FieldAlbum, "ALBUM");
    lire(FieldYear, "DATE");
    lire(FieldComment, "COMMENT");
    lire(FieldGenre, "GENRE");
    lire(FieldTrack, "TRACKNUMBER");
    lire(FieldAlbumArtist, "ALBUMARTIST");

    durationMs_ = fichier->audioProperties()->lengthInMilliseconds();
    // When TagLib gives no length the player component is asked, and a negative answer such as -6
    // becomes 0, which means unknown.
    if (durationMs_ <= 0)
        durationMs_ = std::max<int32_t>(0, Amp3dj::FileDurationMs(info.absoluteFilePath()));

    path_ = info.absoluteFilePath();
    // Set last, so isOpen() is true only once everything above has been filled in.
    open_ = true;
    return true;
}

// Walks the kinds by rank and stops at the first bit set: a mask of 65 (APE 64, ID3v1 1) fails on
// ID3v2 and matches ID3v1, giving 1. The answer 0 means either ID3v2 or no tag, so mask_ is needed
// to tell them apart. The loop bound must follow the length of the table.
int32_t TagReader::kindIndex() const
{
    static const uint16_t ordre[] = {Id3v2, Id3v1, Ape, Mp4, Flac, OggVorbis, Wma, RiffInfo};
    for (int32_t i = 0; i < 8; ++i) {
        if (mask_ & ordre[i])
            return i;
    }
    return 0;
}

int32_t TagReader::IsTagAvailable(const QString& path, int32_t& nKind)
{
    nKind = 0;
    if (!open(path)) {
        // A readable file in a format without tags known here (the player took it) carries no
        // tag; only a file that cannot be read at all is an error.
        const QFileInfo info(path);
        // Really opens the file, since the permission flags alone do not prove that it can be
        // read. The reader stays empty in both cases.
        return info.isFile() && info.isReadable() && QFile(path).open(QIODevice::ReadOnly) ? 0
                                                                                           : ErrInvalidFile;
    }
    nKind = kindIndex();
    return mask_ != 0 ? 1 : 0;
}

QString TagReader::field(int nField) const
{
    // Numbers without an entry, 7 to 10 among them, give an empty string.
    return fields_.value(nField);
}

int16_t TagReader::id3v2FrameCount(const QByteArray& frameId) const
{
    return id3v2Frames_.value(frameId, 0);
}

int16_t TagReader::pictureCount(uint16_t kind) const
{
    const auto it = pictures_.find(kind);
    if (it == pictures_.end())
        return 0;
    // Capped because the count is returned in 16 bits: 40000 pictures give 32767 and not a
    // negative number.
    return static_cast<int16_t>(std::min<size_t>(it->second.size(), INT16_MAX));
}

QImage TagReader::picture(uint16_t kind, int16_t index) const
{
    const auto it = pictures_.find(kind);
    // The sign is tested before the cast, which would turn -1 into a huge number.
    if (it == pictures_.end() || index < 0 || static_cast<size_t>(index) >= it->second.size())
        return QImage();
    return QImage::fromData(it->second[static_cast<size_t>(index)].data);
}

int32_t TagReader::writePictureJpeg(uint16_t kind, int16_t index, const QString& jpgPath, int quality) const
{
    const auto it = pictures_.find(kind);
    if (!open_ || it == pictures_.end() || index < 0 || static_cast<size_t>(index) >= it->second.size())
        return ErrNoPicture;
    const QByteArray& source = it->second[static_cast<size_t>(index)].data;
    QByteArray jpeg;
    // JPEG data goes out byte for byte, so it loses nothing to a second compression and quality is
    // ignored. The start bytes alone are not enough: the data must also decode as JPEG, otherwise
    // the general path below tries it.
    if (estJpeg(source) && !QImage::fromData(source, "JPG").isNull()) {
        jpeg = source;
    } else {
        const QImage image = QImage::fromData(source);
        if (image.isNull())
            return ErrBadPicture;
        QBuffer tampon(&jpeg);
        tampon.open(QIODevice::WriteOnly);
        if (!image.save(&tampon, "JPG", quality))
            return ErrBadPicture;
    }
    // NewOnly: an existing file, ours or another program's, is never replaced.
    QFile cible(jpgPath);
    // Opened only once the JPEG bytes are ready, so a picture that does not decode leaves no empty
    // file behind.
    if (!cible.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return ErrCannotWrite;
    // flush() is part of the test because QFile buffers: a full disk may show only when the buffer
    // is written out.
    const bool ecrit = cible.write(jpeg) == jpeg.size() && cible.flush();
    cible.close();
    if (!ecrit) {
        // NewOnly succeeded, so the file removed here is the one this call created.
        cible.remove();
        return ErrCannotWrite;
    }
    return Ok;
}

}  // namespace tags
