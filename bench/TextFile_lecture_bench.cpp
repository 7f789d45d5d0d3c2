// How often the line reader takes a line of a bank for another text, on corpora made here at scale:
// - banks a Windows station wrote in Windows-1252, in ten languages (French, German, Spanish,
//   Italian, Portuguese, Dutch, Swedish, Danish, Norwegian, Finnish), with the typography stations
//   type (’ … ™ ® « » – — ° ½ no-break spaces) and all-caps titles followed by … ’ ™ »;
// - banks written in UTF-8, one language each: every Latin-script language's letters (Polish,
//   Czech, Slovak, Romanian, Turkish, Azerbaijani, Lithuanian, Latvian, Croatian, Slovenian,
//   Hungarian, Estonian, Maltese, Welsh, Esperanto, Icelandic, Albanian, Vietnamese, Pinyin,
//   Hausa, Yoruba and the languages of the first corpus) and other scripts (Cyrillic, Greek,
//   Arabic, Hebrew, Japanese, Chinese, Korean, Thai, Devanagari, Georgian, Armenian), and banks of
//   one word;
// - Windows-1252 banks to which a few UTF-8 lines were added;
// - constructed ambiguous lines, both of whose readings are text ("OCH SÅ…" / "OCH SŅ",
//   "MÄ™" / "Mę"), alone in a file of ASCII lines, in either encoding;
// - every pair a station's typing makes of an accented capital (or "ß") and a sign 0x80-0xBF of
//   the code page, at a word's end ("TROMSØ½") and glued to the next word ("CAFÉ–LIVE"), in a bank
//   beside Windows-1252 lines and in a bank beside UTF-8 lines;
// - every Latin letter of two UTF-8 bytes at a word's end ("SENİ", "Mę") in a bank beside
//   Windows-1252 lines, as its bytes come (a tool wrote them) and as this program writes the line.
// Counters: "lignes" (non-ASCII lines), "mal_lues" (read as another text), "mal_lues_pct"; for the
// corpora also, when a "Gdańsk" file titled "JEŻ" by "SENİ" is dropped on each bank, the banks
// whose other lines lost their bytes ("reecrites") or read as another text ("gardees_autres"),
// those given a byte-order mark ("marques"), and the new lines that do not read back as written
// ("nouvelles_autres"). For the letters written by the program, "relues_decomposees" counts the
// lines that read back in their decomposed form (the same text) and "relues_autres" those that
// read as another text. The time is the reading's.
//
//   build/bench/TextFile_lecture_bench --benchmark_counters_tabular=true
//
// KX7_LIGNES_MAL_LUES=1 lists the lines read as another text ("written | read").
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include "common/TextFile.h"
#include "common/Win1252.h"

namespace {

// ---- Windows-1252 station languages --------------------------------------------------------------
const QStringList kWindows1252[] = {
    // French
    {"Café",   "été",     "Noël",  "Où",     "Là",      "Déjà",  "Cœur", "Sœur", "Naïve", "Garçon",
     "Après",  "Forêt",   "Île",   "Hôtel",  "Théâtre", "Élan",  "Ça",   "À",    "Être",  "Mémoire",
     "Rêve",   "Liberté", "Voilà", "Étoile", "Lumière", "amour", "nuit", "la",   "le",    "de",
     "soleil", "José",    "René",  "Hélène", "Zoé",     "Chloé", "Ève",  "Œuvre"},
    // German
    {"Weiß",   "Grüße",  "Straße", "Mädchen", "Über", "Schön", "Fräulein", "Größe",
     "Füße",   "Tschüß", "Ärger",  "Öl",      "Heiß", "Süß",   "Müde",     "Frühling",
     "Träume", "Glück",  "Nacht",  "Liebe",   "und",  "die",   "Herz",     "Jürgen",
     "Björn",  "Maß",    "Fuß",    "groß",    "Spaß", "ÜBER",  "GRÖSSE"},
    // Spanish
    {"Corazón", "Canción", "Niño",  "Mañana", "España", "Así",      "Aquí",  "Sí",    "Qué",  "Adiós",
     "Pequeña", "Señor",   "Él",    "Más",    "Pasión", "Fantasía", "Jamás", "Ángel", "amor", "noche",
     "la",      "vida",    "María", "Begoña", "Íñigo",  "Ramón",    "Lucía", "AÑO",   "ASÍ"},
    // Italian
    {"Perché", "Così",  "Più", "Città", "Caffè", "Però",    "Già",    "Virtù", "Felicità", "È",    "Lunedì",
     "amore",  "notte", "il",  "mio",   "cuore", "Niccolò", "PERCHÉ", "COSÌ",  "PIÙ",      "CITTÀ"},
    // Portuguese
    {"Coração", "São",   "Não",  "Irmã",      "Canção", "Você",    "Avó", "Pão",  "Ação", "Até", "Saudade",
     "amor",    "noite", "João", "Conceição", "Açores", "CORAÇÃO", "SÃO", "IRMÃ", "Ó",    "É"},
    // Dutch
    {"Café", "één", "Geïnspireerd", "Ruïne", "Coördinator", "België", "Tweeëntwintig", "liefde", "nacht",
     "het", "een", "zee", "Zoë", "Ideeën", "CAFÉ"},
    // Swedish
    {"Så",   "Och", "Där", "Hjärta", "Kärlek", "Sjö", "Över", "Ängel", "Äntligen", "Öga", "Ålder", "Också",
     "Möte", "Här", "Går", "Blå",    "OCH",    "SÅ",  "BLÅ",  "HÄR",   "NÄR",      "DÄR", "PÅ",    "ÖVER"},
    // Danish
    {"Kærlighed", "Sø", "Ø", "Blå", "Øre", "Æble", "Hjørne", "Før", "Så", "Går", "Smør", "Ærø", "Pigen",
     "BLÅ", "SØ", "FØR", "NÅ", "GÅ"},
    // Norwegian
    {"Fjør", "Høst", "Vår", "Går", "Båt", "Sør", "Nær", "Lære", "Også", "Dø", "Kjære", "Ørn", "PÅ", "VÅR",
     "SØR", "NÅR"},
    // Finnish
    {"Hyvää", "Yö", "Sää", "Päivä", "Kesä", "Tyttö", "Äiti", "Älä", "Järvi", "Metsä", "Sydän", "Käsi", "Öljy",
     "Lähellä", "YÖ", "SÄÄ", "MYÖS", "TÄÄ", "PÄÄ"},
};

// ---- UTF-8 languages ------------------------------------------------------------------------------
const QStringList kUtf8[] = {
    {"Gdańsk", "Łódź", "Żółć",  "Gęś",        "Się",   "Świat",  "Miłość", "Będzie", "Pięknie", "Ją",
     "Dzień",  "Ćma",  "Wrócę", "Małgorzata", "Paweł", "Kraków", "Źródło", "Ślęża",  "ŁÓDŹ",    "GDAŃSK"},
    {"Dvořák", "Žluťoučký", "Kůň", "Příliš", "Čeština", "Ďábel", "Ťava", "Řeka", "Ěčšř", "Úterý", "Srdce",
     "Láska", "Noc", "Praha", "Brno", "ČESKÝ", "ŘEKA"},
    {"Ľúbosť", "Ďakujem", "Päť", "Kôň", "Dĺžka", "Slovenčina", "Žilina", "Láska"},
    {"București", "Iași", "Timișoara", "Brașov", "Țară", "Mulțumesc", "Dragoste", "Inimă", "Păcat", "În",
     "Și", "ȘTEFAN", "ROMÂNIA"},
    {"Kırmızı", "İstanbul", "Şişli", "Güneş", "Gönül", "Çiçek", "Ağaç", "Işık", "Üsküdar", "Değil", "Sevgi",
     "İZMİR", "ŞARKI", "KIZ"},
    {"Bakı", "Şəhər", "Gözəl", "Ürək", "Ağ", "Məhəbbət", "Xəzər", "Əziz", "Sevgi"},
    {"Vilnius", "Kelionė", "į", "Širdis", "Ąžuolas", "Ūla", "Žemė", "Ežeras", "Laimė", "Ačiū", "Ųsa", "Ėjo"},
    {"Rīga", "Dziesma", "Mīlestība", "Ģimene", "Ķēķis", "Ļoti", "Ņemt", "Sirds", "Jūra", "Ērglis", "Čūska"},
    {"Čovjek", "Ćevapi", "Đurđevac", "Šibenik", "Žena", "Ljubav", "Srce", "Noć", "Dubrovnik", "Đakovo"},
    {"Ljubljana", "Čebela", "Šola", "Življenje", "Srce", "Noč", "Ljubezen"},
    {"Szerelem", "Gyönyörű", "Őszi", "Éjszaka", "Szív", "Fű", "Tűz", "Ősz", "Budapest", "Győr", "Pécs"},
    {"Öö", "Süda", "Jõgi", "Päike", "Õhtu", "Tšaikovski", "Žürii", "Tallinn", "Armastus"},
    {"Għajnsielem", "Ħobż", "Żejtun", "Ċirku", "Ġnien", "Qalb", "Imħabba", "Bieb"},
    {"Ŵyl", "Ŷd", "Cân", "Calon", "Cymru", "Tŷ", "Dŵr"},
    {"Ĉiu", "Ĝardeno", "Ĥoro", "Ĵaŭdo", "Ŝipo", "Aŭto", "Amo", "Koro"},
    {"Ísland", "Þórður", "Ást", "Hjarta", "Æskan", "Sól", "Nótt", "Guðrún", "Reykjavík", "ÞÚ"},
    {"Zemër", "Dashuri", "Çfarë", "Shqipëri", "Këngë", "Natë", "Tiranë"},
    {"Việt", "Nam", "Hà", "Nội", "Tình", "yêu", "Đêm", "Trăng", "Sài", "Gòn", "Người", "Mẹ", "Hương"},
    {"Nǐ", "hǎo", "Zhōngguó", "Běijīng", "Wǒ", "ài", "nǐ", "Xièxiè"},
    {"Ɓata", "Ƙasa", "Ɗaya", "Ƴaƴa", "Soyayya", "Zuciya", "Yaro"},
    {"Ọmọ", "Ìfẹ́", "Ṣé", "Ẹ̀kọ́", "Àgbà", "Orin", "Ọkàn"},
    {"Café",   "Noël",    "Déjà",  "Cœur",    "Garçon",  "Forêt", "Straße", "Grüße",
     "Mañana", "Corazón", "Città", "Perché",  "Coração", "Så",    "Blå",    "Sø",
     "Yö",     "Sää",     "Don’t", "l’amour", "CAFÉ",    "ÉTÉ",   "BLÅ"},
    {"Привет", "Любовь", "Ночь", "Звезда", "Солнце", "и", "в", "Москва", "Київ", "Їжак", "Ђорђе", "Беларусь",
     "ЛЮБОВЬ"},
    {"Ελληνικά", "Αγάπη", "Νύχτα", "Καρδιά", "Θάλασσα", "Σ’", "αγαπώ", "Ήλιος", "ΕΛΛΑΔΑ"},
    {"مرحبا", "بالعالم", "حب", "ليل", "قلب", "القاهرة", "بيروت"},
    {"שלום", "אהבה", "לילה", "לב", "ירושלים", "תל", "אביב"},
    {"東京", "の", "夜", "サウンド", "さくら", "ポップ", "歌", "愛", "Tシャツ", "カラオケ"},
    {"北京", "上海", "爱情", "月亮", "音乐", "朋友", "夜晚"},
    {"사랑", "서울", "밤", "노래", "마음", "하늘", "부산"},
    {"สวัสดี", "ความรัก", "กรุงเทพ", "เพลง", "หัวใจ"},
    {"नमस्ते", "प्यार", "दिल", "रात", "गीत", "मुंबई"},
    {"გამარჯობა", "სიყვარული", "თბილისი", "ღამე", "გული"},
    {"Բարեւ", "Սեր", "Երեւան", "Գիշեր", "Սիրտ"},
};

// Constructed lines both of whose readings are text: an all-caps title of the code page ending in
// "Ä" or "Å" before … ’ ™ », and the same bytes as a UTF-8 text (ą Ē ę Ļ Ņ Œ ř Ż).
const QStringList kAmbigus1252 = {"OCH SÅ…", "MÄ™", "ÄLSKAR DIG SÅ…", "BLÅ’", "NÄ»", "VAD GÅ™",
                                  "JAG MÅ»", "DÄ…", "HÄR ÄR VI SÅ…",  "SKÅ’", "HÄ™", "GRÅ…"};
const QStringList kAmbigusUtf8 = {"OCH SŅ", "Mę", "Są", "BLŒ", "NĻ", "Rzeką", "Mę SŻ", "Łę", "WIELKIŻ", "Ją"};

QString mot(QRandomGenerator& hasard, const QStringList& mots)
{
    return mots[static_cast<qsizetype>(hasard.bounded(static_cast<quint32>(mots.size())))];
}

bool chance(QRandomGenerator& hasard, int pourMille)
{
    return static_cast<int>(hasard.bounded(1000u)) < pourMille;
}

// A title as stations type them: a few words, sometimes all in capitals followed by a sign, with
// the typography of the trade around them.
QString titre(QRandomGenerator& hasard, const QStringList& mots, bool windows1252)
{
    QString t;
    const int n = 1 + static_cast<int>(hasard.bounded(4u));
    for (int i = 0; i < n; ++i) {
        QString m = mot(hasard, mots);
        if (m.size() > 1 && chance(hasard, 60))
            m += QStringLiteral("’s");
        else if (chance(hasard, 40))
            m = QStringLiteral("l’") + m;
        t += (i ? QStringLiteral(" ") : QString()) + m;
    }
    static const QStringList kSignesMajuscules = {
        QStringLiteral("…"),       QStringLiteral("’"),      QStringLiteral("™"), QStringLiteral("»"),
        QStringLiteral("\u00A0»"), QStringLiteral("–"),      QStringLiteral("—"), QStringLiteral("½"),
        QStringLiteral("–LIVE"),   QStringLiteral("—REMIX"), QStringLiteral("”"), QStringLiteral("€")};
    if (chance(hasard, 200)) {
        t = t.toUpper();
        if (chance(hasard, 600))
            t += mot(hasard, kSignesMajuscules);
    }
    static const QStringList kSuites = {
        QStringLiteral("…"),       QStringLiteral("™"),        QStringLiteral("®"),
        QStringLiteral(" – Live"), QStringLiteral(" — Remix"), QStringLiteral(" (Live à l’Olympia)"),
        QStringLiteral(" n°2"),    QStringLiteral(" 2½"),      QStringLiteral("\u00A0!"),
        QStringLiteral(" ’98"),    QStringLiteral(" © 1987"),  QStringLiteral("’"),
        QStringLiteral(" 20°")};
    if (chance(hasard, 300))
        t += mot(hasard, kSuites);
    if (windows1252 && chance(hasard, 50))
        t = QStringLiteral("«\u00A0") + t + QStringLiteral("\u00A0»");
    return t;
}

// The lines of a bank of carts, titles and artists of one language.
QStringList banque(QRandomGenerator& hasard, const QStringList& mots, bool windows1252, int carts)
{
    QStringList lignes;
    for (int c = 0; c < carts; ++c) {
        const QString p = QStringLiteral("%1:").arg(c, 2, 10, QChar(u'0'));
        lignes << p + QStringLiteral("File.Sound=C:\\Sons\\") + titre(hasard, mots, windows1252) +
                      QStringLiteral(".wav")
               << p + QStringLiteral("SongLib=") + titre(hasard, mots, windows1252)
               << p + QStringLiteral("ArtistLib=") + mot(hasard, mots) + QStringLiteral(" ") +
                      mot(hasard, mots)
               << p + QStringLiteral("SoundDuration=180000") << p + QStringLiteral("Fin=1");
    }
    return lignes;
}

struct Banque {
    QStringList lignes;
    QByteArray octets;
    qsizetype mesuree = -1;  // the one line counted, or every non-ASCII line
};

QByteArray encoder(const QStringList& lignes, bool windows1252)
{
    QByteArray octets;
    for (const QString& l : lignes)
        octets += (windows1252 ? Win1252::encode(l) : l.toUtf8()) + "\r\n";
    return octets;
}

std::vector<Banque> banquesWindows1252(int nombre)
{
    QRandomGenerator hasard(1252);
    std::vector<Banque> banques;
    for (int i = 0; i < nombre; ++i) {
        const QStringList lignes = banque(hasard, kWindows1252[i % 10], true, 24);
        banques.push_back({lignes, encoder(lignes, true)});
    }
    return banques;
}

// One language per bank; one bank in four holds a single title of one word.
std::vector<Banque> banquesUtf8(int nombre)
{
    QRandomGenerator hasard(8);
    std::vector<Banque> banques;
    const int langues = static_cast<int>(std::size(kUtf8));
    for (int i = 0; i < nombre; ++i) {
        const QStringList& mots = kUtf8[i % langues];
        QStringList lignes;
        if (i % 4 == 3)
            lignes << QStringLiteral("00:File.Sound=C:\\Sons\\") + mot(hasard, mots) + QStringLiteral(".wav")
                   << QStringLiteral("00:Fin=1");
        else
            lignes = banque(hasard, mots, false, 1 + static_cast<int>(hasard.bounded(24u)));
        banques.push_back({lignes, encoder(lignes, false)});
    }
    return banques;
}

// Windows-1252 banks in which a few carts took a UTF-8 title or name.
std::vector<Banque> banquesMelangees(int nombre)
{
    QRandomGenerator hasard(65);
    std::vector<Banque> banques;
    const auto langues = static_cast<quint32>(std::size(kUtf8));
    for (int i = 0; i < nombre; ++i) {
        Banque b{banque(hasard, kWindows1252[i % 10], true, 24), {}};
        QList<bool> utf8(b.lignes.size(), false);
        for (int k = 0; k < 3; ++k) {
            const auto n = static_cast<qsizetype>(hasard.bounded(24u)) * 5 + 1;
            b.lignes[n] = b.lignes[n].left(11) + titre(hasard, kUtf8[hasard.bounded(langues)], false);
            utf8[n] = true;
        }
        for (qsizetype n = 0; n < b.lignes.size(); ++n)
            b.octets += (utf8[n] ? b.lignes[n].toUtf8() : Win1252::encode(b.lignes[n])) + "\r\n";
        banques.push_back(b);
    }
    return banques;
}

// A constructed ambiguous line in a bank of ASCII lines, in either encoding.
std::vector<Banque> banquesAmbigues()
{
    std::vector<Banque> banques;
    for (const bool windows1252 : {true, false}) {
        for (const QString& t : windows1252 ? kAmbigus1252 : kAmbigusUtf8) {
            const QStringList lignes = {QStringLiteral("00:File.Sound=C:\\Sons\\jingle.wav"),
                                        QStringLiteral("00:SongLib=") + t, QStringLiteral("00:Fin=1")};
            banques.push_back({lignes, encoder(lignes, windows1252)});
        }
    }
    return banques;
}

bool nonAscii(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80)
            return true;
    return false;
}

void compter(benchmark::State& state, const std::vector<Banque>& banques)
{
    for (auto _ : state)
        for (const Banque& b : banques)
            benchmark::DoNotOptimize(TextFile::decodeLines(b.octets));
    const bool lister = qEnvironmentVariableIsSet("KX7_LIGNES_MAL_LUES");
    double lignes = 0;
    double malLues = 0;
    for (const Banque& b : banques) {
        const QStringList lues = TextFile::decodeLines(b.octets);
        for (qsizetype n = 0; n < b.lignes.size(); ++n) {
            if (!nonAscii(b.lignes[n]) || (b.mesuree >= 0 && n != b.mesuree))
                continue;
            ++lignes;
            if (lues.value(n) != b.lignes[n]) {
                ++malLues;
                if (lister)
                    std::fprintf(stderr, "%s | %s\n", qPrintable(b.lignes[n]), qPrintable(lues.value(n)));
            }
        }
    }
    state.counters["banques"] = static_cast<double>(banques.size());
    state.counters["lignes"] = lignes;
    state.counters["mal_lues"] = malLues;
    state.counters["mal_lues_pct"] = lignes > 0 ? 100.0 * malLues / lignes : 0.0;
}

// A "Gdańsk" file titled "JEŻ" by "SENİ" dropped on each bank as read, and the bank saved: the
// banks whose other lines do not keep their bytes or read as another text, those given a
// byte-order mark, and the new lines that do not read back as written.
void sauver(benchmark::State& state, const std::vector<Banque>& banques)
{
    double reecrites = 0;
    double gardeesAutres = 0;
    double marques = 0;
    double nouvellesAutres = 0;
    const QStringList ajout = {QStringLiteral("24:File.Sound=C:\\Sons\\Gdańsk.wav"),
                               QStringLiteral("24:SongLib=JEŻ"), QStringLiteral("24:ArtistLib=SENİ")};
    for (const Banque& b : banques) {
        const QStringList lues = TextFile::decodeLines(b.octets);
        const QByteArray ecrit = TextFile::encodeFileLines(lues + ajout, b.octets);
        const QStringList relues = TextFile::decodeLines(ecrit);
        reecrites += ecrit.startsWith(b.octets) ? 0 : 1;
        gardeesAutres += relues.mid(0, lues.size()) == lues ? 0 : 1;
        marques += ecrit.startsWith("\xEF\xBB\xBF") ? 1 : 0;
        for (qsizetype k = 0; k < ajout.size(); ++k)
            nouvellesAutres +=
                relues.value(lues.size() + k).normalized(QString::NormalizationForm_C) == ajout[k] ? 0 : 1;
    }
    state.counters["reecrites"] = reecrites;
    state.counters["gardees_autres"] = gardeesAutres;
    state.counters["marques"] = marques;
    state.counters["nouvelles_autres"] = nouvellesAutres;
}

// The lines of a bank beside which a measured line stands: lines only Windows-1252 can be, or
// lines only UTF-8 can be.
QByteArray contexte(bool windows1252)
{
    const QStringList lignes = {
        QStringLiteral("00:File.Sound=C:\\Sons\\") +
            (windows1252 ? QStringLiteral("Café – Live.wav") : QStringLiteral("Gdańsk.wav")),
        windows1252 ? QStringLiteral("00:ArtistLib=Zoé") : QStringLiteral("00:ArtistLib=Łódź")};
    return encoder(lignes, windows1252);
}

QStringList lignesDe(const QByteArray& octets, bool windows1252)
{
    return TextFile::splitLines(windows1252 ? Win1252::decode(octets) : QString::fromUtf8(octets));
}

// Every accented capital of the code page (0xC0-0xDE but "×") and "ß", followed by every sign
// 0x80-0xBF of the code page, at a word's end and glued to the next word, in Windows-1252.
std::vector<Banque> banquesPaires(bool besideWindows1252)
{
    std::vector<Banque> banques;
    const QByteArray autour = contexte(besideWindows1252);
    for (int tete = 0xC0; tete <= 0xDF; ++tete) {
        if (tete == 0xD7)
            continue;
        for (int signe = 0x80; signe <= 0xBF; ++signe) {
            if (signe == 0x81 || signe == 0x8D || signe == 0x8F || signe == 0x90 || signe == 0x9D ||
                Win1252::decode(QByteArray(1, static_cast<char>(signe)))[0].isLetter())
                continue;
            const QByteArray paire = QByteArray(1, static_cast<char>(tete)) + static_cast<char>(signe);
            for (const QByteArray& ligne : {"00:SongLib=TROMS" + paire, "00:SongLib=CAF" + paire + "LIVE"}) {
                Banque b{{}, autour + ligne + "\r\n", 2};
                b.lignes = lignesDe(autour, besideWindows1252);
                b.lignes << Win1252::decode(ligne);
                banques.push_back(b);
            }
        }
    }
    return banques;
}

// Every Latin letter of two UTF-8 bytes ending a word: a capital after capitals ("SENİ"), a small
// letter after one capital ("Mę").
QStringList lettresLatinesFinDeMot()
{
    QStringList mots;
    for (char32_t c = 0x80; c < 0x800; ++c) {
        if (!QChar::isLetter(c) || QChar::script(c) != QChar::Script_Latin)
            continue;
        const QString lettre = QString::fromUcs4(&c, 1);
        mots << (QChar::isUpper(c) ? QStringLiteral("SEN") : QStringLiteral("M")) + lettre;
    }
    return mots;
}

// Each letter's line, its UTF-8 bytes, beside Windows-1252 lines.
std::vector<Banque> banquesLettresUtf8()
{
    std::vector<Banque> banques;
    const QByteArray autour = contexte(true);
    for (const QString& m : lettresLatinesFinDeMot()) {
        const QString ligne = QStringLiteral("00:SongLib=") + m;
        Banque b{lignesDe(autour, true), autour + ligne.toUtf8() + "\r\n", 2};
        b.lignes << ligne;
        banques.push_back(b);
    }
    return banques;
}

}  // namespace

static void BM_LectureWindows1252DixLangues(benchmark::State& state)
{
    const std::vector<Banque> banques = banquesWindows1252(static_cast<int>(state.range(0)));
    compter(state, banques);
    sauver(state, banques);
}
BENCHMARK(BM_LectureWindows1252DixLangues)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_LectureUtf8Langues(benchmark::State& state)
{
    const std::vector<Banque> banques = banquesUtf8(static_cast<int>(state.range(0)));
    compter(state, banques);
    sauver(state, banques);
}
BENCHMARK(BM_LectureUtf8Langues)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_LectureWindows1252AvecLignesUtf8(benchmark::State& state)
{
    const std::vector<Banque> banques = banquesMelangees(static_cast<int>(state.range(0)));
    compter(state, banques);
    sauver(state, banques);
}
BENCHMARK(BM_LectureWindows1252AvecLignesUtf8)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_LectureLignesAmbigues(benchmark::State& state)
{
    compter(state, banquesAmbigues());
}
BENCHMARK(BM_LectureLignesAmbigues)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_PairesWindows1252AupresDeWindows1252(benchmark::State& state)
{
    compter(state, banquesPaires(true));
}
BENCHMARK(BM_PairesWindows1252AupresDeWindows1252)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_PairesWindows1252AupresDUtf8(benchmark::State& state)
{
    compter(state, banquesPaires(false));
}
BENCHMARK(BM_PairesWindows1252AupresDUtf8)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_LettresUtf8FinDeMotAupresDeWindows1252(benchmark::State& state)
{
    compter(state, banquesLettresUtf8());
}
BENCHMARK(BM_LettresUtf8FinDeMotAupresDeWindows1252)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each letter's line as this program writes it into the bank beside Windows-1252 lines, read back.
static void BM_LettresEcritesAupresDeWindows1252(benchmark::State& state)
{
    const QByteArray autour = contexte(true);
    const QStringList lues = TextFile::decodeLines(autour);
    const QStringList mots = lettresLatinesFinDeMot();
    double identiques = 0;
    double decomposees = 0;
    double autres = 0;
    for (auto _ : state) {
        identiques = decomposees = autres = 0;
        for (const QString& m : mots) {
            const QString ligne = QStringLiteral("00:SongLib=") + m;
            const QString relue =
                TextFile::decodeLines(TextFile::encodeFileLines(lues + QStringList{ligne}, autour))
                    .value(lues.size());
            if (relue == ligne)
                ++identiques;
            else if (relue == ligne.normalized(QString::NormalizationForm_D))
                ++decomposees;
            else
                ++autres;
        }
    }
    state.counters["lignes"] = static_cast<double>(mots.size());
    state.counters["relues_identiques"] = identiques;
    state.counters["relues_decomposees"] = decomposees;
    state.counters["relues_autres"] = autres;
}
BENCHMARK(BM_LettresEcritesAupresDeWindows1252)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
