// Number, date and duration texts, padding, accent stripping and the sound-file filter.
#include <QDateTime>

#include <gtest/gtest.h>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "network/Frm_MainBis.h"

using namespace Lib_Public;

// Being inline lets several test files of one program hold this same definition without a clash at
// link time.
inline void PrintTo(const QString& texte, std::ostream* os)
{
    *os << '"' << texte.toStdString() << '"';
}

namespace {
// The tables show blanks as "·".
QString b(const char* texte)
{
    // One "·" gives one blank, so the expected texts keep their exact width.
    return QString::fromUtf8(texte).replace(QChar(0x00B7), u' ');
}
}  // namespace

TEST(Lib_Public_Format, N2S_Table)
{
    struct Case {
        double valeur;
        int16_t largeur, decimales;
        const char* remplissage;
        const char* attendu;
    };
    // The absolute value is padded or cut on the left to the width: 12345 on 3 gives "345". The
    // minus then takes the place of the fill next to the digits, or goes in front when there is
    // none, so -5 on 2 gives "-5" but -15 gives "-15". Values beyond 32 bits stop at 2147483647
    // before the cut, hence "647". With two decimals 1.234 gives 1.24, so plain nearest rounding
    // would fail here.
    const Case cases[] = {
        {7, 2, 0, "0", "07"},
        {2024, 4, 0, "0", "2024"},
        {12345, 3, 0, "0", "345"},
        {2.5, 2, 0, "0", "03"},
        {2.4, 2, 0, "0", "02"},
        {42, 5, 0, "", "···42"},
        {0, 3, 0, "", "··0"},
        {3000000000.0, 12, 0, " ", "··2147483647"},
        {-5, 3, 0, " ", "·-5"},
        {-5, 2, 0, "0", "-5"},
        {-15, 2, 0, "0", "-15"},
        {-123, 3, 0, " ", "-123"},
        {-1234, 3, 0, " ", "-234"},
        {-0.001, 2, 0, "0", "-0"},
        {1.234, 5, 2, "0", "01.24"},
        {3.14159, 6, 2, " ", "··3.15"},
        {-1.234, 6, 2, " ", "·-1.24"},
        {0.5, 5, 2, " ", "·0.50"},
        {99.999, 6, 2, " ", "100.00"},
        {5, 0, 0, "0", ""},
        {46, 5, 0, "0", "00046"},
        {1019, 2, 0, "0", "19"},
        {3000000000.0, 3, 0, "0", "647"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(N2S(c.valeur, c.largeur, c.decimales, QString::fromUtf8(c.remplissage)), b(c.attendu))
            << c.valeur << " " << c.largeur << " " << c.decimales;
}

TEST(Lib_Public_Format, N2S_FailureReportedWithTheValue)
{
    Frm_MainBis::instance()->ListeLogTemp.Clear();
    EXPECT_EQ(N2S(-12, -1, 0, QStringLiteral("0")), QString());
    // The width fails, then the sign has no character to take.
    const QStringList lignes = Frm_MainBis::instance()->ListeLogTemp.lignes();
    // Two failures of three framed lines each; the texts stand in the middle, at 1 and 4. The
    // value shows as 12 because the sign was already taken off.
    ASSERT_EQ(lignes.size(), 6);
    EXPECT_TRUE(lignes[1].endsWith(QStringLiteral(
        "Err: 5 (Appel de procédure ou argument incorrect)  Source:Lib_Public:N2S (Value: 12):50")));
    EXPECT_TRUE(lignes[4].endsWith(QStringLiteral("Source:Lib_Public:N2S (Value: 12):80")));
    Frm_MainBis::instance()->ListeLogTemp.Clear();
}

TEST(Lib_Public_Format, Dates)
{
    // Day, month, hour, minute and second all differ, so a swapped field shows; the 42 ms appear
    // in none of the patterns.
    const QDateTime instant(QDate(2025, 3, 5), QTime(14, 7, 9, 42));
    EXPECT_EQ(D2S(instant), QStringLiteral("20250305"));
    EXPECT_EQ(D2S(QDate(987, 12, 31)), QStringLiteral("09871231"));
    struct Case {
        const char* motif;
        const char* attendu;
    };
    // "MM" is the month in a date but the minutes after "HH:". In "dd/MM/yyyy HH:MM:SS" the first
    // gives 03 and the second 07. An empty or blank pattern falls back to the time.
    const Case cases[] = {
        {"HH:MM:SS", "14:07:09"},
        {"", "14:07:09"},
        {"   ", "14:07:09"},
        {"dd/MM/yyyy", "05/03/2025"},
        {"dd/MM", "05/03"},
        {"dd/MM/yyyy HH:MM:SS", "05/03/2025 14:07:09"},
        {"yyyyMMdd_hhmmss", "20250305_140709"},
        {"hh:mm:ss", "14:07:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Date2StringEx(instant, QString::fromUtf8(c.motif)), QString::fromUtf8(c.attendu))
            << c.motif;
    // Month 12 and minute 59 confirm that "MM" and "mm" stay apart in the compact pattern too.
    EXPECT_EQ(
        Date2StringEx(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)), QStringLiteral("yyyyMMdd_hhmmss")),
        QStringLiteral("20251231_235958"));
}

TEST(Lib_Public_Format, D2S_InvalidDate_GivesTodayAndReports)
{
    Frm_MainBis::instance()->ListeLogTemp.Clear();
    // The replacement for an invalid date comes from this source, which makes "today" predictable.
    SetMaintenant([] { return QDateTime(QDate(2031, 1, 2), QTime(3, 4)); });
    EXPECT_EQ(D2S(QDateTime()), QStringLiteral("20310102"));
    SetMaintenant({});
    // One framed report: the text between its two rules.
    EXPECT_EQ(Frm_MainBis::instance()->ListeLogTemp.ListCount(), 3);
    Frm_MainBis::instance()->ListeLogTemp.Clear();
}

TEST(Lib_Public_Format, Durations_Table)
{
    struct Case {
        QString resultat;
        const char* attendu;
    };
    const QString vide;
    const QString zero = QStringLiteral("0");
    // Tps2MinSec takes seconds, the two others milliseconds, with the rest cut and not rounded:
    // 185429.9 gives 3:05:42. Minutes outgrow their width instead of being cut, and a width of 0
    // leaves them out. From 500000000 ms on the value counts as zero: 499999999 still gives
    // 8333:19:99. A negative number of seconds comes back as the bare number, while Tps2MinSecMil
    // puts the minus before the minutes.
    const Case cases[] = {
        {Tps2MinSec(0, 3, vide), "··0:00"},
        {Tps2MinSec(185, 3, vide), "··3:05"},
        {Tps2MinSec(185, 2, zero), "03:05"},
        {Tps2MinSec(185, 7, zero), "03:05"},  // widths other than 3 or 4 count as 2
        {Tps2MinSec(3599, 3, vide), "·59:59"},
        {Tps2MinSec(6000, 3, vide), "100:00"},
        {Tps2MinSec(9000, 4, vide), "150:00"},
        {Tps2MinSec(60000, 2, zero), "1000:00"},
        {Tps2MinSec(600000, 3, vide), "10000:00"},
        {Tps2MinSec(6000000, 3, vide), "100000:00"},
        {Tps2MinSec(3725, 2, zero, QString(), true), "·1:02:05"},
        {Tps2MinSec(-75, 3, vide), "-75"},
        {Tps2MinSecCen(185429.9, 3, vide), "··3:05:42"},
        {Tps2MinSecCen(999, 3, vide), "··0:00:99"},
        {Tps2MinSecCen(0, 3, vide), "··0:00:00"},
        {Tps2MinSecCen(60000000, 3, vide), "1000:00:00"},
        {Tps2MinSecCen(499999999, 3, vide), "8333:19:99"},
        {Tps2MinSecCen(500000000, 3, vide), "··0:00:00"},
        {Tps2MinSecCen(185420, 0, vide), "·5:42"},
        {Tps2MinSecMil(185420.7, 3, vide), "··3:05.420"},
        {Tps2MinSecMil(0, 3, vide, true), ""},
        {Tps2MinSecMil(0, 3, vide), "··0:00.000"},
        {Tps2MinSecMil(-185420, 3, vide), "·-3:05.420"},
        {Tps2MinSecMil(-1500, 2, zero), "-00:01.500"},
        {Tps2MinSecMil(-1500, 3, vide), "·-0:01.500"},
        {Tps2MinSecMil(185420, 0, vide), "·5.420"},
        {Tps2MinSecMil(500000000, 3, vide, true), ""},
        {Tps2MinSecMil(6000000, 4, vide), "100:00.000"},
    };
    int i = 0;
    for (const Case& c : cases)
        EXPECT_EQ(c.resultat, b(c.attendu)) << "case " << i++;
}

TEST(Lib_Public_Format, PaddingAndOverwriting)
{
    const QString abc = QStringLiteral("abc");
    const QString etoile = QStringLiteral("*");
    EXPECT_EQ(CompleterADroite(abc, etoile, 5), QStringLiteral("abc**"));
    // A text too long for the width is cut on the side where the padding would go: the right one
    // here, giving "ab", the left one for CompleterAGauche, giving "bc".
    EXPECT_EQ(CompleterADroite(abc, etoile, 2), QStringLiteral("ab"));
    EXPECT_EQ(CompleterAGauche(abc, etoile, 5), QStringLiteral("**abc"));
    EXPECT_EQ(CompleterAGauche(abc, etoile, 2), QStringLiteral("bc"));
    // An empty fill text counts as a blank, so the requested width is still reached.
    EXPECT_EQ(CompleterADroite(abc, QString(), 5), QStringLiteral("abc  "));
    EXPECT_EQ(CompleterAGauche(QStringLiteral("F"), QStringLiteral("0"), 2), QStringLiteral("0F"));
    EXPECT_EQ(CompleterADroite(abc, etoile, 0), QString());
    EXPECT_EQ(CompleterAGauche(abc, etoile, -3), QString());

    struct Case {
        const char* texte;
        const char* nouveau;
        int32_t position, nombre;
        const char* attendu;
    };
    // Positions start at 1 and the text never grows: writing "XYZ" at 4 in "abcde" leaves room for
    // "XY" only. A count above the new text's length is cut to it. A position past the end changes
    // nothing, but 0 or less gives an empty text.
    const Case cases[] = {
        {"abcde", "XYZ", 4, 3, "abcXY"}, {"abcde", "XYZ", 1, 2, "XYcde"}, {"abcde", "XY", 2, 5, "aXYde"},
        {"abcde", "XYZ", 6, 3, "abcde"}, {"abcde", "XYZ", 0, 3, ""},      {"abcde", "XYZ", -1, 3, ""},
        {"abcde", "XYZ", 5, 0, "abcde"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            RemplaceChaine(QString::fromUtf8(c.texte), QString::fromUtf8(c.nouveau), c.position, c.nombre),
            QString::fromUtf8(c.attendu))
            << c.position << " " << c.nombre;

    int32_t valeur = -5;
    // The value is passed by reference and raised in place; one already above the minimum is left
    // alone.
    CheckValiditeValeurMin(valeur, 0);
    EXPECT_EQ(valeur, 0);
    valeur = 7;
    CheckValiditeValeurMin(valeur, 3);
    EXPECT_EQ(valeur, 7);
}

TEST(Lib_Public_Format, RemoveAccent)
{
    EXPECT_EQ(RemoveAccent(QStringLiteral("   ")), QString());
    EXPECT_EQ(RemoveAccent(QStringLiteral("Éléphant à Noël, ça va")),
              QStringLiteral("Elephant a Noel, ca va"));
    EXPECT_EQ(RemoveAccent(QStringLiteral("a:b"), true), QStringLiteral("a b"));
    // The fourth argument spares the colon that the punctuation flag would blank.
    EXPECT_EQ(RemoveAccent(QStringLiteral("a:b"), true, false, true), QStringLiteral("a:b"));
    // The third, fifth and sixth flags together spare "@", "-" and the apostrophe, which all turn
    // into blanks on the next line without them.
    EXPECT_EQ(RemoveAccent(QStringLiteral("a@b-c'd"), true, true, false, true, true),
              QStringLiteral("a@b-c'd"));
    EXPECT_EQ(RemoveAccent(QStringLiteral("a@b-c'd"), true), QStringLiteral("a b c d"));
    // Pairs of blanks are replaced once from the left: three blanks make one pair and one single,
    // which leaves two.
    EXPECT_EQ(RemoveAccent(QStringLiteral("a   b"), true), QStringLiteral("a  b"));  // one pass
    // Each sign becomes a blank before the pairs are reduced: "50% #1" first holds three blanks
    // and ends with two, while " +2" goes from two to one.
    EXPECT_EQ(RemoveAccent(QStringLiteral("\"Top\" 50% #1 +2 & 3°/4\\5;6!7?"), true),
              QStringLiteral(" Top 50  1 2  3 4 5 6 7 "));
    // Without the punctuation flag only the accents go; one character for each character.
    EXPECT_EQ(RemoveAccent(QStringLiteral("Où ?")), QStringLiteral("Ou ?"));

    // A text that folds to nothing is traced and kept as it was.
    Frm_MainBis::instance()->ListeLogTemp.Clear();
    // Two combining marks with no letter under them, so folding leaves nothing.
    const QString accents = QString(QChar(0x0301)) + QChar(0x0300);
    EXPECT_EQ(RemoveAccent(accents), accents);
    ASSERT_EQ(Frm_MainBis::instance()->ListeLogTemp.ListCount(), 1);
    EXPECT_TRUE(Frm_MainBis::instance()->ListeLogTemp.List(0).endsWith(QStringLiteral("Err: RemoveAccent: ") +
                                                                       accents));
    Frm_MainBis::instance()->ListeLogTemp.Clear();
}

TEST(Lib_Public_Format, ClearChaine_BlanksUnprintableKeepsLength)
{
    // Six characters become blanks: the two control characters and the letters ü, ý, þ and ÿ. The
    // accented letters before them stay.
    QString texte = QStringLiteral("éèàçûôâëù") + QChar(0x01) + QStringLiteral("üýþÿ") + QChar(0x1F) +
                    QStringLiteral("Az");
    // The argument itself is changed and also returned, so a caller who needs the original must
    // copy it first.
    const QString resultat = ClearChaine(texte);
    EXPECT_EQ(texte, QStringLiteral("éèàçûôâëù      Az"));
    EXPECT_EQ(resultat, texte);
    QString ascii = QStringLiteral("ABC 123");
    EXPECT_EQ(ClearChaine(ascii), QStringLiteral("ABC 123"));
}

TEST(Lib_Public_Format, FormatsAutorises_ExactText)
{
    const QString filtre = FormatsAutorises();
    EXPECT_EQ(filtre.size(), 887);
    // Labels and patterns alternate between the bars: 27 bars make 28 parts, or 14 pairs, which is
    // the number of Qt entries expected below.
    EXPECT_EQ(filtre.count(u'|'), 27);
    EXPECT_TRUE(filtre.startsWith(QStringLiteral("Formats autorisés (*.mp3;")));
    EXPECT_TRUE(filtre.endsWith(QStringLiteral("Tous les fichiers (*.*)|*.*")));
    EXPECT_TRUE(filtre.contains(QStringLiteral("*.caf;*.svx ;*.it;")));
    // Part 7 holds the patterns of the fourth pair, the one that becomes qt[3].
    EXPECT_EQ(filtre.split(u'|')[7], QStringLiteral("*.wav;*.wave"));

    const QStringList qt = FiltreQt(filtre).split(QStringLiteral(";;"));
    ASSERT_EQ(qt.size(), 14);
    EXPECT_EQ(qt[3], QStringLiteral("WAV (*.wav *.wave)"));
    // "*.*" turns into "*", so files without a dot in their name are matched too.
    EXPECT_EQ(qt[13], QStringLiteral("Tous les fichiers (*)"));
    EXPECT_TRUE(qt[0].startsWith(QStringLiteral("Formats autorisés (*.mp3 *.mp2 ")));
    // The stray blank in "*.svx ;" must not survive, as blanks separate the patterns in a Qt
    // filter.
    EXPECT_TRUE(qt[0].contains(QStringLiteral("*.svx *.it")));
}
