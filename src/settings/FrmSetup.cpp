// The options window's life cycle (load, show and hide, save, unload), the keyboard shortcuts,
// the preset web streams and the export format.
#include "settings/FrmSetup.h"

#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "carts/FrmMsg.h"
#include "carts/Frm_Main.h"
#include "common/IniFile.h"
#include "common/Lib_Look.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/VirtualKey.h"
#include "common/WinColor.h"
#include "devices/Frm05_MIDI.h"
#include "devices/Lib_MIDI.h"
#include "settings/FrmSetup_Interne.h"
#include "settings/Reglages.h"

using Lib_Public::Err_Raise;
using Lib_Public::GestionErreur;
using Lib_Public::N2S;
using Lib_Public::TraceLog;

// Raised by the change handlers, lowered at the end of loading and by a save that wrote every key.
// Form_Unload asks about saving only while it is up.
bool PbBSetupModifie = false;
// Set when the operator answers Cancel to the save question in Form_Unload.
bool PbBAnnulerFermeture = false;
bool PbBCarteP8R8Prete = false;

namespace {

// The single window, set by the constructor and cleared by the destructor; null means that it is
// not loaded.
FrmSetup* g_instance = nullptr;
// Stays empty until SetTailleEcran is called; Form_Load then measures the primary screen instead.
QSize g_tailleEcran;

// The window keeps this height whatever resizes it.
constexpr int kHauteurTwips = 9705;

const QString kSectionExport = QStringLiteral("Export");

}  // namespace

// =============================================================================================
// Reading and writing keys

namespace FrmSetupInterne {

// Returns the default without touching any file when no settings path is known.
QString Lire(const QString& sSection, const QString& sCle, const QString& sDefaut)
{
    const QString fichier = FrmSetup::FichierSettings();
    if (fichier.isEmpty())
        return sDefaut;
    return Lib_Systeme::LectureIni(fichier, sSection, sCle, sDefaut);
}

// For settings that must fit in 16 bits. A value the conversion refuses raises error 6, so call it
// inside an err.Pas step as chargerExport does.
int16_t Nombre16(const QString& sTexte)
{
    const auto valeur = Vb::CInt(Vb::Val(sTexte));
    if (!valeur)
        Err_Raise(6);
    return *valeur;
}

// Brings a stored list index into 0 to nDernier: with nDernier 7, "12" gives 7 and "-3" gives 0.
// The lower bound is applied first, so an empty list, passed as -1, gives -1, meaning no
// selection.
int32_t DansLaListe(const QString& sTexte, int32_t nDernier)
{
    double valeur = Vb::Val(sTexte);
    if (valeur < 0)
        valeur = 0;
    if (valeur > nDernier)
        valeur = nDernier;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(valeur));
}

// Counts from 0: column 0 gives "Cart_A" and column 2 gives "Cart_C".
QString SectionColonne(int nColonne)
{
    return QStringLiteral("Cart_") + QChar(u'A' + nColonne);
}

// The path is read once, so all keys of one save go to the same file. The error handler is held by
// reference and must outlive the writer.
Ecrivain::Ecrivain(GestionErreur& err) : err_(err), fichier_(FrmSetup::FichierSettings()) {}

// A failure does not stop the save: it is counted and the caller goes on to its next key, then
// reads Echecs() at the end. An empty path counts as a failure for each key.
void Ecrivain::Ecrire(const QString& sSection, const QString& sCle, const QString& sValeur)
{
    // Advances the step number for each key, so that the handler's position tells which write was
    // under way.
    err_.Etape(err_.Ligne() + 10);
    if (!fichier_.isEmpty() && Lib_Systeme::EcritureIni(fichier_, sSection, sCle, sValeur))
        return;
    // The first failure names its key and the system's reason; the end of the save counts them all.
    if (echecs_++ == 0) {
        raison_ = fichier_.isEmpty() ? QString() : IniFile::lastWriteError();
        TraceLog(-1, -1, -1,
                 QStringLiteral("Err: SaveSettings: Unable to write [") + sSection + QStringLiteral("] ") +
                     sCle + QStringLiteral(" in ") + fichier_ + QStringLiteral(" |") + raison_);
    }
}

}  // namespace FrmSetupInterne

using FrmSetupInterne::Lire;
using FrmSetupInterne::Nombre16;

// =============================================================================================
// Life cycle

FrmSetup* FrmSetup::instance()
{
    // The result of new is not stored here because the constructor sets g_instance itself, before
    // it loads anything.
    if (!g_instance)
        new FrmSetup();
    return g_instance;
}

// Tests for the window without creating it, which instance() would do.
bool FrmSetup::Charge()
{
    return g_instance != nullptr;
}

// Runs the closing sequence in order: the query, then Form_Unload, which may ask about saving,
// then deletion. Returns false if either stage cancels, and the window then stays loaded; returns
// true when there was none. Pointers to the window are invalid after it succeeds.
bool FrmSetup::Unload()
{
    FrmSetup* fenetre = g_instance;
    if (!fenetre)
        return true;
    int cancel = 0;
    // Mode 1 marks an unload asked for by the program; mode 0, the close box, would only hide the
    // window and cancel.
    fenetre->Form_QueryUnload(cancel, 1);
    if (cancel)
        return false;
    fenetre->Form_Unload(cancel);
    if (cancel)
        return false;
    delete fenetre;
    return true;
}

QString FrmSetup::FichierSettings()
{
    return Reglages::FichierSettings();
}

// Has to be called before the window is first created to have an effect, since Form_Load reads the
// size once.
void FrmSetup::SetTailleEcran(const QSize& pixels)
{
    g_tailleEcran = pixels;
}

FrmSetup::FrmSetup()
{
    // Known at once, so that a handler run by the loading that refers to the window finds it
    // instead of loading a second one.
    g_instance = this;
    // The trace buffer is this window's: a new window starts without the lines of an earlier one.
    ListeLog.Clear();
    setObjectName(QStringLiteral("FrmSetup"));
    setWindowTitle(QStringLiteral("Veltaro Trelvin : Options"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setProperty("BorderStyle", 1);
    // The controls must exist before the handlers are connected and before Form_Load fills them.
    creerFenetre();
    lierReglages();
    connecterHandlers();
    // Key preview: the window sees the keys typed in any of its controls first.
    qApp->installEventFilter(this);
    Form_Load();
}

FrmSetup::~FrmSetup()
{
    fermerPeripheriques();
    PbBFrmSetupOuverte = false;
    ListeLog.Clear();
    // Clears the pointer only if it still designates this window, so that instance() can create a
    // new one afterwards.
    if (g_instance == this)
        g_instance = nullptr;
}

// Shows a loading stage, then lets pending events run. Handlers can therefore execute in the
// middle of Form_Load, while some controls are still unfilled.
void FrmSetup::etape(const QString& sTexte)
{
    // Only a splash window that is up shows the stage; writing to it must not load it.
    if (PbBFrmMsgOuverte != 0)
        FrmMsg::instance()->LabelMsgInit->setText(sTexte);
    QCoreApplication::processEvents();
}

// Fills the window from the settings file, one group of controls after another. The loaders share
// err and number their steps from its current line, so adding a step shifts the numbers of those
// that follow.
void FrmSetup::Form_Load()
{
    const QString tag = QStringLiteral("FrmSetup:Form_Load");
    GestionErreur err(tag);
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Start"));
    // When the application is already quitting, loading stops here: the controls are not filled
    // from the settings and PbBFrmSetupOuverte is not raised.
    if (PbBQuitterApplication) {
        TraceLog(-1, -1, -1,
                 QStringLiteral("Form_Load: ") + tag + QStringLiteral(" |PbBQuitterApplication = True"));
        Vb::MsgBox(QStringLiteral("Form_Load: ") + tag, Vb::vbOKOnly);
        return;
    }
    // The window loads hidden at every start: its look waits for the operator to open it.
    err.Pas(10, [&] { Lib_Look::LookFenetreAuPremierAffichage(this); });
    err.Pas(20, [&] {
        if (!FichierSettings().isEmpty())
            Lib_Public::PositionFeuille(this);
    });
    err.Pas(30, [&] {
        QSize taille = g_tailleEcran;
        if (taille.isEmpty()) {
            const QScreen* ecran = QGuiApplication::primaryScreen();
            if (ecran)
                taille = ecran->geometry().size();
        }
        largeurEcran_ = taille.width();
        hauteurEcran_ = taille.height();
    });

    // The loaders count on from this base, which keeps their step numbers apart from the fixed 10
    // to 30 above.
    err.Etape(100);
    chargerColonnes(err);
    chargerLook(err);
    chargerConvert(err);
    // Must come before both chargerRaccourcis calls, which select items in the key lists filled
    // here.
    chargerListesClavier(err);
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Périphériques: Cart"));
    // Shortcuts 0 to 23, with Ctrl and Alt on by default; the flags stand for Ctrl, Alt and Shift
    // in that order.
    chargerRaccourcis(err, 0, 24, QStringLiteral("Keys"), QStringLiteral("110"));
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Commandes réseau"));
    // Shortcuts 24 to 63, with Ctrl and Shift on by default.
    chargerRaccourcis(err, 24, 40, QStringLiteral("KeysMsg"), QStringLiteral("101"));
    chargerReseau(err);
    chargerPortCOM(err);
    chargerGPIO(err);
    chargerStreams(err);
    chargerExport(err);
    chargerBanques(err);
    chargerCouleurs(err);
    err.Pas(9000, [&] { cbCardType->setEnabled(true); });
    chargerMIDI(err);

    // Lowered last: the change handlers are already connected while the controls are being filled
    // and may have raised it. Moving this up would make an untouched window ask to be saved.
    PbBSetupModifie = false;
    PbBFrmSetupOuverte = true;
    etape(QStringLiteral("Trelvin: Initialisation: Setup: End"));
}

void FrmSetup::Form_Resize()
{
    GestionErreur err(QStringLiteral("FrmSetup:Form_Resize"));
    err.Pas(10, [&] {
        const int hauteur = Twips::toPixels(kHauteurTwips);
        // resize() brings on another resizeEvent and so another call; the height test ends that
        // loop once the height is right.
        if (height() != hauteur)
            resize(width(), hauteur);
    });
}

void FrmSetup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void FrmSetup::Form_KeyDown(int16_t& KeyCode, int16_t Shift)
{
    GestionErreur err(QStringLiteral("FrmSetup:Form_KeyDown"));
    err.Pas(10, [&] {
        bool utilisee = false;
        bool depuisReseau = false;
        // The key goes on to the focused control whatever the dispatcher did with it: a shortcut
        // typed into a text box fires and is typed too.
        Frm_Main::instance()->GestionClavier(KeyCode, Shift, utilisee, this, err.Tag(), depuisReseau);
    });
}

void FrmSetup::Form_KeyUp(int16_t& /*KeyCode*/, int16_t Shift)
{
    Lib_Systeme::TouchesEnfoncees(Shift);
}

// Installed on the application, so it receives the events of every object and must narrow them
// down to key events of this window. It returns false on every path, so no key is held back from
// its control.
bool FrmSetup::eventFilter(QObject* objet, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* controle = qobject_cast<QWidget*>(objet);
    if (!controle || controle->window() != this)
        return false;
    // Seen once, on its way to the control that has the focus (or to the window when none has): a
    // key that control ignores travels on to its parents and must not be dispatched again.
    QWidget* focus = QApplication::focusWidget();
    // With no focused control in this window, the window itself is the one target.
    QWidget* cible = (focus && focus->window() == this) ? focus : this;
    if (controle != cible)
        return false;
    const VirtualKey::Key touche = VirtualKey::fromEvent(*static_cast<QKeyEvent*>(event));
    // A key without a virtual key code is not dispatched.
    if (touche.KeyCode == 0)
        return false;
    int16_t code = static_cast<int16_t>(touche.KeyCode);
    if (event->type() == QEvent::KeyPress)
        Form_KeyDown(code, static_cast<int16_t>(touche.Shift));
    else
        Form_KeyUp(code, static_cast<int16_t>(touche.Shift));
    return false;
}

// Mode 0 hides the window and sets Cancel; any other mode leaves Cancel as it came.
void FrmSetup::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    GestionErreur err(QStringLiteral("FrmSetup:Form_QueryUnload"));
    err.Pas(10, [&] {
        // The close box only hides the window: it stays loaded as the running configuration.
        if (UnloadMode == 0) {
            hide();
            Cancel = 1;
        }
    });
}

void FrmSetup::closeEvent(QCloseEvent* event)
{
    int cancel = 0;
    // Mode 0 comes back cancelled, so the close event is ignored and the window object survives
    // with its settings.
    Form_QueryUnload(cancel, 0);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

// Settles unsaved changes first, and only then stores the window position and resets the MIDI
// side. Cancel set to 1 tells Unload to keep the window.
void FrmSetup::Form_Unload(int& Cancel)
{
    GestionErreur err(QStringLiteral("FrmSetup:Form_Unload"));
    // A return inside a step leaves only its lambda, so this flag carries the Cancel answer out to
    // the function.
    bool annule = false;
    err.Pas(10, [&] {
        if (!PbBSetupModifie)
            return;
        const int reponse =
            Vb::MsgBox(QStringLiteral("Voulez-vous enregistrer les modifications de paramètres ?"),
                       Vb::vbYesNoCancel + Vb::vbQuestion + Vb::vbMsgBoxSetForeground,
                       Frm_Main::instance()->windowTitle());
        if (reponse == Vb::vbCancel) {
            PbBAnnulerFermeture = true;
            Cancel = 1;
            annule = true;
        } else if (reponse == Vb::vbYes) {
            SaveSettings();
        }
    });
    // After Cancel the window stays in use, so its position and the MIDI state are left alone and
    // PbBFrmSetupOuverte stays up.
    if (annule)
        return;
    err.Pas(20, [&] {
        if (!FichierSettings().isEmpty())
            Lib_Public::PositionFeuilleSauvegarde(this);
    });
    err.Pas(30, [&] {
        if (PbBMIDIConnecte)
            Frm05_MIDI::instance()->TexteMIDIMsg->setText(Lib_MIDI::LaunchPad_Mini_FormatChaineOut(
                QStringLiteral("B0"), QStringLiteral("00"), QStringLiteral("00")));
    });
    err.Pas(40, [&] {
        if (CheckMIDI[0]->Value() == 1 && CommandMIDI[3]->isEnabled())
            Frm05_MIDI::instance()->ActiveMIDIConsole.Reset();
    });
    PbBFrmSetupOuverte = false;
}

// Hides without asking about changes: the modified flag stays up, and the question comes when the
// window is unloaded.
void FrmSetup::CommandFermer_Click()
{
    GestionErreur err(QStringLiteral("FrmSetup:CommandFermer_Click"));
    err.Pas(10, [&] { hide(); });
}

void FrmSetup::MnuFermer_Click()
{
    GestionErreur err(QStringLiteral("FrmSetup:MnuFermer_Click"));
    err.Pas(10, [&] { hide(); });
}

void FrmSetup::CommandSave_Click()
{
    GestionErreur err(QStringLiteral("FrmSetup:CommandSave_Click"));
    err.Pas(10, [&] { SaveSettings(); });
}

void FrmSetup::MnuSave_Click()
{
    GestionErreur err(QStringLiteral("FrmSetup:MnuSave_Click"));
    err.Pas(10, [&] { SaveSettings(); });
}

// Writes all groups even after a failure, and returns true only when no key failed. Some keys may
// therefore be in the file although it returns false.
bool FrmSetup::SaveSettings()
{
    GestionErreur err(QStringLiteral("FrmSetup:SaveSettings"));
    // An exchange folder typed since the last time its box lost the focus is made now.
    err.Pas(10, [&] { CreerDossierCorvaneONAIR(); });
    FrmSetupInterne::Ecrivain ecrivain(err);
    err.Etape(100);
    sauverAffichage(ecrivain);
    sauverClavier(ecrivain);
    sauverReseau(ecrivain);
    sauverSorties(ecrivain);
    sauverStreamsExport(ecrivain);
    sauverBanques(ecrivain);
    sauverCouleurs(ecrivain);
    if (ecrivain.Echecs() == 0) {
        PbBSetupModifie = false;
        return true;
    }
    // The options stay marked modified: they are not in the file.
    TraceLog(-1, -1, -1, QStringLiteral("Err: SaveSettings: %1 keys not written").arg(ecrivain.Echecs()));
    err.Pas(20, [&] {
        // Shows the bare file name when no path is known, and adds the system's reason when the
        // writer recorded one.
        Vb::MsgBox(
            QStringLiteral("Les paramètres n'ont pas pu être enregistrés dans le fichier:\r\n\r\n") +
                QDir::toNativeSeparators(FichierSettings().isEmpty() ? QStringLiteral("KX7_Trelvin.ini")
                                                                     : FichierSettings()) +
                (ecrivain.Raison().isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + ecrivain.Raison()),
            Vb::vbCritical + Vb::vbMsgBoxSetForeground, Frm_Main::instance()->windowTitle());
    });
    return false;
}

// =============================================================================================
// Keyboard shortcuts (section Clavier)

void FrmSetup::chargerListesClavier(GestionErreur& err)
{
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Périphériques: Clavier"));
    err.Pas(err.Ligne() + 10, [&] {
        QStringList touches;
        // The texts built here, "A" to "Z" and "F1" to "F12", are what appliquerRaccourci looks
        // for and groupeRaccourci parses, so the three must agree.
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            touches.append(QString(QChar(c)));
        for (int f = 1; f <= 12; ++f)
            touches.append(QStringLiteral("F%1").arg(f));
        for (VbComboBox* liste : ComboClavier) {
            liste->Clear();
            liste->AddItems(touches);
        }
    });
}

// Reads one key holding a group of six characters per shortcut: three flags, then a three-digit
// key code. Group k starts at character 6 * k and goes to control premier + k.
void FrmSetup::chargerRaccourcis(GestionErreur& err,
                                 int premier,
                                 int nombre,
                                 const QString& sCle,
                                 const QString& sDrapeaux)
{
    QString valeur;
    err.Pas(err.Ligne() + 10, [&] {
        QString defaut;
        // The default codes run from 65, the letter A. Those after the 26th shortcut start at 91,
        // beyond Z, and match no item of the lists.
        for (int n = 1; n <= nombre; ++n)
            defaut += sDrapeaux + N2S(64 + n, 3, 0, QStringLiteral("0"));
        valeur = Lire(QStringLiteral("Clavier"), sCle, defaut);
    });
    // Each group is its own step. Past the end of a short value mid() gives an empty text, which
    // turns the three boxes off.
    for (int k = 0; k < nombre; ++k)
        err.Pas(err.Ligne() + 10, [&] { appliquerRaccourci(premier + k, valeur.mid(6 * k, 6)); });
}

// Sets the controls of one shortcut from its group: "110113" turns Ctrl and Alt on and selects F2.
// If no item matches the key, the list keeps the selection it had.
void FrmSetup::appliquerRaccourci(int i, const QString& sGroupe)
{
    CheckCtrl[i]->setValue(sGroupe.mid(0, 1) == QStringLiteral("1") ? 1 : 0);
    CheckAlt[i]->setValue(sGroupe.mid(1, 1) == QStringLiteral("1") ? 1 : 0);
    CheckShift[i]->setValue(sGroupe.mid(2, 1) == QStringLiteral("1") ? 1 : 0);
    const auto code = Vb::CInt(Vb::Val(sGroupe.mid(3, 3)));
    QString touche;  // a code that is no character gives a text no item has
    // Codes 112 to 123 are F1 to F12, hence the 111 subtracted. This test must come before the
    // character one, whose range includes the same codes.
    if (code && *code >= 112 && *code <= 123)
        touche = QStringLiteral("F%1").arg(*code - 111);
    else if (code && *code >= 0 && *code <= 255)
        touche = QString(QChar(*code));
    for (int item = 0; item < ComboClavier[i]->ListCount(); ++item) {
        if (ComboClavier[i]->List(item) == touche) {
            ComboClavier[i]->setListIndex(item);
            return;
        }
    }
}

// The inverse of appliquerRaccourci: Ctrl, Shift and F5 give "101116". A list without a selected
// key is stored with code 32, a space, so the group keeps its six characters.
QString FrmSetup::groupeRaccourci(int i) const
{
    QString groupe;
    groupe += CheckCtrl[i]->Value() == 1 ? u'1' : u'0';
    groupe += CheckAlt[i]->Value() == 1 ? u'1' : u'0';
    groupe += CheckShift[i]->Value() == 1 ? u'1' : u'0';
    const QString touche = ComboClavier[i]->Text();
    int code = 32;
    bool fonction = false;
    // The length test keeps the letter F apart from the function keys: "F" alone goes on to be
    // stored as character 70.
    if (touche.size() >= 2 && touche[0] == u'F') {
        bool ok = false;
        const int f = touche.mid(1).toInt(&ok);
        if (ok && f >= 1 && f <= 12) {
            code = 111 + f;
            fonction = true;
        }
    }
    if (!fonction && !touche.trimmed().isEmpty())
        code = touche[0].unicode();
    return groupe + N2S(code, 3, 0, QStringLiteral("0"));
}

// The split at 24 and the end at 64 must match the ranges Form_Load passes to chargerRaccourcis.
// At six characters each, Keys holds 144 characters and KeysMsg 240; a group of another width
// would shift all those after it.
void FrmSetup::sauverClavier(FrmSetupInterne::Ecrivain& e)
{
    QString keys, keysMsg;
    for (int i = 0; i < 24; ++i)
        keys += groupeRaccourci(i);
    for (int i = 24; i < 64; ++i)
        keysMsg += groupeRaccourci(i);
    e.Ecrire(QStringLiteral("Clavier"), QStringLiteral("Keys"), keys);
    e.Ecrire(QStringLiteral("Clavier"), QStringLiteral("KeysMsg"), keysMsg);
}

// Like the other change handlers of the shortcuts, it only raises the flag. The file is written
// later, when SaveSettings reads all the controls.
void FrmSetup::CheckCtrl_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckAlt_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckShift_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::ComboClavier_Click(int)
{
    PbBSetupModifie = true;
}

// =============================================================================================
// Preset web streams (sections Stream_1 .. Stream_5) and export format (section Export)

void FrmSetup::chargerStreams(GestionErreur& err)
{
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Stream"));
    for (int n = 1; n <= 5; ++n) {
        // Sections are numbered from 1 and the text boxes from 0, so Stream_1 fills box 0.
        const QString section = QStringLiteral("Stream_%1").arg(n);
        err.Pas(err.Ligne() + 10,
                [&] { TexteStreamTitre[n - 1]->setText(Lire(section, QStringLiteral("Titre"), QString())); });
        err.Pas(err.Ligne() + 10, [&] {
            TexteStreamAdresse[n - 1]->setText(Lire(section, QStringLiteral("Adresse"), QString()));
        });
    }
}

// Fills the format list, then applies the stored choices. The list must come first, since its
// length bounds the stored index.
void FrmSetup::chargerExport(GestionErreur& err)
{
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Export"));
    err.Pas(err.Ligne() + 10, [&] {
        ComboExportFormats->Clear();
        // The file stores a position in this list, so its order is part of the settings format:
        // inserting or moving an entry would change the meaning of values already saved.
        for (const char* format : {"Microsoft Wave (.wav)", "MPEG Layer 3 (.mp3)",
                                   "Windows Media Audio (.wma)", "OGG Vorbis (.ogg)", "AAC/MP4 (.aac)",
                                   "ACM codec (.acm)", "Apple/SGI AIFF (.aiff)", "Sun/NeXT AU (.au)"})
            ComboExportFormats->AddItem(QString::fromUtf8(format));
        ComboExportFormats->setListIndex(0);
    });
    err.Pas(err.Ligne() + 10, [&] {
        const int32_t format =
            FrmSetupInterne::DansLaListe(Lire(kSectionExport, QStringLiteral("Format"), QStringLiteral("0")),
                                         ComboExportFormats->ListCount() - 1);
        ComboExportFormats->setListIndex(format);
    });
    err.Pas(err.Ligne() + 10, [&] {
        // Read as a 32-bit number because 44100 and 48000 exceed the 32767 that Nombre16 can
        // return.
        const auto frequence =
            Vb::CLng(Vb::Val(Lire(kSectionExport, QStringLiteral("Frequency"), QStringLiteral("44100"))));
        if (!frequence)
            Err_Raise(6);
        switch (*frequence) {
            case 11025:
                Option11025->setChecked(true);
                break;
            case 22050:
                Option22050->setChecked(true);
                break;
            case 44100:
                Option44100->setChecked(true);
                break;
            case 48000:
                Option48000->setChecked(true);
                break;
            // A rate with no button of its own leaves the group as it is.
            default:
                break;
        }
    });
    err.Pas(err.Ligne() + 10, [&] {
        switch (Nombre16(Lire(kSectionExport, QStringLiteral("MonoStereo"), QStringLiteral("2")))) {
            case 1:
                OptionMono->setChecked(true);
                break;
            case 2:
                OptionStereo->setChecked(true);
                break;
            default:
                break;
        }
    });
    err.Pas(err.Ligne() + 10, [&] {
        const auto bits =
            Vb::CLng(Vb::Val(Lire(kSectionExport, QStringLiteral("Bits"), QStringLiteral("16"))));
        if (!bits)
            Err_Raise(6);
        // 32 and 32000 are separate choices: the second stands for 32-bit float, and
        // sauverStreamsExport writes the same pair.
        switch (*bits) {
            case 8:
                Option8bits->setChecked(true);
                break;
            case 16:
                Option16bits->setChecked(true);
                break;
            case 32:
                Option32Bits->setChecked(true);
                break;
            case 32000:
                Option32BitsFloat->setChecked(true);
                break;
            default:
                break;
        }
    });
}

// Writes what chargerStreams and chargerExport read, so keys and values must be changed on both
// sides together. Titles and addresses are stored without leading or trailing spaces.
void FrmSetup::sauverStreamsExport(FrmSetupInterne::Ecrivain& e)
{
    for (int n = 1; n <= 5; ++n) {
        const QString section = QStringLiteral("Stream_%1").arg(n);
        e.Ecrire(section, QStringLiteral("Titre"), TexteStreamTitre[n - 1]->text().trimmed());
        e.Ecrire(section, QStringLiteral("Adresse"), TexteStreamAdresse[n - 1]->text().trimmed());
    }
    e.Ecrire(kSectionExport, QStringLiteral("Format"), QString::number(ComboExportFormats->ListIndex()));
    // A group with no button on leaves its stored value as it is.
    QString frequence;
    if (Option48000->isChecked())
        frequence = QStringLiteral("48000");
    else if (Option44100->isChecked())
        frequence = QStringLiteral("44100");
    else if (Option22050->isChecked())
        frequence = QStringLiteral("22050");
    else if (Option11025->isChecked())
        frequence = QStringLiteral("11025");
    // Only a rate set by one of the four tests is written; an empty text would otherwise replace
    // the stored one.
    if (!frequence.isEmpty())
        e.Ecrire(kSectionExport, QStringLiteral("Frequency"), frequence);
    if (OptionMono->isChecked())
        e.Ecrire(kSectionExport, QStringLiteral("MonoStereo"), QStringLiteral("1"));
    else if (OptionStereo->isChecked())
        e.Ecrire(kSectionExport, QStringLiteral("MonoStereo"), QStringLiteral("2"));
    QString bits;
    if (Option8bits->isChecked())
        bits = QStringLiteral("8");
    else if (Option16bits->isChecked())
        bits = QStringLiteral("16");
    else if (Option32Bits->isChecked())
        bits = QStringLiteral("32");
    else if (Option32BitsFloat->isChecked())
        bits = QStringLiteral("32000");
    if (!bits.isEmpty())
        e.Ecrire(kSectionExport, QStringLiteral("Bits"), bits);
}

// The flag goes up at any edit and does not come down if the old text is typed back.
void FrmSetup::TexteStreamTitre_Change(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::TexteStreamAdresse_Change(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::ComboExportFormats_Click()
{
    PbBSetupModifie = true;
}

// The export buttons do not write their value on a click; sauverStreamsExport looks at which one
// is checked when saving.
void FrmSetup::Option11025_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::Option22050_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::Option44100_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::Option48000_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::OptionMono_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::OptionStereo_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::Option8bits_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::Option16bits_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::Option32Bits_Click()
{
    PbBSetupModifie = true;
}

void FrmSetup::Option32BitsFloat_Click()
{
    PbBSetupModifie = true;
}
