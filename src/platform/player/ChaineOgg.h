// ChaineOgg: the parts of a chained Ogg file (a stream recorded across its tracks, recordings
// joined end to end), found from the file's pages alone, without decoding a sound.
//
// An Ogg file is a run of pages, each of one logical stream (its serial number). A chained file
// holds one part after the other, each a stream of its own that starts with its header pages
// (flagged "beginning of stream") and whose positions (granule positions, in samples) start again.
// The container announces only what one part tells, and a search by time lands in whichever part
// holds that time. Here each part is found by a search on the serial numbers and positions of the
// pages (a few reads per part, whatever the file's size), its length from the granule positions of
// its first and last audio pages, and the byte range it holds: the player reads each part as a
// file of its own. A part begins at a page flagged so, whatever its serial number: parts that
// share one (a recorder that numbers every track alike) are found by walking every page header. A
// part of headers alone (a track opened and closed before any sound) is a part of no length. A
// page without a position (-1) tells none: the length comes from the last page that tells one,
// with the packets after it.
//
// Every page read is checked by its CRC. A page that fails it, is cut short or lost (a bit gone bad
// on a disk, a copy cut) is skipped as the reader skips it, and the walk goes on with the next
// page that reads: the part keeps the time its pages tell (its player keeps the time of the
// skipped pages as silence). Skipped pages at a part's start or end, where no page that reads
// tells their time, tell it by their own headers and packets when their headers follow each other
// (a bit gone bad in a body or a CRC leaves them whole); otherwise the part keeps the time of the
// pages that read. A part's header pages must read, or fail their CRC alone: the reader then gets
// them with their CRC made anew (PartieOgg::retouches). An Opus part whose last page tells
// no position keeps that page's sound: the player reads the page with the position its packets
// tell (PartieOgg::retouches). A part whose last page comes right after pages that fail their CRC
// keeps that page's sound at its place (PartieOgg::dernierPaquetEntier). The reading is bounded,
// by bytes read that grow with the parts found and by the number of parts: a file whose pages do
// not tell its parts or cost more, or that holds another codec than Vorbis or Opus, or streams side
// by side, gives no parts, and the caller reads the file as a whole, as it would any file.
//
// Any thread; nothing is shared.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

namespace player {

struct PartieOgg {
    int64_t debut = 0;    // offset of its first page in the file
    int64_t fin = 0;      // offset just past its last page
    double secondes = 0;  // the sound it decodes to
    // Where the sound of its first audio page ends and that of its last page begins. A search by
    // time that lands on either page (whose positions the reader takes from the part's start, with
    // the samples an Opus decoder drops there, or from its end) gives sound that is not at the time
    // it tells: a point there is reached from the start of the part or from the page before.
    double premiereSeconde = 0;
    double derniereSeconde = 0;
    int canaux = 0;  // its channels
    // Its last pages fail their CRC: the reader drops them, and the part ends with their time as
    // silence.
    bool finAbimee = false;
    // Its first audio pages fail their CRC: the reader starts its time at the first page that
    // reads, the part where its sound starts (the time of the stream, in seconds), with the time of
    // the pages dropped as silence. -1: where the reader starts it.
    double origine = -1;
    // Pages the reader is given with bytes of their header made anew (at: from the part's start):
    // an Opus part's last page that tells no position (-1), as the reader drops the sound of a
    // last page it cannot time, with the position its packets tell; a header page whose CRC alone
    // fails (a bit gone bad in a tag or in the CRC), without which the reader would lose the part,
    // with its CRC made anew; a last page that comes right after pages the reader drops (see
    // dernierPaquetEntier).
    struct Retouche {
        int64_t at = -1;
        uint8_t drapeaux = 0;
        int64_t granule = 0;
        uint32_t crc = 0;
    };
    std::vector<Retouche> retouches;
    // Its last page comes right after pages the reader drops, and the reader would time that page's
    // sound from the page before them (a stream's last page is timed from the packets before it):
    // the page is read as a page of the stream's middle, timed by its own packets, with the
    // position where its last packet ends whole. Its sound past the part's length is dropped.
    bool dernierPaquetEntier = false;
};

// The parts of the chained Ogg file at path, in order; empty when the file is no chain of Vorbis
// or Opus parts that its pages tell, and for a file of one part (whose end a search finds) unless
// the reader would lose time or sound at its start or its end (a last page without a position,
// damaged first or last pages, a page given anew): that file is then one part.
std::vector<PartieOgg> partiesOgg(const QString& path);

}  // namespace player
