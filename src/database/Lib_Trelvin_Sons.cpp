// The sound file of a database title: its folder by the kind of title and the folder rank of its
// record of file 26, its extension, and the duration stored for it.
#include <QRegularExpression>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbMsgBox.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Public_Data.h"
#include "database/Lib_Trelvin.h"
#include "engine/Lib_DirectX.h"

namespace Lib_Trelvin {

// Codes whose extension SoundExtension has already found, one list for each extension. A listed
// code is answered without reading its record again.
ListeLignes ListeSonss48;
ListeLignes ListeSonswav;

namespace {

const QString kModule = QStringLiteral("Lib_Trelvin:");

// Linear search that ignores letter case, so a code listed in capitals is also found in small
// letters.
bool dansListe(const ListeLignes& liste, const QString& sCode)
{
    for (const QString& item : liste.lignes())
        if (item.compare(sCode, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// GetEqual of the title's record of file 26; a status the caller does not expect is reported, and
// Retry reads again. The status.
int16_t lireMagnetophone(int16_t nBase,
                         int16_t nStation,
                         const QString& sCode,
                         const QString& sTag,
                         bool bSignaler)
{
    // The Btr variables are shared globals, so every pass sets them all again before the call. A
    // successful read leaves the title in EnrMagnetophone, replacing the record that was there;
    // callers must copy what they still need before another read.
    for (;;) {
        BtrOP = kBtrGetEqual;
        BtrNoCle = 0;
        BtrNoFichier = 26;
        BtrCle = sCode;
        Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, sTag);
        // Status 0 is a record found and 4 is a key not found; both are normal answers. With
        // bSignaler false, any other status also goes straight back to the caller, with no message
        // and no retry.
        if (BtrStatus == 0 || BtrStatus == 4 || !bSignaler)
            return BtrStatus;
        // The loop goes round again only on Retry, and not once the application is quitting, so a
        // lasting error cannot hold up the exit.
        if (Lib_Data_Pervasive_2::ErreurBTrieve(nBase, BtrNoFichier, BtrCle, sTag) != Vb::vbRetry ||
            PbBQuitterApplication)
            return BtrStatus;
    }
}

// The sound file of a title inside its folder: the folder in its local form, the code and the
// extension, found again in another letter case for a folder made on Windows. Empty without a
// folder: a title's sound never lies outside the sound folders.
QString cheminDansDossier(const QString& sDossier, const QString& sNom)
{
    if (sDossier.trimmed().isEmpty())
        return QString();
    // The folder is made local before the name is joined to it. When no path can be formed for the
    // name, the result is empty, which callers treat as no sound file.
    const auto chemin = PathMap::safeChildPath(Lib_Public::CheckRep(PathMap::toLocal(sDossier)), sNom);
    if (!chemin)
        return QString();
    return PathMap::resolveCase(*chemin);
}

}  // namespace

// The result is the prefix's place in the list counted from 1, so JIN gives 1, PUB 10 and EXT 11,
// and an unknown prefix gives 0. The order of the list therefore carries meaning: inserting a
// prefix in the middle would renumber those after it. The comparison respects letter case.
int16_t NatureMorceau(const QString& sPrefixe)
{
    Lib_Public::GestionErreur err(kModule + QStringLiteral("NatureMorceau"));
    int16_t nature = 0;
    err.Pas(10, [&] {
        static const QStringList prefixes = {
            QStringLiteral("JIN"), QStringLiteral("LIN"), QStringLiteral("RUB"), QStringLiteral("INF"),
            QStringLiteral("EMI"), QStringLiteral("ANN"), QStringLiteral("CHR"), QStringLiteral("SPE"),
            QStringLiteral("PRE"), QStringLiteral("PUB"), QStringLiteral("EXT")};
        const qsizetype i = prefixes.indexOf(sPrefixe.left(3));
        nature = i < 0 ? 0 : static_cast<int16_t>(i + 1);
    });
    return nature;
}

// Accepts exactly eight ASCII letters or digits once outer blanks are removed, which keeps
// separators and dots out of the file name built from the code. The code itself is not changed, so
// a caller has to trim it before using it in a path.
bool CodeMorceauValide(const QString& sCode)
{
    static const QRegularExpression forme(QStringLiteral("^[A-Za-z0-9]{8}$"));
    return forme.match(sCode.trimmed()).hasMatch();
}

QString SoundExtension(const QString& sCode)
{
    Lib_Public::GestionErreur err(kModule + QStringLiteral("SoundExtension"), BaseCourante);
    QString extension = QStringLiteral(".s48");
    err.Pas(10, [&] {
        if (dansListe(ListeSonss48, sCode))
            return;
        if (dansListe(ListeSonswav, sCode)) {
            extension = QStringLiteral(".wav");
            return;
        }
        err.Etape(20);
        // A failed read gives the default .s48 but adds the code to neither list, so the next call
        // tries the record again.
        if (lireMagnetophone(BaseCourante, StationCourante, sCode, err.Tag(), false) != 0)
            return;
        const QString type = EnrMagnetophone.TypeFichier().toLower();
        if (type == QStringLiteral("wav") || type == QStringLiteral("w48") || type == QStringLiteral("w44") ||
            type == QStringLiteral("w32")) {
            ListeSonswav.AddItem(sCode);
            extension = QStringLiteral(".wav");
        } else {
            ListeSonss48.AddItem(sCode);
        }
    });
    return extension;
}

// Builds folder, code and extension into a path, without checking that the file exists. An empty
// result means an unusable code, no folder, or a record that could not be read for a reason other
// than its absence.
QString DetermineFichierSonServeur(const QString& sCode, const QString& sTag)
{
    const QString tag = sTag + QStringLiteral(">") + kModule + QStringLiteral("DetermineFichierSonServeur");
    Lib_Public::GestionErreur err(tag, BaseCourante);
    QString fichier;
    if (!CodeMorceauValide(sCode)) {
        Lib_Public::TraceLog(BaseCourante, -1, -1,
                             QStringLiteral("Warning: Title code not usable as a sound file name: [") +
                                 sCode + QStringLiteral("] |Sub: ") + tag,
                             false, -1, QString(), true);
        return fichier;
    }
    const QString code = sCode.trimmed();
    const QString prefixe = code.left(3);
    err.Pas(10, [&] {
        const int16_t nature = NatureMorceau(prefixe);
        const QString principal = Lib_Public::DetermineDossierSon(BaseCourante, nature, 0);
        // These two kinds need no record: their files lie in the folder of rank 0 and end in .s48.
        if (prefixe == QStringLiteral("EXT") || prefixe == QStringLiteral("PRE")) {
            fichier = cheminDansDossier(principal, code + QStringLiteral(".s48"));
            return;
        }
        err.Etape(20);
        const int16_t status = lireMagnetophone(BaseCourante, StationCourante, sCode, tag, true);
        if (status == 0) {
            // The rank is taken from the record now, because SoundExtension below may read into
            // the same record. Only a single digit counts: "3" selects folder 3, while "12" or a
            // blank field falls back to folder 0.
            const QString rang = EnrMagnetophone.RangDossierSon();
            const int16_t nRang = (rang.size() == 1 && rang[0].isDigit())
                                      ? static_cast<int16_t>(rang[0].digitValue())
                                      : int16_t(0);
            const QString dossier = Lib_Public::DetermineDossierSon(BaseCourante, nature, nRang);
            // A title without a record is still given a path, in the main folder of its kind.
            fichier = cheminDansDossier(dossier, code + SoundExtension(sCode));
        } else if (status == 4) {
            fichier = cheminDansDossier(principal, code + SoundExtension(sCode));
        }
    });
    return fichier;
}

// Both outputs are emptied first, so a refused code leaves no values from an earlier title. The
// prefix decides where the duration comes from: a PRE title is measured from its file, an EXT
// title has none and keeps 0, and the ordinary kinds take it from their record.
bool ChargerDonneesSonMorceau(int16_t nBase,
                              int16_t nStation,
                              const QString& sCode,
                              QString& sFichier,
                              int32_t& lDuree)
{
    const QString tag = kModule + QStringLiteral("ChargerDonneesSonMorceau");
    Lib_Public::GestionErreur err(tag, nBase);
    bool resultat = false;
    sFichier.clear();
    lDuree = 0;
    err.Pas(10, [&] {
        if (!CodeMorceauValide(sCode)) {
            Lib_Public::TraceLog(nBase, -1, -1,
                                 QStringLiteral("Warning: Title code not usable as a sound file name: [") +
                                     sCode + QStringLiteral("] |Sub: ") + tag,
                                 false, -1, QString(), true);
            return;
        }
        const QString prefixe = sCode.left(3);
        if (prefixe == QStringLiteral("EXT")) {
            sFichier = DetermineFichierSonServeur(sCode, tag + QStringLiteral(":A"));
            resultat = !sFichier.isEmpty();
        } else if (prefixe == QStringLiteral("PRE")) {
            sFichier = DetermineFichierSonServeur(sCode, tag + QStringLiteral(":B"));
            err.Etape(20);
            // Looked up beside the interface thread, as the measure below: the server may hang.
            const QString fichier = sFichier;
            // The lambda holds its own copies of the path and tag, so it does not depend on this
            // call's variables if the wait ends first. No answer counts as a missing file, and the
            // measure is then skipped.
            if (!sFichier.isEmpty() && Lib_DirectX::AttendreACote<bool>([fichier, tag] {
                                           return Lib_Systeme::File_Exist(fichier, tag, true);
                                       }).value_or(false)) {
                bool bSon = true;
                lDuree = Lib_DirectX::VerificationDureeSon(sFichier, tag, bSon);
            }
            // The result depends on the path alone: a PRE title whose file is not found still
            // succeeds, with a duration of 0.
            resultat = !sFichier.isEmpty();
        } else if (prefixe == QStringLiteral("PUB")) {
            sFichier = DetermineFichierSonServeur(sCode, tag + QStringLiteral(":C"));
        } else {
            err.Etape(30);
            if (lireMagnetophone(nBase, nStation, sCode, tag, true) != 0)
                return;
            // Copied before the path is sought, because DetermineFichierSonServeur reads the title
            // again, from the current base, into the same record.
            const int32_t duree = EnrMagnetophone.DureeMs();
            sFichier = DetermineFichierSonServeur(sCode, tag + QStringLiteral(":I"));
            lDuree = duree;
            resultat = !sFichier.isEmpty();
        }
    });
    // A duration that could not be measured is no duration.
    if (!resultat || lDuree < 0)
        lDuree = 0;
    return resultat;
}

}  // namespace Lib_Trelvin
