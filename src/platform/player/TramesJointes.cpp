#include "platform/player/TramesJointes.h"

#include "platform/player/ChargementFfmpeg.h"

#include <algorithm>
#include <optional>

#include <QFile>

namespace player {

namespace {

// The walk reads no more than this (four hours of mono MP3 at 128 kbit/s).
constexpr int64_t kOctetsMax = int64_t{256} << 20;

struct Entete {
    int64_t longueur = 0;  // the whole frame, header included
    int canaux = 0;        // 0: not told by the header
    uint32_t stream = 0;   // what stays the same from frame to frame of one stream
};

std::optional<Entete> enteteMpeg(const uchar* b)
{
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (b[1] >> 3) & 3;  // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    const int couche = (b[1] >> 1) & 3;   // 1 Layer III, 2 Layer II, 3 Layer I
    const int indiceDebit = b[2] >> 4;
    const int indiceRate = (b[2] >> 2) & 3;
    if (version == 1 || couche == 0 || indiceDebit == 0 || indiceDebit == 15 || indiceRate == 3 ||
        (b[3] & 3) == 2)
        return std::nullopt;
    static constexpr int kDebits[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, Layer I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1, Layer II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1, Layer III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 and 2.5, Layer I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2 and 2.5, II and III
    };
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - couche : (couche == 3 ? 3 : 4);
    const int64_t debit = int64_t{kDebits[table][indiceDebit - 1]} * 1000;
    const int64_t rate = kRates[indiceRate] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int64_t bourrage = (b[2] >> 1) & 1;
    Entete e;
    if (couche == 3)
        e.longueur = (12 * debit / rate + bourrage) * 4;
    else
        e.longueur = (couche == 1 && !mpeg1 ? 72 : 144) * debit / rate + bourrage;
    e.canaux = (b[3] >> 6) == 3 ? 1 : 2;
    e.stream = (uint32_t{b[1]} << 8) | (b[2] & 0x0C);
    return e;
}

std::optional<Entete> enteteAdts(const uchar* b)
{
    if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0 || ((b[2] >> 2) & 0x0F) >= 13)
        return std::nullopt;
    Entete e;
    e.longueur = ((int64_t{b[3]} & 3) << 11) | (int64_t{b[4]} << 3) | (b[5] >> 5);
    if (e.longueur < 7)
        return std::nullopt;
    e.canaux = ((b[2] & 1) << 2) | (b[3] >> 6);
    e.stream = (uint32_t{b[1]} << 8) | (b[2] & 0xFC);
    return e;
}

// The file read a large block at a time (mapping it would cost a page fault per 4 kB).
class Fenetre {
public:
    Fenetre(QFile& fichier, const QString& path) : fichier_(fichier), nom_(QFile::encodeName(path)) {}
    // The n bytes at `at`, null past what the file holds. A block read for them starts at depuis
    // (at most `at`: where the walk stands, so that a look at the next frame keeps the bytes the
    // walk goes on with).
    const uchar* octets(int64_t at, int64_t n, int64_t depuis)
    {
        if (at < debut_ || at + n > debut_ + lus_) {
            if (depuis > at || at + n > depuis + kBloc)
                depuis = at;
            bloc_.resize(kBloc);
            lenteurInjectee(nom_.constData());
            if (!fichier_.seek(depuis))
                return nullptr;
            lus_ = std::max<int64_t>(fichier_.read(bloc_.data(), kBloc), 0);
            debut_ = depuis;
            if (at + n > debut_ + lus_)
                return nullptr;
        }
        return reinterpret_cast<const uchar*>(bloc_.constData()) + (at - debut_);
    }

private:
    static constexpr int64_t kBloc = 1 << 20;
    QFile& fichier_;
    QByteArray nom_;  // for the fault tests inject
    QByteArray bloc_;
    int64_t debut_ = 0;
    int64_t lus_ = 0;
};

}  // namespace

bool trameAPlusieursCanaux(const QString& path, int64_t debut, SorteTrames sorte)
{
    lenteurInjectee(path);
    QFile fichier(path);
    if (!fichier.open(QIODevice::ReadOnly))
        return false;
    const int64_t total = fichier.size();
    const int64_t taille = std::min<int64_t>(total, debut + kOctetsMax);
    if (debut < 0 || taille - debut < 10)
        return false;
    Fenetre fenetre(fichier, path);
    const auto lire = [sorte, &fenetre](int64_t at, int64_t depuis) -> std::optional<Entete> {
        const uchar* b = fenetre.octets(at, 6, depuis);
        if (!b)
            return std::nullopt;
        return sorte == SorteTrames::Mpeg ? enteteMpeg(b) : enteteAdts(b);
    };
    for (int64_t at = debut; at + 10 <= taille;) {
        const uchar* b = fenetre.octets(at, 10, at);
        if (!b)
            break;
        // An ID3v2 tag at the head of a piece.
        if (b[0] == 'I' && b[1] == 'D' && b[2] == '3' && b[3] != 0xFF &&
            ((b[6] | b[7] | b[8] | b[9]) & 0x80) == 0) {
            const int64_t corps =
                (int64_t{b[6]} << 21) | (int64_t{b[7]} << 14) | (int64_t{b[8]} << 7) | int64_t{b[9]};
            at += 10 + corps + ((b[5] & 0x10) ? 10 : 0);
            continue;
        }
        const std::optional<Entete> e = lire(at, at);
        if (e) {
            const int64_t suivante = at + e->longueur;
            const bool finale = suivante == total;
            std::optional<Entete> apres;
            if (!finale && suivante + 10 <= taille)
                apres = lire(suivante, at);
            if (finale || (apres && apres->stream == e->stream)) {
                if (e->canaux >= 2)
                    return true;
                at = suivante;
                continue;
            }
        }
        ++at;
    }
    return false;
}

}  // namespace player
