// Lib_Public: the error reporter and the trace log.
// A trace call only formats a line and adds it to a buffer list; the file is touched once per
// batch of about 20 lines (at once after an incident), so tracing stays cheap inside any handler.
// Everything runs on the UI thread; re-entry comes only from the event handling the reporter
// allows and from the reports the trace routines make about themselves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "common/Dossiers.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/TextFile.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/Win1252.h"

namespace Lib_Public {
namespace {

// Failure numbers of the reporter.
constexpr int64_t kBaseObjet = -2147221504LL;
constexpr int32_t kErreurExclue = 402;
constexpr int32_t kErreurDeconnecte = -2147417848;
constexpr int kDescriptionLongue = 100;

// The 20 characters that stand over the time and code columns in the header block.
const QString kPrefixeEntete = QStringLiteral("==:==:==:====:=:=:=:");

// Per-run state of the trace routines.
struct EtatTrace {
    int64_t reference = 0;       // clock of the line that last moved the elapsed reference
    QString jourEntete;          // day of the last header block written
    QString jourPurge;           // day of the last purge of old files
    int32_t lignesRetenues = 0;  // lines kept in FrmSetup.ListeLog after a failed write
    bool ecritureEnCours = false;
    bool fermeture = false;  // the last flush of the run writes despite the shutdown flag
};
EtatTrace g_etat;

bool g_reporterOccupe = false;
std::function<QDateTime()> g_maintenant;
ChoixFichierLogHook g_choixFichierLog;

// VB's Trim: blanks only.
QString sansBlancs(const QString& texte)
{
    int debut = 0;
    int fin = static_cast<int>(texte.size());
    while (debut < fin && texte[debut] == u' ')
        ++debut;
    while (fin > debut && texte[fin - 1] == u' ')
        --fin;
    return texte.mid(debut, fin - debut);
}

QString colonneCode(int16_t code)
{
    if (code < 0)
        return QStringLiteral(" :");
    if (code <= 9)
        return QString::number(code) + QStringLiteral(":");
    return QString(QChar(static_cast<char16_t>(code + 55))) + QStringLiteral(":");
}

QString jour(const QDateTime& instant)
{
    // Asked at every write of the log: the text is kept for the day and the format it was made of.
    static QDate date;
    static QString format;
    static QString texte;
    const QString voulu = PbSFormatDate.isEmpty() ? QStringLiteral("dd/MM/yyyy") : PbSFormatDate;
    if (!instant.isValid() || instant.date() != date || voulu != format) {
        texte = Date2StringEx(instant, voulu);
        date = instant.isValid() ? instant.date() : QDate();
        format = voulu;
    }
    return texte;
}

QString texteTheme()
{
    QString valeur;
    Lib_Systeme::Reg_GetValue(Lib_Systeme::HKEY_CURRENT_USER,
                              QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager"),
                              QStringLiteral("ThemeActive"), valeur);
    return Vb::Val(valeur) == 0 ? QStringLiteral("WinClassic") : QStringLiteral("WinXP");
}

// Old daily logs: "YYYYMMDD.log", nothing else (notes, other programs' logs, folders and links
// named like logs stay).
bool estLogJournalier(const QFileInfo& fichier)
{
    static const QRegularExpression nom(QStringLiteral("^[0-9]{8}\\.log$"));
    return fichier.isFile() && !fichier.isSymLink() && nom.match(fichier.fileName()).hasMatch();
}

void purgerAnciensLogs(GestionErreur& err, const QDateTime& maintenant)
{
    err.Etape(70);
    const QString limite = D2S(maintenant.date().addDays(-45));
    const QString dossier = CheckRep(DossierLog);
    const QFileInfoList fichiers = QDir(dossier).entryInfoList(
        {QStringLiteral("*.log")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name);
    for (const QFileInfo& fichier : fichiers) {
        err.Pas(80, [&] {
            if (!estLogJournalier(fichier))
                return;
            EclateRepFicExt(fichier.fileName());
            if (PbTRepFicExt.Fic < limite)
                Lib_Systeme::File_Delete(dossier + fichier.fileName(),
                                         QStringLiteral("Lib_Public:TraceLogForce"));
        });
    }
}

// A trace entry is one line of the Windows-1252 file. Its text may carry what came from elsewhere: a
// message with line breaks (a box's text), a file name with characters the code page lacks. A run
// of line breaks becomes one blank and other control characters a blank each (a tab stays), so an
// entry never spans lines; a character the code page lacks is written as "<U+XXXX>" instead of a
// "?" that would hide which file a line names ("<" and ">" are in no Windows file name).
QString ligneDuFichier(const QString& sTexte)
{
    const auto simple = [](QChar c) { return (c.unicode() >= 0x20 && c.unicode() < 0x7F) || c == u'\t'; };
    if (std::all_of(sTexte.begin(), sTexte.end(), simple))
        return sTexte;
    QString texte;
    texte.reserve(sTexte.size() + 16);
    bool coupure = false;
    for (qsizetype i = 0; i < sTexte.size(); ++i) {
        const QChar c = sTexte[i];
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            if (!coupure)
                texte += u' ';
            coupure = true;
            continue;
        }
        coupure = false;
        if (simple(c)) {
            texte += c;
            continue;
        }
        if (c.unicode() < 0x20) {
            texte += u' ';
            continue;
        }
        char32_t point = c.unicode();
        if (c.isHighSurrogate() && i + 1 < sTexte.size() && sTexte[i + 1].isLowSurrogate()) {
            point = QChar::surrogateToUcs4(c, sTexte[i + 1]);
            ++i;
        }
        if (Win1252::byteOf(point) >= 0)
            texte += c;
        else
            texte += QStringLiteral("<U+%1>").arg(static_cast<uint>(point), 4, 16, QChar(u'0')).toUpper();
    }
    return texte;
}

bool estTamponSetup(const ListeLignes& lst)
{
    return PbBFrmSetupOuverte && &lst == &TamponLog();
}

// The local time of a trace line. Local time read through Qt checks the system's time zone file at
// each reading, and a start writes thousands of lines; the offset from UTC is read once per second
// of the clock instead. It changes on whole seconds only, so every line gets the offset of its own
// second.
QDateTime maintenantTrace()
{
    if (g_maintenant)
        return g_maintenant();
    static int64_t secondeLue = std::numeric_limits<int64_t>::min();
    static int decalage = 0;
    const int64_t ms = QDateTime::currentMSecsSinceEpoch();
    const int64_t seconde = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (seconde != secondeLue) {
        decalage = QDateTime::fromMSecsSinceEpoch(seconde * 1000, Qt::LocalTime).offsetFromUtc();
        secondeLue = seconde;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, decalage);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The buffers and the host.

namespace {
struct Hebergement {
    ListeLignes logTemp;
    ListeLignes log;
    HoteFenetres hote;
};
Hebergement& hebergement()
{
    static Hebergement h;
    return h;
}
}  // namespace

ListeLignes& TamponLogTemp()
{
    return hebergement().logTemp;
}

ListeLignes& TamponLog()
{
    return hebergement().log;
}

HoteFenetres& Hote()
{
    return hebergement().hote;
}

QString CaptionPrincipale()
{
    return Hote().Caption ? Hote().Caption() : QString();
}

// ---------------------------------------------------------------------------------------------
// Clock of the lines.

QDateTime Maintenant()
{
    return g_maintenant ? g_maintenant() : QDateTime::currentDateTime();
}

int64_t MaintenantMs()
{
    return g_maintenant ? g_maintenant().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void SetMaintenant(std::function<QDateTime()> source)
{
    g_maintenant = std::move(source);
}

void ReinitialiserTraceLog()
{
    g_etat = EtatTrace();
    g_reporterOccupe = false;
}

ChoixFichierLogHook SetChoixFichierLogHook(ChoixFichierLogHook hook)
{
    ChoixFichierLogHook ancien = std::move(g_choixFichierLog);
    g_choixFichierLog = std::move(hook);
    return ancien;
}

// ---------------------------------------------------------------------------------------------
// Error reporter.

void TraiterErreur(int16_t nListe, const QString& sTag)
{
    if (PbBQuitterApplication)
        return;
    if (g_reporterOccupe)
        return;
    g_reporterOccupe = true;
    // The reporter cannot report its own failures: each step that fails is passed over.
    int64_t numero = PbLErrNumber;
    QString description = PbSErrDescription;
    bool objet = false;
    QString texte;
    GestionErreur::Silencieux([&] {
        const int64_t decalage = numero - kBaseObjet;
        if (decalage > 0 && decalage < 65535) {
            objet = true;
            numero = decalage;
        }
    });
    if (numero != 0) {
        GestionErreur::Silencieux([&] {
            if (description.size() > kDescriptionLongue)
                description.replace(QStringLiteral(". "), QStringLiteral("  "));
        });
        GestionErreur::Silencieux([&] {
            texte = QStringLiteral("Err: ") + QString::number(numero) + QStringLiteral(" (") + description +
                    QStringLiteral(")");
            if (!sansBlancs(sTag).isEmpty())
                texte +=
                    QStringLiteral("  Source:") + sTag + QStringLiteral(":") + QString::number(PbLErrLine);
            if (objet && !sansBlancs(PbSErrSource).isEmpty())
                texte += QStringLiteral(" (Source: ") + PbSErrSource + QStringLiteral(")");
            texte.replace(u'\n', u' ');
        });
        GestionErreur::Silencieux(
            [&] { TraceLogEncadre(nListe, -1, -1, texte, QStringLiteral("="), numero != kErreurExclue); });
        if (numero == kErreurDeconnecte) {
            GestionErreur::Silencieux([&] {
                Vb::MsgBox(QStringLiteral("Automation Error !!!\r\n\r\nSub: ") + sTag + QStringLiteral(":") +
                               QString::number(PbLErrLine),
                           Vb::vbCritical | Vb::vbOKOnly, CaptionPrincipale());
            });
        }
    }
    GestionErreur::Silencieux([] { QCoreApplication::processEvents(); });
    g_reporterOccupe = false;
}

// ---------------------------------------------------------------------------------------------
// Trace lines.

void TraceLog(int16_t nListe,
              int16_t nCode1,
              int16_t nCode2,
              const QString& sTexte,
              bool bIncident,
              int16_t nIncident,
              const QString&,
              bool bEcrire,
              const QString&)
{
    GestionErreur err(QStringLiteral("Lib_Public:TraceLog"), nListe);
    if (PbBQuitterApplication && !PbBFrmSetupOuverte)
        return;
    if (sansBlancs(sTexte).isEmpty())
        return;
    const bool incident = bIncident || nIncident >= 0;
    QString ligne;
    const QDateTime instant = maintenantTrace();
    err.Pas(10, [&] {
        if (!instant.isValid()) {
            ligne = Date2StringEx(instant, QStringLiteral("hh:mm:ss")) + QStringLiteral(":") +
                    QStringLiteral("%1").arg(instant.time().msec(), 3, 10, QChar(u'0')) +
                    QStringLiteral(" :");
            return;
        }
        // "hh:mm:ss:zzz :", made directly: thousands of lines are traced at a start.
        const QTime t = instant.time();
        char texte[32];
        std::snprintf(texte, sizeof texte, "%02d:%02d:%02d:%03d :", t.hour(), t.minute(), t.second(),
                      t.msec());
        ligne = QString::fromLatin1(texte);
    });
    err.Pas(20, [&] {
        if (nCode1 == -2 && nCode2 == -2) {
            ligne += QStringLiteral("Debug:");
        } else {
            ligne += nListe < 0 ? QStringLiteral(" :") : QString::number(nListe) + QStringLiteral(":");
            ligne += colonneCode(nCode1) + colonneCode(nCode2);
        }
    });
    err.Pas(30, [&] {
        const int64_t maintenant = Lib_Systeme::CompteurMilliSec();
        if (g_etat.reference <= 0) {
            ligne += QStringLiteral("    :");
            g_etat.reference = maintenant;
            return;
        }
        const int64_t ecart = maintenant - g_etat.reference;
        if (ecart > 9999) {
            ligne += QStringLiteral("xxxx:");
            g_etat.reference = maintenant;
        } else if (ecart <= 20) {
            // A run of quick lines is measured from the line that last moved the reference.
            ligne += QStringLiteral("    :");
        } else {
            ligne += QStringLiteral("%1:").arg(ecart, 4);
            g_etat.reference = maintenant;
        }
    });
    err.Pas(40, [&] {
        ListeLignes& attente = TamponLogTemp();
        if (PbBFrmSetupOuverte) {
            ListeLignes& tampon = TamponLog();
            if (attente.ListCount() > 0) {
                for (const QString& ancienne : attente.lignes())
                    tampon.AddItem(ancienne);
                attente.Clear();
            }
            if (tampon.ListCount() == 0 && !ligne.isEmpty())
                ligne[0] = u'*';
            tampon.AddItem(ligne + sTexte);
        } else {
            if (attente.ListCount() == 0 && !ligne.isEmpty())
                ligne[0] = u'*';
            attente.AddItem(ligne + sTexte);
        }
    });
    if (incident) {
        err.Pas(50, [&] {
            if (!Hote().AjouterIncident)
                return;
            QString texte = sansBlancs(sTexte);
            while (texte.startsWith(u':'))
                texte = sansBlancs(texte.mid(1));
            Hote().AjouterIncident(nListe, Date2StringEx(instant, QStringLiteral("dd/MM")) +
                                               QStringLiteral(" ") + ligne + texte);
        });
        err.Pas(60, [&] {
            if (PbBFrmSetupOuverte && bEcrire)
                TraceLogForce(TamponLog());
        });
    }
    err.Pas(70, [&] {
        if (!PbBFrmSetupOuverte || sansBlancs(DossierLog).isEmpty() || !bEcrire)
            return;
        // Lines kept from a failed write do not count towards the next batch: the write is
        // tried again when 20 new lines have come, not at every line.
        ListeLignes& tampon = TamponLog();
        if (tampon.ListCount() - g_etat.lignesRetenues >= 20)
            TraceLogForce(tampon);
    });
}

void TraceLogPendantFermeture(const QString& sTexte, bool bIncident, int16_t nCode1)
{
    const bool quitter = PbBQuitterApplication;
    PbBQuitterApplication = false;
    TraceLog(-1, nCode1, -1, sTexte, bIncident, -1, QString(), true);
    PbBQuitterApplication = quitter;
}

void TraceLogEncadre(int16_t nListe,
                     int16_t nCode1,
                     int16_t nCode2,
                     const QString& sTexte,
                     const QString& sCar,
                     bool bIncident)
{
    GestionErreur err(QStringLiteral("Lib_Public:TraceLogEncadre"), nListe);
    QString cadre;
    err.Pas(10, [&] {
        if (sCar.isEmpty())
            Err_Raise(5);
        cadre = QString(sTexte.size(), sCar[0]);
        TraceLog(nListe, nCode1, nCode2, cadre, false, -1, QString(), true);
    });
    err.Pas(20, [&] { TraceLog(nListe, nCode1, nCode2, sTexte, bIncident, -1, QString(), true); });
    err.Pas(30, [&] {
        if (sCar.isEmpty())
            Err_Raise(5);
        TraceLog(nListe, nCode1, nCode2, cadre, false, -1, QString(), true);
    });
}

// ---------------------------------------------------------------------------------------------
// The daily file.

QString TexteDureeSysteme(int64_t nMilliSec)
{
    const double secondes = std::round(static_cast<double>(nMilliSec) / 1000.0 * 10000.0) / 10000.0;
    int64_t minutes = static_cast<int64_t>(std::floor(secondes / 60.0));
    const int64_t sec = static_cast<int64_t>(std::nearbyint(secondes)) % 60;
    int64_t heures = 0;
    int64_t jours = 0;
    if (minutes >= 60) {
        heures = minutes / 60;
        minutes %= 60;
        if (heures >= 24) {
            jours = heures / 24;
            heures %= 24;
        }
    }
    QString texte;
    if (jours > 0)
        texte =
            QString::number(jours) + QStringLiteral(" D ") + QString::number(heures) + QStringLiteral(" H ");
    else if (heures > 0)
        texte = QString::number(heures) + QStringLiteral(" H ");
    return texte + QString::number(minutes) + QStringLiteral(" Min ") + QString::number(sec) +
           QStringLiteral(" Sec");
}

QStringList EnteteTraceLog()
{
    const QString cadre = kPrefixeEntete + QString(43, u'=');
    QString dossierProgramme = DossierApplication;
    if (sansBlancs(dossierProgramme).isEmpty())
        dossierProgramme = QCoreApplication::applicationDirPath();
    QStringList lignes;
    lignes << cadre;
    lignes << kPrefixeEntete + QStringLiteral("System started since ") +
                  TexteDureeSysteme(Lib_Systeme::CompteurMilliSec());
    lignes << kPrefixeEntete + QStringLiteral("App.Version: ") + Lib_Systeme::VersionApplication();
    lignes << kPrefixeEntete + QStringLiteral("App.ExeName: ") + CheckRep(dossierProgramme) +
                  QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    lignes << kPrefixeEntete + QStringLiteral("App.ProductName: ") + QCoreApplication::applicationName();
    lignes << kPrefixeEntete + QStringLiteral("Computer.Name: ") + Lib_Systeme::ComputerName();
    lignes << kPrefixeEntete + QStringLiteral("ActiveTheme: ") + texteTheme();
    lignes << kPrefixeEntete + QStringLiteral("Operating System: ") + Lib_Systeme::GetOSDisplayString();
    lignes << cadre;
    return lignes;
}

void TraceLogForce(ListeLignes& lst)
{
    QString nom;
    TraceLogForce(lst, nom);
}

void TraceLogForce(ListeLignes& lst, QString& sNomFichier, bool, int32_t, const QString&)
{
    GestionErreur err(QStringLiteral("Lib_Public:TraceLogForce"));
    if (PbBQuitterApplication && !g_etat.fermeture)
        return;
    // A report made while the file is being written traces into the same buffer: its lines wait
    // for the next write instead of starting one inside this one.
    if (g_etat.ecritureEnCours)
        return;
    g_etat.ecritureEnCours = true;
    try {
        err.Etape(10);
        const QDateTime maintenant = maintenantTrace();
        const QString aujourdhui = jour(maintenant);
        if (lst.ListCount() == 0 && aujourdhui == g_etat.jourEntete) {
            g_etat.ecritureEnCours = false;
            return;
        }
        // Without a log folder the lines wait: a blank folder would put the log wherever the
        // program happens to run.
        if (sansBlancs(DossierLog).isEmpty()) {
            g_etat.ecritureEnCours = false;
            return;
        }
        err.Etape(20);
        if (sansBlancs(sNomFichier).isEmpty())
            sNomFichier = D2S(maintenant);
        err.Etape(30);
        const QString chemin = CheckRep(DossierLog) + sNomFichier + QStringLiteral(".log");
        const bool avecEntete = aujourdhui != g_etat.jourEntete;
        const QStringList lignes = lst.lignes();
        QStringList aEcrire;
        if (avecEntete)
            aEcrire = EnteteTraceLog();
        for (const QString& ligne : lignes)
            aEcrire << ligneDuFichier(ligne);
        err.Etape(40);
        QFile fichier(chemin);
        bool ecrit = false;
        if (fichier.open(QIODevice::WriteOnly | QIODevice::Append)) {
            const QByteArray contenu = TextFile::encodeLines(aEcrire);
            ecrit = fichier.write(contenu) == contenu.size() && fichier.flush();
            fichier.close();
            ecrit = ecrit && fichier.error() == QFileDevice::NoError;
        }
        if (ecrit) {
            err.Etape(50);
            if (avecEntete)
                g_etat.jourEntete = aujourdhui;
            // Lines added while writing (reports about the write itself) stay for the next batch.
            for (int i = 0; i < lignes.size() && lst.ListCount() > 0; ++i)
                lst.RemoveItem(0);
            if (estTamponSetup(lst))
                g_etat.lignesRetenues = 0;
        } else {
            err.Etape(60);
            // The lines stay for the next batch, at most kLignesGardeesMax of them (the oldest go).
            while (lst.ListCount() > kLignesGardeesMax)
                lst.RemoveItem(0);
            if (estTamponSetup(lst))
                g_etat.lignesRetenues = lst.ListCount();
            const QFileInfo dossier(CheckRep(DossierLog));
            const int32_t numero =
                !dossier.isDir() ? 76 : (fichier.error() == QFileDevice::WriteError ? 57 : 75);
            err.Signaler(numero, DescriptionErreurVb(numero) + QStringLiteral(" (Fichier: ") + chemin +
                                     QStringLiteral(": ") + fichier.errorString() + QStringLiteral(")"));
        }
        if (jour(maintenantTrace()) != g_etat.jourPurge) {
            purgerAnciensLogs(err, maintenant);
            g_etat.jourPurge = jour(maintenantTrace());
        }
    } catch (const std::exception& e) {
        g_etat.ecritureEnCours = false;
        err.Signaler(e);
    }
    g_etat.ecritureEnCours = false;
}

void TraceLogFermeture()
{
    g_etat.fermeture = true;
    TraceLogForce(TamponLogTemp());
    if (PbBFrmSetupOuverte)
        TraceLogForce(TamponLog());
    g_etat.fermeture = false;
}

void LectureLog(const QString& sDossier, const QString& sPrefixe)
{
    // Any failure, the dialog's cancel included, ends the viewer without a report.
    try {
        TraceLogForce(TamponLogTemp());
        if (PbBFrmSetupOuverte)
            TraceLogForce(TamponLog());
        const QString dossier = CheckRep(sDossier);
        const QString propose = dossier + sPrefixe + D2S(Maintenant()) + QStringLiteral(".log");
        QString choisi;
        if (g_choixFichierLog) {
            choisi = g_choixFichierLog(dossier, propose);
        } else {
            choisi = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), propose,
                                                  QStringLiteral("Logs (*.log)"));
        }
        if (choisi.isEmpty())
            return;
        // Only a log of the log folder is opened, and only by the desktop's viewer for it.
        const QFileInfo fichier(choisi);
        const QString racine = QFileInfo(dossier).canonicalFilePath();
        const QString cible = fichier.canonicalFilePath();
        if (racine.isEmpty() || cible.isEmpty() || !fichier.isFile())
            return;
        if (!cible.startsWith(racine + QStringLiteral("/")))
            return;
        if (QFileInfo(cible).suffix().compare(QStringLiteral("log"), Qt::CaseInsensitive) != 0)
            return;
        QDesktopServices::openUrl(QUrl::fromLocalFile(cible));
    } catch (...) {
    }
}

}  // namespace Lib_Public
