// A launch's life, per command n:
//   LaunchCM (refused, with a trace, while the button is down) or a click puts the button down
//   -> SftButtonLaunch_Click: lancementEnCours_ set, the name in its "on" colour
//   -> poursuivreLancement: UDP destinations sent at once; a TELNET destination without its
//      connection leaves through OpenTELNET, whose continuation (connection, failure or time-out)
//      sends and comes back here for the next destination
//   -> finirLancement: the "off" colour, lancementEnCours_ cleared, the button up, then the next
//      command when this one is linked.
#include "network/FrmCommandesReseau.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>

#include "carts/AutoSizeLabel.h"
#include "carts/FenetreUnique.h"
#include "carts/MurCartouches.h"
#include "carts/ProprietesControles.h"
#include "common/IniFile.h"
#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbNumber.h"
#include "common/VirtualKey.h"
#include "common/WinColor.h"
#include "network/FrmCommandesReseauSetup.h"
#include "network/Frm_MainBis.h"
#include "settings/Reglages.h"

// Form_Load raises it just before the table is read; Form_Unload lowers it once everything is
// saved and returns at once when it is already down, so one load is saved once.
bool PbBFrmCommandesReseauOuverte = false;
std::array<TypeCommandeReseau, 40> TabCM;

using Lib_Public::GestionErreur;

namespace {

// Cleared by Unload and closeEvent after their save and before the deferred deletion: the
// destructor or a late close event then finds another value than its own window and records
// nothing more.
FrmCommandesReseau* g_instance = nullptr;

constexpr int kLargeurTwips = 5640;
constexpr int kHauteurTwips = 6705;
// Ten bands of 630 twips take 6300 of the window's 6705; the 405 left over are the room for the
// tab bar.
constexpr int kHautBandeTwips = 630;
constexpr int kTailleNom = 24;
// Tried in this order once size 24 proves too wide; 8 is the floor, and a name still too wide
// there stays at 8.
constexpr std::array<int, 10> kTaillesNom = {22, 20, 18, 16, 14, 12, 11, 10, 9, 8};

void trace(const QString& sTexte, bool bIncident = false)
{
    Lib_Public::TraceLog(-1, -1, -1, sTexte, bIncident);
}

// Reading and writing both take their section names from here: a change of the form leaves the
// commands already saved unread.
QString section(int n)
{
    return QStringLiteral("Msg_") + Lib_Public::N2S(n, 2, 0, QStringLiteral("0"));
}

// The value of a number key, or nothing when the text does not fit the field (too large, or a
// "&H" literal with no hexadecimal digits).
std::optional<double> nombre(const QString& sTexte)
{
    bool ok = true;
    const double v = Vb::Val(sTexte, &ok);
    if (!ok)
        return std::nullopt;
    // Only texts that begin with "&" must also pass IsNumeric; a plain text keeps whatever value
    // Val made of it.
    if (sTexte.trimmed().startsWith(u'&') && !Vb::IsNumeric(sTexte))
        return std::nullopt;
    return v;
}

// Sends are traced; a TELNET text may hold a device login, so its trace names the command and
// the destination, never the text.
void tracerEnvoiUDP(bool bEnvoye, const QString& sTexte, const QString& sHote, const QString& sPort)
{
    if (bEnvoye)
        trace(QStringLiteral("UDP: Txt Data sended: ") + sTexte + QStringLiteral(" to: ") + sHote + u':' +
              sPort);
    else
        trace(QStringLiteral("Warning: UDP: Txt Data not sent: ") + sTexte + QStringLiteral(" to: ") + sHote +
              u':' + sPort);
}

// Readable and writable by its owner only.
void restreindre(const QString& sFichier)
{
    // Called again after each successful write, since a file put in the place of the old one need
    // not keep its permissions.
    QFile::setPermissions(sFichier, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

// The constructor only builds the controls; Form_Load then reads the table and shows it through
// them, so it has to come second.
FrmCommandesReseau* FrmCommandesReseau::instance()
{
    return FenetreUnique::Charger(
        g_instance, [] { return new FrmCommandesReseau(); }, &FrmCommandesReseau::Form_Load);
}

// Asks without loading, which instance() cannot do.
bool FrmCommandesReseau::Charge()
{
    return g_instance != nullptr;
}

// The order matters: the query step records whether the window is shown, so it comes before
// hide(), and Form_Unload does its work only while g_instance still points to this window. Nothing
// happens when no window is loaded.
void FrmCommandesReseau::Unload()
{
    if (!g_instance)
        return;
    FrmCommandesReseau* fenetre = g_instance;
    int cancel = 0;
    fenetre->Form_QueryUnload(cancel, 1);
    fenetre->Form_Unload();
    g_instance = nullptr;
    // The end of the run may start from a key of this very window: it goes once its handler is done.
    fenetre->hide();
    fenetre->deleteLater();
}

// The window is a child of the MurCartouches window, so Qt deletes it with that parent when no
// unload came before; the destructor then does the saving.
FrmCommandesReseau::FrmCommandesReseau()
    : QWidget(MurCartouches::instance()->Fenetre(),
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmCommandesReseau"));
    setWindowTitle(QStringLiteral("Commandes Réseau"));
    setFixedSize(Twips::toPixels(kLargeurTwips), Twips::toPixels(kHauteurTwips));
    SftTabsLD = new QTabWidget(this);
    SftTabsLD->setObjectName(QStringLiteral("SftTabsLD"));
    SftTabsLD->setGeometry(0, 0, width(), height());
    QFont police(QStringLiteral("Arial Narrow"), kTailleNom, QFont::Bold);
    for (int t = 0; t < 4; ++t) {
        auto* page = new QWidget(SftTabsLD);
        SftTabsLD->addTab(page, QString(QChar(u'A' + t)));
        for (int r = 0; r < 10; ++r) {
            // The slot number is the common index of TabCM and of the four control arrays, and
            // each handler captures its own copy. Third row of tab B: t = 1, r = 2, so n = 12.
            const int n = 10 * t + r;
            const auto i = static_cast<size_t>(n);
            auto* bande = new QFrame(page);
            bande->setObjectName(QStringLiteral("PictureCartouche_%1").arg(n));
            bande->setGeometry(0, Twips::toPixels(kHautBandeTwips * r), Twips::toPixels(5625),
                               Twips::toPixels(kHautBandeTwips));
            bande->setAutoFillBackground(true);
            ProprietesControles::setBackColor(bande, 0x373737);
            PictureCartouche[i] = bande;

            auto* numero = new QToolButton(bande);
            numero->setObjectName(QStringLiteral("SftButtonNoCartouche_%1").arg(n));
            numero->setGeometry(0, 0, Twips::toPixels(600), Twips::toPixels(600));
            // The button shows n + 1, while traces and the setup dialog's caption carry n: the
            // slot marked 13 is "Command 12" in the trace.
            numero->setText(QString::number(n + 1));
            SftButtonNoCartouche[i] = numero;
            connect(numero, &QToolButton::clicked, this,
                    [this, n] { SftButtonNoCartouche_Click(static_cast<int16_t>(n)); });

            auto* nom = new AutoSizeLabel(QString(), bande);
            nom->setObjectName(QStringLiteral("LabelCartoucheTitre_%1").arg(n));
            nom->setFont(police);
            nom->move(Twips::toPixels(kLeftLabel), 0);
            // Colour numbers are &H00BBGGRR: 0xFF9E is red 0x9E, green 0xFF, blue 0, the same as
            // the default CouleurOff.
            ProprietesControles::setForeColor(nom, 0xFF9E);
            LabelCartoucheTitre[i] = nom;
            connect(nom, &AutoSizeLabel::Change, this,
                    [this, n] { LabelCartoucheTitre_Change(static_cast<int16_t>(n)); });

            auto* lancer = new QToolButton(bande);
            lancer->setObjectName(QStringLiteral("SftButtonLaunch_%1").arg(n));
            lancer->setGeometry(Twips::toPixels(kLeftLaunch), 0, Twips::toPixels(750), Twips::toPixels(615));
            // Down means "launch under way". Qt flips a checkable button before it sends clicked,
            // so the click handler finds it down on a fresh click and up on a click made during a
            // launch.
            lancer->setCheckable(true);
            lancer->setText(QStringLiteral("▶"));
            SftButtonLaunch[i] = lancer;
            // The handler runs on the user's clicks only; a launch from code calls it itself.
            connect(lancer, &QToolButton::clicked, this,
                    [this, n] { SftButtonLaunch_Click(static_cast<int16_t>(n)); });
            // The launch button was created after the label and would be drawn over it; a name
            // wider than its room stays in front.
            nom->raise();
        }
    }
}

// Does the saving when the window is deleted without passing through Unload or closeEvent; after
// either of them Form_Unload returns at once.
FrmCommandesReseau::~FrmCommandesReseau()
{
    Form_Unload();
    if (g_instance == this)
        g_instance = nullptr;
}

void FrmCommandesReseau::Form_Load()
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:Form_Load"));
    err.Pas(10, [&] { Lib_Public::PositionFeuille(this); });
    err.Pas(20, [&] { Lib_Look::LookFenetre(this); });
    for (int16_t n = 0; n < 40; ++n)
        err.Pas(30, [&] {
            const auto i = static_cast<size_t>(n);
            SftButtonNoCartouche[i]->setToolTip(QStringLiteral("Modifier la commande..."));
            PictureCartouche[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
            EjectCM(n);
        });
    PbBFrmCommandesReseauOuverte = true;
    err.Pas(50, [&] { GestionDesBanquesCM(0); });
}

// Mode 0 is the user's close: Cancel comes back as 1 and the window is merely hidden. Any other
// mode leaves Cancel alone and records the shown state for the unload that follows.
void FrmCommandesReseau::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:Form_QueryUnload"));
    if (UnloadMode == 0) {
        // The user's close only hides the window: its commands and shortcuts stay.
        Cancel = 1;
        err.Pas(10, [&] { hide(); });
        return;
    }
    err.Pas(20, [&] {
        const QString fichier = Reglages::FichierSettings();
        // Must be read before the window is hidden. A minimized window still counts as visible for
        // Qt, so it is recorded as "1".
        if (Lib_Systeme::EcritureIni(fichier, QStringLiteral("FrmCommandesReseau"), QStringLiteral("Status"),
                                     isVisible() ? QStringLiteral("1") : QStringLiteral("0")))
            restreindre(PathMap::toLocal(fichier));
    });
}

// The flag falls last, after the position and the table are written. A second call, or a call from
// a window that is no longer the current one, does nothing.
void FrmCommandesReseau::Form_Unload()
{
    if (!PbBFrmCommandesReseauOuverte || g_instance != this)
        return;
    GestionErreur err(QStringLiteral("FrmCommandesReseau:Form_Unload"));
    err.Pas(10, [&] { Lib_Public::PositionFeuilleSauvegarde(this); });
    err.Pas(20, [&] { GestionDesBanquesCM(1); });
    PbBFrmCommandesReseauOuverte = false;
}

void FrmCommandesReseau::closeEvent(QCloseEvent* event)
{
    // Already unloaded (the end of the run), waiting for its deletion: nothing more to record.
    if (g_instance != this) {
        event->accept();
        return;
    }
    int cancel = 0;
    // The close box (the window system's close) is the user's; any other close is the program's.
    Form_QueryUnload(cancel, event->spontaneous() && !MurCartouches::FermetureEnCours() ? 0 : 1);
    // The window was hidden by the query step; ignoring the event keeps Qt from closing it, so the
    // object, its table and its shortcuts live on.
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
    // Saved now: the end of the run does not wait for a deferred deletion.
    Form_Unload();
    // Only after Form_Unload, which compares it with this window. From here instance() builds a
    // new window, even if this one has not been deleted yet.
    g_instance = nullptr;
    deleteLater();
}

// Keys pressed here are handed to the keyboard handling of MurCartouches, with this window as
// their source. A key without a virtual code (0) is dropped, and what comes back in the local
// variables is not used.
void FrmCommandesReseau::keyPressEvent(QKeyEvent* event)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:Form_KeyDown"));
    err.Pas(10, [&] {
        const VirtualKey::Key touche = VirtualKey::fromEvent(*event);
        if (touche.KeyCode == 0)
            return;
        auto code = static_cast<int16_t>(touche.KeyCode);
        bool utilisee = false;
        bool depuisReseau = false;
        MurCartouches::instance()->GestionClavier(code, static_cast<int16_t>(touche.Shift), utilisee, this,
                                                  err.Tag(), depuisReseau);
    });
}

void FrmCommandesReseau::keyReleaseEvent(QKeyEvent* event)
{
    Lib_Systeme::TouchesEnfoncees(static_cast<int16_t>(VirtualKey::fromEvent(*event).Shift));
}

// =============================================================================================
// Slots

void FrmCommandesReseau::EjectCM(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:EjectCM"));
    if (n < 0 || n > 39) {
        err.Signaler(9);
        return;
    }
    const auto i = static_cast<size_t>(n);
    err.Pas(10, [&] {
        LabelCartoucheTitre[i]->setText(QString());
        LabelCartoucheTitre[i]->hide();
        SftButtonLaunch[i]->setEnabled(false);
    });
    err.Pas(20, [&] { InitAffichageButtonNoCM(n); });
    // Back to the defaults of TypeCommandeReseau (TypeEnvoi -1, the two standard colours, no
    // destination). LireTableCM relies on it: a value it cannot read leaves the field as it was
    // reset here.
    err.Pas(30, [&] { TabCM[i] = TypeCommandeReseau(); });
    // Gives the keyboard back to the window itself, so that keys reach keyPressEvent; left out
    // while the window is hidden or minimized.
    err.Pas(40, [&] {
        if (isVisible() && !isMinimized())
            setFocus();
    });
}

// Pushes the number button down and up again from code. Tag "1" is the sign on which
// SftButtonNoCartouche_Click returns, so this reset cannot open the setup dialog; it must be
// cleared afterwards, or real clicks would be ignored too.
void FrmCommandesReseau::InitAffichageButtonNoCM(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:InitAffichageButtonNoCM"));
    if (n < 0 || n > 39) {
        err.Signaler(9);
        return;
    }
    QToolButton* bouton = SftButtonNoCartouche[static_cast<size_t>(n)];
    err.Pas(10, [&] {
        ProprietesControles::setTag(bouton, QStringLiteral("1"));
        bouton->setDown(true);
        bouton->setDown(false);
        ProprietesControles::setTag(bouton, QString());
    });
}

void FrmCommandesReseau::AfficherCM(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:AfficherCM"));
    if (n < 0 || n > 39) {
        err.Signaler(9);
        return;
    }
    const auto i = static_cast<size_t>(n);
    err.Pas(10, [&] {
        const TypeCommandeReseau& cm = TabCM[i];
        AutoSizeLabel* nom = LabelCartoucheTitre[i];
        // Passing through the empty text puts the font back to 24 in LabelCartoucheTitre_Change;
        // without it a short name set after a long one would keep the small size.
        nom->setText(QString());
        if (cm.Actif) {
            nom->setText(cm.Lib);
            ProprietesControles::setForeColor(nom, cm.CouleurOff);
            nom->show();
            SftButtonLaunch[i]->setEnabled(true);
        } else {
            nom->hide();
            SftButtonLaunch[i]->setEnabled(false);
        }
    });
}

// Shrinks the font step by step until the name fits. A text that is not empty is fitted from the
// font the label has now, so the caller empties the label first to start from 24.
void FrmCommandesReseau::LabelCartoucheTitre_Change(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:LabelCartoucheTitre_Change"));
    if (n < 0 || n > 39)
        return;
    AutoSizeLabel* nom = LabelCartoucheTitre[static_cast<size_t>(n)];
    err.Pas(10, [&] {
        QFont police = nom->font();
        if (nom->text().isEmpty()) {
            police.setPointSize(kTailleNom);
            nom->setFont(police);
            return;
        }
        // 4860 - 600 gives 4260 twips. A name 5000 wide at size 24, shrinking in proportion, is
        // about 4583 at 22 and 4167 at 20, where the loop stops.
        int32_t place = kLeftLaunch - kLeftLabel;
        Lib_Public::CheckValiditeValeurMin(place, 0);
        // The label takes its width from the font's metrics at each size: nothing to wait for.
        for (size_t essai = 0; Twips::fromPixels(nom->width()) > place && essai < kTaillesNom.size();
             ++essai) {
            police.setPointSize(kTaillesNom[essai]);
            nom->setFont(police);
        }
    });
}

// There is one setup dialog for all slots: a click on another number while it is open turns it to
// that slot and reloads its fields.
void FrmCommandesReseau::SftButtonNoCartouche_Click(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:SftButtonNoCartouche_Click"));
    if (n < 0 || n > 39) {
        err.Signaler(9);
        return;
    }
    if (ProprietesControles::Tag(SftButtonNoCartouche[static_cast<size_t>(n)]) == QStringLiteral("1"))
        return;
    FrmCommandesReseauSetup* dialogue = nullptr;
    err.Pas(10, [&] { dialogue = FrmCommandesReseauSetup::instance(this); });
    // Emptied first so that the caption really changes even when the dialog already shows this
    // slot; its fields are then read again from the table. The dialog skips the empty caption.
    err.Pas(20, [&] {
        dialogue->LabelNoCM->setCaption(QString());
        dialogue->LabelNoCM->setCaption(QString::number(n));
    });
    err.Pas(30, [&] {
        dialogue->show();
        dialogue->raise();
        dialogue->activateWindow();
    });
}

// =============================================================================================
// Launch

void FrmCommandesReseau::LaunchCM(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:LaunchCM"));
    if (n < 0 || n > 39) {
        err.Signaler(9);
        return;
    }
    QToolButton* bouton = SftButtonLaunch[static_cast<size_t>(n)];
    // The button is tested, not lancementEnCours_: that flag stays false for an inactive command,
    // while the button is down for both kinds.
    if (bouton->isChecked()) {
        refuserLancement(n);
        return;
    }
    // Needed before the call, because the handler returns on a button that is up.
    bouton->setChecked(true);
    SftButtonLaunch_Click(n);
}

// Leaves a trace and nothing else: a refused launch is not queued and does not run later.
void FrmCommandesReseau::refuserLancement(int16_t n)
{
    trace(QStringLiteral("Warning: FrmCommandesReseau: Command %1 refused: its launch is still under way")
              .arg(n));
}

void FrmCommandesReseau::SftButtonLaunch_Click(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:SftButtonLaunch_Click"));
    if (n < 0 || n > 39) {
        err.Signaler(9);
        return;
    }
    const auto i = static_cast<size_t>(n);
    // Qt has just raised the button for this click, so it is put down again; otherwise LaunchCM
    // would take the command for free.
    if (lancementEnCours_[i]) {
        // A click on the button of a launch under way: it stays down until that launch ends.
        SftButtonLaunch[i]->setChecked(true);
        refuserLancement(n);
        return;
    }
    if (!SftButtonLaunch[i]->isChecked())
        return;
    // The record as it stands now: a change made in the setup dialog meanwhile counts next time.
    auto lancement = std::make_shared<Lancement>();
    lancement->n = n;
    // A copy, shared by the continuations, so each destination of this launch gets the same
    // message and colours whatever Valider writes to TabCM in between.
    lancement->cm = TabCM[i];
    // The flag is set before processEvents, which may deliver another click on this very button;
    // that click is then refused. An inactive command skips this, sends nothing, and still goes
    // through finirLancement, which raises its button and follows its link.
    if (lancement->cm.Actif) {
        lancementEnCours_[i] = true;
        err.Pas(10, [&] {
            ProprietesControles::setForeColor(LabelCartoucheTitre[i], lancement->cm.CouleurOn);
            QCoreApplication::processEvents();
        });
    }
    poursuivreLancement(lancement);
}

// The destinations from the launch's next one on, in order; a TELNET destination that waits for
// its connection leaves here, and the launch comes back when the connection or its time-out comes.
void FrmCommandesReseau::poursuivreLancement(const std::shared_ptr<Lancement>& lancement)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:SftButtonLaunch_Click"));
    const int16_t n = lancement->n;
    const TypeCommandeReseau& cm = lancement->cm;
    Frm_MainBis* bis = Frm_MainBis::instance();
    while (cm.Actif && lancement->k < 4) {
        // Advanced before any way out, so a continuation resumes with the next destination. With
        // TELNET hosts in 0 and 2 and no connection: the first call opens 0 and leaves with k = 1;
        // the second skips 1, opens 2 and leaves with k = 3; the third skips 3 and ends the
        // launch.
        const int16_t k = lancement->k++;
        const auto d = static_cast<size_t>(k);
        const QString hote = cm.Destinations[d].IP.trimmed();
        const QString portTexte = cm.Destinations[d].Port.trimmed();
        // A destination needs both a host and a port; one with either missing is passed over
        // without a trace.
        if (hote.isEmpty() || portTexte.isEmpty())
            continue;
        // A text without a leading number gives 0, and so does a number too large for CLng.
        const int32_t port = Vb::CLng(Vb::Val(portTexte)).value_or(0);
        const QString texte = cm.Message.trimmed();
        if (cm.TypeEnvoi == 0) {
            // The loop does not wait for the result. The callback holds copies of the texts and
            // nothing of the launch, so it may run after the launch has ended.
            err.Pas(20, [&] {
                bis->SendDataUDPSocketWrenchOut(k, hote, port, texte, 1, 64,
                                                [texte, hote, portTexte](bool bEnvoye) {
                                                    tracerEnvoiUDP(bEnvoye, texte, hote, portTexte);
                                                });
            });
        } else if (cm.TypeEnvoi == 1) {
            // Ports compare as numbers: "0023" is the connection to 23.
            const QString portDecimal = QString::number(port);
            err.Pas(30, [&] {
                // Client d serves destination d of all 40 commands, and its connection stays open
                // after a launch. It is used again when host and port are the same (the host
                // compared with upper and lower case distinct); otherwise it is closed and its
                // state cleared, so that the code below opens a new one.
                if (TelnetConnecte[d] && (hote != TelnetHote[d] || portDecimal != TelnetPort[d])) {
                    bis->Telnet1[d].Close();
                    TelnetConnecte[d] = false;
                    TelnetHote[d].clear();
                    TelnetPort[d].clear();
                    QCoreApplication::processEvents();
                }
            });
            // Captures copies because it may run long after this call has returned. It checks the
            // connection itself, so the caller need not know how the wait ended: after a failure
            // or a time-out it just traces that nothing was sent.
            const auto envoyer = [n, k, hote, portTexte, portDecimal, texte] {
                GestionErreur e(QStringLiteral("FrmCommandesReseau:SftButtonLaunch_Click"));
                e.Pas(50, [&] {
                    const auto c = static_cast<size_t>(k);
                    // Another launch may have taken the client elsewhere during the wait.
                    if (!TelnetConnecte[c] || TelnetHote[c] != hote || TelnetPort[c] != portDecimal) {
                        trace(QStringLiteral("Warning: TELNET: Not connected to: ") + hote + u':' +
                              portTexte + QStringLiteral(" |Data not sent"));
                        return;
                    }
                    // The line end makes the text a complete line for the TELNET device; the
                    // message was trimmed, so spaces at its ends are not sent.
                    const QString donnees =
                        Lib_Public::RemoveAccent(texte, true, false, false, false, false) +
                        QStringLiteral("\r\n");
                    const int32_t octets = Frm_MainBis::instance()->Telnet1[c].Send(donnees);
                    trace(QStringLiteral("TELNET: Data sent: Command %1 to: ").arg(n) + hote + u':' +
                          portTexte + QStringLiteral(" |Bytes: %1").arg(octets));
                });
            };
            // The connection of an earlier launch is still good for this destination: send now and
            // go on in the same loop.
            if (TelnetConnecte[d]) {
                envoyer();
                continue;
            }
            // The rest of the launch goes on from the end of the wait (at once when there is none
            // to wait for).
            QPointer<FrmCommandesReseau> moi(this);
            // The closure's shared pointer keeps the launch record alive during the wait. The
            // window may be deleted meanwhile; the QPointer is then null and the launch stops
            // there, with nothing sent.
            bis->OpenTELNET(k, hote, port, [moi, lancement, envoyer] {
                if (!moi)
                    return;
                envoyer();
                moi->poursuivreLancement(lancement);
            });
            // Leaves without finirLancement: the button stays down and the flag set until the last
            // continuation. When there was no wait, the continuation has already run inside
            // OpenTELNET and the launch may be over, so nothing after that call may touch it.
            return;
        }
    }
    finirLancement(lancement->n, lancement->cm);
}

// The single end of every launch, active or not. Its colour comes from the launch's copy, its link
// from the table.
void FrmCommandesReseau::finirLancement(int16_t n, const TypeCommandeReseau& cm)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:SftButtonLaunch_Click"));
    const auto i = static_cast<size_t>(n);
    if (cm.Actif)
        err.Pas(60, [&] { ProprietesControles::setForeColor(LabelCartoucheTitre[i], cm.CouleurOff); });
    // Cleared before the button goes up, because the processEvents below may deliver a click that
    // starts this command again.
    lancementEnCours_[i] = false;
    // Up again after every launch, also of an inactive command: a later launch is never refused.
    err.Pas(70, [&] {
        SftButtonLaunch[i]->setChecked(false);
        if (cm.Actif)
            QCoreApplication::processEvents();
    });
    // Linked is read from TabCM, so a change made during the launch already counts. Slot 38 can
    // start 39, and 39 starts nothing. LaunchCM refuses the next command if it is itself under
    // way, and the chain stops there.
    err.Pas(80, [&] {
        if (TabCM[i].Linked && n + 1 <= 39)
            LaunchCM(static_cast<int16_t>(n + 1));
    });
}

// =============================================================================================
// Table storage

void FrmCommandesReseau::GestionDesBanquesCM(int16_t Index)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:GestionDesBanquesCM"));
    if (Index == 0) {
        // All slots are reset before the read, so that values missing or unreadable in the file
        // fall back to defaults and not to the previous table.
        for (int16_t n = 0; n < 40; ++n)
            err.Pas(10, [&] { EjectCM(n); });
        err.Pas(20, [&] { LireTableCM(Reglages::FichierSettings()); });
        for (int16_t n = 0; n < 40; ++n)
            err.Pas(30, [&] { AfficherCM(n); });
        for (int16_t n = 0; n < 40; ++n)
            err.Pas(40, [&] { InitAffichageButtonNoCM(n); });
    } else if (Index == 1) {
        err.Pas(50, [&] {
            if (!EcrireTableCM(Reglages::FichierSettings()))
                MurCartouches::TracerPendantFermeture(
                    QStringLiteral("Err: FrmCommandesReseau: the network commands were not saved: ") +
                        Reglages::FichierSettings() + QStringLiteral(" |") + IniFile::lastWriteError() +
                        QStringLiteral(" |Sub: ") + err.Tag(),
                    true);
        });
    }
}

// Fills TabCM only; showing the slots is left to the caller. Each value has its own step, so that
// an unreadable one does not cost the others.
void FrmCommandesReseau::LireTableCM(const QString& sFichier)
{
    GestionErreur err(QStringLiteral("FrmCommandesReseau:GestionDesBanquesCM"));
    const auto lire = [&](const QString& sSection, const QString& sCle, const QString& sDefaut) {
        return Lib_Systeme::LectureIni(sFichier, sSection, sCle, sDefaut);
    };
    for (int n = 0; n < 40; ++n) {
        TypeCommandeReseau& cm = TabCM[static_cast<size_t>(n)];
        const QString s = section(n);
        err.Pas(100, [&] {
            cm.Actif = lire(s, QStringLiteral("Actif"), QStringLiteral("0")) == QStringLiteral("1");
        });
        err.Pas(110, [&] { cm.Lib = lire(s, QStringLiteral("Lib"), QString()); });
        err.Pas(120, [&] { cm.Message = lire(s, QStringLiteral("Message"), QString()); });
        err.Pas(130, [&] {
            // A missing key reads as -1, "never set". A value outside 16 bits, such as 70000,
            // raises the error before the assignment, and TypeEnvoi keeps what it had.
            const auto v = nombre(lire(s, QStringLiteral("TypeEnvoi"), QStringLiteral("-1")));
            const auto t = v ? Vb::CInt(*v) : std::nullopt;
            if (!t)
                Lib_Public::Err_Raise(6);
            cm.TypeEnvoi = *t;
        });
        err.Pas(140, [&] {
            // In VB notation the trailing "&" makes a Long: &HFF9E& is 65438, where &HFF9E alone
            // would be the 16-bit number -98. Saved colours are plain decimals, and both forms are
            // read.
            const auto v = nombre(lire(s, QStringLiteral("CouleurOff"), QStringLiteral("&HFF9E&")));
            const auto c = v ? Vb::CLng(*v) : std::nullopt;
            if (!c)
                Lib_Public::Err_Raise(6);
            cm.CouleurOff = *c;
        });
        err.Pas(150, [&] {
            const auto v = nombre(lire(s, QStringLiteral("CouleurOn"), QStringLiteral("&H49FF&")));
            const auto c = v ? Vb::CLng(*v) : std::nullopt;
            if (!c)
                Lib_Public::Err_Raise(6);
            cm.CouleurOn = *c;
        });
        err.Pas(160, [&] {
            cm.Linked = lire(s, QStringLiteral("Linked"), QStringLiteral("0")) == QStringLiteral("1");
        });
        for (int k = 0; k < 4; ++k)
            err.Pas(170, [&] {
                TypeDestinationCM& d = cm.Destinations[static_cast<size_t>(k)];
                d.IP = lire(s, QStringLiteral("IP_%1").arg(k), QString());
                d.Port = lire(s, QStringLiteral("Port_%1").arg(k), QString());
            });
    }
}

bool FrmCommandesReseau::EcrireTableCM(const QString& sFichier)
{
    QList<IniFile::Entry> cles;
    // 40 commands of 15 keys: 7 single ones and 4 pairs of IP and port.
    cles.reserve(600);
    for (int n = 0; n < 40; ++n) {
        const TypeCommandeReseau& cm = TabCM[static_cast<size_t>(n)];
        const QString s = section(n);
        const auto un = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        cles.append({s, QStringLiteral("Actif"), un(cm.Actif)});
        cles.append({s, QStringLiteral("Lib"), cm.Lib});
        cles.append({s, QStringLiteral("Message"), cm.Message});
        cles.append({s, QStringLiteral("TypeEnvoi"), QString::number(cm.TypeEnvoi)});
        cles.append({s, QStringLiteral("CouleurOff"), QString::number(cm.CouleurOff)});
        cles.append({s, QStringLiteral("CouleurOn"), QString::number(cm.CouleurOn)});
        cles.append({s, QStringLiteral("Linked"), un(cm.Linked)});
        for (int k = 0; k < 4; ++k) {
            const TypeDestinationCM& d = cm.Destinations[static_cast<size_t>(k)];
            cles.append({s, QStringLiteral("IP_%1").arg(k), d.IP});
            cles.append({s, QStringLiteral("Port_%1").arg(k), d.Port});
        }
    }
    const QString chemin = PathMap::toLocal(sFichier);
    IniFile::WriteResult r = IniFile::writeEntries(chemin, cles);
    // A missing folder is created and the write tried once more; any other failure goes straight
    // back to the caller as false. The folder is the path up to and including its last slash:
    // "/a/b/c.ini" gives "/a/b/".
    if (r == IniFile::WriteResult::FolderMissing) {
        Lib_Systeme::VerificationEtCreationRepertoire(chemin.left(chemin.lastIndexOf(u'/') + 1), true);
        r = IniFile::writeEntries(chemin, cles);
    }
    if (r != IniFile::WriteResult::Ok)
        return false;
    restreindre(chemin);
    return true;
}
