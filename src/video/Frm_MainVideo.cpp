/*
 * Runs two video players, A and B, that feed one mixer painted on a separate output screen, with a
 * panel of controls for each and a crossfade between them. Each video, from the dialog, a drop or
 * the bank file, is opened through ChargerVideo, which does not wait for the file;
 * Amp3djVideo_SoundSyncLoaded then fills the panel. Button handlers read the checked state as the
 * state wanted, so code acting for the operator sets the button first, then calls the handler.
 * Each player's state is a caption held by FrmDirectX, which the position timer refreshes. The
 * paths in FichierVideo outlive an eject and are saved at unload.
 */
#include "video/Frm_MainVideo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "carts/FenetreUnique.h"
#include "carts/Lib_Trelvin_Affichage.h"
#include "carts/MurCartouches.h"
#include "carts/PictureBox.h"
#include "carts/TitreCartouche.h"
#include "carts/TypeCartouche.h"
#include "common/ApercuClavier.h"
#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/TextFile.h"
#include "common/VbLabel.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/VirtualKey.h"
#include "common/Win1252.h"
#include "common/WinColor.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Public_Data.h"
#include "database/Lib_Trelvin.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "network/Frm_MainBis.h"
#include "platform/player/Amp3djVideo.h"
#include "platform/player/VideoWidgets.h"
#include "playlist/FrmListeDiffusion.h"
#include "search/FrmRecherche.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"
#include "video/FrmVideoMixer.h"

using Lib_Public::GestionErreur;

// True from step 120 of Form_Load to the end of Form_Unload. A window that is only hidden still
// counts as open.
bool PbBFrmMainVideoOuverte = false;
// Raised by a title drop just before its load; ChargerVideo takes it and lowers it in one go, so
// it serves a single load.
bool PbBVideoDepuisBase = false;

namespace {

// The one window. The destructor resets it only when it still points to the object being
// destroyed.
Frm_MainVideo* g_fenetre = nullptr;
// The output screen the mixer paints on. It is made in Form_Load and deleted by Form_Unload, or by
// the destructor when no unload ran; it is null outside that span, so users test it first.
FrmVideoMixer* g_ecran = nullptr;

const QString kModule = QStringLiteral("Frm_MainVideo");
const QString kCaption = QStringLiteral("Veltaro Trelvin : Players Vidéo");

// Twips to pixels at 15 twips each (1440 to the inch, 96 pixels to the inch), rounded to the
// nearest pixel: 10305 gives 687.
int px(int twips)
{
    return static_cast<int>(std::lround(twips / 15.0));
}

// Each of the four numbers is rounded by itself, so two neighbours in twips can end up a pixel
// apart or overlapping when their places are not multiples of 15.
QRect rectTwips(int x, int y, int w, int h)
{
    return QRect(px(x), px(y), px(w), px(h));
}

// n is not checked against the size of the colour table: callers pass fixed indexes.
int32_t couleurTexte(int n)
{
    return Reglages::Courants().couleurs[static_cast<size_t>(n)].texte;
}

int32_t couleurFond(int n)
{
    return Reglages::Courants().couleurs[static_cast<size_t>(n)].fond;
}

// A negative fond leaves the background alone, while 0 is a real colour (black) and is painted.
// The automatic fill is needed because a plain child widget does not paint its palette background
// by itself.
void couleurs(QWidget* w, int32_t texte, int32_t fond = -1)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, WinColor::toQColor(texte));
    if (fond >= 0) {
        pal.setColor(QPalette::Window, WinColor::toQColor(fond));
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

QFont policeNarrow(double points, bool gras)
{
    QFont f(QStringLiteral("Liberation Sans Narrow"));
    f.setPointSizeF(points);
    f.setBold(gras);
    return f;
}

// The state of player i as text. The code here writes "0" for no video, "1" for loaded and "3" for
// playing; the drops also test for "2", which they treat as "1".
StateLabel* statut(int16_t i)
{
    return FrmDirectX::instance()->LabelVideoStatus[static_cast<size_t>(i)];
}

// Rounding half to even, as the design's numbers round.
int32_t arrondi(double v)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4, where std::lround, used for the
    // places, would give 3 and 4.
    return static_cast<int32_t>(std::nearbyint(v));
}

// The full length in seconds for the chrono; -1 ("00:00") when the duration is not known.
int32_t secondesPleines(int32_t dureeMs)
{
    // For example 61700 ms gives 62, and 400 ms gives 0, which the chrono shows as "0:00" and not
    // as the unknown "00:00".
    return dureeMs > 0 ? arrondi(dureeMs / 1000.0) : -1;
}

// Title for the questions of a file drop: empty while the cart wall is closed, so that asking a
// question does not call for the wall's instance.
QString captionCartWall()
{
    return PbBFrmMainOuverte ? MurCartouches::instance()->Caption() : QString();
}

QString lettre(int16_t i)
{
    return i == 0 ? QStringLiteral("A") : QStringLiteral("B");
}

void trace(const QString& texte)
{
    Lib_Public::TraceLog(-1, -1, -1, texte);
}

// Point sizes tried by AjusterPoliceLabel. Both lists must stay in falling order: the search stops
// at the first size below the current one and goes on from there.
constexpr std::array<int, 6> kTaillesArtiste = {14, 12, 11, 10, 9, 8};
constexpr std::array<int, 10> kTaillesTitre = {22, 20, 18, 16, 14, 12, 11, 10, 9, 8};

}  // namespace

// ---- Loading and unloading ---------------------------------------------------------------------

Frm_MainVideo* Frm_MainVideo::instance()
{
    // The constructor only builds the controls; the player system, the screen and the mixer come
    // with Form_Load, handed over here as a separate step.
    return FenetreUnique::Charger(
        g_fenetre, [] { return new Frm_MainVideo(); }, &Frm_MainVideo::Form_Load);
}

// Tests the pointer without going through instance(), which is given the means to create the
// window.
bool Frm_MainVideo::existe()
{
    return g_fenetre != nullptr;
}

// Moves both players to a device, or neither. When player B refuses, player A goes back to the
// device it had and the negative code of B is returned. A window that is not loaded gives 0, the
// same answer as success.
int32_t Frm_MainVideo::RouterLecteurs(int16_t nDevice)
{
    if (!PbBFrmMainVideoOuverte || !existe())
        return 0;
    Amp3djVideo* v = instance()->Amp3djVideo_;
    const int16_t ancien = v->OutputDevice(0);
    const int32_t r0 = v->StreamOutputDeviceSet(0, nDevice);
    if (r0 < 0)
        return r0;
    const int32_t r1 = v->StreamOutputDeviceSet(1, nDevice);
    if (r1 < 0) {
        // Nothing to undo when player A was already on the device asked for.
        if (ancien != nDevice)
            v->StreamOutputDeviceSet(0, ancien);
        return r1;
    }
    return 0;
}

void Frm_MainVideo::Ouvrir()
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:Ouvrir"));
    err.Pas(10, [&] {
        // A loaded window may have been hidden together with its screen by a close, so both are
        // shown again; otherwise instance() takes the whole loading path.
        if (PbBFrmMainVideoOuverte && g_fenetre) {
            g_fenetre->show();
            g_fenetre->raise();
            if (g_ecran)
                g_ecran->show();
            return;
        }
        instance()->show();
    });
}

void Frm_MainVideo::Decharger(int16_t UnloadMode)
{
    // The unload hands back the object to destroy; delete does nothing when that is null.
    delete FenetreUnique::Decharger(g_fenetre, UnloadMode);
}

Frm_MainVideo::Frm_MainVideo()
    : QWidget(nullptr,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                  Qt::CustomizeWindowHint)
{
    setObjectName(kModule);
    setWindowTitle(kCaption);
    // Made before the controls, because their handlers call it. It drives no output until
    // InitDJSystem runs in Form_Load.
    Amp3djVideo_ = new Amp3djVideo(this);
    connect(Amp3djVideo_, &Amp3djVideo::SoundSyncLoaded, this, &Frm_MainVideo::Amp3djVideo_SoundSyncLoaded);
    connect(Amp3djVideo_, &Amp3djVideo::SoundDone, this, &Frm_MainVideo::Amp3djVideo_SoundDone);
    connect(Amp3djVideo_, &Amp3djVideo::SoundStopped, this, &Frm_MainVideo::Amp3djVideo_SoundStopped);
    connect(Amp3djVideo_, &Amp3djVideo::OutputLost, this, &Frm_MainVideo::Amp3djVideo_OutputLost);
    connect(Amp3djVideo_, &Amp3djVideo::OutputBack, this, &Frm_MainVideo::Amp3djVideo_OutputBack);
    connect(Amp3djVideo_, &Amp3djVideo::VUMeterValueChange, this,
            &Frm_MainVideo::Amp3djVideo_VUMeterValueChange);
    creerControles();
    move(3, 49);
    // Key preview: every key of the window goes to the shortcuts first.
    new ApercuClavier(
        this, [this](int16_t k, int16_t s) { Form_KeyDown(k, s); },
        [this](int16_t k, int16_t s) { Form_KeyUp(k, s); });
}

// Releases what Form_Unload has not. After a normal unload g_ecran is already null, and deleting a
// null pointer does nothing.
Frm_MainVideo::~Frm_MainVideo()
{
    // The mixer goes before the screen it paints on, the screen before this window.
    if (Amp3djVideo_ && PbLVideoMixerUniqueId != 0)
        Amp3djVideo_->VideoMixerDestroy(PbLVideoMixerUniqueId);
    delete g_ecran;
    g_ecran = nullptr;
    if (g_fenetre == this)
        g_fenetre = nullptr;
}

// Null before step 30 of Form_Load and again after the unload: callers must test it.
FrmVideoMixer* Frm_MainVideo::EcranVideo() const
{
    return g_ecran;
}

void Frm_MainVideo::creerControles()
{
    // The design's client area lies under the menu bar; places are in twips.
    MenuBar = new QMenuBar(this);
    QMenu* fichier = MenuBar->addMenu(QStringLiteral("Fichier"));
    MnuOSD = fichier->addAction(QStringLiteral("Paramétrer l'affichage sur l'écran vidéo..."));
    fichier->addSeparator();
    MnuKeepProportions = fichier->addAction(QStringLiteral("Conserver les proportions de l'image"));
    MnuKeepProportions->setCheckable(true);
    fichier->addSeparator();
    MnuFermer = fichier->addAction(QStringLiteral("Fermer"));
    connect(MnuOSD, &QAction::triggered, this, [this] { MnuOSD_Click(); });
    // Qt flips a checkable action before it emits triggered. That flip is undone here, then the
    // click handler flips once: from unmarked, Qt marks, this line unmarks, the handler marks.
    connect(MnuKeepProportions, &QAction::triggered, this, [this] {
        // The handler toggles the mark itself.
        MnuKeepProportions->setChecked(!MnuKeepProportions->isChecked());
        MnuKeepProportions_Click();
    });
    connect(MnuFermer, &QAction::triggered, this, [this] { MnuFermer_Click(); });
    // The height of the menu bar depends on the style and its font, so it is measured; the client
    // area starts below it and keeps its design size.
    const int haut = MenuBar->sizeHint().height();
    MenuBar->setGeometry(0, 0, px(10305), haut);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    client->setGeometry(0, haut, px(10305), px(6600));
    setFixedSize(px(10305), haut + px(6600));

    for (int16_t i = 0; i < 2; ++i) {
        auto* panneau = new QFrame(client);
        panneau->setObjectName(QStringLiteral("MyFrameCartoucheVideo%1").arg(i));
        panneau->setGeometry(rectTwips(i == 0 ? 0 : 5160, 420, 5115, 5415));
        panneau->setFrameShape(QFrame::StyledPanel);
        couleurs(panneau, 0x00FF9E, 0x373737);
        auto* lettre = new QLabel(i == 0 ? QStringLiteral("A") : QStringLiteral("B"), panneau);
        lettre->setFont(policeNarrow(9.75, true));
        lettre->move(px(60), 0);
        couleurs(lettre, 0x00FF9E);
        // Stored before creerPlayer runs, which takes the panel from this array as the parent of
        // its controls.
        MyFrameCartoucheVideo[static_cast<size_t>(i)] = panneau;

        auto* menu = new QPushButton(client);
        menu->setObjectName(QStringLiteral("PushButtonMenu%1").arg(i));
        menu->setGeometry(rectTwips(i == 0 ? 60 : 5220, 60, 1815, 315));
        menu->setToolTip(QStringLiteral("Liste de diffusion..."));
        menu->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
        connect(menu, &QPushButton::clicked, this, [this, i] { PushButtonMenu_Click(i); });
        PushButtonMenu[static_cast<size_t>(i)] = menu;
        creerPlayer(i);
    }

    MyFrameMixageVidep = new QFrame(client);
    MyFrameMixageVidep->setObjectName(QStringLiteral("MyFrameMixageVidep"));
    MyFrameMixageVidep->setGeometry(rectTwips(0, 5880, 10275, 675));
    MyFrameMixageVidep->setFrameShape(QFrame::StyledPanel);
    couleurs(MyFrameMixageVidep, 0x00FF9E, 0x373737);
    auto* mixage = new QLabel(QStringLiteral("Mixage"), MyFrameMixageVidep);
    mixage->move(px(60), 0);
    couleurs(mixage, 0x00FF9E);
    for (int16_t k = 0; k < 2; ++k) {
        auto* s = new QSlider(Qt::Horizontal, MyFrameMixageVidep);
        s->setObjectName(QStringLiteral("SliderMixage%1").arg(k));
        s->setRange(0, 100);
        // The two values always start as complements, 0 and 100. They are set before the signal is
        // connected, so building the window runs no crossfade.
        s->setValue(k == 0 ? 0 : 100);
        s->setGeometry(rectTwips(420, 240, 9435, 375));
        // Only the slider of player A is seen. The second lies at the same place and is moved by
        // SliderMixage_Scroll to 100 minus the first.
        s->setVisible(k == 0);
        // Program sets run the crossfade too: the hidden mirror relies on it.
        connect(s, &QSlider::valueChanged, this, [this, k] { SliderMixage_Scroll(k); });
        SliderMixage[static_cast<size_t>(k)] = s;
        auto* b = new QPushButton(k == 0 ? QStringLiteral("|<") : QStringLiteral(">|"), MyFrameMixageVidep);
        b->setObjectName(QStringLiteral("CommandMixage%1").arg(k));
        b->setGeometry(rectTwips(k == 0 ? 60 : 9900, 240, 315, 375));
        connect(b, &QPushButton::clicked, this, [this, k] { CommandMixage_Click(k); });
        CommandMixage[static_cast<size_t>(k)] = b;
    }

    // Created stopped: Form_Load starts it at step 130, once the players it polls are initialised.
    TimerPosition = new QTimer(this);
    TimerPosition->setInterval(100);
    connect(TimerPosition, &QTimer::timeout, this, [this] { TimerPosition_Timer(); });
}

// Fills entry i of each per-player array. The panel of player i must already be in
// MyFrameCartoucheVideo, and the controls made here belong to it through Qt's parent link, so they
// are destroyed with it.
void Frm_MainVideo::creerPlayer(int16_t i)
{
    const auto n = static_cast<size_t>(i);
    QFrame* panneau = MyFrameCartoucheVideo[n];

    auto* bmp = new PictureBox(panneau);
    bmp->setObjectName(QStringLiteral("PictureBMPCartouche%1").arg(i));
    bmp->setGeometry(rectTwips(60, 300, 3315, 615));
    bmp->setBackColor(0);
    PictureBMPCartouche[n] = bmp;

    auto* chrono = new QLabel(QStringLiteral("00:00"), panneau);
    chrono->setObjectName(QStringLiteral("LabelCartoucheChrono%1").arg(i));
    chrono->setGeometry(rectTwips(3360, 180, 1635, 855));
    chrono->setFont(policeNarrow(36, false));
    chrono->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    chrono->setTextFormat(Qt::PlainText);
    couleurs(chrono, 0xFFFFFF);
    LabelCartoucheChrono[n] = chrono;

    auto* apercu = new QWidget(panneau);
    apercu->setObjectName(QStringLiteral("PictureVideoPosition%1").arg(i));
    apercu->setGeometry(rectTwips(60, 960, 4500, 2535));
    couleurs(apercu, 0xFFFFFF, 0);
    apercu->setAcceptDrops(true);
    // File drags and drops on the preview are handled in eventFilter, which spares a widget class
    // of its own; without the filter the accepted drops would do nothing.
    apercu->installEventFilter(this);
    PictureVideoPosition[n] = apercu;
    // A title dragged from the search window is dropped by the release over the preview.
    FrmRecherche::EnregistrerCibleTitre(apercu, [this, i](int16_t Button, int16_t Shift, float X, float Y) {
        PictureVideoPosition_MouseUp(i, Button, Shift, X, Y);
    });

    // These two widgets stay hidden. They only hold the places where CreateVuMeter later puts the
    // level bars.
    for (int cote = 0; cote < 2; ++cote) {
        auto* vu = new QWidget(panneau);
        vu->setGeometry(rectTwips(cote == 0 ? 4620 : 4800, 960, 195, 2535));
        vu->hide();
        (cote == 0 ? PictureVuMeterLeft : PictureVuMeterRight)[n] = vu;
    }

    auto* artiste = new QLabel(QStringLiteral("Artiste du morceau"), panneau);
    artiste->setObjectName(QStringLiteral("LabelCartoucheArtiste%1").arg(i));
    artiste->move(px(60), px(i == 0 ? 3540 : 3600));
    artiste->setFont(policeNarrow(15.75, true));
    artiste->setTextFormat(Qt::PlainText);
    couleurs(artiste, 0x00FF9E);
    artiste->adjustSize();
    LabelCartoucheArtiste[n] = artiste;

    auto* titre = new QLabel(QStringLiteral("Titre du morceau"), panneau);
    titre->setObjectName(QStringLiteral("LabelCartoucheTitre%1").arg(i));
    titre->move(px(60), px(i == 0 ? 3960 : 4020));
    titre->setFont(policeNarrow(24, true));
    titre->setTextFormat(Qt::PlainText);
    couleurs(titre, 0x00FF9E);
    titre->adjustSize();
    LabelCartoucheTitre[n] = titre;

    auto* niveau = new QSlider(Qt::Vertical, panneau);
    niveau->setObjectName(QStringLiteral("SliderLevel%1").arg(i));
    // The value is an attenuation, not a volume: the handlers send 100 minus the value, so 0 is
    // full level and 100 is silence.
    niveau->setRange(0, 100);
    // 0 at the top: full volume.
    niveau->setInvertedAppearance(true);
    niveau->setGeometry(rectTwips(4620, 3540, 375, 975));
    // Shown only while the Level button is down; see SftButtonLevel_Click.
    niveau->hide();
    connect(niveau, &QSlider::valueChanged, this, [this, i] { SliderLevel_Scroll(i); });
    SliderLevel[n] = niveau;

    auto* boutons = new QWidget(panneau);
    boutons->setGeometry(rectTwips(60, 4560, 5000, 760));
    couleurs(boutons, 0xFFFFFF, 0x373737);
    PictureBoutons[n] = boutons;
    // One row per button, so a single loop builds all six. tableau points to the member array that
    // receives the button, x is in twips inside the button strip, and an empty bulle means no
    // tooltip.
    struct Def {
        std::array<QToolButton*, 2>* tableau;
        const char* nom;
        QStyle::StandardPixmap icone;
        int x;
        const char* bulle;
    };
    // Most steps are 780 twips (52 pixels) for buttons 50 pixels wide, which leaves 2 pixels
    // between them; Eject stands further off, 64 pixels after Level.
    const Def defs[] = {
        {&SftButtonStop, "SftButtonStop", QStyle::SP_MediaStop, 0, ""},
        {&SftButtonPlay, "SftButtonPlay", QStyle::SP_MediaPlay, 780, ""},
        {&SftButtonPause, "SftButtonPause", QStyle::SP_MediaPause, 1560, ""},
        {&SftButtonLink, "SftButtonLink", QStyle::SP_ArrowForward, 2340,
         "Enchainer avec la cartouche suivante à la fin"},
        {&SftButtonLevel, "SftButtonLevel", QStyle::SP_MediaVolume, 3120, "Gestion du niveau"},
        {&SftButtonEject, "SftButtonEject", QStyle::SP_TitleBarCloseButton, 4080, "Ejecter la cartouche"},
    };
    for (const Def& d : defs) {
        auto* b = new QToolButton(boutons);
        b->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(d.nom)).arg(i));
        // A checkable button has already changed its state when clicked is emitted. The handlers
        // therefore read isChecked() as the order given, and setChecked() alone, which emits no
        // clicked, runs none of them.
        b->setCheckable(true);
        b->setIcon(style()->standardIcon(d.icone));
        b->setIconSize(QSize(24, 24));
        b->setGeometry(rectTwips(d.x, 0, 750, 750));
        if (*d.bulle)
            b->setToolTip(QString::fromUtf8(d.bulle));
        (*d.tableau)[n] = b;
    }
    connect(SftButtonPlay[n], &QToolButton::clicked, this, [this, i] { SftButtonPlay_Click(i); });
    // The filter sees the press before the button does, while isChecked() still tells the state
    // before the click. SftButtonPlay_MouseDown depends on that.
    SftButtonPlay[n]->installEventFilter(this);
    connect(SftButtonPause[n], &QToolButton::clicked, this, [this, i] { SftButtonPause_Click(i); });
    connect(SftButtonStop[n], &QToolButton::clicked, this, [this, i] { SftButtonStop_Click(i); });
    connect(SftButtonEject[n], &QToolButton::clicked, this, [this, i] { SftButtonEject_Click(i); });
    connect(SftButtonLevel[n], &QToolButton::clicked, this, [this, i] { SftButtonLevel_Click(i); });
}

// The steps follow their needs: the player system first, then the screen, the previews, the mixer
// that takes its size from the screen, the attachment of the players to the mixer, and the bank
// file last, since its loads use all of these.
void Frm_MainVideo::Form_Load()
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:Form_Load"));
    err.Pas(10, [&] { Lib_Public::PositionFeuille(this); });
    err.Pas(20, [&] {
        // Both players are opened on the same device, the rule RouterLecteurs keeps afterwards.
        const int32_t device = Reglages::Courants().cart[4].device;
        Amp3djVideo_->InitDJSystem(2, 0, device, device, 0, 0);
    });
    // Must come before step 60, where the mixer is created on this screen with its width and
    // height.
    err.Pas(30, [&] {
        g_ecran = new FrmVideoMixer(this);
        g_ecran->Form_Load();
        g_ecran->show();
    });
    err.Pas(50, [&] {
        for (int16_t i = 0; i < 2; ++i) {
            const auto n = static_cast<size_t>(i);
            QWidget* apercu = PictureVideoPosition[n];
            Amp3djVideo_->VideoPlayerPreviewOpen(i, 0, apercu, 0, 0, apercu->width(), apercu->height());
            Amp3djVideo_->VUMeterStart(i, 0);
            VuMeterLeft[n] = CreateVuMeter(MyFrameCartoucheVideo[n], PictureVuMeterLeft[n]);
            VuMeterRight[n] = CreateVuMeter(MyFrameCartoucheVideo[n], PictureVuMeterRight[n]);
            // Brings the panel to its empty state through the ordinary eject. The button has to be
            // checked first, because the handler returns at once when it is not.
            SftButtonEject[n]->setChecked(true);
            SftButtonEject_Click(i);
        }
    });
    err.Pas(60, [&] {
        PbLVideoMixerUniqueId =
            Amp3djVideo_->VideoMixerCreate(g_ecran, 0, 0, g_ecran->width(), g_ecran->height(), 0);
    });
    err.Pas(70, [&] {
        // An id of 0 means no mixer was created, and only then is the error code read. Code -20
        // passes without a message, and -6 alone makes the last argument false. A return here
        // leaves this step only, not Form_Load.
        if (PbLVideoMixerUniqueId != 0)
            return;
        const int32_t code = Amp3djVideo_->LastError();
        if (code == -20)
            return;
        Lib_DirectX::AfficherErreurVODeveve(code, -1, -1, QStringLiteral("VideoMixer.Create"), err.Tag(),
                                            code != -6);
    });
    err.Pas(80, [&] { Amp3djVideo_->VideoMixerBackColorSet(PbLVideoMixerUniqueId, 0); });
    err.Pas(90, [&] {
        Amp3djVideo_->VideoPlayerAttachToMixer(0, PbLVideoMixerUniqueId);
        Amp3djVideo_->VideoPlayerAttachToMixer(1, PbLVideoMixerUniqueId);
    });
    err.Pas(100, [&] {
        Amp3djVideo_->VideoPlayerSetting(0, -200);
        Amp3djVideo_->VideoPlayerSetting(1, -200);
    });
    // Raised before the window is shown and the bank is read, so RouterLecteurs and Ouvrir already
    // treat the window as loaded if events run during those steps.
    err.Pas(120, [&] { PbBFrmMainVideoOuverte = true; });
    err.Pas(130, [&] {
        show();
        TimerPosition->start();
    });
    // Last, because the end of each load sets the mixer order and the captions, which need the
    // mixer and the emptied panels.
    err.Pas(140, [&] { GestionBanques(0); });
}

// Mode 0, the operator's close, hides the window and its screen and refuses the unload, so the
// players stay loaded. Other modes let the unload go on after saving Status and stopping both
// players.
void Frm_MainVideo::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:Form_QueryUnload"));
    if (UnloadMode == 0) {
        err.Pas(10, [&] {
            hide();
            if (g_ecran)
                g_ecran->hide();
            Cancel = 1;
        });
        return;
    }
    err.Pas(20, [&] {
        // Status follows visibility at this moment, so it is written before anything hides or
        // destroys the window: "1" for a window in view, "0" for one that was closed and only
        // hidden.
        if (!Lib_Systeme::EcritureIni(Reglages::FichierSettings(), kModule, QStringLiteral("Status"),
                                      isVisible() ? QStringLiteral("1") : QStringLiteral("0")))
            Lib_Public::TraceLogPendantFermeture(QStringLiteral("Err: Frm_MainVideo: Status: not written: ") +
                                                 Reglages::FichierSettings() + QStringLiteral(" |") +
                                                 IniFile::lastWriteError());
    });
    err.Pas(30, [&] { SftButtonStop_Click(0); });
    err.Pas(40, [&] { SftButtonStop_Click(1); });
}

// Does nothing when the unload was refused. Otherwise the timer stops first, the mixer goes before
// the screen it paints on, and the open flag falls last.
void Frm_MainVideo::Form_Unload(int& Cancel)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:Form_Unload"));
    if (Cancel)
        return;
    err.Pas(10, [&] { Lib_Public::PositionFeuilleSauvegarde(this); });
    err.Pas(20, [&] {
        TimerPosition->stop();
        if (PbLVideoMixerUniqueId != 0)
            PbLVideoMixerUniqueId = Amp3djVideo_->VideoMixerDestroy(PbLVideoMixerUniqueId);
    });
    // The save reads the paths in FichierVideo and not the players, so it can run after they are
    // stopped and the mixer is gone.
    err.Pas(30, [&] { GestionBanques(1); });
    err.Pas(40, [&] {
        if (g_ecran) {
            int annule = 0;
            g_ecran->Form_Unload(annule);
            delete g_ecran;
            g_ecran = nullptr;
        }
    });
    PbBFrmMainVideoOuverte = false;
}

void Frm_MainVideo::closeEvent(QCloseEvent* event)
{
    int cancel = 0;
    // Mode 0 sets cancel, so the event is ignored and Qt leaves the window in memory, merely
    // hidden.
    Form_QueryUnload(cancel, 0);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

// The shortcuts are those of the cart wall, which gets the key as if it had been pressed there.
// The local variables passed along are not looked at afterwards.
void Frm_MainVideo::Form_KeyDown(int16_t KeyCode, int16_t Shift)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:Form_KeyDown"));
    err.Pas(10, [&] {
        bool utilisee = false;
        bool reseau = false;
        int16_t code = KeyCode;
        MurCartouches::instance()->GestionClavier(code, Shift, utilisee, this, err.Tag(), reseau);
    });
}

// Only the state of the modifier keys matters on release; the key code is ignored.
void Frm_MainVideo::Form_KeyUp(int16_t, int16_t Shift)
{
    Lib_Systeme::TouchesEnfoncees(Shift);
}

// Watches two kinds of object for each player: the Play button for its press, and the preview for
// file drags and drops. Other events go on to the base class.
bool Frm_MainVideo::eventFilter(QObject* objet, QEvent* event)
{
    for (int16_t i = 0; i < 2; ++i) {
        const auto n = static_cast<size_t>(i);
        if (objet == SftButtonPlay[n] && event->type() == QEvent::MouseButtonPress) {
            SftButtonPlay_MouseDown(i);
            // False lets the button handle the same press, so its click still follows and finds
            // the mark left by SftButtonPlay_MouseDown.
            return false;
        }
        if (objet != PictureVideoPosition[n])
            continue;
        if (event->type() == QEvent::DragEnter) {
            auto* e = static_cast<QDragEnterEvent*>(event);
            // A drag without addresses is not accepted, but the event is consumed either way.
            if (e->mimeData()->hasUrls())
                e->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            // Copied out now: the event and its data no longer exist when the deferred load runs.
            const QList<QUrl> urls = e->mimeData()->urls();
            e->acceptProposedAction();
            // The drop's source waits for its answer: the load runs after it.
            QTimer::singleShot(0, this, [this, i, urls] { PictureVideoPosition_OLEDragDrop(i, urls); });
            return true;
        }
    }
    return QWidget::eventFilter(objet, event);
}

// ---- Shared procedures --------------------------------------------------------------------------

int32_t Frm_MainVideo::CreateVuMeter(QWidget* Frame, const QWidget* Picture)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:CreateVuMeter"));
    // Stays 0 when the step below does not get as far as creating the bar.
    int32_t id = 0;
    err.Pas(10, [&] {
        // The geometry of the hidden placeholder is relative to its parent panel, and the bar is
        // created in that same panel, so the numbers serve unchanged.
        const QRect g = Picture->geometry();
        id = player::GraphicBars::Create(Frame, g.x(), g.y(), g.width(), g.height());
        // The top of the range is the largest 16-bit sample value, and the level events deliver
        // 16-bit numbers.
        player::GraphicBars::SetRange(id, 0, 32767);
        player::GraphicBarSettings s;
        // The present settings are read first, so the fields not assigned below keep the values
        // the bar was created with.
        player::GraphicBars::GetSettings(id, s);
        s.Reserved0 = 0;
        s.Reserved4 = 0;
        s.Reserved6 = 0;
        s.ColorLow = couleurTexte(0);
        s.ColorHigh = couleurTexte(1);
        s.ColorBack = couleurFond(0);
        s.Reserved24 = 0;
        player::GraphicBars::SetSettings(id, s);
    });
    return id;
}

// With an empty text, puts the font back to its default size, 24 points for a title and 16 for an
// artist. With a text, shrinks the font until the label fits between its left edge and the right
// edge of the panel. AfficherLibelles needs both uses, in that order, for each new text.
void Frm_MainVideo::AjusterPoliceLabel(QLabel* Label, const QWidget* Panel, bool bTitre)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:AjusterPoliceLabel"));
    err.Pas(10, [&] {
        QFont f = Label->font();
        if (Label->text().isEmpty()) {
            f.setPointSize(bTitre ? 24 : 16);
            Label->setFont(f);
            Label->adjustSize();
            return;
        }
        // A panel 341 pixels wide with its label at 4 leaves 337. Never below 0, even for a label
        // placed beyond the panel.
        const int w = std::max(0, Panel->width() - Label->x());
        const int* tailles = bTitre ? kTaillesTitre.data() : kTaillesArtiste.data();
        const size_t nombre = bTitre ? kTaillesTitre.size() : kTaillesArtiste.size();
        // Only ever smaller: start from the first listed size below the current one.
        size_t k = 0;
        // From 24 points the first title size tried is 22; from 14 it is 12, entry 5 of the list.
        while (k < nombre && tailles[k] >= f.pointSize())
            ++k;
        Label->adjustSize();
        // Ends when the text fits or when the list is used up: a very long text stays at 8 points
        // and runs past the edge.
        while (Label->width() > w && k < nombre) {
            f.setPointSize(tailles[k++]);
            Label->setFont(f);
            // The width follows the font at once; no event needs to run.
            Label->adjustSize();
        }
    });
}

// Guesses artist and title from the file name. "Duo-Tango - Nuit" is cut at the spaced dash into
// "Duo-Tango" and "Nuit". The folder split leaves its result in the global PbTRepFicExt, which is
// read straight after the call.
void Frm_MainVideo::ArtisteTitreDepuisFichier(const QString& sChemin, QString& sArtiste, QString& sTitre)
{
    Lib_Public::EclateRepFicExt(sChemin);
    const QString nom = PbTRepFicExt.Fic;
    sArtiste.clear();
    const int tiret = nom.indexOf(QStringLiteral(" - "));
    // Position 0 is refused as well as -1: a name that begins with the separator has no artist
    // before it.
    if (tiret > 0) {
        sArtiste = nom.left(tiret).trimmed();
        sTitre = nom.mid(tiret + 3).trimmed();
        return;
    }
    // The plain dash is tried over the whole name before the underscore, so "A_B-C" gives "A_B"
    // and "C", and "A_B" gives "A" and "B".
    for (const QChar c : {QChar(u'-'), QChar(u'_')}) {
        const int at = nom.indexOf(c);
        if (at > 0) {
            sArtiste = nom.left(at).trimmed();
            sTitre = nom.mid(at + 1).trimmed();
            return;
        }
    }
    // No separator: the whole name is the title and the artist stays empty, as cleared above.
    sTitre = nom;
}

// Minutes are not folded into hours: 7 gives "0:07", 75 gives "1:15" and 3600 gives "60:00". The
// form "00:00" is kept for a negative, unknown time.
QString Frm_MainVideo::TexteChrono(int32_t s)
{
    if (s < 0)
        return QStringLiteral("00:00");
    if (s < 60)
        return QStringLiteral("0:") + Lib_Public::N2S(s, 2, 0, QStringLiteral("0"));
    return QString::number(s / 60) + QLatin1Char(':') + Lib_Public::N2S(s % 60, 2, 0, QStringLiteral("0"));
}

void Frm_MainVideo::AfficherChrono(int16_t p, int32_t s)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:AfficherChrono"));
    err.Pas(10, [&] { LabelCartoucheChrono[static_cast<size_t>(p)]->setText(TexteChrono(s)); });
}

void Frm_MainVideo::AfficherSpectre(int16_t p)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:AfficherSpectre"));
    const auto n = static_cast<size_t>(p);
    // Goes together with the Cls below: the timer paints only beyond this pixel, so after the
    // picture is wiped an old value would leave the start of the next run unpainted.
    err.Pas(10, [&] { ProgressPixelVideo[n] = 0; });
    err.Pas(20, [&] {
        // A duration that is unknown, 0 or negative draws no curve (and no table of negative size).
        const int32_t points = DureeVideo[n] > 0 ? arrondi(DureeVideo[n] / 24.0) : 0;
        // One entry per 24 ms and one more, all zero: 240000 ms gives 10000 points and 10001
        // entries. The table is shared by both players and is refilled at every call.
        EnergieVideo.assign(static_cast<size_t>(points) + 1, 0);
        PictureBMPCartouche[n]->show();
        PictureBMPCartouche[n]->setBackColor(couleurFond(2));
        PictureBMPCartouche[n]->Cls();
        float echelle = 0;
        Lib_Trelvin::EnergieAffiche(*PictureBMPCartouche[n], points, echelle, 0, EnergieVideo,
                                    couleurTexte(2));
    });
}

void Frm_MainVideo::AfficherLibelles(int16_t i, const QString& sArtiste, const QString& sTitre)
{
    const auto n = static_cast<size_t>(i);
    QString artiste = sArtiste;
    QString titre = sTitre;
    // In Visual Basic style captions a single & marks an access key, so it is doubled to be shown.
    // Only an & between spaces is treated: "A & B" changes, "R&B" does not.
    artiste.replace(QStringLiteral(" & "), QStringLiteral(" && "));
    titre.replace(QStringLiteral(" & "), QStringLiteral(" && "));
    // Emptied first, so the font fitting starts from the default size for every new text.
    LabelCartoucheArtiste[n]->clear();
    // On the emptied label this call only restores the default font size; the call after the new
    // caption does the fitting.
    AjusterPoliceLabel(LabelCartoucheArtiste[n], MyFrameCartoucheVideo[n], false);
    Vb::SetLabelCaption(LabelCartoucheArtiste[n], artiste);
    AjusterPoliceLabel(LabelCartoucheArtiste[n], MyFrameCartoucheVideo[n], false);
    LabelCartoucheTitre[n]->clear();
    AjusterPoliceLabel(LabelCartoucheTitre[n], MyFrameCartoucheVideo[n], true);
    Vb::SetLabelCaption(LabelCartoucheTitre[n], titre);
    AjusterPoliceLabel(LabelCartoucheTitre[n], MyFrameCartoucheVideo[n], true);
}

// ---- Player events --------------------------------------------------------------------------------

void Frm_MainVideo::Amp3djVideo_SoundSyncLoaded(int16_t p, int32_t r)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:Amp3djVideo_SoundSyncLoaded"));
    const auto n = static_cast<size_t>(p);
    // The bank's next player loads once this one has.
    struct Suite {
        Frm_MainVideo* f;
        int16_t p;
        // Runs at every way out of the handler, failures included, and after its other steps: one
        // unreadable video does not hold up the bank's other load.
        ~Suite()
        {
            // The end of a load on the other player, ordered by the operator meanwhile, does not
            // move the bank's queue.
            if (f->joueurBanque_ == p)
                f->ChargerSuiteBanque();
        }
    } suite{this, p};
    // On failure the panel and the state caption are left alone. The captions flag and a kept Play
    // are dropped, so that neither passes to the next video loaded on this player. The path stays
    // in FichierVideo for the bank file.
    if (r != 0) {
        depuisBase_[n] = false;
        trace(QStringLiteral("Err: Video player %1: not loaded: ").arg(lettre(p)) +
              MurCartouches::TexteSansControle(enChargement_[n]));
        RetirerJeuGarde(p, QStringLiteral("the video did not load"));
        err.Pas(5, [&] { MessageChargement(enChargement_[n]); });
        return;
    }
    trace(QStringLiteral("Video player %1: loaded: ").arg(lettre(p)) +
          MurCartouches::TexteSansControle(enChargement_[n]));
    const int32_t id = PbLVideoMixerUniqueId;
    err.Pas(10, [&] {
        // The menu handler applies the mark when it changes; it is applied again here to the
        // player that has just received a new video.
        if (MnuKeepProportions->isChecked()) {
            Amp3djVideo_->VideoPlayerKeepProportions(p, 1);
            Amp3djVideo_->VideoMixerOutputRectReset(id, p);
        } else {
            Amp3djVideo_->VideoPlayerKeepProportions(p, 0);
            Amp3djVideo_->VideoMixerOutputRectSet(id, p, 0, 0, 100, 100);
        }
    });
    // The video loaded last goes in front and the other one behind it.
    err.Pas(20, [&] {
        Amp3djVideo_->VideoMixerZOrderSet(id, p, 100);
        Amp3djVideo_->VideoMixerZOrderSet(id, static_cast<int16_t>(1 - p), 0);
    });
    QString artiste;
    QString titre;
    err.Pas(30, [&] {
        // The flag is read and cleared together. A title from the database shows the names stored
        // by the drop; other videos take theirs from the file name.
        if (std::exchange(depuisBase_[n], false)) {
            artiste = CartouchesVideo[n].ArtistLib;
            titre = CartouchesVideo[n].SongLib;
        } else {
            ArtisteTitreDepuisFichier(FichierVideo[n], artiste, titre);
        }
    });
    err.Pas(40, [&] {
        // The panel of a loaded, stopped video: Stop down, the others up, and all of them enabled
        // again after the eject that had greyed them.
        SftButtonStop[n]->setChecked(true);
        SftButtonStop[n]->setEnabled(true);
        for (QToolButton* b :
             {SftButtonPlay[n], SftButtonPause[n], SftButtonLink[n], SftButtonLevel[n], SftButtonEject[n]}) {
            b->setChecked(false);
            b->setEnabled(true);
        }
    });
    err.Pas(50, [&] {
        LabelCartoucheArtiste[n]->show();
        LabelCartoucheTitre[n]->show();
        LabelCartoucheChrono[n]->show();
    });
    err.Pas(60, [&] { AfficherLibelles(p, artiste, titre); });
    // The duration comes before steps 80 and 90, which show it as the full time and as the length
    // of the curve.
    err.Pas(70, [&] { DureeVideo[n] = Amp3djVideo_->GetSoundDuration(p); });
    err.Pas(80, [&] { AfficherChrono(p, secondesPleines(DureeVideo[n])); });
    err.Pas(90, [&] { AfficherSpectre(p); });
    err.Pas(100, [&] { statut(p)->setCaption(QStringLiteral("1")); });
    // A Play ordered while the file opened starts the video now, at the level its slider shows.
    err.Pas(110, [&] {
        // Cleared as it is read, so one kept Play starts one video.
        if (!std::exchange(jeuGarde_[n], false))
            return;
        trace(QStringLiteral("Video player %1: Play kept for the load: video loaded").arg(lettre(p)));
        Amp3djVideo_->StreamVolumeSet(p, static_cast<float>(100 - SliderLevel[n]->value()), 0);
        // Step 40 has just raised Play, and the handler starts the video only when the button is
        // down.
        SftButtonPlay[n]->setChecked(true);
        SftButtonPlay_Click(p);
    });
}

void Frm_MainVideo::Amp3djVideo_SoundDone(int16_t p)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:Amp3djVideo_SoundDone"));
    // The natural end takes the same path as the Stop button, which raises the buttons, restores
    // the idle colours and wipes the played part of the curve.
    err.Pas(10, [&] { SftButtonStop_Click(p); });
    // While playing, the chrono counts down; the full length is put back after the stop.
    err.Pas(20, [&] { AfficherChrono(p, secondesPleines(DureeVideo[static_cast<size_t>(p)])); });
}

void Frm_MainVideo::Amp3djVideo_SoundStopped(int16_t p)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:Amp3djVideo_SoundStopped"));
    err.Pas(10, [&] { AfficherChrono(p, secondesPleines(DureeVideo[static_cast<size_t>(p)])); });
}

// The audio server of the player's output went away while it played, and came back: the player
// waits at the time its clock stood at, then goes on from there. The loss is an incident, as the
// loss of the carts' outputs is.
void Frm_MainVideo::Amp3djVideo_OutputLost(int16_t p)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:Amp3djVideo_OutputLost"));
    // The position is in milliseconds and is written in seconds with three decimals: 61250 becomes
    // 61.250.
    err.Pas(10, [&] {
        Lib_Public::TraceLog(
            -1, -1, -1,
            QStringLiteral("Err: JACK: The audio server went away: video player %1 waits at %2 s "
                           "|Sub: ")
                    .arg(p == 0 ? QStringLiteral("A") : QStringLiteral("B"))
                    .arg(Amp3djVideo_->VideoPlayerPositionGet(p) / 1000.0, 0, 'f', 3) +
                err.Tag(),
            true);
    });
}

void Frm_MainVideo::Amp3djVideo_OutputBack(int16_t p)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:Amp3djVideo_OutputBack"));
    err.Pas(10, [&] {
        Lib_Public::TraceLog(-1, -1, -1,
                             QStringLiteral("JACK: The audio server is back: video player %1 goes on at %2 s "
                                            "|Sub: ")
                                     .arg(p == 0 ? QStringLiteral("A") : QStringLiteral("B"))
                                     .arg(Amp3djVideo_->VideoPlayerPositionGet(p) / 1000.0, 0, 'f', 3) +
                                 err.Tag());
    });
}

// Passes the levels straight to the two bars made for this player in Form_Load, whose range runs
// from 0 to 32767.
void Frm_MainVideo::Amp3djVideo_VUMeterValueChange(int16_t p, int16_t nLeft, int16_t nRight)
{
    player::GraphicBars::SetValue(VuMeterLeft[static_cast<size_t>(p)], nLeft);
    player::GraphicBars::SetValue(VuMeterRight[static_cast<size_t>(p)], nRight);
}

// ---- Loading a video --------------------------------------------------------------------------------

namespace {

// The codec is put as a question because the text is used for whatever failure ended the load; the
// result code is not passed in.
QString MessageCodecAbsent(const QString& sChemin)
{
    return QStringLiteral("Impossible de lire le fichier:\r\n\r\n") + sChemin +
           QStringLiteral("\r\n\r\nCODEC absent pour ce type de fichier vidéo ?");
}

}  // namespace

void Frm_MainVideo::MessageChargement(const QString& sChemin)
{
    // A notice: the load goes on (the other player, the rest of the start) and the studio's
    // orders are acted while it stands.
    Vb::Notice(MessageCodecAbsent(sChemin), Vb::vbExclamation | Vb::vbOKOnly | Vb::vbMsgBoxSetForeground,
               windowTitle());
}

// Screens a path chosen in the dialog or dropped as a file. Both callers ask before they change
// FichierVideo or empty the player, so a refused name leaves the present video as it was.
bool Frm_MainVideo::NomEnregistrable(const QString& sChemin)
{
    if (MurCartouches::NomTenuParBanque(sChemin))
        return true;
    Lib_Public::TraceLog(-1, -1, -1,
                         QStringLiteral("Warning: Video refused: the file name has characters a bank file "
                                        "cannot hold |File: ") +
                             MurCartouches::TexteSansControle(sChemin));
    Vb::Notice(MurCartouches::MessageNomHorsBanque(sChemin), Vb::vbCritical | Vb::vbMsgBoxSetForeground,
               windowTitle());
    return false;
}

// The single entry for loads. The caller puts the path in FichierVideo beforehand, since the end
// of the load takes artist and title from there. A result of 0 or more means only that the opening
// has begun; a negative one is reported here at once.
void Frm_MainVideo::ChargerVideo(int16_t i, const QString& sChemin, const QString& sTag)
{
    const auto n = static_cast<size_t>(i);
    // This load takes the place of the bank's load still to come for the player.
    std::erase(banqueEnsuite_, i);
    // A Play given for the earlier video must not start this one.
    RetirerJeuGarde(i, QStringLiteral("another video loads"));
    // The captions of a database title go with this load alone.
    depuisBase_[n] = std::exchange(PbBVideoDepuisBase, false);
    // Kept apart from FichierVideo for the trace lines and the failure notice, which name the file
    // this load was given.
    enChargement_[n] = sChemin;
    trace(QStringLiteral("Video player %1: loading: ").arg(lettre(i)) +
          MurCartouches::TexteSansControle(sChemin) + QStringLiteral(" |Sub: ") + sTag);
    // The file is opened beside: SoundSyncLoaded tells the end.
    const int32_t r = Amp3djVideo_->VideoPlayerLoad(i, sChemin);
    if (r >= 0)
        return;
    // No load came of it, so the database captions must not wait for a later video.
    depuisBase_[n] = false;
    Lib_DirectX::AfficherErreurVODeveve(r, i, i, QStringLiteral("VideoPlayer.Load"), sTag, true);
}

// Does nothing and writes no line when no Play is kept, so callers need not test first.
void Frm_MainVideo::RetirerJeuGarde(int16_t i, const QString& sRaison)
{
    if (!std::exchange(jeuGarde_[static_cast<size_t>(i)], false))
        return;
    trace(QStringLiteral("Warning: Video player %1: Play kept for the load: withdrawn: ").arg(lettre(i)) +
          sRaison);
}

// Starts the next of the bank's loads, one at a time. It is called when the bank has been read,
// when the load it is waiting for ends, and when an eject drops that load.
void Frm_MainVideo::ChargerSuiteBanque()
{
    // -1 means the bank is waiting for no player, and it remains so when the queue is empty or the
    // application is quitting.
    joueurBanque_ = -1;
    if (banqueEnsuite_.empty() || PbBQuitterApplication)
        return;
    const int16_t joueur = banqueEnsuite_.front();
    // Taken out before the load starts, so the queue holds only loads still to come.
    banqueEnsuite_.erase(banqueEnsuite_.begin());
    // Set before ChargerVideo, so that the end of the load is recognised as the bank's.
    joueurBanque_ = joueur;
    ChargerVideo(joueur, FichierVideo[static_cast<size_t>(joueur)],
                 QStringLiteral("Frm_MainVideo:GestionBanques"));
}

// The order matters: a cancelled dialog or a refused name leaves before the path is replaced, and
// the path is in place before the load begins.
void Frm_MainVideo::LoadInPlayer(int16_t p)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:LoadInPlayer"));
    err.Pas(10, [&] {
        QString filtre =
            QStringLiteral("Formats (*.avi;*.mpg;*.mpeg;*.wmv;*.asx;*.asf;*.m4v;*.mp4;*.vob;*.flv)|") +
            QStringLiteral("*.avi;*.mpg;*.mpeg;*.wmv;*.asx;*.asf;*.m4v;*.mp4;*.vob;*.flv|") +
            QStringLiteral("Tous les fichiers (*.*)|*.*");
        const QString choix = Amp3djVideo::FileSelectionDialog(
            this, QStringLiteral("Sélectionnez un fichier vidéo"), QString(), filtre);
        if (choix.isEmpty() || !NomEnregistrable(choix))
            return;
        FichierVideo[static_cast<size_t>(p)] = choix;
        ChargerVideo(p, choix, err.Tag());
    });
}

void Frm_MainVideo::PushButtonMenu_Click(int16_t i)
{
    LoadInPlayer(i);
}

// Checks the file first, then asks about the video already there, then empties the player and
// loads. Nothing on the player changes until the file is accepted and the operator has agreed.
void Frm_MainVideo::PictureVideoPosition_OLEDragDrop(int16_t i, const QList<QUrl>& urls)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:PictureVideoPosition_OLEDragDrop"));
    const auto n = static_cast<size_t>(i);
    // Only local files; of several the first one.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    const QString chemin = urls.first().toLocalFile();
    const QFileInfo info(chemin);
    if (chemin.isEmpty() || info.isDir())
        return;
    if (!info.exists()) {
        Vb::Notice(QStringLiteral("Il y a un problème avec le nom de fichier. Veuillez le renommer."),
                   Vb::vbCritical | Vb::vbMsgBoxSetForeground, windowTitle());
        return;
    }
    if (!NomEnregistrable(chemin))
        return;
    // A return inside a step leaves only that step, so the operator's refusal is carried out of it
    // by this flag.
    bool charger = true;
    err.Pas(10, [&] {
        const QString etat = statut(i)->Caption();
        const int style = Vb::vbYesNo | Vb::vbQuestion | Vb::vbMsgBoxSetForeground;
        // A loaded video needs one question and an eject; a playing one ("3") is stopped and then
        // ejected. With state "0" no question is asked.
        if (etat == QStringLiteral("1") || etat == QStringLiteral("2")) {
            if (Vb::MsgBox(QStringLiteral("Voulez-vous vider la cartouche ?"), style, captionCartWall()) ==
                Vb::vbYes) {
                SftButtonEject[n]->setChecked(true);
                SftButtonEject_Click(i);
            } else {
                charger = false;
            }
        } else if (etat == QStringLiteral("3")) {
            if (Vb::MsgBox(QStringLiteral("Voulez-vous stopper et vider la cartouche ?"), style,
                           captionCartWall()) == Vb::vbYes) {
                SftButtonStop[n]->setChecked(true);
                SftButtonStop_Click(i);
                SftButtonEject[n]->setChecked(true);
                SftButtonEject_Click(i);
            } else {
                charger = false;
            }
        }
    });
    if (!charger)
        return;
    err.Pas(20, [&] {
        int16_t joueur = i;
        FrmDirectX::instance()->InitVideoPlayer(joueur);
        // Written after the eject, which leaves the old path in place.
        FichierVideo[n] = chemin;
    });
    err.Pas(30, [&] {
        if (!FichierVideo[n].trimmed().isEmpty())
            ChargerVideo(i, FichierVideo[n], err.Tag());
    });
}

// Ends the drag of a database title over preview i: finds the record, its video file and its
// names, then loads. The mouse button, the shift state and the position are not used.
void Frm_MainVideo::PictureVideoPosition_MouseUp(int16_t i, int16_t, int16_t, float, float)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:PictureVideoPosition_MouseUp"));
    const auto n = static_cast<size_t>(i);
    // Copied at the start: the message boxes below let events run, and the current base and
    // station could change meanwhile.
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;
    // An ordinary release of the mouse over the preview, with no title being dragged, ends here.
    if (!DragDropTitre)
        return;
    err.Pas(10, [&] {
        // Lowered before any box opens, so a second release cannot load the same title again; the
        // drag cursor is then taken off the windows that are open.
        DragDropTitre = false;
        if (PbBFrmMainOuverte)
            MurCartouches::instance()->Fenetre()->unsetCursor();
        if (PbBFrmRechercheOuverte)
            FrmRecherche::instance()->unsetCursor();
        if (PbBFrmListeDiffusionOuverte)
            FrmListeDiffusion::instance()->unsetCursor();
    });
    // Reads the caption anew at each call, because the eject below changes it.
    const auto etat = [&] { return Vb::Val(statut(i)->Caption()); };
    err.Pas(20, [&] {
        const double s = etat();
        if ((s == 1 || s == 2) && Vb::MsgBox(QStringLiteral("Voulez-vous vider la cartouche ?"),
                                             Vb::vbYesNo | Vb::vbQuestion | Vb::vbMsgBoxSetForeground,
                                             windowTitle()) == Vb::vbYes) {
            SftButtonEject[n]->setChecked(true);
            SftButtonEject_Click(i);
        }
    });
    // Covers both a refused question and a playing video: state 3 is asked nothing and is left to
    // play, and the title is not loaded.
    if (etat() != 0)
        return;
    // Paired with the call at the end of the method. The early returns in step 30 leave only that
    // step, so the message is taken down after each of them.
    Lib_Public::AfficherFrmMsg(true, err.Tag());
    err.Pas(30, [&] {
        const auto& codes = Frm_MainBis::instance()->LabelCodeMorceauSelectionne;
        // Error 9 is Visual Basic's "Subscript out of range": a base without an entry goes to the
        // error handling instead of reading beyond the array.
        if (base < 0 || static_cast<size_t>(base) >= codes.size())
            Lib_Public::Err_Raise(9);
        const QString code = codes[static_cast<size_t>(base)].Caption();
        const int16_t lu = TitreCartouche::lireEgal(base, station, 22, code, err.Tag());
        // 4 is the status for a key that was not found and gets its own notice; other non-zero
        // values are reported as database errors.
        if (lu == 4) {
            Vb::Notice(QStringLiteral("Morceau non trouvé: ") + code,
                       Vb::vbExclamation | Vb::vbMsgBoxSetForeground, windowTitle());
            return;
        }
        if (lu != 0) {
            Lib_Data_Pervasive_2::ErreurBTrieve(base, 22, BtrCle, err.Tag());
            return;
        }
        // A copy, because EnrMorceau is a shared record and the reads that follow could replace
        // its content.
        const TypeEnrMorceau morceau = EnrMorceau;
        QString son;
        int32_t duree = 0;
        // Only the answer counts: a title whose sound data cannot be loaded is refused, while son
        // and duree are not used further on.
        if (!Lib_Trelvin::ChargerDonneesSonMorceau(base, station, code, son, duree)) {
            Vb::Notice(QStringLiteral("Impossible de charger les données pour le Morceau: ") + code,
                       Vb::vbExclamation | Vb::vbMsgBoxSetForeground, windowTitle());
            return;
        }
        int16_t joueur = i;
        FrmDirectX::instance()->InitVideoPlayer(joueur);
        TypeCartouche& fiche = CartouchesVideo[n];
        bool trouve = false;
        // The file name is looked up only when the title is marked "O" for video, under the
        // title's code followed by "04": code "1234" is looked up as "123404".
        if (morceau.Video() == QStringLiteral("O") &&
            TitreCartouche::lireEgal(base, station, 32, morceau.Code() + QStringLiteral("04"), err.Tag()) ==
                0) {
            fiche.File.Video = EnrRenseignement.TexteRenseignement().left(100).trimmed();
            // Two files are required: the video and a picture beside it with ".jpg" added to the
            // full name, such as clip.mp4 and clip.mp4.jpg. When either is missing the title is
            // refused with the same notice.
            if (!Lib_Systeme::File_Exist(fiche.File.Video, err.Tag(), true))
                fiche.File.Video.clear();
            else
                trouve = Lib_Systeme::File_Exist(fiche.File.Video + QStringLiteral(".jpg"), err.Tag(), true);
        }
        if (!trouve) {
            Vb::Notice(QStringLiteral("Fichier vidéo non trouvé"),
                       Vb::vbExclamation | Vb::vbMsgBoxSetForeground, windowTitle());
            return;
        }
        // Both names are stored before the load, since the end of the load reads them from
        // CartouchesVideo.
        fiche.SongLib =
            Lib_Public::TitreDuMorceau(morceau.TitreComplet(), morceau.Version(), -1, 0).trimmed();
        fiche.ArtistLib =
            Lib_Public::NomArtiste(base, station, morceau.CodeArtiste1(), morceau.CodeArtiste2(), -1, 0, 0);
        // Set right before ChargerVideo, which takes it for this player.
        PbBVideoDepuisBase = true;
        FichierVideo[n] = fiche.File.Video;
        if (!FichierVideo[n].trimmed().isEmpty())
            ChargerVideo(i, FichierVideo[n], err.Tag());
    });
    Lib_Public::AfficherFrmMsg(false, err.Tag());
}

// ---- Video bank file ------------------------------------------------------------------------------

void Frm_MainVideo::GestionBanques(int16_t nMode)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:GestionBanques"));
    // One line per player, such as "File_Video_01:" followed by the path: 11 characters of key,
    // two digits, a colon, and the path from character 14. Mode 0 reads the file, mode 1 writes
    // it, and other modes do nothing.
    const QString fichier = DossierBanques + QStringLiteral("Banque_Videos") + QStringLiteral(".txt");
    if (nMode == 0) {
        // Stays false until the players hold what the file says; the save refuses to write while
        // it is false.
        banqueLue_ = false;
        // With no file at all there is nothing to lose, so the bank counts as read and the next
        // save may create it. Something of that name that is not a regular file goes on to the
        // read and its error report.
        if (!Lib_Systeme::File_Exist(fichier, err.Tag(), true) && !TextFile::notARegularFile(fichier)) {
            banqueLue_ = true;
            return;
        }
        QStringList lignes;
        QString raison;
        if (!TextFile::readLines(fichier, lignes, &raison)) {
            // One report; the reading ends there, and the file is kept from the next save.
            err.Signaler(57, raison);
            return;
        }
        // The last line for a player gives its video; each player loads once, after the whole
        // file is read: a line repeated thousands of times costs one load, not one each. The
        // players load in the order of their last lines, so that the one a load brings to the
        // front is the one the file named last, as a reading line by line had it.
        std::array<std::optional<QString>, 2> videos;
        // -1 stands for a player the file does not name.
        std::array<qsizetype, 2> derniereLigne{-1, -1};
        for (qsizetype l = 0; l < lignes.size(); ++l) {
            const QString& ligne = lignes[l];
            err.Pas(10, [&] {
                if (!ligne.startsWith(QStringLiteral("File_Video_")))
                    return;
                const double v = Vb::Val(ligne.mid(11, 2));
                // Only numbers that round to 0 or 1 pass, which keeps the index inside the two
                // entries: "01" is player B, "02" is skipped.
                if (!(v > -0.5 && v < 1.5))
                    return;
                const auto n = static_cast<size_t>(std::nearbyint(v));
                videos[n] = ligne.mid(14);
                derniereLigne[n] = l;
            });
        }
        std::array<int16_t, 2> ordre{0, 1};
        // If the last line of A is 5 and that of B is 2, B loads first and A after it, which
        // leaves A in front.
        if (derniereLigne[1] < derniereLigne[0])
            std::swap(ordre[0], ordre[1]);
        // Every path of the file is on its player before the loads let events run (an unload may
        // come then): the players hold the whole file whatever becomes of their loads.
        for (size_t n = 0; n < videos.size(); ++n)
            if (videos[n])
                FichierVideo[n] = *videos[n];
        // From here a save is allowed, even if none of the loads below succeeds.
        banqueLue_ = true;
        for (const int16_t joueur : ordre) {
            const auto n = static_cast<size_t>(joueur);
            if (!videos[n])
                continue;
            err.Pas(15, [&] {
                // The path stays as the file gives it, whatever the player makes of it (a video
                // missing for now, on a share that is offline, or that the player cannot read): the
                // next save writes it back and the next start tries it again.
                FichierVideo[n] = *videos[n];
                if (!Lib_Systeme::File_Exist(FichierVideo[n], err.Tag(), true))
                    return;
                // A name Windows-1252 cannot hold came from a file already in UTF-8, which keeps it:
                // a trace line tells of it, the video loads.
                if (!Win1252::canEncode(FichierVideo[n]))
                    Lib_Public::TraceLog(
                        -1, -1, -1,
                        QStringLiteral("Warning: Video bank: player %1: the file name has characters a "
                                       "Windows-1252 bank file cannot hold: the video bank is written in "
                                       "UTF-8 |File: ")
                                .arg(n == 0 ? QStringLiteral("A") : QStringLiteral("B")) +
                            MurCartouches::TexteSansControle(FichierVideo[n]) + QStringLiteral(" |Sub: ") +
                            err.Tag());
                // The quit ends the read: the path stays for the save, unloaded.
                if (PbBQuitterApplication)
                    return;
                // Queued only. ChargerSuiteBanque opens the videos one after another, each when
                // the previous one has ended.
                banqueEnsuite_.push_back(joueur);
            });
        }
        ChargerSuiteBanque();
        return;
    }
    if (nMode != 1)
        return;
    // Without this test, a bank that could not be read would be replaced at unload by the paths
    // the players happen to hold, possibly none.
    if (!banqueLue_) {
        Lib_Public::TraceLogPendantFermeture(QStringLiteral("Warning: Video bank: not saved: ") + fichier +
                                             QStringLiteral(": the players do not hold it: it was not read "
                                                            "whole: the file is kept"));
        return;
    }
    err.Pas(20, [&] {
        QStringList lignes;
        for (int16_t i = 0; i < 2; ++i) {
            // Every path is written as it is, in UTF-8 when Windows-1252 cannot hold it (that
            // line alone, TextFile::writeLines); a line end would cut the line, and only such a
            // path is left out (none comes from the file, a drop or the file dialog).
            const QString& video = FichierVideo[static_cast<size_t>(i)];
            const bool ecrivable = !video.contains(u'\r') && !video.contains(u'\n');
            if (!ecrivable)
                Lib_Public::TraceLogPendantFermeture(
                    QStringLiteral("Warning: Video bank: not written: the file name has a line end |File: ") +
                    MurCartouches::TexteSansControle(video));
            // Both lines are written each time, with nothing after the colon for a player without
            // a path; the number is padded to two digits because the reading takes fixed
            // positions.
            lignes << QStringLiteral("File_Video_") + Lib_Public::N2S(i, 2, 0, QStringLiteral("0")) +
                          QLatin1Char(':') + (ecrivable ? video : QString());
        }
        // Replaced in one step: a failed save keeps the old file whole.
        QString raison;
        if (!TextFile::writeLines(fichier, lignes, &raison)) {
            Lib_Public::TraceLogPendantFermeture(QStringLiteral("Err: Video bank: not saved: ") + fichier +
                                                 QStringLiteral(" |") + raison);
            Vb::MsgBox(QStringLiteral("Sauvegarde de la Banque vidéo impossible.\r\n\r\n") +
                           QStringLiteral("Impossible de remplacer le fichier:\r\n\r\n") + fichier +
                           QStringLiteral("\r\n\r\n") + raison,
                       Vb::vbExclamation | Vb::vbMsgBoxSetForeground, windowTitle());
        }
    });
}

// ---- Transport ------------------------------------------------------------------------------------

void Frm_MainVideo::Aspect(int16_t i, bool bEnLecture)
{
    const auto n = static_cast<size_t>(i);
    // Playing and idle use different entries of the colour table. The chrono has its own pair, 4
    // and 3, while the texts and the panel background use 1 and 0.
    couleurs(LabelCartoucheChrono[n], couleurTexte(bEnLecture ? 4 : 3));
    couleurs(LabelCartoucheArtiste[n], couleurTexte(bEnLecture ? 1 : 0));
    couleurs(LabelCartoucheTitre[n], couleurTexte(bEnLecture ? 1 : 0));
    couleurs(MyFrameCartoucheVideo[n], 0x00FF9E, couleurFond(bEnLecture ? 1 : 0));
}

// A press on Play while it is already down pauses or resumes. The click that follows would raise
// Play, so the tag tells SftButtonPlay_Click to put it down again and do nothing else: the button
// stays down through a pause.
void Frm_MainVideo::SftButtonPlay_MouseDown(int16_t i)
{
    const auto n = static_cast<size_t>(i);
    if (!SftButtonPlay[n]->isChecked())
        return;
    SftButtonPlayTag[n] = QStringLiteral("MouseDown");
    SftButtonPause[n]->setChecked(!SftButtonPause[n]->isChecked());
    SftButtonPause_Click(i);
}

void Frm_MainVideo::SftButtonPlay_Click(int16_t i)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:SftButtonPlay_Click"));
    const auto n = static_cast<size_t>(i);
    // The tag serves one click and is cleared here; left in place, it would swallow the next real
    // Play.
    if (SftButtonPlayTag[n] == QStringLiteral("MouseDown")) {
        SftButtonPlayTag[n].clear();
        SftButtonPlay[n]->setChecked(true);
        return;
    }
    if (PbBQuitterApplication)
        return;
    if (SftButtonPlay[n]->isChecked()) {
        err.Pas(10, [&] {
            // Eject and the file menu are locked while Play is down, including while a Play waits
            // for its load, so the video cannot be changed through them.
            SftButtonEject[n]->setEnabled(false);
            PushButtonMenu[n]->setEnabled(false);
            Aspect(i, true);
        });
        err.Pas(20, [&] {
            // Its video is on its way: the Play is kept until it is loaded.
            if (Amp3djVideo_->Loading(i)) {
                // Pressing Play again during the same load keeps the one order and writes no
                // second trace line.
                if (!std::exchange(jeuGarde_[n], true))
                    trace(QStringLiteral("Video player %1: Play kept until its video is loaded")
                              .arg(lettre(i)));
                return;
            }
            const int32_t r = Amp3djVideo_->VideoPlayerPlay(i);
            // Codes -22 and -20 are passed over without a message, here as in Pause and Stop.
            if (r < 0 && r != -22 && r != -20)
                Lib_DirectX::AfficherErreurVODeveve(r, i, i, QStringLiteral("VideoPlayer.Play"), err.Tag(),
                                                    true);
        });
    } else {
        // Play raised: this branch only unlocks the controls and restores the idle colours. The
        // player itself is stopped by SftButtonStop_Click, which comes through here.
        err.Pas(30, [&] {
            SftButtonEject[n]->setEnabled(true);
            PushButtonMenu[n]->setEnabled(true);
            Aspect(i, false);
        });
    }
}

void Frm_MainVideo::SftButtonPause_Click(int16_t i)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:SftButtonPause_Click"));
    err.Pas(10, [&] {
        // The state after the click is the order: down pauses, up resumes. SftButtonPlay_MouseDown
        // turns the button itself before calling.
        const bool pause = SftButtonPause[static_cast<size_t>(i)]->isChecked();
        const int32_t r = pause ? Amp3djVideo_->VideoPlayerPause(i) : Amp3djVideo_->VideoPlayerResume(i);
        if (r < 0 && r != -22 && r != -20)
            Lib_DirectX::AfficherErreurVODeveve(
                r, i, i, pause ? QStringLiteral("VideoPlayer.Pause") : QStringLiteral("VideoPlayer.Resume"),
                err.Tag(), true);
    });
}

void Frm_MainVideo::SftButtonStop_Click(int16_t i)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:SftButtonStop_Click"));
    const auto n = static_cast<size_t>(i);
    // Comes before the test of the Play button, so a Stop during a load withdraws the waiting Play
    // in every case.
    RetirerJeuGarde(i, QStringLiteral("Stop"));
    // Nothing is playing or waiting: only the Stop button is raised again, and the player is not
    // called. The unload and the eject rely on this to call Stop freely.
    if (!SftButtonPlay[n]->isChecked()) {
        SftButtonStop[n]->setChecked(false);
        return;
    }
    err.Pas(10, [&] {
        const int32_t r = Amp3djVideo_->VideoPlayerStop(i);
        if (r >= 0)
            SftButtonEject[n]->setEnabled(true);
        else if (r != -22 && r != -20)
            Lib_DirectX::AfficherErreurVODeveve(r, i, i, QStringLiteral("VideoPlayer.Stop"), err.Tag(), true);
    });
    err.Pas(20, [&] {
        // The button is raised first so that the handler takes its idle branch.
        SftButtonPlay[n]->setChecked(false);
        SftButtonPlay_Click(i);
    });
    err.Pas(30, [&] { SftButtonPause[n]->setChecked(false); });
    err.Pas(40, [&] {
        // The level slider does not outlast the run: the button is raised and its handler hides
        // the slider.
        if (SftButtonLevel[n]->isChecked()) {
            SftButtonLevel[n]->setChecked(false);
            SftButtonLevel_Click(i);
        }
    });
    err.Pas(50, [&] {
        SftButtonEject[n]->setChecked(false);
        SftButtonStop[n]->setChecked(false);
    });
    // Redraws the curve from the beginning, which removes the strip the timer painted as the video
    // advanced.
    err.Pas(60, [&] { AfficherSpectre(i); });
}

void Frm_MainVideo::SftButtonEject_Click(int16_t i)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:SftButtonEject_Click"));
    const auto n = static_cast<size_t>(i);
    // Callers other than the button must check it before the call, or nothing is ejected.
    if (!SftButtonEject[n]->isChecked())
        return;
    err.Pas(10, [&] { statut(i)->setCaption(QStringLiteral("0")); });
    err.Pas(20, [&] {
        SftButtonStop[n]->setChecked(false);
        SftButtonStop_Click(i);
    });
    // The video leaves the player (its path stays for the bank file): neither a crossfade nor the
    // position timer can bring an ejected video back on air.
    err.Pas(25, [&] {
        // A load under way is dropped with the video, and so is the bank's load still to come.
        const bool chargeait = Amp3djVideo_->Loading(i);
        Amp3djVideo_->VideoPlayerClose(i);
        std::erase(banqueEnsuite_, i);
        if (chargeait)
            trace(QStringLiteral("Video player %1: load dropped by an eject").arg(lettre(i)));
        // The bank was waiting for this player's load, which has just been dropped: it goes on to
        // its next one.
        if (joueurBanque_ == i)
            ChargerSuiteBanque();
    });
    err.Pas(30, [&] {
        SftButtonStop[n]->setEnabled(false);
        for (QToolButton* b : {SftButtonPlay[n], SftButtonPause[n], SftButtonLink[n]}) {
            b->setChecked(false);
            b->setEnabled(false);
        }
    });
    err.Pas(40, [&] {
        // Stop closes the slider only when Play was down, so a slider opened on a stopped video is
        // closed here.
        if (SftButtonLevel[n]->isChecked()) {
            SftButtonLevel[n]->setChecked(false);
            SftButtonLevel_Click(i);
        }
        SftButtonLevel[n]->setEnabled(false);
    });
    err.Pas(50, [&] {
        SftButtonEject[n]->setChecked(false);
        SftButtonEject[n]->setEnabled(false);
    });
    err.Pas(60, [&] {
        LabelCartoucheArtiste[n]->clear();
        // Fitting an empty label restores its default size for the next video.
        AjusterPoliceLabel(LabelCartoucheArtiste[n], MyFrameCartoucheVideo[n], false);
        LabelCartoucheTitre[n]->clear();
        AjusterPoliceLabel(LabelCartoucheTitre[n], MyFrameCartoucheVideo[n], true);
        LabelCartoucheChrono[n]->setText(QStringLiteral("00:00"));
    });
    // Must follow the stop of step 20, which shows the curve again when a video was playing. The
    // end of the next load brings these controls back.
    err.Pas(70, [&] {
        LabelCartoucheArtiste[n]->hide();
        LabelCartoucheTitre[n]->hide();
        LabelCartoucheChrono[n]->hide();
        PictureBMPCartouche[n]->hide();
    });
}

void Frm_MainVideo::SftButtonLevel_Click(int16_t i)
{
    const auto n = static_cast<size_t>(i);
    // Also called from Stop and Eject, after they have raised the button, to hide the slider.
    SliderLevel[n]->setVisible(SftButtonLevel[n]->isChecked());
}

void Frm_MainVideo::SliderLevel_Scroll(int16_t i)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:SliderLevel_Scroll"));
    err.Pas(10, [&] {
        // A slider at 30 gives a volume of 70, shown in the tooltip. Values set by the crossfade
        // come through here too, whenever they change the slider.
        const int v = SliderLevel[static_cast<size_t>(i)]->value();
        SliderLevel[static_cast<size_t>(i)]->setToolTip(QString::number(100 - v));
        Amp3djVideo_->StreamVolumeSet(i, static_cast<float>(100 - v), 0);
    });
}

// Hides both windows like the operator's close: nothing is unloaded, and a video being played goes
// on.
void Frm_MainVideo::MnuFermer_Click()
{
    hide();
    if (g_ecran)
        g_ecran->hide();
}

// ---- Position timer -------------------------------------------------------------------------------

void Frm_MainVideo::TimerPosition_Timer()
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:TimerPosition_Timer"));
    for (int16_t i = 0; i < 2; ++i) {
        err.Pas(10 + i, [&] {
            const auto n = static_cast<size_t>(i);
            // The player's own status is the truth and the caption follows it. A status not
            // handled below leaves the caption and the chrono as they were.
            const int32_t s = Amp3djVideo_->GetPlayerStatus(i);
            StateLabel* etat = statut(i);
            if (s == Amp3djVideo::NoVideo) {
                etat->setCaption(QStringLiteral("0"));
            } else if (s == Amp3djVideo::Playing) {
                etat->setCaption(QStringLiteral("3"));
                const int32_t p = Amp3djVideo_->VideoPlayerPositionGet(i);
                // Time left: at 50400 ms of 200000 there remain 149.6 s, rounded to 150 and shown
                // as "2:30". An unknown duration shows "00:00".
                AfficherChrono(i, DureeVideo[n] > 0 ? arrondi((DureeVideo[n] - p) / 1000.0) : -1);
                SftButtonPause[n]->setChecked(false);
                // Also keeps the division below away from a zero duration.
                if (DureeVideo[n] >= 1 && p >= 1) {
                    PictureBox* bmp = PictureBMPCartouche[n];
                    // With a ScaleWidth of 200, a video of 200000 ms at 50000 ms gives x = 50.
                    const int32_t x = arrondi(static_cast<double>(bmp->ScaleWidth()) / DureeVideo[n] * p);
                    // Only the new strip is painted: after x = 50 the next one starts at 51. A
                    // position that goes back paints nothing and erases nothing.
                    if (x > ProgressPixelVideo[n]) {
                        bmp->LigneBoite(ProgressPixelVideo[n], 0, x, bmp->ScaleHeight(), couleurFond(17));
                        ProgressPixelVideo[n] = x + 1;
                    }
                }
            } else if (s == Amp3djVideo::Stopped) {
                // Only a video marked as playing returns to loaded; an ejected player keeps its
                // "0".
                if (etat->Caption() == QStringLiteral("3"))
                    etat->setCaption(QStringLiteral("1"));
            }
        });
    }
}

// ---- Crossfade --------------------------------------------------------------------------------------

void Frm_MainVideo::SliderMixage_Scroll(int16_t k)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:SliderMixage_Scroll"));
    const int16_t a = k;
    const auto b = static_cast<int16_t>(1 - k);
    const auto na = static_cast<size_t>(a);
    const auto nb = static_cast<size_t>(b);
    // Each slider has its own guard. Moving one sets the other, whose handler then runs inside
    // this one; the guards stop that from coming back here without end.
    if (MixageEnCours[na])
        return;
    MixageEnCours[na] = true;
    err.Pas(10, [&] {
        // Under CommandMixage_Click's flag, the levels and the transparency are applied without
        // starting any player.
        if (MixageDepuisCommande)
            return;
        for (const int16_t j : {a, b}) {
            // A crossfade needs both videos running, so a player whose Play is up is started
            // through its button; one already down is not touched.
            if (!SftButtonPlay[static_cast<size_t>(j)]->isChecked()) {
                SftButtonPlay[static_cast<size_t>(j)]->setChecked(true);
                SftButtonPlay_Click(j);
            }
        }
    });
    const int32_t id = PbLVideoMixerUniqueId;
    err.Pas(20, [&] { Amp3djVideo_->VideoMixerTransparencySet(id, a, SliderMixage[na]->value()); });
    // Sets level slider j to the value of its crossfade slider and sends the volume. Sending it
    // here matters when the level slider already has that value, since Qt then emits no change and
    // SliderLevel_Scroll does not run.
    const auto niveau = [&](int16_t j) {
        const auto nj = static_cast<size_t>(j);
        SliderLevel[nj]->setValue(SliderMixage[nj]->value());
        SliderLevel[nj]->setToolTip(QString::number(100 - SliderLevel[nj]->value()));
        Amp3djVideo_->StreamVolumeSet(j, static_cast<float>(100 - SliderLevel[nj]->value()), 0);
    };
    err.Pas(30, [&] { niveau(a); });
    err.Pas(40, [&] {
        if (MixageEnCours[nb])
            return;
        // Slider A moved to 30 gives A a volume of 70 and sets the mirror to 70. That runs this
        // handler for B, which sets its own transparency and a volume of 30, then stops at the
        // guard of A.
        SliderMixage[nb]->setValue(100 - SliderMixage[na]->value());
        niveau(b);
    });
    err.Pas(50, [&] {
        // The player past the middle goes behind the other. At exactly 50 neither qualifies and
        // the order stays as it was.
        if (SliderMixage[na]->value() > 50)
            Amp3djVideo_->VideoMixerZOrderSet(id, a, 0);
    });
    MixageEnCours[na] = false;
}

void Frm_MainVideo::CommandMixage_Click(int16_t j)
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:CommandMixage_Click"));
    err.Pas(10, [&] {
        // The first button brings A to full level, the second B.
        SliderMixage[0]->setValue(j == 0 ? SliderMixage[0]->minimum() : SliderMixage[0]->maximum());
    });
    err.Pas(20, [&] {
        MixageDepuisCommande = true;
        // setValue emits nothing when the slider is already at that end, so the handler is run
        // once more directly; the levels are then right even if a level slider had been moved by
        // hand.
        SliderMixage_Scroll(0);
        MixageDepuisCommande = false;
    });
}

void Frm_MainVideo::MnuKeepProportions_Click()
{
    GestionErreur err(QStringLiteral("Frm_MainVideo:MnuKeepProportions_Click"));
    err.Pas(10, [&] {
        // Turns the mark itself, so a caller must hand it over unturned, as the menu's connection
        // does.
        MnuKeepProportions->setChecked(!MnuKeepProportions->isChecked());
        const bool garder = MnuKeepProportions->isChecked();
        const int32_t id = PbLVideoMixerUniqueId;
        // Both players get the new rule before either rectangle is changed. With the mark, each
        // rectangle is reset; without it, each is fixed at 0, 0, 100, 100, as at the end of a
        // load.
        for (int16_t p = 0; p < 2; ++p)
            Amp3djVideo_->VideoPlayerKeepProportions(p, garder ? 1 : 0);
        for (int16_t p = 0; p < 2; ++p) {
            if (garder)
                Amp3djVideo_->VideoMixerOutputRectReset(id, p);
            else
                Amp3djVideo_->VideoMixerOutputRectSet(id, p, 0, 0, 100, 100);
        }
    });
}
