// Lib_Public, the music database's part: station validity, categories, sound folders, display
// titles, artist names and cue points (declared in database/Lib_Public_Data.h).
#include "database/Lib_Public_Data.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "common/Dossiers.h"
#include "common/Lib_Public.h"
#include "common/PathMap.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Trelvin.h"

namespace Lib_Public {

namespace {

const QString kModule = QStringLiteral("Lib_Public:");

// The stations (i, i+5, i+10, i+15) each letter of a title's code makes valid, as four bits.
int stationsTitre(QChar c)
{
    // The highest bit stands for station i, the lowest for i+15. The fifteen characters cover each
    // non-empty combination once: 'A' is 1010, so in first place it makes stations 1 and 11 valid.
    // Case matters, so 'a' falls to the default and gives none.
    switch (c.unicode()) {
        case u'O':
            return 0b1000;
        case u'2':
            return 0b1100;
        case u'1':
            return 0b0100;
        case u'A':
            return 0b1010;
        case u'B':
            return 0b0010;
        case u'C':
            return 0b1110;
        case u'D':
            return 0b0110;
        case u'E':
            return 0b1001;
        case u'F':
            return 0b0001;
        case u'G':
            return 0b1101;
        case u'H':
            return 0b0101;
        case u'I':
            return 0b1011;
        case u'J':
            return 0b0011;
        case u'K':
            return 0b1111;
        case u'L':
            return 0b0111;
        default:
            return 0;  // "N", a blank, any other character
    }
}

// The folders of each base already looked up in this run (exact paths).
std::array<QStringList, 11> g_dossiersSonsVus;

// Narrows a 64-bit result and raises error 6 when it does not fit, rather than letting the cast
// change the value silently.
int32_t versEntier32(int64_t valeur)
{
    if (valeur > std::numeric_limits<int32_t>::max() || valeur < std::numeric_limits<int32_t>::min())
        Err_Raise(6);
    return static_cast<int32_t>(valeur);
}

// The 8-character code of a key: padded with blanks or cut.
QString code8(const QString& sCode)
{
    // The last argument makes leftJustified cut longer texts. The fixed width matters because the
    // type letter must sit in ninth place of the key of file 31.
    return sCode.leftJustified(8, u' ', true);
}

// Reads the lowest-sequence record of one cue-point type of a title into EnrPointeur; True when
// one was found. A failed read leaves the caller's defaults: the operator is told, and Retry reads
// again.
bool lirePointeur(int16_t nBase, int16_t nStation, const QString& sCode, QChar type, const QString& sTag)
{
    // The key is 8 characters of code, 1 of type and 2 of sequence, the 11 bytes of key 0 of file
    // 31. The two bounds enclose all the sequences of one type.
    const QString bas = code8(sCode) + type + QStringLiteral("00");
    const QString haut = code8(sCode) + type + QStringLiteral("99");
    // The operation, key number, file and key are set again on each turn, because they are shared
    // globals that also go through the call; a retry must start from the lower bound.
    for (;;) {
        BtrOP = kBtrGetGreaterOrEqual;
        BtrNoCle = 0;
        BtrNoFichier = 31;
        BtrCle = bas;
        Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, sTag);
        // Btrieve's end of file: no key at or above the lower bound exists. This is the normal
        // case of a title without such a cue point, so it is not reported.
        if (BtrStatus == 9)
            return false;
        // Any other failure is reported. Retry repeats the read unless the program is already
        // closing, which keeps the loop from holding up the shutdown.
        if (BtrStatus != 0) {
            if (Lib_Data_Pervasive_2::ErreurBTrieve(nBase, BtrNoFichier, BtrCle, sTag) == Vb::vbRetry &&
                !PbBQuitterApplication)
                continue;
            return false;
        }
        // The read takes the next key, whichever title or type it belongs to. With type 6 absent
        // and type 8 present it lands on "...800", above "...699", and the answer is false.
        // EnrPointeur then holds a foreign record, so callers must not read it after false.
        return ComparerClesBTR(BtrCle, haut) <= 0;
    }
}

void tracerCoherence(int16_t nBase, const QString& sCode, const QString& sTexte)
{
    TraceLog(nBase, -1, -1, QString(10, u' ') + QStringLiteral(": ") + sCode + sTexte, false, -1, QString(),
             true);
}

}  // namespace

// =============================================================================================
// Station validity and categories

QString StationValidite_05_To_20(const QString& sCode)
{
    GestionErreur err(kModule + QStringLiteral("StationValidite_05_To_20"));
    // Starts from "N" everywhere, so a code shorter than five characters leaves its missing
    // stations invalid.
    QString stations(20, u'N');
    err.Pas(10, [&] {
        // Only the first five characters count; each one decides four stations, five apart.
        for (int i = 0; i < 5 && i < sCode.size(); ++i) {
            // For "O2", 'O' gives 1000 and validates station 1, and '2' gives 1100 and validates
            // stations 2 and 7. The remaining stations stay "N".
            const int bits = stationsTitre(sCode[i]);
            for (int k = 0; k < 4; ++k)
                stations[i + 5 * k] = (bits & (0b1000 >> k)) ? u'O' : u'N';
        }
    });
    return stations;
}

QString StationValidite_10_To_20(const QString& sCode)
{
    GestionErreur err(kModule + QStringLiteral("StationValidite_10_To_20"));
    QString stations(20, u'N');
    err.Pas(10, [&] {
        // Ten characters each decide a pair of stations, i and i+10. "2N1" validates 1 and 11,
        // neither 2 nor 12, and 13 without 3.
        for (int i = 0; i < 10; ++i) {
            const QChar c = i < sCode.size() ? sCode[i] : QChar(u' ');
            // The default is the reverse of the five-character code: a blank, a missing character
            // or an unknown one validates the first station of the pair. An empty code thus opens
            // stations 1 to 10 and closes 11 to 20.
            QChar premiere = u'O';
            QChar seconde = u'N';
            if (c == u'N')
                premiere = u'N';
            else if (c == u'2')
                seconde = u'O';
            else if (c == u'1') {
                premiere = u'N';
                seconde = u'O';
            }
            stations[i] = premiere;
            stations[i + 10] = seconde;
        }
    });
    return stations;
}

bool EstCeQueLaStationEstActive(int16_t nStation, const QString& sCode, const QString& sTag)
{
    GestionErreur err(sTag + QStringLiteral(">") + kModule + QStringLiteral("EstCeQueLaStationEstActive"));
    bool active = false;
    err.Pas(10, [&] {
        const QString stations = StationValidite_05_To_20(sCode);
        // Out-of-range numbers are brought to the nearest station, so 0 is judged as station 1 and
        // 25 as station 20; the index below then stays within the 20 characters.
        int station = nStation;
        if (station <= 0)
            station = 1;
        if (station > 20)
            station = 20;
        active = stations[station - 1] != u'N';
    });
    return active;
}

// Judges the category record now in EnrTableCodes, so the caller must have that record loaded
// first.
bool EstCeQueLaStationDeLaCategorieEstActive(int16_t nStation)
{
    GestionErreur err(kModule + QStringLiteral("EstCeQueLaStationDeLaCategorieEstActive |NoStation: ") +
                      QString::number(nStation));
    bool active = false;
    err.Pas(10, [&] {
        if (nStation < 1 || nStation > 20) {
            // A number outside 1 to 20 counts as active here, unlike EstCeQueLaStationEstActive,
            // which clamps it.
            active = true;
            return;
        }
        active = StationValidite_10_To_20(EnrTableCodes.StationValidite10())[nStation - 1] != u'N';
    });
    return active;
}

bool EstCeQueLaCategorieEstActive()
{
    GestionErreur err(kModule + QStringLiteral("EstCeQueLaCategorieEstActive"));
    bool active = false;
    err.Pas(10, [&] {
        // Also reads the record currently in EnrTableCodes. Lower case is accepted, and any value
        // other than O or Y, blank included, means inactive.
        const QString c = EnrTableCodes.Actif().toUpper();
        active = c == QStringLiteral("O") || c == QStringLiteral("Y");
    });
    return active;
}

int16_t DetermineIdxCategorie(const QString& sCode)
{
    GestionErreur err(kModule + QStringLiteral("DetermineIdxCategorie"));
    int16_t idx = 0;
    err.Pas(10, [&] {
        // The place in this list is the result: "JIN" gives 1, "INF" 4, "SPE" 8. A new prefix
        // belongs at the end, since an insertion would shift the numbers after it.
        static const QStringList prefixes = {
            QStringLiteral("JIN"), QStringLiteral("LIN"), QStringLiteral("RUB"), QStringLiteral("INF"),
            QStringLiteral("EMI"), QStringLiteral("ANN"), QStringLiteral("CHR"), QStringLiteral("SPE")};
        const qsizetype i = prefixes.indexOf(sCode.left(3));
        // indexOf answers -1 for an unknown prefix, which becomes 0; the shift by one keeps 0 free
        // for that meaning.
        idx = i < 0 ? 0 : static_cast<int16_t>(i + 1);
    });
    return idx;
}

// =============================================================================================
// Sound folders

QString DetermineDossierSon(int16_t nBase, int16_t nNature, int16_t nRang)
{
    GestionErreur err(kModule + QStringLiteral("DetermineDossierSon"), nBase);
    QString dossier;
    // All three indexes are checked before the table is touched, because operator[] on it checks
    // nothing. A bad index is signalled and gives an empty folder.
    if (nBase < 0 || nBase > 4 || nNature < 0 || nNature > 12 || nRang < 0 || nRang > 9) {
        err.Signaler(9);
        return dossier;
    }
    auto& entrees = TabDossiersSons[static_cast<size_t>(nBase)][static_cast<size_t>(nNature)];
    err.Pas(10, [&] {
        // A reference, so the fallback below is stored in the table: a blank rank takes the folder
        // of rank 0 and keeps it, even if rank 0 changes later.
        QString& entree = entrees[static_cast<size_t>(nRang)];
        if (entree.trimmed().isEmpty())
            entree = entrees[0];
        dossier = CheckRep(entree.trimmed());
    });
    err.Pas(20, [&] {
        if (dossier.isEmpty())
            return;
        // The list is kept per base, so a folder shared by two bases is looked up once for each of
        // them.
        QStringList& vus = g_dossiersSonsVus[static_cast<size_t>(nBase)];
        if (vus.contains(dossier))
            return;
        // Noted before the test, so a missing folder is not traced again until OublierDossiersSons
        // clears the lists.
        vus.append(dossier);
        // A reader looks the folder up and never makes it: a missing sound folder is a matter of
        // configuration, told once in the trace.
        if (!QFileInfo(PathMap::toLocal(dossier)).isDir())
            TraceLog(nBase, -1, -1, QStringLiteral("Warning: Sound folder not found: ") + dossier, false, -1,
                     QString(), true);
    });
    return dossier;
}

// After this call the next use of each folder looks at the disk again and can warn again. The
// folder table itself is left alone.
void OublierDossiersSons()
{
    for (QStringList& vus : g_dossiersSonsVus)
        vus.clear();
}

// =============================================================================================
// Titles and artists

QString TitreDuMorceau(const QString& sTitre,
                       const QString& sVersion,
                       int16_t bAvecVersion,
                       int16_t bTitreSeul)
{
    GestionErreur err(kModule + QStringLiteral("TitreDuMorceau"));
    QString resultat = sTitre;
    err.Pas(10, [&] {
        // Leaves only this step; the backslash replacement at the end still applies to a bare
        // title.
        if (bTitreSeul)
            return;
        QString version = sVersion;
        version.replace(QChar(u'\0'), QChar(u' '));
        // Other programs of the suite fill an unused version with NUL or "0" characters.
        if (QString(version).remove(u'0').trimmed().isEmpty())
            version.clear();
        // "Song" with version "10" gives "Song [10]", while "0000" was cleared above and adds
        // nothing. The title is trimmed only when a version is added.
        if (bAvecVersion && !version.trimmed().isEmpty())
            resultat = sTitre.trimmed() + QStringLiteral(" [") + version.trimmed() + QStringLiteral("]");
    });
    // Outside the step, so it covers the title and the version on every path.
    resultat.replace(u'\\', u'/');
    return resultat;
}

QString NomArtiste(int16_t nBase,
                   int16_t nStation,
                   const QString& sCode1,
                   const QString& sCode2,
                   int16_t bEsperluettes,
                   int16_t bCacheSeul,
                   int16_t bExport)
{
    const QString tag = kModule + QStringLiteral("NomArtiste");
    GestionErreur err(tag, nBase);
    QString resultat;
    // Tells a code that was found with an empty name from a code that was not found; only the
    // second may start a reload in step 30.
    bool trouve = false;

    // One code: from the cache of base 0, else (unless cache only) from file 20.
    auto nom = [&](const QString& sCode, bool& bDonne) {
        QString texte;
        bDonne = false;
        if (nBase == 0) {
            // The position in the code list is used as the index into the name lists, so these
            // lists must be kept in the same order.
            const QStringList& codes = Lib_Trelvin::ListeArtisteCode.lignes();
            for (qsizetype k = 0; k < codes.size(); ++k) {
                if (codes[k].compare(sCode, Qt::CaseInsensitive) != 0)
                    continue;
                texte = (bExport ? Lib_Trelvin::ListeArtisteLibelleExport : Lib_Trelvin::ListeArtisteLibelle)
                            .List(static_cast<int32_t>(k))
                            .trimmed();
                // Set even when the name is empty: the code is known, and a database read would be
                // pointless.
                bDonne = true;
                return texte;
            }
        }
        // Returns empty with bDonne still false, which lets the caller see the miss.
        if (bCacheSeul)
            return texte;
        BtrOP = kBtrGetEqual;
        BtrNoCle = 0;
        BtrNoFichier = 20;
        BtrCle = sCode;
        // A failed read opens no report. The text "Artiste: " with the code stands in for the
        // name, and it counts as given, so it cannot start a reload.
        Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, tag);
        if (BtrStatus != 0)
            texte = (QStringLiteral("Artiste: ") + sCode).trimmed();
        else if (bExport)
            texte = EnrArtiste.NomExport().trimmed();
        else
            texte = (EnrArtiste.Nom() + EnrArtiste.NomSuite()).trimmed();
        bDonne = true;
        return texte;
    };

    err.Pas(10, [&] {
        if (!sCode1.trimmed().isEmpty()) {
            bool donne = false;
            resultat = nom(sCode1, donne);
            trouve = trouve || donne;
        }
    });
    err.Pas(20, [&] {
        if (sCode2.trimmed().isEmpty())
            return;
        bool donne = false;
        const QString second = nom(sCode2, donne);
        trouve = trouve || donne;
        if (!donne)
            return;
        // Two names are joined as "A + B"; when the first is blank the second stands alone,
        // without the separator.
        resultat = resultat.trimmed().isEmpty() ? second : resultat + QStringLiteral(" + ") + second;
    });
    err.Pas(30, [&] {
        // The cached list is reloaded only for a cache-only request whose first code is not blank
        // and for which neither code was found, and not while a reload is running.
        if (!resultat.trimmed().isEmpty() || sCode1.trimmed().isEmpty() || trouve || !bCacheSeul ||
            Lib_Trelvin::RechargementArtistesEnCours)
            return;
        // Set before the nested call below: that call reaches the same test, sees the flag and
        // stops, so a code that stays unknown costs one reload instead of endless recursion.
        Lib_Trelvin::RechargementArtistesEnCours = true;
        TraceLog(nBase, -1, -1,
                 QStringLiteral("Err: Lib Artist not found |Id Artist: ") + sCode1 +
                     QStringLiteral("| Re-Init Artist list |Workshop: ") + EnrMorceau.Code(),
                 false, -1, QString(), true);
        Lib_Trelvin::InitGeneralArtistes(nBase, nStation);
        // The second attempt again looks only in the cache, now that InitGeneralArtistes has run.
        resultat = NomArtiste(nBase, nStation, sCode1, sCode2, bEsperluettes, -1, 0);
        if (resultat.trimmed().isEmpty())
            TraceLog(nBase, -1, -1, QStringLiteral("Err: Lib Artist not found |Id Artist: ") + sCode1, false,
                     -1, QString(), true);
        else
            TraceLog(nBase, -1, -1,
                     QStringLiteral("Lib Artist found |Id Artist: ") + sCode1 + QStringLiteral(" |Artist: ") +
                         resultat,
                     false, -1, QString(), true);
        // Cleared only after the nested call has returned, so that a later miss can reload the
        // list again.
        Lib_Trelvin::RechargementArtistesEnCours = false;
    });
    err.Pas(40, [&] {
        // Changes only a doubled ampersand between blanks: "A && B" becomes "A & B", while "R&&B"
        // stays as it is.
        if (bEsperluettes && !resultat.trimmed().isEmpty())
            resultat.replace(QStringLiteral(" && "), QStringLiteral(" & "));
    });
    return resultat;
}

QString ModeAffichageTitreArtiste(int32_t /*lMode*/, const QString& sTexte)
{
    return sTexte;
}

// =============================================================================================
// Cue points

int32_t DeltaFadeSecurite(const QString& sCode)
{
    // The margin in milliseconds that PtxChargerPointeurVerifierCoherence keeps free between the
    // end of the fade-out and the end of the sound.
    const QString prefixe = sCode.left(3);
    return (prefixe == QStringLiteral("PUB") || prefixe == QStringLiteral("PRE") ||
            prefixe == QStringLiteral("EXT"))
               ? 48
               : 96;
}

void PtxChargerPointeur(int16_t nBase,
                        int16_t nStation,
                        const QString& sCode,
                        int16_t nType,
                        int32_t& lValeur1,
                        int32_t& lValeur2,
                        const QString& sTag)
{
    const QString tag = sTag + QStringLiteral(":") + kModule + QStringLiteral("PtxChargerPointeur");
    GestionErreur err(tag, nBase);
    // Zeroed first, so a bad type, a missing record and a failed read all give 0 and 0. A caller
    // cannot tell these from stored zeros.
    lValeur1 = 0;
    lValeur2 = 0;
    // Only the types written as one digit pass; type 'D' is read by PtxChargerPointeurPitch.
    if (nType < 0 || nType > 9) {
        err.Signaler(5);
        return;
    }
    err.Pas(10, [&] {
        if (!lirePointeur(nBase, nStation, sCode, QChar(u'0' + nType), tag))
            return;
        // Separates the conversion of the values from the read in the error report.
        err.Etape(20);
        lValeur1 = EntierTexte(EnrPointeur.Valeur1());
        lValeur2 = EntierTexte(EnrPointeur.Valeur2());
    });
}

void PtxChargerPointeurLevel(int16_t nBase, int16_t nStation, const QString& sCode, float& sgLevel)
{
    const QString tag = kModule + QStringLiteral("PtxChargerPointeurLevel");
    GestionErreur err(tag, nBase);
    // The level when the title has no record of type 8.
    sgLevel = 0;
    err.Pas(10, [&] {
        if (!lirePointeur(nBase, nStation, sCode, u'8', tag))
            return;
        // The value is stored in hundredths and its sign apart: "350" with "--" gives -3.5. Any
        // other sign text leaves it positive.
        double level = NombreTexte(EnrPointeur.Valeur1()) / 100.0;
        if (EnrPointeur.Signe() == QStringLiteral("--"))
            level = -level;
        sgLevel = static_cast<float>(level);
    });
}

void PtxChargerPointeurPitch(int16_t nBase, int16_t nStation, const QString& sCode, int32_t& lPitch)
{
    const QString tag = kModule + QStringLiteral("PtxChargerPointeurPitch");
    GestionErreur err(tag, nBase);
    // The ratio is in millionths, so 1000000 means unchanged speed and is what a missing record
    // gives.
    lPitch = 1000000;
    err.Pas(10, [&] {
        if (!lirePointeur(nBase, nStation, sCode, u'D', tag))
            return;
        // The record holds hundredths of a percent: "250" is 2.5 and gives a ratio of 1025000, or
        // 975000 with the sign "--".
        double p = NombreTexte(EnrPointeur.Valeur1()) / 100.0;
        if (EnrPointeur.Signe() == QStringLiteral("--"))
            p = -p;
        if (p == 0)
            return;
        // CLng gives no value when the result does not fit. Error 6 is then raised before lPitch
        // is written, so the neutral ratio remains.
        const auto ratio = Vb::CLng((100.0 + p) * 1000000.0 / 100.0);
        if (!ratio)
            Err_Raise(6);
        lPitch = *ratio;
    });
}

void PtxChargerPointeurSend(int16_t nBase,
                            int16_t nStation,
                            const QString& sCode,
                            int16_t& nNoSend,
                            int32_t& lSend)
{
    const QString tag = kModule + QStringLiteral("PtxChargerPointeurSend");
    GestionErreur err(tag, nBase);
    // Stays -1 when no send is stored, which differs from a stored send number 0.
    nNoSend = -1;
    lSend = 0;
    err.Pas(10, [&] {
        if (!lirePointeur(nBase, nStation, sCode, u'6', tag))
            return;
        // In this type of record the sign field carries the send number and not a sign. Both
        // conversions are checked before either output is set, so an overflow cannot leave a
        // number without its value.
        const auto numero = Vb::CInt(NombreTexte(EnrPointeur.Signe()));
        const auto valeur = Vb::CLng(NombreTexte(EnrPointeur.Valeur1()));
        if (!numero || !valeur)
            Err_Raise(6);
        nNoSend = *numero;
        lSend = *valeur;
    });
}

void PtxChargerPointeurVerifierCoherence(int16_t nBase,
                                         const QString& sCode,
                                         int32_t lSoundDuration,
                                         int32_t& FadeInPosition,
                                         int32_t& FadeInDuration,
                                         int32_t& StartNextPosition,
                                         int32_t& FadeOutPosition,
                                         int32_t& FadeOutDuration)
{
    GestionErreur err(kModule + QStringLiteral("PtxChargerPointeurVerifierCoherence"));
    // The steps below depend on their order: the fade-out is settled first, then the start of the
    // next title and the fade-in are checked against it.
    const int32_t m = DeltaFadeSecurite(sCode);
    const QString prefixe = sCode.left(3);
    // Held in 64 bits so that the subtractions below cannot overflow before versEntier32 checks
    // their result.
    const int64_t duree = lSoundDuration;
    err.Pas(10, [&] {
        if (FadeOutPosition >= 0)
            return;
        // A negative position means none was set. A 200000 ms sound with the 96 ms margin gets
        // 199904 and no fade; a sound shorter than the margin gets 0.
        FadeOutPosition = versEntier32(std::max<int64_t>(duree - m, 0));
        FadeOutDuration = 0;
    });
    err.Pas(20, [&] {
        // The latest start that lets the fade finish before the margin: 10000 ms with a 3000 ms
        // fade gives 10000 - 3000 - 96 = 6904, so a position of 8000 is moved back to 6904. An
        // unknown duration of 0 skips the check.
        const int64_t limite = duree - FadeOutDuration - m;
        if (!(duree > 0 && FadeOutPosition > limite))
            return;
        const int32_t ancien = FadeOutPosition;
        int32_t nouveau = versEntier32(limite);
        // A fade longer than the sound makes the limit negative, hence the floor of 0.
        CheckValiditeValeurMin(nouveau, 0);
        tracerCoherence(
            nBase, sCode,
            QStringLiteral("     FadeOutPosition > SoundDuration - FadeOutDuration - DeltaFadeSecurite: ") +
                QString::number(ancien) + QStringLiteral(" ms > ") + QString::number(lSoundDuration) +
                QStringLiteral(" - ") + QString::number(FadeOutDuration) + QStringLiteral(" - ") +
                QString::number(m) + QStringLiteral(" ms |Changed from ") + QString::number(ancien) +
                QStringLiteral(" ms to ") + QString::number(nouveau) + QStringLiteral(" ms"));
        FadeOutPosition = nouveau;
    });
    // e and d are the end point and fade length used by the two checks below. They are copies, so
    // the case of position 0 can use the full duration without changing the caller's fade-out.
    int32_t e = FadeOutPosition;
    int32_t d = FadeOutDuration;
    if (FadeOutPosition == 0) {
        e = lSoundDuration;
        d = 0;
    }
    err.Pas(30, [&] {
        if (StartNextPosition < 0) {
            const int32_t ancien = StartNextPosition;
            // For these two prefixes an unset start becomes 0 without a trace; other titles start
            // the next one at e.
            if (prefixe == QStringLiteral("PRE") || prefixe == QStringLiteral("EXT")) {
                StartNextPosition = 0;
                return;
            }
            tracerCoherence(nBase, sCode,
                            QStringLiteral("     StartNextPosition change to FadeOutPosition: ") +
                                QString::number(ancien) + QStringLiteral(" ms change to ") +
                                QString::number(e) + QStringLiteral(" ms"));
            // With e at 6904 and d at 3000, a start from 9904 on is moved to 6904, while 9000,
            // inside the fade, is kept. The sum is made in 64 bits so that it cannot overflow.
            // Without a fade (d is 0) a start that is not negative is left alone.
            StartNextPosition = e;
        } else if (int64_t(StartNextPosition) >= int64_t(e) + d && d > 0) {
            const int32_t ancien = StartNextPosition;
            tracerCoherence(nBase, sCode,
                            QStringLiteral("     StartNextPosition >= FadeOutPosition + FadeOutDuration: ") +
                                QString::number(ancien) + QStringLiteral(" ms >= ") + QString::number(e) +
                                QStringLiteral(" + ") + QString::number(d) +
                                QStringLiteral(" ms |Changed from ") + QString::number(ancien) +
                                QStringLiteral(" ms to ") + QString::number(e) + QStringLiteral(" ms"));
            StartNextPosition = e;
        }
    });
    err.Pas(40, [&] {
        // An unset fade-in becomes 0 without a trace. One that begins at or after e could not be
        // heard before the end point, so it is reset and traced. Position and duration are cleared
        // together, so no length remains without its start.
        if (FadeInPosition < 0) {
            FadeInPosition = 0;
            FadeInDuration = 0;
        } else if (FadeInPosition >= e) {
            tracerCoherence(
                nBase, sCode,
                QStringLiteral("     FadeInPosition: Too close with PlayDuration |Changed from ") +
                    QString::number(FadeInPosition) + QStringLiteral(" ms to 0 ms"));
            FadeInPosition = 0;
            FadeInDuration = 0;
        }
    });
}

}  // namespace Lib_Public
