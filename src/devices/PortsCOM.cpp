/*
 * Watches four serial lines and reports what they receive and signal. Both paths are wired in the
 * constructor: a timer tick reads a port's input, decodes it, traces it and hands it to the list
 * hook, while a port event becomes text, is traced and, if the port has closed, reaches the button
 * hook. The two share the hooks held by Hote(), each tested before its call because either may be
 * empty. Lines are indexed 0 to 3 throughout.
 */
#include "devices/PortsCOM.h"

#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/Win1252.h"
#include "settings/Reglages.h"

namespace {

void tracer(const QString& sTexte)
{
    Lib_Public::TraceLog(-1, -1, -1, sTexte);
}

// The received text for the trace: control characters shown as <hh>, so one reception stays one
// log line.
QString echapper(const QString& sTexte)
{
    QString r;
    for (const QChar c : sTexte) {
        // A carriage return, code 13, comes out as <0D>: two hexadecimal digits, zero-padded, then
        // put in upper case.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            r += QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            r += c;
    }
    return r;
}

}  // namespace

PortsCOM::HotePortsCOM& PortsCOM::Hote()
{
    // Both hooks start empty, and calling an empty std::function throws, hence the tests made by
    // the callers.
    static HotePortsCOM hote;
    return hote;
}

PortsCOM* PortsCOM::instance()
{
    // Built at the first call and not deleted here, so the pointer stays valid through static
    // destruction at exit.
    static PortsCOM* ports = new PortsCOM();
    return ports;
}

PortsCOM::PortsCOM()
{
    serie::MSComm::SetResolveur([](int16_t nPort) {
        const QString fichier = Reglages::FichierSettings();
        if (fichier.isEmpty())
            return QString();
        // Dropping the cache first makes the lookup see a settings file changed since the last
        // read.
        IniFile::clearCache();
        return Lib_Systeme::LectureIni(fichier, QStringLiteral("PortsCOM"),
                                       QStringLiteral("COM%1").arg(nPort), QString())
            .trimmed();
    });
    for (int i = 0; i < 4; ++i) {
        const auto n = static_cast<size_t>(i);
        ComControl[n] = new serie::MSComm(this);
        TimerPortCOM[n] = new QTimer(this);
        // Only the interval is set: the constructor does not start the timer.
        TimerPortCOM[n]->setInterval(50);
        // The index is captured by value because the loop variable is gone by the time the signal
        // fires.
        connect(TimerPortCOM[n], &QTimer::timeout, this, [this, i] { TimerPortCOM_Timer(i); });
        connect(ComControl[n], &serie::MSComm::OnComm, this, [this, i] { ComControl_OnComm(i); });
    }
}

void PortsCOM::TimerPortCOM_Timer(int Index)
{
    // Leaving before Input() is called means nothing is taken from the port when there is no list
    // to receive it.
    if (PbBQuitterApplication || Index < 0 || Index > 3 || !Hote().AjouterListePortComIn)
        return;
    Lib_Public::GestionErreur err(QStringLiteral("Frm_MainBis:TimerPortCOM_Timer"));
    err.Pas(10, [&] {
        const auto n = static_cast<size_t>(Index);
        if (Reglages::Courants().portCOM[n].actif[n] != 1 || !ComControl[n]->PortOpen())
            return;
        const QString texte = Win1252::decode(ComControl[n]->Input());
        // Trimming serves this test only: a reception of just CR and LF is dropped, but any other
        // text is passed on with its blanks and line ends.
        if (texte.trimmed().isEmpty())
            return;
        tracer(QStringLiteral("COM: Input: ") + echapper(texte));
        // The list gets the decoded text behind a time stamp, not the escaped form written to the
        // trace.
        Hote().AjouterListePortComIn(Lib_Systeme::TimingMilliSec() + QStringLiteral(": ") + texte);
    });
}

QString PortsCOM::TexteEvenement(int32_t nCode)
{
    // Only code 0 gives an empty text, which ComControl_OnComm takes as nothing to report; a code
    // without a case, such as 1005, gives "1005".
    switch (nCode) {
        case 0:
            return QString();
        case 1:
            return QStringLiteral(
                "Nombre de caractères indiqué par la propriété SThreshold dans le tampon de transmission");
        case 2:
            return QStringLiteral("Nombre de caractères indiqué par la propriété RThreshold reçus");
        case 3:
            return QStringLiteral("Modification dans la ligne Prêt à émettre");
        case 4:
            return QStringLiteral("Modification dans la ligne Modem prêt");
        case 5:
            return QStringLiteral("Modification dans la ligne Détection de porteuse");
        case 6:
            return QStringLiteral("Modification dans l'Indicateur d'appel");
        case 7:
            return QStringLiteral("Caractère de fin de fichier trouvé dans le flux en entrée");
        case 1001:
            return QStringLiteral("Un signal d'arrêt a été reçu");
        case 1002:
            return QStringLiteral("Erreur de délai d'attente Prêt à émettre");
        case 1003:
            return QStringLiteral("Erreur de délai d'attente Modem prêt");
        case 1004:
            return QStringLiteral("Erreur de trame");
        case 1006:
            return QStringLiteral("Données perdues");
        case 1007:
            return QStringLiteral("Erreur de délai d'attente Détection de porteuse");
        case 1008:
            return QStringLiteral("Dépassement de la capacité du tampon de réception");
        case 1009:
            return QStringLiteral("Erreur de parité");
        case 1010:
            return QStringLiteral("Tampon de transmission plein");
        case 1011:
            return QStringLiteral(
                "Erreur inattendue lors de l'extraction du bloc de contrôle de périphérique");
        default:
            return QString::number(nCode);
    }
}

void PortsCOM::ComControl_OnComm(int Index)
{
    if (Index < 0 || Index > 3)
        return;
    Lib_Public::GestionErreur err(QStringLiteral("Frm_MainBis:ComControl_OnComm"));
    err.Pas(10, [&] {
        serie::MSComm* port = ComControl[static_cast<size_t>(Index)];
        const int32_t code = port->CommEvent();
        const QString texte = TexteEvenement(code);
        if (texte.isEmpty())
            return;
        tracer(QStringLiteral("COM: Err: ") + texte + QStringLiteral(" |") + port->DerniereErreur());
        // A device that went away closes its line: the button offers "Connecter" again.
        if (!port->PortOpen() && Hote().InitPortCOM && !PbBQuitterApplication)
            Hote().InitPortCOM(static_cast<int16_t>(Index), false);
    });
}
