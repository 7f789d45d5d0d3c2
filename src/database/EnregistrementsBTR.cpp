/*
 * Reads and writes fixed-position fields in the byte images of database records, with one
 * long-lived global buffer per file number. The typed records reach their fields through the base
 * class accessors, which turn 1-based positions into byte indexes and refuse or cut what falls
 * outside the record. TamponFichierBTR maps a file number to its buffer, so the database call and
 * the code that reads the fields share the same bytes. A later read of the same file therefore
 * overwrites them, and fields still needed must be copied out first.
 */
#include "database/EnregistrementsBTR.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "common/VbNumber.h"
#include "common/Win1252.h"
#include "database/Lib_Data_Pervasive_2.h"

TypeEnrArtiste EnrArtiste;
TypeEnrTableCodes EnrTableCodes;
TypeEnrMorceau EnrMorceau;
TypeEnrMagnetophone EnrMagnetophone;
TypeEnrCleComplementaire EnrCleComplementaire;
TypeEnrPointeur EnrPointeur;
TypeEnrRenseignement EnrRenseignement;
TypeEnrEvenementProgramme EnrEvenementProgramme;
EnregistrementBTR EnrEnvoiOnAir(500);

EnregistrementBTR::EnregistrementBTR(int32_t nLongueur) : octets_(nLongueur > 0 ? nLongueur : 0, ' ') {}

void EnregistrementBTR::setOctets(const QByteArray& octets)
{
    // Taken before the assignment, which may shorten octets_: 120 bytes given to a 300-byte record
    // are completed with 180 zero bytes.
    const qsizetype longueur = octets_.size();
    octets_ = octets.left(longueur);
    if (octets_.size() < longueur)
        octets_.append(QByteArray(longueur - octets_.size(), '\0'));
}

void EnregistrementBTR::Effacer()
{
    octets_.fill(' ');
}

QString EnregistrementBTR::Texte(int32_t nPosition, int32_t nLargeur) const
{
    if (nPosition < 1 || nLargeur <= 0 || nPosition > octets_.size())
        return QString();
    return Win1252::decode(octets_.mid(nPosition - 1, nLargeur));
}

void EnregistrementBTR::setTexte(int32_t nPosition, int32_t nLargeur, const QString& sTexte)
{
    if (nPosition < 1 || nLargeur <= 0)
        return;
    // Encoding comes before the cut because widths count bytes; each character gives one byte, so
    // the cut never splits one.
    QByteArray champ = Win1252::encode(sTexte).left(nLargeur);
    champ.append(QByteArray(nLargeur - champ.size(), ' '));
    // Bounded by the record's end as well, so a field that overruns it is written in part and the
    // buffer never grows.
    for (int32_t i = 0; i < nLargeur && nPosition - 1 + i < octets_.size(); ++i)
        octets_[nPosition - 1 + i] = champ[i];
}

QChar EnregistrementBTR::Caractere(int32_t nPosition) const
{
    const QString c = Texte(nPosition, 1);
    return c.isEmpty() ? QChar(u'\0') : c[0];
}

void EnregistrementBTR::setCaractere(int32_t nPosition, QChar c)
{
    setTexte(nPosition, 1, QString(c));
}

int16_t EnregistrementBTR::Entier16(int32_t nPosition) const
{
    // The last byte read is at 1-based nPosition + 1: in a 900-byte record 899 is the last valid
    // position.
    if (nPosition < 1 || nPosition + 1 > octets_.size())
        return 0;
    // Read as unsigned bytes, since a negative char would spread its sign over the high byte. FE
    // FF gives 0xFFFE, which is -2.
    const auto* p = reinterpret_cast<const uint8_t*>(octets_.constData()) + nPosition - 1;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

void EnregistrementBTR::setEntier16(int32_t nPosition, int16_t nValeur)
{
    if (nPosition < 1 || nPosition + 1 > octets_.size())
        return;
    const auto v = static_cast<uint16_t>(nValeur);
    octets_[nPosition - 1] = static_cast<char>(v & 0xFF);
    octets_[nPosition] = static_cast<char>(v >> 8);
}

int32_t EnregistrementBTR::Entier32(int32_t nPosition) const
{
    if (nPosition < 1 || nPosition + 3 > octets_.size())
        return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(octets_.constData()) + nPosition - 1;
    // Each byte is widened to unsigned before its shift, as a top byte of 0x80 or more would
    // overflow a signed int.
    const uint32_t v =
        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    return static_cast<int32_t>(v);
}

void EnregistrementBTR::setEntier32(int32_t nPosition, int32_t nValeur)
{
    if (nPosition < 1 || nPosition + 3 > octets_.size())
        return;
    const auto v = static_cast<uint32_t>(nValeur);
    for (int i = 0; i < 4; ++i)
        octets_[nPosition - 1 + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

double NombreTexte(const QString& sTexte)
{
    // Only plain decimal numbers live in these fields: a "&" is no literal prefix here.
    const qsizetype et = sTexte.indexOf(u'&');
    // Cut at the first "&", so "12&H5" reads 12.
    return Vb::Val(et < 0 ? sTexte : sTexte.left(et));
}

int32_t EntierTexte(const QString& sTexte)
{
    return Vb::CLng(NombreTexte(sTexte)).value_or(0);
}

void TypeEnrMorceau::setDureeSecondes(int32_t nSecondes)
{
    // Zero-filled to six digits, of which the last six are kept: 1234 becomes "001234", stored as
    // "00" at 466 and "1234" at 104.
    const QString six = QString::number(nSecondes).rightJustified(6, u'0').right(6);
    setTexte(466, 2, six.left(2));
    setTexte(104, 4, six.mid(2));
}

EnregistrementBTR* TamponFichierBTR(int16_t nFichier)
{
    switch (nFichier) {
        case 20:
            return &EnrArtiste;
        case 21:
            return &EnrTableCodes;
        case 22:
            return &EnrMorceau;
        case 26:
            return &EnrMagnetophone;
        case 29:
            return &EnrCleComplementaire;
        case 31:
            return &EnrPointeur;
        case 32:
            return &EnrRenseignement;
        case 35:
            return &EnrEvenementProgramme;
        case 55:
            return &EnrEnvoiOnAir;
        default:
            break;
    }
    const bool aUnTampon = (nFichier >= 0 && nFichier <= 8) || nFichier == 12 || nFichier == 13 ||
                           nFichier == 17 || (nFichier >= 19 && nFichier <= 35) || nFichier == 37 ||
                           (nFichier >= 40 && nFichier <= 49);
    if (!aUnTampon)
        return nullptr;
    // The files whose records the program never reads keep an opaque buffer of their length.
    static std::array<std::unique_ptr<EnregistrementBTR>, 56> opaques;
    // Created at the first request and kept, so later calls get the same pointer; the caller must
    // not delete it.
    auto& tampon = opaques.at(static_cast<size_t>(nFichier));
    if (!tampon)
        tampon = std::make_unique<EnregistrementBTR>(LongueurEnregistrementSchema(nFichier));
    return tampon.get();
}

int ComparerClesBTR(const QString& sCle1, const QString& sCle2)
{
    // Characters outside the code page all encode to "?", so keys that differ only in these
    // compare equal.
    const QByteArray a = Win1252::encode(sCle1);
    const QByteArray b = Win1252::encode(sCle2);
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n > 0 ? std::memcmp(a.constData(), b.constData(), static_cast<size_t>(n)) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
