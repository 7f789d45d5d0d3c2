// The tag reader and the receive entry of one tag message (see network/TrameBalises.h).
#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "network/LimiteurTraces.h"
#include "network/TrameBalises.h"
#include "settings/FrmSetup.h"

using Lib_Public::GestionErreur;

namespace {

// The lines about a received message keep its sender's pace in the log.
void trace(const QString& sTexte, bool bIncident = false)
{
    // The sender named here is the one of the order being carried out, so these lines belong
    // inside a PorteeOrdre.
    LimiteurTraces::Tracer(TrameBalises::OrigineCourante(), sTexte, bIncident);
}

// Receipt lines come before the order's scope opens, or concern a message that only joins the
// queue, so the sender is passed in rather than read from OrigineCourante.
void tracerDe(const QHostAddress& expediteur, const QString& sTexte)
{
    LimiteurTraces::Tracer(expediteur, sTexte);
}

// Shared by the open PorteeOrdre scopes: each one saves the first two values and puts them back,
// while the hook is written by the outermost scope alone.
QHostAddress g_origine;
bool g_ordreEnCours = false;
Vb::BoxHook g_hookPrecedent;

// A box asked by a procedure that an order runs is not shown: it is traced and answered as offered
// (an input box, a password prompt for one, is cancelled).
Vb::BoxAnswer repondreSansBoite(const Vb::BoxRequest& requete)
{
    Vb::BoxAnswer reponse;
    if (requete.kind == Vb::BoxRequest::Kind::Input) {
        reponse.button = Vb::vbCancel;
        trace(QStringLiteral("Warning: UDP: Input box not shown during a network order: ") +
                  TrameBalises::TexteLisible(requete.prompt) + QStringLiteral(" |Answer: Cancel"),
              true);
    } else {
        // The style of the box carries its default button, so the calling procedure goes on as if
        // the user had accepted what was offered.
        reponse.button = Vb::DefaultButton(requete.style);
        trace(QStringLiteral("Warning: UDP: Message box not shown during a network order: ") +
                  TrameBalises::TexteLisible(requete.prompt) +
                  QStringLiteral(" |Answer: %1").arg(reponse.button),
              true);
    }
    return reponse;
}

// One message past the busy test: the repeat rule, then the tags and the action.
void traiterMessage(const TrameBalises::MessageRecu& message, int16_t nBase, int16_t nStation)
{
    using TrameBalises::ValeursTrame;
    TrameBalises::EtatReceptionUDP& etat = TrameBalises::Etat();
    GestionErreur err(QStringLiteral("FrmSetup:LabelDataArrivalUDP_Change"));
    const QString& texte = message.texte;
    bool repetition = false;
    err.Pas(50, [&] {
        // Only the last text is remembered: A, B, A in quick succession is carried out three
        // times, while A, A is carried out once.
        if (texte == etat.DerniereTrame) {
            const int64_t ecoule = message.arrivee - etat.InstantDerniereTrame;
            if (ecoule < TrameBalises::kDelaiRepetition) {
                repetition = true;
                tracerDe(message.origine,
                         QStringLiteral("UDP: Receipt: ") + TrameBalises::TexteLisible(texte) +
                             QStringLiteral(" |But same previous data received since %1 ms |Receipt aborted")
                                 .arg(ecoule));
            }
        } else {
            etat.DerniereTrame = texte;
        }
        // Refreshed for a dropped repeat too, so the delay runs from the latest copy: a message
        // resent at intervals shorter than kDelaiRepetition is acted on once, however long the
        // series lasts. The arrival time is used, so waiting in the queue does not stretch the
        // gap.
        etat.InstantDerniereTrame = message.arrivee;
    });
    if (!repetition) {
        ValeursTrame v;
        err.Pas(80, [&] {
            tracerDe(message.origine, QStringLiteral("UDP: Receipt: ") + TrameBalises::TexteLisible(texte));
            const QString vide;
            // The colon is part of the searched name, which keeps "<Cart:" from matching
            // "<CartMsg:".
            auto balise = [&](const char* nom) {
                return FrmSetup::ExtraireBalise(texte, QString::fromLatin1(nom), vide);
            };
            v.Do = balise("<Do:");
            v.Info = balise("<Info:");
            // Upper case is needed by cartouche, which takes the column from the letter's code:
            // "A" is 65 - 64 = 1, whereas "a" would give 33 and name no cart.
            v.Cart = balise("<Cart:").toUpper();
            v.CartMsg = balise("<CartMsg:").toUpper();
            const QString banque = balise("<Bank:");
            // A number such as 40000 does not fit in 16 bits; v.Bank then keeps its initial value
            // and the rest of the message is still used.
            const auto nombre = Vb::CInt(Vb::Val(banque));
            if (nombre)
                v.Bank = *nombre;
            else
                tracerDe(message.origine,
                         QStringLiteral("Warning: UDP: Bank value out of range, taken as absent: ") +
                             TrameBalises::TexteLisible(banque));
            v.Song = Lib_Public::CompleterADroite(balise("<Song:"), QStringLiteral(" "), 8);
            v.SoundFile = balise("<SoundFile:");
            v.CorvaneP8R8In = balise("<CorvaneP8R8In:");
            v.CorvaneP8R8Out = balise("<CorvaneP8R8Out:");
        });
        err.Pas(85, [&] {
            // Declared before the call so that the sender and the box hook cover the whole action,
            // and are put back when this step ends.
            TrameBalises::PorteeOrdre portee(message.origine);
            TrameBalises::TraiterTrameBalises(texte, v, nBase, nStation);
        });
    }
    // The slot is emptied, for a repeat as well, only if it still holds this text: a newer message
    // delivered there during the action must not be erased.
    err.Pas(90, [&] {
        if (etat.Remises[static_cast<size_t>(message.index)].texte == texte)
            TrameBalises::Remettre(message.index, QString());
    });
}

}  // namespace

namespace TrameBalises {

// Control characters are written as escapes so that one message stays on one log line: a tab
// becomes \x09, a line feed \n.
QString TexteLisible(const QString& sTexte)
{
    QString resultat;
    resultat.reserve(sTexte.size());
    for (const QChar c : sTexte) {
        const char16_t u = c.unicode();
        if (u == u'\r')
            resultat += QStringLiteral("\\r");
        else if (u == u'\n')
            resultat += QStringLiteral("\\n");
        else if (u == 0)
            resultat += QStringLiteral("\\0");
        else if (u < 0x20 || u == 0x7F)
            resultat += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            resultat += c;
    }
    return resultat;
}

// The reference follows the current scope; code that runs later, such as the bank change timer,
// has to keep a copy.
const QHostAddress& OrigineCourante()
{
    return g_origine;
}

bool OrdreEnCours()
{
    return g_ordreEnCours;
}

// Scopes can nest. Only the outermost installs the hook: a second installation would save
// repondreSansBoite as the previous hook and lose the real one.
PorteeOrdre::PorteeOrdre(const QHostAddress& origine)
    : precedente_(g_origine), enCoursPrecedent_(g_ordreEnCours)
{
    g_origine = origine;
    g_ordreEnCours = true;
    if (!enCoursPrecedent_)
        g_hookPrecedent = Vb::SetBoxHook(repondreSansBoite);
}

// Scopes must end in the reverse order of their opening, since each puts back the values it found.
PorteeOrdre::~PorteeOrdre()
{
    if (!enCoursPrecedent_)
        Vb::SetBoxHook(std::move(g_hookPrecedent));
    g_origine = precedente_;
    g_ordreEnCours = enCoursPrecedent_;
}

}  // namespace TrameBalises

// Reads the first occurrence of the tag, in any letter case. In "<Cart:A1><Do:Play>", "<Do:" is
// found at 9, its value starts at 13 and the next ">" is at 17, which gives "Play". The default is
// returned when the tag or its ">" is absent; "<Do:>" gives an empty text, not the default.
QString FrmSetup::ExtraireBalise(const QString& sTrame, const QString& sBalise, const QString& sDefaut)
{
    GestionErreur err(QStringLiteral("FrmSetup:ExtraireBalise"));
    QString resultat = sDefaut;
    err.Pas(10, [&] {
        if (sTrame.trimmed().isEmpty() || sBalise.isEmpty())
            return;
        // The search runs on the text itself: upper-casing it first would move the positions
        // ("ß" becomes "SS").
        const qsizetype p = sTrame.indexOf(sBalise, 0, Qt::CaseInsensitive);
        if (p < 0)
            return;
        const qsizetype q = sTrame.indexOf(u'>', p + 1);
        if (q < 0)
            return;
        const qsizetype debut = p + sBalise.size();
        // The ">" search starts inside the tag name, so q can precede debut if sBalise itself
        // contains one; the length would then be negative.
        resultat = q >= debut ? sTrame.mid(debut, q - debut) : QString();
    });
    return resultat;
}

void FrmSetup::LabelDataArrivalUDP_Change(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(LabelDataArrivalUDP.size()))
        return;
    TrameBalises::EtatReceptionUDP& etat = TrameBalises::Etat();
    GestionErreur err(QStringLiteral("FrmSetup:LabelDataArrivalUDP_Change"));
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;
    // Copied, because the slot may receive another message while this one is being handled.
    const TrameBalises::RemiseUDP remise = etat.Remises[static_cast<size_t>(Index)];
    const QString& texte = remise.texte;
    if (texte.trimmed().isEmpty())
        return;
    TrameBalises::MessageRecu message;
    err.Pas(10, [&] {
        message.texte = texte;
        message.index = Index;
        message.arrivee = Lib_Systeme::CompteurMilliSec();
        // From index 4 on, the origin stays null, which the GPIO bridge test accepts as local.
        if (Index < 4)
            message.origine = remise.origine;
    });
    if (etat.TraitementEnCours || etat.ChangementEnAttente) {
        // The running message (or the bank change ordered before) ends first; this one waits its
        // turn, unless the queue is full.
        if (etat.FileAttente.size() >= TrameBalises::kTailleFileAttente) {
            tracerDe(message.origine, QStringLiteral("UDP: Receipt: ") + TrameBalises::TexteLisible(texte) +
                                          QStringLiteral(" |But already InProcess"));
            return;
        }
        tracerDe(message.origine, QStringLiteral("UDP: Receipt: ") + TrameBalises::TexteLisible(texte) +
                                      QStringLiteral(" |Queued while another message is handled"));
        etat.FileAttente.push_back(message);
        return;
    }
    // An action can let window events run and so bring another message in here; this flag sends
    // that one to the queue instead of starting it inside the first.
    etat.TraitementEnCours = true;
    traiterMessage(message, base, station);
    // Must be cleared before the queue is drained, as TraiterFileAttente returns at once while it
    // is set.
    etat.TraitementEnCours = false;
    TrameBalises::TraiterFileAttente();
}

// Called after a direct message and again once a bank change has run. An order that sets
// ChangementEnAttente stops the loop, and the messages left keep their order until the change's
// timer calls back.
void TrameBalises::TraiterFileAttente()
{
    EtatReceptionUDP& etat = Etat();
    if (etat.TraitementEnCours)
        return;
    etat.TraitementEnCours = true;
    while (!etat.FileAttente.empty() && !etat.ChangementEnAttente) {
        // Copied and removed before it is handled, since the action may add messages to the same
        // queue.
        const MessageRecu suivant = etat.FileAttente.front();
        etat.FileAttente.pop_front();
        // Base and station are read anew for each message, as the one before may have changed
        // them.
        traiterMessage(suivant, BaseCourante, StationCourante);
    }
    etat.TraitementEnCours = false;
}
