// How often the line reader takes a line of a bank for another text: thousands of made-up titles and
// artists in French, German, Spanish, Italian, Portuguese and Polish, with the typography stations
// type (’ … ™ ® « » – — ° ½ no-break spaces, capitals), in banks a Windows station wrote in
// Windows-1252 and in banks mixing UTF-8 lines with untouched Windows-1252 ones. Each benchmark
// reads its banks and gives as counters the share of titles read as another text, by the reader
// of the program ("apres") and by a reader that takes every valid UTF-8 line of a file for UTF-8
// ("avant"); the time is the reading's.
//
//   build/bench/TextFile_lecture_bench --benchmark_counters_tabular=true
//
// KX7_LIGNES_MAL_LUES=1 lists the lines the program's reader takes for another text ("written |
// read").
#include <cstdio>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QUtf8StringView>

#include "common/TextFile.h"
#include "common/Win1252.h"

namespace {

// Words of each language, with the letters that make Windows-1252 pairs (capitals with accents,
// "ß") where the language has them.
const QStringList kFrancais = {
    "Café",    "été",    "Noël",   "Où",      "Là",      "Déjà",    "Cœur",    "Sœur",    "Naïve",  "Garçon",
    "Après",   "Forêt",  "Île",    "Hôtel",   "Théâtre", "Fenêtre", "Élan",    "Ça",      "À",      "Être",
    "Mémoire", "Chérie", "Rêve",   "Liberté", "Bientôt", "Voilà",   "Étoile",  "Lumière", "Fièvre", "Déçu",
    "amour",   "nuit",   "la",     "le",      "de",      "mon",     "toi",     "soleil",  "Paris",  "danse",
    "José",    "René",   "Hélène", "Zoé",     "Maël",    "Chloé",   "Désirée", "Ève"};
const QStringList kAllemand = {
    "Weiß",  "Grüße", "Straße", "Mädchen", "Über", "Schön",    "Fräulein", "Größe",  "Füße",  "Tschüß",
    "Ärger", "Öl",    "Heiß",   "Süß",     "Müde", "Frühling", "Träume",   "Mäuse",  "Glück", "Blöd",
    "Nacht", "Liebe", "und",    "die",     "der",  "Herz",     "Sommer",   "Jürgen", "Jörg",  "Björn",
    "Maß",   "Fuß",   "groß",   "bloß",    "Spaß", "Kuß",      "ÜBER",     "GRÖßE"};
const QStringList kEspagnol = {"Corazón", "Canción", "Niño",     "Mañana", "España",  "Así",   "Aquí",
                               "Allí",    "Sí",      "Qué",      "Adiós",  "Pequeña", "Señor", "Él",
                               "Más",     "Pasión",  "Fantasía", "Jamás",  "Ángel",   "Ñandú", "amor",
                               "noche",   "la",      "mi",       "tu",     "vida",    "José",  "María",
                               "Begoña",  "Íñigo",   "Ramón",    "Lucía",  "AÑO",     "ASÍ"};
const QStringList kItalien = {"Perché", "Così",     "Più",     "Città",  "Caffè",  "Però",  "Là",  "Già",
                              "Virtù",  "Felicità", "È",       "Lunedì", "amore",  "notte", "la",  "il",
                              "mio",    "cuore",    "Niccolò", "Nicolò", "PERCHÉ", "COSÌ",  "PIÙ", "CITTÀ"};
const QStringList kPortugais = {"Coração",  "São",       "Não",    "Irmã",    "Canção",  "Você", "Avó",
                                "Saudação", "Pão",       "Ação",   "Até",     "Saudade", "amor", "noite",
                                "João",     "Conceição", "Açores", "CORAÇÃO", "SÃO",     "Ó"};
const QStringList kPolonais = {"Łódź",      "Żółć",       "Gęś",   "Się",   "Świat",  "Miłość",  "Będzie",
                               "Pięknie",   "Noc",        "Ją",    "Dzień", "Ćma",    "Jeszcze", "Wrócę",
                               "Zakochani", "Małgorzata", "Paweł", "Józef", "Kraków", "Gdańsk"};
// The foreign lines of a mixed bank: texts only UTF-8 holds.
const QStringList kEtrangers = {"Привет мир",     "Любовь и ночь", "Звезда по имени Солнце",
                                "サウンド",       "東京の夜",      "さくら さくら",
                                "Ελληνικά",       "Σ' αγαπώ",      "Ночь",
                                "夜明けのポップ", "Kraków nocą",   "Żółta łódź"};

const QStringList* const kLangues[] = {&kFrancais, &kAllemand, &kEspagnol, &kItalien, &kPortugais};

QString mot(QRandomGenerator& hasard, const QStringList& mots)
{
    return mots[static_cast<qsizetype>(hasard.bounded(static_cast<quint32>(mots.size())))];
}

bool chance(QRandomGenerator& hasard, int pourMille)
{
    return static_cast<int>(hasard.bounded(1000u)) < pourMille;
}

// A title as stations type them: a few words, sometimes all in capitals, with the typography of
// the trade around them.
QString titre(QRandomGenerator& hasard, const QStringList& mots)
{
    QString t;
    const int n = 1 + static_cast<int>(hasard.bounded(4u));
    for (int i = 0; i < n; ++i) {
        QString m = mot(hasard, mots);
        if (chance(hasard, 60))
            m += QStringLiteral("’s");
        else if (chance(hasard, 40))
            m = QStringLiteral("l’") + m;
        t += (i ? QStringLiteral(" ") : QString()) + m;
    }
    if (chance(hasard, 150))
        t = t.toUpper();
    static const QStringList kSuites = {
        QStringLiteral("…"),          QStringLiteral("™"),        QStringLiteral("®"),
        QStringLiteral(" – Live"),    QStringLiteral(" — Remix"), QStringLiteral(" (Live à l’Olympia)"),
        QStringLiteral(" n°2"),       QStringLiteral(" 2½"),      QStringLiteral("\u00A0!"),
        QStringLiteral(" ’98"),       QStringLiteral(" © 1987"),  QStringLiteral("’"),
        QStringLiteral(" feat. Zoé"), QStringLiteral(" 20°")};
    if (chance(hasard, 300))
        t += mot(hasard, kSuites);
    if (chance(hasard, 50))
        t = QStringLiteral("«\u00A0") + t + QStringLiteral("\u00A0»");
    else if (chance(hasard, 20))
        t += QStringLiteral("\u00A0»");
    return t;
}

QString artiste(QRandomGenerator& hasard, const QStringList& mots)
{
    QString a = mot(hasard, mots) + QStringLiteral(" ") + mot(hasard, mots);
    if (chance(hasard, 150))
        a = a.toUpper();
    if (chance(hasard, 30))
        a += QStringLiteral("™");
    return a;
}

// The lines of a 24-cart bank, titles and artists of one language per cart.
QStringList banque(QRandomGenerator& hasard)
{
    QStringList lignes;
    for (int c = 0; c < 24; ++c) {
        const QStringList& mots = *kLangues[hasard.bounded(5u)];
        const QString p = QStringLiteral("%1:").arg(c, 2, 10, QChar(u'0'));
        lignes << p + QStringLiteral("File.Sound=/sons/") + titre(hasard, mots) + QStringLiteral(".wav")
               << p + QStringLiteral("SongLib=") + titre(hasard, mots)
               << p + QStringLiteral("ArtistLib=") + artiste(hasard, mots)
               << p + QStringLiteral("SoundDuration=180000") << p + QStringLiteral("Fin=1");
    }
    return lignes;
}

// The reader before a line's UTF-8 reading was weighed: every valid UTF-8 line of a file that is
// not UTF-8 as a whole is UTF-8.
QStringList lectureAvant(const QByteArray& octets)
{
    if (QUtf8StringView(octets).isValidUtf8())
        return TextFile::splitLines(QString::fromUtf8(octets));
    QStringList lignes;
    for (const QByteArray& ligne : octets.split('\n')) {
        const QByteArray l = ligne.endsWith('\r') ? ligne.chopped(1) : ligne;
        bool nonAscii = false;
        for (const char c : l)
            nonAscii = nonAscii || static_cast<unsigned char>(c) >= 0x80;
        lignes << (nonAscii && QUtf8StringView(l).isValidUtf8() ? QString::fromUtf8(l) : Win1252::decode(l));
    }
    if (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    return lignes;
}

struct Banque {
    QStringList lignes;
    QByteArray octets;
};

// Banks of Windows-1252 stations: every line in Windows-1252.
std::vector<Banque> banquesWindows1252(int nombre)
{
    QRandomGenerator hasard(1252);
    std::vector<Banque> banques;
    for (int i = 0; i < nombre; ++i) {
        Banque b{banque(hasard), {}};
        b.octets = TextFile::encodeLines(b.lignes);
        banques.push_back(b);
    }
    return banques;
}

// Banks mixing UTF-8 and Windows-1252 lines as a UTF-8 save that keeps the untouched lines leaves
// them: a station's bank in Windows-1252 in which a few carts took titles only UTF-8 holds
// (foreign scripts, Polish) and a few accented titles were typed again.
std::vector<Banque> banquesMelangees(int nombre)
{
    QRandomGenerator hasard(8);
    std::vector<Banque> banques;
    for (int i = 0; i < nombre; ++i) {
        Banque b{banque(hasard), {}};
        QList<bool> utf8(b.lignes.size(), false);
        for (int k = 0; k < 3; ++k) {
            const auto n = static_cast<qsizetype>(hasard.bounded(24u)) * 5 + 1;
            b.lignes[n] = b.lignes[n].left(11) +
                          (chance(hasard, 500) ? mot(hasard, kEtrangers) : titre(hasard, kPolonais));
            utf8[n] = true;
        }
        for (int k = 0; k < 3; ++k) {
            const auto n = static_cast<qsizetype>(hasard.bounded(24u)) * 5 + 2;
            utf8[n] = true;
        }
        for (qsizetype n = 0; n < b.lignes.size(); ++n)
            b.octets += (utf8[n] ? b.lignes[n].toUtf8() : Win1252::encode(b.lignes[n])) + "\r\n";
        banques.push_back(b);
    }
    return banques;
}

// Titles, artists and names with a non-ASCII character, and those of them a reader takes for
// another text.
void compter(const std::vector<Banque>& banques,
             const std::function<QStringList(const QByteArray&)>& lecture,
             double& lignes,
             double& malLues,
             bool lister = false)
{
    lignes = 0;
    malLues = 0;
    for (const Banque& b : banques) {
        const QStringList lues = lecture(b.octets);
        for (qsizetype n = 0; n < b.lignes.size(); ++n) {
            bool nonAscii = false;
            for (const QChar c : b.lignes[n])
                nonAscii = nonAscii || c.unicode() >= 0x80;
            if (!nonAscii)
                continue;
            ++lignes;
            if (lues.value(n) != b.lignes[n]) {
                ++malLues;
                if (lister)
                    std::fprintf(stderr, "%s | %s\n", qPrintable(b.lignes[n]), qPrintable(lues.value(n)));
            }
        }
    }
}

void mesurer(benchmark::State& state, const std::vector<Banque>& banques)
{
    for (auto _ : state)
        for (const Banque& b : banques)
            benchmark::DoNotOptimize(TextFile::decodeLines(b.octets));
    double lignes = 0, avant = 0, apres = 0;
    compter(banques, lectureAvant, lignes, avant);
    compter(banques, TextFile::decodeLines, lignes, apres, qEnvironmentVariableIsSet("KX7_LIGNES_MAL_LUES"));
    state.counters["lignes"] = lignes;
    state.counters["avant"] = avant;
    state.counters["apres"] = apres;
    state.counters["avant_pct"] = 100.0 * avant / lignes;
    state.counters["apres_pct"] = 100.0 * apres / lignes;
    // What a save of each bank as it was read gives back: lines whose bytes change.
    double changees = 0;
    for (const Banque& b : banques) {
        const QByteArray ecrit = TextFile::encodeFileLines(TextFile::decodeLines(b.octets), b.octets);
        changees += ecrit == b.octets ? 0 : 1;
    }
    state.counters["banques_reecrites"] = changees;
}

}  // namespace

static void BM_LectureBanquesWindows1252(benchmark::State& state)
{
    mesurer(state, banquesWindows1252(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LectureBanquesWindows1252)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_LectureBanquesMelangees(benchmark::State& state)
{
    mesurer(state, banquesMelangees(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LectureBanquesMelangees)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
