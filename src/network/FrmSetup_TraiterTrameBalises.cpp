// The actions of one accepted tag message (see network/TrameBalises.h): GPIO bits, song changed,
// keyboard, web stream, cart or bank, network command; the first form the message matches is the
// one carried out.
#include <memory>

#include <QLineEdit>
#include <QTimer>

#include "carts/MurCartouches.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbNumber.h"
#include "engine/FrmDirectX.h"
#include "network/FrmCommandesReseau.h"
#include "network/LimiteurTraces.h"
#include "network/TrameBalises.h"
#include "settings/FrmSetup.h"
#include "settings/Reglages.h"
#include "video/FrmWebRadios.h"

using Lib_Public::GestionErreur;

namespace {

const QString kTagAppelantUDP = QStringLiteral("FrmSetup:LabelDataArrivalUDP_Change");

// The lines about an order keep its sender's pace in the log (the order is acted on all the same).
void trace(const QString& sTexte)
{
    LimiteurTraces::Tracer(TrameBalises::OrigineCourante(), sTexte);
}

// ---- The web-radio window: loaded and shown when needed, then ordered -----------------------

void AfficherFrmWebRadios()
{
    FrmWebRadios::Afficher();
}

void LancerFlux(int16_t nFlux)
{
    FrmWebRadios::instance()->LancerFlux(nFlux);
}

void StopperFlux()
{
    FrmWebRadios::instance()->StopperFlux();
}

// ---- Forms ------------------------------------------------------------------------------------

constexpr int kNbPresetsFlux = 5;
// The longest fade-out an eject order waits for.
constexpr int64_t kAttenteEjectionMax = 30000;

int16_t statutCartouche(int nCartouche)
{
    if (nCartouche < 0 || nCartouche > 23)
        return 0;
    const auto valeur = Vb::CInt(
        Vb::Val(FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(nCartouche)]->Caption()));
    return valeur.value_or(0);
}

// The GPIO bridge program alone may set the GPIO bits, and only while the bridge is in use.
bool pontAutorise(const char* sBalise)
{
    const Reglages::SectionCorvaneP8R8& reglagesPont = Reglages::Courants().corvaneP8R8;
    const QHostAddress& origine = TrameBalises::OrigineCourante();
    bool autorise = reglagesPont.actif == 1;
    if (autorise && !origine.isNull()) {
        const QHostAddress pont(reglagesPont.adresse.trimmed());
        autorise = !pont.isNull() && pont.isEqual(origine, QHostAddress::ConvertV4MappedToIPv4);
    }
    if (!autorise)
        trace(QStringLiteral("Warning: UDP: ") + QString::fromLatin1(sBalise) +
              QStringLiteral(" ignored: the bridge is not in use or the sender is not its address: ") +
              (origine.isNull() ? QStringLiteral("local") : origine.toString()));
    return autorise;
}

void bitsGPIO(const QString& sValeur, const std::array<VbCheckBox*, 16>& boites)
{
    for (qsizetype k = 1; k <= sValeur.size(); ++k) {
        if (k - 1 >= static_cast<qsizetype>(boites.size()))
            break;
        const bool un = Vb::Val(sValeur.mid(k - 1, 1)) == 1.0;
        boites[static_cast<size_t>(k - 1)]->setValue(un ? 1 : 0);
    }
}

void morceauChange(const TrameBalises::ValeursTrame& v, int16_t nBase, int16_t nStation)
{
    if (v.Song.trimmed().isEmpty())
        return;
    MurCartouches* mur = MurCartouches::instance();
    for (int16_t i = 0; i < 24; ++i) {
        if (Cartouches[static_cast<size_t>(i)].SongId != v.Song)
            continue;
        const int16_t statut = statutCartouche(i);
        if (statut == 1 || statut == 2 || statut == 4) {
            mur->Btn_Eject_Click(i);
            mur->ChargerSong(nBase, nStation, v.Song, i);
        }
    }
}

void clavier(const QString& sTrame)
{
    const QString touches = FrmSetup::ExtraireBalise(sTrame, QStringLiteral("<Keys:"), QString());
    if (touches.trimmed().isEmpty())
        return;
    trace(QStringLiteral("UDP: Info: 'Keyboard' Keys: ") + TrameBalises::TexteLisible(touches));
    int16_t masque = 0;
    if (touches.mid(0, 1) == QStringLiteral("1"))
        masque += 2;
    if (touches.mid(1, 1) == QStringLiteral("1"))
        masque += 4;
    if (touches.mid(2, 1) == QStringLiteral("1"))
        masque += 1;
    int16_t code = Vb::CInt(Vb::Val(touches.mid(3, 3))).value_or(0);
    const bool ctrl = PbBCtrl, alt = PbBAlt, shift = PbBShift;
    bool utilisee = false;
    bool depuisReseau = true;
    MurCartouches::instance()->GestionClavier(code, masque, utilisee, FrmSetup::instance(), kTagAppelantUDP,
                                              depuisReseau);
    PbBCtrl = ctrl;
    PbBAlt = alt;
    PbBShift = shift;
}

void web(const QString& sTrame, const TrameBalises::ValeursTrame& v)
{
    AfficherFrmWebRadios();
    const QString flux = FrmSetup::ExtraireBalise(sTrame, QStringLiteral("<Flux:"), QString());
    // A value beyond 16 bits is taken as no Flux.
    const int16_t n = Vb::CInt(Vb::Val(flux) - 1).value_or(-1);
    trace(QStringLiteral("UDP: CodeCartouche: ") + TrameBalises::TexteLisible(v.Cart) +
          QStringLiteral(" NoFlux: %1").arg(n));
    if (n < 0)
        return;
    const QString action = v.Do.toUpper();
    if (action == QStringLiteral("PLAY")) {
        if (n >= kNbPresetsFlux) {
            trace(QStringLiteral("Warning: UDP: Web Play: No preset stream %1").arg(n + 1));
            return;
        }
        trace(QStringLiteral("UDP: Web Play: Start"));
        LancerFlux(n);
        trace(QStringLiteral("UDP: Web Play: End"));
    } else if (action == QStringLiteral("STOP")) {
        trace(QStringLiteral("UDP: Web Stop: Start"));
        StopperFlux();
        trace(QStringLiteral("UDP: Web Stop: End"));
    }
}

// Stops a playing cart, then empties it once its stop has run out (the wall never ejects a cart
// under its sound, and the stop may fade out). The eject waits for the end of a fade, not more.
void arreterEtEjecter(int16_t n, const QString& sTag)
{
    MurCartouches* mur = MurCartouches::instance();
    StateLabel* statut = FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(n)];
    mur->Btn_Stop_Click(n, sTag);
    if (statutCartouche(n) != 3) {
        mur->Btn_Eject_Click(n);
        return;
    }
    const int64_t limite = Lib_Systeme::CompteurMilliSec() + kAttenteEjectionMax;
    auto connexion = std::make_shared<QMetaObject::Connection>();
    *connexion = QObject::connect(statut, &StateLabel::Change, statut, [n, connexion, limite] {
        const int16_t s = statutCartouche(n);
        if (s == 3)
            return;
        QObject::disconnect(*connexion);
        if ((s == 1 || s == 2 || s == 4) && Lib_Systeme::CompteurMilliSec() <= limite)
            MurCartouches::instance()->Btn_Eject_Click(n);
    });
}

void cartouche(const TrameBalises::ValeursTrame& v)
{
    const QString& adresse = v.Cart;
    const int colonne = adresse.isEmpty() ? 0 : adresse.at(0).unicode() - 64;
    const QChar chiffre = adresse.size() >= 2 ? adresse.at(1) : QChar();
    const int ligne = chiffre.isDigit() ? static_cast<int>(Vb::Val(QString(chiffre))) : 0;
    int index = -1;
    switch (colonne) {
        case 1:
            index = ligne - 1;
            break;
        case 2:
            index = ligne + 5;
            break;
        case 3:
            index = ligne + 11;
            break;
        case 4:
            index = ligne + 17;
            break;
        default:
            break;
    }
    const int16_t statut = index >= 0 ? statutCartouche(index) : 0;
    const QString action = index == -1 ? QString() : v.Do;
    if (action.trimmed().isEmpty())
        return;
    const QString mot = action.toUpper();
    const bool ligneValide = ligne >= 1 && ligne <= 6;
    const bool charge = statut == 1 || statut == 2 || statut == 4;
    const auto n = static_cast<int16_t>(index);
    MurCartouches* mur = MurCartouches::instance();
    auto viderCartouche = [&](const char* sSuffixe) {
        if (!ligneValide)
            return;
        if (statut == 3)
            arreterEtEjecter(n, kTagAppelantUDP + QString::fromLatin1(sSuffixe));
        else if (charge)
            mur->Btn_Eject_Click(n);
    };
    if (mot == QStringLiteral("LOAD")) {
        viderCartouche(":E");
    } else if (mot == QStringLiteral("PLAY")) {
        if (!ligneValide)
            return;
        if (charge) {
            mur->SetBoutonEnfonce(MurCartouches::Bouton::Play, n, true);
            mur->Btn_Play_Click(n);
        } else if (statut == 3 && mur->BoutonEnfonce(MurCartouches::Bouton::Play, n)) {
            mur->Btn_Pause_Click(n);
        } else if (statut == 3) {
            // Stopped, its sound still fading out (however long a slow file makes the fade): the
            // Play starts it again, as the cart's key does; the fade ends at once.
            mur->SetBoutonEnfonce(MurCartouches::Bouton::Play, n, true);
            mur->Btn_Play_Click(n);
        } else if (statut == 0 && mur->ChargementAttendu(n)) {
            // Its sound is on its way: the cart plays once it is loaded.
            mur->Btn_Play_Click(n);
        } else {
            Lib_Public::TraceLog(-1, n, 0,
                                 QStringLiteral("Warning: UDP: Play: the cart holds no sound: no action"));
        }
    } else if (mot == QStringLiteral("STOP")) {
        if (ligneValide && (statut == 3 || mur->ChargementAttendu(n)))
            mur->Btn_Stop_Click(n, kTagAppelantUDP + QStringLiteral(":F"));
    } else if (mot == QStringLiteral("UNLOAD") || mot == QStringLiteral("EJECT")) {
        viderCartouche(":G");
    } else if (mot == QStringLiteral("LOCK") || mot == QStringLiteral("UNLOCK") ||
               mot == QStringLiteral("LOCKBNK")) {
        // Recognised words that ask for nothing.
    } else if (mot == QStringLiteral("CHANGE")) {
        const int banque = v.Bank - 1;
        if (banque < 0 || banque > MurCartouches::kNbBanques - 1)
            return;
        // A protected bank needs its password, which an order from the network cannot give.
        if (!FrmSetup::instance()->TexteBanquePW[static_cast<size_t>(banque)]->text().isEmpty()) {
            Lib_Public::TraceLog(
                -1, -1, -1,
                QStringLiteral("Warning: UDP: Change: Bank %1 is protected by a password |Refused")
                    .arg(banque + 1),
                true);
            return;
        }
        // Run from the event loop once this datagram's handler has returned: the change waits for
        // its carts' files handling window events, and the socket tells of no datagram while its
        // own notification runs, so the orders the studio sends meanwhile would wait for the end.
        // The messages that follow it wait until it has run; those that come while its carts load
        // are acted at once.
        TrameBalises::Etat().ChangementEnAttente = true;
        QTimer::singleShot(0, mur->Fenetre(), [banque, origine = TrameBalises::OrigineCourante()] {
            TrameBalises::EtatReceptionUDP& etat = TrameBalises::Etat();
            // Those queued behind it wait for its end, as they would have waited for it had it run
            // at once; those that come from now on act on the new bank, its carts keeping a Play
            // until they load.
            std::deque<TrameBalises::MessageRecu> avant;
            avant.swap(etat.FileAttente);
            etat.ChangementEnAttente = false;
            if (!PbBQuitterApplication) {
                // Still the network's order: no box is shown for it.
                const TrameBalises::PorteeOrdre portee(origine);
                MurCartouches::instance()->MnuBanqueLoad_Click(static_cast<int16_t>(banque));
            }
            // Then those queued meanwhile behind another change.
            avant.insert(avant.end(), etat.FileAttente.begin(), etat.FileAttente.end());
            etat.FileAttente.swap(avant);
            TrameBalises::TraiterFileAttente();
        });
    } else {
        trace(QStringLiteral("UDP: Unknow action: '") + TrameBalises::TexteLisible(action) +
              QStringLiteral("'"));
    }
}

}  // namespace

namespace TrameBalises {

void TraiterTrameBalises(const QString& sTrame, const ValeursTrame& v, int16_t nBase, int16_t nStation)
{
    GestionErreur err(kTagAppelantUDP);
    err.Pas(100, [&] {
        FrmSetup* setup = FrmSetup::instance();
        if (!v.CorvaneP8R8Out.trimmed().isEmpty() && pontAutorise("CorvaneP8R8Out")) {
            bitsGPIO(v.CorvaneP8R8Out, setup->ChckBoxP8R8Out);
        } else if (!v.CorvaneP8R8In.trimmed().isEmpty() && pontAutorise("CorvaneP8R8In")) {
            bitsGPIO(v.CorvaneP8R8In, setup->ChckBoxP8R8In);
        } else if (v.Info.compare(QStringLiteral("Changed"), Qt::CaseInsensitive) == 0) {
            morceauChange(v, nBase, nStation);
        } else if (v.Info.compare(QStringLiteral("Keyboard"), Qt::CaseInsensitive) == 0) {
            clavier(sTrame);
        } else if (!v.Cart.isEmpty()) {
            if (v.Cart.compare(QStringLiteral("Web"), Qt::CaseInsensitive) == 0)
                web(sTrame, v);
            else
                cartouche(v);
        } else if (!v.CartMsg.isEmpty()) {
            if (!PbBFrmCommandesReseauOuverte)
                trace(QStringLiteral("UDP: FrmCommandesReseau not loaded"));
        }
    });
}

}  // namespace TrameBalises
