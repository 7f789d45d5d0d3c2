/*
 * Turns the start of a cart into two notices for outside receivers. EcouterMur ties the wall's
 * signals to the two senders, which read the cart's record from Cartouches. The now-playing path
 * copies that record, queues it if another notice is in progress, inserts a database record and
 * then sends a short datagram; the RDS path builds its text and sends it directly, with no queue
 * and no database. Both texts are made of the same tags, and both datagrams leave through the
 * function given to SetEnvoiUDP, which must therefore be installed before the first notice.
 */
#include "network/Lib_Trelvin.h"

#include <cmath>
#include <deque>

#include "carts/MurCartouches.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/VbNumber.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "network/TrameBalises.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;
using Lib_Public::N2S;
using Lib_Public::TraceLog;

namespace Lib_Trelvin {

// Raised by the outermost SendData_ON_AIR and kept until the queue is drained, so a call arriving
// during any of those notices is queued instead of starting a second insert in the middle of the
// first.
bool PvBEnvoiOnAirEnCours = false;

namespace {

const QString kTagOnAir = QStringLiteral("Lib_Trelvin:SendData_ON_AIR");
const QString kTagRDS = QStringLiteral("Lib_Trelvin:SendData_Titrage_RDS");
const QString kMessageCheckOnAir = QStringLiteral("Check KXDBx55");
// Stands in for a blank song id. Its "EXT" prefix makes SlotCouleurOnAir return slot 19, so such a
// title is still announced.
const QString kSongIdExterne = QStringLiteral("EXTxxxxx");
constexpr int16_t kFichierEnvoiOnAir = 55;
// The counter fills two characters of the record, so it has 100 values, 00 to 99.
constexpr int kNbCompteurs = 100;

// A value of a notice: a ">" would end its tag early at the receiver.
QString valeur(const QString& sTexte)
{
    QString v = sTexte;
    return v.replace(u'>', QChar(0x203A));
}

// The value "A>B" under the name Art0 gives "<Art0:A›B>". The name is written unchanged, so
// callers pass plain ASCII names without ">".
QString tag(const char* sNom, const QString& sValeur)
{
    return QStringLiteral("<") + QString::fromLatin1(sNom) + QStringLiteral(":") + valeur(sValeur) +
           QStringLiteral(">");
}

// Compares as text, character by character: "042" lies in the range, "JIN" does not since J sorts
// after 9, and an empty text sorts before "000".
bool estMusique(const QString& sNature)
{
    return sNature >= QStringLiteral("000") && sNature <= QStringLiteral("999");
}

// A text that cannot be turned into a number in range gives port 0 instead of an error.
int32_t port(const QString& texte)
{
    return Vb::CLng(Vb::Val(texte)).value_or(0);
}

// A notice asked while another one runs, with what it was asked with.
struct Demande {
    int16_t cartouche = 0;
    QDateTime debut;
    // A full copy, so the notice keeps the title that started even if the cart is loaded with
    // another one while the request waits.
    TypeCartouche enregistrement;
};
// First in, first out. It is filled while PvBEnvoiOnAirEnCours is true and drained by the call
// that raised that flag.
std::deque<Demande> g_demandesEnAttente;
std::array<ListeLignes, 1> g_categoriesExportWeb;
std::array<ListeLignes, 1> g_categoriesExportLib;

SourceHeure& sourceHeure()
{
    // Created at the first call, so it exists even when another module uses it during program
    // start-up, before this file's globals are built. The same holds for envoiUDP below.
    static SourceHeure source;
    return source;
}

EnvoiUDP& envoiUDP()
{
    static EnvoiUDP envoi;
    return envoi;
}

// Without an installed sender the message is dropped and fin is not called, so no caller may count
// on fin to finish its work.
void envoyer(const QString& adresse, const QString& textePort, const QString& message, FinEnvoi fin)
{
    if (envoiUDP())
        envoiUDP()(0, adresse, port(textePort), message, 1, 64, std::move(fin));
}

QDateTime maintenant()
{
    return sourceHeure() ? sourceHeure()() : QDateTime::currentDateTime();
}

// Works in three steps: build the text, insert the record, tell the display. A return inside a
// step's lambda leaves that step alone, so the last step runs even after a failed insert; stocke
// is what carries the outcome to it.
void noticeOnAir(const Demande& demande)
{
    GestionErreur err(kTagOnAir);
    // Base and station are copied once, because window events are handled while the database waits
    // and could change the current ones between the text and the insert.
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;
    const QDateTime& debut = demande.debut;
    const TypeCartouche& c = demande.enregistrement;
    QString songId = c.SongId;
    if (songId.trimmed().isEmpty())
        songId = kSongIdExterne;
    const int16_t slot = SlotCouleurOnAir(songId);
    TraceLog(-1, demande.cartouche, -1,
             QStringLiteral("SendData_ON_AIR: Traiter: ") +
                 (slot >= 0 ? QStringLiteral("True") : QStringLiteral("False")) +
                 QStringLiteral(" |SongId: ") + songId);
    // A negative slot means the title is not announced. Leaving here also protects the cast to
    // size_t used to index the colours below.
    if (slot < 0)
        return;
    // Outside the suite there is no database to store the record in, nor a program to tell.
    if (!Environnement_KX) {
        TraceLog(-1, demande.cartouche, -1,
                 QStringLiteral("Warning: Now-playing record not stored outside the suite: nothing sent"));
        return;
    }
    QString message;
    err.Pas(70, [&] {
        const Reglages::Couleur& couleur = Reglages::Courants().couleurs[static_cast<size_t>(slot)];
        message =
            MessageOnAir(debut, station, songId, couleur.texte, couleur.fond, c.SongLib, c.SongLibExport);
    });
    bool stocke = false;
    err.Pas(90, [&] {
        int compteur = 0;
        int essais = 0;
        // The first 16 characters are the date (8), hour, minute, second and counter (2 each). Two
        // starts at 14:05:09 differ by the counter alone: the second one meets status 5 with 00
        // and tries again with 01. The record is cleared and refilled on each turn because the
        // counter in it has changed.
        while (true) {
            EnrEnvoiOnAir.Effacer();
            EnrEnvoiOnAir.setTexte(1, 8, Lib_Public::D2S(debut.date()));
            EnrEnvoiOnAir.setTexte(9, 2, N2S(debut.time().hour(), 2, 0, QStringLiteral("0")));
            EnrEnvoiOnAir.setTexte(11, 2, N2S(debut.time().minute(), 2, 0, QStringLiteral("0")));
            EnrEnvoiOnAir.setTexte(13, 2, N2S(debut.time().second(), 2, 0, QStringLiteral("0")));
            EnrEnvoiOnAir.setTexte(15, 2, N2S(compteur, 2, 0, QStringLiteral("0")));
            EnrEnvoiOnAir.setTexte(17, 4, QStringLiteral("PLAY"));
            EnrEnvoiOnAir.setTexte(21, 480, message);
            BtrOP = kBtrInsert;
            BtrNoCle = 0;
            BtrNoFichier = kFichierEnvoiOnAir;
            BtrCle = QString(16, u' ');
            Lib_Data_Pervasive::BTRieve(base, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, station, kTagOnAir);
            if (BtrStatus == 0) {
                TraceLog(base, -1, -1,
                         QStringLiteral("Player: UDP: SendData_ON_AIR_Action: Data wroten in KXDBx55: ") +
                             message + QStringLiteral(" |Nature: PLAY |NbTry: %1").arg(essais));
                stocke = true;
                return;
            }
            // Status 5, the duplicate key, is the one failure that a new counter can cure; any
            // other status is reported and ends the step with nothing stored.
            if (BtrStatus != 5) {
                Lib_Data_Pervasive_2::ErreurBTrieve(base, kFichierEnvoiOnAir, BtrCle, kTagOnAir);
                return;
            }
            TraceLog(base, -1, -1,
                     QStringLiteral("Player: UDP: SendData_ON_AIR_Action: ERR_BTR_KEY_DUPLICATE: ") +
                         EnrEnvoiOnAir.Texte(1, 8) + QStringLiteral(" ") + EnrEnvoiOnAir.Texte(9, 2) +
                         QStringLiteral(":") + EnrEnvoiOnAir.Texte(11, 2) + QStringLiteral(":") +
                         EnrEnvoiOnAir.Texte(13, 2) + QStringLiteral(":") + EnrEnvoiOnAir.Texte(15, 2) +
                         QStringLiteral(" (KXDBx55)"));
            ++compteur;
            // Gives up once 00 to 99 have all been refused, or when the program is closing. stocke
            // stays false, so the display is not told.
            if (compteur >= kNbCompteurs || PbBQuitterApplication)
                return;
            ++essais;
        }
    });
    err.Pas(110, [&] {
        const Reglages::ServeurTexte& serveur = Reglages::Courants().corvaneONAIR.serveurs[0];
        const QString adresse = serveur.adresse;
        const QString textePort = serveur.port;
        TraceLog(-1, demande.cartouche, -1,
                 QStringLiteral("SendData_ON_AIR: ADD: ") + adresse + QStringLiteral(":") + textePort);
        // The receiver reads the new record when told: it is told only of a record that is there.
        if (!stocke) {
            TraceLog(-1, demande.cartouche, -1,
                     QStringLiteral("Warning: SendData_ON_AIR: No record stored: ") + kMessageCheckOnAir +
                         QStringLiteral(" not sent"));
            return;
        }
        // A blank address or port turns the datagram off; the record stored above stays.
        if (adresse.trimmed().isEmpty() || textePort.trimmed().isEmpty())
            return;
        // Address and port are captured by value, since the callback may run after this function
        // has returned and the settings may have changed by then.
        envoyer(adresse, textePort, kMessageCheckOnAir, [adresse, textePort](bool bEnvoye) {
            if (bEnvoye)
                TraceLog(-1, -1, -1,
                         QStringLiteral("Corvane_ON_AIR: UDP: Data sended: ") + kMessageCheckOnAir +
                             QStringLiteral(" |Address: ") + adresse + QStringLiteral(":") + textePort);
        });
    });
}

}  // namespace

void SetEnvoiUDP(EnvoiUDP envoi)
{
    // Replaces the sender in place; an empty function stops both notices from leaving.
    envoiUDP() = std::move(envoi);
}

std::array<ListeLignes, 1>& ListeCategorieExportWeb()
{
    return g_categoriesExportWeb;
}

std::array<ListeLignes, 1>& ListeCategorieExportLib()
{
    return g_categoriesExportLib;
}

SourceHeure SetSourceHeure(SourceHeure source)
{
    // The old source is moved out before it is overwritten, so a caller can hand it back later to
    // restore it.
    SourceHeure ancienne = std::move(sourceHeure());
    sourceHeure() = std::move(source);
    return ancienne;
}

int16_t SlotCouleurOnAir(const QString& sSongId)
{
    const QString nature = sSongId.left(3);
    // A blank id counts as an external title and shares slot 19 with music. It must be tested
    // here, as its prefix matches no code in the table below.
    if (sSongId.trimmed().isEmpty() || estMusique(nature) || nature == QStringLiteral("EXT"))
        return 19;
    static const std::pair<const char*, int16_t> natures[] = {
        {"JIN", 20}, {"RUB", 21}, {"INF", 22}, {"EMI", 34}, {"ANN", 35}, {"CHR", 36}, {"SPE", 37}};
    // The match is exact and case-sensitive: an id starting with "INF" gives 22, one starting with
    // "inf" falls through to -1.
    for (const auto& [code, slot] : natures)
        if (nature == QString::fromLatin1(code))
            return slot;
    return -1;
}

QString MessageOnAir(const QDateTime& debut,
                     int16_t nStation,
                     const QString& sSongId,
                     int32_t lCouleurTexte,
                     int32_t lCouleurFond,
                     const QString& sSongLib,
                     const QString& sSongLibExport)
{
    // Values may hold colons, as the time does in "<CurrTiming:2024/11/05 14:05:09>", so a reader
    // has to split a tag at its first colon. The closing tag has no value and marks the end of the
    // text.
    return tag("CurrTiming", debut.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))) +
           tag("NoStation", QString::number(nStation)) + tag("CurrSongId", sSongId) +
           tag("CurrForeColor", QString::number(lCouleurTexte)) +
           tag("CurrBackColor", QString::number(lCouleurFond)) + tag("CurrLib", sSongLib) +
           tag("CurrLibExport", sSongLibExport) + tag("CurrNature", QStringLiteral("Son")) +
           QStringLiteral("<Trelvin>");
}

QString MessageTitrageRDS(int16_t nStation,
                          const QString& sArtiste,
                          const QString& sTitre,
                          int32_t lPlayDuration,
                          const QDateTime& maintenant,
                          const QString& sSongId)
{
    // Milliseconds to seconds. Dividing by 1000.0 hands the fraction to CLng instead of cutting it
    // off in an integer division: 215400 becomes 215.4, then 215.
    const int32_t secondes = Vb::CLng(lPlayDuration / 1000.0).value_or(0);
    return tag("RDS_UECP", QString::number(nStation)) + tag("Art0", sArtiste) + tag("Tit0", sTitre) +
           tag("Dur0", QString::number(secondes)) +
           tag("Tim0", maintenant.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))) + tag("Id0", sSongId);
}

void SendData_ON_AIR(int16_t nCartouche)
{
    // Cartouches is indexed with this number, so anything outside 0 to 23 must stop here.
    if (PbBQuitterApplication || nCartouche < 0 || nCartouche > 23)
        return;
    // Time and record are taken before the busy test, so a queued notice carries the moment its
    // cart started and not the moment its turn came.
    Demande demande{nCartouche, maintenant(), Cartouches[static_cast<size_t>(nCartouche)]};
    if (PvBEnvoiOnAirEnCours) {
        g_demandesEnAttente.push_back(std::move(demande));
        return;
    }
    PvBEnvoiOnAirEnCours = true;
    noticeOnAir(demande);
    // Requests that arrive while noticeOnAir runs join the queue and are served by this same loop,
    // so notices follow one another in order without nesting.
    while (!g_demandesEnAttente.empty() && !PbBQuitterApplication) {
        // Moved out before pop_front, which destroys the front element; noticeOnAir may also let
        // new requests into the queue while it runs.
        const Demande suivante = std::move(g_demandesEnAttente.front());
        g_demandesEnAttente.pop_front();
        noticeOnAir(suivante);
    }
    // Matters when the program is closing: the loop then stops early and the requests left are
    // dropped.
    g_demandesEnAttente.clear();
    PvBEnvoiOnAirEnCours = false;
}

void EcouterMur()
{
    // A second connection would send every notice twice for one cart start.
    static bool branche = false;
    if (branche)
        return;
    branche = true;
    SignauxMur* signaux = MurCartouches::Signaux();
    QObject::connect(signaux, &SignauxMur::SendData_ON_AIR, signaux, [](int16_t n) { SendData_ON_AIR(n); });
    QObject::connect(signaux, &SignauxMur::SendData_Titrage_RDS, signaux,
                     [](int16_t n) { SendData_Titrage_RDS(n); });
}

void SendData_Titrage_RDS(int16_t nCartouche)
{
    if (nCartouche < 0 || nCartouche > 23)
        return;
    GestionErreur err(kTagRDS);
    err.Pas(10, [&] {
        const int16_t station = StationCourante;
        // A reference to the live cart is enough here: the message text is complete before the
        // send, and nothing waits in between.
        const TypeCartouche& c = Cartouches[static_cast<size_t>(nCartouche)];
        const QString nature = c.SongId.left(3);
        static const QStringList parlees = {QStringLiteral("RUB"), QStringLiteral("INF"),
                                            QStringLiteral("EMI"), QStringLiteral("ANN"),
                                            QStringLiteral("CHR")};
        // Narrower than the now-playing notice: "JIN", "SPE", "EXT" and blank ids have a colour
        // slot there but send no RDS title.
        if (!estMusique(nature) && !parlees.contains(nature))
            return;
        bool exportee = false;
        // Case is ignored, so "pop" in the list matches category "POP". An empty list exports
        // nothing.
        for (const QString& code : ListeCategorieExportWeb()[0].lignes())
            if (code.compare(c.CategoryId, Qt::CaseInsensitive) == 0)
                exportee = true;
        // An empty datagram would only puzzle the receiver.
        if (!exportee) {
            TraceLog(-1, nCartouche, -1,
                     QStringLiteral("Titrage RDS: Category not exported, nothing sent: ") + c.CategoryId);
            return;
        }
        // The export wording is preferred, and a blank one falls back to the cart's own label.
        // Artist and title are decided separately, so one may come from each source.
        const QString artiste = c.ArtistLibExport.trimmed().isEmpty() ? c.ArtistLib : c.ArtistLibExport;
        const QString titre = c.SongLibExport.trimmed().isEmpty() ? c.SongLib : c.SongLibExport;
        const QString message =
            MessageTitrageRDS(station, artiste, titre, c.PlayDuration, maintenant(), c.SongId);
        // Server 1 receives the RDS titles, while server 0 receives the now-playing check.
        const Reglages::ServeurTexte& serveur = Reglages::Courants().corvaneONAIR.serveurs[1];
        const QString adresse = serveur.adresse;
        const QString textePort = serveur.port;
        if (adresse.trimmed().isEmpty() || textePort.trimmed().isEmpty())
            return;
        envoyer(adresse, textePort, message, [message, adresse, textePort](bool bEnvoye) {
            if (bEnvoye)
                TraceLog(-1, -1, -1,
                         QStringLiteral("Titrage RDS: UDP: Data sended: ") + message +
                             QStringLiteral(" |Address: ") + adresse + QStringLiteral(":") + textePort);
        });
    });
}

}  // namespace Lib_Trelvin
