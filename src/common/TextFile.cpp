#include "common/TextFile.h"

#include <string_view>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUtf8StringView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/FichiersAbandonnes.h"
#include "common/Win1252.h"

namespace TextFile {

namespace {

// The temporary file of a save is named "<target>.~kx7-XXXXXX.tmp": a mark of the program's own
// that no operator gives a copy of a bank, so that only the program's own leftovers are removed.
const QString kMarque = QStringLiteral(".~kx7-");
const QString kFinMarque = QStringLiteral(".tmp");

std::function<int(const QString&)>& defaillance()
{
    static std::function<int(const QString&)> hook;
    return hook;
}

QString suffixeAuHasard()
{
    static const char kSignes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffixe;
    for (int i = 0; i < 6; ++i)
        suffixe += QLatin1Char(kSignes[QRandomGenerator::global()->bounded(62)]);
    return suffixe;
}

// The file a save replaces: a link is followed (the link stays, the file it names is replaced).
QString cibleFinale(const QString& path)
{
    QFileInfo info(path);
    for (int profondeur = 0; profondeur < 128 && info.isSymLink(); ++profondeur)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

mode_t modeDe(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(0600);
}

bool nonAscii(QByteArrayView octets)
{
    for (const char c : octets)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

bool marqueUtf16(QByteArrayView octets)
{
    return octets.startsWith("\xFF\xFE") || octets.startsWith("\xFE\xFF");
}

QByteArrayView sansMarqueUtf8(QByteArrayView octets)
{
    return octets.startsWith("\xEF\xBB\xBF") ? octets.sliced(3) : octets;
}

// The lines of a content cut on CR LF, LF or CR (neither byte is ever part of a UTF-8 sequence or
// of another Windows-1252 character); a final line end does not make an empty last line.
QList<QByteArrayView> lignesOctets(QByteArrayView octets)
{
    QList<QByteArrayView> lignes;
    qsizetype debut = 0;
    const qsizetype n = octets.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = octets[i];
        if (c == '\r' || c == '\n') {
            lignes.append(octets.sliced(debut, i - debut));
            if (c == '\r' && i + 1 < n && octets[i + 1] == '\n')
                ++i;
            debut = i + 1;
        }
    }
    if (debut < n)
        lignes.append(octets.sliced(debut));
    return lignes;
}

// ---- Is a line's UTF-8 reading text someone wrote? ---------------------------------------------
// In a file that is not UTF-8 as a whole, a line can be valid UTF-8 by chance: a Windows-1252 capital
// with an accent, or "ß", followed by a typographic sign ("É™", "Ù’", "ß…") makes a valid two-byte
// sequence. Such a pair reads as one character of another block glued to Latin letters ("JOSə",
// "Oْ S", "wei߅"), or as a phonetic sign, a control or a mark no language writes. Text someone wrote
// in UTF-8 reads as whole words of one script ("Привет", "Łódź", "サウンド").

// The writing a character belongs to, for this test only.
enum class Ecriture : int32_t {
    Neutre = -1,           // not a letter (digits, signs, blanks), or a diacritic any script may take
    Invraisemblable = -2,  // what no title holds: phonetic signs, controls, unknown code points
    Latine = -3,
    Cjk = -4,  // Han, kana and Hangul: Japanese and Korean words mix them
    // Any other script: the value of its QChar::Script.
};

bool lettreOuMarque(char32_t c)
{
    return QChar::isLetter(c) || QChar::isMark(c);
}

// The combining accents a decomposed Latin, Greek or Cyrillic text uses (a name from a Mac, an
// "й" written as "и" and its breve): grave to caron, the Vietnamese horn and dot below, the
// Romanian comma below, cedilla and ogonek.
bool diacritiqueCourant(char32_t c)
{
    return (c >= 0x0300 && c <= 0x030C && c != 0x0305) || c == 0x031B || c == 0x0323 ||
           (c >= 0x0326 && c <= 0x0328);
}

// The letters of the Latin Extended-B and phonetic blocks the languages write: Vietnamese ơ ư,
// Pinyin tones, Romanian ș ț, Azerbaijani ə, the African alphabets' ɓ ɗ ƙ ƴ ɛ ɔ ɲ ʋ. The rest of
// those blocks only comes from pairs.
bool latineEtendueBEcrite(char32_t c)
{
    static const std::u32string_view kAfricaines =
        U"\u0181\u0253\u018A\u0257\u0198\u0199\u01B3\u01B4"
        U"\u0190\u025B\u0186\u0254\u019D\u0272\u01B2\u028B"
        U"\u018F\u0259";
    return c == 0x01A0 || c == 0x01A1 || c == 0x01AF || c == 0x01B0 || (c >= 0x01CD && c <= 0x01DC) ||
           (c >= 0x0218 && c <= 0x021B) || kAfricaines.find(c) != std::u32string_view::npos;
}

Ecriture ecritureDe(char32_t c)
{
    if (Win1252::byteOf(c) >= 0)
        return QChar::isLetter(c) ? Ecriture::Latine : Ecriture::Neutre;
    if (c < 0x0800) {
        // A two-byte sequence; the blocks are named here, as Unicode gives some of their marks to
        // no script (the Arabic sukun a "Ù’" makes) and its phonetic letters to Latin (the "ə" of
        // "É™").
        if (c >= 0x0100 && c <= 0x017F)
            return Ecriture::Latine;
        if (c >= 0x0180 && c <= 0x02AF)
            return latineEtendueBEcrite(c) ? Ecriture::Latine : Ecriture::Invraisemblable;
        if (c >= 0x0300 && c <= 0x036F)
            return diacritiqueCourant(c) ? Ecriture::Neutre : Ecriture::Invraisemblable;
        if (c < 0x0370 || !lettreOuMarque(c))
            return Ecriture::Invraisemblable;
        struct Bloc {
            char32_t fin;
            QChar::Script ecriture;
        };
        static constexpr Bloc kBlocs[] = {
            {0x03FF, QChar::Script_Greek},    {0x052F, QChar::Script_Cyrillic},
            {0x058F, QChar::Script_Armenian}, {0x05FF, QChar::Script_Hebrew},
            {0x06FF, QChar::Script_Arabic},   {0x074F, QChar::Script_Syriac},
            {0x077F, QChar::Script_Arabic},   {0x07BF, QChar::Script_Thaana},
            {0x07FF, QChar::Script_Nko},
        };
        for (const Bloc& bloc : kBlocs)
            if (c <= bloc.fin)
                return static_cast<Ecriture>(bloc.ecriture);
        return Ecriture::Invraisemblable;
    }
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            return Ecriture::Invraisemblable;
        case QChar::Other_Format:
            // The joiners of emoji and of Indic and Arabic words; other format characters are no text.
            return c == 0x200C || c == 0x200D ? Ecriture::Neutre : Ecriture::Invraisemblable;
        default:
            break;
    }
    if (!lettreOuMarque(c)) {
        // The signs titles take (dashes, quotes, arrows, stars, notes, CJK and full-width signs,
        // emoji); a sign of a script's own block comes with the script's words or from a pair.
        const bool signe = (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) ||
                           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F000 && c <= 0x1FAFF);
        return signe ? Ecriture::Neutre : Ecriture::Invraisemblable;
    }
    switch (const QChar::Script script = QChar::script(c)) {
        case QChar::Script_Inherited:
        case QChar::Script_Common:
            return Ecriture::Neutre;
        case QChar::Script_Latin:
            // Vietnamese and Welsh letters; the later Latin blocks hold phonetic and old letters.
            return c >= 0x1E00 && c <= 0x1EFF ? Ecriture::Latine : Ecriture::Invraisemblable;
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
            return Ecriture::Cjk;
        default:
            return static_cast<Ecriture>(script);
    }
}

// Whether the UTF-8 reading of a line is text someone wrote. Each of its characters Windows-1252
// cannot hold is a sign, or a letter of a word whose letters are all of its script (a word of one
// letter only beside a longer word of that script: "и" of "Война и мир", never a lone "Ӓ" a
// Portuguese "Ó’" makes), or one of at least two letters of its script in a row glued to another
// script (a Latin brand glued to a Japanese word). And no small letter stands in a word of capitals
// ("IRMÃ®" would read "IRMî"). *etranger tells whether there was a character Windows-1252 has not.
// One pass over the words, one over the characters: a title of a megabyte costs its length.
bool texteVraisemblable(const QString& ligne, bool* etranger = nullptr)
{
    if (etranger)
        *etranger = false;
    const QList<uint> points = ligne.toUcs4();
    const qsizetype n = points.size();
    struct Mot {
        Ecriture ecriture = Ecriture::Neutre;
        bool une = true;         // every letter of one script
        bool etrangere = false;  // a character Windows-1252 has not, a decomposed accent included
        int lettres = 0;
        int capitales = 0;
        int minuscules = 0;
    };
    QList<Mot> mots;
    QList<qsizetype> motDe(n, -1);
    QList<Ecriture> ecritures(n, Ecriture::Neutre);
    QList<qsizetype> suite(n, 0);  // the letters of one script in a row around each character
    for (qsizetype i = 0; i < n; ++i) {
        if (points[i] < 0x80 && !QChar::isLetter(points[i]))
            continue;
        ecritures[i] = ecritureDe(points[i]);
        if (!lettreOuMarque(points[i]))
            continue;
        if (i == 0 || motDe[i - 1] < 0)
            mots.append(Mot{});
        Mot& mot = mots.back();
        motDe[i] = mots.size() - 1;
        mot.etrangere = mot.etrangere || Win1252::byteOf(points[i]) < 0;
        mot.capitales += QChar::isUpper(points[i]) ? 1 : 0;
        mot.minuscules += QChar::isLower(points[i]) ? 1 : 0;
        if (ecritures[i] == Ecriture::Neutre)
            continue;
        ++mot.lettres;
        mot.une = mot.une && (mot.ecriture == Ecriture::Neutre || ecritures[i] == mot.ecriture);
        mot.ecriture = ecritures[i];
    }
    for (qsizetype i = 0; i < n;) {
        qsizetype fin = i + 1;
        while (fin < n && motDe[fin] == motDe[i] && ecritures[fin] == ecritures[i])
            ++fin;
        for (qsizetype j = i; j < fin; ++j)
            suite[j] = fin - i;
        i = fin;
    }
    QList<Ecriture> ecrituresFortes;
    for (const Mot& mot : std::as_const(mots))
        if (mot.une && mot.etrangere && mot.lettres >= 2 && !ecrituresFortes.contains(mot.ecriture))
            ecrituresFortes.append(mot.ecriture);
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = points[i];
        if (c < 0x80)
            continue;
        const Mot* mot = motDe[i] >= 0 ? &mots[motDe[i]] : nullptr;
        if (mot && QChar::isLower(c) && QChar::toUpper(c) != c && mot->capitales >= 2 && mot->minuscules == 1)
            return false;
        if (Win1252::byteOf(c) >= 0)
            continue;
        if (etranger)
            *etranger = true;
        const Ecriture ecriture = ecritures[i];
        if (ecriture == Ecriture::Invraisemblable)
            return false;
        if (ecriture == Ecriture::Neutre || !mot)
            continue;
        if (mot->une) {
            // An ideograph is a word by itself, and so is a Latin letter ("į" of Lithuanian).
            if (mot->lettres < 2 && ecriture != Ecriture::Cjk && !(c >= 0x0100 && c <= 0x017F) &&
                !ecrituresFortes.contains(ecriture))
                return false;
            continue;
        }
        // Glued to letters of another script: a pair of the code page makes one letter alone.
        if (ecriture == Ecriture::Latine || suite[i] < 2)
            return false;
    }
    return true;
}

// ---- Is a line's Windows-1252 reading text someone wrote? --------------------------------------
// Every UTF-8 sequence reads in Windows-1252 as a letter with an accent followed by signs or
// letters of the code page: "ń" is "Å„", "é" is "Ã©", "’" is "â€™". A station's text makes such a
// run only at a word's end: a capital with an accent ending a word of capitals before a sign
// ("OCH SÅ…", "CAFÉ™", "OÙ’S"), a small letter with an accent before closing signs ("Café…»"), a
// "ß" before anything. UTF-8 read in the code page glues the run inside a word of small letters
// ("GdaÅ„sk", "Ä°stanbul", "Donâ€™t"), chains runs ("Ð¿Ñ€Ð¸"), or makes "Ã" or "Â" a word.

// The Windows-1252 bytes the code page leaves undefined.
bool octetIndefini(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

bool apostrophe(QChar c)
{
    return c == u'\u2019' || c == u'\u2018' || c == u'\u00B4';
}

// The accented capitals that are words by themselves ("É" in Portuguese, "È" in Italian, "Å" and
// "Ö" in Swedish, "Ø" in Danish, "Ó" and "Ô" as calls).
bool motDUneLettre(QChar c)
{
    return QStringLiteral("ÉÈÓÒÔÖÅØ").contains(c);
}

bool tiret(QChar c)
{
    return c == u'\u2013' || c == u'\u2014';
}

// The signs that close a word in station titles, which a small accented letter may carry.
bool fermant(QChar c)
{
    static const QString kFermants = QStringLiteral("…’”»›™®©°²³¹\u00A0");
    return kFermants.contains(c);
}

// How a line's Windows-1252 reading looks.
enum class Vraisemblance {
    Texte,     // a station's typing
    Douteuse,  // a station's letters and signs, glued as its rules do not expect ("CAFÉ°")
    Jamais,    // bytes no station types: runs in a row ("Î£â€™"), an undefined byte, a lone "Ð²"
};

// For a line valid as UTF-8 whose bytes are not all ASCII.
Vraisemblance lectureWindows1252(QByteArrayView ligne)
{
    for (const char c : ligne)
        if (octetIndefini(static_cast<unsigned char>(c)))
            return Vraisemblance::Jamais;
    const QString w = Win1252::decode(ligne.toByteArray());
    const qsizetype n = ligne.size();
    Vraisemblance lecture = Vraisemblance::Texte;
    for (qsizetype k = 0; k < n;) {
        const auto tete = static_cast<unsigned char>(ligne[k]);
        if (tete < 0x80) {
            ++k;
            continue;
        }
        const qsizetype fin = k + (tete < 0xE0 ? 2 : tete < 0xF0 ? 3 : 4);
        const QChar avant = k > 0 ? w[k - 1] : QChar(u' ');
        const QChar apres = fin < n ? w[fin] : QChar(u' ');
        // Two runs in a row: the letters of another script, or a word of accents, in UTF-8.
        if (fin < n && static_cast<unsigned char>(ligne[fin]) >= 0x80)
            return Vraisemblance::Jamais;
        bool texte = true;
        if (fin - k == 2) {
            // "ß" ends German words before any sign ("weiß…"). A capital with an accent follows no
            // small letter, stands alone only as a word ("É"), and is followed by a sign, never by
            // a letter: any sign of the code page at a word's end ("OCH SÅ…", "MALMÖ—", "TROMSØ½"),
            // and a dash or an apostrophe glued to the next word ("CAFÉ–LIVE", "OÙ’S", "CAFÉ’s").
            // "°" follows digits and "n" ("20°", "n°"), never a capital: "SENÄ°" is "SENİ". After
            // a letter, "Ì" or "Í" before a sign is the accent of a letter decomposed in UTF-8
            // ("ZÌ‡" is "Ż" as a Mac names it), but the grave a station's "€" makes ("COSÌ€").
            const QChar suite = w[k + 1];
            const bool seule = !avant.isLetter() && !apres.isLetter();
            const auto point = static_cast<char32_t>(((tete & 0x1F) << 6) |
                                                     (static_cast<unsigned char>(ligne[k + 1]) & 0x3F));
            if ((seule && !motDUneLettre(w[k])) ||
                (avant.isLetter() && point != 0x0300 && diacritiqueCourant(point)))
                return Vraisemblance::Jamais;
            texte = tete == 0xDF ||
                    (!avant.isLower() && !suite.isLetter() && suite != u'\u00B0' &&
                     (!apres.isLetter() ||
                      (avant.isLetter() && (tiret(suite) || (apostrophe(suite) && suite != u'\u00B4')))));
        } else {
            texte = avant.isLetter() && !apres.isLetter();
            for (qsizetype j = k + 1; j < fin; ++j)
                texte = texte && fermant(w[j]);
        }
        if (!texte)
            lecture = Vraisemblance::Douteuse;
        k = fin;
    }
    return lecture;
}

// ---- A line only UTF-8 can be ----------------------------------------------------------------
// Some UTF-8 lines are a station's text in the code page too, and their letters have no other form
// ("Mł" is "MÅ‚" as a Swedish "MÅ‚" would be). Such a line is written with one combining grapheme
// joiner (U+034F) after a character: its bytes CD 8F hold 0x8F, a byte the code page leaves
// undefined, so no reading takes the line for the code page's. Between a character and anything but
// a combining mark the joiner does nothing (it only keeps marks apart), is not drawn, and the reading
// takes it away, so the line reads back as it was written.
constexpr char32_t kJointure = 0x034F;

bool marqueCombinante(char32_t c)
{
    return c != kJointure && QChar::isMark(c);
}

// Whether a joiner between these two characters (0 where there is none) does nothing.
bool jointureVaine(char32_t avant, char32_t apres)
{
    return avant != 0 && avant != kJointure && !marqueCombinante(avant) && !marqueCombinante(apres);
}

// The line with a joiner where it does nothing, after its first character the code page lacks
// where there is such a place, else after its first character; empty where there is no such place.
QString avecJointure(const QString& ligne)
{
    const QList<uint> points = ligne.toUcs4();
    qsizetype place = -1;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t suivant = i + 1 < points.size() ? points[i + 1] : 0;
        if (!jointureVaine(points[i], suivant))
            continue;
        if (!Win1252::canEncode(QString::fromUcs4(reinterpret_cast<const char32_t*>(&points[i]), 1))) {
            place = i;
            break;
        }
        if (place < 0)
            place = i;
    }
    if (place < 0)
        return {};
    QList<uint> avec = points;
    avec.insert(place + 1, kJointure);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(avec.constData()), avec.size());
}

// A UTF-8 line without the joiners that do nothing in it.
QString sansJointuresVaines(const QString& ligne)
{
    if (!ligne.contains(QChar(static_cast<char16_t>(kJointure))))
        return ligne;
    const QList<uint> points = ligne.toUcs4();
    QList<uint> gardes;
    gardes.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t avant = gardes.isEmpty() ? 0 : gardes.constLast();
        const char32_t apres = i + 1 < points.size() ? points[i + 1] : 0;
        if (points[i] == kJointure && jointureVaine(avant, apres))
            continue;
        gardes.append(points[i]);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(gardes.constData()), gardes.size());
}

// How a line's own bytes read.
enum class Lu {
    Windows1252,  // only Windows-1252 text: not valid UTF-8, or its UTF-8 reading is no text
    Utf8,         // only UTF-8 text
    LesDeux,      // both readings are text ("SÅ…" or "SŅ"): the file's other lines decide
    Aucune,       // neither reading is text ("CAFÉ°" or "CAFɰ"): the file's other lines decide
    Octets,       // no text either way, bytes no station types ("Î£â€™" or "Σ’"): UTF-8
};

Lu lectureDe(QByteArrayView ligne, const QString& utf8)
{
    const bool u = texteVraisemblable(utf8);
    const Vraisemblance w = lectureWindows1252(ligne);
    if (w == Vraisemblance::Texte)
        return u ? Lu::LesDeux : Lu::Windows1252;
    return u ? Lu::Utf8 : w == Vraisemblance::Douteuse ? Lu::Aucune : Lu::Octets;
}

// A file read line by line: each line's text and the bytes it was read from.
struct Lecture {
    QStringList lignes;
    QList<QByteArrayView> octets;  // none for a UTF-16 file
    bool marqueUtf8 = false;       // the file begins with the UTF-8 byte-order mark
};

Lecture lire(QByteArrayView tout)
{
    Lecture lecture;
    if (marqueUtf16(tout)) {
        lecture.lignes = splitLines(decode(tout.toByteArray()));
        return lecture;
    }
    // A file that says it is UTF-8 is: only a line that is not UTF-8 at all is read in the code page.
    lecture.marqueUtf8 = tout.startsWith("\xEF\xBB\xBF");
    lecture.octets = lignesOctets(sansMarqueUtf8(tout));
    lecture.lignes.reserve(lecture.octets.size());
    QList<qsizetype> lesDeux;
    QList<qsizetype> aucune;
    bool pasUtf8 = false;  // a line is no UTF-8 at all: a station wrote the file
    int windows1252 = 0;
    int utf8 = 0;
    for (qsizetype i = 0; i < lecture.octets.size(); ++i) {
        const QByteArrayView ligne = lecture.octets[i];
        if (!nonAscii(ligne) || (lecture.marqueUtf8 && QUtf8StringView(ligne).isValidUtf8())) {
            lecture.lignes.append(QString::fromUtf8(ligne));
            continue;
        }
        if (!QUtf8StringView(ligne).isValidUtf8()) {
            lecture.lignes.append(Win1252::decode(ligne.toByteArray()));
            ++windows1252;
            pasUtf8 = true;
            continue;
        }
        const QString texte = QString::fromUtf8(ligne);
        switch (lectureDe(ligne, texte)) {
            case Lu::Windows1252:
                lecture.lignes.append(Win1252::decode(ligne.toByteArray()));
                ++windows1252;
                continue;
            case Lu::Utf8:
                ++utf8;
                break;
            case Lu::LesDeux:
                lesDeux.append(i);
                break;
            case Lu::Aucune:
                aucune.append(i);
                break;
            case Lu::Octets:
                break;
        }
        lecture.lignes.append(sansJointuresVaines(texte));
    }
    // In a station's file (a line in it is no UTF-8 at all), or beside more lines only Windows-1252
    // can be than lines only UTF-8 can be, a line both or neither read as text is the station's;
    // otherwise it is UTF-8, as this program writes what the code page lacks. The lines this
    // program adds in UTF-8 never turn the station's lines of a station's file.
    if (pasUtf8 || windows1252 > utf8) {
        for (const QList<qsizetype>& lignes : {lesDeux, aucune})
            for (const qsizetype i : lignes)
                lecture.lignes[i] = Win1252::decode(lecture.octets[i].toByteArray());
    }
    return lecture;
}

}  // namespace

QString decode(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    // A Windows editor saving as "Unicode" writes UTF-16 with its byte-order mark.
    const bool utf16le = view.startsWith("\xFF\xFE");
    if (utf16le || view.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(utf16le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        return utf16.decode(view.sliced(2));
    }
    const bool hasBom = view.startsWith("\xEF\xBB\xBF");
    if (hasBom)
        view = view.sliced(3);

    bool nonAscii = false;
    for (const char c : view) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            nonAscii = true;
            break;
        }
    }
    if (nonAscii || hasBom) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(view);
        if (!utf8.hasError())
            return text;
    }
    // The mark goes whatever decoding follows: kept, it would make the first line unknown.
    return Win1252::decode(view.toByteArray());
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList decodeLines(const QByteArray& bytes)
{
    return lire(bytes).lignes;
}

bool isMixed(const QByteArray& bytes)
{
    const Lecture lecture = lire(bytes);
    bool utf8 = false;
    bool windows1252 = false;
    for (qsizetype i = 0; i < lecture.octets.size(); ++i) {
        if (!nonAscii(lecture.octets[i]))
            continue;
        if (lecture.lignes[i] == Win1252::decode(lecture.octets[i].toByteArray()))
            windows1252 = true;
        else
            utf8 = true;
    }
    return utf8 && windows1252;
}

bool needsUtf8(const QString& line)
{
    return !Win1252::canEncode(line);
}

QByteArray encodeFileLines(const QStringList& lines, const QByteArray& previous)
{
    // A file a Windows editor saved as "Unicode" stays so, in its byte order behind its mark.
    if (marqueUtf16(previous)) {
        QStringEncoder utf16(
            previous.startsWith("\xFF\xFE") ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
            QStringEncoder::Flag::Stateless);
        QString texte;
        for (const QString& line : lines)
            texte += line + QStringLiteral("\r\n");
        return previous.left(2) + QByteArray(utf16.encode(texte));
    }
    // The bytes each text of the file as it is now was read from, in the order of its lines: a line
    // written again with the same text takes them back (the next of them when a text comes twice).
    const Lecture avant = lire(previous);
    QHash<QString, QList<QByteArrayView>> octetsDe;
    for (qsizetype i = 0; i < avant.octets.size(); ++i)
        octetsDe[avant.lignes[i]].append(avant.octets[i]);
    // Each line: its bytes kept, or written anew in Windows-1252 when the code page holds it (a
    // file marked UTF-8 takes UTF-8), or in UTF-8.
    enum class Forme { Gardee, Windows1252, Utf8, Jointe };
    QList<Forme> formes(lines.size(), Forme::Utf8);
    QList<QByteArrayView> gardees(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto trouvees = octetsDe.find(lines[i]);
        if (trouvees != octetsDe.end()) {
            gardees[i] = trouvees->size() > 1 ? trouvees->takeFirst() : trouvees->constFirst();
            formes[i] = Forme::Gardee;
        } else if (!avant.marqueUtf8 && Win1252::canEncode(lines[i])) {
            formes[i] = Forme::Windows1252;
        }
    }
    QStringList jointes(lines.size());
    // The lines no form reads back in this file (none known): they stay in UTF-8.
    QList<bool> sansIssue(lines.size(), false);
    for (;;) {
        QByteArray out = avant.marqueUtf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            switch (formes[i]) {
                case Forme::Gardee:
                    out.append(gardees[i]);
                    break;
                case Forme::Windows1252:
                    out += Win1252::encode(lines[i]);
                    break;
                case Forme::Utf8:
                    out += lines[i].toUtf8();
                    break;
                case Forme::Jointe:
                    out += jointes[i].toUtf8();
                    break;
            }
            out += "\r\n";
        }
        // The save is read as the next start will read it, and a new line that reads as another
        // text goes to its next form. In the code page, its bytes may read as UTF-8 text here
        // ("OCH SÅ…" beside no line of the code page): UTF-8. In UTF-8, they may read as the
        // code page's text beside its lines ("JEŻ" is "JEÅ»", as a Swedish "PÅ»"): UTF-8 with a
        // joiner that does nothing, whose bytes no reading takes for the code page's.
        // A kept line keeps its bytes whatever they read beside the new lines: rewritten from its
        // reading, a line read as another text than its writer's would be encoded twice and lost.
        const QStringList relues = lire(out).lignes;
        bool reecrite = false;
        // A kept line that read as UTF-8 and would read in the code page beside the new lines of
        // the code page (a file without a line that is no UTF-8 at all, which one of them would
        // be): those lines go in UTF-8, which keeps it as it was.
        bool gardeeTournee = false;
        for (qsizetype i = 0; i < lines.size(); ++i)
            gardeeTournee = gardeeTournee || (formes[i] == Forme::Gardee && relues.value(i) != lines[i] &&
                                              relues.value(i) == Win1252::decode(gardees[i].toByteArray()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (gardeeTournee && formes[i] == Forme::Windows1252) {
                formes[i] = Forme::Utf8;
                reecrite = true;
            }
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (formes[i] == Forme::Gardee || sansIssue[i])
                continue;
            if (relues.value(i) == lines[i])
                continue;
            if (formes[i] == Forme::Windows1252) {
                formes[i] = Forme::Utf8;
            } else if (formes[i] == Forme::Utf8 && !(jointes[i] = avecJointure(lines[i])).isEmpty()) {
                formes[i] = Forme::Jointe;
            } else {
                formes[i] = Forme::Utf8;
                sansIssue[i] = true;
            }
            reecrite = true;
        }
        if (!reecrite)
            return out;
    }
}

QByteArray encodeLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += Win1252::encode(line);
        out += "\r\n";
    }
    return out;
}

bool notARegularFile(const QString& path)
{
    const QFileInfo info(path);
    return (info.exists() || info.isSymLink()) && !info.isFile();
}

bool readLines(const QString& path, QStringList& lines, QString* error)
{
    lines.clear();
    if (notARegularFile(path)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    lines = decodeLines(content);
    return true;
}

bool writeLines(const QString& path, const QStringList& lines, QString* error, bool ownerOnly)
{
    // The file as it is now gives the bytes of the lines written back unchanged.
    QByteArray avant;
    if (!notARegularFile(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            avant = file.readAll();
    }
    return writeAtomic(path, encodeFileLines(lines, avant), error, ownerOnly);
}

bool writeAtomic(const QString& path, const QByteArray& content, QString* error, bool ownerOnly)
{
    const auto echec = [error](const QString& raison) {
        if (error)
            *error = raison;
        return false;
    };
    const QString cible = cibleFinale(path);
    const QFileInfo existant(cible);
    if (existant.isDir())
        return echec(qt_error_string(EISDIR));
    // The owner's write bit stands for the Windows read-only attribute: a read-only file is kept.
    if (existant.exists() && !existant.isWritable())
        return echec(qt_error_string(EACCES));

    // Until its rights are set, the new file is readable by its owner alone when it replaces a
    // file, so that a file of logins is never readable by others, not even for a moment.
    const mode_t creation = existant.exists() || ownerOnly ? 0600 : 0666;
    int fd = -1;
    QString temporaire;
    QByteArray nomTemporaire;
    for (int essai = 0; fd < 0; ++essai) {
        if (essai == 100)
            return echec(qt_error_string(EEXIST));
        temporaire = cible + kMarque + suffixeAuHasard() + kFinMarque;
        nomTemporaire = QFile::encodeName(temporaire);
        fd = ::open(nomTemporaire.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, creation);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return echec(qt_error_string(errno));
        }
        // Held as long as it is written: a start of another run of the program leaves it alone.
        // Taken by such a clean-up between its making and the lock: another name is made.
        if (!FichiersAbandonnes::reserver(fd, temporaire)) {
            ::close(fd);
            fd = -1;
        }
    }
    const auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(nomTemporaire.constData());
        return echec(qt_error_string(code));
    };

    // The new file takes the old one's rights (an owner-only file is narrowed).
    if ((ownerOnly || existant.exists()) && ::fchmod(fd, ownerOnly ? mode_t(0600) : modeDe(cible)) != 0)
        return abandon(errno);

    if (const int injecte = defaillance() ? defaillance()(cible) : 0)
        return abandon(injecte);
    const char* octets = content.constData();
    qsizetype reste = content.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, octets, static_cast<size_t>(reste));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        // A short write with no error code means no room was left.
        if (n == 0)
            return abandon(ENOSPC);
        octets += n;
        reste -= n;
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    // Renamed while still open, so still held: a clean-up never finds it free before it is the file.
    if (::rename(nomTemporaire.constData(), QFile::encodeName(cible).constData()) != 0)
        return abandon(errno);
    ::close(fd);
    // The new name itself reaches the disk with the folder's entry.
    const int dossier =
        ::open(QFile::encodeName(existant.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier >= 0) {
        ::fsync(dossier);
        ::close(dossier);
    }
    // The temporary files that earlier saves of this file left when a kill ended them go with
    // this save: a file saved often never gathers them, whatever folder it lies in.
    removeInterruptedSaves(existant.absolutePath(), QRegularExpression::escape(existant.fileName()));
    return true;
}

QStringList removeInterruptedSaves(const QString& folder, const QString& targetNamePattern)
{
    // Only the names this writer makes, and only those no save still writes: any other file
    // beside a bank or a settings file (a copy the operator made, whatever its name) stays.
    return FichiersAbandonnes::retirer(folder, QStringLiteral("(?:") + targetNamePattern +
                                                   QStringLiteral(")") + QRegularExpression::escape(kMarque) +
                                                   QStringLiteral("[A-Za-z0-9]{6}") +
                                                   QRegularExpression::escape(kFinMarque));
}

void setWriteFault(std::function<int(const QString& path)> fault)
{
    defaillance() = std::move(fault);
}

}  // namespace TextFile
