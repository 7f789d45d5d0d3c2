/*
 * Fills a new or empty folder with a demo radio suite for two stations: INI files, short test
 * tones, Btrieve database files and cart bank files. Creer runs it all, and the order counts:
 * folders first, then model tones made by ffmpeg, then the database, whose title loop links those
 * tones under the titles' codes, and last the bank files, which reuse those codes. A station's
 * inserts go through FichierBTR objects inside one transaction, which a guard aborts when a step
 * fails. A failure travels up as false with a text, and the Suite result is handed over only at
 * the end.
 */
#include "DemoSuite.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTime>

#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/TextFile.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "platform/btrieve/Btrieve.h"

namespace DemoSuite {

namespace {

// Drives the database loop and NbStation in the INI file. The Nom_Station_NN entries and the
// two-letter validity of the categories are written by hand for two stations, so they must follow
// a change here.
constexpr int16_t kNbStations = 2;

// The kinds of titles of the suite: prefix, number of titles, sound folder, category, file type.
struct Genre {
    // Empty for music, and the title loop uses that emptiness as its test for music. Otherwise
    // three letters, which with five digits make an eight-character code.
    QString prefixe;
    int nombre;
    QString section;    // section of the sound folders in KX7_Systeme.ini
    QString dossier;    // sub-folder of Sons/
    // Empty for music, whose titles rotate over categoriesMusique instead.
    QString categorie;  // category code (5 characters)
    QString type;       // file type of file 26 ("wav" or "s48")
};

const QStringList kMots = {QStringLiteral("Lumière"), QStringLiteral("Océan"),    QStringLiteral("Nuit"),
                           QStringLiteral("Été"),     QStringLiteral("Horizon"),  QStringLiteral("Rivière"),
                           QStringLiteral("Étoile"),  QStringLiteral("Matin"),    QStringLiteral("Voyage"),
                           QStringLiteral("Silence"), QStringLiteral("Tempête"),  QStringLiteral("Jardin"),
                           QStringLiteral("Mémoire"), QStringLiteral("Lointain"), QStringLiteral("Danse"),
                           QStringLiteral("Miroir")};

// Eight first parts and eight second parts (kNoms) give 64 different artist names before a number
// has to be added.
const QStringList kPrenoms = {QStringLiteral("Les Ondes"), QStringLiteral("Camille"),
                              QStringLiteral("Orchestre"), QStringLiteral("Duo"),
                              QStringLiteral("Léa"),       QStringLiteral("Trio"),
                              QStringLiteral("Max"),       QStringLiteral("Chœur")};
const QStringList kNoms = {QStringLiteral("Bleues"), QStringLiteral("Martin"), QStringLiteral("du Port"),
                           QStringLiteral("Azur"),   QStringLiteral("Roche"),  QStringLiteral("Vent d'Ouest"),
                           QStringLiteral("Lune"),   QStringLiteral("Sable")};

// Pads with zeros on the left. The minus sign takes one place of the width, so n2s(-1, 10) gives
// "-000000001", ten characters like a positive value.
QString n2s(int64_t valeur, int largeur)
{
    if (valeur < 0)
        return QStringLiteral("-") + QString::number(-valeur).rightJustified(largeur - 1, u'0');
    // A number wider than the field is kept whole, not cut: n2s(123, 2) gives "123". The caller
    // must choose a width that fits.
    return QString::number(valeur).rightJustified(largeur, u'0');
}

// One Btrieve file written through the client: opened on a fresh block, inserts inside one
// transaction, closed by its path.
class FichierBTR {
public:
    // Opens the file at once. The outcome is kept in status_, so the caller must ask ok() before
    // inserting.
    FichierBTR(int16_t nFichier, const QString& sChemin) : fichier_(nFichier), chemin_(sChemin)
    {
        bloc_ = Btrieve::freshPositionBlock();
        QByteArray donnees(LongueurEnregistrementSchema(nFichier), ' ');
        QByteArray cle = QFile::encodeName(sChemin);
        // The zeros end the path for the client and make the buffer longer than the 255 bytes
        // announced in the call, however short the path is.
        cle.append(QByteArray(256, '\0'));
        int32_t longueur = donnees.size();
        status_ =
            BTRCALL(Btrieve::Op::Open, bloc_, Btrieve::bytes(donnees), longueur, Btrieve::bytes(cle), 255, 0);
    }
    ~FichierBTR()
    {
        // A file whose open failed has nothing to close.
        if (status_ != 0)
            return;
        // The path in the key buffer names the file to close, so this call takes a fresh block
        // instead of the one used for the inserts.
        Btrieve::PositionBlock bloc = Btrieve::freshPositionBlock();
        QByteArray donnees(LongueurEnregistrementSchema(fichier_), ' ');
        QByteArray cle = QFile::encodeName(chemin_);
        cle.append(QByteArray(256, '\0'));
        int32_t longueur = donnees.size();
        BTRCALL(Btrieve::Op::Stop, bloc, Btrieve::bytes(donnees), longueur, Btrieve::bytes(cle), 255, 0);
    }
    // Not copyable: two objects for one path would both close it when they are destroyed.
    FichierBTR(const FichierBTR&) = delete;
    FichierBTR& operator=(const FichierBTR&) = delete;

    bool ok() const { return status_ == 0; }
    int16_t status() const { return status_; }

    // Inserts the record; a duplicate of a unique key is skipped (the suite keeps the first).
    int16_t inserer(const EnregistrementBTR& enr)
    {
        QByteArray donnees = enr.Octets();
        QByteArray cle(255, '\0');
        int32_t longueur = donnees.size();
        const int16_t s = BTRCALL(Btrieve::Op::Insert, bloc_, Btrieve::bytes(donnees), longueur,
                                  Btrieve::bytes(cle), 255, 0);
        // Keeps the first real failure and leaves later ones out. Callers can then ignore the
        // return value of each insert and read erreur() once after the whole batch.
        if (s != 0 && s != Btrieve::Status::DuplicateKey && erreur_ == 0)
            erreur_ = s;
        return s;
    }
    int16_t erreur() const { return erreur_; }

private:
    int16_t fichier_;
    QString chemin_;
    Btrieve::PositionBlock bloc_{};
    // Any value but 0 counts as not open.
    int16_t status_ = -1;
    int16_t erreur_ = 0;
};

// One transaction around the inserts of a station: the store then writes them at once.
int16_t transaction(int16_t nOP)
{
    // Begin, end and abort concern the client and not a file, so the call gets a fresh block, zero
    // lengths and a one-byte buffer that merely gives it a valid address. Returns 0 on success.
    Btrieve::PositionBlock bloc = Btrieve::freshPositionBlock();
    QByteArray vide(1, '\0');
    int32_t zero = 0;
    return BTRCALL(nOP, bloc, Btrieve::bytes(vide), zero, Btrieve::bytes(vide), 0, 0);
}

// Runs ffmpeg to its end and blocks meanwhile. The -nostdin option keeps it from reading the
// terminal, and -y lets it overwrite its output without asking a question nobody would answer.
bool executer(const QStringList& arguments, QString* sErreur)
{
    QProcess ffmpeg;
    ffmpeg.setProgram(QStringLiteral("ffmpeg"));
    ffmpeg.setArguments(QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                                    QStringLiteral("-loglevel"), QStringLiteral("error"),
                                    QStringLiteral("-y")} +
                        arguments);
    ffmpeg.start();
    // The wait also fails when ffmpeg could not be started. If the minute runs out, the QProcess
    // destructor kills the process on return.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        // Both texts are joined because a program that never started has written nothing on its
        // error output; the reason is then in errorString().
        if (sErreur)
            *sErreur = QStringLiteral("ffmpeg: ") +
                       QString::fromLocal8Bit(ffmpeg.readAllStandardError()).trimmed() + ffmpeg.errorString();
        return false;
    }
    return true;
}

// A tone as a WAV file (48 kHz, 16 bits, mono) or as the suite's ".s48" (MPEG-1 Layer II, 48 kHz,
// 256 kbit/s: 32 bytes per millisecond).
bool ton(const QString& sFichier, int frequence, double duree, bool s48, QString* sErreur)
{
    // The tone comes from ffmpeg's own sine source, so no input file is needed. The duration is
    // written with three decimals and a point whatever the locale: 2.0 gives "duration=2.000".
    QStringList arguments = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=48000")
                                 .arg(frequence)
                                 .arg(duree, 0, 'f', 3)};
    // Two channels, because MPEG-1 Layer II defines 256 kbit/s for two-channel modes and not for
    // mono. The format is named with -f since ffmpeg cannot deduce it from the ".s48" extension.
    if (s48)
        arguments << QStringLiteral("-ac") << QStringLiteral("2") << QStringLiteral("-c:a")
                  << QStringLiteral("mp2") << QStringLiteral("-b:a") << QStringLiteral("256k")
                  << QStringLiteral("-f") << QStringLiteral("mp2");
    else
        arguments << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-c:a")
                  << QStringLiteral("pcm_s16le") << QStringLiteral("-f") << QStringLiteral("wav");
    arguments << sFichier;
    return executer(arguments, sErreur);
}

// The same sound under another name: a hard link when the file system allows it, a copy otherwise.
bool dupliquer(const QString& sSource, const QString& sCible)
{
    // The target goes first because both link() and QFile::copy refuse a name that already exists.
    QFile::remove(sCible);
    // Linked names share the same bytes, so a program that edits one of these sounds in place
    // changes the other titles made from the same model.
    if (::link(QFile::encodeName(sSource).constData(), QFile::encodeName(sCible).constData()) == 0)
        return true;
    return QFile::copy(sSource, sCible);
}

// Each entry is a section, a key and a value. The first write that fails stops the loop and leaves
// the earlier entries in the file.
bool ecrireIni(const QString& sFichier, const QList<std::array<QString, 3>>& valeurs, QString* sErreur)
{
    // Starts from no file, so that keys of an earlier one cannot survive beside the new values.
    QFile::remove(sFichier);
    for (const auto& v : valeurs) {
        if (IniFile::write(sFichier, v[0], v[1], v[2]) != IniFile::WriteResult::Ok) {
            if (sErreur)
                *sErreur = QStringLiteral("écriture impossible: ") + sFichier;
            return false;
        }
    }
    return true;
}

}  // namespace

// Twelve music titles are enough to reach the special cases of the title loop up to i % 12; the
// unlistable title (i % 13) needs one more.
Options OptionsRapides()
{
    Options o;
    o.nbTitresMusique = 12;
    o.sons = true;
    o.dureeSon = 2.0;
    return o;
}

// Both the opening of the files and the final check of insert errors walk this list. Creer
// dereferences files 20, 21, 22, 26, 29, 31, 32 and 35 by number, so they must stay in it, and a
// new number must be below 71, the size of its array. The static list keeps the returned reference
// valid.
const QList<int16_t>& FichiersOuverts()
{
    static const QList<int16_t> fichiers = {20, 21, 22, 23, 24, 26, 28, 29, 31, 32, 35, 37, 47, 55};
    return fichiers;
}

// Both output pointers may be null. A failure after the first folder is made leaves what was
// written so far, so a new try on that folder is refused as not empty. pSuite is left untouched on
// failure.
bool Creer(const QString& sDossier, const Options& options, Suite* pSuite, QString* sErreur)
{
    Suite suite;
    // Paths are built by joining strings, so each folder kept in the suite ends with a slash.
    const QString racine = QDir(sDossier).absolutePath() + QStringLiteral("/");
    suite.dossier = racine;
    suite.dossierConfig = racine + QStringLiteral("Config/");
    suite.dossierData = racine + QStringLiteral("Data/");
    suite.dossierSons = racine + QStringLiteral("Sons/");
    suite.dossierLocal = racine + QStringLiteral("Local/");
    suite.dossierShared = racine + QStringLiteral("Shared/");
    suite.dossierLog = racine + QStringLiteral("Log/");
    suite.dossierSettings = racine + QStringLiteral("Settings/");
    suite.dossierBanques = suite.dossierLocal + QStringLiteral("KX7_Trelvin/Bank/");
    // Milliseconds are the reference for the database: 2.0 s gives 2000. Fields in whole seconds
    // divide this value and drop the rest, so 2.5 s gives 2500 ms but 2 s.
    suite.dureeSonMs = static_cast<int32_t>(std::lround(options.dureeSon * 1000));

    // Returns false so that a failing step can be written as one return statement.
    auto echec = [&](const QString& texte) {
        if (sErreur)
            *sErreur = texte;
        return false;
    };

    // The suite is made whole in a new or empty folder, never over another one: a suite already
    // there (its database, its banks, files someone put there) stays as it is.
    const QFileInfo place(QDir(sDossier).absolutePath());
    // Both checks come before anything is written. A path that does not exist yet passes them, and
    // mkpath creates it below.
    if (place.exists() && !place.isDir())
        return echec(QStringLiteral("%1 n'est pas un dossier; rien n'a été fait")
                         .arg(QDir::toNativeSeparators(racine)));
    // Hidden and system entries count too, so a folder with nothing but a dot file in it is
    // refused.
    if (place.isDir() &&
        !QDir(racine).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return echec(QStringLiteral("le dossier %1 n'est pas vide; rien n'a été fait (donnez un dossier "
                                    "nouveau ou vide)")
                         .arg(QDir::toNativeSeparators(racine)));

    // Music stays first: the log events and the carts take the first codes of the title list and
    // expect music there. The order also sets the running number that chooses a title's tone.
    const QList<Genre> genres = {
        {QString(), options.nbTitresMusique, QStringLiteral("Dossiers_Sons_Mus"), QStringLiteral("Musique"),
         QString(), QStringLiteral("wav")},
        {QStringLiteral("JIN"), 10, QStringLiteral("Dossiers_Sons_Jin"), QStringLiteral("Jingles"),
         QStringLiteral("JIN"), QStringLiteral("s48")},
        {QStringLiteral("PUB"), 8, QStringLiteral("Dossiers_Sons_Pub"), QStringLiteral("Pub"),
         QStringLiteral("PUB"), QStringLiteral("s48")},
        {QStringLiteral("INF"), 4, QStringLiteral("Dossiers_Sons_Inf"), QStringLiteral("Infos"),
         QStringLiteral("INF"), QStringLiteral("wav")},
        {QStringLiteral("EXT"), 3, QStringLiteral("Dossiers_Sons_Ext"), QStringLiteral("Ext"),
         QStringLiteral("EXT"), QStringLiteral("s48")},
        {QStringLiteral("PRE"), 3, QStringLiteral("Dossiers_Sons_Pre"), QStringLiteral("Pre"),
         QStringLiteral("PRE"), QStringLiteral("s48")},
        {QStringLiteral("LIN"), 4, QStringLiteral("Dossiers_Sons_Lin"), QStringLiteral("Liners"),
         QStringLiteral("LIN"), QStringLiteral("wav")},
        {QStringLiteral("RUB"), 4, QStringLiteral("Dossiers_Sons_Rub"), QStringLiteral("Rubriques"),
         QStringLiteral("RUB"), QStringLiteral("s48")},
    };
    const QStringList categoriesMusique = {QStringLiteral("POP"), QStringLiteral("ROCK"),
                                           QStringLiteral("JAZZ"), QStringLiteral("CLASS")};

    // ---- Folders, marker and INI files --------------------------------------------------------
    for (const QString& d : {suite.dossierConfig, suite.dossierData, suite.dossierLocal, suite.dossierShared,
                             suite.dossierLog, suite.dossierSettings + QStringLiteral("KX7_Ravelon/")})
        if (!QDir().mkpath(d))
            return echec(QStringLiteral("dossier impossible à créer: ") + d);
    // These folders have the same names as the entries written in KX7_Systeme.ini below, since
    // both come from the genres.
    for (const Genre& g : genres)
        if (!QDir().mkpath(suite.dossierSons + g.dossier))
            return echec(QStringLiteral("dossier impossible à créer: ") + suite.dossierSons + g.dossier);
    // The second music folder, given as rank "01" in KX7_Systeme.ini and used by each tenth music
    // title.
    QDir().mkpath(suite.dossierSons + QStringLiteral("Musique_2"));
    if (!TextFile::writeAtomic(racine + QStringLiteral("KX7_Sorrel.exe"),
                               QByteArrayLiteral("Veltaro catalogue marker (demo suite)\r\n")))
        return echec(QStringLiteral("marqueur impossible à écrire"));

    // A local text, so the helpers have somewhere to write their reason even when the caller gave
    // no sErreur.
    QString erreur;
    // The head of the chain: this file in Settings leads to the Config folder, where the system
    // file written next gives the other folders.
    if (!ecrireIni(suite.dossierSettings + QStringLiteral("KX7_Config.ini"),
                   {{QStringLiteral("Site"), QStringLiteral("Dossier_Config_Global"), suite.dossierConfig}},
                   &erreur))
        return echec(erreur);
    QList<std::array<QString, 3>> systeme = {
        {QStringLiteral("Base_01"), QStringLiteral("Dossier_Log"), suite.dossierLog},
        {QStringLiteral("Base_01"), QStringLiteral("Dossier_Local"), suite.dossierLocal},
        {QStringLiteral("Base_01"), QStringLiteral("Dossier_Shared"), suite.dossierShared},
        {QStringLiteral("Base_01"), QStringLiteral("Dossier_Data"), suite.dossierData},
        {QStringLiteral("Base_01"), QStringLiteral("Dossier_Redist"), QString()},
        {QStringLiteral("Base_01"), QStringLiteral("NbStation"), QString::number(kNbStations)},
        {QStringLiteral("Base_01"), QStringLiteral("Nom_Station_01"), QStringLiteral("Radio Démo Nord")},
        {QStringLiteral("Base_01"), QStringLiteral("Nom_Station_02"), QStringLiteral("Radio Démo Sud")},
    };
    // Key "00" is the folder of rank 0, the value setRangDossierSon gives to ordinary titles in
    // file 26.
    for (const Genre& g : genres)
        systeme.append(
            {g.section, QStringLiteral("00"), suite.dossierSons + g.dossier + QStringLiteral("/")});
    systeme.append({QStringLiteral("Dossiers_Sons_Mus"), QStringLiteral("01"),
                    suite.dossierSons + QStringLiteral("Musique_2/")});
    if (!ecrireIni(suite.dossierConfig + QStringLiteral("KX7_Systeme.ini"), systeme, &erreur))
        return echec(erreur);
    // The station folder list of the suite: the music folder of station 1, local paths.
    if (!ecrireIni(suite.dossierConfig + QStringLiteral("QM_SYS.ini"),
                   {{QStringLiteral("UNC_Actif001"), QStringLiteral("000_00"), QStringLiteral("0FF")},
                    {QStringLiteral("Repertoire_Station_001"), QStringLiteral("000_00"),
                     QStringLiteral("O,") + suite.dossierSons + QStringLiteral("Musique/")}},
                   &erreur))
        return echec(erreur);

    // ---- Sounds ----------------------------------------------------------------------------------
    const QString modeles = racine + QStringLiteral("Sons/.modeles/");
    // ffmpeg runs five times in all, however many titles there are; the titles then link to these
    // models. The folder lies under Sons so that models and targets are normally on one file
    // system, which a hard link requires.
    if (options.sons) {
        QDir().mkpath(modeles);
        // Four tones because the title loop picks one with numero % 4; change both together.
        const std::array<int, 4> frequences = {330, 440, 550, 660};
        for (size_t i = 0; i < frequences.size(); ++i)
            if (!ton(modeles + QStringLiteral("ton%1.wav").arg(i), frequences[i], options.dureeSon, false,
                     &erreur))
                return echec(erreur);
        if (!ton(modeles + QStringLiteral("ton.s48"), 880, options.dureeSon, true, &erreur))
            return echec(erreur);
    }

    // ---- Database --------------------------------------------------------------------------------
    Lib_Data_Pervasive_2::InitGeneralData();
    // Asked before any database file is touched, so a client that does not start gives one clear
    // message instead of a status on the first file.
    if (!Btrieve::clientAvailable())
        return echec(QStringLiteral("le client de la base de données ne démarre pas"));

    // Taken once, so the log events of both stations carry the same times.
    const QDateTime maintenant = QDateTime::currentDateTime();
    for (int16_t station = 1; station <= kNbStations; ++station) {
        // Every file a base opens exists, empty or filled; the files the program never creates
        // (all but 37 and 47) must be there for it to open them.
        std::array<std::unique_ptr<FichierBTR>, 71> fichiers;
        for (int16_t f : FichiersOuverts()) {
            // The file name counts stations from 0, the loop from 1.
            const QString chemin =
                suite.dossierData + Lib_Data_Pervasive::NomFichierBTR(f, static_cast<int16_t>(station - 1));
            // A file shared by the stations is created in the first pass and merely opened in the
            // second. The second pass then inserts the same records again, and inserer passes over
            // the duplicates of a unique key.
            if (station == 1 || TableFichiersBTR[static_cast<size_t>(f)].ParStation == QStringLiteral("O")) {
                QFile::remove(chemin);
                // CreationStructureVide gets a path and no file number, so it relies on the
                // structure prepared by this call. Keep the two together.
                Lib_Data_Pervasive::InitStructureFichierBTR(f, true);
                const int16_t s = Lib_Data_Pervasive::CreationStructureVide(chemin);
                if (s != 0)
                    return echec(QStringLiteral("création de %1: statut %2").arg(chemin).arg(s));
            }
            fichiers[static_cast<size_t>(f)] = std::make_unique<FichierBTR>(f, chemin);
            if (!fichiers[static_cast<size_t>(f)]->ok())
                return echec(QStringLiteral("ouverture de %1: statut %2")
                                 .arg(chemin)
                                 .arg(fichiers[static_cast<size_t>(f)]->status()));
        }
        // A failure on the way abandons the transaction, so the client is left without one.
        struct GardeTransaction {
            // If the transaction does not begin, the inserts still run, without one, and neither
            // the end nor the abort is called. The guard is declared after the files, so on an
            // early return it aborts before they are closed.
            bool actif = transaction(Btrieve::Op::BeginTransaction) == 0;
            ~GardeTransaction()
            {
                if (actif)
                    transaction(Btrieve::Op::AbortTransaction);
            }
        } garde;
        auto& f20 = *fichiers[20];
        auto& f21 = *fichiers[21];
        auto& f22 = *fichiers[22];
        auto& f26 = *fichiers[26];
        auto& f29 = *fichiers[29];
        auto& f31 = *fichiers[31];
        auto& f32 = *fichiers[32];
        auto& f35 = *fichiers[35];

        // Artists: display names (one written with a typographic apostrophe, as other programs
        // of the suite write them), a continuation for long names, export names.
        const int nbArtistes = std::max(8, options.nbTitresMusique / 5);
        QStringList artistes;
        // At least eight artists: 12 music titles give 8, 200 give 40.
        for (int a = 1; a <= nbArtistes; ++a) {
            TypeEnrArtiste enr;
            const QString code = QStringLiteral("A") + n2s(a, 4);
            // The first part changes with each artist and the second after eight: 1 is "Camille
            // Bleues", 9 is "Camille Martin".
            QString nom = kPrenoms[a % kPrenoms.size()] + QStringLiteral(" ") +
                          kNoms[(a / kPrenoms.size()) % kNoms.size()];
            // From 65 on the pairs repeat, so the number is added: "Camille Bleues 65".
            if (a > kPrenoms.size() * kNoms.size())
                nom += QStringLiteral(" ") + QString::number(a);
            // Artist 6 exists in each suite because there are at least eight.
            if (a == 6)
                nom = QStringLiteral("L") + QChar(0x2019) + QStringLiteral("Ensemble du Vent d") +
                      QChar(0x2019) + QStringLiteral("Ouest");
            enr.setCode(code);
            // The name fills a field of 30 characters and the next 12 go to the continuation,
            // which stays empty for a shorter name.
            enr.setNom(nom.left(30));
            enr.setNomSuite(nom.mid(30, 12));
            enr.setNomExport(nom.toUpper().left(30));
            f20.inserer(enr);
            artistes << code;
        }
        suite.artistes = artistes;

        // Categories: one per kind of title, active, with its complement (export and stations).
        QStringList categories = categoriesMusique;
        // Four music codes and seven prefixes make eleven categories. Each gets two records in
        // file 21 under the same code, CATEG and CAT_2.
        for (const Genre& g : genres)
            if (!g.categorie.isEmpty())
                categories << g.categorie;
        for (int i = 0; i < categories.size(); ++i) {
            const QString code = categories[i];
            TypeEnrTableCodes categ;
            categ.setType(QStringLiteral("CATEG"));
            categ.setCode(code);
            categ.setLibelle(code == QStringLiteral("JIN")   ? QStringLiteral("Jingles")
                             : code == QStringLiteral("PUB") ? QStringLiteral("Publicités")
                             : code == QStringLiteral("INF") ? QStringLiteral("Informations")
                             : code == QStringLiteral("LIN") ? QStringLiteral("Liners")
                             : code == QStringLiteral("RUB") ? QStringLiteral("Rubriques")
                                                             : QStringLiteral("Musique ") + code.toLower());
            // The first two arguments are the position and the width of a field in the record, so
            // each value must be built to that width.
            categ.setDonnees(622, 1,
                             code == QStringLiteral("CLASS") ? QStringLiteral("N") : QStringLiteral("O"));
            categ.setDonnees(637, 4, n2s(10, 4));
            // Multiplying before dividing keeps the part below a second: 1500 ms gives 15, where
            // dividing first would give 10. With 2000 ms the field holds "00000020".
            categ.setDonnees(641, 8, n2s(10 * suite.dureeSonMs / 1000, 8));
            categ.setDonnees(649, 10, QStringLiteral("Démo"));
            categ.setDonnees(940, 1, QStringLiteral("O"));
            f21.inserer(categ);
            TypeEnrTableCodes cat2;
            cat2.setType(QStringLiteral("CAT_2"));
            cat2.setCode(code);
            cat2.setLibelle(categ.Libelle());
            cat2.setDonnees(651, 1,
                            code == QStringLiteral("PUB") ? QStringLiteral("N") : QStringLiteral(" "));
            cat2.setDonnees(652, 40, categ.Libelle().trimmed().toUpper());
            // JAZZ is valid on station 1 only; the others on both stations.
            cat2.setDonnees(809, 10,
                            code == QStringLiteral("JAZZ") ? QStringLiteral("ON") : QStringLiteral("OO"));
            f21.inserer(cat2);
        }
        // Codes B0001 and B0002, the same values the BANKS keys of file 29 carry for their titles
        // below.
        for (int b = 1; b <= 2; ++b) {
            TypeEnrTableCodes banque;
            banque.setType(QStringLiteral("BANKS"));
            banque.setCode(QStringLiteral("B") + n2s(b, 4));
            banque.setLibelle(b == 1 ? QStringLiteral("Banque du matin") : QStringLiteral("Banque du soir"));
            f21.inserer(banque);
        }

        // Titles of every kind.
        QStringList titres;
        // Runs on across the kinds, unlike i, which starts again at 1 for each kind.
        int numero = 0;
        for (const Genre& g : genres) {
            for (int i = 1; i <= g.nombre; ++i) {
                ++numero;
                // Eight characters in both cases: "00000012" for music, "JIN00003" for a jingle.
                const QString code = g.prefixe.isEmpty() ? n2s(i, 8) : g.prefixe + n2s(i, 5);
                titres << code;
                const bool musique = g.prefixe.isEmpty();
                const QString categorie =
                    musique ? categoriesMusique[i % categoriesMusique.size()] : g.categorie;
                const QString artiste1 = artistes[i % artistes.size()];
                // Each seventh music title has a second artist. With eight artists, title 7 gets
                // A0008 and A0003; the shift of 3 cannot fall on the first artist again, as the
                // list has at least eight.
                const QString artiste2 =
                    (musique && i % 7 == 0) ? artistes[(i + 3) % artistes.size()] : QString();
                // Two words chosen by the title's number: music title 1 becomes "Océan Rivière 1"
                // and jingle 1 "JIN 1 Océan Rivière".
                QString titre =
                    kMots[i % kMots.size()] + QStringLiteral(" ") + kMots[(i / 3 + 5) % kMots.size()];
                if (!musique)
                    titre =
                        g.categorie + QStringLiteral(" ") + QString::number(i) + QStringLiteral(" ") + titre;
                else
                    titre += QStringLiteral(" ") + QString::number(i);
                // Makes a title longer than one field: number 11 has 62 characters.
                if (musique && i % 11 == 0)
                    titre += QStringLiteral(" et la très longue suite du titre qui continue");

                TypeEnrMorceau morceau;
                morceau.setCode(code);
                morceau.setCodeArtiste1(artiste1);
                morceau.setCodeArtiste2(artiste2);
                // The title is split at 40 characters: number 11 gives 40 here and 22 in the
                // continuation.
                morceau.setTitre(titre.left(40));
                morceau.setTitreSuite(titre.mid(40, 40));
                morceau.setCodeCategorie(categorie);
                morceau.setDureeSecondes(suite.dureeSonMs / 1000);
                morceau.setListable(musique && i % 13 == 0 ? QStringLiteral("N") : QStringLiteral("O"));
                morceau.setVersion(musique && i % 4 == 0 ? QStringLiteral("RADIO EDIT") : QString());
                morceau.setTitreExport(musique && i % 5 == 0 ? QStringLiteral("O") : QStringLiteral("N"));
                morceau.setVideo(QStringLiteral("N"));
                // Station validity: most titles on every station, some on one station only, and a
                // few blank codes (read as valid everywhere).
                const QStringList validites = {QStringLiteral("KKKKK"), QStringLiteral("ONNNN"),
                                               QStringLiteral("NONNN"), QStringLiteral("KKKKK"),
                                               QStringLiteral("     ")};
                // The five codes rotate over the music titles: 1 gets "ONNNN", 4 gets blanks and 5
                // starts again with "KKKKK".
                morceau.setStationValidite05(musique ? validites[i % validites.size()]
                                                     : QStringLiteral("KKKKK"));
                f22.inserer(morceau);

                // Where the sound lies and how long it is (EXT and PRE titles have no such record).
                if (g.prefixe != QStringLiteral("EXT") && g.prefixe != QStringLiteral("PRE")) {
                    TypeEnrMagnetophone mag;
                    mag.setCode(code);
                    // Must stay the same test as the one that chooses the folder of the sound file
                    // below, or the record would point to the wrong folder.
                    const bool rang2 = musique && i % 10 == 0;
                    mag.setRangDossierSon(rang2 ? QStringLiteral("1") : QStringLiteral("0"));
                    mag.setDureeMs(suite.dureeSonMs);
                    mag.setTypeFichier(g.type == QStringLiteral("wav") && i % 3 == 0 ? QStringLiteral("W44")
                                                                                     : g.type);
                    f26.inserer(mag);
                }

                // Additional keys: duration and artist indexes, the two banks of the search.
                TypeEnrCleComplementaire duree;
                duree.setTypeCle(QStringLiteral("DUREE"));
                // Zeros on the left make the text order of the keys the order of the durations: 2
                // seconds gives "00002".
                duree.setValeur(n2s(suite.dureeSonMs / 1000, 5));
                duree.setCode(code);
                f29.inserer(duree);
                if (musique) {
                    TypeEnrCleComplementaire artis;
                    artis.setTypeCle(QStringLiteral("ARTIS"));
                    artis.setValeur(artiste1);
                    artis.setCode(code);
                    artis.setTexteCle(titre.left(40));
                    f29.inserer(artis);
                }
                // The first four titles of each kind go into a bank: music into B0001, the other
                // kinds into B0002.
                if (i <= 4) {
                    TypeEnrCleComplementaire banks;
                    banks.setTypeCle(QStringLiteral("BANKS"));
                    banks.setValeur(QStringLiteral("B") + n2s(musique ? 1 : 2, 4));
                    banks.setCode(code);
                    f29.inserer(banks);
                }

                // Cue points.
                const int32_t d = suite.dureeSonMs;
                // Writes one cue point. The sequence sets apart two points of the same type on one
                // title, and the values become ten-character texts, so -1 is stored as
                // "-000000001".
                auto pointeur = [&](const QString& type, int64_t v1, int64_t v2,
                                    const QString& signe = QString(),
                                    const QString& sequence = QStringLiteral("00")) {
                    TypeEnrPointeur p;
                    p.setCode(code);
                    p.setTypePointeur(type);
                    p.setSequence(sequence);
                    p.setValeur1(n2s(v1, 10));
                    p.setValeur2(n2s(v2, 10));
                    p.setSigne(signe);
                    f31.inserer(p);
                };
                if (musique) {
                    if (i % 2 == 0)
                        pointeur(QStringLiteral("0"), 100, 300);
                    // Each third title has -1 and 0 here; the others are placed from the end of
                    // the sound: 2000 ms gives 1400 and 400. The sound must last more than 600 ms
                    // for the position to be positive.
                    pointeur(QStringLiteral("1"), i % 3 == 0 ? -1 : d - 600, i % 3 == 0 ? 0 : 400);
                    // A second point of type "1" on title 1, at half the sound, under sequence
                    // "01" because "00" is taken.
                    if (i == 1)
                        pointeur(QStringLiteral("1"), d / 2, 100, QString(), QStringLiteral("01"));
                    // The half keeps the point inside a short sound: 2000 ms gives 1000, while
                    // 2400 ms and more give 1200.
                    pointeur(QStringLiteral("4"), std::min<int32_t>(1200, d / 2), 0);
                    // Each fourth title has -1; otherwise 300 ms before the end, 1700 for a sound
                    // of 2000 ms.
                    pointeur(QStringLiteral("5"), i % 4 == 0 ? -1 : d - 300, 0);
                    if (i % 5 == 0)
                        pointeur(QStringLiteral("8"), 1250, 0, QStringLiteral("--"));
                    if (i % 6 == 0)
                        pointeur(QStringLiteral("9"), 500, 1000);
                    if (i % 8 == 0)
                        pointeur(QStringLiteral("2"), 400, 800);
                    if (i % 9 == 0)
                        pointeur(QStringLiteral("D"), 250, 0);
                    if (i % 12 == 0)
                        pointeur(QStringLiteral("6"), 80, 0, QStringLiteral("02"));
                } else {
                    // Titles other than music carry just these two points, both at -1.
                    pointeur(QStringLiteral("1"), -1, 0);
                    pointeur(QStringLiteral("5"), -1, 0);
                }

                // Export titles.
                if (morceau.TitreExport() == QStringLiteral("O")) {
                    // The test reads the flag back from the record just built, so files 22 and 32
                    // agree: with 12 music titles, 5 and 10 have a text here.
                    TypeEnrRenseignement r;
                    r.setCode(code);
                    r.setTypeTexte(QStringLiteral("03"));
                    r.setTexteRenseignement(titre.toUpper().left(40));
                    f32.inserer(r);
                }

                // Sound files.
                if (options.sons && station == 1) {
                    // Written in the first pass alone, since the stations share the Sons folder.
                    QString dossier = suite.dossierSons + g.dossier + QStringLiteral("/");
                    if (musique && i % 10 == 0)
                        dossier = suite.dossierSons + QStringLiteral("Musique_2/");
                    const bool s48 = g.type == QStringLiteral("s48");
                    // Music title 1 has numero 1 and gets ton1.wav, 440 Hz; title 4 gets ton0.wav,
                    // 330 Hz. The s48 titles share one tone.
                    const QString modele = s48 ? modeles + QStringLiteral("ton.s48")
                                               : modeles + QStringLiteral("ton%1.wav").arg(numero % 4);
                    if (!dupliquer(modele,
                                   dossier + code + (s48 ? QStringLiteral(".s48") : QStringLiteral(".wav"))))
                        return echec(QStringLiteral("son impossible à écrire: ") + dossier + code);
                }
            }
        }
        suite.titres = titres;

        // A few events of the last minutes: the music log.
        for (int e = 0; e < 5; ++e) {
            // Two minutes apart, from two minutes ago to ten. The date is taken from the moment
            // itself, so events just after midnight fall on the day before where they should.
            const QDateTime moment = maintenant.addSecs(-120 * (e + 1));
            TypeEnrEvenementProgramme ev;
            ev.setTexte(1, 8, moment.date().toString(QStringLiteral("yyyyMMdd")));
            ev.setTexte(9, 2, n2s(moment.time().hour(), 2));
            ev.setTexte(11, 3, QStringLiteral("BL "));
            ev.setTexte(14, 2, n2s(moment.time().minute(), 2));
            ev.setTexte(16, 2, n2s(moment.time().second(), 2));
            ev.setTexte(18, 2, n2s(e, 2));
            ev.setTexte(32, 3, QStringLiteral("Son"));
            // With fewer than five music titles the list goes on with jingles, so each event still
            // has a code.
            ev.setTexte(56, 13, titres.value(e));
            f35.inserer(ev);
        }

        // The sibling cart machine's walls: bank A (0) and bank B (1), a few carts each.
        struct Cart {
            int banque;
            int rang;
            int colonne;
            QString code;
            QString donnees;
        };
        // Data positions count from 1: in " 1 11+0050" loop, hook and link are on and the level is
        // +0050. The code "xxxxxxxx" belongs to no title; that cart's sound is described in
        // KX7_Ravelon_Sons_Exterieurs.ini.
        const QList<Cart> carts = {
            // Data: 2 loop, 4 hook, 5 link, 6 sign and 7-10 level, 31 intro.
            {0, 0, 0, titres.value(0), QStringLiteral(" 1 11+0050")},
            {0, 1, 0, QStringLiteral("JIN00001"), QStringLiteral("   1 -0010")},
            {0, 0, 1, QStringLiteral("xxxxxxxx"), QString(30, u' ') + QStringLiteral("1")},
            {0, 2, 3, titres.value(2), QString()},
            {1, 0, 0, QStringLiteral("PUB00001"), QStringLiteral(" 1")},
            {1, 5, 3, titres.value(3), QStringLiteral("   0")},
        };
        for (const Cart& c : carts) {
            TypeEnrCleComplementaire murab;
            murab.setTypeCle(QStringLiteral("MURAB"));
            // Bank, row and column become letters from A: {1, 5, 3} gives "CTBFD", and {0, 0, 1}
            // gives "CTAAB", the key used in the INI file of outside sounds.
            murab.setValeur(QStringLiteral("CT") + QChar(u'A' + c.banque) + QChar(u'A' + c.rang) +
                            QChar(u'A' + c.colonne));
            murab.setCode(c.code);
            murab.setDonnees(c.donnees);
            f29.inserer(murab);
        }

        if (garde.actif) {
            // Cleared before the call, so the guard does not abort a transaction whose end has
            // already been asked for.
            garde.actif = false;
            if (transaction(Btrieve::Op::EndTransaction) != 0)
                return echec(QStringLiteral("fin de transaction impossible"));
        }
        // The inserts above ignore their return values; this is where the first failure of each
        // file comes to light.
        for (int16_t f : FichiersOuverts())
            if (fichiers[static_cast<size_t>(f)]->erreur() != 0)
                return echec(QStringLiteral("insertion dans le fichier %1: statut %2")
                                 .arg(f)
                                 .arg(fichiers[static_cast<size_t>(f)]->erreur()));
    }

    // ---- The sibling cart machine's files ------------------------------------------------------------
    QString noms;
    // Names share one text in slots of 25 characters filled with stars. One name is empty and one
    // has a star inside, so the text has to be cut by width and not at the stars.
    for (const QString& n :
         {QStringLiteral("Matinale"), QStringLiteral("Drive du soir"), QString(), QStringLiteral("Week*end")})
        noms += Lib_Public::CompleterADroite(n, QStringLiteral("*"), 25);
    if (!ecrireIni(suite.dossierConfig + QStringLiteral("KX7_Ravelon_Serveur.ini"),
                   {{QStringLiteral("Banque"), QStringLiteral("Serie_1"), noms}}, &erreur))
        return echec(erreur);
    // The first EXT title serves as the outside sound of cart CTAAB. The file is there when
    // options.sons is set; the entry is written either way.
    const QString externe = suite.dossierSons + QStringLiteral("Ext/EXT00001.s48");
    if (!ecrireIni(
            suite.dossierSettings + QStringLiteral("KX7_Ravelon/KX7_Ravelon_Sons_Exterieurs.ini"),
            {{QStringLiteral("MURAB"), QStringLiteral("CTAAB"), externe},
             {QStringLiteral("MURAB"), QStringLiteral("CTAAB_Titre"), QStringLiteral("Son extérieur")},
             {QStringLiteral("MURAB"), QStringLiteral("CTAAB_Artiste"), QStringLiteral("Studio démo")}},
            &erreur))
        return echec(erreur);

    // ---- Bank 0 of the cart wall ---------------------------------------------------------------------
    // The bank the program loads at its first start: a few titles of the database on its carts,
    // in the lines the program writes for a database song (its code, "Fin", the five toggles).
    struct CartBanque {
        int index;  // column x 6 + row - 1
        QString code;
    };
    // Rows count from 1 and columns from 0: index 7 is column 1, row 2, and 18 is column 3, row 1.
    const QList<CartBanque> carts0 = {
        {0, n2s(1, 8)},
        {1, n2s(3, 8)},
        {2, n2s(4, 8)},
        {6, QStringLiteral("JIN00001")},
        {7, QStringLiteral("LIN00001")},
        {12, QStringLiteral("JIN00002")},
        {13, QStringLiteral("INF00001")},
        {18, QStringLiteral("RUB00001")},
    };
    QStringList banque;
    for (const CartBanque& c : carts0) {
        // A suite with few music titles lacks some of these codes: with three, cart 2 asks for
        // 00000004 and is left out.
        if (!suite.titres.contains(c.code))
            continue;
        const QString debut = n2s(c.index, 2) + QStringLiteral(":");
        // Seven lines per cart, each starting with its two-digit index: "00:SongId=00000001",
        // "00:Fin=1", then the five toggles at 0.
        banque << debut + QStringLiteral("SongId=") + c.code.leftJustified(8, u' ')
               << debut + QStringLiteral("Fin=1");
        for (const char* bouton : {"BtnLink", "BtnLoop", "BtnHook", "BtnIntro", "BtnPtxOff"})
            banque << debut + QLatin1String(bouton) + QStringLiteral("=0");
    }
    if (!QDir().mkpath(suite.dossierBanques))
        return echec(QStringLiteral("dossier impossible à créer: ") + suite.dossierBanques);
    if (!TextFile::writeLines(suite.dossierBanques + QStringLiteral("Banque_00.txt"), banque, &erreur))
        return echec(QStringLiteral("banque 0 impossible à écrire: ") + erreur);

    // The titles keep their sound: removing one name of a hard-linked file leaves the others, and
    // copies stand on their own.
    if (options.sons)
        QDir(modeles).removeRecursively();
    if (pSuite)
        *pSuite = suite;
    return true;
}

}  // namespace DemoSuite
