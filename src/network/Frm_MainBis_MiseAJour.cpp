// The update check of the communications window: one GET to the update service, whose answer (an
// XML list whose first item's Lib1 is the latest version, "YYYY.MMDD") is read in memory and
// compared with the running version. Nothing of the answer is run or written to disk. Only HTTPS
// leaves the station; plain HTTP is accepted for a loopback service.
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "network/Frm_MainBis.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;

// Goes into the query string as it stands, as the value of IdLocal, so it must hold no character
// that has a meaning there, such as an ampersand.
const QString Frm_MainBis::kIdentifiantMiseAJour = QStringLiteral("7d3f2a91-4c6e-4b8a-9e15-0c2d8f6b3a47");

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// nIcone is added to the button and foreground flags, so a caller passes an icon value alone. The
// box takes its title from the cart wall.
void message(const QString& sTexte, int nIcone)
{
    Vb::MsgBox(sTexte, nIcone + Vb::vbOKOnly + Vb::vbMsgBoxSetForeground,
               MurCartouches::instance()->Caption());
}

// The service's base address, or an empty URL when it is missing or not one the check may use.
QUrl adresseService()
{
    // A missing key gives the empty default, which the test below turns into an empty URL; the
    // caller then reports the service as not configured.
    const QString texte = Lib_Systeme::LectureIni(Reglages::FichierSettings(), QStringLiteral("MiseAJour"),
                                                  QStringLiteral("Serveur"), QString())
                              .trimmed();
    const QUrl url(texte, QUrl::StrictMode);
    // The base may hold a scheme, a host and a port, with at most "/" as path. The path and query
    // are set later by setPath and setQuery, so a base ending in "/app" is refused here rather
    // than silently losing that part.
    if (texte.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment() || (!url.path().isEmpty() && url.path() != QStringLiteral("/")))
        return QUrl();
    // QUrl stores the scheme in lower case, so "HTTPS" in the settings passes too.
    if (url.scheme() == QStringLiteral("https"))
        return url;
    // QHostAddress reads literal addresses and looks up no names: a loopback IP passes, while the
    // name "localhost" gives a null address and is refused.
    if (url.scheme() == QStringLiteral("http") && QHostAddress(url.host()).isLoopback())
        return url;
    return QUrl();
}

// The first item's Lib1, or false with the reason in sRaison.
bool lireReponse(const QByteArray& corps, QString& sLib1, QString& sRaison)
{
    QXmlStreamReader lecteur(corps);
    bool trouve = false;
    // Reading goes on to the end after the version is found, so an answer cut short or malformed
    // further on is refused too. A parse error also ends the loop, because atEnd then becomes
    // true.
    while (!lecteur.atEnd()) {
        lecteur.readNext();
        // Stops before any element is read, so no entity declared in the DTD can be expanded in
        // the content.
        if (lecteur.tokenType() == QXmlStreamReader::DTD) {
            sRaison = QStringLiteral("réponse refusée (DTD)");
            return false;
        }
        // trouve keeps the first Lib1 and makes later ones pass unread. A child element inside
        // Lib1 makes readElementText raise an error, which hasError catches below.
        if (!trouve && lecteur.isStartElement() && lecteur.name() == QStringLiteral("Lib1")) {
            sLib1 = lecteur.readElementText().trimmed();
            trouve = true;
        }
    }
    if (lecteur.hasError()) {
        sRaison = QStringLiteral("réponse illisible: ") + lecteur.errorString();
        return false;
    }
    if (!trouve) {
        sRaison = QStringLiteral("réponse sans version (Lib1)");
        return false;
    }
    // plusRecente cuts the text at fixed positions, so the exact shape of four digits, a dot and
    // four digits has to be established here.
    static const QRegularExpression forme(QStringLiteral("^\\d{4}\\.\\d{4}$"));
    if (!forme.match(sLib1).hasMatch()) {
        // The text comes from the service; 40 characters bound what the message box has to show.
        sRaison = QStringLiteral("version non valide: ") + sLib1.left(40);
        return false;
    }
    return true;
}

// Year, then month and day, as numbers.
bool plusRecente(const QString& sDerniere, const QString& sVotre)
{
    // The year decides alone when it differs: "2025.0103" against "2024.1231" gives 2025 > 2024,
    // although 103 is less than 1231.
    const int anneeL = sDerniere.left(4).toInt(), anneeV = sVotre.left(4).toInt();
    if (anneeL != anneeV)
        return anneeL > anneeV;
    // Position 5 skips the dot: "2024.1105" against "2024.0930" compares 1105 with 930 and gives
    // true. Equal versions give false.
    return sDerniere.mid(5, 4).toInt() > sVotre.mid(5, 4).toInt();
}

}  // namespace

// Starts the check and leaves the result to clHttp_OnReceiveResponse or clHttp_Erreur. A request
// still running is left alone, and its state fields stay untouched.
void Frm_MainBis::Web_VerificationDerniereVersion()
{
    GestionErreur err(QStringLiteral("Frm_MainBis:Web_VerificationDerniereVersion"));
    if (clHttp.EnCours()) {
        Lib_Public::TraceLog(
            -1, -1, -1, QStringLiteral("MAJ Date Par Internet: a check is already running |Request refused"));
        return;
    }
    QUrl base;
    err.Pas(10, [&] { base = adresseService(); });
    if (base.isEmpty()) {
        err.Pas(20,
                [&] { message(QStringLiteral("Service de mise à jour non paramétré."), Vb::vbExclamation); });
        return;
    }
    err.Pas(30, [&] {
        QUrl url = base;
        url.setPath(QStringLiteral("/Malvek/DROITS/radio.php"));
        url.setQuery(QStringLiteral("_method=getByIdLocal&IdLocal=") + kIdentifiantMiseAJour);
        // Set before Get, because clHttp_OnReceiveResponse drops an answer while RequeteEnAttente
        // is false.
        RequeteEnAttente = true;
        RequeteTerminee = false;
        RequeteReussie = false;
        RequeteErreur.clear();
        clHttp.Get(url, kTailleMaxReponse, DelaiMiseAJourMs);
    });
}

void Frm_MainBis::clHttp_OnReceiveResponse(int nStatut, const QString& sLigneStatut, const QByteArray& corps)
{
    GestionErreur err(QStringLiteral("Frm_MainBis:clHttp_OnReceiveResponse"));
    if (!RequeteEnAttente)
        return;
    // A status other than 200, even another success code such as 204, is treated as a failure and
    // its body is not read.
    RequeteReussie = nStatut == 200;
    if (!RequeteReussie)
        RequeteErreur = sLigneStatut;
    RequeteTerminee = true;
    err.Pas(10, [&] {
        if (!RequeteReussie) {
            if (!RequeteErreur.isEmpty())
                message(QStringLiteral("Erreur sur la requête lancée: ") + RequeteErreur, Vb::vbExclamation);
            return;
        }
        QString derniere, raison;
        if (!lireReponse(corps, derniere, raison)) {
            RequeteErreur = raison;
            message(QStringLiteral("Erreur sur la requête lancée: ") + RequeteErreur, Vb::vbExclamation);
            return;
        }
        // Nine characters are the year, the dot and the month and day; anything after them in the
        // running version is left out of both the display and the comparison.
        const QString votre = Lib_Systeme::VersionApplication().left(9);
        const QString texte = QStringLiteral("Dernière version disponible: ") + derniere + kCrLf + kCrLf +
                              QStringLiteral("Votre version: ") + votre + kCrLf + kCrLf;
        // A station whose version equals or is later than the published one is told it is up to
        // date.
        if (plusRecente(derniere, votre))
            message(texte + QStringLiteral("Vous n'êtes pas à jour"), Vb::vbExclamation);
        else
            message(texte + QStringLiteral("Vous êtes à jour"), Vb::vbInformation);
    });
}

void Frm_MainBis::clHttp_Erreur(HttpClient::Echec echec, const QString& sTexte)
{
    GestionErreur err(QStringLiteral("Frm_MainBis:Web_VerificationDerniereVersion"));
    RequeteTerminee = true;
    RequeteReussie = false;
    err.Pas(10, [&] {
        // An answer over the size limit is not a lost connection, so it shows the client's own
        // text; the other failures share one trace and one general message.
        if (echec == HttpClient::Echec::TropGrand) {
            RequeteErreur = sTexte;
            message(QStringLiteral("Erreur sur la requête lancée: ") + RequeteErreur, Vb::vbExclamation);
            return;
        }
        Lib_Public::TraceLogEncadre(
            -1, -1, -1, QStringLiteral("MAJ Date Par Internet: Connexion perdue ou délai TimeOut dépassé"),
            QStringLiteral("="), false);
        message(QStringLiteral("Connexion perdue ou délai TimeOut dépassé."), Vb::vbExclamation);
    });
}
