/*
 * Gives the program a shared set of helpers for numbered failures, paths, file facts, window
 * handling and saved window positions. A failure is thrown as ErreurVb, caught by the helper's
 * GestionErreur, copied into the PbSErr and PbLErr globals and handed to TraiterErreur, so most
 * helpers report a problem and still return a plain value. Path splitting leaves its result in the
 * global PbTRepFicExt, which the file queries then read back. File dates pass through a one-entry
 * memory that lasts five seconds. Window positions are saved as twips in an INI file under keys
 * that start with the window's object name, and on reading they are corrected and moved onto an
 * available screen.
 */
#include "common/Lib_Public.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QListWidget>
#include <QMimeDatabase>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include "common/Dossiers.h"
#include "common/IniFile.h"
#include "common/Lib_Systeme.h"
#include "common/VbNumber.h"
#include "common/WinColor.h"

bool PbBQuitterApplication = false;
bool PbBFrmMainOuverte = false;
bool PbBFrmSetupOuverte = false;
// The last recorded failure. Each GestionErreur::Enregistrer overwrites all four values together,
// so a handler that needs them must read them before it calls anything that may record a failure
// of its own.
int32_t PbLErrNumber = 0;
QString PbSErrSource;
QString PbSErrDescription;
int32_t PbLErrLine = 0;
// The size found by the last DateModificationFichier call that reached an answer, a second result
// beside the date it returns. An answer from memory sets it again too.
int32_t PbLTailleFichier = 0;
// The parts left by the last EclateRepFicExt call. InformationsFichier, and through it
// DateModificationFichier, splits its own path here, so a caller must copy the parts it wants to
// keep before it asks about a file.
TypeRepFicExt PbTRepFicExt;

namespace Lib_Public {

// ---------------------------------------------------------------------------------------------
// Failures.

ErreurVb::ErreurVb(int32_t number, const QString& description, const QString& source)
    : Number(number),
      Description(description.isEmpty() ? DescriptionErreurVb(number) : description),
      Source(source.isEmpty() ? SourceProgramme() : source),
      what_(Description.toStdString())
{
}

// Never returns. An empty description or source is filled in by the ErreurVb constructor, so
// Err_Raise(53) alone carries "Fichier introuvable" and the program's name.
void Err_Raise(int32_t number, const QString& description, const QString& source)
{
    throw ErreurVb(number, description, source);
}

QString SourceProgramme()
{
    return QStringLiteral("KX7_Trelvin");
}

// The French texts of Visual Basic's run-time errors. A number without a case gets the general
// text for errors defined by the application, so the result is never empty and Enregistrer can
// rely on it when no description is given.
QString DescriptionErreurVb(int32_t number)
{
    switch (number) {
        case 3:
            return QStringLiteral("Return sans GoSub");
        case 5:
            return QStringLiteral("Appel de procédure ou argument incorrect");
        case 6:
            return QStringLiteral("Dépassement de capacité");
        case 7:
            return QStringLiteral("Mémoire insuffisante");
        case 9:
            return QStringLiteral("L'indice n'appartient pas à la sélection");
        case 11:
            return QStringLiteral("Division par zéro");
        case 13:
            return QStringLiteral("Incompatibilité de type");
        case 52:
            return QStringLiteral("Nom ou numéro de fichier incorrect");
        case 53:
            return QStringLiteral("Fichier introuvable");
        case 54:
            return QStringLiteral("Mode d'accès au fichier incorrect");
        case 55:
            return QStringLiteral("Fichier déjà ouvert");
        case 57:
            return QStringLiteral("Erreur d'entrée/sortie de périphérique");
        case 58:
            return QStringLiteral("Ce fichier existe déjà");
        case 61:
            return QStringLiteral("Disque plein");
        case 62:
            return QStringLiteral("L'entrée dépasse la fin de fichier");
        case 67:
            return QStringLiteral("Trop de fichiers");
        case 68:
            return QStringLiteral("Périphérique non disponible");
        case 70:
            return QStringLiteral("Permission refusée");
        case 71:
            return QStringLiteral("Disque non prêt");
        case 75:
            return QStringLiteral("Erreur d'accès au chemin/fichier");
        case 76:
            return QStringLiteral("Chemin d'accès introuvable");
        case 91:
            return QStringLiteral("Variable objet ou variable de bloc With non définie");
        case 94:
            return QStringLiteral("Utilisation incorrecte de Null");
        case 380:
            return QStringLiteral("Valeur de propriété incorrecte");
        case 401:
            return QStringLiteral(
                "Impossible d'afficher une feuille non modale lorsqu'une feuille modale est affichée");
        case 402:
            return QStringLiteral("La feuille modale au premier plan doit d'abord être fermée ou masquée");
        case 429:
            return QStringLiteral("Un composant ActiveX ne peut pas créer d'objet");
        case 438:
            return QStringLiteral("Cet objet ne gère pas cette propriété ou méthode");
        default:
            return QStringLiteral("Erreur définie par l'application ou par l'objet");
    }
}

GestionErreur::GestionErreur(const QString& sTag, int16_t nListe) : tag_(sTag), liste_(nListe) {}

// Turns a C++ exception into a number, a description and a source. An ErreurVb keeps its own three
// values; another exception is numbered by its type, and one that matches no test below stays at
// 5. For example, the std::out_of_range thrown by a vector's at() is recorded as 9, with the
// library's own words as the description.
void GestionErreur::Enregistrer(const std::exception& e)
{
    if (const auto* vb = dynamic_cast<const ErreurVb*>(&e)) {
        Enregistrer(vb->Number, vb->Description, vb->Source);
        return;
    }
    // Failures of the C++ library get the number the run time gave the same kind of failure.
    int32_t number = 5;
    if (dynamic_cast<const std::bad_alloc*>(&e))
        number = 7;
    else if (dynamic_cast<const std::out_of_range*>(&e))
        number = 9;
    else if (dynamic_cast<const std::overflow_error*>(&e) || dynamic_cast<const std::range_error*>(&e))
        number = 6;
    Enregistrer(number, QString::fromLocal8Bit(e.what()), SourceProgramme());
}

// Stores the failure without reporting it. Handlers that treat one number apart call this first,
// test PbLErrNumber, and call Signaler() without arguments only for the others. The line recorded
// is the step this object had reached, not a source line.
void GestionErreur::Enregistrer(int32_t number, const QString& description, const QString& source)
{
    PbLErrNumber = number;
    PbSErrSource = source.isEmpty() ? SourceProgramme() : source;
    PbSErrDescription = description.isEmpty() ? DescriptionErreurVb(number) : description;
    PbLErrLine = ligne_;
}

void GestionErreur::Signaler(const std::exception& e)
{
    Enregistrer(e);
    Signaler();
}

void GestionErreur::Signaler(int32_t number, const QString& description, const QString& source)
{
    Enregistrer(number, description, source);
    Signaler();
}

// Reports what the globals hold at this moment, not an exception passed along. Something must have
// been recorded before, and a text added to PbSErrDescription in between is kept.
void GestionErreur::Signaler()
{
    TraiterErreur(liste_, tag_);
}

}  // namespace Lib_Public

// ---------------------------------------------------------------------------------------------
// Folders, paths and files.

namespace Lib_Public {
namespace {

bool estSeparateur(QChar c)
{
    return c == u'/' || c == u'\\';
}

// A path made on Windows (drive letter or network prefix): there "\" separates and "/" may not
// stand in a name; everywhere else "/" separates and "\" may not stand in a name.
bool cheminWindows(const QString& chemin)
{
    if (chemin.startsWith(QStringLiteral("\\\\")))
        return true;
    // "C:" and "C:\x" count as Windows paths, but "C:/x" and "C:x" do not: they follow the rules
    // of this system, where "/" separates.
    return chemin.size() >= 2 && chemin[0].isLetter() && chemin[1] == u':' &&
           (chemin.size() == 2 || chemin[2] == u'\\');
}

}  // namespace

// Makes a folder ready to have a name appended: "a" becomes "a/", while "a/" and "a\" stay as they
// are. An empty folder stays empty, because adding "/" would turn it into the root of the file
// system.
QString CheckRep(const QString& sDossier)
{
    if (sDossier.isEmpty())
        return QString();
    if (estSeparateur(sDossier.back()))
        return sDossier;
    return sDossier + QStringLiteral("/");
}

// Splits a path into folder (with its final separator), base name and extension (with its dot), so
// that the three joined give the trimmed path again. It walks from the end and only the last dot
// counts: in "/a/b.tar.gz" the dot at 8 gives ".gz", the separator at 2 gives the folder "/a/",
// and the five characters between them give "b.tar".
void EclateRepFicExt(const QString& sChemin)
{
    GestionErreur err(QStringLiteral("Lib_Public:EclateRepFicExt"));
    try {
        err.Etape(10);
        const QString chemin = sChemin.trimmed();
        PbTRepFicExt.Rep = chemin;
        PbTRepFicExt.Fic.clear();
        PbTRepFicExt.Ext.clear();
        if (chemin.isEmpty())
            return;
        err.Etape(20);
        int point = -1;
        for (int i = static_cast<int>(chemin.size()) - 1; i >= 0; --i) {
            // Only the first dot met from the right starts an extension. A dot in a folder name is
            // not reached, since the walk ends at the separator: "dir.d/file" has no extension.
            if (chemin[i] == u'.' && PbTRepFicExt.Ext.isEmpty()) {
                point = i;
                PbTRepFicExt.Ext = chemin.mid(i);
                if (i > 0)
                    continue;
                // A name that is all extension (".log"): no folder, no base name.
                PbTRepFicExt.Rep.clear();
                return;
            }
            // Index 0 ends the walk for a name without a folder. If that character is a separator
            // it belongs to the folder, otherwise the folder is empty and the base name starts at
            // 0. A path that ends in a separator gets an empty base name.
            if (estSeparateur(chemin[i]) || i == 0) {
                const int longueurDossier = estSeparateur(chemin[i]) ? i + 1 : 0;
                PbTRepFicExt.Rep = chemin.left(longueurDossier);
                const int fin = point >= 0 ? point : static_cast<int>(chemin.size());
                PbTRepFicExt.Fic = chemin.mid(longueurDossier, fin - longueurDossier);
                return;
            }
        }
    } catch (const std::exception& e) {
        err.Signaler(e);
    }
}

// Cleans a folder path in steps whose order matters: the later ones tidy the blanks and doubled
// separators that the earlier ones leave. The kind of path is decided once, from the text as
// received, because the replacements could change what it looks like.
QString NettoieNomDeDossier(const QString& sDossier)
{
    GestionErreur err(QStringLiteral("Lib_Public:NettoieNomDeDossier"));
    QString nom = sDossier;
    const bool windows = cheminWindows(sDossier);
    const QChar separateur = windows ? QChar(u'\\') : QChar(u'/');
    err.Pas(10, [&] {
        static const QString interdits = QStringLiteral("*?\"<>|,");
        for (QChar& c : nom) {
            // The separator of the other system is treated as a forbidden character: "/a\b"
            // becomes "/a b", not a folder "b" inside "a".
            if (interdits.contains(c) || (estSeparateur(c) && c != separateur))
                c = u' ';
        }
    });
    err.Pas(20, [&] {
        // Three dots go before two; the other way round, "..." would lose two dots and leave one
        // behind. Dots are removed, not resolved as a parent folder: "/a/../b" becomes "/a//b"
        // here and "/a/b" in step 40, never "/b".
        nom.replace(QStringLiteral("..."), QString());
        nom.replace(QStringLiteral(".."), QString());
        nom.replace(QStringLiteral("%"), QString());
    });
    err.Pas(30, [&] {
        // The drive's colon ("C:") or the "\\" of a network path stays; any other ":" goes.
        const int garde = windows && nom.size() > 2 ? 2 : 0;
        QString reste = nom.mid(garde);
        reste.replace(u':', u' ');
        reste.replace(QStringLiteral("   "), QStringLiteral(" "));
        nom = nom.left(garde) + reste;
    });
    err.Pas(40, [&] {
        const QString blancSeparateur = QStringLiteral(" ") + separateur;
        // One pass removes just the blank next to the separator, so it repeats until none is left:
        // "a  /b" becomes "a /b", then "a/b".
        while (nom.contains(blancSeparateur))
            nom.replace(blancSeparateur, QString(separateur));
        // A ".." taken out of a path of this system leaves "//": one separator is enough. A leading
        // "//" is a network path translated from Windows and stays, so it is never made locally.
        if (!windows) {
            const int garde = nom.startsWith(QStringLiteral("//")) ? 2 : 0;
            QString reste = nom.mid(garde);
            while (reste.contains(QStringLiteral("//")))
                reste.replace(QStringLiteral("//"), QStringLiteral("/"));
            nom = nom.left(garde) + reste;
        }
    });
    // A forbidden character at either end has become a blank by now, as in "photos?", so the trim
    // comes last.
    err.Pas(50, [&] { nom = nom.trimmed(); });
    return nom;
}

// Tests only for these four characters. An empty name passes, and so do "<", ">" and separators,
// which makes this check narrower than the replacements of NettoieNomDeDossier.
bool NomFichierCorrect(const QString& sFichier)
{
    for (const QChar c : sFichier) {
        if (c == u'*' || c == u'?' || c == u'"' || c == u'|')
            return false;
    }
    return true;
}

int16_t CheckFreeFile(const QString&, const QString&, bool)
{
    // Files are objects that close themselves here: no number is ever held, so the lowest free
    // number is always the first.
    return 1;
}

// Day zero of Visual Basic dates, 30 December 1899 at midnight. DateModificationFichier uses it to
// mark a date that was not obtained.
QDateTime DateZero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// Fills infos with what the flags ask for. When the file is found, fields outside the chosen
// branch keep the caller's values, so the caller must preset those it will read. When it is not
// found, infos is reset, Trouve is false and the four dates are the current time, which means a
// date alone does not prove that the file exists.
void InformationsFichier(const QString& sFichier,
                         TypeInfosFichier& infos,
                         bool bDateSeule,
                         bool bTailleEtModification,
                         bool bTailleEtCreation)
{
    GestionErreur err(QStringLiteral("Lib_Public:InformationsFichier"));
    QString complet;
    auto finSub = [&] {
        return QStringLiteral(" |Sub: Lib_Public:InformationsFichier:") + QString::number(err.Ligne());
    };
    try {
        err.Etape(10);
        EclateRepFicExt(sFichier);
        // The path is put together again so that blanks around the base name are dropped: "a/ b
        // .txt" is looked up as "a/b.txt". The cleaned path is also the one named in the traces.
        complet = PbTRepFicExt.Rep + PbTRepFicExt.Fic.trimmed() + PbTRepFicExt.Ext;
        err.Etape(20);
        if (!Lib_Systeme::File_Exist(complet, QStringLiteral("Lib_Public:InformationsFichier"), false)) {
            err.Etape(30);
            const QDateTime maintenant = Maintenant();
            infos = TypeInfosFichier();
            infos.Trouve = false;
            infos.DateModification = maintenant;
            infos.DateCreation = maintenant;
            infos.DateAcces = maintenant;
            infos.DatePriseDeVue = maintenant;
            return;
        }
        err.Etape(40);
        infos.Trouve = true;
        const QFileInfo fichier(complet);
        // Existence is tested again on the QFileInfo that supplies the values: a folder, or a file
        // gone since the first test, raises 53, which the handler below only traces.
        if (!fichier.exists() || !fichier.isFile())
            Err_Raise(53);
        auto taille = [&] {
            // Taille is a signed 32-bit number, so a file of 2147483648 bytes or more raises error
            // 6 instead of storing a wrapped or negative size.
            if (fichier.size() > 2147483647LL)
                Err_Raise(6);
            infos.Taille = static_cast<int32_t>(fichier.size());
        };
        auto date = [](const QDateTime& valeur, QDateTime& champ) {
            // A date the file system does not keep leaves the field as it was.
            if (valeur.isValid())
                champ = valeur;
        };
        err.Etape(50);
        // The first flag that is set wins, in this order: size and creation date, modification
        // date alone, size and modification date. With none set, everything is read, and that is
        // the only branch that gives the access date.
        if (bTailleEtCreation) {
            taille();
            date(fichier.birthTime(), infos.DateCreation);
        } else if (bDateSeule) {
            date(fichier.lastModified(), infos.DateModification);
        } else if (bTailleEtModification) {
            taille();
            date(fichier.lastModified(), infos.DateModification);
        } else {
            infos.Nom = fichier.fileName();
            taille();
            const QMimeType type = QMimeDatabase().mimeTypeForFile(fichier, QMimeDatabase::MatchExtension);
            if (!type.comment().isEmpty())
                infos.TypeFichier = type.comment();
            date(fichier.lastModified(), infos.DateModification);
            date(fichier.birthTime(), infos.DateCreation);
            date(fichier.lastRead(), infos.DateAcces);
            QString attributs;
            // The letters always come in the order R, H, A, and A is added for every file: a
            // hidden file that cannot be written gives "RHA", an ordinary one "A".
            if (!fichier.isWritable())
                attributs += u'R';
            if (fichier.isHidden())
                attributs += u'H';
            attributs += u'A';
            infos.Attributs = attributs;
            if (!fichier.owner().isEmpty())
                infos.Proprietaire = fichier.owner();
        }
        err.Etape(60);
        if (!bDateSeule) {
            taille();
            infos.CheminAbsolu = fichier.absoluteFilePath();
            infos.DossierParent = fichier.absolutePath();
            infos.NomDeBase = fichier.completeBaseName();
            infos.Extension = fichier.suffix();
            // No short names here: the short forms are the names themselves.
            infos.CheminCourt = fichier.absoluteFilePath();
            infos.NomCourt = fichier.fileName();
        }
    } catch (const std::exception& e) {
        // The failure is recorded first, because recording replaces the description and would
        // erase the path added on the next line. For the same reason the report further down is
        // Signaler() without the exception, which would record it again.
        err.Enregistrer(e);
        PbSErrDescription += QStringLiteral(" (Fichier: ") + complet + QStringLiteral(")");
        if (PbLErrNumber == 53) {
            TraceLog(-1, -1, -1, QStringLiteral("Err: File not found: ") + complet + finSub());
            return;
        }
        err.Signaler();
    }
}

namespace {
// One remembered answer of DateModificationFichier. The file and the kind of date form its key,
// and valide separates an empty memory from an answer for an empty file name.
struct MemoireDateModification {
    QString fichier;
    bool acces = false;
    int64_t instant = 0;
    bool valide = false;
    int32_t taille = 0;
    QDateTime dateAcces;
    QDateTime dateModification;
};
// There is room for one answer only: asking about two files in turn replaces it each time, and
// every such call reads the disk.
MemoireDateModification g_memoireDate;
}  // namespace

// Gives the modification or access date of a file and puts its size in PbLTailleFichier. An answer
// less than 5000 ms old is repeated without touching the disk, so a change to the file may go
// unseen for that long unless OublierDateModificationFichier is called. For a missing file the
// answer is the current time, as InformationsFichier sets it, and it is remembered like any other.
QDateTime DateModificationFichier(const QString& sFichier, bool bAcces)
{
    GestionErreur err(QStringLiteral("Lib_Public:DateModificationFichier"));
    QDateTime resultat;
    try {
        err.Etape(10);
        const int64_t maintenant = Lib_Systeme::CompteurMilliSec();
        // The answer is remembered for the file and the kind of date asked together: an access
        // date is never answered with a modification date, nor the reverse.
        if (g_memoireDate.valide && g_memoireDate.fichier == sFichier && g_memoireDate.acces == bAcces &&
            maintenant - g_memoireDate.instant < 5000) {
            // The size is put back as well, since a call about another file may have changed it or
            // a caller may have overwritten it.
            PbLTailleFichier = g_memoireDate.taille;
            return bAcces ? g_memoireDate.dateAcces : g_memoireDate.dateModification;
        }
        err.Etape(20);
        TypeInfosFichier infos;
        // InformationsFichier skips a date the file system does not keep, so these presets are
        // what the caller gets in that case.
        infos.DateModification = DateZero();
        infos.DateCreation = DateZero();
        infos.DateAcces = DateZero();
        infos.DatePriseDeVue = DateZero();
        // The access date is read only when no flag is set, so this call costs a full query; the
        // modification date needs just the shorter one with the size.
        if (bAcces)
            InformationsFichier(sFichier, infos, false, false, false);
        else
            InformationsFichier(sFichier, infos, false, true, false);
        err.Etape(30);
        resultat = bAcces ? infos.DateAcces : infos.DateModification;
        PbLTailleFichier = infos.Taille;
        err.Etape(40);
        g_memoireDate.fichier = sFichier;
        g_memoireDate.acces = bAcces;
        g_memoireDate.instant = maintenant;
        g_memoireDate.valide = true;
        g_memoireDate.taille = infos.Taille;
        g_memoireDate.dateAcces = infos.DateAcces;
        g_memoireDate.dateModification = infos.DateModification;
    } catch (const std::exception& e) {
        err.Signaler(e);
    }
    return resultat;
}

// Empties the memory, so the next DateModificationFichier call reads the disk whatever its age.
void OublierDateModificationFichier()
{
    g_memoireDate = MemoireDateModification();
}

// ---------------------------------------------------------------------------------------------
// Window helpers.

void AfficherAuDessus(QWidget* fenetre, int16_t nActif)
{
    GestionErreur err(QStringLiteral("Lib_Public:AfficherAuDessus"));
    err.Pas(10, [&] {
        // -1 puts the window above the others and 0 takes it back down; any other value is
        // ignored.
        if (!fenetre || (nActif != -1 && nActif != 0))
            return;
        const bool auDessus = nActif == -1;
        // Nothing is done when the window already has the wanted state, which spares a visible
        // window from being hidden and shown again.
        if (fenetre->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == auDessus)
            return;
        // Changing a window's flags hides it: it comes back where it was, at its size.
        const bool visible = fenetre->isVisible();
        const QPoint position = fenetre->pos();
        fenetre->setWindowFlag(Qt::WindowStaysOnTopHint, auDessus);
        fenetre->move(position);
        if (visible)
            fenetre->show();
    });
}

// Sets the tool tip, and with nMain at -1 the hand cursor, on the one control at nIndex or on all
// of them when nIndex is -1. A null control raises 91 and ends the loop: the controls before it
// are already changed, those after it are not.
void SettingsPointer(const QList<QWidget*>& controles, const QString& sToolTip, int16_t nMain, int16_t nIndex)
{
    GestionErreur err(QStringLiteral("Lib_Public:SettingsPointer"));
    auto regler = [&](QWidget* controle) {
        if (!controle)
            Err_Raise(91);
        if (nMain == -1)
            controle->setCursor(Qt::PointingHandCursor);
        controle->setToolTip(sToolTip);
    };
    err.Pas(10, [&] {
        if (nIndex == -1) {
            for (QWidget* controle : controles)
                regler(controle);
            return;
        }
        if (nIndex < 0 || nIndex >= controles.size())
            Err_Raise(9);
        regler(controles[nIndex]);
    });
}

// Selects the first row whose text equals sTexte, or starts with it when bExact is false, and
// returns that row. Without a match it returns -1 and leaves the selection alone. Any widget other
// than a combo box or a QListWidget raises error 5.
int32_t SelectItem(QWidget* controle, const QString& sTexte, bool bExact)
{
    GestionErreur err(QStringLiteral("Lib_Public:SelectItem"));
    int32_t resultat = -1;
    try {
        err.Etape(10);
        auto* combo = qobject_cast<QComboBox*>(controle);
        auto* liste = qobject_cast<QListWidget*>(controle);
        if (!combo && !liste)
            Err_Raise(5);
        err.Etape(20);
        // An empty text is a question, not a search: it gives the current row. Searched as a
        // prefix, it would match the first row and move the selection there.
        if (sTexte.isEmpty())
            return combo ? combo->currentIndex() : liste->currentRow();
        err.Etape(30);
        if (combo) {
            // Both Qt flags ignore case unless told otherwise, which matches the comparisons made
            // by hand for the list below.
            resultat = combo->findText(sTexte, bExact ? Qt::MatchFixedString : Qt::MatchStartsWith);
        } else {
            for (int i = 0; i < liste->count(); ++i) {
                const QString texte = liste->item(i)->text();
                if (bExact ? texte.compare(sTexte, Qt::CaseInsensitive) == 0
                           : texte.startsWith(sTexte, Qt::CaseInsensitive)) {
                    resultat = i;
                    break;
                }
            }
        }
        err.Etape(40);
        if (resultat >= 0) {
            if (combo)
                combo->setCurrentIndex(resultat);
            else
                liste->setCurrentRow(resultat);
        }
    } catch (const std::exception& e) {
        err.Signaler(e);
    }
    return resultat;
}

namespace {
// Whether the program's hourglass is on. Qt stacks override cursors and wants one restore for each
// set; this flag keeps the depth at one, so three SablierOn calls are undone by a single
// SablierOff.
bool g_sablier = false;
}

void SablierOn(QWidget*)
{
    GestionErreur err(QStringLiteral("Lib_Public:SablierOn"));
    err.Pas(10, [&] {
        // One hourglass for the whole program, however many times it is asked for.
        if (!g_sablier)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        g_sablier = true;
    });
    // Lets the new cursor appear before the long work starts. Other waiting events are handled
    // here too, so slots may run before SablierOn returns, and the caller's data must already be
    // consistent.
    err.Pas(20, [&] { QCoreApplication::processEvents(); });
}

void SablierOff(QWidget*)
{
    GestionErreur err(QStringLiteral("Lib_Public:SablierOff"));
    err.Pas(10, [&] {
        if (g_sablier)
            QApplication::restoreOverrideCursor();
        g_sablier = false;
    });
}

// Opens the message window when nOuvrir is -1 and closes it for any other value. The window is
// reached only through the functions of Hote(), and while no state function is set both directions
// do nothing.
void AfficherFrmMsg(int16_t nOuvrir, const QString& sTag)
{
    const QString tag = sTag + QStringLiteral(":Lib_Public:AfficherFrmMsg");
    GestionErreur err(tag);
    try {
        if (nOuvrir == -1) {
            err.Etape(10);
            const HoteFenetres& hote = Hote();
            // Loads only from state 0, so a second request to open while the window is already
            // loaded has no effect.
            if (!hote.EtatFrmMsg || hote.EtatFrmMsg() != 0)
                return;
            hote.ChargerFrmMsg();
            err.Etape(20);
            // The test comes after the load on purpose: with a modal window up, error 401 leaves
            // the message window loaded but not shown, and the handler below traces that instead
            // of reporting it.
            if (QApplication::activeModalWidget())
                Err_Raise(401);
            hote.MontrerFrmMsg();
            err.Etape(30);
            QCoreApplication::processEvents();
        } else {
            err.Etape(40);
            if (Hote().EtatFrmMsg && Hote().EtatFrmMsg() == -1)
                Hote().DechargerFrmMsg();
        }
    } catch (const std::exception& e) {
        err.Enregistrer(e);
        if (PbLErrNumber == 401) {
            // A modal window is up: the splash window stays loaded and hidden until it is closed.
            TraceLog(
                -1, -1, -1,
                QStringLiteral("Err: 401: Impossible d'afficher une feuille non modale lorsqu'une feuille "
                               "modale est affichée |Sub: ") +
                    tag,
                false, -1, QString(), true);
            return;
        }
        err.Signaler();
    }
}

// ---------------------------------------------------------------------------------------------
// Saved window positions.

namespace {
const QString kSectionPositions = QStringLiteral("FrmPos");

double lireNombre(const QString& fichier, const QString& cle, const QString& defaut)
{
    return Vb::Val(Lib_Systeme::LectureIni(fichier, kSectionPositions, cle, defaut));
}

bool estRedimensionnable(const QWidget* fenetre)
{
    // 2 and 5 are the two sizable border styles of Visual Basic. Only windows with one of them
    // have their width and height saved and restored.
    const int16_t style = BorderStyle(fenetre);
    return style == 2 || style == 5;
}
}  // namespace

QString FichierPositions()
{
    return CheckRep(DossierSettings) + QStringLiteral("KX7_Trelvin/KX7_Trelvin_Positions.ini");
}

// Finds the border style from the dynamic property first, then the table of known window names,
// then the size limits. In that last case a window with a fixed size has equal minimum and maximum
// sizes and gives 1; any other gives 2. A null window gives 1.
int16_t BorderStyle(const QWidget* fenetre)
{
    if (!fenetre)
        return 1;
    const QVariant propriete = fenetre->property("BorderStyle");
    if (propriete.isValid())
        return static_cast<int16_t>(propriete.toInt());
    static const QHash<QString, int16_t> connues = {
        {QStringLiteral("Frm_Main"), 1},           {QStringLiteral("FrmSetup"), 1},
        {QStringLiteral("FrmRecherche"), 2},       {QStringLiteral("Frm_Main_Editor"), 2},
        {QStringLiteral("Frm_MainVideo"), 1},      {QStringLiteral("FrmVideoMixer"), 2},
        {QStringLiteral("FrmWebRadios"), 1},       {QStringLiteral("FrmListeDiffusion"), 1},
        {QStringLiteral("FrmCommandesReseau"), 1}, {QStringLiteral("FrmCommandesReseauSetup"), 3},
    };
    const auto connue = connues.find(fenetre->objectName());
    if (connue != connues.end())
        return connue.value();
    return fenetre->minimumSize() != fenetre->maximumSize() ? int16_t(2) : int16_t(1);
}

// Saves the state, the place and, for a sizable window, the size, under keys such as
// FrmSetup_Left. PositionFeuille reads the same keys, so suffixes and units must change in both. A
// minimised window saves nothing and keeps what was stored before.
void PositionFeuilleSauvegarde(QWidget* fenetre)
{
    GestionErreur err(QStringLiteral("Lib_Public:PositionFeuilleSauvegarde"));
    if (!fenetre) {
        err.Signaler(91);
        return;
    }
    const QString nom = fenetre->objectName();
    // Keys without the window's name would belong to no window (and to every unnamed one).
    if (nom.isEmpty()) {
        err.Signaler(5);
        return;
    }
    if (fenetre->isMinimized())
        return;
    const QString fichier = FichierPositions();
    const bool maximisee = fenetre->isMaximized();
    // A maximised window keeps the place it goes back to when restored.
    const QRect normale = maximisee ? fenetre->normalGeometry() : QRect(fenetre->pos(), fenetre->size());
    // The first key that cannot be written is traced with the system's reason (a full disk at the
    // quit): the window comes back at its old place, and the trace says why.
    bool echec = false;
    auto ecrire = [&](const QString& suffixe, int valeur) {
        // The write stands first in the condition so that it is tried for every key, even after a
        // failure; echec only silences the traces after the first one.
        if (Lib_Systeme::EcritureIni(fichier, kSectionPositions, nom + suffixe, QString::number(valeur)) ||
            echec)
            return;
        echec = true;
        TraceLogPendantFermeture(QStringLiteral("Err: Positions: ") + nom +
                                 QStringLiteral(": not written: ") + fichier + QStringLiteral(" |") +
                                 IniFile::lastWriteError());
    };
    err.Pas(10, [&] { ecrire(QStringLiteral("_WindowState"), maximisee ? 2 : 0); });
    err.Pas(20, [&] { ecrire(QStringLiteral("_Left"), Twips::fromPixels(normale.x())); });
    err.Pas(30, [&] { ecrire(QStringLiteral("_Top"), Twips::fromPixels(normale.y())); });
    if (estRedimensionnable(fenetre)) {
        err.Pas(40, [&] { ecrire(QStringLiteral("_Width"), Twips::fromPixels(normale.width())); });
        err.Pas(50, [&] { ecrire(QStringLiteral("_Height"), Twips::fromPixels(normale.height())); });
    }
}

// Moves a rectangle onto a screen without changing its size. The screen with the largest common
// area is chosen, the first one on a tie, and without any overlap the one whose centre is nearest.
// With no screen at all, the rectangle comes back unchanged.
QRect GarderDansLesEcrans(const QRect& fenetre)
{
    const QList<QScreen*> ecrans = QGuiApplication::screens();
    if (ecrans.isEmpty())
        return fenetre;
    // The screen the window covers most; when it covers none, the nearest one.
    QRect zone;
    qint64 meilleureSurface = 0;
    for (const QScreen* ecran : ecrans) {
        const QRect commun = ecran->availableGeometry().intersected(fenetre);
        const qint64 surface = commun.isEmpty() ? 0 : qint64(commun.width()) * commun.height();
        if (surface > meilleureSurface) {
            meilleureSurface = surface;
            zone = ecran->availableGeometry();
        }
    }
    if (meilleureSurface == 0) {
        qint64 meilleureDistance = -1;
        for (const QScreen* ecran : ecrans) {
            const QPoint ecart = ecran->availableGeometry().center() - fenetre.center();
            // The squares are computed in 64 bits: an offset of 100000 pixels already gives
            // 10000000000, more than an int holds.
            const qint64 distance = qint64(ecart.x()) * ecart.x() + qint64(ecart.y()) * ecart.y();
            if (meilleureDistance < 0 || distance < meilleureDistance) {
                meilleureDistance = distance;
                zone = ecran->availableGeometry();
            }
        }
    }
    QRect resultat = fenetre;
    // On a screen from 0 to 1920, a window 400 wide at 1800 is moved to 1520, so its right edge
    // just fits. One 2500 wide would need -580; the outer max then puts it at 0, so its left side
    // stays visible. Left plus width is used because QRect::right() is one pixel less.
    const int x =
        std::max(zone.left(), std::min(fenetre.left(), zone.left() + zone.width() - fenetre.width()));
    const int y =
        std::max(zone.top(), std::min(fenetre.top(), zone.top() + zone.height() - fenetre.height()));
    resultat.moveTo(x, y);
    return resultat;
}

// Restores what PositionFeuilleSauvegarde stored. Values stay in twips until step 50 turns them
// into pixels, and a key that is absent falls back to state 0, position 0 or the window's present
// size.
void PositionFeuille(QWidget* fenetre)
{
    GestionErreur err(QStringLiteral("Lib_Public:PositionFeuille"));
    if (!fenetre) {
        err.Signaler(91);
        return;
    }
    const QString nom = fenetre->objectName();
    if (nom.isEmpty()) {
        err.Signaler(5);
        return;
    }
    const QString fichier = FichierPositions();
    // -1 means that no valid state was read: step 60 has no branch for it and leaves the window's
    // state as it is.
    int etat = -1;
    double gauche = 0;
    double haut = 0;
    double largeur = Twips::fromPixels(fenetre->width());
    double hauteur = Twips::fromPixels(fenetre->height());
    err.Pas(10, [&] {
        const auto valeur =
            Vb::CInt(lireNombre(fichier, nom + QStringLiteral("_WindowState"), QStringLiteral("0")));
        if (!valeur || *valeur < 0 || *valeur > 2)
            Err_Raise(380);
        etat = *valeur;
    });
    err.Pas(20, [&] {
        gauche = lireNombre(fichier, nom + QStringLiteral("_Left"), QStringLiteral("0"));
        haut = lireNombre(fichier, nom + QStringLiteral("_Top"), QStringLiteral("0"));
    });
    if (estRedimensionnable(fenetre)) {
        err.Pas(30, [&] {
            largeur = lireNombre(fichier, nom + QStringLiteral("_Width"), QString::number(largeur));
            hauteur = lireNombre(fichier, nom + QStringLiteral("_Height"), QString::number(hauteur));
        });
    }
    err.Pas(40, [&] {
        // A first correction in twips, against the primary screen's height: a top below the screen
        // goes to half its height, a window that ends less than 100 twips below the top edge goes
        // to 0, and so does a left under -20000. GarderDansLesEcrans later does the exact fitting
        // in pixels.
        const QScreen* ecran = QGuiApplication::primaryScreen();
        const double hauteurEcran = ecran ? Twips::fromPixels(ecran->geometry().height()) : 0;
        if (haut > hauteurEcran)
            haut = hauteurEcran / 2;
        else if (haut + hauteur < 100)
            haut = 0;
        if (gauche < -20000)
            gauche = 0;
    });
    err.Pas(50, [&] {
        auto pixels = [](double twips) {
            // A stored number too large for a Long raises error 6 before the window is touched, so
            // it keeps its present place and size.
            const auto valeur = Vb::CLng(twips);
            if (!valeur)
                Err_Raise(6);
            return Twips::toPixels(*valeur);
        };
        QRect place(pixels(gauche), pixels(haut), fenetre->width(), fenetre->height());
        if (estRedimensionnable(fenetre))
            place.setSize(QSize(pixels(largeur), pixels(hauteur))
                              .expandedTo(fenetre->minimumSize())
                              .boundedTo(fenetre->maximumSize()));
        // The window never opens out of sight: it is kept inside the available screens.
        place = GarderDansLesEcrans(place);
        fenetre->resize(place.size());
        fenetre->move(place.topLeft());
    });
    err.Pas(60, [&] {
        // The state comes after the move, so that a maximised window has the saved place to return
        // to. Each branch clears the opposite flag and keeps the remaining ones. State 1 is
        // accepted here although PositionFeuilleSauvegarde writes only 0 or 2.
        if (etat == 2)
            fenetre->setWindowState((fenetre->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        else if (etat == 1)
            fenetre->setWindowState((fenetre->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
        else if (etat == 0)
            fenetre->setWindowState(fenetre->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    });
}

}  // namespace Lib_Public
