#include "platform/player/ChaineOgg.h"

#include "platform/player/ChargementFfmpeg.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include <QByteArray>
#include <QFile>
#include <QtEndian>

namespace player {

namespace {

// A page is at most its 27-byte header, 255 lacing values and 255 segments of 255 bytes.
constexpr int64_t kPageMax = 27 + 255 + 255 * 255;
// The bisection stops, and the pages are walked one after the other, within this span.
constexpr int64_t kPas = 2 * kPageMax;
// Bounds on the reading of one file, so that a damaged or hostile file costs little: bytes read,
// which grow with the parts found (a day recorded track by track holds hundreds of parts, each
// costing a few probes and its headers), pages walked at the head of a part (its headers: tags with
// a picture may span many), and parts.
constexpr int64_t kOctetsDeBase = 64 << 20;
constexpr int64_t kOctetsParPartie = 2 << 20;
constexpr int kPagesEnTeteMax = 4096;
constexpr int kPartiesMax = 10000;
// A search for the next page reads this much at a time: audio pages are a few kilobytes.
constexpr int64_t kBlocRecherche = 4 << 10;
// A part whose end lies within this many pages of its first audio page is walked to its end.
constexpr int kPagesCourtes = 8;

constexpr uint8_t kSuite = 0x01;  // the page goes on with a packet begun on the page before
constexpr uint8_t kDebut = 0x02;  // first page of a stream
constexpr uint8_t kFin = 0x04;    // last page of a stream

// The Ogg CRC: polynomial 0x04C11DB7, no reflection, initial value 0.
const std::array<uint32_t, 256>& tableCrc()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

uint32_t crc(uint32_t c, const char* data, qsizetype size)
{
    const auto& t = tableCrc();
    for (qsizetype i = 0; i < size; ++i)
        c = (c << 8) ^ t[((c >> 24) ^ static_cast<uint8_t>(data[i])) & 0xFF];
    return c;
}

struct Page {
    int64_t at = 0;
    int64_t taille = 0;
    uint8_t drapeaux = 0;
    int64_t granule = -1;
    uint32_t serie = 0;
    uint32_t sequence = 0;
    QByteArray lacets;
    QByteArray corps;
};

// The file read page by page, within a bound on the bytes read that each part found raises.
class Lecteur {
public:
    explicit Lecteur(const QString& path) : nom_(QFile::encodeName(path)), fichier_(path) {}

    bool ouvrir()
    {
        lenteurInjectee(nom_.constData());
        if (!fichier_.open(QIODevice::ReadOnly))
            return false;
        taille_ = fichier_.size();
        return true;
    }
    int64_t taille() const { return taille_; }
    // Another part was found: it may read that much more.
    void accorder(int64_t octets) { permis_ += octets; }

    QByteArray lire(int64_t at, int64_t n)
    {
        if (at < 0 || at >= taille_ || n <= 0 || lus_ + n > permis_)
            return {};
        lenteurInjectee(nom_.constData());
        if (!fichier_.seek(at))
            return {};
        const QByteArray octets = fichier_.read(n);
        lus_ += octets.size();
        return octets;
    }

    // The page that starts at `at`, whole and checked by its CRC (unless controle is false).
    bool page(int64_t at, Page& p, bool controle = true)
    {
        const QByteArray tete = lire(at, 27);
        if (tete.size() < 27 || !tete.startsWith("OggS") || tete[4] != 0)
            return false;
        const int segments = static_cast<uint8_t>(tete[26]);
        p.lacets = lire(at + 27, segments);
        if (p.lacets.size() < segments)
            return false;
        int64_t corps = 0;
        for (const char l : p.lacets)
            corps += static_cast<uint8_t>(l);
        p.corps = corps > 0 ? lire(at + 27 + segments, corps) : QByteArray();
        if (p.corps.size() < corps)
            return false;
        QByteArray entete = tete;
        const uint32_t attendu = qFromLittleEndian<quint32>(entete.constData() + 22);
        entete.replace(22, 4, QByteArray(4, '\0'));
        uint32_t c = crc(0, entete.constData(), entete.size());
        c = crc(c, p.lacets.constData(), p.lacets.size());
        c = crc(c, p.corps.constData(), p.corps.size());
        if (controle && c != attendu)
            return false;
        p.at = at;
        p.taille = 27 + segments + corps;
        p.drapeaux = static_cast<uint8_t>(tete[5]);
        p.granule = qFromLittleEndian<qint64>(tete.constData() + 6);
        p.serie = qFromLittleEndian<quint32>(tete.constData() + 14);
        p.sequence = qFromLittleEndian<quint32>(tete.constData() + 18);
        return true;
    }

    // The page at `at`, or, when the bytes there are no whole page that passes its CRC (a page
    // damaged on the disk, cut short or lost), the first page after them that does, before limite:
    // a reader skips the damaged bytes so, and goes on with the next page. sautee tells which.
    bool pageOuSuivante(int64_t at, int64_t limite, Page& p, bool& sautee)
    {
        sautee = !page(at, p);
        return !sautee || pageApres(at + 1, limite, p);
    }

    // The pages of the stream serie that follow one another from `at`, numbered on after sequence,
    // read whole but unchecked, up to limite: pages a reader drops for their CRC whose headers still
    // tell them (a bit gone bad in a body or a CRC leaves the header whole), so that their packets
    // tell the time the reader leaves silent. A stream's first page ends them.
    std::vector<Page> pagesNonControlees(int64_t at, int64_t limite, uint32_t serie, uint32_t sequence)
    {
        std::vector<Page> pages;
        for (Page p; at < limite && page(at, p, false) && p.serie == serie && !(p.drapeaux & kDebut) &&
                     p.sequence == sequence + 1 && at + p.taille <= limite;
             at += p.taille) {
            sequence = p.sequence;
            pages.push_back(p);
        }
        return pages;
    }

    // The part's page p to be read with the flags drapeaux (its own unless told), the position
    // granule (its own, or one for a page that tells none) and its CRC made anew.
    bool retoucher(const Page& p, int64_t granule, PartieOgg& partie, std::optional<uint8_t> drapeaux = {})
    {
        QByteArray octets = lire(p.at, p.taille);
        if (octets.size() != p.taille)
            return false;
        const uint8_t nouveaux = drapeaux.value_or(static_cast<uint8_t>(octets[5]));
        octets[5] = static_cast<char>(nouveaux);
        qToLittleEndian<qint64>(granule, octets.data() + 6);
        octets.replace(22, 4, QByteArray(4, '\0'));
        partie.retouches.push_back(
            {p.at - partie.debut, nouveaux, granule, crc(0, octets.constData(), octets.size())});
        return true;
    }

    // The header of the page that starts at `at`: its size, flags, position and serial number, its
    // body neither read nor checked (a walk over every page of a part, whose pages follow each other
    // at the offsets their headers tell).
    bool entete(int64_t at, Page& p)
    {
        // The header and its lacing values at most, in one read.
        const QByteArray tete = lire(at, std::min<int64_t>(27 + 255, taille_ - at));
        if (tete.size() < 27 || !tete.startsWith("OggS") || tete[4] != 0)
            return false;
        const int segments = static_cast<uint8_t>(tete[26]);
        if (tete.size() < 27 + segments)
            return false;
        int64_t corps = 0;
        for (int i = 0; i < segments; ++i)
            corps += static_cast<uint8_t>(tete[27 + i]);
        p.at = at;
        p.taille = 27 + segments + corps;
        p.drapeaux = static_cast<uint8_t>(tete[5]);
        p.granule = qFromLittleEndian<qint64>(tete.constData() + 6);
        p.serie = qFromLittleEndian<quint32>(tete.constData() + 14);
        p.sequence = qFromLittleEndian<quint32>(tete.constData() + 18);
        p.lacets.clear();
        p.corps.clear();
        return at + p.taille <= taille_;
    }

    // The first page that starts in [from, limite) and ends by the end of the file.
    bool pageApres(int64_t from, int64_t limite, Page& p)
    {
        limite = std::min(limite, taille_);
        for (int64_t bloc = from; bloc < limite;) {
            const QByteArray octets = lire(bloc, std::min<int64_t>(limite - bloc + 3, kBlocRecherche));
            if (octets.size() < 4)
                return false;
            for (qsizetype i = octets.indexOf("OggS"); i >= 0; i = octets.indexOf("OggS", i + 1))
                if (bloc + i < limite && page(bloc + i, p))
                    return true;
            bloc += octets.size() - 3;
        }
        return false;
    }

    // The last page that lies whole in [from, to) and passes `garder`.
    template <typename Filtre>
    bool dernierePage(int64_t from, int64_t to, Page& p, Filtre garder)
    {
        to = std::min(to, taille_);
        for (int64_t fenetre = 1 << 16;; fenetre *= 2) {
            const int64_t debut = std::max(from, to - fenetre);
            const QByteArray octets = lire(debut, to - debut);
            if (octets.isEmpty())
                return false;
            bool trouvee = false;
            for (qsizetype i = octets.lastIndexOf("OggS"); i >= 0 && !trouvee;
                 i = i > 0 ? octets.lastIndexOf("OggS", i - 1) : -1) {
                Page q;
                if (page(debut + i, q) && q.at + q.taille <= to && garder(q)) {
                    p = q;
                    trouvee = true;
                }
            }
            if (trouvee)
                return true;
            if (debut <= from)
                return false;
        }
    }

private:
    QByteArray nom_;  // for the fault tests inject
    QFile fichier_;
    int64_t taille_ = 0;
    int64_t lus_ = 0;
    int64_t permis_ = kOctetsDeBase;
};

// The sizes of the packets that end on a page, and where each begins in its body (the first one
// may have begun on a page before).
struct Paquet {
    qsizetype debut = 0;
    qsizetype taille = 0;
};
std::vector<Paquet> paquetsFinis(const Page& p)
{
    std::vector<Paquet> paquets;
    qsizetype debut = 0, taille = 0;
    for (const char l : p.lacets) {
        taille += static_cast<uint8_t>(l);
        if (static_cast<uint8_t>(l) < 255) {
            paquets.push_back({debut, taille});
            debut += taille;
            taille = 0;
        }
    }
    return paquets;
}

// The codec of a part, from its first packet, and what its length needs from its headers.
struct Codec {
    bool opus = false;
    int rate = 0;
    int canaux = 0;
    int64_t preskip = 0;           // Opus
    int64_t blocs[2] = {0, 0};     // Vorbis: the short and the long block sizes
    std::vector<bool> modesLongs;  // Vorbis: per mode, a long block
};

bool identifier(const QByteArray& paquet, Codec& c)
{
    if (paquet.size() >= 30 && paquet.startsWith("\x01vorbis")) {
        c.rate = static_cast<int>(qFromLittleEndian<quint32>(paquet.constData() + 12));
        c.canaux = static_cast<uint8_t>(paquet[11]);
        const auto blocs = static_cast<uint8_t>(paquet[28]);
        c.blocs[0] = int64_t{1} << (blocs & 0x0F);
        c.blocs[1] = int64_t{1} << (blocs >> 4);
        return c.rate > 0 && paquet[11] != 0 && c.blocs[0] >= 64 && c.blocs[0] <= c.blocs[1] &&
               c.blocs[1] <= 8192;
    }
    if (paquet.size() >= 19 && paquet.startsWith("OpusHead")) {
        c.opus = true;
        c.rate = 48000;
        c.preskip = qFromLittleEndian<quint16>(paquet.constData() + 10);
        c.canaux = static_cast<uint8_t>(paquet[9]);
        return paquet[9] != 0;
    }
    return false;
}

// The Vorbis modes (short or long block each), read from the end of the setup header, as the only
// part of it that tells an audio packet's length: after the last mode comes the framing bit, each
// mode is 41 bits (block flag, two zero 16-bit fields, a mapping number below 64) and before them
// a 6-bit count. The bits are packed from the low bit of each byte.
bool lireModes(const QByteArray& setup, Codec& c)
{
    if (setup.size() < 8 || !setup.startsWith("\x05vorbis"))
        return false;
    const auto bit = [&setup](int64_t i) {
        return (static_cast<uint8_t>(setup[static_cast<qsizetype>(i >> 3)]) >> (i & 7)) & 1;
    };
    const auto bits = [&bit](int64_t from, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(bit(from + i)) << i;
        return v;
    };
    int64_t cadrage = static_cast<int64_t>(setup.size()) * 8 - 1;
    while (cadrage >= 56 && !bit(cadrage))
        --cadrage;
    int nombre = 0;
    for (int n = 1; n <= 64; ++n) {
        const int64_t mode = cadrage - 41 * n;
        if (mode - 6 < 56 || bits(mode + 1, 16) != 0 || bits(mode + 17, 16) != 0 || bits(mode + 33, 8) > 63)
            break;
        if (static_cast<int>(bits(mode - 6, 6)) + 1 == n)
            nombre = n;
    }
    if (nombre == 0)
        return false;
    for (int i = 0; i < nombre; ++i)
        c.modesLongs.push_back(bit(cadrage - 41 * (nombre - i)) != 0);
    return true;
}

// A packet that ends on a page: its size and its first two bytes (all an audio packet's length
// needs), unknown when it began before the first page walked.
struct Entame {
    int64_t taille = 0;
    uint8_t octets[2] = {0, 0};
    bool connue = true;
};

// The packets of a part's pages walked one after the other: those that end on each page.
class Paquets {
public:
    // suite: the first page goes on with a packet begun before it.
    explicit Paquets(bool suite)
    {
        if (suite) {
            courant_.taille = 2;
            courant_.connue = false;
        }
    }

    std::vector<Entame> page(const Page& p)
    {
        std::vector<Entame> finis;
        qsizetype pos = 0;
        for (const char l : p.lacets) {
            const int n = static_cast<uint8_t>(l);
            for (int i = 0; i < n && courant_.taille + i < 2; ++i)
                courant_.octets[courant_.taille + i] = static_cast<uint8_t>(p.corps[pos + i]);
            courant_.taille += n;
            pos += n;
            if (n < 255) {
                finis.push_back(courant_);
                courant_ = Entame{};
            }
        }
        return finis;
    }

private:
    Entame courant_;
};

// The block size of a Vorbis audio packet, from its mode; nullopt for another packet.
std::optional<int64_t> blocVorbis(const Entame& paquet, const Codec& c)
{
    if (!paquet.connue || paquet.taille == 0 || (paquet.octets[0] & 1))
        return std::nullopt;
    int bitsMode = 0;
    while ((size_t{1} << bitsMode) < c.modesLongs.size())
        ++bitsMode;
    const size_t mode = (paquet.octets[0] >> 1) & ((1u << bitsMode) - 1);
    if (mode >= c.modesLongs.size())
        return std::nullopt;
    return c.blocs[c.modesLongs[mode] ? 1 : 0];
}

// Samples at the codec's rate that the packets decode to. Vorbis: blocAvant is the block size of
// the packet before them, 0 at the start of a stream (whose first packet only primes the decoder's
// overlap).
std::optional<int64_t> echantillons(const std::vector<Entame>& paquets, const Codec& c, int64_t blocAvant = 0)
{
    int64_t total = 0;
    int64_t avant = blocAvant;
    for (const Entame& paquet : paquets) {
        if (paquet.taille == 0)
            continue;
        if (!paquet.connue)
            return std::nullopt;
        if (c.opus) {
            const uint8_t toc = paquet.octets[0];
            const int config = toc >> 3;
            // Frame size in 48 kHz samples: SILK 10/20/40/60 ms, hybrid 10/20 ms, CELT 2.5/5/10/20 ms.
            int64_t trame = 0;
            constexpr int64_t kSilk[4] = {480, 960, 1920, 2880};
            if (config < 12)
                trame = kSilk[config & 3];
            else if (config < 16)
                trame = int64_t{480} << (config & 1);
            else
                trame = int64_t{120} << (config & 3);
            int64_t trames = 1;
            switch (toc & 3) {
                case 0:
                    trames = 1;
                    break;
                case 1:
                case 2:
                    trames = 2;
                    break;
                default:
                    if (paquet.taille < 2)
                        return std::nullopt;
                    trames = paquet.octets[1] & 0x3F;
                    break;
            }
            total += trame * trames;
        } else {
            const std::optional<int64_t> bloc = blocVorbis(paquet, c);
            if (!bloc)
                return std::nullopt;  // not an audio packet
            if (avant > 0)
                total += avant / 4 + *bloc / 4;
            avant = *bloc;
        }
    }
    return total;
}

// The samples a page's ending packets decode to, all of them and without its last one (Vorbis:
// blocAvant as for echantillons); nullopt when the page ends no packet or they cannot be told.
struct EchantillonsDePage {
    int64_t tous = 0;
    int64_t sansDernier = 0;
};
std::optional<EchantillonsDePage> echantillonsDePage(std::vector<Entame> finis, const Codec& c, int64_t blocAvant)
{
    const std::optional<int64_t> tous = echantillons(finis, c, blocAvant);
    while (!finis.empty() && finis.back().taille == 0)
        finis.pop_back();
    if (!tous || finis.empty())
        return std::nullopt;
    finis.pop_back();
    const std::optional<int64_t> sansDernier = echantillons(finis, c, blocAvant);
    if (!sansDernier)
        return std::nullopt;
    return EchantillonsDePage{*tous, *sansDernier};
}

// The samples the packets ending on the page p decode to, p being a later page of the part than
// avant, the last page before it where packets end, and those of its last packet; nullopt when
// the pages do not tell them.
struct Fin {
    int64_t echantillons = 0;
    int64_t dernier = 0;
};
std::optional<Fin> echantillonsApres(Lecteur& lecteur, const Page& avant, const Page& p, const Codec& c)
{
    Paquets paquets((avant.drapeaux & kSuite) != 0);
    const std::vector<Entame> finisAvant = paquets.page(avant);
    Page q = avant;
    for (int64_t at = q.at + q.taille; at != p.at; at = q.at + q.taille) {
        // The pages between hold no packet's end.
        if (at > p.at || !lecteur.page(at, q) || q.serie != p.serie || !paquets.page(q).empty())
            return std::nullopt;
    }
    // A page lost between them (its sequence number skipped): its packets are not known.
    if (p.sequence != q.sequence + 1)
        return std::nullopt;
    int64_t blocAvant = 0;
    if (!c.opus) {
        const auto dernier = std::find_if(finisAvant.rbegin(), finisAvant.rend(),
                                          [](const Entame& e) { return e.taille > 0; });
        if (dernier == finisAvant.rend())
            return std::nullopt;
        const std::optional<int64_t> bloc = blocVorbis(*dernier, c);
        if (!bloc)
            return std::nullopt;
        blocAvant = *bloc;
    }
    const std::optional<EchantillonsDePage> n = echantillonsDePage(paquets.page(p), c, blocAvant);
    if (!n)
        return std::nullopt;
    return Fin{n->tous, n->tous - n->sansDernier};
}

struct Tete {
    Codec codec;
    uint32_t serie = 0;
    // The first page with audio packets; none when the next part or the end of the file follows the
    // headers (a track a recorder opened and closed before any sound): a part of no length, which
    // ends at finEntetes.
    bool son = false;
    Page premiereAudio;
    int64_t finEntetes = 0;
    // Where the pages after the headers begin, and the last header page's sequence number: pages
    // there that do not read come before premiereAudio.
    int64_t apresEntetes = 0;
    uint32_t sequenceEntetes = 0;
    // Header pages that fail their CRC alone, read as they stand.
    std::vector<Page> reparees;
};

// The headers of the part whose first page is at `at`: its one stream and its codec, up to its
// first audio page, or to the next part or the end of the file (finFichier) when none follows.
bool lireTete(Lecteur& lecteur, int64_t at, int64_t finFichier, Tete& t)
{
    // A header page whole and checked; or, when it fails its CRC, whole and followed by the next
    // page of its stream, which reads: a bit gone bad in a tag or in the CRC, which the codec's
    // checks below find when it is in what they read. The reader gets it with its CRC made anew.
    const auto enTete = [&lecteur, &t](int64_t where, Page& p) {
        if (lecteur.page(where, p))
            return true;
        Page suivante;
        if (!lecteur.page(where, p, false) || !lecteur.page(where + p.taille, suivante) ||
            suivante.serie != p.serie || suivante.sequence != p.sequence + 1 || (suivante.drapeaux & kDebut))
            return false;
        t.reparees.push_back(p);
        return true;
    };
    Page p;
    if (!enTete(at, p) || !(p.drapeaux & kDebut) || (p.drapeaux & kSuite))
        return false;
    const std::vector<Paquet> premiers = paquetsFinis(p);
    if (premiers.empty() || !identifier(p.corps.mid(premiers[0].debut, premiers[0].taille), t.codec))
        return false;
    t.serie = p.serie;
    const int entetes = t.codec.opus ? 2 : 3;
    int finis = 0;
    QByteArray setup;
    bool sautee = false;
    for (int n = 0; n < kPagesEnTeteMax; ++n) {
        if (n > 0) {
            at += p.taille;
            // Headers whole and nothing after them before the next part: a part without sound.
            if (finis >= entetes && at >= finFichier) {
                t.finEntetes = at;
                return true;
            }
            if (finis >= entetes) {
                t.apresEntetes = at;
                t.sequenceEntetes = p.sequence;
            }
            // A damaged page after the headers is skipped; one among them leaves the part unread.
            if (finis >= entetes ? !lecteur.pageOuSuivante(at, finFichier, p, sautee) : !enTete(at, p))
                return false;
            at = p.at;
            if (finis >= entetes && (p.drapeaux & kDebut)) {
                t.finEntetes = at;
                return true;
            }
            // Another stream beside this one (pages of another serial number): not a chain of
            // plain sound parts.
            if (p.serie != t.serie || (p.drapeaux & kDebut))
                return false;
        }
        if (finis >= entetes) {
            // Audio packets start on a page of their own (after a damaged page, the packet begun
            // on it is lost).
            if ((p.drapeaux & kSuite) && !sautee)
                return false;
            if (!t.codec.opus && !lireModes(setup, t.codec))
                return false;
            t.son = true;
            t.premiereAudio = p;
            return true;
        }
        qsizetype debut = 0;
        for (const char l : p.lacets) {
            const int taille = static_cast<uint8_t>(l);
            if (finis == 2 && !t.codec.opus)
                setup += p.corps.mid(debut, taille);
            debut += taille;
            if (taille < 255)
                ++finis;
        }
        if (finis > entetes)
            return false;
    }
    return false;
}

// Whether the page q, met after the pages of a part up to one at position granuleLo, is of that
// part: of its stream, no stream's first page, and past granuleLo (each later page of a stream
// where packets end tells a later position; a later part that took the same serial number starts
// its positions again). A page without a position (-1) tells nothing against it.
bool memePartie(const Page& q, uint32_t serie, int64_t granuleLo)
{
    return q.serie == serie && !(q.drapeaux & kDebut) && (q.granule < 0 || q.granule > granuleLo);
}

// The end of the part whose headers are t: the first page after its first audio page that begins a
// stream (a new part, whatever its serial number), or the end of the file. Found between a page
// of the part (lo) and a later one that is not (hi): by a walk over its first pages, by steps
// that double from there, then by bisection, so that a part costs a few reads for its own size,
// not the file's; then page after page. pasAPas: every page walked from the first audio page on,
// headers only (parts that share a serial number, which no search by page can tell apart).
std::optional<int64_t> finPartie(Lecteur& lecteur, const Tete& t, int64_t finFichier, bool pasAPas)
{
    int64_t lo = t.premiereAudio.at;
    int64_t hi = finFichier;
    int64_t granuleLo = t.premiereAudio.granule;
    const auto garder = [&granuleLo](const Page& q) {
        if (q.granule >= 0)
            granuleLo = q.granule;
    };
    // The page before lo, when lo is not a page that reads.
    Page avantLo = t.premiereAudio;
    if (!pasAPas) {
        // A short part: its pages walked first (every page before lo is of this part).
        Page courte;
        for (int n = 0; n < kPagesCourtes && lo < hi && lecteur.page(lo, courte); ++n) {
            if (courte.at != t.premiereAudio.at && !memePartie(courte, t.serie, granuleLo)) {
                hi = courte.at;
                break;
            }
            garder(courte);
            if (courte.at + courte.taille >= hi)
                break;
            lo = courte.at + courte.taille;
            avantLo = courte;
        }
        for (int64_t pas = kPas; hi - lo > kPas; pas *= 2) {
            Page q;
            if (!lecteur.pageApres(std::min(lo + pas, lo + (hi - lo) / 2), hi, q))
                break;
            if (!memePartie(q, t.serie, granuleLo)) {
                hi = q.at;
                break;
            }
            garder(q);
            lo = q.at;
        }
        while (hi - lo > kPas) {
            Page q;
            if (!lecteur.pageApres(lo + (hi - lo) / 2, hi, q))
                break;
            if (memePartie(q, t.serie, granuleLo)) {
                garder(q);
                lo = q.at;
            } else {
                hi = q.at;
            }
        }
    }
    // Then page after page, to the first page of the next part.
    // A damaged page is skipped, as the reader skips it.
    Page q = avantLo;
    bool sautee = false;
    for (int64_t at = lo; at < finFichier; at = q.at + q.taille) {
        const bool lue = pasAPas ? lecteur.entete(at, q) : lecteur.page(at, q);
        // The next part's first page damaged: its headers tell whether they read (see lireTete).
        Page brute;
        if (!lue && lecteur.page(at, brute, false) && (brute.drapeaux & kDebut))
            return at > t.premiereAudio.at ? std::optional<int64_t>(at) : std::nullopt;
        if (!lue && !lecteur.pageOuSuivante(at, finFichier, q, sautee)) {
            // Damaged pages of the part that end the file (see chercherParties).
            const std::vector<Page> abimees = lecteur.pagesNonControlees(at, finFichier, t.serie, q.sequence);
            if (!abimees.empty() && abimees.back().at + abimees.back().taille == finFichier)
                return finFichier;
            return std::nullopt;
        }
        // The part holds the damaged bytes before the next part's first page: its last page
        // may be one (see mesurer).
        if (q.drapeaux & kDebut)
            return q.at > t.premiereAudio.at ? std::optional<int64_t>(q.at) : std::nullopt;
        // A page of another stream inside a part: not a chain of plain sound parts.
        if (q.serie != t.serie)
            return std::nullopt;
    }
    return finFichier;
}

// The packets that end on the pages of the part after the page p, up to fin (the part's end), and
// the last one that ends on p; nullopt when the pages between do not read.
struct Suite {
    std::vector<Entame> apres;
    std::optional<Entame> dernierSurP;
    std::optional<Page> derniere;  // the part's last page, when after p
    // The pages at the part's end that do not pass their CRC, which the reader drops, and the
    // packets that end on them, when their headers tell them up to the part's end.
    std::vector<Page> abimees;
    std::vector<Entame> surAbimees;
};
std::optional<Suite> paquetsApres(Lecteur& lecteur, const Page& p, int64_t fin, uint32_t serie)
{
    Suite s;
    Paquets paquets((p.drapeaux & kSuite) != 0);
    for (const Entame& e : paquets.page(p))
        if (e.taille > 0)
            s.dernierSurP = e;
    Page q = p;
    bool sautee = false;
    for (int64_t at = p.at + p.taille; at < fin; at = q.at + q.taille) {
        if (!lecteur.pageOuSuivante(at, fin, q, sautee)) {
            // No page reads up to the next part (its last page damaged): the time of the pages
            // there is what their packets tell, when their headers follow each other to the end.
            // Otherwise it is unknown, and the part ends with the pages that read.
            std::vector<Page> abimees = lecteur.pagesNonControlees(at, fin, serie, q.sequence);
            if (!abimees.empty() && abimees.back().at + abimees.back().taille == fin) {
                for (const Page& a : abimees) {
                    const std::vector<Entame> finis = paquets.page(a);
                    s.surAbimees.insert(s.surAbimees.end(), finis.begin(), finis.end());
                }
                s.abimees = std::move(abimees);
            }
            return s;
        }
        if (q.serie != serie)
            return std::nullopt;
        // After a damaged page, the packet begun on it is lost: the reader goes on with the next.
        if (sautee)
            paquets = Paquets(false);
        std::vector<Entame> finis = paquets.page(q);
        if (sautee && (q.drapeaux & kSuite) && !finis.empty())
            finis.erase(finis.begin());
        s.apres.insert(s.apres.end(), finis.begin(), finis.end());
        s.derniere = q;
    }
    return s;
}

// The position where the last packet of the page p ends whole (before the part's end cuts it),
// when p comes right after pages that fail their CRC, up from the page avant, which reads: the
// pages between read whole but unchecked, their headers following each other up to p. nullopt
// when no page before p fails, or when they do not tell it.
std::optional<int64_t> finApresSaut(Lecteur& lecteur, const Page& avant, const Page& p, const Codec& c)
{
    Paquets paquets((avant.drapeaux & kSuite) != 0);
    // The last packet that ends before p, and the position where it ends.
    std::optional<Entame> dernier;
    int64_t granule = -1;
    const auto suivre = [&](const Page& q) {
        for (const Entame& e : paquets.page(q))
            if (e.taille > 0)
                dernier = e;
        if (q.granule >= 0)
            granule = q.granule;
    };
    suivre(avant);
    Page q = avant;
    std::vector<Page> sautees;
    for (int64_t at = avant.at + avant.taille; at < p.at; at = q.at + q.taille) {
        Page lue;
        if (!lecteur.page(at, lue)) {
            sautees = lecteur.pagesNonControlees(at, p.at, p.serie, q.sequence);
            break;
        }
        if (lue.serie != p.serie)
            return std::nullopt;
        suivre(lue);
        q = lue;
    }
    if (sautees.empty() || sautees.back().at + sautees.back().taille != p.at ||
        p.sequence != sautees.back().sequence + 1)
        return std::nullopt;
    for (const Page& s : sautees)
        suivre(s);
    if (!dernier || granule < 0)
        return std::nullopt;
    int64_t blocAvant = 0;
    if (!c.opus) {
        const std::optional<int64_t> bloc = blocVorbis(*dernier, c);
        if (!bloc)
            return std::nullopt;
        blocAvant = *bloc;
    }
    const std::optional<EchantillonsDePage> n = echantillonsDePage(paquets.page(p), c, blocAvant);
    // The page's own position ends its sound within its last packet.
    const int64_t entier = n ? granule + n->tous : 0;
    if (!n || entier < p.granule || p.granule < granule + n->sansDernier)
        return std::nullopt;
    return entier;
}

// The part [debut, fin) whose headers are t, measured from its pages; nullopt when they do not
// tell its length.
std::optional<PartieOgg> mesurer(Lecteur& lecteur, const Tete& t, int64_t debut, int64_t fin)
{
    const uint32_t serie = t.serie;
    const Codec& codec = t.codec;
    const double rate = codec.rate;
    // The first page with a position (the first audio page, unless a damaged or forged page tells
    // none), and the packets that end up to it.
    // A packet begun on a damaged page before one is lost: the reader goes on with the next.
    Paquets paquets(false);
    std::vector<Entame> jusque;
    Page f = t.premiereAudio;
    // Damaged pages before it, which the reader drops, when their headers follow each other up to
    // it: their packets count, and the part keeps their time (as silence) from where its sound
    // starts.
    std::vector<Page> abimees;
    if (f.at > t.apresEntetes) {
        abimees = lecteur.pagesNonControlees(t.apresEntetes, f.at, serie, t.sequenceEntetes);
        if (abimees.empty() || abimees.back().at + abimees.back().taille != f.at ||
            f.sequence != abimees.back().sequence + 1)
            abimees.clear();
    }
    for (const Page& a : abimees) {
        const std::vector<Entame> finis = paquets.page(a);
        jusque.insert(jusque.end(), finis.begin(), finis.end());
    }
    bool sautee = abimees.empty() && (f.drapeaux & kSuite) != 0;
    for (;;) {
        if (sautee)
            paquets = Paquets(false);
        std::vector<Entame> finis = paquets.page(f);
        if (sautee && (f.drapeaux & kSuite) && !finis.empty())
            finis.erase(finis.begin());
        jusque.insert(jusque.end(), finis.begin(), finis.end());
        if (f.granule >= 0)
            break;
        const int64_t suivante = f.at + f.taille;
        if (suivante >= fin) {
            // No page of the part tells a position: it is what its packets decode to, from a
            // stream's start. The reader times no Opus packet without one, and plays none: its
            // last page is read with the position its packets tell.
            const std::optional<int64_t> tous = echantillons(jusque, codec);
            if (!tous)
                return std::nullopt;
            const int64_t longueur = std::max<int64_t>(*tous - codec.preskip, 0);
            const double secondes = static_cast<double>(longueur) / rate;
            PartieOgg partie{debut, fin, secondes, secondes, 0, codec.canaux, false, -1, {}, false};
            if (codec.opus && !lecteur.retoucher(f, *tous, partie))
                return std::nullopt;
            return partie;
        }
        if (!lecteur.pageOuSuivante(suivante, fin, f, sautee) || f.serie != serie)
            return std::nullopt;
    }
    // Its length: from the granule position its first audio page starts at (the first position
    // less what the packets up to it hold: a recording may begin in the middle of a stream) to the
    // last one of the part. Opus positions count the samples its decoder drops at the start.
    const std::optional<int64_t> premiers = echantillons(jusque, codec);
    const auto aSonGranule = [serie](const Page& q) { return q.serie == serie && q.granule >= 0; };
    Page p;
    if (!premiers || !lecteur.dernierePage(f.at, fin, p, aSonGranule))
        return std::nullopt;
    const int64_t depart = std::max<int64_t>(f.granule - *premiers, 0);
    Page avant;
    const bool pageAvant = p.at > f.at && lecteur.dernierePage(f.at, p.at, avant, aSonGranule);
    // The last page's position is checked against the page before and what its packets decode
    // to: it may end the sound short of them (the encoder's padding), never before the page before
    // nor past its packets. A position that does is not the sound's (a page damaged or forged), and
    // the length is where decoding ends: past the packets, at their end; before the page before,
    // the reader cuts what it can of the page, every packet of an Opus page, the last packet of a
    // Vorbis page.
    int64_t finGranule = p.granule;
    if (pageAvant) {
        if (const std::optional<Fin> fin = echantillonsApres(lecteur, avant, p, codec)) {
            if (p.granule > avant.granule + fin->echantillons)
                finGranule = avant.granule + fin->echantillons;
            else if (p.granule < avant.granule)
                finGranule = avant.granule + (codec.opus ? 0 : fin->echantillons - fin->dernier);
        }
    }
    if (finGranule < f.granule)
        return std::nullopt;
    // Pages after the last position that tell none (-1) still hold packets: the reader decodes
    // those of Vorbis, whole, after that position; it drops those of Opus, which it cannot time,
    // so the part's last page is read with the position its packets tell.
    const std::optional<Suite> suite = paquetsApres(lecteur, p, fin, serie);
    if (!suite)
        return std::nullopt;
    if (std::any_of(suite->apres.begin(), suite->apres.end(), [](const Entame& e) { return e.taille > 0; })) {
        int64_t blocAvant = 0;
        if (suite->dernierSurP)
            blocAvant = blocVorbis(*suite->dernierSurP, codec).value_or(0);
        const std::optional<int64_t> plus = echantillons(suite->apres, codec, blocAvant);
        if (!plus)
            return std::nullopt;
        finGranule += *plus;
    }
    // Damaged pages at the end, which the reader drops: the part keeps their time (as silence), up
    // to the position of the last one when their packets tell as much, or past their packets.
    if (!suite->abimees.empty()) {
        std::vector<Entame> tous = suite->apres;
        tous.insert(tous.end(), suite->surAbimees.begin(), suite->surAbimees.end());
        while (!tous.empty() && tous.back().taille == 0)
            tous.pop_back();
        int64_t blocAvant = 0;
        if (suite->dernierSurP)
            blocAvant = blocVorbis(*suite->dernierSurP, codec).value_or(0);
        const std::optional<int64_t> avantEux = echantillons(suite->apres, codec, blocAvant);
        const std::optional<int64_t> avecEux = echantillons(tous, codec, blocAvant);
        std::optional<int64_t> sansDernier;
        if (!tous.empty() && tous.size() > suite->apres.size()) {
            tous.pop_back();
            sansDernier = echantillons(tous, codec, blocAvant);
        }
        if (avantEux && avecEux && sansDernier) {
            const int64_t apresPaquets = finGranule + *avecEux - *avantEux;
            const int64_t annoncee = suite->abimees.back().granule;
            const int64_t dernier = *avecEux - *sansDernier;
            finGranule = annoncee >= 0 && annoncee <= apresPaquets && annoncee >= apresPaquets - dernier
                             ? annoncee
                             : apresPaquets;
        }
    }
    const int64_t longueur = std::max<int64_t>(finGranule - depart - codec.preskip, 0);
    const int64_t queue =
        pageAvant ? std::clamp<int64_t>(avant.granule - depart - codec.preskip, 0, longueur) : 0;
    const int64_t tete = std::clamp<int64_t>(f.granule - depart - codec.preskip, 0, longueur);
    PartieOgg partie{debut,
                     fin,
                     static_cast<double>(longueur) / rate,
                     static_cast<double>(tete) / rate,
                     static_cast<double>(queue) / rate,
                     codec.canaux,
                     !suite->abimees.empty(),
                     abimees.empty() ? -1.0 : static_cast<double>(depart) / rate,
                     {},
                     false};
    if (codec.opus && suite->derniere && suite->derniere->granule < 0 &&
        !lecteur.retoucher(*suite->derniere, finGranule, partie))
        return std::nullopt;
    // The last page read right after pages the reader drops: read as a page of the stream's
    // middle, whose position is where its last packet ends whole.
    if (!suite->derniere && suite->abimees.empty() && pageAvant && (p.drapeaux & kFin)) {
        if (const std::optional<int64_t> entier = finApresSaut(lecteur, avant, p, codec)) {
            if (!lecteur.retoucher(p, *entier, partie, static_cast<uint8_t>(p.drapeaux & ~kFin)))
                return std::nullopt;
            partie.dernierPaquetEntier = true;
        }
    }
    return partie;
}

// The parts of the file, found by searches (pasAPas false) or by walking every page; empty when its
// pages do not tell them. The searches give up, with reprise set, at a part that has the serial
// number of one before it: a search may have taken the pages of one for the pages of the other.
std::vector<PartieOgg> chercherParties(const QString& path, bool pasAPas, bool& reprise)
{
    reprise = false;
    std::unordered_set<uint32_t> series;
    Lecteur lecteur(path);
    if (!lecteur.ouvrir())
        return {};
    // The file's last page: where the sound ends, whatever follows it.
    Page derniere;
    if (!lecteur.dernierePage(0, lecteur.taille(), derniere, [](const Page&) { return true; }))
        return {};
    // Pages after it that fail their CRC, whose headers follow on from it (the last part's last page
    // damaged), end the file too: the last part keeps their time (see mesurer).
    const std::vector<Page> abimees =
        lecteur.pagesNonControlees(derniere.at + derniere.taille, lecteur.taille(), derniere.serie,
                                   derniere.sequence);
    const int64_t finFichier =
        abimees.empty() ? derniere.at + derniere.taille : abimees.back().at + abimees.back().taille;

    std::vector<PartieOgg> parties;
    for (int64_t debut = 0; debut < finFichier;) {
        if (parties.size() >= static_cast<size_t>(kPartiesMax))
            return {};
        Tete t;
        if (!lireTete(lecteur, debut, finFichier, t))
            return {};
        PartieOgg partie{debut, t.finEntetes, 0, 0, 0, t.codec.canaux, false, -1, {}, false};
        if (t.son) {
            const std::optional<int64_t> fin = finPartie(lecteur, t, finFichier, pasAPas);
            if (!fin)
                return {};
            const std::optional<PartieOgg> mesuree = mesurer(lecteur, t, debut, *fin);
            if (!mesuree)
                return {};
            partie = *mesuree;
        }
        for (const Page& reparee : t.reparees)
            if (!lecteur.retoucher(reparee, reparee.granule, partie))
                return {};
        // A file of one part: no chain (whose first part's end a few searches find), unless the
        // reader would lose time or sound at its start or its end: its last page tells no position
        // (the reader times the part by the last page that does, so a Vorbis file's length falls
        // short of its sound, and drops the sound of an Opus page it cannot time), its first or
        // last audio pages fail their CRC (their time is lost), or a page it reads is given anew
        // (see PartieOgg::retouches). Such a part is read as a chain of one, measured from its
        // pages.
        if (debut == 0 && partie.fin == finFichier) {
            if (!t.son || (derniere.granule >= 0 && !partie.finAbimee && partie.origine < 0 &&
                           partie.retouches.empty()))
                return {};
            return {partie};
        }
        if (!pasAPas && !series.insert(t.serie).second) {
            reprise = true;
            return {};
        }
        parties.push_back(partie);
        lecteur.accorder(kOctetsParPartie);
        debut = partie.fin;
    }
    if (parties.size() < 2)
        return {};
    return parties;
}

}  // namespace

std::vector<PartieOgg> partiesOgg(const QString& path)
{
    // Parts that share a serial number are found from every page.
    bool reprise = false;
    std::vector<PartieOgg> parties = chercherParties(path, false, reprise);
    if (reprise)
        parties = chercherParties(path, true, reprise);
    return parties;
}

}  // namespace player
