/*
 * Holds the built-in schema of the music database and turns database statuses into reports for the
 * operator. InitGeneralData copies the rows of kDefinitions into TableFichiersBTR, whose segments
 * LongueurCle walks, while LongueurEnregistrementSchema reads the rows directly and so does not
 * depend on that copy. ErreurBTrieve takes the status from the global BtrStatus, builds one
 * message from the status text and the operation history of the base, then ends in a trace line, a
 * notice or a message box. A caller must therefore report a failed call before it makes another
 * database call. An Abort answer or a network status leads on to AbandonProgramme.
 */
#include "database/Lib_Data_Pervasive_2.h"

#include <initializer_list>

#include <QDateTime>

#include "common/Dossiers.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "database/Lib_Data_Pervasive.h"

// Indexed directly by file number. The numbers have gaps (8 and 18 have no row, for instance);
// such slots keep the default definition with an empty NomBase, for which Definie() answers false.
std::array<DefinitionFichierBTR, kNbFichiersBTR> TableFichiersBTR;

using Lib_Public::GestionErreur;

namespace {

// One constant row of the schema. The initializer_list does not own its elements: they live as
// long as kDefinitions, so the rows have to stay static data.
struct Definition {
    int16_t numero;
    const char* description;  // UTF-8
    const char* parStation;
    const char* secondFlag;
    int32_t longueur;
    int32_t page;
    int32_t cles;
    // Flags are sums of the kCle constants: 1027 is 1024 + 2 + 1 (no case, modifiable,
    // duplicates), and 19 is 16 + 2 + 1, where the 16 ties the segment to the one after it. A row
    // can hold at most eight segments, the size of DefinitionFichierBTR::Segments.
    std::initializer_list<TypeSegmentBTR> segments;
};

// The schema of the suite's music database, as the other programs of the suite create it.
const Definition kDefinitions[] = {
    {0, "Paramétrage", "N", "N", 1000, 1024, 1, {{1, 10, 2}}},
    {1, "Commerciaux", "N", "N", 300, 1024, 2, {{1, 8, 2}, {9, 10, 1027}}},
    {2, "Secteurs d'activité", "N", "N", 100, 512, 2, {{1, 10, 2}, {11, 10, 1027}}},
    {3, "Clients", "N", "N", 900, 1024, 2, {{1, 8, 2}, {9, 10, 1027}}},
    {4, "Produits", "N", "N", 100, 512, 2, {{1, 10, 2}, {11, 10, 1027}}},
    {5, "Entêtes des contrats", "O", "N", 150, 512, 4, {{1, 16, 2}, {3, 14, 2}, {11, 6, 2}, {40, 40, 1027}}},
    {6, "Entêtes des spots", "O", "N", 400, 512, 2, {{1, 8, 2}, {9, 10, 1027}}},
    {7,
     "Dates de programmation des passages des spots",
     "O",
     "N",
     100,
     512,
     4,
     {{1, 21, 2}, {9, 13, 3}, {26, 10, 19}, {9, 13, 3}, {36, 21, 3}}},
    {9, "Paramétrage (Backup)", "N", "N", 1000, 1024, 1, {{1, 10, 2}}},
    {10, "Publicité: Données programmées", "O", "N", 400, 512, 1, {{1, 14, 2}}},
    {11, "Gestion des droits des utilisateurs", "N", "N", 350, 1536, 1, {{1, 83, 2}}},
    {12,
     "Publicité: Système Tiers: Campagnes",
     "N",
     "N",
     300,
     1536,
     7,
     {{1, 18, 2}, {19, 50, 3}, {69, 8, 3}, {77, 8, 3}, {135, 1, 3}, {136, 7, 3}, {137, 6, 3}}},
    {13,
     "Publicité: Système Tiers: Spots",
     "N",
     "N",
     300,
     1536,
     5,
     {{1, 33, 2}, {49, 12, 3}, {1, 3, 19}, {34, 15, 3}, {1, 48, 3}, {170, 15, 3}}},
    {14, "Publicité: Système Tiers: Messages", "N", "N", 300, 1536, 3, {{1, 18, 2}, {19, 1, 3}, {20, 9, 3}}},
    {15, "Publicité: Système Tiers: Produits", "N", "N", 100, 1536, 2, {{1, 53, 2}, {54, 10, 3}}},
    {16, "Publicité: Système Tiers: Clients", "N", "N", 100, 1536, 2, {{1, 53, 2}, {54, 8, 3}}},
    {17, "V 3.4 Planification", "O", "N", 1000, 2048, 2, {{1, 14, 2}, {198, 8, 3}}},
    {19, "Télé: Système Tiers: NinSight", "N", "N", 1000, 4096, 3, {{1, 8, 2}, {9, 10, 3}, {19, 50, 3}}},
    {20,
     "Artistes",
     "O",
     "N",
     300,
     1024,
     4,
     {{1, 5, 2}, {6, 10, 3}, {16, 20, 1027}, {46, 1, 19}, {16, 20, 3}}},
    {21,
     "Voix, Groupe, Sonorité, Catégorie, ...",
     "O",
     "N",
     980,
     1024,
     2,
     {{1, 10, 2}, {1, 5, 1043}, {11, 10, 1027}}},
    {22,
     "Morceaux",
     "O",
     "N",
     900,
     2048,
     6,
     {{1, 8, 2}, {9, 5, 3}, {19, 5, 3}, {64, 5, 3}, {69, 5, 3}, {24, 20, 1027}}},
    {23,
     "Piles de morceaux par sujet",
     "O",
     "N",
     100,
     512,
     3,
     {{1, 8, 3}, {9, 11, 3}, {9, 5, 19}, {51, 20, 1027}}},
    {24,
     "Piles de morceaux par catégorie",
     "O",
     "N",
     100,
     512,
     3,
     {{1, 8, 3}, {9, 11, 3}, {9, 5, 19}, {51, 20, 1027}}},
    {25, "Priorités", "O", "N", 250, 512, 1, {{1, 10, 2}}},
    {26,
     "Table des morceaux pour le magnétophone",
     "O",
     "N",
     150,
     512,
     4,
     {{1, 8, 3}, {9, 19, 3}, {28, 14, 3}, {42, 39, 1027}}},
    {27, "Conducteur publicité", "O", "N", 50, 512, 2, {{1, 14, 2}, {15, 8, 3}}},
    {28,
     "Evénements musicaux réellement diffusés",
     "O",
     "N",
     150,
     512,
     3,
     {{1, 16, 2}, {97, 8, 3}, {109, 14, 3}}},
    {29,
     "Morceaux (Clés complémentaires)",
     "O",
     "N",
     100,
     512,
     3,
     {{1, 18, 3}, {1, 10, 1043}, {19, 20, 1027}, {11, 8, 3}}},
    {30, "Squelette des horloges", "O", "N", 250, 512, 1, {{1, 8, 2}}},
    {31, "Pointeurs de start, stop, loop, ...", "O", "N", 50, 512, 1, {{1, 11, 2}}},
    {32, "Renseignements complémentaires sur les morceaux", "O", "N", 250, 1024, 1, {{1, 10, 2}}},
    {33,
     "Historique des artistes et groupes programmés",
     "O",
     "N",
     100,
     512,
     3,
     {{1, 16, 2}, {17, 19, 3}, {36, 19, 3}}},
    {34,
     "Historique des morceaux programmés",
     "O",
     "N",
     200,
     1024,
     6,
     {{9, 14, 3}, {1, 22, 3}, {23, 54, 1027}, {77, 19, 3}, {96, 19, 3}, {115, 14, 3}}},
    {35,
     "Historique des événements programmés",
     "O",
     "N",
     400,
     1024,
     3,
     {{1, 19, 2}, {253, 6, 3}, {1, 10, 19}, {14, 6, 3}}},
    {37, "V 3.4 Informations sur les sons", "N", "N", 500, 1024, 3, {{1, 8, 2}, {9, 12, 3}, {21, 12, 3}}},
    {40, "V 3.4 Morceaux non diffusés", "O", "N", 900, 1024, 2, {{1, 8, 3}, {9, 14, 3}}},
    {41, "V 3.4 Convert Entête", "N", "N", 900, 2048, 3, {{1, 10, 2}, {11, 50, 1027}, {61, 14, 1027}}},
    {42, "V 3.4 Convert Détail", "N", "N", 900, 2048, 1, {{1, 20, 2}}},
    {43, "V 3.4 Podcast: Emission", "O", "N", 4000, 4096, 2, {{1, 8, 2}, {9, 60, 1027}}},
    {44,
     "V 3.4 Podcast: Articles des Emissions",
     "O",
     "N",
     4000,
     4096,
     3,
     {{1, 8, 2}, {9, 21, 3}, {30, 60, 1027}}},
    {45, "V 3.4 Podcast: Images des Emissions ou des Articles", "O", "N", 4000, 4096, 1, {{1, 8, 2}}},
    {46, "V 3.4 Equivalence entre les morceaux", "N", "N", 512, 1024, 1, {{1, 5, 2}}},
    {47, "V 3.4 Historique de Diffusion: Codes et Libellés", "O", "O", 4082, 4096, 1, {{1, 11, 2}}},
    {48, "V 3.4 Table des titres", "O", "N", 100, 512, 2, {{1, 8, 2}, {9, 43, 3}}},
    {49, "V 3.4 Historique de Diffusion: Ecarts", "O", "N", 450, 512, 1, {{1, 8, 2}}},
    {55, "V.2017 Player: Envoi des infos au Corvane ON AIR", "O", "N", 500, 1024, 1, {{1, 16, 2}}},
};

// Searches row by row, because the gaps in the file numbers make a number useless as a row index.
const Definition* definitionSchema(int16_t nFichier)
{
    // The loop variable is a reference, so the address returned is that of the static row and
    // stays valid for the whole run.
    for (const Definition& d : kDefinitions)
        if (d.numero == nFichier)
            return &d;
    // An unknown number is an ordinary answer here, so callers test for null before they read the
    // row.
    return nullptr;
}

// Network statuses of the database: the connection to the data is gone.
bool estStatutReseau(int32_t nStatus)
{
    // Both ends are included. ErreurBTrieve shuts the program down for this whole range, whereas
    // ErreurBTrieveLibelle adds its network wording only from 3103 up: 3050 is reported by its
    // number alone.
    return nStatus >= 3000 && nStatus <= 3132;
}

// Statuses that mean a damaged file.
bool conseilleRestauration(int32_t nStatus)
{
    // The answer only adds the restore advice to the message; it plays no part in choosing between
    // box, notice and shutdown.
    return nStatus == 2 || nStatus == 14 || nStatus == 15 || nStatus == 19 || nStatus == 30;
}

}  // namespace

// Walks the flat segment list and counts keys as it goes, since a key has no stored start index.
// In file 7 the lengths are 21, 13, 10, 13, 21 and only the third segment carries kCleSegmentee,
// so key 2 measures 10 + 13 = 23 and key 3 measures 21.
int32_t DefinitionFichierBTR::LongueurCle(int16_t nCle) const
{
    // An undefined file has NbCles 0, so this test answers 0 for it whatever the key number.
    if (nCle < 0 || nCle >= NbCles)
        return 0;
    int16_t cle = 0;
    int32_t longueur = 0;
    for (const TypeSegmentBTR& s : Segments) {
        // A slot with both values zero is the unused tail of the eight-element array; real
        // positions start at 1.
        if (s.Longueur == 0 && s.Position == 0)
            break;
        if (cle == nCle)
            longueur += s.Longueur;
        // The key number moves on only after a segment without kCleSegmentee, and after its length
        // was added, so the closing segment still counts for its own key.
        if (!(s.Flags & kCleSegmentee))
            ++cle;
        // Past the wanted key nothing more can be added, so the walk stops.
        if (cle > nCle)
            break;
    }
    return longueur;
}

int32_t LongueurEnregistrementSchema(int16_t nFichier)
{
    // Works from the static rows, so a record buffer can be sized before the table is filled: file
    // 7 gives 100, file 8 has no row and gives 0.
    const Definition* d = definitionSchema(nFichier);
    return d ? d->longueur : 0;
}

namespace Lib_Data_Pervasive_2 {

// Running it again writes the same values to the same slots. The file number also serves as the
// step number given to err.Pas.
void InitGeneralData()
{
    GestionErreur err(QStringLiteral("Lib_Data_Pervasive_2:InitGeneralData"));
    for (const Definition& d : kDefinitions) {
        err.Pas(d.numero, [&] {
            // The definition is built in a local and assigned whole as the last statement, so an
            // exception on the way leaves the slot as it was instead of half filled.
            DefinitionFichierBTR def;
            def.Description = QString::fromUtf8(d.description);
            // Three digits filled with zeros plus the closing blank bring the name to eight
            // characters: file 7 becomes "KXDB007 ".
            def.NomBase = QStringLiteral("KXDB") + Lib_Public::N2S(d.numero, 3, 0, QStringLiteral("0")) +
                          QStringLiteral(" ");
            def.ParStation = QString::fromLatin1(d.parStation);
            def.SecondFlag = QString::fromLatin1(d.secondFlag);
            def.LongueurEnregistrement = d.longueur;
            def.TaillePage = d.page;
            def.NbCles = d.cles;
            size_t k = 0;
            // The order of the segments must be kept, because LongueurCle finds the key boundaries
            // from the sequence alone. A ninth segment would make at() throw rather than write
            // past the array.
            for (const TypeSegmentBTR& s : d.segments)
                def.Segments.at(k++) = s;
            TableFichiersBTR.at(static_cast<size_t>(d.numero)) = def;
        });
    }
}

// The number opens the text in every case, so a status without wording can still be looked up.
QString ErreurBTrieveLibelle(int16_t nStatus, const QString& sCle)
{
    GestionErreur err(QStringLiteral("Lib_Data_Pervasive_2:ErreurBTrieveLibelle"));
    QString texte;
    err.Pas(10, [&] {
        const QString n = QString::number(nStatus);
        const QString debut = QStringLiteral("Err: ") + n;
        switch (nStatus) {
            case 1:
                texte = debut + QStringLiteral(": The operation parameter is invalid");
                break;
            case 2:
                texte = debut + QStringLiteral(": The application encountered an I/O error");
                break;
            case 3:
                texte = debut + QStringLiteral(": The file is not open");
                break;
            case 4:
                texte = debut + QStringLiteral(": The application cannot find the key value");
                break;
            case 5:
                texte =
                    debut + QStringLiteral(": The record has a key field containing a duplicate key value");
                break;
            case 6:
                texte = debut + QStringLiteral(": The key number parameter is invalid");
                break;
            case 7:
                texte = debut + QStringLiteral(": The key number has changed");
                break;
            case 8:
                texte = debut + QStringLiteral(": The current positioning is invalid");
                break;
            case 11:
                texte = debut + QStringLiteral(": The specified filename is invalid (") + sCle +
                        QStringLiteral(")");
                break;
            case 12:
                texte = debut + QStringLiteral(": The MicroKernel cannot find the specified file (") + sCle +
                        QStringLiteral(")");
                break;
            case 18:
                texte = debut + QStringLiteral(": The disk is full");
                break;
            case 19:
                texte = debut + QStringLiteral(": The application encountered an unrecoverable error");
                break;
            case 30:
                texte = debut + QStringLiteral(": The file specified is not a MicroKernel file");
                break;
            case 46:
                texte = debut + QStringLiteral(": Access to the requested file is denied (File locked ?)");
                break;
            case 2007:
                texte = debut + QStringLiteral(": A pointer parameter is invalid");
                break;
            default:
                // A status without its own text is shown by number, for example "Err: 80"; 3110
                // becomes "Err: 3110: Network error".
                texte = debut;
                if (nStatus >= 3103 && nStatus <= 3132)
                    texte += QStringLiteral(": Network error");
                break;
        }
        // Added after the switch so that each branch gets it. ErreurBTrieve appends a second line
        // feed, which leaves a blank line before the history.
        texte += QStringLiteral("\n");
    });
    return texte;
}

QString NomProgramme()
{
    return QStringLiteral("KX7_Trelvin");
}

int ErreurBTrieve(int16_t nBase, int16_t nFichier, const QString& sCle, const QString& sTag)
{
    GestionErreur err(QStringLiteral("Lib_Data_Pervasive_2:ErreurBTrieve"));
    // Everything below uses this copy, so the report, the history mark and the decisions agree on
    // one status even if a later call changes the global.
    const int16_t status = BtrStatus;
    // A status of 0 returns before the history is marked, so a successful operation leaves no
    // trace here.
    if (status == 0)
        return 0;
    int reponse = 0;
    QString message;
    bool terminer = false;
    // The file's designation: no table of designations exists, so the header names no file; the
    // history lines below carry its number and key.
    err.Pas(10, [&] {
        message = QStringLiteral("Fichier: ") + QStringLiteral("  (") + NomProgramme() + QStringLiteral(")") +
                  QStringLiteral("  (") + Lib_Public::Date2StringEx(Lib_Public::Maintenant(), PbSFormatDate) +
                  QStringLiteral(" ") + Lib_Public::Date2StringEx(Lib_Public::Maintenant(), PbSFormatHeure) +
                  QStringLiteral(")\n");
    });
    err.Pas(20, [&] { message += ErreurBTrieveLibelle(status, sCle) + QStringLiteral("\n"); });
    // A base outside the table loses only its history lines; the report itself still goes out.
    const bool baseValide = nBase >= 0 && nBase < kNbBasesBTR;
    // The mark comes before the history is copied into the message in step 40, otherwise the
    // report would show the newest line without its status.
    err.Pas(30, [&] {
        if (baseValide)
            Lib_Data_Pervasive::MarquerHistorique(nBase, status);
    });
    err.Pas(40, [&] {
        if (!baseValide)
            return;
        // Blank entries are skipped but the index is printed as it is, so the numbers shown are
        // positions in the history and may jump.
        const auto& historique = HistoriqueOperationsBTR.at(static_cast<size_t>(nBase));
        for (size_t i = 0; i < historique.size(); ++i)
            if (!historique[i].trimmed().isEmpty())
                message += QStringLiteral(" ") + QString::number(i) + QStringLiteral(">") + historique[i] +
                           QStringLiteral("\n");
    });
    err.Pas(50, [&] {
        if (conseilleRestauration(status))
            message += QStringLiteral("\nFaîtes une restauration de ce fichier\n");
    });
    // A record conflict that outlasted its retries is only marked and traced: the caller knows
    // from the status that nothing was read or written.
    if (status == 80) {
        // The conflict is already marked in the history at this point, and the message built so
        // far is dropped. The return comes before the notice and the box, so the caller gets 0 and
        // no request to retry.
        err.Pas(60, [&] {
            Lib_Public::TraceLog(nBase, -1, -1,
                                 QStringLiteral("Warning: Record conflict (80) on file ") +
                                     QString::number(nFichier) + QStringLiteral(" |Sub: ") + sTag,
                                 false, -1, QString(), true);
        });
        return 0;
    }
    // Only the flag is set here. The shutdown waits for the last step, so the report is still
    // shown or posted first.
    err.Pas(70, [&] {
        if (estStatutReseau(status)) {
            Lib_Public::TraceLogEncadre(
                nBase, -1, -1, QStringLiteral("Err: Network Pervasive errors: ") + QString::number(status),
                QStringLiteral("="), true);
            terminer = true;
        }
    });
    // Nobody attends a start or a bank load: the report is a notice, one per file of the base (a
    // second fault of the file replaces the first), and the caller goes on with its failure path as
    // after Ignore. Another station's lock passes: the caller tries again later, and tells it.
    const bool sansOperateur = Lib_Data_Pervasive::SansOperateur();
    // Tested before the general unattended case, so a lock leaves one trace line and no notice.
    // The answer stays 0, as it does for the notice.
    if (sansOperateur && Lib_Data_Pervasive::EstStatutVerrou(status)) {
        err.Pas(72, [&] {
            Lib_Public::TraceLog(nBase, -1, -1,
                                 QStringLiteral("Warning: Database: file ") + QString::number(nFichier) +
                                     QStringLiteral(" locked (") + QString::number(status) +
                                     QStringLiteral("): not waited for |Sub: ") + sTag,
                                 false, -1, QString(), true);
        });
    } else if (sansOperateur) {
        // The last argument is the key of the notice, made of base and file: file 22 of base 0
        // gives "BTR:0:22".
        err.Pas(75, [&] {
            Vb::Notice(message, Vb::vbCritical + Vb::vbMsgBoxSetForeground, Lib_Public::CaptionPrincipale(),
                       QString(), QStringLiteral("BTR:%1:%2").arg(nBase).arg(nFichier));
        });
    } else {
        // The box waits for its answer, and this is the only branch that changes reponse, so
        // vbRetry can come only from an attended program.
        err.Pas(80, [&] {
            reponse = Vb::MsgBox(message, Vb::vbAbortRetryIgnore + Vb::vbCritical + Vb::vbMsgBoxSetForeground,
                                 Lib_Public::CaptionPrincipale());
        });
    }
    // The end of the program is the orderly one: the bank is saved and the files close, as at any
    // other end; nothing is cut short.
    if (reponse == Vb::vbAbort || terminer)
        err.Pas(90, [&] { Lib_Data_Pervasive::AbandonProgramme(sTag); });
    // After a network status this may be vbRetry although the shutdown has already been run. A
    // caller that loops on Retry needs a second test, as lirePointeur makes with
    // PbBQuitterApplication.
    return reponse;
}

}  // namespace Lib_Data_Pervasive_2
