#include "database/Lib_Data_Pervasive.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "common/Dossiers.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/Win1252.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive_2.h"

int16_t BtrOP = 0;
int16_t BtrNoCle = 0;
int16_t BtrNoFichier = 0;
QString BtrCle;
int16_t BtrStatus = 0;

TableOuvertsBTR FichiersBTROuverts{};
TableBlocsBTR BlocsPositionBTR{};
std::array<int32_t, 71> LongueursEnrBTR{};
std::array<std::array<std::array<QString, kNbStationsBTR + 1>, 71>, kNbBasesBTR> CheminsFichiersBTR;
QStringList ListeFichiersOuverts;
std::array<std::array<QString, kNbHistoriqueBTR>, kNbBasesBTR> HistoriqueOperationsBTR;
bool BtrieveAbsent = false;
bool BtrieveAbsentSignale = false;
std::array<uint8_t, 160> SpecCreationBTR{};

using Lib_Public::GestionErreur;
using Lib_Public::N2S;

namespace Lib_Data_Pervasive {

namespace {

const QString kModule = QStringLiteral("Lib_Data_Pervasive:");

constexpr int kLongueurCle = 255;

ClientBTR g_client;

// The cursor of each scan: the position block left by the last successful read of a base,
// station, file and key number. A Get Next continues from the block of its own key, so that a
// lookup on another key of the same file between two steps of a scan does not move the scan.
QHash<quint32, Btrieve::PositionBlock> g_curseurs;

// The files whose "not open" box was shown in this run: the operator is told once per file; every
// later refusal is traced.
QSet<quint32> g_nonOuvertsSignales;

quint32 cleCurseur(int16_t nBase, int32_t lStation, int16_t nFichier, int16_t nNoCle)
{
    return ((quint32(nBase) * 32u + quint32(lStation)) * 128u + quint32(nFichier)) * 256u +
           quint32(quint8(nNoCle));
}

void oublierCurseurs(int16_t nBase, int32_t lStation, int16_t nFichier)
{
    const quint32 prefixe = cleCurseur(nBase, lStation, nFichier, 0) / 256u;
    for (auto it = g_curseurs.begin(); it != g_curseurs.end();) {
        if (it.key() / 256u == prefixe)
            it = g_curseurs.erase(it);
        else
            ++it;
    }
}

// After an open or a close: the file's position block and record length as the client left them;
// the scans' cursors of that file no longer mean anything.
void retenirBloc(int16_t nBase,
                 int32_t lStation,
                 int16_t nFichier,
                 const Btrieve::PositionBlock& bloc,
                 int32_t lLongueur)
{
    BlocsPositionBTR.at(static_cast<size_t>(nBase))
        .at(static_cast<size_t>(lStation))
        .at(static_cast<size_t>(nFichier)) = bloc;
    LongueursEnrBTR.at(static_cast<size_t>(nFichier)) = lLongueur;
    oublierCurseurs(nBase, lStation, nFichier);
}

int16_t appelClient(int16_t nOP,
                    Btrieve::PositionBlock& bloc,
                    QByteArray& donnees,
                    int32_t& lLongueur,
                    QByteArray& cle,
                    int16_t nLongueurCle,
                    int16_t nNoCle)
{
    std::span<uint8_t, Btrieve::PositionBlockSize> vueBloc(bloc);
    if (g_client)
        return g_client(nOP, vueBloc, Btrieve::bytes(donnees), lLongueur, Btrieve::bytes(cle), nLongueurCle,
                        nNoCle);
    return BTRCALL(nOP, vueBloc, Btrieve::bytes(donnees), lLongueur, Btrieve::bytes(cle), nLongueurCle,
                   nNoCle);
}

// The client can start (with a test client installed, that client answers).
bool clientDisponible()
{
    return g_client ? true : Btrieve::clientAvailable();
}

// The Windows-1252 byte of one character, "?" when the code page has none (as Win1252::encode).
char octetDe(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    const int octet = Win1252::byteOf(c);
    return octet < 0 ? '?' : static_cast<char>(octet);
}

// The key buffer of a call, filled in place: the key text in Windows-1252 (as Win1252::encode
// gives it: a surrogate pair is one "?") followed by zero bytes. Every call and every record of a
// scan goes through here, so nothing is allocated.
void remplirTamponCle(const QString& sCle, QByteArray& cle)
{
    char* out = cle.data();
    const qsizetype taille = cle.size();
    const QChar* texte = sCle.constData();
    const qsizetype n = sCle.size();
    qsizetype o = 0;
    for (qsizetype i = 0; i < n && o < taille; ++i) {
        const char16_t c = texte[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(texte[i + 1].unicode()))
            ++i;
        out[o++] = octetDe(c);
    }
    std::memset(out + o, 0, static_cast<size_t>(taille - o));
}

// The character of each Windows-1252 byte (as Win1252::decode).
const std::array<char16_t, 256>& tableDecodage()
{
    static const std::array<char16_t, 256> table = [] {
        QByteArray octets(256, '\0');
        for (int i = 0; i < 256; ++i)
            octets[i] = static_cast<char>(i);
        const QString texte = Win1252::decode(octets);
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<size_t>(i)] = texte[i].unicode();
        return t;
    }();
    return table;
}

// Puts the first n bytes of the key buffer back into the caller's key text, over its first n
// characters (the rest stays as it was). The text is only written, and so detached, where it
// changes.
void relireTamponCle(const QByteArray& cle, qsizetype n, QString& sCle)
{
    const std::array<char16_t, 256>& table = tableDecodage();
    const auto* octets = reinterpret_cast<const uint8_t*>(cle.constData());
    qsizetype i = 0;
    const QChar* avant = sCle.constData();
    while (i < n && avant[i].unicode() == table[octets[i]])
        ++i;
    if (i == n)
        return;
    QChar* apres = sCle.data();
    for (; i < n; ++i)
        apres[i] = QChar(table[octets[i]]);
}

// The copies of the record buffers and the key buffer handed to the client, kept from one call to
// the next so that a scan allocates nothing per record.
std::array<QByteArray, 71> g_copiesEnregistrement;
QByteArray g_copieCle;
bool g_copiesEnService = false;

// A path as the client takes it: the local form (Windows-made folders translated), as bytes of
// the file system, followed by a NUL and never shorter than the 255-byte key buffer.
QByteArray tamponChemin(const QString& sChemin)
{
    QByteArray cle = QFile::encodeName(PathMap::toLocal(sChemin));
    cle.append('\0');
    if (cle.size() < kLongueurCle)
        cle.append(QByteArray(kLongueurCle - cle.size(), '\0'));
    return cle;
}

// The key text as the history shows it: characters that cannot be shown blanked, and the accented
// letters of the French keys folded to their plain letters.
QString texteHistorique(const QString& sCle)
{
    QString texte = sCle;
    Lib_Public::ClearChaine(texte);
    static const QString accents = QStringLiteral("éèàçûôâëù");
    static const QString simples = QStringLiteral("eeacuoaeu");
    for (QChar& c : texte) {
        const qsizetype i = accents.indexOf(c);
        if (i >= 0)
            c = simples[i];
    }
    return texte;
}

QString debutHistorique(int16_t nFichier)
{
    return QStringLiteral("File:") + N2S(nFichier, 2, 0, QStringLiteral("0"));
}

QString finHistorique(int32_t lStation, int16_t nOP, int16_t nNoCle, const QString& sCle)
{
    return QStringLiteral(" Station:") + QString::number(lStation) + QStringLiteral(" OP:") +
           N2S(nOP, 2, 0, QStringLiteral("0")) + QStringLiteral(" K:") +
           N2S(nNoCle, 2, 0, QStringLiteral("0")) + QStringLiteral(" [") + texteHistorique(sCle) +
           QStringLiteral("]");
}

bool estGet(int16_t nOP)
{
    return nOP == kBtrGetEqual || nOP == kBtrGetNext || nOP == kBtrGetGreaterOrEqual;
}

// The six characters that other programs write for an apostrophe: grave accent, the four
// typographic quotes and the bullet.
void reparerApostrophes(QString& texte)
{
    for (QChar& c : texte) {
        const int octet = Win1252::byteOf(c.unicode());
        if (octet == 96 || (octet >= 145 && octet <= 149))
            c = u'\'';
    }
}

void reparerArtiste()
{
    QString nom = EnrArtiste.Nom();
    reparerApostrophes(nom);
    EnrArtiste.setNom(nom);
    QString suite = EnrArtiste.NomSuite();
    if (Vb::IsNumeric(suite))
        suite = QString(12, u' ');
    else
        suite.replace(QChar(u'\0'), QChar(u' '));
    reparerApostrophes(suite);
    EnrArtiste.setNomSuite(suite);
    QString nomExport = EnrArtiste.NomExport();
    reparerApostrophes(nomExport);
    EnrArtiste.setNomExport(nomExport);
}

// The record of a title as the other programs of the suite may have left it, put right on its
// bytes (every field is single-byte text): no valid station code gives "KKKKK", NUL bytes in the
// title's continuation become blanks, no high digits of the duration give "00", a continuation of
// zeros only is blank, the ".s4" mark becomes "N00", and anything but "N" listable is "O". Every
// record a scan reads passes here.
void reparerMorceau(QByteArray& enregistrement)
{
    constexpr qsizetype kListable = 206;
    constexpr qsizetype kSuite = 289;
    constexpr qsizetype kStations = 453;
    constexpr qsizetype kDureeHaute = 465;
    constexpr qsizetype kMarque = 536;
    // The buffer always holds the whole 900-byte record.
    if (enregistrement.size() < kMarque + 3)
        return;
    const char* o = enregistrement.constData();

    bool stationValide = false;
    for (qsizetype i = kStations; i < kStations + 5; ++i)
        stationValide = stationValide || std::memchr("ON12ABCDEFGHIJKLonabcdefghijkl", o[i], 30) != nullptr;
    bool nul = false;
    bool zeros = true;
    for (qsizetype i = kSuite; i < kSuite + 40; ++i) {
        nul = nul || o[i] == '\0';
        zeros = zeros && o[i] == '0';
    }
    const char h0 = o[kDureeHaute];
    const char h1 = o[kDureeHaute + 1];
    const bool chiffres = h0 >= '0' && h0 <= '9' && h1 >= '0' && h1 <= '9';
    const bool dureeAEcrire =
        chiffres ? false : NombreTexte(QString::fromLatin1(o + kDureeHaute, 2)) == 0;  // "00" already reads 0
    const bool marque =
        o[kMarque] == '.' && (o[kMarque + 1] == 's' || o[kMarque + 1] == 'S') && o[kMarque + 2] == '4';
    const bool listable = o[kListable] == 'N' || o[kListable] == 'O';
    if (stationValide && !nul && !zeros && !dureeAEcrire && !marque && listable)
        return;

    char* d = enregistrement.data();
    if (!stationValide)
        std::memset(d + kStations, 'K', 5);
    if (zeros)
        std::memset(d + kSuite, ' ', 40);
    for (qsizetype i = kSuite; i < kSuite + 40; ++i)
        if (d[i] == '\0')
            d[i] = ' ';
    if (dureeAEcrire) {
        d[kDureeHaute] = '0';
        d[kDureeHaute + 1] = '0';
    }
    if (marque)
        std::memcpy(d + kMarque, "N00", 3);
    if (!listable)
        d[kListable] = 'O';
}

// The "not open" refusal: the operator is told once per file of a station; every refusal is
// traced as an incident.
void signalerNonOuvert(int16_t nBase,
                       int16_t nFichier,
                       int16_t nNoCle,
                       int16_t nOP,
                       int32_t lStation,
                       const QString& sCle,
                       const QString& sTag)
{
    const QString texte = QStringLiteral("Fichier non ouvert: #: ") + QString::number(nFichier) +
                          QStringLiteral(" NoCle: ") + QString::number(nNoCle) + QStringLiteral(" Lng: ") +
                          QString::number(sCle.length()) + QStringLiteral(" OP: ") + QString::number(nOP) +
                          QStringLiteral("\nKey:") + sCle + QStringLiteral("\n Sub: ") + sTag;
    Lib_Public::TraceLog(nBase, -1, -1, QStringLiteral("Err: ") + texte, true, -1, QString(), true);
    const quint32 cle = cleCurseur(nBase, lStation, nFichier, 0);
    if (g_nonOuvertsSignales.contains(cle))
        return;
    g_nonOuvertsSignales.insert(cle);
    Vb::MsgBox(texte, Vb::vbCritical + Vb::vbOKOnly, Lib_Public::CaptionPrincipale());
}

}  // namespace

// =============================================================================================
// Attendance

namespace {
std::function<bool()> g_sansOperateur;
}

bool SansOperateur()
{
    return g_sansOperateur && g_sansOperateur();
}

void SetSansOperateur(std::function<bool()> hook)
{
    g_sansOperateur = std::move(hook);
}

bool EstStatutVerrou(int16_t nStatus)
{
    return (nStatus >= 36 && nStatus <= 39) || nStatus == 83 || nStatus == 92 || nStatus == 81 ||
           nStatus == 84 || nStatus == 85;
}

// =============================================================================================
// History and the end of the program

void AjouterHistorique(int16_t nBase, const QString& sLigne)
{
    if (nBase < 0 || nBase >= kNbBasesBTR)
        return;
    auto& historique = HistoriqueOperationsBTR[static_cast<size_t>(nBase)];
    for (size_t i = historique.size() - 1; i > 0; --i)
        historique[i] = historique[i - 1];
    historique[0] = sLigne;
}

void MarquerHistorique(int16_t nBase, int16_t nStatus)
{
    if (nBase < 0 || nBase >= kNbBasesBTR)
        return;
    QString& ligne = HistoriqueOperationsBTR[static_cast<size_t>(nBase)][0];
    if (!ligne.startsWith(QStringLiteral("S:")))
        ligne = QStringLiteral("S:") + N2S(nStatus, 5, 0, QStringLiteral("0")) + QStringLiteral(" ") + ligne;
}

void AbandonProgramme(const QString& sTag)
{
    Lib_Public::TraceLog(-1, -1, -1,
                         QStringLiteral("Err: Database: the operator ended the program |Sub: ") + sTag, true,
                         -1, QString(), true);
    int cancel = 0;
    if (Lib_Public::Hote().FormUnloadPrincipale)
        Lib_Public::Hote().FormUnloadPrincipale(cancel);
}

// =============================================================================================
// The call entry

int16_t BTRieve_Reel(int16_t nFichier,
                     int16_t nOP,
                     Btrieve::PositionBlock& bloc,
                     int32_t& lLongueur,
                     QString& sCle,
                     int16_t nNoCle)
{
    static const QString tag = kModule + QStringLiteral("BTRieve_Reel");
    GestionErreur err(tag);
    EnregistrementBTR* tampon = TamponFichierBTR(nFichier);
    // No file without a record buffer is ever opened by the program.
    if (!tampon)
        return Btrieve::Status::FileNotOpen;
    int16_t status = Btrieve::Status::IoError;
    const bool fait = err.Pas(10, [&] {
        // The client works on copies of the record and of the key, so that a call that fails half
        // way leaves both as they were. The copies are kept between calls (a client that calls
        // back into the entry gets copies of its own).
        QByteArray donneesLocales;
        QByteArray cleLocale;
        const bool partagees = !g_copiesEnService && nFichier >= 0 &&
                               static_cast<size_t>(nFichier) < g_copiesEnregistrement.size();
        QByteArray& donnees =
            partagees ? g_copiesEnregistrement[static_cast<size_t>(nFichier)] : donneesLocales;
        QByteArray& cle = partagees ? g_copieCle : cleLocale;
        struct EnService {
            bool actif;
            explicit EnService(bool a) : actif(a) { g_copiesEnService = g_copiesEnService || a; }
            ~EnService()
            {
                if (actif)
                    g_copiesEnService = false;
            }
        } enService(partagees);
        const QByteArray& octets = tampon->Octets();
        donnees.resize(octets.size());
        if (!octets.isEmpty())
            std::memcpy(donnees.data(), octets.constData(), static_cast<size_t>(octets.size()));
        cle.resize(kLongueurCle);
        remplirTamponCle(sCle, cle);
        Btrieve::PositionBlock blocAppel = bloc;
        int32_t longueur = lLongueur;
        err.Etape(20);
        status = appelClient(nOP, blocAppel, donnees, longueur, cle, kLongueurCle, nNoCle);
        err.Etape(30);
        bloc = blocAppel;
        lLongueur = longueur;
        // The copy has the buffer's length: it becomes the buffer, and the old image the next copy.
        tampon->Octets().swap(donnees);
        relireTamponCle(cle, std::min<qsizetype>(sCle.length(), kLongueurCle), sCle);
    });
    // A call that could not be made reads nothing: its status says so.
    if (!fait)
        return Btrieve::Status::IoError;
    return status;
}

void BTrieveTestCle(int16_t nOP, const QString& sCle, int16_t nNoCle, int16_t nFichier, const QString& sTag)
{
    static const QString tag = kModule + QStringLiteral("BTrieveTestCle");
    GestionErreur err(tag);
    err.Pas(10, [&] {
        if (nFichier < 0 || nFichier > 49)
            return;
        const DefinitionFichierBTR& def = TableFichiersBTR[static_cast<size_t>(nFichier)];
        if (!def.Definie() || nNoCle < 0 || nNoCle >= def.NbCles)
            return;
        const int32_t minimum = def.LongueurCle(nNoCle);
        if (sCle.length() >= minimum)
            return;
        err.Etape(20);
        Lib_Public::TraceLog(-1, -1, -1,
                             QStringLiteral("Err: Key too short: NoFile: ") + QString::number(nFichier) +
                                 QStringLiteral(" Key: ") + QString::number(nNoCle) +
                                 QStringLiteral(" Lng: ") + QString::number(sCle.length()) +
                                 QStringLiteral(" OP: ") + QString::number(nOP) + QStringLiteral("\nKey:") +
                                 sCle + QStringLiteral(" Sub: ") + sTag,
                             true, -1, QString(), true);
        err.Etape(30);
        if (PbBFrmSetupOuverte)
            Lib_Public::TraceLogForce(Lib_Public::TamponLog());
    });
}

void BTRieve(int16_t nBase,
             int16_t nOP,
             QString& sCle,
             int16_t nNoCle,
             int16_t nFichier,
             int32_t lStation,
             const QString& sTag,
             Btrieve::PositionBlock* pCurseur)
{
    static const QString tag = kModule + QStringLiteral("BTRieve");
    GestionErreur err(tag);
    const bool baseValide = nBase >= 0 && nBase < kNbBasesBTR;
    const bool fichierValide = nFichier >= 0 && nFichier <= 70;
    if (!baseValide || !fichierValide) {
        err.Signaler(9, QStringLiteral("Base ou fichier hors limites: Base: ") + QString::number(nBase) +
                            QStringLiteral(" File: ") + QString::number(nFichier) +
                            QStringLiteral(" |Sub: ") + sTag);
        BtrStatus = Btrieve::Status::RecordManagerInactive;
        return;
    }
    err.Pas(10, [&] {
        if (!sTag.trimmed().isEmpty())
            AjouterHistorique(nBase, debutHistorique(nFichier) + finHistorique(lStation, nOP, nNoCle, sCle) +
                                         QStringLiteral(" [") + sTag + QStringLiteral("]"));
    });
    // A station outside 1..20 has no files of its own: its call is refused rather than served
    // with the data of another station.
    if (lStation < 1 || lStation > kNbStationsBTR) {
        err.Signaler(9, QStringLiteral("Station hors limites: ") + QString::number(lStation) +
                            QStringLiteral(" |Sub: ") + sTag);
        BtrStatus = Btrieve::Status::RecordManagerInactive;
        MarquerHistorique(nBase, BtrStatus);
        return;
    }
    err.Pas(20, [&] { BTrieveTestCle(nOP, sCle, nNoCle, nFichier, sTag); });

    const auto b = static_cast<size_t>(nBase);
    const auto s = static_cast<size_t>(lStation);
    const auto f = static_cast<size_t>(nFichier);
    if (FichiersBTROuverts[b][s][f] != -1) {
        err.Pas(30, [&] { signalerNonOuvert(nBase, nFichier, nNoCle, nOP, lStation, sCle, sTag); });
        BtrStatus = Btrieve::Status::RecordManagerInactive;
        MarquerHistorique(nBase, BtrStatus);
        return;
    }

    int16_t status = Btrieve::Status::IoError;
    int16_t compteur = 0;
    bool repositionne = false;
    err.Pas(40, [&] {
        for (;;) {
            if (sCle.isEmpty())
                sCle = QString(100, u' ');
            int32_t longueur = LongueursEnrBTR[f];
            Btrieve::PositionBlock& blocFichier = BlocsPositionBTR[b][s][f];
            const quint32 curseur = cleCurseur(nBase, lStation, nFichier, nNoCle);
            Btrieve::PositionBlock bloc = blocFichier;
            if (nOP == kBtrGetNext && pCurseur)
                bloc = *pCurseur;
            else if (nOP == kBtrGetNext && g_curseurs.contains(curseur))
                bloc = g_curseurs.value(curseur);
            status = BTRieve_Reel(nFichier, nOP, bloc, longueur, sCle, nNoCle);
            BtrStatus = status;
            LongueursEnrBTR[f] = longueur;
            blocFichier = bloc;
            if (status == 0 && estGet(nOP)) {
                if (pCurseur)
                    *pCurseur = bloc;
                else
                    g_curseurs.insert(curseur, bloc);
            }

            if (status == Btrieve::Status::DifferentKeyNumber) {
                if (nOP == kBtrGetNext && !repositionne) {
                    // The position was set on another key: find the record last read again on this
                    // key, and take the next one from there.
                    Btrieve::PositionBlock blocRepos = blocFichier;
                    int32_t longueurRepos = LongueursEnrBTR[f];
                    QString cleRepos = sCle;
                    const int16_t egal =
                        BTRieve_Reel(nFichier, kBtrGetEqual, blocRepos, longueurRepos, cleRepos, nNoCle);
                    if (egal == 0) {
                        if (pCurseur)
                            *pCurseur = blocRepos;
                        else
                            g_curseurs.insert(curseur, blocRepos);
                        repositionne = true;
                        continue;
                    }
                }
                if (Lib_Data_Pervasive_2::ErreurBTrieve(nBase, nFichier, sCle, tag) == Vb::vbRetry &&
                    !PbBQuitterApplication)
                    continue;
                return;
            }
            if (EstStatutVerrou(status)) {
                // Nobody attends: the caller gets the lock at once and tries again later.
                if (SansOperateur())
                    return;
                ++compteur;
                if (compteur > kEssaisSilencieux &&
                    (Lib_Data_Pervasive_2::ErreurBTrieve(nBase, nFichier, sCle, tag) != Vb::vbRetry ||
                     PbBQuitterApplication))
                    return;
                Lib_Systeme::WaitOnDuration(1000);
                if (PbBQuitterApplication)
                    return;
                continue;
            }
            if (status == Btrieve::Status::RecordConflict) {
                ++compteur;
                // A conflict that does not clear is given back as it is: nothing was read or written.
                if (compteur > kEssaisSilencieux || SansOperateur())
                    return;
                Lib_Systeme::WaitOnDuration(500);
                if (PbBQuitterApplication)
                    return;
                continue;
            }
            return;
        }
    });
    BtrStatus = status;
    MarquerHistorique(nBase, status);
    err.Pas(50, [&] {
        if (!estGet(nOP))
            return;
        if (nFichier == 20)
            reparerArtiste();
        else if (nFichier == 22)
            reparerMorceau(EnrMorceau.Octets());
    });
}

// =============================================================================================
// File names and creation

QString NomFichierBTR(int16_t nFichier, int16_t nIdxStation)
{
    GestionErreur err(kModule + QStringLiteral("NomFichierBTR"));
    QString nom;
    err.Pas(10, [&] {
        const DefinitionFichierBTR& def = TableFichiersBTR.at(static_cast<size_t>(nFichier));
        nom = def.NomBase.trimmed() + QStringLiteral(".bt6");
        if (def.ParStation == QStringLiteral("O")) {
            if (nIdxStation < 0 || nIdxStation >= kNbStationsBTR || nom.size() < 5)
                Lib_Public::Err_Raise(9);
            nom[4] = QChar(u'A' + nIdxStation);
        }
    });
    return nom;
}

void InitStructureFichierBTR(int16_t nFichier, bool bCompression)
{
    GestionErreur err(kModule + QStringLiteral("InitStructureFichierBTR"));
    auto ecrire16 = [](size_t offset, int32_t valeur) {
        const auto v16 = Vb::CInt(static_cast<double>(valeur));
        if (!v16)
            Lib_Public::Err_Raise(6);
        const auto v = static_cast<uint16_t>(*v16);
        SpecCreationBTR[offset] = static_cast<uint8_t>(v & 0xFF);
        SpecCreationBTR[offset + 1] = static_cast<uint8_t>(v >> 8);
    };
    err.Pas(10, [&] {
        const DefinitionFichierBTR& def = TableFichiersBTR.at(static_cast<size_t>(nFichier));
        ecrire16(0, def.LongueurEnregistrement);
        ecrire16(2, def.TaillePage);
        ecrire16(4, def.NbCles);
        ecrire16(10, bCompression ? 8 : 0);
        for (size_t k = 0; k < def.Segments.size(); ++k) {
            const size_t base = 16 + 16 * k;
            ecrire16(base, def.Segments[k].Position);
            ecrire16(base + 2, def.Segments[k].Longueur);
            ecrire16(base + 4, def.Segments[k].Flags);
            SpecCreationBTR[base + 10] = 0;
        }
    });
}

int16_t CreationStructureVide(const QString& sChemin)
{
    GestionErreur err(kModule + QStringLiteral("CreationStructureVide"));
    err.Pas(10, [&] {
        Btrieve::PositionBlock bloc = Btrieve::freshPositionBlock();
        int32_t longueur = 160;
        QByteArray spec(reinterpret_cast<const char*>(SpecCreationBTR.data()),
                        static_cast<qsizetype>(SpecCreationBTR.size()));
        QByteArray cle = tamponChemin(sChemin);
        const auto longueurCle = static_cast<int16_t>(std::min<qsizetype>(cle.indexOf('\0'), 32767));
        BtrStatus = appelClient(Btrieve::Op::Create, bloc, spec, longueur, cle, longueurCle, 0);
    });
    return BtrStatus;
}

// =============================================================================================
// Opening and closing

bool OuvertureFichierBTrieve(int16_t nBase,
                             int16_t nFichier,
                             const QString& sChemin,
                             int32_t& lLongueur,
                             int32_t lStation,
                             int16_t nModeOuverture)
{
    const QString tag = kModule + QStringLiteral("OuvertureFichierBTrieve");
    GestionErreur err(tag);
    bool ouvert = false;
    Btrieve::PositionBlock bloc = Btrieve::freshPositionBlock();
    bool appele = false;
    bool finPendantAttente = false;  // the run ended during a wait: the operator is asked nothing
    err.Pas(10, [&] {
        const QFileInfo info(PathMap::toLocal(sChemin));
        if (!info.isFile() || info.isHidden()) {
            BtrStatus = Btrieve::Status::FileNotFound;
            return;
        }
        err.Etape(20);
        if (!clientDisponible()) {
            // The database client cannot start: suite mode is left, and the operator is told once.
            BtrieveAbsent = true;
            if (!BtrieveAbsentSignale) {
                BtrieveAbsentSignale = true;
                err.Signaler(53, QString(), QStringLiteral("BTRCALL"));
            }
            return;
        }
        EnregistrementBTR* tampon = TamponFichierBTR(nFichier);
        if (!tampon)
            Lib_Public::Err_Raise(9);
        err.Etape(30);
        // A file another station holds locked for a moment is waited for as the call entry waits
        // for its reads (one second apart, a bounded number of times); giving up at once would
        // leave it closed for the whole run. A lock that outlasts the attempts fails the open.
        const int32_t longueurDemandee = lLongueur;
        for (int16_t compteur = 0;;) {
            bloc = Btrieve::freshPositionBlock();
            lLongueur = longueurDemandee;
            QByteArray donnees = tampon->Octets();
            QByteArray cle = tamponChemin(sChemin);
            BtrStatus =
                appelClient(Btrieve::Op::Open, bloc, donnees, lLongueur, cle, kLongueurCle, nModeOuverture);
            tampon->setOctets(donnees);
            appele = true;
            if (!EstStatutVerrou(BtrStatus) || SansOperateur() || ++compteur > kEssaisSilencieux)
                break;
            Lib_Systeme::WaitOnDuration(1000);
            if (PbBQuitterApplication) {
                finPendantAttente = true;
                break;
            }
        }
    });
    if (BtrieveAbsent && !appele && BtrStatus != Btrieve::Status::FileNotFound)
        return false;
    err.Pas(40, [&] {
        if (BtrStatus != 0) {
            QString ligne = debutHistorique(nFichier);
            if (BtrStatus == Btrieve::Status::FileNotFound)
                ligne += QStringLiteral(" (") + sChemin + QStringLiteral(")");
            AjouterHistorique(nBase, ligne + finHistorique(lStation, 0, 0, sChemin));
            if (!finPendantAttente)
                Lib_Data_Pervasive_2::ErreurBTrieve(nBase, nFichier, sChemin, tag);
            return;
        }
        retenirBloc(nBase, lStation, nFichier, bloc, lLongueur);
        ouvert = true;
    });
    return ouvert;
}

int16_t FichierPervasiveOuvrir(int16_t nBase,
                               int16_t nPremiereStation,
                               int16_t nDerniereStation,
                               int16_t nFichier,
                               int16_t nModeOuverture)
{
    const QString tag = kModule + QStringLiteral("FichierPervasiveOuvrir");
    GestionErreur err(tag);
    err.Pas(10, [&] { InitStructureFichierBTR(nFichier, true); });
    if (nBase < 0 || nBase >= kNbBasesBTR || nFichier < 0 || nFichier > 70) {
        err.Signaler(9);
        return Btrieve::Status::RecordManagerInactive;
    }
    int16_t echec = 0;
    for (int32_t s = nPremiereStation; s <= nDerniereStation; ++s) {
        if (s < 1 || s > kNbStationsBTR) {
            err.Signaler(9, QStringLiteral("Station hors limites: ") + QString::number(s));
            continue;
        }
        const auto b = static_cast<size_t>(nBase);
        const auto f = static_cast<size_t>(nFichier);
        const auto st = static_cast<size_t>(s);
        QString chemin;
        auto existe = [&] {
            return ListeFichiersOuverts.contains(chemin) || Lib_Systeme::File_Exist(chemin, tag, true);
        };
        err.Pas(20, [&] {
            chemin = Lib_Public::CheckRep(DossierData) + NomFichierBTR(nFichier, static_cast<int16_t>(s - 1));
            CheminsFichiersBTR[b][f][st] = chemin;
            FichiersBTROuverts[b][st][f] = 0;
        });
        bool present = false;
        err.Pas(30, [&] { present = existe(); });
        err.Pas(40, [&] {
            if (present || !(nFichier == 37 || (nFichier >= 40 && nFichier <= 49)))
                return;
            Lib_Public::TraceLog(
                nBase, -1, -1,
                QStringLiteral("File: ") + chemin + QStringLiteral(" not found |Create empty structure"),
                false, -1, QString(), true);
            CreationStructureVide(chemin);
            present = existe();
        });
        if (!present) {
            // A file that is missing (its folder too, maybe) or empty is a fault of the database as
            // much as one the open meets: nobody attends the start that meets it, and its titles
            // would stay silent on their carts with nothing said. It is told as the open's fault.
            if (SansOperateur())
                err.Pas(45, [&] {
                    BtrStatus = QFileInfo::exists(PathMap::toLocal(chemin)) ? Btrieve::Status::NotABtrieveFile
                                                                            : Btrieve::Status::FileNotFound;
                    AjouterHistorique(nBase, debutHistorique(nFichier) + QStringLiteral(" (") + chemin +
                                                 QStringLiteral(")") +
                                                 finHistorique(static_cast<int32_t>(s), 0, 0, chemin));
                    Lib_Data_Pervasive_2::ErreurBTrieve(nBase, nFichier, chemin, tag);
                });
            continue;
        }
        err.Pas(50, [&] {
            int32_t longueur = SpecCreationBTR[0] | (SpecCreationBTR[1] << 8);
            if (OuvertureFichierBTrieve(nBase, nFichier, chemin, longueur, s, nModeOuverture)) {
                FichiersBTROuverts[b][st][f] = -1;
                if (!ListeFichiersOuverts.contains(chemin))
                    ListeFichiersOuverts.append(chemin);
            } else {
                echec = BtrStatus != 0 ? BtrStatus : Btrieve::Status::IoError;
            }
        });
        if (BtrieveAbsent)
            break;
    }
    return echec;
}

bool FermetureFichierBTrieve(int16_t nBase,
                             int16_t nFichier,
                             const QString& sChemin,
                             int32_t& lLongueur,
                             int32_t lStation)
{
    const QString tag = kModule + QStringLiteral("FermetureFichierBTrieve");
    GestionErreur err(tag);
    bool ferme = false;
    err.Pas(10, [&] {
        Btrieve::PositionBlock bloc = Btrieve::freshPositionBlock();
        EnregistrementBTR* tampon = TamponFichierBTR(nFichier);
        if (!tampon)
            Lib_Public::Err_Raise(9);
        QByteArray donnees = tampon->Octets();
        QByteArray cle = tamponChemin(sChemin);
        BtrStatus = appelClient(Btrieve::Op::Stop, bloc, donnees, lLongueur, cle, kLongueurCle, 0);
        tampon->setOctets(donnees);
        err.Etape(20);
        if (BtrStatus != 0) {
            Lib_Data_Pervasive_2::ErreurBTrieve(nBase, nFichier, sChemin, tag);
            return;
        }
        retenirBloc(nBase, lStation, nFichier, bloc, lLongueur);
        ferme = true;
    });
    return ferme;
}

void FichierPervasiveFermer(int16_t nBase,
                            int16_t nPremiereStation,
                            int16_t nDerniereStation,
                            int16_t nFichier)
{
    GestionErreur err(kModule + QStringLiteral("FichierPervasiveFermer"));
    if (nBase < 0 || nBase >= kNbBasesBTR || nFichier < 0 || nFichier > 70) {
        err.Signaler(9);
        return;
    }
    const auto b = static_cast<size_t>(nBase);
    const auto f = static_cast<size_t>(nFichier);
    for (int32_t s = std::max<int32_t>(nPremiereStation, 1);
         s <= std::min<int32_t>(nDerniereStation, kNbStationsBTR); ++s) {
        const auto st = static_cast<size_t>(s);
        if (FichiersBTROuverts[b][st][f] != -1)
            continue;
        err.Pas(10 * s, [&] {
            const QString chemin = CheminsFichiersBTR[b][f][st];
            int32_t longueur = SpecCreationBTR[0] | (SpecCreationBTR[1] << 8);
            if (FermetureFichierBTrieve(nBase, nFichier, chemin, longueur, s))
                FichiersBTROuverts[b][st][f] = 0;
            else
                Lib_Public::TraceLog(nBase, -1, -1, QStringLiteral("Unable to close: ") + chemin, false, -1,
                                     QString(), true);
        });
    }
}

// =============================================================================================
// Tests

ClientBTR SetClientBTR(ClientBTR client)
{
    ClientBTR ancien = std::move(g_client);
    g_client = std::move(client);
    return ancien;
}

void ReinitialiserEtat()
{
    for (auto& base : FichiersBTROuverts)
        for (auto& station : base)
            station.fill(0);
    for (auto& base : BlocsPositionBTR)
        for (auto& station : base)
            station.fill(Btrieve::freshPositionBlock());
    LongueursEnrBTR.fill(0);
    for (auto& base : CheminsFichiersBTR)
        for (auto& fichier : base)
            fichier.fill(QString());
    ListeFichiersOuverts.clear();
    for (auto& base : HistoriqueOperationsBTR)
        base.fill(QString());
    BtrieveAbsent = false;
    BtrieveAbsentSignale = false;
    SpecCreationBTR.fill(0);
    BtrOP = BtrNoCle = BtrNoFichier = BtrStatus = 0;
    BtrCle.clear();
    g_curseurs.clear();
    g_nonOuvertsSignales.clear();
}

// ---- Reads from another thread ------------------------------------------------------------------

LecteurFichiers::LecteurFichiers(int16_t nBase, int32_t lStation) : base_(nBase), station_(lStation) {}

LecteurFichiers::~LecteurFichiers()
{
    for (Fichier& f : fichiers_) {
        if (!f.propre)
            continue;
        QByteArray donnees(1, '\0');
        QByteArray cle(kLongueurCle, '\0');
        int32_t longueur = 0;
        appelClient(Btrieve::Op::Close, f.bloc, donnees, longueur, cle, kLongueurCle, 0);
    }
}

void LecteurFichiers::Preparer(int16_t nFichier)
{
    if (nFichier < 0 || nFichier > 70 || base_ < 0 || base_ >= kNbBasesBTR || station_ < 1 ||
        station_ > kNbStationsBTR)
        return;
    const auto b = static_cast<size_t>(base_);
    const auto s = static_cast<size_t>(station_);
    const auto f = static_cast<size_t>(nFichier);
    Fichier fichier;
    fichier.numero = nFichier;
    fichier.ouvert = FichiersBTROuverts[b][s][f] == -1;
    fichier.chemin = tamponChemin(CheminsFichiersBTR[b][f][s]);
    fichier.bloc = BlocsPositionBTR[b][s][f];
    const EnregistrementBTR* tampon = TamponFichierBTR(nFichier);
    fichier.longueur = tampon ? tampon->Longueur() : 0;
    fichiers_.push_back(std::move(fichier));
}

int32_t LecteurFichiers::LongueurEnregistrement(int16_t nFichier) const
{
    for (const Fichier& f : fichiers_)
        if (f.numero == nFichier)
            return f.longueur;
    return 0;
}

int16_t LecteurFichiers::Lire(int16_t nOP,
                              int16_t nFichier,
                              int16_t nNoCle,
                              QByteArray& cle,
                              QByteArray& enregistrement)
{
    Fichier* fichier = nullptr;
    for (Fichier& f : fichiers_)
        if (f.numero == nFichier)
            fichier = &f;
    if (!fichier || !fichier->ouvert || fichier->longueur <= 0)
        return Btrieve::Status::FileNotOpen;
    if (!fichier->essaye) {
        // A handle of its own, read-only: its cursors are its own. Should the open fail, the
        // reader goes on with a copy of the program's block, whose cursor is its own as well.
        fichier->essaye = true;
        Btrieve::PositionBlock bloc = Btrieve::freshPositionBlock();
        QByteArray donnees(fichier->longueur, '\0');
        QByteArray chemin = fichier->chemin;
        int32_t longueur = fichier->longueur;
        if (appelClient(Btrieve::Op::Open, bloc, donnees, longueur, chemin, kLongueurCle,
                        Btrieve::OpenMode::ReadOnly) == 0) {
            fichier->bloc = bloc;
            fichier->propre = true;
        }
    }
    if (enregistrement.size() != fichier->longueur)
        enregistrement.resize(fichier->longueur);
    if (cle.size() != kLongueurCle)
        cle.resize(kLongueurCle, '\0');
    int32_t longueur = fichier->longueur;
    const int16_t status =
        appelClient(nOP, fichier->bloc, enregistrement, longueur, cle, kLongueurCle, nNoCle);
    if (status == 0 && nFichier == 22)
        reparerMorceau(enregistrement);
    return status;
}

QByteArray LecteurFichiers::TamponCle(const QString& sCle)
{
    QByteArray cle(kLongueurCle, '\0');
    remplirTamponCle(sCle, cle);
    return cle;
}

}  // namespace Lib_Data_Pervasive
