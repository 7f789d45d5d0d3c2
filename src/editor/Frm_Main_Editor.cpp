/*
 * Builds the sound editor's window in code and provides the services its other procedures lean on:
 * component set-up, menu lock, display reset, progress bar and a controlled unload. The first call
 * to instance() runs the constructor, which makes the widgets, the menus and the sound-editor
 * component, and then Form_Load. InitGeneral needs that construction finished, since it reads the
 * controls and dereferences ActiveSoundEditor1. User actions arrive as Qt signals and go on to
 * BtnEcouteClick, Lib_Marqueurs or the component, while the component's signals are routed to the
 * ActiveSoundEditor1_ handlers. Unloading goes through Decharger, which destroys the window at
 * once or leaves a request that AttenteUnPas notices between two polling steps.
 */
#include "editor/Frm_Main_Editor.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "carts/MurCartouches.h"
#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "common/WinColor.h"
#include "editor/DispositionEditeur.h"
#include "editor/Editeur_Interne.h"
#include "editor/FrmEditorSetup.h"
#include "editor/Lib_Marqueurs.h"
#include "engine/Lib_DirectX.h"

// Process-wide state, false at start. These are plain bools with no locking, and nested event
// processing, as in AttenteUnPas, can change them in the middle of a procedure; a value read
// before such a call must be read again after it.
bool PbBFrmMainEditorOuverte = false;
bool PbBEditeurChargementEnCours = false;
bool PbBEditeurAnalyseEnCours = false;
bool PbBEditeurConversionEnCours = false;
bool PbBEditeurJonctionEnCours = false;
bool PbBEditeurUploadEnCours = false;
bool PbBEditeurEditionEnCours = false;
bool PbBEditeurExportEnCours = false;
bool PbBEditeurCoupeEnCours = false;
bool PbBEditeurUndoEnCours = false;
bool PbBEditeurLectureEnCours = false;
bool PbBEditeurPause = false;
bool PbBEditeurDialogueOuvert = false;

namespace editeur_interne {

// Reports a component result code: 0 means success and shows nothing, any other value goes to the
// error display with the operation's name and the calling procedure's tag. It returns nothing, so
// the caller carries on; a step that must stop on failure has to test the code itself, as
// InitGeneral does.
void Signaler(int32_t code, const QString& sOperation, const QString& sTag)
{
    if (code != 0)
        Lib_DirectX::AfficherErreurVODeveve(code, -1, -1, sOperation, sTag, true);
}

// Only informs the user. The caller must still return by itself, as ListeMarqueurs_Click does.
void MessageEditionEnCours(const QString& sTitre)
{
    Vb::MsgBox(QStringLiteral("Edition en cours, veuillez patienter"),
               Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, sTitre);
}

}  // namespace editeur_interne

using editeur_interne::Signaler;

namespace {

// Set by instance() and cleared by Detruire, or by the destructor if the window is deleted another
// way. Null means that the next call to instance() builds a new window.
Frm_Main_Editor* gInstance = nullptr;

// Gives the error reports their origin, for example "Frm_Main_Editor:InitGeneral". The argument is
// read as Latin-1, so keep procedure names in ASCII.
QString Tag(const char* procedure)
{
    return QStringLiteral("Frm_Main_Editor:") + QLatin1String(procedure);
}

// Design layout, in pixels of the 1186 x 524 client area.
constexpr int kLargeur = 1186;
constexpr int kHauteur = 524;

}  // namespace

// Turns an edit command number into its name for messages. Numbers 0 to 21 are valid: 2 gives
// "InsertSilence", 14 gives "RemoveSilence". Anything else, such as -1 or 22, gives the "Unknow
// command: " text with the number, so the caller gets a printable string in either case.
QString LibellesCommandesEdition(int32_t nCommande)
{
    // The position in the table is the command number, so an entry inserted in the middle
    // renumbers the ones after it. A new entry at the end also needs the array size and the upper
    // bound of the test below raised.
    static const char* const kLibelles[22] = {"ReduceToRange",
                                              "DeleteRange",
                                              "InsertSilence",
                                              "Effects.VolumeFlatApply",
                                              "Effects.VolumeSlidingApply",
                                              "Effects.VolumeAutomationApply",
                                              "Effects.DirectXApply",
                                              "Effects.EqualizerApply",
                                              "Effects.CustomDspApply",
                                              "Effects.VstApply",
                                              "Effects.TempoApply",
                                              "Effects.PlaybackRateApply",
                                              "Effects.PitchApply",
                                              "Effects.ReverseApply",
                                              "RemoveSilence",
                                              "Effects.FilterApply",
                                              "Effects.DeNoiseFilterApply",
                                              "Effects.DeClickFilterApply",
                                              "Effects.NormalizationSimpleApply",
                                              "Effects.NormalizationAdvancedApply",
                                              "Effects.DcOffsetRemovalApply",
                                              "Effects.VocalRemovalApply"};
    if (nCommande < 0 || nCommande > 21)
        return QStringLiteral("Unknow command: ") + QString::number(nCommande);
    return QLatin1String(kLibelles[nCommande]);
}

// ---- The strip's picture box ---------------------------------------------------------------------

PictureBoxDefilement::PictureBoxDefilement(QWidget* parent) : QWidget(parent)
{
    // Tells Qt not to erase the background before a paint, which avoids flicker while the strip
    // scrolls. In return paintEvent has to cover the whole widget, which it does because
    // resizeEvent keeps the image at the widget's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A 1 x 1 image stands in until the first resize event, so there is a valid image to paint on
    // from the start.
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::black);
}

// Wipes the picture to black and asks for a repaint. Whatever had been drawn is lost, and update()
// only schedules the paint, so drawing done on the image before control returns to the event loop
// appears in the same paint.
void PictureBoxDefilement::Refresh()
{
    image_.fill(Qt::black);
    update();
}

void PictureBoxDefilement::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void PictureBoxDefilement::resizeEvent(QResizeEvent*)
{
    // The old picture is dropped, not scaled, so the strip must be redrawn after a resize. A
    // QImage with a zero side is null and cannot be painted on, hence the minimum of 1; the fill
    // is needed because a new QImage's pixels are uninitialised.
    image_ = QImage(qMax(1, width()), qMax(1, height()), QImage::Format_RGB32);
    image_.fill(Qt::black);
}

// ---- Loading and unloading -----------------------------------------------------------------------

Frm_Main_Editor* Frm_Main_Editor::instance()
{
    if (gInstance == nullptr) {
        // Owned by the main window: a modeless window that stays above it.
        gInstance = new Frm_Main_Editor(MurCartouches::instance()->Fenetre());
        // Runs after gInstance is set, so code reached from Form_Load that calls instance() gets
        // this same window instead of building a second one. The constructor has no such cover:
        // nothing it calls may go through instance().
        gInstance->Form_Load();
    }
    return gInstance;
}

// Lets a caller test for the window without creating it, which instance() would do.
bool Frm_Main_Editor::existe()
{
    return gInstance != nullptr;
}

// Asks for the window to go away. With no window nothing happens; with a wait in progress
// (PvIAttentesEnCours above 0) only the request is recorded, because the waiting procedure is
// still on the call stack and will use this object when it resumes; otherwise the window is
// destroyed now.
void Frm_Main_Editor::Decharger()
{
    if (gInstance == nullptr)
        return;
    if (gInstance->PvIAttentesEnCours > 0) {
        // The wait sees the request, ends, and the unload follows.
        gInstance->PvBDechargementDemande = true;
        return;
    }
    gInstance->Detruire();
}

void Frm_Main_Editor::Detruire()
{
    // Makes a second call harmless: once gInstance has been cleared or points to a newer window,
    // this one has already been unloaded.
    if (gInstance != this)
        return;
    // Runs while gInstance still points here, so unload code that calls instance() reaches this
    // window. Clearing the pointer first would make such a call build a new one.
    Form_Unload();
    gInstance = nullptr;
    hide();
    // The deletion waits for the event loop, because this can be reached from one of the window's
    // own handlers, and deleting at once would destroy the object under the running code.
    deleteLater();
}

// One step of a polling wait: true means test the awaited condition again, false means give up.
// The caller loops on it and must leave its procedure quickly on false, since the application or
// this window is closing.
bool Frm_Main_Editor::AttenteUnPas()
{
    auto abandon = [this] {
        return PbBQuitterApplication || MurCartouches::QuitterEnCours() || PvBDechargementDemande;
    };
    if (abandon())
        return false;
    // Handles pending events for up to 20 ms. Any handler can run here, including a click or a
    // call to Decharger, so the caller cannot assume that the editor's state is what it was before
    // the step.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Tested again because the quit or unload request may have come from the events just handled;
    // without this the wait would run one more round on a closing window.
    if (abandon())
        return false;
    // processEvents returns at once when nothing is pending, so this short sleep keeps the wait
    // from taking a whole processor core.
    QThread::msleep(5);
    return true;
}

// Qt::Window makes this a top-level window even though it has a parent. The parent still owns it
// and deletes it with itself.
Frm_Main_Editor::Frm_Main_Editor(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Frm_Main_Editor"));
    setWindowTitle(QStringLiteral("Editeur"));
    ConstruireControles();
    ConstruireMenus();
    ConnecterComposant();
    ConstruireCommandes();
    setMinimumSize(DispositionEditeur::kLargeurMinimum, DispositionEditeur::kHauteurMinimum);
    resize(kLargeur, kHauteur);
    // Qt holds back the resize event of a window that is not yet shown, so the layout is called
    // directly here, once the controls exist and the size is set.
    DisposerControles();
}

Frm_Main_Editor::~Frm_Main_Editor()
{
    // Covers a deletion by the parent that did not pass through Detruire. The comparison matters
    // after a Detruire: if instance() has already built a new window before the deferred deletion
    // runs, gInstance belongs to the new one and must stay.
    if (gInstance == this)
        gInstance = nullptr;
}

// ---- Controls --------------------------------------------------------------------------------------

void Frm_Main_Editor::ConstruireControles()
{
    auto image = [this](const QString& nom, QStyle::StandardPixmap icone) {
        auto* b = new QToolButton(this);
        b->setObjectName(nom);
        b->setIcon(style()->standardIcon(icone));
        b->setAutoRaise(true);
        // LockEdition keeps its mark in this property. Empty means that the lock did not switch
        // the button off.
        b->setProperty("Tag", QString());
        b->setFixedSize(28, 28);
        return b;
    };
    // The index ties together an image's icon, the number passed to ImageMenu_Click and its
    // tooltip in InitGeneral. Moving an icon means moving the other two: index 2, for example, has
    // the save icon and the "Exporter le son..." tooltip.
    const QStyle::StandardPixmap iconesMenu[12] = {QStyle::SP_FileIcon,
                                                   QStyle::SP_DialogOpenButton,
                                                   QStyle::SP_DialogSaveButton,
                                                   QStyle::SP_FileDialogContentsView,
                                                   QStyle::SP_DialogDiscardButton,
                                                   QStyle::SP_DialogApplyButton,
                                                   QStyle::SP_ArrowBack,
                                                   QStyle::SP_ArrowForward,
                                                   QStyle::SP_ArrowUp,
                                                   QStyle::SP_ArrowDown,
                                                   QStyle::SP_FileDialogDetailedView,
                                                   QStyle::SP_DriveFDIcon};
    for (int i = 0; i < 12; ++i) {
        ImageMenu[static_cast<size_t>(i)] = image(QStringLiteral("ImageMenu_%1").arg(i), iconesMenu[i]);
        connect(ImageMenu[static_cast<size_t>(i)], &QToolButton::clicked, this,
                [this, i] { ImageMenu_Click(static_cast<int16_t>(i)); });
    }
    const QStyle::StandardPixmap iconesOperation[6] = {
        QStyle::SP_MediaVolume,      QStyle::SP_MediaVolumeMuted,  QStyle::SP_MediaSeekBackward,
        QStyle::SP_MediaSkipForward, QStyle::SP_MediaSkipBackward, QStyle::SP_BrowserReload};
    for (int i = 0; i < 6; ++i)
        ImageOperation[static_cast<size_t>(i)] =
            image(QStringLiteral("ImageOperation_%1").arg(i), iconesOperation[i]);

    TexteLngSilence = new QLineEdit(QStringLiteral("1000"), this);
    TexteLngSilence->setObjectName(QStringLiteral("TexteLngSilence"));
    ComboTrim = new QComboBox(this);
    ComboTrim->setObjectName(QStringLiteral("ComboTrim"));
    // The order counts: InitGeneral selects index 2, "Deux", as the default.
    ComboTrim->addItems({QStringLiteral("Début"), QStringLiteral("Fin"), QStringLiteral("Deux")});
    TexteTargetDuration = new QLineEdit(this);
    TexteTargetDuration->setObjectName(QStringLiteral("TexteTargetDuration"));

    PicturePointeursZodidBar = new QWidget(this);
    PicturePointeursZodidBar->setObjectName(QStringLiteral("PicturePointeursZodidBar"));
    // Transport button numbers: 0 play, 1 play selection, 2 pause, 3 stop. MnuEcoute_Click
    // translates the menu's different order into these.
    const QStyle::StandardPixmap iconesMagneto[4] = {QStyle::SP_MediaPlay, QStyle::SP_MediaSeekForward,
                                                     QStyle::SP_MediaPause, QStyle::SP_MediaStop};
    const char* const bulles[4] = {"Play", "Play sélection", "Pause", "Stop"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(PicturePointeursZodidBar);
        b->setObjectName(QStringLiteral("SftButtonMagneto_%1").arg(i));
        b->setCheckable(true);
        b->setIcon(style()->standardIcon(iconesMagneto[i]));
        // The text holds an accented letter in UTF-8; a Latin-1 conversion would show it as two
        // wrong characters.
        b->setToolTip(QString::fromUtf8(bulles[i]));
        b->setFixedSize(36, 30);
        // A user click flips the down state, then runs the handler; a state set from code runs nothing.
        connect(b, &QToolButton::clicked, this,
                [this, i](bool) { SftButtonMagneto_Click(static_cast<int16_t>(i)); });
        SftButtonMagneto[static_cast<size_t>(i)] = b;
    }

    for (int i = 0; i < 4; ++i) {
        static const char* const legendes[4] = {"Start Next", "Fade Out", "Loop", "Hook"};
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("PushButtonMenu_%1").arg(i));
        b->setText(QLatin1String(legendes[i]));
        // Splits the button in two: the main part sends a click, the arrow opens the attached
        // menu.
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setFixedSize(96, 26);
        PushButtonMenu[static_cast<size_t>(i)] = b;
        auto* l = new QFrame(this);
        l->setObjectName(QStringLiteral("Line_%1").arg(i));
        l->setFrameShape(QFrame::VLine);
        l->setFixedSize(3, 26);
        Line[static_cast<size_t>(i)] = l;
    }

    // Never seen in its own right here: it stays hidden, and InitGeneral reads its geometry as the
    // rectangle in which the waveform analyzer is created.
    PictureTravailSpectre = new QWidget(this);
    PictureTravailSpectre->setObjectName(QStringLiteral("PictureTravailSpectre"));
    PictureTravailSpectre->hide();

    // 0 is the track and 1 the bar drawn over it; of two overlapping siblings Qt puts the one
    // created later on top, so the order of creation matters. The automatic background fill is
    // what makes the palette colours set in InitGeneral visible.
    for (int i = 0; i < 2; ++i) {
        auto* s = new QFrame(this);
        s->setObjectName(QStringLiteral("ShapeProgression_%1").arg(i));
        s->setAutoFillBackground(true);
        ShapeProgression[static_cast<size_t>(i)] = s;
    }
    ShapeProgression[1]->hide();

    PictureWaveformScroll = new PictureBoxDefilement(this);
    PictureWaveformScroll->setObjectName(QStringLiteral("PictureWaveformScroll"));

    Slider1 = new QSlider(Qt::Vertical, this);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    // The slider holds the vertical zoom upside down; InitGeneral gives the conversion.
    Slider1->setRange(50, 500);

    QFont grand(QStringLiteral("Liberation Sans"), 24);
    LabelDuration = new QLabel(QStringLiteral("000:00.00"), this);
    LabelDuration->setObjectName(QStringLiteral("LabelDuration"));
    LabelDuration->setFont(grand);
    LabelDuration->setToolTip(QStringLiteral("Durée du fichier son"));
    LabelPosition = new QLabel(QStringLiteral("000:00.00"), this);
    LabelPosition->setObjectName(QStringLiteral("LabelPosition"));
    LabelPosition->setFont(grand);
    LabelPosition->setToolTip(QStringLiteral("Position de la tête de lecture"));

    MyFramePositions = new QGroupBox(QStringLiteral("Positions"), this);
    MyFramePositions->setObjectName(QStringLiteral("MyFramePositions"));
    auto lecture = [this](const char* nom) {
        auto* l = new QLabel(QStringLiteral("00:00:00.000"), MyFramePositions);
        l->setObjectName(QLatin1String(nom));
        return l;
    };
    LabelSelectionBegin = lecture("LabelSelectionBegin");
    LabelSelectionEnd = lecture("LabelSelectionEnd");
    LabelSelectionDuration = lecture("LabelSelectionDuration");
    LabelRangeBegin = lecture("LabelRangeBegin");
    LabelRangeEnd = lecture("LabelRangeEnd");
    LabelRangeDuration = lecture("LabelRangeDuration");
    // Hidden, but its labels exist, so RAZAffichage can write to them whether or not the frame is
    // shown.
    MyFramePositions->hide();

    MyFrameMarqueurs = new QGroupBox(QStringLiteral("Marqueurs"), this);
    MyFrameMarqueurs->setObjectName(QStringLiteral("MyFrameMarqueurs"));
    for (int i = 0; i < 2; ++i) {
        auto* l = new QListWidget(MyFrameMarqueurs);
        l->setObjectName(QStringLiteral("ListeMarqueurs_%1").arg(i));
        // Narrow, as the frame's caption: a row's two times fit the frame's width (sized at the layout).
        l->setFont(QFont(QStringLiteral("Liberation Sans Narrow"), 9));
        ListeMarqueurs[static_cast<size_t>(i)] = l;
        // itemClicked comes from a mouse click only, so changing the current row from code does
        // not move the waveform selection.
        connect(l, &QListWidget::itemClicked, this,
                [this, i] { ListeMarqueurs_Click(static_cast<int16_t>(i)); });
    }
    // The two lists run in parallel: row n of the hidden list holds the data text of the marker
    // displayed in row n of list 0. Rows must be added, removed and sorted in both, or a click
    // selects the wrong range.
    ListeMarqueurs[1]->hide();
    auto* cadre = new QVBoxLayout(MyFrameMarqueurs);
    cadre->setContentsMargins(4, 4, 4, 4);
    cadre->addWidget(ListeMarqueurs[0]);

    StatusBarMain = new QWidget(this);
    StatusBarMain->setObjectName(QStringLiteral("StatusBarMain"));
    auto* barre = new QHBoxLayout(StatusBarMain);
    barre->setContentsMargins(2, 1, 2, 1);
    barre->setSpacing(2);
    // Indexed by panel number, so entry 0 is unused. A width of 0 means no fixed width and a
    // stretch of 1: panel 1 takes what the others leave, while panels 2 to 5 keep 260, 110, 170
    // and 24 pixels.
    const int largeurs[6] = {0, 0, 260, 110, 170, 24};
    for (int i = 1; i <= 5; ++i) {
        auto* p = new QLabel(StatusBarMain);
        p->setObjectName(QStringLiteral("StatusBarMain_Panel%1").arg(i));
        p->setFrameShape(QFrame::StyledPanel);
        p->setFrameShadow(QFrame::Sunken);
        if (largeurs[i] > 0)
            p->setFixedWidth(largeurs[i]);
        barre->addWidget(p, largeurs[i] > 0 ? 0 : 1);
        StatusBarPanels[static_cast<size_t>(i)] = p;
    }
    // Must come after the loop, because SetPanel uses the label pointer without a null test.
    SetPanel(4, QStringLiteral("Repos"));

    // The timers only get their intervals here and do not run until something starts them.
    // TimerHighRes ticks every 50 ms, the others every 100 ms.
    TimerHighRes = new QTimer(this);
    TimerHighRes->setInterval(50);
    connect(TimerHighRes, &QTimer::timeout, this, &Frm_Main_Editor::TimerHighRes_Timer);
    TimerPlaybackPos = new QTimer(this);
    TimerPlaybackPos->setInterval(100);
    connect(TimerPlaybackPos, &QTimer::timeout, this, &Frm_Main_Editor::TimerPlaybackPos_Timer);
    TimerMenuEnabler = new QTimer(this);
    TimerMenuEnabler->setInterval(100);
    TimerReload = new QTimer(this);
    TimerReload->setInterval(100);
    connect(TimerReload, &QTimer::timeout, this, &Frm_Main_Editor::TimerReload_Timer);
}

void Frm_Main_Editor::ConstruireMenus()
{
    BarreMenus = new QMenuBar(this);
    BarreMenus->setObjectName(QStringLiteral("BarreMenus"));
    auto menu = [this](const char* nom, const QString& legende) {
        QMenu* m = BarreMenus->addMenu(legende);
        m->setObjectName(QLatin1String(nom));
        return m;
    };
    // Adds one menu item. Without a shortcut, the default empty key sequence leaves the action
    // attached to the menu alone.
    auto article = [this](QMenu* m, const QString& legende, const QKeySequence& raccourci = {}) {
        QAction* a = m->addAction(legende);
        if (!raccourci.isEmpty()) {
            a->setShortcut(raccourci);
            a->setShortcutContext(Qt::WindowShortcut);
            // Attaches the action to the window as well as to the menu, so its key is matched
            // against the editor window itself.
            addAction(a);
        }
        return a;
    };
    mnuFile = menu("mnuFile", QStringLiteral("&Fichier"));
    mnuEdit = menu("mnuEdit", QStringLiteral("&Edition"));
    MnuEcouteMain = menu("MnuEcouteMain", QStringLiteral("E&coute"));
    mnuZodid = menu("mnuZodid", QStringLiteral("&Zodid"));
    mnuEffects = menu("mnuEffects", QStringLiteral("Effet&s"));
    mnuZoom = menu("mnuZoom", QStringLiteral("&Zoom"));
    MnuMarqueurs = menu("MnuMarqueurs", QStringLiteral("&Marqueurs"));

    MnuFileImport[0] = article(mnuFile, QStringLiteral("Importer le son d'un fichier..."),
                               QKeySequence(Qt::CTRL | Qt::Key_F));
    MnuFileImport[1] = article(mnuFile, QStringLiteral("Importer le son du Recorder"), QKeySequence(Qt::CTRL | Qt::Key_R));
    MnuFileImport[2] = article(mnuFile, QStringLiteral("Importer le son du Mixage"), QKeySequence(Qt::CTRL | Qt::Key_M));
    mnuFileExport[0] = article(mnuFile, QStringLiteral("Exporter le son..."), QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuFileExport[1] = article(mnuFile, QStringLiteral("Exporter la sélection..."));
    mnuZodidWaveformOptions =
        article(mnuFile, QStringLiteral("Options..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileExit = article(mnuFile, QStringLiteral("Quitter"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    mnuEditUndo = article(mnuEdit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEditCut = article(mnuEdit, QStringLiteral("Couper"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEditCopy = article(mnuEdit, QStringLiteral("Copier"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditPaste = article(mnuEdit, QStringLiteral("Coller"), QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuEditPasteInsert = article(mnuEdit, QStringLiteral("Coller en mode insertion"), QKeySequence(Qt::CTRL | Qt::Key_I));
    mnuEditPasteMix = article(mnuEdit, QStringLiteral("Coller en mode mixe"));
    mnuEditDeleteSel = article(mnuEdit, QStringLiteral("Détruire la sélection"), QKeySequence(Qt::Key_Delete));
    mnuEditReduceToSel = article(mnuEdit, QStringLiteral("Réduire à la sélection"), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    mnuEditSelectAll = article(mnuEdit, QStringLiteral("Tout sélectionner"), QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuEditRemoveSel = article(mnuEdit, QStringLiteral("Supprimer la sélection"), QKeySequence(Qt::CTRL | Qt::Key_U));

    // The menu's order is Stop, Play, Play sélection, Pause, which is not that of the transport
    // buttons. The index sent to MnuEcoute_Click is the menu's own.
    const char* const ecoute[4] = {"Stop", "Play", "Play sélection", "Pause"};
    const Qt::Key touches[4] = {Qt::Key_F4, Qt::Key_F5, Qt::Key_F9, Qt::Key_F11};
    for (int i = 0; i < 4; ++i) {
        MnuEcoute[static_cast<size_t>(i)] =
            article(MnuEcouteMain, QString::fromUtf8(ecoute[i]), QKeySequence(touches[i]));
        connect(MnuEcoute[static_cast<size_t>(i)], &QAction::triggered, this,
                [this, i] { MnuEcoute_Click(static_cast<int16_t>(i)); });
    }

    mnuZodidInsertSilence = article(mnuZodid, QStringLiteral("Insérer un silence..."), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    mnuZodidRemoveSilence = article(mnuZodid, QStringLiteral("Retirer les silences..."), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    mnuZodidAppendSound = article(mnuZodid, QStringLiteral("Ajouter un fichier..."));
    mnuZodidApplyBackground = article(mnuZodid, QStringLiteral("Appliquer un fichier en fond sonore..."));
    mnuZodidInsertSound = article(mnuZodid, QStringLiteral("Insérer un fichier..."));
    mnuZodidMixSound = article(mnuZodid, QStringLiteral("Mixer un fichier..."));
    mnuZodidOverwriteSound = article(mnuZodid, QStringLiteral("Ecraser avec un fichier..."));

    // This submenu and the VST one are created without entries at this point.
    mnuEffectsCustomDSPs = mnuEffects->addMenu(QStringLiteral("DSPs"));
    mnuEffectsCustomDSPs->setObjectName(QStringLiteral("mnuEffectsCustomDSPs"));
    mnuEffectsVST = mnuEffects->addMenu(QStringLiteral("VST"));
    mnuEffectsVST->setObjectName(QStringLiteral("mnuEffectsVST"));

    mnuZoomToSelection = article(mnuZoom, QStringLiteral("Zoom sur la sélection"), QKeySequence(Qt::Key_F2));
    mnuZoomToFullWaveform = article(mnuZoom, QStringLiteral("Zoom sur l'ensemble du fichier"), QKeySequence(Qt::CTRL | Qt::Key_F2));
    mnuZoomIn = article(mnuZoom, QStringLiteral("Zoom In"));
    mnuZoomOut = article(mnuZoom, QStringLiteral("Zoom Out"));

    MnuMarqueursAdd = article(MnuMarqueurs, QStringLiteral("Ajouter des marqueurs sur la sélection"),
                              QKeySequence(Qt::SHIFT | Qt::Key_F2));
    connect(MnuMarqueursAdd, &QAction::triggered, this, &Frm_Main_Editor::MnuMarqueursAdd_Click);
    MnuMarqueursDel = article(MnuMarqueurs, QStringLiteral("Supprimer les marqueurs..."),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2));
    connect(MnuMarqueursDel, &QAction::triggered, this, &Frm_Main_Editor::MnuMarqueursDel_Click);
    MnuMarqueursDelSon[0] =
        article(MnuMarqueurs, QStringLiteral("Supprimer le son à l'intérieur des marqueurs"));
    connect(MnuMarqueursDelSon[0], &QAction::triggered, this, [this] { MnuMarqueursDelSon_Click(0); });
}

void Frm_Main_Editor::SetPanel(int n, const QString& texte)
{
    // Panels are numbered from 1. A number outside 1 to 5 is ignored here, and Panel answers it
    // with an empty string.
    if (n >= 1 && n <= 5)
        StatusBarPanels[static_cast<size_t>(n)]->setText(texte);
}

QString Frm_Main_Editor::Panel(int n) const
{
    return n >= 1 && n <= 5 ? StatusBarPanels[static_cast<size_t>(n)]->text() : QString();
}

// ---- Frame services ---------------------------------------------------------------------------------

bool Frm_Main_Editor::InitGeneral()
{
    // The result runs against the usual sense: true means that the set-up was cut short, false
    // that it reached the end. The three essential calls must succeed in order; when one fails,
    // the steps below it are skipped, so default colours, zoom and tooltips are not set either.
    const QString sTag = Tag("InitGeneral");
    Lib_Public::GestionErreur err(sTag);
    // -1 stands for no marker selected, the same value that the list gives when it has no current
    // row.
    PvIMarqueurSelectionne = -1;
    PvIidLigneMarqueur = -1;
    ActiveSoundEditor* c = ActiveSoundEditor1;
    // The three calls without which the window cannot work: a failure (or a failure while
    // reporting one) ends the set-up.
    auto essentiel = [&](int32_t n, const QString& sLibelle, auto&& appel) {
        // Starts at a non-zero value, so a step that ends before the assignment while Pas still
        // returns true counts as a failure and not as a success.
        int32_t code = -100;
        if (!err.Pas(n, [&] { code = appel(); }))
            return false;
        if (code != 0) {
            // The report has a step number of its own, n + 1. The calls below therefore also use
            // 21, 51 and 61, which must stay free of other steps.
            if (!err.Pas(n + 1, [&] { Signaler(code, sLibelle, sTag); }))
                return false;
            return false;
        }
        return true;
    };
    if (!essentiel(20, QStringLiteral("InitEditor"), [&] { return c->InitEditor(this); }))
        return true;
    // The rectangle is read once, as the layout left it. Its coordinates are relative to this
    // window, which is also the one passed to Create.
    const QRect r = PictureTravailSpectre->geometry();
    if (!essentiel(50, QStringLiteral("WaveformAnalyzer.Create"),
                   [&] { return c->WaveformAnalyzer.Create(this, r.x(), r.y(), r.width(), r.height()); }))
        return true;
    if (!essentiel(60, QStringLiteral("WaveformAnalyzer.EnableScrollbarsDuringPlayback"),
                   [&] { return c->WaveformAnalyzer.EnableScrollbarsDuringPlayback(1); }))
        return true;
    err.Pas(70, [&] { FrmEditorSetup::instance(); });
    err.Pas(80, [&] {
        const int index = FrmEditorSetup::instance()->ComboOutputDevices->currentIndex();
        // A combo box answers -1 when it is empty or has no choice; OutputDeviceSet is then not
        // called and the component keeps the device it has.
        if (index > -1)
            Signaler(c->OutputDeviceSet(static_cast<int16_t>(index)), QStringLiteral("OutputDeviceSet"),
                     sTag);
    });
    err.Pas(90, [&] {
        // Colours packed as Windows does it, red in the low byte: this one is red 114, green 173,
        // blue 226, a light blue for the track. For the bar, 0x000049FF is red 255, green 73, blue
        // 0, an orange.
        const QColor piste = WinColor::toQColor(114 + 256 * 173 + 65536 * 226);
        QPalette p0 = ShapeProgression[0]->palette();
        p0.setColor(QPalette::Window, piste);
        ShapeProgression[0]->setPalette(p0);
        QPalette p1 = ShapeProgression[1]->palette();
        p1.setColor(QPalette::Window, WinColor::toQColor(0x000049FF));
        ShapeProgression[1]->setPalette(p1);
        // Zero width, so the bar looks empty if it is shown before a first percentage arrives.
        ShapeProgression[1]->resize(0, ShapeProgression[1]->height());
    });
    PbLdDspReverbInternal = 0;
    PbLdDspBalanceInternal = 0;
    PbLdDspReverbExternal = 0;
    PbLdDspBalanceExternal = 0;
    PbLdDspBassBoostExternal = 0;
    PbLdVstKarmaFxEq = 0;
    PbLdVstFromFile = 0;
    err.Pas(110, [&] {
        PvIZoomVertical = 100;
        // Mirrors the value within the slider's range: 50 + 500 - 100 = 450 for a zoom of 100. The
        // same formula turns a slider position back into a zoom, so 450 gives 100 again.
        Slider1->setValue(Slider1->minimum() + Slider1->maximum() - PvIZoomVertical);
    });
    err.Pas(120, [&] {
        Signaler(c->EnableSoundPreloadForPlayback(1), QStringLiteral("EnableSoundPreloadForPlayback"), sTag);
    });
    err.Pas(130, [&] { ComboTrim->setCurrentIndex(2); });
    PvLDureeDefilement = 10000;
    PvLScrollDebut = 0;
    PvLScrollFin = 0;
    PvBPauseParScroll = false;
    PvLScrollSourisX = 0;
    err.Pas(150, [&] {
        struct Bulle {
            bool operation;
            int index;
            const char* texte;
        };
        // The index field, not the row's place in the table, selects the button: entry 11 sits
        // after 2 here. The first field chooses between ImageOperation (true) and ImageMenu
        // (false).
        static const Bulle bulles[] = {{false, 0, "Créer un nouveau fichier"},
                                       {false, 1, "Importer un fichier..."},
                                       {false, 2, "Exporter le son..."},
                                       {false, 11, "Exporter la sélection..."},
                                       {false, 3, "Copier"},
                                       {false, 4, "Couper"},
                                       {false, 5, "Coller"},
                                       {false, 6, "Undo"},
                                       {false, 7, "Redo"},
                                       {false, 8, "Zoom In"},
                                       {false, 9, "Zoom Out"},
                                       {false, 10, "Zoomer sur la sélection"},
                                       {true, 0, "Fade In"},
                                       {true, 1, "Fade Out"},
                                       {true, 2, "Mettre en silence la sélection"},
                                       {true, 3, "Insérer un silence"},
                                       {true, 4, "Couper les silences"},
                                       {true, 5, "Ajuster la durée"}};
        for (const auto& b : bulles) {
            if (b.operation)
                Lib_Public::SettingsPointer(ImageOperation, QString::fromUtf8(b.texte), -1,
                                            static_cast<int16_t>(b.index));
            else
                Lib_Public::SettingsPointer(ImageMenu, QString::fromUtf8(b.texte), -1,
                                            static_cast<int16_t>(b.index));
        }
    });
    return false;
}

// False locks and true unlocks. Locks are not counted: a second lock finds the images already off
// and leaves their marks alone, and a single unlock then restores them all.
void Frm_Main_Editor::LockEdition(bool enabled)
{
    Lib_Public::GestionErreur err(Tag("LockEdition"));
    err.Pas(10, [&] {
        // Acts on the entries of the menu bar, not on the items inside, so each item keeps its own
        // enabled state through a lock and unlock.
        for (QMenu* m : {mnuFile, mnuEdit, MnuEcouteMain, mnuZodid, mnuEffects, mnuZoom, MnuMarqueurs})
            m->menuAction()->setEnabled(enabled);
    });
    // The lock marks the images it switched off ("O"), so the unlock gives back exactly those and
    // leaves alone an image that was off before or was switched on meanwhile.
    err.Pas(20, [&] {
        auto traiter = [enabled](QToolButton* image) {
            if (!enabled) {
                if (image->isEnabled()) {
                    image->setEnabled(false);
                    image->setProperty("Tag", QStringLiteral("O"));
                }
            } else if (image->property("Tag").toString() == QStringLiteral("O")) {
                image->setEnabled(true);
                // Erasing the mark makes a repeated unlock do nothing, and keeps this one from
                // switching on an image that other code disables later.
                image->setProperty("Tag", QString());
            }
        };
        for (auto* image : ImageMenu)
            traiter(image);
        for (auto* image : ImageOperation)
            traiter(image);
    });
}

// Resets the displayed times and the values behind them together, so that PvLPositionCurseur
// agrees with LabelPosition. The component is not called: its sound and selection stay as they
// are.
void Frm_Main_Editor::RAZAffichage()
{
    Lib_Public::GestionErreur err(Tag("RAZAffichage"));
    err.Pas(10, [&] {
        for (QLabel* l : {LabelRangeBegin, LabelRangeEnd, LabelRangeDuration, LabelSelectionBegin,
                          LabelSelectionEnd, LabelSelectionDuration})
            l->setText(QStringLiteral("00:00:00.000"));
        LabelDuration->setText(QStringLiteral("000:00.00"));
    });
    PvLPositionCurseur = 0;
    err.Pas(20, [&] { LabelPosition->setText(Lib_Public::Tps2MinSecCen(0, 3, QString())); });
    PvLZoomDebut = 0;
    PvLZoomFin = 0;
}

// One parameter serves as command and value: -1 hides the bar, -2 shows it, and anything else is a
// percentage, expected between 0 and 100 as it is not clamped. A percentage does not make the bar
// appear, and showing it brings back the last width, so send 0 before -2 for a fresh start.
void Frm_Main_Editor::GestionProgressBar(float value)
{
    Lib_Public::GestionErreur err(Tag("GestionProgressBar"));
    err.Pas(10, [&] {
        if (value == -1.0f) {
            ShapeProgression[1]->hide();
        } else if (value == -2.0f) {
            ShapeProgression[1]->show();
        } else {
            PvSgPourcentageProgression = value;
            // On a track 400 pixels wide, 37.5 gives 150 pixels. Under the default rounding mode
            // an exact half goes to the even number: 50 % of 401 is 200.5, drawn as 200.
            const float largeur = static_cast<float>(ShapeProgression[0]->width()) * value / 100.0f;
            ShapeProgression[1]->resize(static_cast<int>(std::nearbyint(largeur)),
                                        ShapeProgression[1]->height());
            // Paints immediately. An update() would wait for the event loop, which may not turn
            // until the long operation reporting its progress is over.
            ShapeProgression[1]->repaint();
        }
    });
}

// ---- Small handlers that reach this window's procedures ------------------------------------------------

void Frm_Main_Editor::SftButtonMagneto_Click(int16_t Index)
{
    // The button's down state has already flipped when this runs, whether by a real click or by
    // MnuEcoute_Click.
    BtnEcouteClick(Index);
}

void Frm_Main_Editor::MnuEcoute_Click(int16_t Index)
{
    // Translates menu position to button number: Stop 0 to 3, Play 1 to 0, Play sélection 2 to 1,
    // Pause 3 to 2. F4 is menu item 0 and so acts on button 3.
    static const int16_t kBouton[4] = {3, 0, 1, 2};
    if (Index < 0 || Index > 3)
        return;
    QToolButton* b = SftButtonMagneto[static_cast<size_t>(kBouton[Index])];
    // Imitates a user's click, which flips the state before its handler runs. setChecked does not
    // emit clicked, so the handler has to be called explicitly on the next line.
    b->setChecked(!b->isChecked());
    SftButtonMagneto_Click(kBouton[Index]);
}

void Frm_Main_Editor::MnuMarqueursAdd_Click()
{
    Lib_Marqueurs::AddMarqueurs();
}

void Frm_Main_Editor::MnuMarqueursDel_Click()
{
    bool bDemander = true;
    Lib_Marqueurs::DelMarqueurs(bDemander);
}

void Frm_Main_Editor::MnuMarqueursDelSon_Click(int16_t Index)
{
    Lib_Marqueurs::DelMarqueursSon(Index);
}

void Frm_Main_Editor::ListeMarqueurs_Click(int16_t Index)
{
    const QString sTag = Tag("ListeMarqueurs_Click");
    Lib_Public::GestionErreur err(sTag);
    // Refused before anything is touched, so the remembered marker and the waveform selection stay
    // as they were during an edit.
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    if (Index != 0)
        return;
    err.Pas(10, [&] {
        // Stored before the data row is checked, so it follows the visible list even when the
        // hidden one has no matching row. Without a current row it becomes -1, for which item()
        // returns null, and the step ends there.
        PvIMarqueurSelectionne = static_cast<int16_t>(ListeMarqueurs[0]->currentRow());
        QListWidgetItem* donnees = ListeMarqueurs[1]->item(PvIMarqueurSelectionne);
        if (donnees == nullptr)
            return;
        int32_t debut = 0, fin = 0;
        // Fills both bounds by reference from the hidden row's text; they start at 0 in case the
        // reader leaves them untouched.
        Lib_Marqueurs::LireDonneesMarqueur(donnees->text(), debut, fin);
        Signaler(ActiveSoundEditor1->WaveformAnalyzer.SetSelection(1, debut, fin),
                 QStringLiteral("SetSelection"), sTag);
    });
}

// Presses a transport button from code: PvBAppelTransportProgramme is true for the length of the
// call, which tells it apart from a user's click. The earlier value is put back, not false, so
// that a call nested in another leaves the outer one still marked.
void Frm_Main_Editor::BtnEcouteClickProgramme(int16_t NoBtn)
{
    const bool avant = PvBAppelTransportProgramme;
    PvBAppelTransportProgramme = true;
    BtnEcouteClick(NoBtn);
    PvBAppelTransportProgramme = avant;
}

void Frm_Main_Editor::ConnecterComposant()
{
    // release() detaches the component from the smart pointer, which would otherwise destroy it at
    // the end of this statement. From then on it belongs to this window, passed as its parent.
    ActiveSoundEditor1 = ActiveSoundEditor::create(this).release();
    ActiveSoundEditor1->setObjectName(QStringLiteral("ActiveSoundEditor1"));
    ActiveSoundEditor* c = ActiveSoundEditor1;
    // The connections are made in the constructor, before InitGeneral calls InitEditor, so signals
    // sent during the set-up already find their handlers. With Qt's default connection type, a
    // signal sent from the UI thread runs its handler inside the component's call, before that
    // call returns; one sent from another thread is queued.
    connect(c, &ActiveSoundEditor::SoundLoadingStarted, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundLoadingStarted);
    connect(c, &ActiveSoundEditor::SoundLoadingPerc, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundLoadingPerc);
    connect(c, &ActiveSoundEditor::SoundLoadingDone, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundLoadingDone);
    connect(c, &ActiveSoundEditor::AppendAutomationStarted, this,
            &Frm_Main_Editor::ActiveSoundEditor1_AppendAutomationStarted);
    connect(c, &ActiveSoundEditor::AppendAutomationTotalPerc, this,
            &Frm_Main_Editor::ActiveSoundEditor1_AppendAutomationTotalPerc);
    connect(c, &ActiveSoundEditor::AppendAutomationDone, this,
            &Frm_Main_Editor::ActiveSoundEditor1_AppendAutomationDone);
    connect(c, &ActiveSoundEditor::ConvertSoundFileStarted, this,
            &Frm_Main_Editor::ActiveSoundEditor1_ConvertSoundFileStarted);
    connect(c, &ActiveSoundEditor::ConvertSoundFileDone, this,
            &Frm_Main_Editor::ActiveSoundEditor1_ConvertSoundFileDone);
    connect(c, &ActiveSoundEditor::SoundsJoinStarted, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundsJoinStarted);
    connect(c, &ActiveSoundEditor::SoundsJoinDone, this, &Frm_Main_Editor::ActiveSoundEditor1_SoundsJoinDone);
    connect(c, &ActiveSoundEditor::SoundUploadStarted, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundUploadStarted);
    connect(c, &ActiveSoundEditor::SoundUploadDone, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundUploadDone);
    connect(c, &ActiveSoundEditor::SoundEditStarted, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundEditStarted);
    connect(c, &ActiveSoundEditor::SoundEditPerc, this, &Frm_Main_Editor::ActiveSoundEditor1_SoundEditPerc);
    connect(c, &ActiveSoundEditor::SoundEditDone, this, &Frm_Main_Editor::ActiveSoundEditor1_SoundEditDone);
    connect(c, &ActiveSoundEditor::WaveAnalysisStart, this,
            &Frm_Main_Editor::ActiveSoundEditor1_WaveAnalysisStart);
    connect(c, &ActiveSoundEditor::WaveAnalysisDone, this,
            &Frm_Main_Editor::ActiveSoundEditor1_WaveAnalysisDone);
    connect(c, &ActiveSoundEditor::WaveAnalyzerDisplayRangeChange, this,
            &Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerDisplayRangeChange);
    connect(c, &ActiveSoundEditor::SoundPlaybackPlaying, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundPlaybackPlaying);
    connect(c, &ActiveSoundEditor::SoundPlaybackPaused, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundPlaybackPaused);
    connect(c, &ActiveSoundEditor::SoundPlaybackDone, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundPlaybackDone);
    connect(c, &ActiveSoundEditor::SoundPlaybackStopped, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundPlaybackStopped);
    connect(c, &ActiveSoundEditor::StripStopEvent, this, &Frm_Main_Editor::ActiveSoundEditor1_StripStopEvent);
    connect(c, &ActiveSoundEditor::WaveAnalyzerMouseNotification, this,
            &Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerMouseNotification);
    connect(c, &ActiveSoundEditor::WaveAnalyzerLineMoveBegin, this,
            &Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerLineMoveBegin);
    connect(c, &ActiveSoundEditor::WaveAnalyzerLineMoving, this,
            &Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerLineMoving);
    connect(c, &ActiveSoundEditor::WaveAnalyzerLineMoveEnd, this,
            &Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerLineMoveEnd);
    connect(c, &ActiveSoundEditor::WaveAnalyzerSelectionChange, this,
            &Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerSelectionChange);
}
