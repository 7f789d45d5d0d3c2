/*
 * Plays one of five preset web radios through a stream control of its own and shows the artist,
 * title, tags and levels. An order, from a button or from LancerFlux, goes to lancer, which opens
 * the address or keeps the order until an output device is there; the signals of the control then
 * start the sound and fill the labels. The constructor only builds the window: Form_Load reads the
 * settings and prepares the player and the meters. closeEvent and the destructor both lead to
 * Form_Unload, which saves once. fluxReseau_ remembers where the last order came from and decides
 * how a failure is told.
 */
#include "video/FrmWebRadios.h"

#include <algorithm>
#include <utility>

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "carts/AutoSizeLabel.h"
#include "carts/FenetreUnique.h"
#include "carts/MurCartouches.h"
#include "carts/ProprietesControles.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/VirtualKey.h"
#include "common/WinColor.h"
#include "platform/player/VideoWidgets.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"
#include "video/Frm_MainVideo.h"

using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

// True from the end of Form_Load until Form_Unload has saved the level and the place.
bool PbBFrmWebRadiosOuverte = false;

namespace {

// The one window in use. closeEvent resets it before the object is deleted, so a window that is
// closed but not yet destroyed no longer counts as loaded.
FrmWebRadios* g_instance = nullptr;

constexpr int kLargeurTwips = 5250;
constexpr int kHauteurTwips = 4485;
constexpr int32_t kCouleurFond = 0x373737;
constexpr int32_t kCouleurTexte = 0xFF9E;
constexpr int kTailleArtiste = 16;
constexpr int kTailleTitre = 24;
const QString kMarqueur = QStringLiteral("StreamTitle='");
const QString kTitreFenetre = QStringLiteral("Web Radios");

QRect place(int left, int top, int width, int height)
{
    return {Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height)};
}

QString fichierSettings()
{
    return Reglages::FichierSettings();
}

}  // namespace

// Charger gets the pointer to fill, the way to make the window and its load step, so asking for
// the instance can create the window. Use Charge() to ask without that effect.
FrmWebRadios* FrmWebRadios::instance()
{
    return FenetreUnique::Charger(
        g_instance, [] { return new FrmWebRadios(); }, &FrmWebRadios::Form_Load);
}

bool FrmWebRadios::Charge()
{
    return g_instance != nullptr;
}

FrmWebRadios* FrmWebRadios::Afficher()
{
    FrmWebRadios* f = instance();
    f->show();
    f->raise();
    return f;
}

int32_t FrmWebRadios::RouterLecteur(int16_t nDevice)
{
    // A change of output does not load the window: without one there is no player to route, and
    // the answer is 0.
    if (!g_instance)
        return 0;
    return g_instance->Amp3djWebRadios.StreamOutputDeviceSet(0, nDevice);
}

FrmWebRadios::FrmWebRadios()
    : QWidget(MurCartouches::instance()->Fenetre(),
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmWebRadios"));
    setWindowTitle(kTitreFenetre);
    setFixedSize(Twips::toPixels(kLargeurTwips), Twips::toPixels(kHauteurTwips));

    MyFrameCartoucheVideo = new QFrame(this);
    MyFrameCartoucheVideo->setObjectName(QStringLiteral("MyFrameCartoucheVideo_0"));
    MyFrameCartoucheVideo->setGeometry(place(0, 0, 5235, 4455));
    MyFrameCartoucheVideo->setAutoFillBackground(true);
    MyFrameCartoucheVideo->setFrameStyle(QFrame::Box | QFrame::Plain);
    ProprietesControles::setBackColor(MyFrameCartoucheVideo, kCouleurFond);
    ProprietesControles::setForeColor(MyFrameCartoucheVideo, kCouleurTexte);
    auto* entete = new QLabel(kTitreFenetre, MyFrameCartoucheVideo);
    entete->setFont(QFont(QStringLiteral("Arial Narrow"), 10, QFont::Bold));
    entete->move(Twips::toPixels(90), 0);
    ProprietesControles::setForeColor(entete, kCouleurTexte);

    Label3_1 = new QLabel(MyFrameCartoucheVideo);
    Label3_1->setTextFormat(Qt::PlainText);
    Label3_1->setText(QStringLiteral("Sélectionnez une radio dans la liste ci-dessous"));
    Label3_1->move(Twips::toPixels(60), Twips::toPixels(300));
    Label3_1->adjustSize();
    ProprietesControles::setForeColor(Label3_1, kCouleurTexte);

    // The rows are 420 twips apart: the last button starts at 540 + 4 x 420 = 2220 and ends at
    // 2535, just above the artist label at 2640. The mark, 60 lower and 120 less high than its
    // button, is centred on it.
    for (int n = 0; n < 5; ++n) {
        const auto i = static_cast<size_t>(n);
        auto* b = new QPushButton(QStringLiteral("Stream"), MyFrameCartoucheVideo);
        b->setObjectName(QStringLiteral("CommandStream_%1").arg(n));
        b->setGeometry(place(60, 540 + 420 * n, 4395, 315));
        CommandStream[i] = b;
        connect(b, &QPushButton::clicked, this, [this, n] { CommandStream_Click(static_cast<int16_t>(n)); });
        auto* r = new QRadioButton(MyFrameCartoucheVideo);
        r->setObjectName(QStringLiteral("RadioButtonSelected_%1").arg(n));
        r->setGeometry(place(4500, 600 + 420 * n, 195, 195));
        // The marks only display what lancer decides, which sets each of them in turn. Qt would
        // not let code untick the ticked button of an exclusive group, and without mouse and focus
        // the user cannot change them either.
        r->setAutoExclusive(false);
        r->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->setFocusPolicy(Qt::NoFocus);
        RadioButtonSelected[i] = r;
    }

    PictureVuMeterLeft = new QWidget(MyFrameCartoucheVideo);
    PictureVuMeterLeft->setGeometry(place(4800, 300, 195, 2235));
    PictureVuMeterLeft->hide();
    PictureVuMeterRight = new QWidget(MyFrameCartoucheVideo);
    PictureVuMeterRight->setGeometry(place(4980, 300, 195, 2235));
    PictureVuMeterRight->hide();

    LabelCartoucheArtiste = new AutoSizeLabel(QStringLiteral("Stream Title"), MyFrameCartoucheVideo);
    LabelCartoucheArtiste->setObjectName(QStringLiteral("LabelCartoucheArtiste_0"));
    LabelCartoucheArtiste->setFont(QFont(QStringLiteral("Arial Narrow"), kTailleArtiste, QFont::Bold));
    LabelCartoucheArtiste->move(Twips::toPixels(60), Twips::toPixels(2640));
    ProprietesControles::setForeColor(LabelCartoucheArtiste, kCouleurTexte);
    // The font is fitted at each change of the caption, so the code that writes a title has no
    // need to do it. The title label below works the same way.
    connect(LabelCartoucheArtiste, &AutoSizeLabel::Change, this,
            [this] { Frm_MainVideo::AjusterPoliceLabel(LabelCartoucheArtiste, MyFrameCartoucheVideo, false); });
    LabelCartoucheTitre = new AutoSizeLabel(QStringLiteral("Stream Title"), MyFrameCartoucheVideo);
    LabelCartoucheTitre->setObjectName(QStringLiteral("LabelCartoucheTitre_0"));
    LabelCartoucheTitre->setFont(QFont(QStringLiteral("Arial Narrow"), kTailleTitre, QFont::Bold));
    LabelCartoucheTitre->move(Twips::toPixels(60), Twips::toPixels(3060));
    ProprietesControles::setForeColor(LabelCartoucheTitre, kCouleurTexte);
    connect(LabelCartoucheTitre, &AutoSizeLabel::Change, this,
            [this] { Frm_MainVideo::AjusterPoliceLabel(LabelCartoucheTitre, MyFrameCartoucheVideo, true); });

    SliderLevelWebRadio = new VbSlider(Qt::Vertical, MyFrameCartoucheVideo);
    SliderLevelWebRadio->setObjectName(QStringLiteral("SliderLevelWebRadio_0"));
    SliderLevelWebRadio->setGeometry(place(4800, 2580, 375, 1815));
    SliderLevelWebRadio->setRange(0, 100);
    // The top of the slider is its value 0 (full volume), as the design's slider.
    SliderLevelWebRadio->setInvertedAppearance(true);
    // Keys and wheel are turned round together with the drawing; otherwise the Up key would raise
    // the value and move the handle down.
    SliderLevelWebRadio->setInvertedControls(true);
    SliderLevelWebRadio->hide();
    connect(SliderLevelWebRadio, &VbSlider::Scroll, this, &FrmWebRadios::SliderLevelWebRadio_Scroll);

    PictureBoutons = new QWidget(MyFrameCartoucheVideo);
    PictureBoutons->setGeometry(place(60, 3600, 4395, 760));
    PictureBoutons->setAutoFillBackground(true);
    ProprietesControles::setBackColor(PictureBoutons, kCouleurFond);
    const auto bouton = [this](const char* nom, const QString& texte, int gauche) {
        auto* b = new QToolButton(PictureBoutons);
        b->setObjectName(QString::fromLatin1(nom));
        b->setGeometry(place(gauche, 0, 750, 750));
        // A checkable button changes its state before clicked is sent, so the click handlers read
        // the new state: checked means that the click has just pressed the button.
        b->setCheckable(true);
        b->setText(texte);
        return b;
    };
    SftButtonStop = bouton("SftButtonStop_0", QStringLiteral("■"), 0);
    SftButtonPlay = bouton("SftButtonPlay_0", QStringLiteral("▶"), 780);
    SftButtonPause = bouton("SftButtonPause_0", QStringLiteral("❚❚"), 1560);
    SftButtonLevel = bouton("SftButtonLevel_0", QStringLiteral("≡"), 2340);
    SftButtonLevel->setToolTip(QStringLiteral("Gestion du niveau"));
    // The handlers run on the operator's clicks only; code that acts as a click calls them.
    connect(SftButtonStop, &QToolButton::clicked, this, &FrmWebRadios::SftButtonStop_Click);
    connect(SftButtonPlay, &QToolButton::clicked, this, &FrmWebRadios::SftButtonPlay_Click);
    connect(SftButtonPause, &QToolButton::clicked, this, &FrmWebRadios::SftButtonPause_Click);
    connect(SftButtonLevel, &QToolButton::clicked, this, &FrmWebRadios::SftButtonLevel_Click);

    // Below the visible part of the fixed-size window, and written all the same.
    auto* label5 = new QLabel(QStringLiteral("URL du stream en écoute:"), this);
    // The window is 4485 twips high and these fields start at 5640, so they take no room from the
    // visible controls.
    label5->move(Twips::toPixels(60), Twips::toPixels(5640));
    TextCurrentURL = new QPlainTextEdit(this);
    TextCurrentURL->setGeometry(place(60, 5880, 6975, 795));
    TextCurrentURL->setEnabled(false);
    auto* label30 = new QLabel(QStringLiteral("Tags:"), this);
    label30->move(Twips::toPixels(120), Twips::toPixels(6780));
    TextTags = new QPlainTextEdit(this);
    TextTags->setGeometry(place(120, 7020, 6975, 1635));

    connect(&Amp3djWebRadios, &Amp3djStream::StreamConnecting, this,
            &FrmWebRadios::Amp3djWebRadios_StreamConnecting);
    connect(&Amp3djWebRadios, &Amp3djStream::DownloadPercentage, this,
            &FrmWebRadios::Amp3djWebRadios_DownloadPercentage);
    connect(&Amp3djWebRadios, &Amp3djStream::DownloadBuffering, this,
            &FrmWebRadios::Amp3djWebRadios_DownloadBuffering);
    connect(&Amp3djWebRadios, &Amp3djStream::StreamLoadedFromInetPlaylist, this,
            &FrmWebRadios::Amp3djWebRadios_StreamLoadedFromInetPlaylist);
    connect(&Amp3djWebRadios, &Amp3djStream::StreamLoaded, this, &FrmWebRadios::Amp3djWebRadios_StreamLoaded);
    connect(&Amp3djWebRadios, &Amp3djStream::MetaTagChanged, this,
            &FrmWebRadios::Amp3djWebRadios_MetaTagChanged);
    connect(&Amp3djWebRadios, &Amp3djStream::DownloadComplete, this,
            &FrmWebRadios::Amp3djWebRadios_DownloadComplete);
    connect(&Amp3djWebRadios, &Amp3djStream::SoundStopped, this, &FrmWebRadios::Amp3djWebRadios_SoundStopped);
    connect(&Amp3djWebRadios, &Amp3djStream::VUMeterValueChange, this,
            &FrmWebRadios::Amp3djWebRadios_VUMeterValueChange);
    // The timer is not single-shot: once lancer has started it, it asks again every half second
    // until an output is found or the order is dropped.
    attenteSortie_.setInterval(500);
    connect(&attenteSortie_, &QTimer::timeout, this, &FrmWebRadios::sortieAttendue);
}

FrmWebRadios::~FrmWebRadios()
{
    // The child widgets are still alive here, as QWidget deletes them after this body, so the
    // slider can still be read. After closeEvent this call does nothing, because g_instance no
    // longer points to this window.
    Form_Unload();
    if (g_instance == this)
        g_instance = nullptr;
}

void FrmWebRadios::Form_Load()
{
    GestionErreur err(QStringLiteral("FrmWebRadio:Form_Load"));
    err.Pas(10, [&] { Lib_Public::PositionFeuille(this); });
    // The answer is not needed here: lancer asks again before it opens an address, so a device
    // that is missing now only delays the first stream.
    err.Pas(20, [&] { initialiserLecteur(); });
    nPlayer_ = 0;
    err.Pas(40, [&] { Amp3djWebRadios.VUMeterStart(nPlayer_, 0); });
    err.Pas(50, [&] {
        VuMeterLeft = Frm_MainVideo::CreateVuMeter(MyFrameCartoucheVideo, PictureVuMeterLeft);
        VuMeterRight = Frm_MainVideo::CreateVuMeter(MyFrameCartoucheVideo, PictureVuMeterRight);
    });
    for (int n = 0; n < 5; ++n)
        err.Pas(60, [&] {
            const auto i = static_cast<size_t>(n);
            QString titre = Reglages::Courants().streams[i].titre;
            // A title made of blanks counts as none. The number shown starts at 1, so the preset
            // with index 0 reads "n°1".
            if (titre.trimmed().isEmpty())
                titre = QStringLiteral("Stream non paramétré n°") + QString::number(n + 1);
            CommandStream[i]->setText(titre);
        });
    // The marks stay hidden until lancer shows the one of the chosen stream.
    for (QRadioButton* r : RadioButtonSelected)
        err.Pas(70, [&] {
            ProprietesControles::setBackColor(r, kCouleurFond);
            r->hide();
        });
    err.Pas(80, [&] {
        // The stored level is the value of the slider, not the volume: 30 means a volume of 70.
        // Text that starts with no number gives 0, which is full volume.
        const double lu = Vb::Val(
            Lib_Systeme::LectureIni(fichierSettings(), QStringLiteral("Stream_1"), QStringLiteral("Level"),
                                    QStringLiteral("0")));
        // A stored level outside the slider's range is brought into it.
        SliderLevelWebRadio->setValue(static_cast<int>(std::clamp(lu, 0.0, 100.0)));
        // setValue from code raises no Scroll, so the handler is called by hand; without it the
        // player would not get the stored volume and the tool tip would stay empty.
        SliderLevelWebRadio_Scroll();
    });
    // Set last: Form_Unload does nothing before this, so the stored level cannot be overwritten by
    // a slider that has not read it yet.
    PbBFrmWebRadiosOuverte = true;
}

// Cancel is always 0, so this never holds a close back. Status becomes "0" when UnloadMode is 0,
// the operator's own close, and "1" for any other value.
void FrmWebRadios::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    GestionErreur err(QStringLiteral("FrmWebRadio:Form_QueryUnload"));
    Cancel = 0;
    err.Pas(10, [&] {
        Lib_Systeme::EcritureIni(fichierSettings(), QStringLiteral("FrmWebRadios"), QStringLiteral("Status"),
                                 UnloadMode == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    });
}

void FrmWebRadios::Form_Unload()
{
    // Lets the saving run once for a loaded window, though both closeEvent and the destructor come
    // here. closeEvent must therefore call this before it resets g_instance.
    if (!PbBFrmWebRadiosOuverte || g_instance != this)
        return;
    GestionErreur err(QStringLiteral("FrmWebRadio:Form_Unload"));
    // An order still waiting for its output must not open a stream in a window that is going away.
    attenteSortie_.stop();
    err.Pas(10, [&] {
        Lib_Systeme::EcritureIni(fichierSettings(), QStringLiteral("Stream_1"), QStringLiteral("Level"),
                                 QString::number(SliderLevelWebRadio->value()));
    });
    err.Pas(20, [&] { Lib_Public::PositionFeuilleSauvegarde(this); });
    PbBFrmWebRadiosOuverte = false;
}

void FrmWebRadios::closeEvent(QCloseEvent* event)
{
    // Deletion is delayed, so a second close can reach a window that has already been unloaded. It
    // is accepted without writing Status again.
    if (g_instance != this) {
        event->accept();
        return;
    }
    int cancel = 0;
    // The close box is the operator's; any other close (the end of the run) is the program's.
    Form_QueryUnload(cancel, event->spontaneous() && !MurCartouches::FermetureEnCours() ? 0 : 1);
    event->accept();
    Form_Unload();
    // From here instance() makes a new window, even while this one still waits for its deletion.
    g_instance = nullptr;
    // The stream ends with its control: the connection closes with the window.
    Amp3djWebRadios.StopSound(0);
    // The object is inside its own event handler, so it is hidden now and deleted later by the
    // event loop.
    hide();
    deleteLater();
}

void FrmWebRadios::keyPressEvent(QKeyEvent* event)
{
    GestionErreur err(QStringLiteral("FrmWebRadio:Form_KeyDown"));
    err.Pas(10, [&] {
        const VirtualKey::Key touche = VirtualKey::fromEvent(*event);
        // A key without a virtual key code is not passed on.
        if (touche.KeyCode == 0)
            return;
        auto code = static_cast<int16_t>(touche.KeyCode);
        bool utilisee = false;
        bool depuisReseau = false;
        MurCartouches::instance()->GestionClavier(code, static_cast<int16_t>(touche.Shift), utilisee, this,
                                                  err.Tag(), depuisReseau);
    });
}

void FrmWebRadios::keyReleaseEvent(QKeyEvent* event)
{
    Lib_Systeme::TouchesEnfoncees(static_cast<int16_t>(VirtualKey::fromEvent(*event).Shift));
}

// =============================================================================================
// Streams

void FrmWebRadios::CommandStream_Click(int16_t Index)
{
    // false marks the operator's order: a failure is shown in a message box.
    lancer(Index, false);
}

void FrmWebRadios::LancerFlux(int16_t nFlux)
{
    // Presets are numbered from 0 here but from 1 in the trace: an order for 5 is logged as stream
    // 6.
    if (nFlux < 0 || nFlux > 4) {
        // A number no preset has changes nothing, its marks included.
        TraceLog(-1, -1, -1, QStringLiteral("Warning: FrmWebRadio:LancerFlux: No preset stream %1").arg(nFlux + 1));
        return;
    }
    lancer(nFlux, true);
}

void FrmWebRadios::StopperFlux()
{
    // The handler acts only on a pressed button, so the button is pressed first. arreter then
    // releases it with the others.
    SftButtonStop->setChecked(true);
    SftButtonStop_Click();
}

// Can be called again at will: a status of 0 or more means that the player is ready, and
// InitDJSystem is not run a second time. Returns false as long as no output can be opened, which
// is what lancer and sortieAttendue wait on.
bool FrmWebRadios::initialiserLecteur()
{
    if (Amp3djWebRadios.GetPlayerStatus(nPlayer_) >= 0)
        return true;
    // Without a chosen sixth output the player takes the first device.
    const int32_t device = std::max(0, Reglages::Courants().cart[5].device);
    return Amp3djWebRadios.InitDJSystem(1, winId(), device, 0, 0, 0) == 1;
}

void FrmWebRadios::sortieAttendue()
{
    // The order stays in place when the player is still not ready, and the next tick tries again.
    if (fluxEnAttente_ < 0 || !initialiserLecteur())
        return;
    attenteSortie_.stop();
    // The order is taken out before it is carried out, so it runs once. Its origin goes with it:
    // an order from the network that had to wait still reports its failure to the trace.
    lancer(std::exchange(fluxEnAttente_, int16_t{-1}), fluxReseau_);
}

// Checks the index, the address and the output in that order, and changes the titles and marks
// only when all three are good. The sound does not start here: OpenURL is only asked, and
// Amp3djWebRadios_StreamLoaded plays the stream once it is ready.
void FrmWebRadios::lancer(int16_t Index, bool bDepuisReseau)
{
    GestionErreur err(QStringLiteral("FrmWebRadio:CommandStream_Click"));
    if (Index < 0 || Index > 4)
        return;
    const QString adresse = Reglages::Courants().streams[static_cast<size_t>(Index)].adresse.trimmed();
    // A preset without an address leaves the stream on the air, its titles and its marks as they
    // are.
    if (adresse.isEmpty()) {
        fluxReseau_ = bDepuisReseau;
        avertir(QStringLiteral("Aucune adresse paramétrée"), err.Tag());
        return;
    }
    // The devices of a start whose audio server or device list comes late are not there yet: the
    // order waits for the sixth output instead of reaching a player that has none.
    fluxEnAttente_ = -1;
    if (!initialiserLecteur()) {
        fluxReseau_ = bDepuisReseau;
        fluxEnAttente_ = Index;
        // Only one order can wait, and a newer one replaces it. The warning is traced when the
        // wait begins, not for each order added during it.
        if (!attenteSortie_.isActive()) {
            TraceLog(-1, -1, -1,
                     QStringLiteral("Warning: ") + err.Tag() +
                         QStringLiteral(": No output device yet: the stream opens once it comes"));
            attenteSortie_.start();
        }
        return;
    }
    attenteSortie_.stop();
    err.Pas(20, [&] {
        // Set before OpenURL, because the result comes later through StreamLoaded, where avertir
        // reads it.
        fluxReseau_ = bDepuisReseau;
        // Another station: the title of the last one is no longer on the air.
        afficherArtisteTitre(QString(), QString());
        Amp3djWebRadios.OpenURL(nPlayer_, adresse);
    });
    // With Index 2, mark 2 is ticked and shown and the other four are cleared and hidden. The mark
    // names the stream asked for: neither a failed opening nor a stop takes it away.
    for (int k = 0; k < 5; ++k)
        err.Pas(30, [&] {
            QRadioButton* r = RadioButtonSelected[static_cast<size_t>(k)];
            r->setChecked(k == Index);
            r->setVisible(k == Index);
        });
}

// An order from the network leaves a line in the trace, since a message box would wait for an
// answer at the desk. Set fluxReseau_ before calling this.
void FrmWebRadios::avertir(const QString& sTexte, const QString& sTag)
{
    if (fluxReseau_) {
        TraceLog(-1, -1, -1, QStringLiteral("Warning: ") + sTag + QStringLiteral(": ") + sTexte, true);
        return;
    }
    Vb::MsgBox(sTexte, Vb::vbExclamation + Vb::vbMsgBoxSetForeground, windowTitle());
}

// =============================================================================================
// Transport

void FrmWebRadios::relacherBoutons()
{
    SftButtonStop->setChecked(false);
    SftButtonPlay->setChecked(false);
    SftButtonPause->setChecked(false);
}

// Also drops an order that waits for its output; otherwise the timer would start a stream after
// the operator had asked for silence.
void FrmWebRadios::arreter()
{
    fluxEnAttente_ = -1;
    attenteSortie_.stop();
    Amp3djWebRadios.StopSound(nPlayer_);
    relacherBoutons();
}

void FrmWebRadios::SftButtonStop_Click()
{
    GestionErreur err(QStringLiteral("FrmWebRadio:SftButtonStop_Click"));
    err.Pas(10, [&] {
        // arreter releases this button too, so it never stays down and the next click presses it
        // again.
        if (SftButtonStop->isChecked())
            arreter();
    });
}

void FrmWebRadios::SftButtonPlay_Click()
{
    GestionErreur err(QStringLiteral("FrmWebRadio:SftButtonPlay_Click"));
    err.Pas(10, [&] {
        const int32_t statut = Amp3djWebRadios.GetPlayerStatus(nPlayer_);
        // Without a stream to play, the click must not leave a button pressed.
        if (statut <= 0) {
            relacherBoutons();
            return;
        }
        // The button was down before this click, so the click on Play ends the stream as Stop
        // does.
        if (!SftButtonPlay->isChecked()) {
            arreter();
            return;
        }
        // In any other state the sound is left alone and only the buttons are set below.
        if (statut == Amp3djStream::Paused)
            Amp3djWebRadios.ResumeSound(nPlayer_);
        else if (statut == Amp3djStream::Stopped)
            Amp3djWebRadios.PlaySound(nPlayer_);
        SftButtonPlay->setChecked(true);
        SftButtonPause->setChecked(false);
    });
}

void FrmWebRadios::SftButtonPause_Click()
{
    GestionErreur err(QStringLiteral("FrmWebRadio:SftButtonPause_Click"));
    err.Pas(10, [&] {
        if (Amp3djWebRadios.GetPlayerStatus(nPlayer_) <= 0) {
            relacherBoutons();
            return;
        }
        // The first click presses the button and pauses, the second releases it and resumes.
        if (SftButtonPause->isChecked())
            Amp3djWebRadios.PauseSound(nPlayer_);
        else
            Amp3djWebRadios.ResumeSound(nPlayer_);
        // Play stays down during a pause, to show that a stream is still held.
        SftButtonPlay->setChecked(true);
    });
}

void FrmWebRadios::SftButtonLevel_Click()
{
    SliderLevelWebRadio->setVisible(SftButtonLevel->isChecked());
}

void FrmWebRadios::SliderLevelWebRadio_Scroll()
{
    GestionErreur err(QStringLiteral("FrmWebRadio:SliderLevelWebRadio_Scroll"));
    err.Pas(10, [&] {
        // The slider runs from 0 at the top to 100 at the bottom, so the volume is its complement:
        // value 0 gives 100, value 30 gives 70. The tool tip shows the volume, not the value of
        // the slider.
        const int volume = 100 - SliderLevelWebRadio->value();
        Amp3djWebRadios.StreamVolumeSet(nPlayer_, static_cast<float>(volume), 0);
        SliderLevelWebRadio->setToolTip(QString::number(volume));
    });
}

// =============================================================================================
// Events of the stream control

void FrmWebRadios::Amp3djWebRadios_StreamConnecting(int16_t)
{
    // The tags field also serves as a status line while a stream is being opened; StreamLoaded
    // empties it.
    TextTags->setPlainText(QStringLiteral("Connexion au site..."));
}

void FrmWebRadios::Amp3djWebRadios_DownloadPercentage(int16_t, int16_t nPercent)
{
    // The text is shown by the event loop this handler returns to: no nested loop runs here.
    TextTags->setPlainText(QStringLiteral("Buffering... %1%").arg(nPercent));
}

void FrmWebRadios::Amp3djWebRadios_DownloadBuffering(int16_t, int16_t nFinished)
{
    // 0 announces that buffering begins, any other value that it is over.
    TextTags->setPlainText(nFinished == 0 ? QStringLiteral("Buffering...")
                                          : QStringLiteral("Stream loaded, waiting for tags (if any) ..."));
}

void FrmWebRadios::Amp3djWebRadios_StreamLoadedFromInetPlaylist(int16_t, int32_t nResult, const QString& sUrl)
{
    // 1 means success. On any other result the address of the last stream must not stay on
    // display.
    if (nResult == 1) {
        TextCurrentURL->setPlainText(sUrl);
    } else {
        TextCurrentURL->clear();
        TextTags->clear();
    }
}

// The end of what lancer began with OpenURL. Only a result of 1 starts the sound; anything else
// goes to avertir, as a box or a trace line according to the origin of the order.
void FrmWebRadios::Amp3djWebRadios_StreamLoaded(int16_t nPlayer, int32_t nResult)
{
    GestionErreur err(QStringLiteral("FrmWebRadio:Amp3djWebRadios_StreamLoaded"));
    TextTags->clear();
    if (nResult == 1) {
        err.Pas(10, [&] {
            Amp3djWebRadios.PlaySound(nPlayer);
            // setChecked sends no clicked, so SftButtonPlay_Click does not run and cannot act on
            // the player a second time.
            SftButtonPlay->setChecked(true);
        });
        return;
    }
    avertir(QStringLiteral("URL non valide ou Stream non accessible. Réessayez plus tard."), err.Tag());
}

// Gathers the text of all kinds of tags for the display and looks for a stream title in each one.
// When several texts hold a title, the last one read stays on the labels.
void FrmWebRadios::Amp3djWebRadios_MetaTagChanged(int16_t nPlayer)
{
    GestionErreur err(QStringLiteral("FrmWebRadio:Amp3djWebRadios_MetaTagChanged"));
    err.Pas(10, [&] {
        Amp3djWebRadios.ReadSoundInfo(nPlayer);
        QString tags;
        bool titreIcy = false;
        if (Amp3djWebRadios.StreamTagsCount(nPlayer, Amp3djStream::IcyMetadata) > 0) {
            const QString s = Amp3djWebRadios.StreamTagGet(nPlayer, Amp3djStream::IcyMetadata, 0);
            // The call stands on the left of || on purpose: the other way round, a title already
            // found would keep the later texts from being read.
            titreIcy = GestionArtisteTitre(s) || titreIcy;
            tags = s;
        }
        for (int16_t kind : {Amp3djStream::IcyHeaders, Amp3djStream::ContainerTags, Amp3djStream::TrackTags}) {
            const int32_t n = Amp3djWebRadios.StreamTagsCount(nPlayer, kind);
            for (int32_t i = 0; i < n; ++i) {
                const QString s = Amp3djWebRadios.StreamTagGet(nPlayer, kind, i);
                titreIcy = GestionArtisteTitre(s) || titreIcy;
                tags += QStringLiteral("\r\n") + s;
            }
        }
        // Streams without ICY metadata (Ogg: each part of a chained stream has its own comments)
        // name what plays in their tags.
        if (!titreIcy) {
            // One field is enough. The labels are written together, so a title without an artist
            // also clears the artist of the previous track.
            const QString artiste = Amp3djWebRadios.TagFieldGet(nPlayer, Amp3djStream::FieldArtist);
            const QString titre = Amp3djWebRadios.TagFieldGet(nPlayer, Amp3djStream::FieldTitle);
            if (!artiste.isEmpty() || !titre.isEmpty())
                afficherArtisteTitre(artiste, titre);
        }
        if (tags.isEmpty())
            tags = QStringLiteral("Stream loaded, waiting for tags (if any) ...");
        TextTags->setPlainText(tags);
    });
}

void FrmWebRadios::Amp3djWebRadios_DownloadComplete(int16_t nPlayer)
{
    GestionErreur err(QStringLiteral("FrmWebRadio:Amp3djWebRadios_DownloadComplete"));
    err.Pas(10, [&] {
        Amp3djWebRadios.ReadSoundInfo(nPlayer);
        TextTags->setPlainText(QStringLiteral("Download completed or connection closed by the server\r\n"));
        const QString artiste = Amp3djWebRadios.TagFieldGet(nPlayer, Amp3djStream::FieldArtist);
        const QString titre = Amp3djWebRadios.TagFieldGet(nPlayer, Amp3djStream::FieldTitle);
        // Each label is replaced only by a field that has text, so the last titles stay when the
        // connection ends without tags.
        if (!artiste.isEmpty())
            LabelCartoucheArtiste->setCaption(artiste);
        if (!titre.isEmpty())
            LabelCartoucheTitre->setCaption(titre);
    });
}

void FrmWebRadios::Amp3djWebRadios_SoundStopped(int16_t)
{
    // The marks and titles are kept: only the transport buttons show that the sound has ended.
    relacherBoutons();
}

void FrmWebRadios::Amp3djWebRadios_VUMeterValueChange(int16_t nPlayer, int32_t nLeft, int32_t nRight)
{
    if (nPlayer != 0)
        return;
    // The numbers come from CreateVuMeter in Form_Load; a negative one means there is no meter to
    // move.
    if (VuMeterLeft >= 0)
        player::GraphicBars::SetValue(VuMeterLeft, nLeft);
    if (VuMeterRight >= 0)
        player::GraphicBars::SetValue(VuMeterRight, nRight);
}

// =============================================================================================
// Titles

bool FrmWebRadios::LireStreamTitle(const QString& sTexte, QString& sArtiste, QString& sTitre)
{
    // The marker may stand anywhere in the text and in any letter case. Without it the result is
    // false and both output strings keep what they held.
    const qsizetype p = sTexte.indexOf(kMarqueur, 0, Qt::CaseInsensitive);
    if (p < 0)
        return false;
    QString s = sTexte.mid(p + kMarqueur.size());
    // The title ends at its closing quote and semicolon; what follows (StreamUrl, ...) is not
    // part of it. Without them, one final ";" and then one final "'" are cut.
    const qsizetype fin = s.indexOf(QStringLiteral("';"));
    // The quote and the semicolon are searched together, so an apostrophe inside a title does not
    // cut it: "StreamTitle='Don't Go';StreamUrl='x';" gives "Don't Go".
    if (fin >= 0) {
        s.truncate(fin);
    } else {
        if (s.endsWith(QLatin1Char(';')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('\'')))
            s.chop(1);
    }
    // The order matters: the spaced dash is tried first, so "Jean-Luc - Matin" gives "Jean-Luc"
    // and "Matin" instead of being cut at the first dash. Only the first place where a separator
    // occurs is used, so "A - B - C" gives "A" and "B - C".
    for (const QString& separateur : {QStringLiteral(" - "), QStringLiteral("-"), QStringLiteral("_")}) {
        const qsizetype q = s.indexOf(separateur);
        // A separator at the very start would leave no artist, so it is passed over and the next
        // kind is tried.
        if (q > 0) {
            sArtiste = s.left(q).trimmed();
            sTitre = s.mid(q + separateur.size()).trimmed();
            return true;
        }
    }
    // Without a usable separator the whole text is the title. This includes an empty one, which
    // still counts as read.
    sArtiste.clear();
    sTitre = s;
    return true;
}

// The result tells whether the marker was found, not whether there was any text. "StreamTitle='';"
// clears both labels, returns true and so keeps MetaTagChanged from using the tag fields instead.
bool FrmWebRadios::GestionArtisteTitre(const QString& sTexte)
{
    GestionErreur err(QStringLiteral("FrmWebRadio:GestionArtisteTitre"));
    bool lu = false;
    err.Pas(10, [&] {
        QString artiste, titre;
        if (!LireStreamTitle(sTexte, artiste, titre))
            return;
        lu = true;
        afficherArtisteTitre(artiste, titre);
    });
    return lu;
}

// Both labels are always written, so nothing of the previous track can stay beside the new one.
// Two empty strings wipe the display, as lancer does before it opens another station.
void FrmWebRadios::afficherArtisteTitre(const QString& sArtiste, const QString& sTitre)
{
    LabelCartoucheArtiste->clear();
    LabelCartoucheTitre->clear();
    // Shown as plain text with the label rule for "&": a stream's markup is never rendered.
    LabelCartoucheArtiste->setCaption(sArtiste);
    LabelCartoucheTitre->setCaption(sTitre);
}

