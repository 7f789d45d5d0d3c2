#include "platform/player/TramesJointes.h"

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

}  // namespace

bool trameAPlusieursCanaux(const QString& path, int64_t debut, SorteTrames sorte)
{
    QFile fichier(path);
    if (!fichier.open(QIODevice::ReadOnly))
        return false;
    const int64_t taille = std::min<int64_t>(fichier.size(), debut + kOctetsMax);
    if (debut < 0 || taille - debut < 8)
        return false;
    const uchar* octets = fichier.map(0, taille);
    if (!octets)
        return false;
    const auto lire = [sorte, octets](int64_t at) {
        return sorte == SorteTrames::Mpeg ? enteteMpeg(octets + at) : enteteAdts(octets + at);
    };
    bool trouve = false;
    for (int64_t at = debut; at + 10 <= taille && !trouve;) {
        // An ID3v2 tag at the head of a piece.
        if (octets[at] == 'I' && octets[at + 1] == 'D' && octets[at + 2] == '3' && octets[at + 3] != 0xFF &&
            ((octets[at + 6] | octets[at + 7] | octets[at + 8] | octets[at + 9]) & 0x80) == 0) {
            const int64_t corps = (int64_t{octets[at + 6]} << 21) | (int64_t{octets[at + 7]} << 14) |
                                  (int64_t{octets[at + 8]} << 7) | int64_t{octets[at + 9]};
            at += 10 + corps + ((octets[at + 5] & 0x10) ? 10 : 0);
            continue;
        }
        const std::optional<Entete> e = lire(at);
        if (e) {
            const int64_t suivante = at + e->longueur;
            const bool finale = suivante == fichier.size();
            std::optional<Entete> apres;
            if (!finale && suivante + 10 <= taille)
                apres = lire(suivante);
            if (finale || (apres && apres->stream == e->stream)) {
                trouve = e->canaux >= 2;
                at = suivante;
                continue;
            }
        }
        ++at;
    }
    fichier.unmap(const_cast<uchar*>(octets));
    return trouve;
}

}  // namespace player
