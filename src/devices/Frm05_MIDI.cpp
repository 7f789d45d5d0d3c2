/*
 * Links the MIDI ports to the cart wall and the options window. An incoming message is split into
 * command, channel and two data values, shown in the options window, traced and, for a Launchpad
 * Mini, turned into button presses on the wall. Outgoing bytes are written as hexadecimal text in
 * the send box, whose change parses and sends them. A waiting state remembers that a device set is
 * missing, so that a later configuration change reconnects it without asking. The window must
 * exist for Lib_MIDI's callbacks to work, and a loader registered at start-up creates it on
 * demand.
 */
#include "devices/Frm05_MIDI.h"

#include <utility>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "carts/MurCartouches.h"
#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "devices/Lib_MIDI.h"
#include "settings/FrmSetup.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

bool PbBFrm05_MIDIOuverte = false;
bool PbBMIDIConnecte = false;
// Identifiers of the devices in use, passed to the ports to send, to close and to ask whether a
// device is open.
int16_t NoDeviceMIDIIn = 0;
int16_t NoDeviceMIDIOut = 0;

namespace {

// The single window, set by the constructor itself and cleared by the destructor, so a later call
// to instance() can build a new one.
Frm05_MIDI* g_instance = nullptr;

// Lib_MIDI's references to this window's queue and component load it, as they always did.
void chargerFenetre()
{
    Frm05_MIDI::instance();
}

// The variable exists only for its initialiser: the comma expression registers the loader while
// static objects are set up, before any window exists.
const bool g_chargeurInscrit = (Lib_MIDI::SetChargeur(&chargerFenetre), true);

// The largest text the send box takes, in bytes.
constexpr int kOctetsMax = 257;

void tracer(const QString& sTexte)
{
    Lib_Public::TraceLog(-1, -1, -1, sTexte);
}

// Pads to two digits, so 9 gives "09" and 144 gives "90". The Launchpad code compares these
// strings, so both the width and the capitals matter.
QString hex2(int nValeur)
{
    return Lib_Public::CompleterAGauche(QString::number(nValeur, 16).toUpper(), QStringLiteral("0"), 2);
}

}  // namespace

// ---- The MIDI component ---------------------------------------------------------------------

ActiveDjConsole::ActiveDjConsole(QObject* fenetre) : ports_(QStringLiteral("KX7_Trelvin"), fenetre) {}

// Hands the aliases of both directions to the ports before starting them. Without a settings file
// the ports start with no aliases.
int32_t ActiveDjConsole::Init(QWidget*)
{
    // The user's own product names for MIDI clients: key = client name, value = product name.
    const QString fichier = Reglages::FichierSettings();
    if (!fichier.isEmpty())
        for (const int sens : {midi::kEntree, midi::kSortie})
            for (const auto& [client, produit] :
                 IniFile::readSection(fichier, sens == midi::kEntree ? QStringLiteral("MIDI_Alias_In")
                                                                     : QStringLiteral("MIDI_Alias_Out")))
                ports_.SetAlias(sens, client, produit);
    return ports_.Init();
}

void ActiveDjConsole::Reset()
{
    ports_.Reset();
}

int32_t ActiveDjConsole::CountGet(int16_t nSens) const
{
    return ports_.CountGet(nSens);
}

QString ActiveDjConsole::Description(int16_t nSens, int32_t nIndex) const
{
    return ports_.Description(nSens, nIndex);
}

int32_t ActiveDjConsole::Open(int16_t nSens, int32_t nIndex, int16_t& nIdentifiant)
{
    return ports_.Open(nSens, nIndex, nIdentifiant);
}

void ActiveDjConsole::Close(int16_t nIdentifiant)
{
    ports_.Close(nIdentifiant);
}

bool ActiveDjConsole::IsOpen(int16_t nIdentifiant) const
{
    return ports_.IsOpen(nIdentifiant);
}

// The result goes back unchanged; TexteMIDIMsg_Change takes 0 as success and logs anything else as
// an error.
int32_t ActiveDjConsole::Send(int16_t nIdentifiant, const uint8_t* octets, int32_t nNombre)
{
    return ports_.Send(nIdentifiant, octets, nNombre);
}

// Emits Change exactly once per call, even when the text is the same as before, so the same
// message can be sent twice in a row. QLineEdit's own change signal would stay silent in that
// case.
void TexteEnvoiMIDI::setText(const QString& sTexte)
{
    {
        // The inner block ends the blocking before Change is emitted; with the blocker still
        // alive, Change would be held back too.
        const QSignalBlocker bloqueur(this);
        QLineEdit::setText(sTexte);
    }
    emit Change();
}

// ---- The window -----------------------------------------------------------------------------

Frm05_MIDI* Frm05_MIDI::instance()
{
    // The pointer is not assigned here because the constructor stores it in g_instance.
    if (g_instance == nullptr)
        new Frm05_MIDI();
    return g_instance;
}

bool Frm05_MIDI::Charge()
{
    return g_instance != nullptr;
}

// Sets g_instance before anything else, so code reached during construction finds this window
// instead of building a second one. The open flag is raised last, once the signals and callbacks
// are in place.
Frm05_MIDI::Frm05_MIDI() : ActiveMIDIConsole(this)
{
    g_instance = this;
    setObjectName(QStringLiteral("Frm05_MIDI"));
    setWindowTitle(QStringLiteral("MIDI"));
    TexteMIDIMsg = new TexteEnvoiMIDI(this);
    // Two sources lead to one handler: Change for text set by the program and textEdited for
    // typing. QLineEdit does not emit textEdited from setText, so a text set by the program is not
    // sent twice.
    connect(TexteMIDIMsg, &TexteEnvoiMIDI::Change, this, &Frm05_MIDI::TexteMIDIMsg_Change);
    connect(TexteMIDIMsg, &QLineEdit::textEdited, this, &Frm05_MIDI::TexteMIDIMsg_Change);
    TimerUI.setInterval(1000);
    connect(&TimerUI, &QTimer::timeout, this, &Frm05_MIDI::TimerUI_Timer);
    midi::MidiPorts* ports = &ActiveMIDIConsole.Ports();
    connect(ports, &midi::MidiPorts::MessageReceived, this, [this](int16_t id, const QByteArray& m) {
        ActiveMIDIConsole_MidiDevicesEventReceived(id, m, 0);
    });
    connect(ports, &midi::MidiPorts::ConfigChanged, this,
            &Frm05_MIDI::ActiveMIDIConsole_MidiDevicesConfigChanged);
    connect(ports, &midi::MidiPorts::OpenRemoved, this,
            &Frm05_MIDI::ActiveMIDIConsole_MidiDevicesOpenRemoved);
    connect(ports, &midi::MidiPorts::JackServerCame, this, &Frm05_MIDI::ActiveMIDIConsole_JackServerCame);
    // What Lib_MIDI asks of this window, there while the window is.
    Lib_MIDI::HoteMIDI& hote = Lib_MIDI::Hote();
    // Both callbacks capture this window, so the destructor has to clear them before the window is
    // gone.
    hote.Dispositifs = [this](int16_t nSens) {
        QStringList noms;
        const int32_t n = ActiveMIDIConsole.CountGet(nSens);
        for (int32_t i = 0; i < n; ++i)
            noms.append(ActiveMIDIConsole.Description(nSens, i));
        return noms;
    };
    hote.EcrireTexteMIDIMsg = [this](const QString& sTexte) { TexteMIDIMsg->setText(sTexte); };
    PbBFrm05_MIDIOuverte = true;
}

// Undoes the constructor's registrations: the flag drops first, then the callbacks are cleared so
// that Lib_MIDI cannot call into a destroyed window.
Frm05_MIDI::~Frm05_MIDI()
{
    PbBFrm05_MIDIOuverte = false;
    Lib_MIDI::Hote().Dispositifs = nullptr;
    Lib_MIDI::Hote().EcrireTexteMIDIMsg = nullptr;
    // The queue was this window's: a new window starts without the messages of an earlier one.
    ListeChaineOut.clear();
    if (g_instance == this)
        g_instance = nullptr;
}

// Sends the box's bytes as one message: "90 3C 7F" becomes the three bytes 0x90, 0x3C and 0x7F.
// Nothing goes out until every token has been checked, so a bad last token does not leave half a
// message sent. Blank text is ignored without a trace.
void Frm05_MIDI::TexteMIDIMsg_Change()
{
    Lib_Public::GestionErreur err(QStringLiteral("Frm05_MIDI:TexteMIDIMsg_Change"));
    const QString texte = TexteMIDIMsg->text();
    // Runs of blanks separate the bytes; the whole text is refused when one token is not a byte in
    // one or two hexadecimal digits, or when it holds more bytes than the buffer.
    const QStringList jetons = texte.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (jetons.isEmpty())
        return;
    const auto refuser = [&](const QString& sRaison) {
        tracer(QStringLiteral("Err: MIDI: Unable to send data: ") + texte + QStringLiteral(" |Error: ") +
               sRaison);
    };
    if (jetons.size() > kOctetsMax) {
        refuser(QStringLiteral("more than %1 bytes").arg(kOctetsMax));
        return;
    }
    static const QRegularExpression kOctet(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    std::vector<uint8_t> octets;
    for (const QString& j : jetons) {
        if (!kOctet.match(j).hasMatch()) {
            refuser(QStringLiteral("not a byte: ") + j);
            return;
        }
        // The pattern has limited the token to two hexadecimal digits, so the conversion cannot
        // fail and the value is at most 255.
        octets.push_back(static_cast<uint8_t>(j.toUInt(nullptr, 16)));
    }
    err.Pas(10, [&] {
        const int32_t r =
            ActiveMIDIConsole.Send(NoDeviceMIDIOut, octets.data(), static_cast<int32_t>(octets.size()));
        if (r != 0)
            tracer(QStringLiteral("Err: MIDI: Unable to send data: ") + texte + QStringLiteral(" |Error: ") +
                   QString::number(r));
    });
}

// Works in three independent steps, display, trace and pads, after the message has been accepted.
// Messages with a non-zero nValeur, empty ones and those arriving while the application quits are
// dropped.
void Frm05_MIDI::ActiveMIDIConsole_MidiDevicesEventReceived(int16_t,
                                                            const QByteArray& message,
                                                            int32_t nValeur)
{
    if (PbBQuitterApplication || nValeur != 0 || message.isEmpty())
        return;
    Lib_Public::GestionErreur err(QStringLiteral("Frm05_MIDI:ActiveMIDIConsole_MidiDevicesEventReceived"));
    const auto statut = static_cast<uint8_t>(message[0]);
    // The status byte carries the command in its high half and the channel in its low half: 0x92
    // gives 0x90 and 2. Short messages are filled with zeros, so the two bytes C2 05 become C0,
    // 02, 05, 00.
    const int valeurs[4] = {statut & 0xF0, statut & 0x0F,
                            message.size() > 1 ? static_cast<uint8_t>(message[1]) : 0,
                            message.size() > 2 ? static_cast<uint8_t>(message[2]) : 0};
    QString hex[4];
    for (int i = 0; i < 4; ++i)
        hex[i] = hex2(valeurs[i]);
    // The wall may refuse the input, given as readable text; a refused message is neither
    // displayed nor traced here, and presses no pad.
    if (MurCartouches::EntreeRefusee(QStringLiteral("MIDI: ") + hex[0] + u' ' + hex[1] + u' ' + hex[2] +
                                     u' ' + hex[3]))
        return;
    err.Pas(10, [&] {
        if (!FrmSetup::Charge())
            return;
        const auto& cellules = FrmSetup::instance()->LabelMIDIData;
        // One row for each value and four columns: binary, hexadecimal, decimal and a readable
        // form. The cells lie row after row, so row 2, column 1 is cell 4 * 2 + 1 = 9. Only the
        // command and channel have a readable form of their own; the data rows repeat the decimal.
        for (int ligne = 0; ligne < 4; ++ligne) {
            int16_t chiffres = 8;
            const int v = valeurs[ligne];
            QString explicite = QString::number(v);
            if (ligne == 0)
                explicite = Lib_MIDI::CommandToExplicit(v);
            else if (ligne == 1)
                explicite = Lib_MIDI::ChannelToExplicit(v);
            const QString textes[4] = {Lib_MIDI::DecToBin(v, chiffres), hex[ligne], QString::number(v),
                                       explicite};
            for (int colonne = 0; colonne < 4; ++colonne)
                cellules[static_cast<size_t>(4 * ligne + colonne)]->setText(textes[colonne]);
        }
    });
    err.Pas(20, [&] {
        tracer(QStringLiteral("MIDI: Receipt: ") + hex[0] + u' ' + hex[1] + u' ' + hex[2] + u' ' + hex[3]);
    });
    err.Pas(30, [&] {
        // The channel is not passed on, so the pads answer on any channel.
        if (ProduitMIDIIn == QStringLiteral("Launchpad Mini"))
            padsLaunchPad(hex[0], hex[2], hex[3]);
    });
}

// Turns a pad into a click on the wall. A note is 16 times the row plus the column. Column 8 loads
// a bank; columns 0 to 7 pair up as stop and play for four groups of six carts. Note 0x35 is 53,
// so row 3, column 5: cart 6 * 2 + 3 = 15, play, letter G.
void Frm05_MIDI::padsLaunchPad(const QString& sCommande, const QString& sData1, QString sData2)
{
    Lib_Public::GestionErreur err(QStringLiteral("Frm05_MIDI:ActiveMIDIConsole_MidiDevicesEventReceived"));
    const Reglages::SectionMIDI& midi = Reglages::Courants().midi;
    // With this setting the pads act on release: "00" is turned into "7F" and any other value into
    // "00", so the press itself fails the test below.
    if (midi.remontee == 1)
        sData2 = sData2 == QStringLiteral("00") ? QStringLiteral("7F") : QStringLiteral("00");
    if (sData2 != QStringLiteral("7F") || sCommande != QStringLiteral("90"))
        return;
    bool ok = false;
    const int note = sData1.toInt(&ok, 16);
    if (!ok || note < 0 || note > 0x7F)
        return;
    const int ligne = note / 16;
    const int colonne = note % 16;
    MurCartouches* mur = MurCartouches::instance();
    // Tested before the limits below because the bank column uses all eight rows, 0 to 7, while
    // the carts use only six.
    if (colonne == 8) {
        err.Pas(10, [&] { mur->MnuBanqueLoad_Click(static_cast<int16_t>(ligne)); });
        return;
    }
    // These limits keep the cart number between 0 and 6 * 3 + 5 = 23.
    if (ligne > 5 || colonne > 7)
        return;
    const auto cartouche = static_cast<int16_t>(6 * (colonne / 2) + ligne);
    const bool play = colonne % 2 == 1;
    // Stop columns are lettered A to D and play columns E to H, so the trace tells which pad asked
    // for the stop.
    const QString lettre = QString(QChar(u'A' + colonne / 2 + (play ? 4 : 0)));
    const auto tracerStop = [&] {
        Lib_Public::TraceLog(
            -1, cartouche, 0,
            QStringLiteral("Appel: SftButtonStop_Click:") + lettre + QStringLiteral(": ") + err.Tag());
    };
    err.Pas(20, [&] {
        using Bouton = MurCartouches::Bouton;
        if (!play) {
            // In every branch the button's pressed state is changed before its Click method is
            // called, as the pad moves no button on the screen by itself.
            mur->SetBoutonEnfonce(Bouton::Stop, cartouche, !mur->BoutonEnfonce(Bouton::Stop, cartouche));
            tracerStop();
            mur->SftButtonStop_Click(cartouche);
            return;
        }
        if (!mur->BoutonEnfonce(Bouton::Play, cartouche)) {
            mur->SetBoutonEnfonce(Bouton::Play, cartouche, true);
            mur->SftButtonPlay_Click(cartouche);
            return;
        }
        // A play pad on a cart already playing follows the setting: 1 toggles the pause, 0 stops
        // the cart, and any other value leaves it playing.
        const int16_t pause = midi.pause;
        if (pause == 1) {
            mur->SetBoutonEnfonce(Bouton::Pause, cartouche, !mur->BoutonEnfonce(Bouton::Pause, cartouche));
            mur->SftButtonPause_Click(cartouche);
        } else if (pause == 0) {
            mur->SetBoutonEnfonce(Bouton::Stop, cartouche, true);
            tracerStop();
            mur->SftButtonStop_Click(cartouche);
        }
    });
}

void Frm05_MIDI::ActiveMIDIConsole_MidiDevicesConfigChanged(int32_t nCode)
{
    if (PbBQuitterApplication || nCode != 2)
        return;
    Lib_Public::GestionErreur err(QStringLiteral("Frm05_MIDI:ActiveMIDIConsole_MidiDevicesConfigChanged"));
    // MIDI waits for its device set (a JACK server came without it, or it went away): the change is
    // its coming, which connects it with no question, or one nobody needs to answer meanwhile (the
    // device's going was told by its notice).
    if (attente_ != Attente::Aucune && FrmSetup::Charge()) {
        const QString cause = attente_ == Attente::ServeurJack
                                  ? QStringLiteral("The JACK server is there")
                                  : QStringLiteral("The MIDI device set is back");
        // When the set is not taken up, the waiting state stays, so the next configuration change
        // tries again. Either way the question below is skipped.
        if (FrmSetup::instance()->MIDI_JeuVenu(cause))
            attente_ = Attente::Aucune;
        return;
    }
    err.Pas(10, [&] {
        const int reponse = Vb::MsgBox(
            QStringLiteral("La configuration MIDI a changé: voulez-vous la réinitialiser dans le Trelvin ?"),
            Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground, MurCartouches::instance()->Caption());
        // The lists are read again; the open devices stay open, so a connected Launchpad keeps working.
        if (reponse == Vb::vbYes)
            Lib_MIDI::EnumMIDIDevices();
    });
}

// Closes both directions whichever one went away, and empties the output queue so that old
// messages are not sent to a device opened later. The waiting state is set for either direction,
// but the trace and the notice come only when nSens is 1.
void Frm05_MIDI::ActiveMIDIConsole_MidiDevicesOpenRemoved(int32_t nSens, int32_t, const QString& sNom)
{
    Lib_Public::GestionErreur err(QStringLiteral("Frm05_MIDI:ActiveMIDIConsole_MidiDevicesOpenRemoved"));
    // A device that went away leaves nothing open behind it: the Launchpad is no longer connected.
    err.Pas(10, [&] {
        ActiveMIDIConsole.Close(NoDeviceMIDIIn);
        ActiveMIDIConsole.Close(NoDeviceMIDIOut);
        PbBMIDIConnecte = false;
        ListeChaineOut.clear();
    });
    // Nobody unticked MIDI: the device set is taken up again once it comes back by itself.
    attente_ = Attente::Retrait;
    if (nSens != 1)
        return;
    tracer(QStringLiteral("MIDI: Device removed: ") + sNom);
    if (PbBQuitterApplication)
        return;
    // A notice, which holds no order and leaves the keyboard with the wall; it goes once MIDI is
    // back (TimerUI_Timer).
    err.Pas(20, [&] {
        // The text is kept because TimerUI_Timer later closes the notice by this same text.
        avisRetrait_ = QStringLiteral("Contrôleur MIDI retiré: ") + sNom;
        Vb::Notice(avisRetrait_, Vb::vbInformation, QCoreApplication::applicationName());
    });
}

// Tries the device set at once. If it is not there yet, the waiting state notes the JACK server as
// the cause, and the next configuration change takes it from there.
void Frm05_MIDI::ActiveMIDIConsole_JackServerCame()
{
    if (PbBQuitterApplication || !FrmSetup::Charge())
        return;
    attente_ = FrmSetup::instance()->MIDI_JeuVenu(QStringLiteral("The JACK server is there"))
                   ? Attente::Aucune
                   : Attente::ServeurJack;
}

// Compares the screen with the real state of the ports at each tick, so the buttons follow even
// when a device opens or closes by another route.
void Frm05_MIDI::TimerUI_Timer()
{
    if (PbBQuitterApplication)
        return;
    const bool ouvert = ActiveMIDIConsole.IsOpen(NoDeviceMIDIIn);
    // MIDI is back, by itself or at the operator's hand: the removal's notice no longer tells the
    // truth.
    if (ouvert && !avisRetrait_.isEmpty()) {
        attente_ = Attente::Aucune;
        // The member is emptied as its text is handed over, so the notice is closed once and not
        // again at each later tick.
        Vb::CloseBoxes(std::exchange(avisRetrait_, QString()));
    }
    if (!FrmSetup::Charge())
        return;
    Lib_Public::GestionErreur err(QStringLiteral("Frm05_MIDI:TimerUI_Timer"));
    err.Pas(10, [&] {
        FrmSetup* setup = FrmSetup::instance();
        // Buttons 1 and 2 exclude each other according to the input device: the first is available
        // while it is closed, the second while it is open.
        setup->CommandMIDI[1]->setEnabled(!ouvert);
        setup->CommandMIDI[2]->setEnabled(ouvert);
        // "Reset" releases the devices in use: it is offered while one of them is open, and the
        // options window's unload releases them through it.
        setup->CommandMIDI[3]->setEnabled(ouvert || ActiveMIDIConsole.IsOpen(NoDeviceMIDIOut));
    });
}
