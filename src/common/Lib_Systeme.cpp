/*
 * Gives the program its Windows-style system services on Linux: clock, machine identity, settings,
 * files, folders, outside programs and Samba shares. Paths are translated to local ones before the
 * disk is touched, and failures come back as the Windows or VB numbers that the traces and message
 * boxes show. Much of the work runs in numbered steps of a GestionErreur, with the result variable
 * set beforehand to the value that means failure. What a run learns or is told (known folders,
 * running processes, replaced paths and hooks) lives in function-local statics. Files, INI writes
 * and share translation all lean on the folder routines, which remember what they have already
 * checked.
 */
#include "common/Lib_Systeme.h"

#include "BuildInfo.h"
#include "common/Dossiers.h"
#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/PathMap.h"
#include "common/TextFile.h"
#include "common/VbMsgBox.h"
#include "platform/player/ChargementFfmpeg.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

// The three key flags hold what TouchesEnfoncees last decoded; they do not follow the keyboard by
// themselves.
bool PbBShift = false;
bool PbBCtrl = false;
bool PbBAlt = false;
// This and PbBTickCount64 keep their start values until GetOSDisplayString has run, since it sets
// them as a side effect.
int32_t PbLVersionOS = 0;
bool PbBTickCount64 = false;
QString PbSVersionFichier;
// FolderSelect leaves here the folder its dialog started from, not the one that was chosen.
QString PbSDossierFolderSelect;

namespace Lib_Systeme {

namespace {

using Lib_Public::GestionErreur;

QString tagDe(const char* procedure)
{
    return QStringLiteral("Lib_Systeme:") + QLatin1String(procedure);
}

void trace(const QString& texte, bool bIncident = false)
{
    // The three -1 leave the list and code columns of the trace line blank. With bIncident the
    // line also goes to the incident list, and the log is written at once if the setup window is
    // open.
    Lib_Public::TraceLog(-1, -1, -1, texte, bIncident);
}

// A path as the file system knows it: Windows-made forms translated, and a name that differs
// only in case from an existing one resolved to it.
QString cheminLocal(const QString& chemin)
{
    return PathMap::toLocal(chemin);
}

// The errno of a failed file operation as the Windows code the traces show.
int32_t codeWindows(int err)
{
    // File_Copy and File_Delete choose their message from this number. For a delete, 2 and 32 stay
    // warnings, while 5 or 1117 falls into the default case and is reported as an incident.
    switch (err) {
        case 0:
            return 0;
        case ENOENT:
            return 2;  // file not found
        case ENOTDIR:
            return 3;  // path not found
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return 5;  // access denied
        case EBUSY:
        case ETXTBSY:
            return 32;  // in use
        case EEXIST:
            return 80;
        case ENOSPC:
        case EDQUOT:
            return 112;  // disk full
        case ENAMETOOLONG:
            return 206;
        default:
            return 1117;  // input/output error
    }
}

// ---- clock

ClockSource& sourceHorloge()
{
    // Kept inside a function so that it is built at first use, whatever the order in which the
    // globals of different files are constructed. The other settings below follow the same
    // pattern.
    static ClockSource source;
    return source;
}

// ---- folders: what the run has learned (exact paths with their final "/")

struct DossiersConnus {
    QSet<QString> verifies;  // levels found or made by VerificationEtCreationRepertoire
    QString dernierVerifie;  // the last folder it went through
    QSet<QString> signales;  // levels it could not make (traced once)
    QSet<QString> trouves;   // folders FolderFound found
};

DossiersConnus& dossiers()
{
    static DossiersConnus d;
    return d;
}

QString avecSlash(const QString& dossier)
{
    // An empty text gives "/", the root of the file system, so a caller has to rule out an empty
    // folder first.
    return dossier.endsWith(u'/') ? dossier : dossier + u'/';
}

bool estDossier(const QString& chemin)
{
    return QFileInfo(chemin).isDir();
}

// Only an absolute local path can be made; an unmapped network path ("//server/...") or a
// drive path left as it was ("C:/...") names nothing on this computer.
bool creable(const QString& niveau)
{
    return niveau.startsWith(u'/') && !niveau.startsWith(QStringLiteral("//"));
}

FolderSelectHook& crochetFolderSelect()
{
    // An empty hook means that FolderSelect shows the real dialog.
    static FolderSelectHook hook;
    return hook;
}

// ---- registry store and shares

QString& dossierRegistre()
{
    // Empty means that FichierRegistre derives the folder from DossierSettings.
    static QString d;
    return d;
}

QString& cheminOsRelease()
{
    // Empty means the system's own /etc/os-release.
    static QString p;
    return p;
}

QString& cheminSmbConf()
{
    // Empty means the standard /etc/samba/smb.conf.
    static QString p;
    return p;
}

// ---- processes

// The processes started and not yet waited to their end. The table is never destroyed: a
// process still running when the program ends keeps running, as it did when started by the
// shell (destroying its QProcess would kill it).
std::map<int32_t, QProcess*>& processus()
{
    static auto* table = new std::map<int32_t, QProcess*>;
    return *table;
}

QString programmeCourant()
{
    return QCoreApplication::applicationFilePath();
}

QString dossierProgramme()
{
    return QCoreApplication::applicationDirPath();
}

// French number text with two decimals, grouped by thousands with a no-break space (Windows-1252
// has it, so the text survives the trace file).
QString nombreFrancais(double valeur)
{
    // QString::number writes a point whatever the user's language, so the whole part can be cut at
    // it; the sign is set aside here and put back at the end.
    const QString brut = QString::number(std::fabs(valeur), 'f', 2);
    const qsizetype point = brut.indexOf(u'.');
    const QString entier = brut.left(point);
    QString groupe;
    // A separator goes in wherever the digits still to come are a multiple of three: in 1234567
    // that is before i = 1 (6 left) and i = 4 (3 left), which gives 1 234 567.
    for (qsizetype i = 0; i < entier.size(); ++i) {
        if (i > 0 && (entier.size() - i) % 3 == 0)
            groupe += QChar(0x00A0);
        groupe += entier[i];
    }
    // The sign is decided on the rounded text: -0.004 becomes "0.00" and must not be shown as
    // "-0,00".
    const bool negatif = valeur < 0 && brut != QStringLiteral("0.00");
    return (negatif ? QStringLiteral("-") : QString()) + groupe + u',' + brut.mid(point + 1);
}

}  // namespace

// =============================================================================================
// Millisecond clock, waits and program dating

int64_t CompteurMilliSec()
{
    // A replaced source takes over completely, so waits, time limits and the elapsed column of the
    // trace all follow it.
    if (const ClockSource& source = sourceHorloge())
        return source();
    timespec ts{};
    // The monotonic clock does not jump when the date is changed, so differences between two
    // readings stay valid. On Linux it counts from the start of the system, time spent suspended
    // left out, which lets the log header show it as the time since the start.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

ClockSource SetClockSource(ClockSource source)
{
    // After the swap the parameter holds the former source, which goes back to the caller so that
    // it can be restored later.
    std::swap(sourceHorloge(), source);
    return source;
}

void WaitOnDuration(int32_t nMs)
{
    GestionErreur err(tagDe("WaitOnDuration"));
    err.Pas(10, [&] {
        const int64_t debut = CompteurMilliSec();
        for (;;) {
            // Tested on each pass because a handler run by processEvents below may ask the program
            // to quit; the wait then ends early.
            if (PbBQuitterApplication)
                return;
            // The comparison is strict: a wait of 0 lasts until the clock has moved by a
            // millisecond, while a negative one ends at once. The absolute value also ends the
            // wait when a replaced clock steps far enough back.
            if (std::llabs(CompteurMilliSec() - debut) > int64_t(nMs))
                return;
            // Handlers run inside this wait, so whatever the caller relies on may have changed
            // when it returns.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            // A short sleep between passes keeps the wait from spinning a core.
            QThread::msleep(1);
        }
    });
}

QString TimingMilliSec()
{
    GestionErreur err(tagDe("TimingMilliSec"));
    QString texte;
    err.Pas(10, [&] { texte = Lib_Public::Maintenant().toString(QStringLiteral("HH:mm:ss:zzz")); });
    return texte;
}

void TouchesEnfoncees(int16_t nShift)
{
    // nShift is a sum of 1 for Shift, 2 for Ctrl and 4 for Alt: 5 means Shift and Alt. The three
    // flags are rewritten together, so a released key is cleared by the next call.
    PbBCtrl = (nShift & 2) != 0;
    PbBAlt = (nShift & 4) != 0;
    PbBShift = (nShift & 1) != 0;
}

QDateTime DateApplication()
{
    // The build stamps the program with the time of its sources; the minute is the finest part the
    // version text keeps, so the seconds are left out as the version numbers did.
    QDateTime date =
        QDateTime::fromString(QStringLiteral(KX7_VERSION_DATETIME), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A stamp that cannot be read gives a fixed date, so the version text becomes "2000.0101.0000"
    // instead of being built from an invalid date.
    if (!date.isValid())
        return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    date.setTime(QTime(date.time().hour(), date.time().minute()));
    return date;
}

QString VersionApplication()
{
    GestionErreur err(tagDe("VersionApplication"));
    QString texte;
    err.Pas(10, [&] {
        const QDateTime d = DateApplication();
        // A build of 7 March 2024 at 09:05 gives "2024.0307.0905". The leading zeros keep the
        // parts at a fixed width, so comparing two versions as text also compares their dates.
        texte = QString::asprintf("%04d.%02d%02d.%02d%02d", d.date().year(), d.date().month(), d.date().day(),
                                  d.time().hour(), d.time().minute());
    });
    return texte;
}

// =============================================================================================
// System identity

QString ComputerName()
{
    GestionErreur err(tagDe("ComputerName"));
    QString nom;
    err.Pas(10, [&] { nom = QSysInfo::machineHostName(); });
    return nom;
}

// Despite the name, the result is an address in text form: the first IPv4 address of an interface
// that is up and is not the loopback. It stays empty when there is none, for example without a
// network.
QString GetHostName()
{
    GestionErreur err(tagDe("GetHostName"));
    QString adresse;
    err.Pas(10, [&] {
        const auto interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& itf : interfaces) {
            const auto drapeaux = itf.flags();
            if (!(drapeaux & QNetworkInterface::IsUp) || (drapeaux & QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry& entree : itf.addressEntries()) {
                const QHostAddress ip = entree.ip();
                if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback())
                    continue;
                adresse = ip.toString();
                // Leaves the whole step, and so both loops, at the first address that fits.
                return;
            }
        }
    });
    return adresse;
}

bool SocketsOuvrir()
{
    // Sockets need no start-up call on Linux, so opening reports success and SocketsFermer has
    // nothing to undo.
    return true;
}

void SocketsFermer() {}

// Besides building the text, this sets PbLVersionOS and PbBTickCount64, so it has to run before
// code that reads them. On a 64-bit machine without a readable release file the text looks like
// "Linux, 64-bit (build 6.1.0)".
QString GetOSDisplayString()
{
    GestionErreur err(tagDe("GetOSDisplayString"));
    QString texte;
    QString nomSysteme;
    utsname u{};
    bool unameLu = false;

    err.Pas(10, [&] {
        const QString chemin =
            cheminOsRelease().isEmpty() ? QStringLiteral("/etc/os-release") : cheminOsRelease();
        QStringList lignes;
        if (!TextFile::readLines(chemin, lignes))
            return;
        QString nom, version;
        for (const QString& ligne : lignes) {
            const qsizetype egal = ligne.indexOf(u'=');
            // Skips lines without "=" and lines with nothing before it. A commented-out setting
            // needs no test of its own, because its key keeps the "#" and matches none of the
            // names below.
            if (egal <= 0)
                continue;
            const QString cle = ligne.left(egal).trimmed();
            QString valeur = ligne.mid(egal + 1).trimmed();
            // The value may stand in single or double quotes, and both ends must carry the same
            // one. The length test keeps a lone quote from counting as both the opening and the
            // closing mark.
            if (valeur.size() >= 2 && (valeur.startsWith(u'"') || valeur.startsWith(u'\'')) &&
                valeur.endsWith(valeur[0]))
                valeur = valeur.mid(1, valeur.size() - 2);
            if (cle == QLatin1String("PRETTY_NAME"))
                nomSysteme = valeur;
            else if (cle == QLatin1String("NAME"))
                nom = valeur;
            else if (cle == QLatin1String("VERSION"))
                version = valeur;
        }
        // PRETTY_NAME wins wherever it stands in the file. Otherwise the name and version are
        // joined, and the trim removes the blank left when one of them is missing.
        if (nomSysteme.isEmpty())
            nomSysteme = (nom + u' ' + version).trimmed();
    });
    err.Pas(20, [&] { unameLu = ::uname(&u) == 0; });
    err.Pas(30, [&] {
        if (nomSysteme.isEmpty())
            nomSysteme = QStringLiteral("Linux");
        texte = nomSysteme;
        const QString machine =
            unameLu ? QString::fromLocal8Bit(u.machine) : QSysInfo::currentCpuArchitecture();
        // The test for "64" comes first, so x86_64 and aarch64 are settled here. Names such as
        // i686 or armv7l then match the 32-bit pattern, and any other machine name is shown as it
        // is.
        if (machine.contains(QLatin1String("64")))
            texte += QStringLiteral(", 64-bit");
        else if (QRegularExpression(QStringLiteral("^(i[3-6]86|x86|arm.*|mips|ppc)$"))
                     .match(machine)
                     .hasMatch())
            texte += QStringLiteral(", 32-bit");
        else if (!machine.isEmpty())
            texte += QStringLiteral(", ") + machine;
        if (unameLu)
            texte += QStringLiteral(" (build ") + QString::fromLocal8Bit(u.release) + u')';
        // The program's clock is 64-bit on every system here, and the newest system the later
        // code knows is the one whose branches fit this platform best.
        PbLVersionOS = 10;
        PbBTickCount64 = true;
    });
    return texte;
}

void SetOsReleasePath(const QString& path)
{
    cheminOsRelease() = path;
}

// =============================================================================================
// INI files and registry store

QString LectureIni(const QString& sFichier,
                   const QString& sSection,
                   const QString& sCle,
                   const QString& sDefaut)
{
    GestionErreur err(tagDe("LectureIni"));
    // A file name that NomFichierCorrect refuses returns this default whole; one that goes through
    // the read below is cut to 254 characters.
    QString valeur = sDefaut;
    err.Pas(10, [&] {
        if (!Lib_Public::NomFichierCorrect(sFichier))
            return;
        // Windows hands back at most 254 characters of a value (and of the default).
        valeur = IniFile::read(cheminLocal(sFichier), sSection, sCle, sDefaut).left(254);
    });
    return valeur;
}

bool EcritureIni(const QString& sFichier,
                 const QString& sSection,
                 const QString& sCle,
                 const QString& sValeur)
{
    // The write is tried up to three times, each time after removing one possible cause of
    // failure: as things stand, after making the folder, and after making the file writable. The
    // result tells whether the last attempt made went through.
    GestionErreur err(tagDe("EcritureIni"));
    bool ecrit = false;
    err.Pas(10, [&] {
        if (sSection.trimmed().isEmpty() || sCle.trimmed().isEmpty())
            return;
        if (!Lib_Public::NomFichierCorrect(sFichier))
            return;
        const QString chemin = cheminLocal(sFichier);
        auto ecrire = [&] {
            return IniFile::write(chemin, sSection, sCle, sValeur) == IniFile::WriteResult::Ok;
        };

        err.Etape(20);
        // The assignment inside the condition is intended: it keeps the outcome for the caller and
        // leaves at the first success.
        if ((ecrit = ecrire()))
            return;
        err.Etape(30);
        const qsizetype slash = chemin.lastIndexOf(u'/');
        // A bare file name has no folder part to make, so the second attempt is skipped for it.
        if (slash >= 0) {
            VerificationEtCreationRepertoire(chemin.left(slash + 1), true);
            if ((ecrit = ecrire()))
                return;
        }
        err.Etape(40);
        File_RemoveFlag(chemin, 1);
        ecrit = ecrire();
    });
    return ecrit;
}

void File_RemoveFlag(const QString& sFichier, int32_t lMasque)
{
    GestionErreur err(tagDe("File_RemoveFlag"));
    err.Pas(10, [&] {
        if (sFichier.trimmed().isEmpty())
            return;
        if (!File_Exist(sFichier, tagDe("File_RemoveFlag"), true)) {
            trace(QStringLiteral("Warning: File_RemoveFlag: File not found: ") + sFichier);
            return;
        }
        err.Etape(20);
        // Of the Windows attributes only read-only (1) exists here: a file without the owner's
        // write permission. The other bits leave the file as it is.
        const QString chemin = cheminLocal(sFichier.trimmed());
        QFile fichier(chemin);
        const QFileDevice::Permissions droits = fichier.permissions();
        // The right is added to those just read, so the rights of the group and of others stay as
        // they were, and a file that is already writable is not touched.
        if ((lMasque & 1) && !(droits & QFileDevice::WriteOwner)) {
            if (!fichier.setPermissions(droits | QFileDevice::WriteOwner))
                err.Signaler(75, QString(), Lib_Public::SourceProgramme());
        }
    });
}

int32_t Reg_GetValue(int32_t hRoot, const QString& sCle, const QString& sNomValeur, QString& sValeur)
{
    // A status of 0 does not prove that the value exists: a missing store or value also returns 0,
    // with sValeur empty. Callers have to look at the text; the log header, for instance, takes an
    // empty answer as the classic theme.
    GestionErreur err(tagDe("Reg_GetValue"));
    int32_t statut = 0;
    sValeur.clear();
    err.Pas(10, [&] {
        if (sCle.isEmpty()) {
            statut = ERROR_BADKEY;
            return;
        }
        QString racine;
        if (hRoot == HKEY_CURRENT_USER)
            racine = QStringLiteral("HKEY_CURRENT_USER");
        else if (hRoot == HKEY_LOCAL_MACHINE)
            racine = QStringLiteral("HKEY_LOCAL_MACHINE");
        else {
            statut = ERROR_INVALID_HANDLE;
            return;
        }
        const QString fichier = FichierRegistre();
        if (fichier.isEmpty() || !QFileInfo(fichier).isFile())
            return;  // no store: every value is missing
        err.Etape(20);
        QString cle = sCle;
        // The sections of the store are written with backslashes, so "Software/X" and "Software\X"
        // reach the same one, such as HKEY_CURRENT_USER\Software\X.
        cle.replace(u'/', u'\\');
        // An empty name asks for the default value of the key, which registry text files write as
        // "@".
        const QString nom = sNomValeur.isEmpty() ? QStringLiteral("@") : sNomValeur;
        const QString brut = IniFile::read(fichier, racine + u'\\' + cle, nom, QString());
        if (brut.isEmpty())
            return;
        err.Etape(30);
        static const QString kDword = QStringLiteral("dword:");
        if (brut.startsWith(kDword, Qt::CaseInsensitive)) {
            bool ok = false;
            // The digits are hexadecimal and the result is shown as a signed 32-bit number:
            // "dword:0000000a" gives "10" and "dword:ffffffff" gives "-1".
            const uint32_t n = brut.mid(kDword.size()).trimmed().toUInt(&ok, 16);
            if (ok)
                sValeur = QString::number(static_cast<int32_t>(n));
            else
                statut = 13;  // invalid data
        } else if (brut.startsWith(QStringLiteral("hex"), Qt::CaseInsensitive) && brut.contains(u':')) {
            statut = 234;  // a binary or multi-text value: not a type the program reads
        } else {
            sValeur = brut;
        }
    });
    return statut;
}

void SetDossierRegistre(const QString& sDossier)
{
    dossierRegistre() = sDossier;
}

QString FichierRegistre()
{
    // A folder given through SetDossierRegistre wins; otherwise the store lies under
    // DossierSettings. With neither set the result is empty, which Reg_GetValue treats as having
    // no store.
    QString dossier = dossierRegistre();
    if (dossier.isEmpty()) {
        if (DossierSettings.isEmpty())
            return {};
        dossier = avecSlash(DossierSettings) + QStringLiteral("KX7_Trelvin/");
    }
    return avecSlash(dossier) + QStringLiteral("KX7_Registry.ini");
}

// =============================================================================================
// Files

namespace {

// One look-up of a path: a regular file of that very name (or a link to one). "*" and "?" are
// ordinary characters of a Linux file name, never a pattern: "???.mp4" is not "ビデオ.mp4". A
// folder, a pipe or a device is no file: every caller means to read, copy, load or delete what it
// finds, and a pipe would block its reader. A final "/" finds nothing.
bool chercher(const QString& chemin)
{
    if (chemin.endsWith(u'/') || chemin.endsWith(u'\\'))
        return false;
    const QString local = cheminLocal(chemin);
    player::lenteurInjectee(local);
    return QFileInfo(local).isFile();
}

bool estFichierGpx(const QString& chemin)
{
    // File_Copy and File_Delete use this to leave out the "not found" warning for such files;
    // their result is still false.
    return chemin.contains(QLatin1String(".gpx"), Qt::CaseInsensitive);
}

}  // namespace

bool File_Exist(const QString& sFichier, const QString& /*sTag*/, bool bNonVide)
{
    GestionErreur err(tagDe("File_Exist"));
    bool existe = false;
    err.Pas(10, [&] {
        const QString garde = sFichier.trimmed();
        if (garde.isEmpty())
            return;
        QString chemin = garde;
        // Blanks before a point are taken out first: "film  .mp4" is tried as "film.mp4". The loop
        // is needed because one replacement removes a single blank before each point.
        if (chemin.contains(u' ')) {
            while (chemin.contains(QLatin1String(" .")))
                chemin.replace(QLatin1String(" ."), QLatin1String("."));
        }
        err.Etape(20);
        auto essai = [&](const QString& p) {
            if (!chercher(p))
                return false;
            // Only a size of exactly 0 refuses the file. A file that exists but cannot be read has
            // size -1 and still counts as existing.
            return !(bNonVide && TailleDuFichier(p) == 0);
        };
        existe = essai(chemin);
        // The name as given is tried second, for a file that really has a blank before its point.
        err.Etape(30);
        if (!existe && chemin != garde)
            existe = essai(garde);
    });
    return existe;
}

int64_t TailleDuFichier(const QString& sFichier)
{
    GestionErreur err(tagDe("TailleDuFichier"));
    // -1 means no readable file, which keeps it apart from an empty file of size 0.
    int64_t taille = -1;
    err.Pas(10, [&] {
        // Only a readable regular file has a size (opening a pipe or a device could block).
        const QString chemin = cheminLocal(sFichier.trimmed());
        player::lenteurInjectee(chemin);
        const QFileInfo info(chemin);
        if (info.isFile() && info.isReadable())
            taille = info.size();
    });
    return taille;
}

bool File_Copy(const QString& sSource, const QString& sCible, int32_t /*lFlags*/, QWidget* /*owner*/)
{
    GestionErreur err(tagDe("File_Copy"));
    bool copie = false;
    err.Pas(10, [&] {
        if (sSource.trimmed().isEmpty()) {
            trace(QStringLiteral("Warning: File_Copy: File name null"));
            return;
        }
        // An empty source is refused like a missing one, so it cannot replace a good target with
        // nothing.
        if (!File_Exist(sSource, tagDe("File_Copy"), true)) {
            if (!estFichierGpx(sSource))
                trace(QStringLiteral("Warning: File_Copy: File not found: ") + sSource);
            return;
        }
        err.Etape(20);
        namespace fs = std::filesystem;
        const QString source = cheminLocal(sSource.trimmed());
        QString cible = cheminLocal(sCible.trimmed());
        // A folder as target receives the file under its own name, as the shell's copy did.
        if (estDossier(cible) || cible.endsWith(u'/'))
            cible = avecSlash(cible) + QFileInfo(source).fileName();
        int32_t code = 0;
        std::error_code ec;
        const fs::path de(QFile::encodeName(source).toStdString());
        const fs::path vers(QFile::encodeName(cible).toStdString());
        // These tests come before anything is written. The comparison looks at the files
        // themselves and not at their names, so a link to the source or another spelling of its
        // path is recognised as the same file.
        if (cible.isEmpty()) {
            code = 3;
        } else if (fs::exists(vers, ec) && fs::equivalent(de, vers, ec)) {
            code = 113;  // the source and the target are the same file
        } else {
            // The shell made the target's folder without asking; the copy goes to a temporary
            // file beside the target first, so a failed copy leaves the old target whole.
            fs::create_directories(vers.parent_path(), ec);
            // A failure to make the folder is dropped on purpose: if the folder is really missing,
            // the copy below fails and gives the error that counts.
            ec.clear();
            // The temporary name lies in the target's own folder, hence normally on the same file
            // system, where the rename replaces the old target in a single step.
            fs::path temp = vers;
            temp += ".kx7copy";
            fs::copy_file(de, temp, fs::copy_options::overwrite_existing, ec);
            if (!ec)
                fs::rename(temp, vers, ec);
            if (ec) {
                // The clean-up has its own error variable, so that it cannot overwrite the one the
                // code is worked out from.
                std::error_code ignore;
                fs::remove(temp, ignore);
                // "No such file" may concern either side. If the source has vanished since the
                // check above the code is 1026; if it is still there, the target's side is at
                // fault and the code is 2.
                code = ec.value() == ENOENT && !fs::exists(de, ignore) ? 1026 : codeWindows(ec.value());
            }
        }
        if (code == 0) {
            copie = true;
            return;
        }
        err.Etape(30);
        QString raison;
        switch (code) {
            case 32:
                raison = QStringLiteral(" |File in use. Source: ");
                break;
            case 1026:
                raison = QStringLiteral(" |Source file missing. Source: ");
                break;
            case 1223:
                raison = QStringLiteral(" |Cancelled. Source: ");
                break;
            default:
                raison = QStringLiteral(" |Source: ");
        }
        trace(QStringLiteral("File_Copy: Err: ") + QString::number(code) + raison + sSource +
                  QStringLiteral("  Target: ") + sCible,
              true);
        err.Etape(40);
        // The free space of the file system that was to receive the copy: the nearest folder of
        // the target that exists (a drive letter means nothing here).
        QString dossier = QFileInfo(cible).absolutePath();
        // Climbs until a folder exists: for "/media/a/b" with only "/media" present it stops at
        // "/media". The test for "/" ends the climb, because the parent of the root is the root
        // itself.
        while (!dossier.isEmpty() && !estDossier(dossier) && dossier != QLatin1String("/"))
            dossier = QFileInfo(dossier).absolutePath();
        trace(QStringLiteral("Free space for ") + dossier + QStringLiteral(": ") +
              LibSize(EspaceLibreDisque(dossier)));
    });
    return copie;
}

bool File_Delete(const QString& sFichier, const QString& sTag, int32_t /*lFlags*/, QWidget* /*owner*/)
{
    // The caller's tag comes first, so a report shows the chain, as in
    // "Lib_Public:TraceLogForce>Lib_Systeme:File_Delete".
    GestionErreur err(sTag + u'>' + tagDe("File_Delete"));
    bool supprime = false;
    err.Pas(10, [&] {
        if (sFichier.trimmed().isEmpty()) {
            trace(QStringLiteral("Warning: File_Delete: File name null"));
            return;
        }
        // Unlike for a copy, an empty file counts as present here, so it can be deleted.
        if (!File_Exist(sFichier, sTag, false)) {
            if (!estFichierGpx(sFichier))
                trace(QStringLiteral("Warning: File_Delete: File not found: ") + sFichier);
            return;
        }
        err.Etape(20);
        // The flags asked for no confirmation, no error window and no recycle bin: the only way
        // a file is deleted here.
        // The one file of that name: "*" and "?" are characters of the name, never a pattern that
        // would take other files with it.
        const QStringList cibles{cheminLocal(sFichier.trimmed())};
        int32_t code = 0;
        for (const QString& cible : cibles) {
            // Files only: a folder is never removed through this service.
            if (QFileInfo(cible).isDir() && !QFileInfo(cible).isSymLink()) {
                code = 5;
                break;
            }
            // For a link, unlink removes the link and leaves the file it points to. errno has to
            // be read straight afterwards, before another call can change it.
            if (::unlink(QFile::encodeName(cible).constData()) != 0) {
                code = codeWindows(errno);
                break;
            }
        }
        if (code == 0) {
            supprime = true;
            return;
        }
        err.Etape(30);
        QString prefixe = QStringLiteral("File_Delete: Warning: ");
        QString raison;
        bool incident = false;
        switch (code) {
            // Possible in spite of the check above, when something else removes the file between
            // the check and the unlink.
            case 2:
                raison = QStringLiteral(" |File not found: ");
                break;
            case 32:
                raison = QStringLiteral(" |File in use: ");
                break;
            case 1026:
                prefixe = QStringLiteral("File_Delete: Err: ");
                raison = QStringLiteral(" |Source file missing: ");
                break;
            case 1223:
                raison = QStringLiteral(" |Cancelled: File: ");
                break;
            default:
                prefixe = QStringLiteral("File_Delete: Err: ");
                raison = QStringLiteral(" |");
                incident = true;
        }
        trace(prefixe + QString::number(code) + raison + sFichier, incident);
    });
    return supprime;
}

double EspaceLibreDisque(const QString& sRacine)
{
    // 0 also stands for a blank path or a file system that cannot be read, so it does not prove
    // that a disk is full.
    double libre = 0;
    GestionErreur::Silencieux([&] {
        if (sRacine.trimmed().isEmpty())
            return;
        const QStorageInfo stockage(cheminLocal(sRacine.trimmed()));
        // bytesAvailable counts what the current user may write, which can be less than the free
        // space when the file system keeps a reserve for the administrator.
        if (stockage.isValid() && stockage.isReady())
            libre = static_cast<double>(stockage.bytesAvailable());
    });
    return libre;
}

// =============================================================================================
// Folders

void VerificationEtCreationRepertoire(const QString& sDossier, bool bTrace)
{
    GestionErreur err(tagDe("VerificationEtCreationRepertoire"));
    err.Pas(10, [&] {
        QString chemin = Lib_Public::NettoieNomDeDossier(PathMap::translate(sDossier.trimmed()));
        if (chemin.trimmed().isEmpty())
            return;
        chemin = avecSlash(Lib_Public::CheckRep(chemin));
        DossiersConnus& d = dossiers();
        // A folder seen once is not looked at again, even if it is removed later in the run;
        // OublierDossiersConnus clears this memory.
        if (d.verifies.contains(chemin) || chemin == d.dernierVerifie)
            return;

        err.Etape(20);
        const bool reseau = chemin.startsWith(QStringLiteral("//"));
        int niveauReseau = 0;
        // Each "/" after the first ends one level: "/a/b/" is examined as "/a/" and then "/a/b/".
        // The final "/" added above is what brings the last level into the walk.
        for (qsizetype i = 1; i < chemin.size(); ++i) {
            if (chemin[i] != u'/')
                continue;
            const QString niveau = chemin.left(i + 1);
            // In "//server/share/" the slash at i = 1 belongs to the prefix and the next one ends
            // the server's name. Both are passed over, and "//server/share/" is the first level
            // examined.
            if (reseau) {
                // "//server/" is the server's name, not a folder.
                if (i == 1 || ++niveauReseau == 1)
                    continue;
            }
            err.Etape(30);
            if (estDossier(niveau)) {
                d.verifies.insert(niveau);
                continue;
            }
            // A Windows-made path may name an existing folder in another case: the walk goes on
            // in that folder rather than making a second one.
            const QString existant = PathMap::resolveCase(niveau);
            // The lengths must be equal because the path is rewritten during the walk: only then
            // does i still stand on the same slash in the new text.
            if (existant != niveau && existant.size() == niveau.size() && estDossier(existant)) {
                chemin = existant + chemin.mid(niveau.size());
                d.verifies.insert(existant);
                continue;
            }
            err.Etape(40);
            if (creable(niveau)) {
                // A second attempt covers a folder made at the same moment by someone else.
                if (QDir().mkdir(niveau) || estDossier(niveau) || QDir().mkdir(niveau) ||
                    estDossier(niveau)) {
                    d.verifies.insert(niveau);
                    continue;
                }
            }
            err.Etape(50);
            // A level already reported is passed without a second trace and the walk goes on below
            // it, whereas a first failure ends the walk.
            if (d.signales.contains(niveau))
                continue;
            if (bTrace)
                trace(QStringLiteral("Folder '") + niveau + QStringLiteral("' not found"));
            d.signales.insert(niveau);
            break;
        }
        // Set after a failed walk too, so asking for the same folder again straight away does not
        // repeat the attempts. A request for another folder in between allows a new try.
        d.dernierVerifie = chemin;
    });
}

bool FolderFound(const QString& sDossier, bool /*bRepair*/)
{
    GestionErreur err(tagDe("FolderFound"));
    bool trouve = false;
    err.Pas(10, [&] {
        if (sDossier.trimmed().isEmpty())
            return;
        const QString chemin = avecSlash(PathMap::translate(sDossier.trimmed()));
        DossiersConnus& d = dossiers();
        // A folder found before, or a folder above one found before, is there.
        for (const QString& connu : std::as_const(d.trouves)) {
            // Both texts end with "/", so the comparison respects whole names: finding "/a/b/"
            // proves "/a/" but says nothing about "/a/bc/".
            if (connu.startsWith(chemin)) {
                trouve = true;
                return;
            }
        }
        err.Etape(20);
        const QString local = PathMap::resolveCase(chemin);
        if (!estDossier(local)) {
            err.Etape(30);
            // A missing folder is made if possible, so a true result may mean that it was created
            // by this very call.
            VerificationEtCreationRepertoire(chemin, true);
            if (!estDossier(PathMap::resolveCase(chemin)))
                return;  // missing: looked for again at the next call
        }
        // The path is kept as it was asked for and not in the spelling found on disk, so that the
        // same request matches next time.
        d.trouves.insert(chemin);
        trouve = true;
    });
    return trouve;
}

QString FolderSelect(QWidget* owner, const QString& sStartPath, const QString& sTitre)
{
    GestionErreur err(tagDe("FolderSelect"));
    // "*" is what the caller receives when the user cancels; any other result is a folder with its
    // final "/".
    QString resultat = QStringLiteral("*");
    err.Pas(10, [&] {
        // The split goes into the global PbTRepFicExt, which other routines overwrite too, so its
        // folder part is read on the very next line.
        Lib_Public::EclateRepFicExt(sStartPath);
        PbSDossierFolderSelect = PathMap::toLocal(PbTRepFicExt.Rep);
        if (PbSDossierFolderSelect.trimmed().isEmpty())
            PbSDossierFolderSelect =
                DossierApplication.isEmpty() ? avecSlash(dossierProgramme()) : DossierApplication;
    });
    err.Pas(20, [&] {
        const QString titre = sTitre.isEmpty() ? QStringLiteral("Sélectionnez un dossier: ") : sTitre;
        QString choisi;
        if (const FolderSelectHook& hook = crochetFolderSelect()) {
            choisi = hook(PbSDossierFolderSelect, titre);
        } else {
            QString depart = PbSDossierFolderSelect;
            // The length test keeps the root "/" whole.
            if (depart.size() > 1 && depart.endsWith(u'/'))
                depart.chop(1);
            choisi = QFileDialog::getExistingDirectory(owner, titre, depart, QFileDialog::ShowDirsOnly);
        }
        if (!choisi.isEmpty())
            resultat = avecSlash(Lib_Public::CheckRep(choisi));
    });
    err.Pas(30, [&] {
        if (resultat != QLatin1String("*") && !FolderFound(resultat))
            VerificationEtCreationRepertoire(resultat, true);
    });
    return resultat;
}

FolderSelectHook SetFolderSelectHook(FolderSelectHook hook)
{
    // The former hook goes back to the caller, who can put it back later.
    std::swap(crochetFolderSelect(), hook);
    return hook;
}

QString GetSpecialFolderLocation(int32_t lFolderId)
{
    GestionErreur err(tagDe("GetSpecialFolderLocation"));
    QString dossier;
    err.Pas(10, [&] {
        // Only 5 and 38 have an answer; any other number gives an empty text.
        if (lFolderId == 5)
            dossier = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        else if (lFolderId == 38)
            dossier = QStringLiteral("/usr/bin");
        while (dossier.size() > 1 && dossier.endsWith(u'/'))
            dossier.chop(1);
    });
    return dossier;
}

QString GetWinDir()
{
    // There is no Windows folder here, so this and GetWinSysDir both answer with the folder of the
    // program.
    return dossierProgramme();
}

QString GetWinSysDir()
{
    return dossierProgramme();
}

void OublierDossiersConnus()
{
    // The lists of levels found, of failures and of folders found go together, so the next request
    // looks at the disk again and may trace a missing folder once more.
    dossiers() = DossiersConnus{};
}

// =============================================================================================
// Formatting and window helpers

QString LibSize(double dTaille)
{
    GestionErreur err(tagDe("LibSize"));
    QString texte;
    err.Pas(10, [&] {
        static const char* const kUnites[] = {" Octets", " Ko", " Mo", " Go", " To",
                                              " Po",     " Eo", " Zo", " Yo"};
        double valeur = dTaille;
        int unite = 0;
        // 1536 is divided once and gives "1,50 Ko", while 1023 stays in "Octets". The limit of 8
        // is the index of the last unit, and a negative value is not divided at all.
        while (valeur >= 1024 && unite < 8) {
            valeur /= 1024;
            ++unite;
        }
        if (valeur >= 1024)
            return;  // 1024^9 and more has no unit
        texte = nombreFrancais(valeur) + QLatin1String(kUnites[unite]);
    });
    return texte;
}

int32_t ConvertTwipsToPixels(int32_t lTwips, int32_t lVertical)
{
    GestionErreur err(tagDe("ConvertTwipsToPixels"));
    int32_t pixels = 0;
    err.Pas(10, [&] {
        // Used when there is no graphical application or no screen to ask.
        double ppp = 96.0;
        if (QGuiApplication::instance()) {
            if (const QScreen* ecran = QGuiApplication::primaryScreen())
                ppp = lVertical != 0 ? ecran->logicalDotsPerInchY() : ecran->logicalDotsPerInchX();
        }
        // An inch has 1440 twips, so at 96 dots per inch 1500 twips give 100 pixels. The result is
        // rounded to the nearest pixel, not cut.
        pixels = static_cast<int32_t>(std::nearbyint(double(lTwips) / 1440.0 * ppp));
    });
    return pixels;
}

QString InputBoxPW(const QString& sPrompt,
                   const QString& sTitre,
                   const QString& sDefaut,
                   int32_t /*x*/,
                   int32_t /*y*/,
                   const QString& /*sHelpFile*/,
                   int32_t /*lContext*/)
{
    GestionErreur err(tagDe("InputBoxPW"));
    QString texte;
    err.Pas(10, [&] { texte = Vb::InputBox(sPrompt, sTitre, sDefaut, true); });
    return texte;
}

// =============================================================================================
// External programs and file versions

namespace {

// A refused opening as the program reports it: the error number for the trace and the French text
// shown to the user.
struct RefusShell {
    int32_t numero;
    QString message;
};

RefusShell refusShell(int32_t resultat)
{
    // Refusals without a plain VB number get this base plus their own code: 31 becomes
    // -2147220425.
    constexpr int32_t kBase = -2147220456;  // &H80040418
    // ouvrir itself returns 2, 3, 5, 11 or 31 for a refusal; the other cases are reached through
    // TexteRefusShell.
    switch (resultat) {
        case 0:
        case 8:
            return {7, QStringLiteral("Dépassement de mémoire")};
        case 2:
            return {53, QStringLiteral("Fichier non trouvé")};
        case 3:
            return {76, QStringLiteral("Chemin d'accès non trouvé")};
        case 5:
        case 26:
            return {75, QStringLiteral("Violation de partage: Erreur d'accès au Dossier/Fichier")};
        case 11:
            return {kBase + resultat, QStringLiteral("Cet exécutable est invalide ou corrompu")};
        case 27:
        case 31:
            return {kBase + resultat,
                    QStringLiteral("Il n'y a aucune application associée à ce type de fichier")};
        case 28:
            return {286, QStringLiteral("Le fichier ne peut être ouvert car le délai d'attente est dépassé. "
                                        "Réessayez plus tard")};
        case 29:
            return {285, QStringLiteral("Le fichier ne peut être ouvert car la transaction DDE a échoué. "
                                        "Réessayez plus tard")};
        case 30:
            return {285, QStringLiteral("Le fichier ne peut être ouvert car l'application est occupée. "
                                        "Réessayez plus tard")};
        case 32:
            return {48, QStringLiteral("Le fichier dll ne peut être trouvé")};
        default:
            return {kBase + resultat,
                    QStringLiteral("Erreur à l'ouverture ou l'impression du fichier sélectionné")};
    }
}

bool estAdresseWeb(const QString& texte)
{
    // "file:" is left out on purpose: ouvrir turns such an address into a path, so it goes through
    // the same checks as any other file.
    static const char* const kSchemas[] = {"http://", "https://", "ftp://", "mailto:"};
    for (const char* schema : kSchemas) {
        if (texte.startsWith(QLatin1String(schema), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Only a real program (an ELF binary) is started; a script or a document with the execution bit
// (every file of a Windows-formatted disk has it) is opened, never run.
bool estProgramme(const QFileInfo& info)
{
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile f(info.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The literal is in two pieces because "E" is a hexadecimal digit and would otherwise be read
    // as part of the \x7f escape. A file shorter than four bytes simply does not match.
    return f.read(4) == QByteArray(
                            "\x7f"
                            "ELF",
                            4);
}

// The shell's answer for opening one file, folder or address: above 32 when done.
int32_t ouvrir(const QString& sOperation,
               const QString& sFichier,
               const QString& sParametres,
               const QString& sDossier)
{
    // Any value above 32 would do: callers only test on which side of 32 the result lies.
    constexpr int32_t kFait = 42;
    const QString operation = sOperation.trimmed().toLower();
    const bool ouvre =
        operation.isEmpty() || operation == QLatin1String("open") || operation == QLatin1String("explore");
    if (!ouvre)
        return 31;  // printing and other verbs have no program here
    // Addresses are settled before the path translation below, which is meant for file names.
    if (estAdresseWeb(sFichier.trimmed()))
        return QDesktopServices::openUrl(QUrl(sFichier.trimmed())) ? kFait : 31;

    QString chemin = sFichier.trimmed();
    if (chemin.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        chemin = QUrl(chemin).toLocalFile();
    if (chemin.isEmpty())
        return 2;
    chemin = cheminLocal(chemin);
    const QFileInfo info(chemin);
    // Tells a missing file in an existing folder (2) from a missing folder (3), so that the user
    // gets the matching message.
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? 2 : 3;
    if (!info.isReadable())
        return 5;
    if (estProgramme(info)) {
        // The text is split without a shell: quotes group words, so -a "b c" gives the two
        // arguments -a and b c, while wildcards and variables stay as they are written.
        const QStringList arguments = QProcess::splitCommand(sParametres);
        const QString dossier = sDossier.trimmed().isEmpty() ? info.absolutePath() : cheminLocal(sDossier);
        // Without a given folder the program starts in its own. It is detached and does not enter
        // the process table, so AttenteFinProcessusExterne cannot wait for it.
        return QProcess::startDetached(info.absoluteFilePath(), arguments, dossier) ? kFait : 11;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? kFait : 31;
}

}  // namespace

QString TexteRefusShell(int32_t lResultat, int32_t* lNumero)
{
    const RefusShell refus = refusShell(lResultat);
    if (lNumero)
        *lNumero = refus.numero;
    return refus.message;
}

int32_t ExecuterProgrammeExterne(QWidget* /*owner*/,
                                 const QString& sOperation,
                                 const QString& sFichier,
                                 const QString& sParametres,
                                 const QString& sDossier,
                                 int32_t /*lShowMode*/)
{
    GestionErreur err(tagDe("ExecuterProgrammeExterne"));
    int32_t resultat = 0;
    // If the step itself fails, the result stays 0 and no message box is shown.
    if (!err.Pas(10, [&] { resultat = ouvrir(sOperation, sFichier, sParametres, sDossier); }))
        return resultat;
    if (resultat > 32)
        return resultat;
    err.Pas(20, [&] {
        const RefusShell refus = refusShell(resultat);
        // The report is made before the box, which holds this call until the user answers.
        err.Signaler(
            refus.numero, refus.message,
            QFileInfo(programmeCourant()).completeBaseName() + QStringLiteral(".ExecuterProgrammeExterne"));
        err.Etape(30);
        const QString titre = PbBFrmMainOuverte ? Lib_Public::CaptionPrincipale() : QString();
        Vb::MsgBox(refus.message + QStringLiteral("\r\n\r\n") + sFichier, Vb::vbCritical + Vb::vbOKOnly,
                   titre);
    });
    return resultat;
}

int32_t LancerProcessusExterne(const QString& sProgramme,
                               const QStringList& arguments,
                               const QString& sDossier)
{
    GestionErreur err(tagDe("LancerProcessusExterne"));
    // 0 tells the caller that nothing was started.
    int32_t pid = 0;
    err.Pas(10, [&] {
        // Until the start has succeeded the object belongs to this function and is destroyed on
        // the way out.
        auto p = std::make_unique<QProcess>();
        p->setProgram(cheminLocal(sProgramme));
        p->setArguments(arguments);
        if (!sDossier.trimmed().isEmpty())
            p->setWorkingDirectory(cheminLocal(sDossier));
        // Nothing here reads what the program prints, so its output is thrown away instead of
        // piling up in this process. A program that reads its input finds the end at once.
        p->setStandardInputFile(QProcess::nullDevice());
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start();
        // Holds the calling thread for up to 10 seconds, without handling events.
        if (!p->waitForStarted(10000))
            return;
        pid = static_cast<int32_t>(p->processId());
        // From here the table owns the process; AttenteFinProcessusExterne removes and deletes it
        // once it has ended.
        processus()[pid] = p.release();
    });
    return pid;
}

int32_t AttenteFinProcessusExterne(int32_t lProcessId, int32_t lLimite)
{
    GestionErreur err(tagDe("AttenteFinProcessusExterne"));
    // Returned for a number that is not in the table, including a process whose end has already
    // been collected by an earlier wait.
    int32_t code = PROCESSUS_INCONNU;
    err.Pas(10, [&] {
        const auto it = processus().find(lProcessId);
        if (it == processus().end())
            return;
        // A handler run during the wait may wait for the same process and see its end first:
        // the process is then gone from the table and this wait learns nothing more of it.
        const QPointer<QProcess> p = it->second;
        const int64_t debut = CompteurMilliSec();
        err.Etape(20);
        while (p && p->state() != QProcess::NotRunning) {
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!p)
                break;
            // Waiting a moment on the process itself is the pause between passes.
            p->waitForFinished(2);
            // The end is tested before the time limit, so a process that finishes just as the
            // limit passes still gives its exit code.
            if (p->state() == QProcess::NotRunning)
                break;
            // A limit of 0 or less means no limit: the wait then lasts until the process ends or
            // the program is quitting.
            if (PbBQuitterApplication ||
                (lLimite > 0 && std::llabs(CompteurMilliSec() - debut) > int64_t(lLimite))) {
                code = STILL_ACTIVE;  // left running, and can be waited for again
                return;
            }
        }
        err.Etape(30);
        if (!p)
            return;
        // A crashed process has no meaningful exit code, so it gets a value of its own.
        code = p->exitStatus() == QProcess::CrashExit ? PROCESSUS_PLANTE : p->exitCode();
        // The entry leaves the table before the object is deleted, so the table keeps no pointer
        // to a dead process.
        processus().erase(lProcessId);
        delete p.data();
    });
    return code;
}

void VersionFichier(const QString& sFichier)
{
    GestionErreur err(tagDe("VersionFichier"));
    // Cleared first, so that the version of a file asked for earlier is not left standing for this
    // one.
    PbSVersionFichier.clear();
    err.Pas(10, [&] {
        // Linux files carry no version resource; only the program knows its own version.
        const QFileInfo info(cheminLocal(sFichier.trimmed()));
        // Resolved paths are compared, so a link to the program is recognised. A missing file has
        // an empty resolved path, which is why its existence is tested first.
        if (info.exists() && info.canonicalFilePath() == QFileInfo(programmeCourant()).canonicalFilePath())
            PbSVersionFichier = VersionApplication();
    });
}

// =============================================================================================
// Network shares

int32_t ListePartagesReseau(std::vector<TypePartage>& partages, const QString& sNomOrdinateur)
{
    partages.clear();
    int32_t compte = 0;
    GestionErreur::Silencieux([&] {
        if (!sNomOrdinateur.isEmpty() && sNomOrdinateur.compare(ComputerName(), Qt::CaseInsensitive) != 0)
            return;  // another computer's shares cannot be listed
        const QString chemin =
            cheminSmbConf().isEmpty() ? QStringLiteral("/etc/samba/smb.conf") : cheminSmbConf();
        QStringList lignes;
        if (!QFileInfo(chemin).isFile() || !TextFile::readLines(chemin, lignes))
            return;
        TypePartage courant;
        bool dansPartage = false;
        bool disponible = true;
        // Closes the section being read and prepares the next. It runs at each section header and
        // once more after the loop, without which the last share of the file would be lost.
        auto terminer = [&] {
            // A share without a fixed folder ("%U" and the like are filled in per user) has no
            // local path for the program.
            if (dansPartage && disponible && !courant.CheminLocal.isEmpty() &&
                !courant.CheminLocal.contains(u'%'))
                partages.push_back(courant);
            courant = TypePartage{};
            dansPartage = false;
            disponible = true;
        };
        QString suite;
        for (QString ligne : lignes) {
            ligne = suite + ligne.trimmed();
            suite.clear();
            // A final backslash joins the next line to this one: "path = /srv/\" followed by
            // "films" is read as "path = /srv/films".
            if (ligne.endsWith(u'\\')) {
                suite = ligne.chopped(1);
                continue;
            }
            if (ligne.isEmpty() || ligne.startsWith(u'#') || ligne.startsWith(u';'))
                continue;
            if (ligne.startsWith(u'[') && ligne.endsWith(u']')) {
                terminer();
                const QString nom = ligne.mid(1, ligne.size() - 2).trimmed();
                // The global section holds settings of the server and is no share, so its lines
                // are skipped below.
                dansPartage = nom.compare(QLatin1String("global"), Qt::CaseInsensitive) != 0;
                courant.Nom = nom;
                if (nom.compare(QLatin1String("printers"), Qt::CaseInsensitive) == 0)
                    courant.Type = 1;
                continue;
            }
            const qsizetype egal = ligne.indexOf(u'=');
            if (egal <= 0 || !dansPartage)
                continue;
            // Case and repeated blanks do not matter in a key: "Print  OK" is read as "print ok".
            const QString cle = ligne.left(egal).simplified().toLower();
            const QString valeur = ligne.mid(egal + 1).trimmed();
            // Anything other than yes, true or 1 counts as no. A share that does not mention
            // "available" is kept, since the flag starts as true.
            const bool oui = valeur.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
                             valeur.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                             valeur == u'1';
            if (cle == QLatin1String("path") || cle == QLatin1String("directory"))
                courant.CheminLocal = valeur;
            else if (cle == QLatin1String("comment"))
                courant.Remarque = valeur;
            else if ((cle == QLatin1String("printable") || cle == QLatin1String("print ok")) && oui)
                courant.Type = 1;
            else if (cle == QLatin1String("available") && !oui)
                disponible = false;
        }
        terminer();
        compte = static_cast<int32_t>(partages.size());
    });
    return compte;
}

int32_t PartageVersDossierLocal(std::vector<TypePartage>& partages, const QString& sNomOrdinateur)
{
    return ListePartagesReseau(partages, sNomOrdinateur);
}

void SetSambaConfigPath(const QString& path)
{
    cheminSmbConf() = path;
}

QString ChangeUNCFolder2LocalFolder(int16_t nListe, const QString& sDossier, const QString& sNomOrdinateur)
{
    GestionErreur err(tagDe("ChangeUNCFolder2LocalFolder"), nListe);
    // The path comes back unchanged unless a share matches and its local folder is there.
    QString resultat = sDossier;
    err.Pas(10, [&] {
        std::vector<TypePartage> partages;
        if (PartageVersDossierLocal(partages, QString()) <= 0)
            return;
        err.Etape(20);
        Lib_Public::TraceLogEncadre(nListe, -1, -1,
                                    QStringLiteral("Shared Paths List |UNC Path to Change: ") + sDossier,
                                    QStringLiteral("="), false);
        // Both "\\host\share\..." and its "/" form name the same share.
        QString chemin = sDossier;
        chemin.replace(u'/', u'\\');
        for (size_t i = 0; i < partages.size(); ++i) {
            const TypePartage& partage = partages[i];
            if (partage.Type != 0)
                continue;
            // With the computer "PC" and a share "Films" in /srv/films, "//PC/Films/a" starts with
            // "\\PC\Films\", the rest is "\a", and the result is "/srv/films/a".
            const QString racine = QStringLiteral("\\\\") + sNomOrdinateur + u'\\' + partage.Nom;
            // The backslash after the name keeps the share "Films" from matching a path in
            // "Films2".
            if (!chemin.startsWith(racine + u'\\', Qt::CaseInsensitive))
                continue;
            err.Etape(30);
            QString local = partage.CheminLocal;
            while (local.size() > 1 && local.endsWith(u'/'))
                local.chop(1);
            QString reste = chemin.mid(racine.size());
            reste.replace(u'\\', u'/');
            // For a share of the whole disk the "/" is dropped: kept, it would give "//a", which
            // the folder routines read as a network path.
            const QString nouveau = (local == QLatin1String("/") ? QString() : local) + reste;
            const QString index = Lib_Public::N2S(double(i), 2, 0, QStringLiteral("0"));
            Lib_Public::TraceLog(nListe, -1, -1, index + QStringLiteral(": UNC: Local Path found: ") + local);
            err.Etape(40);
            // FolderFound also tries to make a missing folder, so a path inside a share can be
            // created here.
            if (FolderFound(nouveau)) {
                Lib_Public::TraceLog(nListe, -1, -1,
                                     index + QStringLiteral(": UNC: Path change from: ") + sDossier +
                                         QStringLiteral(" to: ") + nouveau);
                resultat = nouveau;
            }
            // The first share that matches ends the search, whether or not its folder was found.
            break;
        }
    });
    return resultat;
}

}  // namespace Lib_Systeme
