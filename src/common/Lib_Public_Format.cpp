// Lib_Public: number, date and duration texts, padding, accent stripping and the sound-file filter.
// These texts end up in settings keys, bank and log file names and the network protocol, so their
// exact widths and roundings matter more than their looks.
#include <algorithm>
#include <cmath>

#include <QLocale>

#include "common/Lib_Public.h"
#include "common/VbNumber.h"
#include "common/Win1252.h"

namespace Lib_Public {
namespace {

// VB's Right$ and Mid$: a negative length is "invalid procedure call".
QString droite(const QString& texte, int32_t n)
{
    // QString::right answers a negative count with the whole text, so the error has to be raised
    // before the call. A count larger than the text simply yields all of it.
    if (n < 0)
        Err_Raise(5);
    return texte.right(n);
}

QString milieu(const QString& texte, int32_t debut, int32_t n)
{
    // Positions count from 1 here and from 0 in QString, hence the subtraction below. A start past
    // the end is not an error and gives an empty text.
    if (debut < 1 || n < 0)
        Err_Raise(5);
    return texte.mid(debut - 1, n);
}

QChar premierOuBlanc(const QString& remplissage)
{
    // Only the first character of a fill text counts, and an empty one means blanks, so callers
    // can pass a fill text of any length.
    return remplissage.isEmpty() ? QChar(u' ') : remplissage.at(0);
}

// The run time's text of a double: up to 15 significant digits, no exponent for everyday values.
QString texteNombre(double valeur)
{
    return QString::number(valeur, 'g', 15);
}

// Int(): rounding towards minus infinity.
double entier(double valeur)
{
    return std::floor(valeur);
}

// The minute field of the duration texts: 2 unless 3 or 4 is asked, widened by the size of the
// minutes from 100 on.
int16_t largeurMinutes(int16_t demandee, double minutes)
{
    // From 100 minutes on, the size alone decides: a request for 4 gives 3 at 150 minutes. Below
    // 100 the request stands.
    int16_t largeur = (demandee == 3 || demandee == 4) ? demandee : int16_t(2);
    if (minutes >= 1000)
        largeur = 4;
    else if (minutes >= 100)
        largeur = 3;
    return largeur;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

QString N2S(double value, int16_t width, int16_t decimals, const QString& fill)
{
    // The number is scaled to a 32-bit integer, padded to the width, and only then gets its
    // decimal point and sign by editing characters. The steps share the locals below, which
    // therefore live outside the lambdas and start with neutral values.
    GestionErreur err(QStringLiteral("Lib_Public:N2S"));
    QString texte;
    bool negatif = false;
    QChar car(u' ');
    int32_t echelle = 0;
    int32_t arrondi = 0;
    err.Pas(10, [&] {
        // The sign is set aside first so that rounding works on the magnitude and negative values
        // mirror positive ones. It comes back in step 80.
        if (value < 0) {
            negatif = true;
            value = -value;
        }
        err.setTag(QStringLiteral("Lib_Public:N2S (Value: ") + texteNombre(value) + QStringLiteral(")"));
    });
    err.Pas(20, [&] { car = premierOuBlanc(fill); });
    err.Pas(30, [&] {
        // The scale must fit 32 bits: 10 decimals would need 10000000000, and a missing result
        // raises error 6, overflow.
        const auto scale = Vb::CLng(std::pow(10.0, decimals));
        if (!scale)
            Err_Raise(6);
        echelle = *scale;
    });
    err.Pas(40, [&] {
        // The small addition settles ties upwards when there are no decimals: 2.5 becomes 2.505
        // and gives 3, where half to even alone would give 2. Whole numbers pass through
        // unchanged.
        double produit = (value + 0.005) * echelle;
        // Products beyond the 32-bit maximum are held at that maximum, so a huge value gives
        // 2147483647 as its digits instead of an overflow.
        if (produit > 2147483647.0)
            produit = 2147483647.0;
        const auto entierArrondi = Vb::CLng(produit);  // half to even
        if (!entierArrondi)
            Err_Raise(6);
        arrondi = *entierArrondi;
    });
    err.Pas(50, [&] {
        if (width < 0)
            Err_Raise(5);
        // The text is cut from the left to exactly the width, so a number too long loses its
        // leading digits: 123 in width 2 gives "23". Callers with growing values must widen the
        // field first.
        texte = droite(QString(width, car) + QString::number(arrondi), width);
    });
    err.Pas(60, [&] {
        // The first character is given up to make room for the point, which keeps the width. With
        // width 6, decimals 2 and a scaled value of 350, "   350" becomes "  3.50". A width below
        // decimals + 1 makes the length negative and raises error 5.
        if (decimals != 0)
            texte = milieu(texte, 2, width - decimals - 1) + QStringLiteral(".") + droite(texte, decimals);
    });
    err.Pas(70, [&] {
        const int point = texte.indexOf(u'.');
        if (point < 0)
            return;
        // Small values leave fill blanks behind the point. A scaled 5 with width 6 and 2 decimals
        // arrives as "   . 5" and becomes "   .05" here.
        for (int i = point + 1; i < texte.size(); ++i) {
            if (texte[i] == u' ')
                texte[i] = u'0';
        }
        // A scaled value below the scale has no whole part, so the place before the point holds
        // only fill. It is set to zero, turning "   .05" into "  0.05".
        if (static_cast<double>(arrondi) < static_cast<double>(echelle) && point > 0)
            texte[point - 1] = u'0';
    });
    err.Pas(80, [&] {
        if (!negatif)
            return;
        // The last blank is the one next to the first digit, since step 70 has already filled
        // those behind the point. "  3.50" becomes " -3.50" with its width unchanged.
        const int blanc = texte.lastIndexOf(u' ');
        if (blanc >= 0) {
            texte[blanc] = u'-';
        } else if (texte.isEmpty()) {
            Err_Raise(5);  // no character to put the sign in place of
        } else if (!(texte[0] >= u'1' && texte[0] <= u'9')) {
            // With a zero fill the sign takes the place of the first character, so "0005" becomes
            // "-005" and keeps its width.
            texte[0] = u'-';
        } else {
            // The field is full of significant digits, so none may be overwritten: "12" becomes
            // "-12", one character wider than asked.
            texte = QStringLiteral("-") + texte.trimmed();
        }
    });
    return texte;
}

// Gives year, month and day as eight digits, so 5 March 2024 is "20240305" and such texts sort in
// date order. An invalid date is reported, and control then falls through to today's date.
QString D2S(const QDate& date)
{
    GestionErreur err(QStringLiteral("Lib_Public:D2S"));
    try {
        err.Etape(10);
        if (!date.isValid())
            Err_Raise(13);
        return N2S(date.year(), 4, 0, QStringLiteral("0")) + N2S(date.month(), 2, 0, QStringLiteral("0")) +
               N2S(date.day(), 2, 0, QStringLiteral("0"));
    } catch (const std::exception& e) {
        err.Signaler(e);
    }
    const QDate aujourdhui = Maintenant().date();
    return N2S(aujourdhui.year(), 4, 0, QStringLiteral("0")) +
           N2S(aujourdhui.month(), 2, 0, QStringLiteral("0")) +
           N2S(aujourdhui.day(), 2, 0, QStringLiteral("0"));
}

// An invalid date and time is passed on as an empty QDate, so that the other overload does the
// reporting and supplies today's date.
QString D2S(const QDateTime& date)
{
    return D2S(date.isValid() ? date.date() : QDate());
}

// Builds the text run by run from the format. An invalid date is reported and gives an empty text,
// unlike D2S, which falls back to today.
QString Date2StringEx(const QDateTime& date, const QString& format)
{
    GestionErreur err(QStringLiteral("Lib_Public:Date2StringEx"));
    QString resultat;
    try {
        err.Etape(10);
        // The default relies on the rule for "m" after an hour: its MM means minutes only because
        // HH stands before it.
        const QString motif = format.trimmed().isEmpty() ? QStringLiteral("HH:MM:SS") : format;
        err.Etape(20);
        if (!date.isValid())
            Err_Raise(13);
        const QDate jour = date.date();
        const QTime heure = date.time();
        const QLocale francais(QLocale::French, QLocale::France);
        // The letters of the run time's date formatter, read without regard to case. "m" right
        // after an hour field (separators aside) is the minutes, as the formatter does.
        bool apresHeure = false;
        int i = 0;
        // Each turn handles one run of the same letter, whatever its case, and the run length
        // chooses the form. There is no quoting: a d, m, n, y, h or s inside a literal word is
        // read as a field too.
        while (i < motif.size()) {
            const QChar c = motif[i].toLower();
            int n = 1;
            while (i + n < motif.size() && motif[i + n].toLower() == c)
                ++n;
            auto deux = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
            if (c == u'd') {
                if (n == 1)
                    resultat += QString::number(jour.day());
                else if (n == 2)
                    resultat += deux(jour.day());
                else if (n == 3)
                    resultat += francais.dayName(jour.dayOfWeek(), QLocale::ShortFormat);
                else
                    resultat += francais.dayName(jour.dayOfWeek(), QLocale::LongFormat);
                apresHeure = false;
            } else if (c == u'm' && apresHeure && n <= 2) {
                resultat += n == 1 ? QString::number(heure.minute()) : deux(heure.minute());
                apresHeure = false;
            } else if (c == u'm') {
                if (n == 1)
                    resultat += QString::number(jour.month());
                else if (n == 2)
                    resultat += deux(jour.month());
                else if (n == 3)
                    resultat += francais.monthName(jour.month(), QLocale::ShortFormat);
                else
                    resultat += francais.monthName(jour.month(), QLocale::LongFormat);
                apresHeure = false;
            } else if (c == u'n') {
                resultat += n == 1 ? QString::number(heure.minute()) : deux(heure.minute());
                apresHeure = false;
            } else if (c == u'y') {
                // A single "y" is the day of the year, not a short year. Two letters give the last
                // two digits, so 2005 is "05", and three or more give the year on at least four
                // digits.
                if (n >= 3)
                    resultat += QStringLiteral("%1").arg(jour.year(), 4, 10, QChar(u'0'));
                else if (n == 2)
                    resultat += deux(jour.year() % 100);
                else
                    resultat += QString::number(jour.dayOfYear());
                apresHeure = false;
            } else if (c == u'h') {
                resultat += n == 1 ? QString::number(heure.hour()) : deux(heure.hour());
                // The flag survives separators, because the copying branch below leaves it alone,
                // and the next field of any other kind clears it.
                apresHeure = true;
            } else if (c == u's') {
                resultat += n == 1 ? QString::number(heure.second()) : deux(heure.second());
                apresHeure = false;
            } else {
                // "/" and ":" are the French date and time separators; anything else is copied.
                resultat += motif.mid(i, n);
            }
            i += n;
        }
    } catch (const std::exception& e) {
        err.Signaler(e);
    }
    return resultat;
}

// Turns seconds into minutes and seconds, or hours, minutes and seconds with bHeures. The unnamed
// fourth parameter has no effect on the result.
QString Tps2MinSec(int32_t nSecondes,
                   int16_t nLargeurMinutes,
                   const QString& sRemplissage,
                   const QString&,
                   bool bHeures)
{
    GestionErreur err(QStringLiteral("Lib_Public:Tps2MinSec"));
    QString resultat;
    try {
        err.Etape(10);
        // A negative count is returned as the plain number, without any colon, so the splitting
        // below only sees zero or more.
        if (nSecondes < 0)
            return QString::number(nSecondes);
        err.Etape(20);
        double minutes = entier(nSecondes / 60.0);
        const int32_t secondes = nSecondes % 60;
        int16_t largeur = (nLargeurMinutes == 3 || nLargeurMinutes == 4) ? nLargeurMinutes : int16_t(2);
        // Here the asked width applies to the hours, which are filled with blanks whatever
        // sRemplissage says. 3725 seconds are 62 minutes, then 1 hour and 2 minutes, giving "
        // 1:02:05" with width 2.
        if (bHeures) {
            err.Etape(30);
            const double heures = entier(minutes / 60.0);
            minutes = static_cast<int32_t>(minutes) % 60;
            resultat = N2S(heures, largeur, 0, QStringLiteral(" ")) + QStringLiteral(":") +
                       N2S(minutes, 2, 0, QStringLiteral("0")) + QStringLiteral(":") +
                       N2S(secondes, 2, 0, QStringLiteral("0"));
        } else {
            err.Etape(40);
            // N2S drops leading digits that do not fit, so the field grows with the minutes: 7500
            // seconds are 125 minutes, which need width 3 to give "125:00".
            if (minutes >= 100000)
                largeur = 6;
            else if (minutes >= 10000)
                largeur = 5;
            else if (minutes >= 1000)
                largeur = 4;
            else if (minutes >= 100)
                largeur = 3;
            resultat = N2S(minutes, largeur, 0, sRemplissage) + QStringLiteral(":") +
                       N2S(secondes, 2, 0, QStringLiteral("0"));
        }
    } catch (const std::exception& e) {
        err.Signaler(e);
    }
    return resultat;
}

QString Tps2MinSecCen(double nMilliSec, int16_t nLargeurMinutes, const QString& sRemplissage)
{
    GestionErreur err(QStringLiteral("Lib_Public:Tps2MinSecCen"));
    QString resultat;
    try {
        err.Etape(10);
        // Values from this limit on count as zero. Below it there are at most 8333 minutes, so the
        // four digits largeurMinutes can grant are enough.
        if (nMilliSec >= 500000000.0)
            nMilliSec = 0;
        err.Etape(20);
        const double s = entier(nMilliSec / 1000.0);
        const double minutes = entier(s / 60.0);
        const double secondes = std::fmod(s, 60.0);
        // Hundredths are cut, not rounded, so they cannot reach 100 and demand a carry into the
        // seconds. 61239 ms leave 239 ms after 61 seconds and give 23, hence " 1:01:23" with width
        // 2 and blank fill.
        const double centiemes = entier(entier(nMilliSec - 1000.0 * s) / 10.0);
        err.Etape(30);
        // Width 0 leaves the minutes out altogether; the seconds still stay below 60, so 61239 ms
        // show as 1 second and 23 hundredths.
        if (nLargeurMinutes == 0) {
            resultat = N2S(secondes, 2, 0, sRemplissage) + QStringLiteral(":") +
                       N2S(centiemes, 2, 0, QStringLiteral("0"));
        } else {
            resultat = N2S(minutes, largeurMinutes(nLargeurMinutes, minutes), 0, sRemplissage) +
                       QStringLiteral(":") + N2S(secondes, 2, 0, QStringLiteral("0")) + QStringLiteral(":") +
                       N2S(centiemes, 2, 0, QStringLiteral("0"));
        }
    } catch (const std::exception& e) {
        err.Signaler(e);
    }
    return resultat;
}

QString Tps2MinSecMil(double nMilliSec,
                      int16_t nLargeurMinutes,
                      const QString& sRemplissage,
                      bool bVideSiZero)
{
    GestionErreur err(QStringLiteral("Lib_Public:Tps2MinSecMil"));
    QString resultat;
    try {
        err.Etape(10);
        if (nMilliSec >= 500000000.0)
            nMilliSec = 0;
        bool negatif = false;
        // The sign is removed before the splitting because rounding towards minus infinity would
        // shift the parts of a negative value: -1500 ms must split as 1 second and 500 ms, not
        // from -2 seconds.
        if (nMilliSec < 0) {
            negatif = true;
            nMilliSec = -nMilliSec;
        }
        err.Etape(20);
        // This test comes after the upper limit, so a value that was reset to zero there also
        // gives an empty text when bVideSiZero is set.
        if (nMilliSec == 0 && bVideSiZero)
            return QString();
        const double s = entier(nMilliSec / 1000.0);
        const double minutes = entier(s / 60.0);
        const double secondes = std::fmod(s, 60.0);
        const double milliemes = entier(nMilliSec - 1000.0 * s);
        err.Etape(30);
        if (nLargeurMinutes == 0) {
            resultat = N2S(secondes, 2, 0, sRemplissage) + QStringLiteral(".") +
                       N2S(milliemes, 3, 0, QStringLiteral("0"));
        } else {
            resultat = N2S(minutes, largeurMinutes(nLargeurMinutes, minutes), 0, sRemplissage) +
                       QStringLiteral(":") + N2S(secondes, 2, 0, QStringLiteral("0")) + QStringLiteral(".") +
                       N2S(milliemes, 3, 0, QStringLiteral("0"));
        }
        err.Etape(40);
        if (negatif) {
            // The sign goes next to the first digit when there is a leading blank: -1500 ms give
            // "-0:01.500" in width 2. With a zero fill it is put in front, and "-00:01.500" is one
            // character longer.
            const int blanc = resultat.lastIndexOf(u' ');
            if (blanc >= 0)
                resultat[blanc] = u'-';
            else
                resultat.prepend(u'-');
        }
    } catch (const std::exception& e) {
        err.Signaler(e);
    }
    return resultat;
}

// The two padding routines cannot usefully report: a failing step is passed over silently.
QString CompleterADroite(const QString& sTexte, const QString& sRemplissage, int32_t nLongueur)
{
    if (nLongueur <= 0)
        return QString();
    // Padding first and cutting afterwards gives exactly nLongueur characters in both cases: "abc"
    // to 5 with "-" is "abc--", and "abcdef" to 4 is "abcd".
    return (sTexte + QString(nLongueur, premierOuBlanc(sRemplissage))).left(nLongueur);
}

// The mirror of CompleterADroite: a text that is too long keeps its right end, so "abcdef" to 4 is
// "cdef".
QString CompleterAGauche(const QString& sTexte, const QString& sRemplissage, int32_t nLongueur)
{
    if (nLongueur <= 0)
        return QString();
    return (QString(nLongueur, premierOuBlanc(sRemplissage)) + sTexte).right(nLongueur);
}

// Overwrites characters in place from a position counted from 1 and never changes the length. A
// position of zero or less gives an empty text, one past the end gives the text unchanged.
QString RemplaceChaine(const QString& sTexte, const QString& sNouveau, int32_t nPosition, int32_t nNombre)
{
    GestionErreur err(QStringLiteral("Lib_Public:RemplaceChaine"));
    QString resultat;
    try {
        err.Etape(10);
        if (nPosition <= 0)
            return QString();
        resultat = sTexte;
        if (nPosition > sTexte.size())
            return resultat;
        err.Etape(20);
        const int32_t reste = static_cast<int32_t>(sTexte.size()) - nPosition + 1;
        // The smallest of the asked count, the new text and the room left wins. In "abcdef" at
        // position 3 with "XY" and a count of 5, that is min(5, 2, 4) = 2, giving "abXYef". A
        // negative count replaces nothing.
        const int32_t n = std::min({nNombre, static_cast<int32_t>(sNouveau.size()), reste});
        if (n > 0)
            resultat.replace(nPosition - 1, n, sNouveau.left(n));
    } catch (const std::exception& e) {
        err.Signaler(e);
    }
    return resultat;
}

void CheckValiditeValeurMin(int32_t& nValeur, int32_t nMinimum)
{
    if (nValeur < nMinimum)
        nValeur = nMinimum;
}

// Folds accents first, then optionally blanks punctuation. The four bGarder flags matter only when
// bPonctuation is set.
QString RemoveAccent(const QString& sTexte,
                     bool bPonctuation,
                     bool bGarderArobase,
                     bool bGarderDeuxPoints,
                     bool bGarderTiret,
                     bool bGarderApostrophe)
{
    GestionErreur err(QStringLiteral("Lib_Public:RemoveAccent"));
    QString resultat;
    try {
        err.Etape(10);
        if (sTexte.trimmed().isEmpty())
            return QString();
        err.Etape(20);
        // Each character is folded on its own (its canonical decomposition, first character
        // kept), so the text keeps one character for each character; a character that folds
        // to nothing but an accent leaves a blank.
        QString plie(sTexte.size(), QChar(u' '));
        for (int i = 0; i < sTexte.size(); ++i) {
            const QString decompose = QString(sTexte[i]).normalized(QString::NormalizationForm_D);
            // "é" decomposes into "e" and a combining accent, and the "e" is kept. Characters
            // without a canonical decomposition, such as "œ", stay as they are.
            if (!decompose.isEmpty() && !decompose[0].isMark())
                plie[i] = decompose[0];
        }
        err.Etape(30);
        // If folding leaves nothing visible, the original text is used again, so a text that was
        // not blank does not come out blank from this step.
        if (plie.trimmed().isEmpty()) {
            TraceLog(-1, -1, -1, QStringLiteral("Err: RemoveAccent: ") + sTexte);
            plie = sTexte;
        }
        resultat = plie;
        err.Etape(40);
        if (bPonctuation) {
            static const QString ponctuation = QStringLiteral("+-&;,!/\\'#?%°:@");
            for (QChar& c : resultat) {
                // The double quote is not in the list above and no flag can keep it.
                if (c == u'"') {
                    c = u' ';
                    continue;
                }
                if (!ponctuation.contains(c))
                    continue;
                if ((c == u'@' && bGarderArobase) || (c == u':' && bGarderDeuxPoints) ||
                    (c == u'-' && bGarderTiret) || (c == u'\'' && bGarderApostrophe))
                    continue;
                c = u' ';
            }
            // One pass over pairs, not a full collapse: three or four blanks in a row become two.
            // From here on the result may be shorter than the input.
            resultat.replace(QStringLiteral("  "), QStringLiteral(" "));
        }
    } catch (const std::exception& e) {
        err.Signaler(e);
    }
    return resultat;
}

// Changes the caller's text in place and also returns it. Characters are replaced by blanks, never
// removed, so the length stays the same.
QString ClearChaine(QString& sTexte)
{
    GestionErreur err(QStringLiteral("Lib_Public:ClearChaine"));
    err.Pas(10, [&] {
        static const QString gardes = QStringLiteral("éèàçûôâëù");
        for (QChar& c : sTexte) {
            if (gardes.contains(c))
                continue;
            // A character outside the code page was "?" (63) for the original: kept.
            const int code = Win1252::byteOf(c.unicode());
            // Control characters such as tabs and line feeds become blanks, and so do codes 251 to
            // 255. Of the exempt letters above only "û", 251, lies in that range; "ü", 252, is
            // blanked.
            if (code >= 0 && (code < 32 || code > 250))
                c = u' ';
        }
    });
    return sTexte;
}

// Builds a Windows-style filter: descriptions and pattern lists alternate, joined by "|". The list
// must keep an even number of entries, since FiltreQt reads it in pairs.
QString FormatsAutorises()
{
    // This list serves both as the text shown and as the pattern of the first entry. An extension
    // added to one of the groups below has to be added here as well to appear under all formats.
    const QString tous = QStringLiteral(
        "*.mp3;*.mp2;*.s48;*.wav;*.wave;*.ogg;*.aiff;*.wma;*.wmv;*.asx;*.asf;"
        "*.m4a;*.mp4;*.flac;*.aac;*.ac3;*.wv;"
        "*.au;*.aif;*.w64;*.voc;*.sf;*.paf;*.pvf;*.caf;*.svx ;"
        "*.it;*.xm;*.s3m;*.mod;*.mtm;*.mo3;*.cda;*.aud;*.son");
    const QStringList parties = {
        QStringLiteral("Formats autorisés (") + tous + QStringLiteral(")"),
        tous,
        QStringLiteral("MP3 and MP2 (*.mp3;*.mp2;*.s48;*.aud;*.son)"),
        QStringLiteral("*.mp3;*.mp2;*.s48;*.aud;*.son"),
        QStringLiteral("AAC and MP4 (*.aac;*.mp4)"),
        QStringLiteral("*.aac;*.mp4"),
        QStringLiteral("WAV (*.wav)"),
        QStringLiteral("*.wav;*.wave"),
        QStringLiteral("OGG Vorbis (*.ogg)"),
        QStringLiteral("*.ogg"),
        QStringLiteral("AIFF (*.aiff)"),
        QStringLiteral("*.aiff"),
        QStringLiteral("Windows Media (*.wma;*.wmv;*.asx;*.asf)"),
        QStringLiteral("*.wma;*.wmv;*.asx;*.asf"),
        QStringLiteral("AC3 (*.ac3)"),
        QStringLiteral("*.ac3"),
        QStringLiteral("ALAC (*.m4a)"),
        QStringLiteral("*.m4a"),
        QStringLiteral("FLAC (*.flac)"),
        QStringLiteral("*.flac"),
        QStringLiteral("WavPack (*.wv)"),
        QStringLiteral("*.wv"),
        QStringLiteral("MOD (*.it;*.xm;*.s3m;*.mod;*.mtm;*.mo3)"),
        QStringLiteral("*.it;*.xm;*.s3m;*.mod;*.mtm;*.mo3"),
        QStringLiteral("CD Audio (*.cda)"),
        QStringLiteral("*.cda"),
        QStringLiteral("Tous les fichiers (*.*)"),
        QStringLiteral("*.*"),
    };
    return parties.join(u'|');
}

QString FiltreQt(const QString& sFiltreWindows)
{
    // QFileDialog reads the patterns from the last parentheses of each entry, separated by
    // blanks: the description keeps its words and gets the entry's own pattern list.
    const QStringList parties = sFiltreWindows.split(u'|');
    QStringList entrees;
    // Steps through description and pattern pairs; a last description without a pattern is
    // dropped.
    for (int i = 0; i + 1 < parties.size(); i += 2) {
        QString description = parties[i].trimmed();
        // Only a closing parenthesis group at the very end is cut off. "WAV (*.wav)" with the
        // patterns "*.wav;*.wave" becomes "WAV (*.wav *.wave)".
        const int parenthese = description.lastIndexOf(QStringLiteral(" ("));
        if (parenthese > 0 && description.endsWith(u')'))
            description.truncate(parenthese);
        QStringList motifs;
        for (const QString& motif : parties[i + 1].split(u';', Qt::SkipEmptyParts)) {
            // Trimming matters because blanks separate the patterns in the result, and the list of
            // all formats holds one with a trailing blank.
            const QString m = motif.trimmed();
            if (!m.isEmpty())
                motifs << (m == QStringLiteral("*.*") ? QStringLiteral("*") : m);
        }
        entrees << description + QStringLiteral(" (") + motifs.join(u' ') + QStringLiteral(")");
    }
    // QFileDialog expects two semicolons between its filter entries.
    return entrees.join(QStringLiteral(";;"));
}

}  // namespace Lib_Public
