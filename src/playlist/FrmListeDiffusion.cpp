// The playlist window itself: its controls and layout, its life cycle (load, unload, the toolbar's
// show, the close box), emptying a slot, the number buttons' reset, the key preview that hands
// every key to the wall's dispatcher, and the bookkeeping that keeps a close or a reload from
// running under an operation that waits for the pre-listen player.
#include "playlist/FrmListeDiffusion.h"
#include "platform/player/Amp3dj.h"

#include <deque>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include "carts/LabelChrono.h"
#include "carts/MurCartouches.h"
#include "carts/ProprietesControles.h"
#include "carts/TitreCartouche.h"
#include "carts/TypeCartouche.h"
#include "common/ApercuClavier.h"
#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbNumber.h"
#include "common/VirtualKey.h"
#include "common/WinColor.h"
#include "engine/FrmDirectX.h"
#include "engine/HoteMoteur.h"
#include "playlist/FrmListeDiffusion_Interne.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;

// True from Form_Load's bank read until Form_Unload has written the playlist. Load, Unload and
// closeEvent test it first, so asking twice does nothing the second time. The window object itself
// outlives both states.
bool PbBFrmListeDiffusionOuverte = false;

namespace {

FrmListeDiffusion* g_instance = nullptr;
// Nesting depth of the running operations, not a flag. A fill from the search holds one Operation
// and ChargerLD opens another inside it, so the count goes 1, 2, 1, 0, and only the return to 0
// releases g_enAttente.
int g_operations = 0;
// Meant to be compared for change, not read as an exact number: a deferred close steps it when its
// queued action runs, and again in the closeEvent which that action triggers.
uint64_t g_fermeturesDemandees = 0;
// Actions held back while g_operations is above zero, released in the order they were asked. No
// lock guards it or the counters, since everything here runs on the user-interface thread.
std::deque<std::function<void()>> g_enAttente;

// Design places and sizes, in twips.
constexpr int kLargeurFenetre = 5610;
constexpr int kHauteurFenetre = 9810;
constexpr int kLargeurOnglets = 5655;
constexpr int kHauteurOnglets = 9795;
constexpr int kHauteurBandeau = 420;
// Distance between the tops of two panels, 15 twips less than a panel's height of 1575, so
// neighbours overlap slightly. The sixth panel starts at 420 + 5 * 1560 = 8220 and ends at 9795,
// which is kHauteurOnglets.
constexpr int kPasPanneau = 1560;
constexpr int32_t kVertSlot = 0x0000FF9E;
constexpr int32_t kBlanc = 0x00FFFFFF;

int px(int twips)
{
    return Twips::toPixels(twips);
}

QFont policeNarrow(double points, bool gras)
{
    QFont police(QStringLiteral("Arial Narrow"));
    police.setPointSizeF(points);
    police.setBold(gras);
    return police;
}

// Raises VB error 9 (subscript out of range) before a bad index can reach the 24-entry control
// arrays, whose operator[] checks nothing.
void verifierSlot(int16_t n)
{
    if (n < 0 || n > 23)
        Lib_Public::Err_Raise(9);
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------------

namespace ListeDiffusion {

// Held as a local for the length of a read, fill, display or swap. Its scope is what makes
// Occupee() true, so it must cover every wait that handles window events.
Operation::Operation()
{
    ++g_operations;
}

Operation::~Operation()
{
    if (--g_operations > 0)
        return;
    // What waited runs from the event loop, after the handler that ran the operation returned.
    while (!g_enAttente.empty()) {
        // Posting empties the queue before any of its actions has run, so an earlier action may
        // have begun a new operation by the time a later one starts. Load, Unload, Afficher and
        // closeEvent therefore test Occupee() again and queue themselves once more if needed.
        QTimer::singleShot(0, qApp, std::move(g_enAttente.front()));
        g_enAttente.pop_front();
    }
}

// The status is kept as text in a label of FrmDirectX, not in this window: "0" is empty, "1" is
// shown. The index is not checked here, so callers must pass 0 to 23.
QString statut(int16_t n)
{
    const StateLabel* label = FrmDirectX::instance()->LabelLDStatus[static_cast<size_t>(n)];
    // A missing label gives an empty text, which valeurStatut reads as 0. A direct comparison with
    // "0", as in ChargerLD, does not match it.
    return label ? label->Caption() : QString();
}

void setStatut(int16_t n, const QString& sStatut)
{
    if (StateLabel* label = FrmDirectX::instance()->LabelLDStatus[static_cast<size_t>(n)])
        label->setCaption(sStatut);
}

double valeurStatut(int16_t n)
{
    return Vb::Val(statut(n));
}

void tracer(const QString& sTexte, int16_t nCode1, bool bIncident)
{
    MurCartouches::TracerPendantFermeture(sTexte, bIncident, nCode1);
}

QString legende()
{
    return QStringLiteral("Liste de Diffusion");
}

}  // namespace ListeDiffusion

using namespace ListeDiffusion;

// ---- Marker lines ---------------------------------------------------------------------------------

LigneMarqueur::LigneMarqueur(int32_t lCouleur, QWidget* parent) : QWidget(parent), BorderColor(lCouleur)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without this Qt would fill the widget's background, and since Placer makes it as large as
    // the picture, it would cover the waveform and the other markers.
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

// To be called after X1 to Y2 are set, and again whenever they change.
void LigneMarqueur::Placer()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // A geometry equal to the present one causes no repaint, so moved end points would not show
    // without this call.
    update();
}

// Draws a slanted line for a fade and an upright one for a plain position. With a picture 200
// pixels wide and a sound of 100000 ms, a fade-in at 10000 ms lasting 5000 ms runs from X1 = 30 at
// the top to X2 = 20 at the bottom.
void LigneMarqueur::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    p.setPen(QPen(WinColor::toQColor(BorderColor), 1));
    p.drawLine(QPointF(X1, Y1), QPointF(X2, Y2));
}

// ---- The window object and its life cycle ---------------------------------------------------------

FrmListeDiffusion* FrmListeDiffusion::instance()
{
    // The constructor asks MurCartouches for its window as parent, so the wall must be available
    // at the first call. Making the object does not load it: the playlist is read by Form_Load.
    if (!g_instance)
        g_instance = new FrmListeDiffusion();
    return g_instance;
}

bool FrmListeDiffusion::Occupee()
{
    return g_operations > 0;
}

// When nothing runs, the action is executed before this returns, so a caller cannot count on a
// delay. Otherwise it outlives the caller's frame and must capture its locals by value.
void FrmListeDiffusion::ApresOperations(std::function<void()> action)
{
    if (g_operations > 0)
        g_enAttente.push_back(std::move(action));
    else
        action();
}

uint64_t FrmListeDiffusion::FermeturesDemandees()
{
    return g_fermeturesDemandees;
}

void FrmListeDiffusion::Load()
{
    if (PbBFrmListeDiffusionOuverte)
        return;
    if (Occupee()) {
        // Goes through Load again rather than straight to Form_Load, because an action queued
        // earlier may already have loaded the window.
        ApresOperations([] { Load(); });
        return;
    }
    instance()->Form_Load();
}

void FrmListeDiffusion::Unload()
{
    if (!PbBFrmListeDiffusionOuverte)
        return;
    // The shutdown cannot wait: the write then keeps the old file unless the read was complete.
    if (Occupee() && !PbBQuitterApplication && !MurCartouches::FermetureEnCours()) {
        ApresOperations([] { Unload(); });
        return;
    }
    int cancel = 0;
    instance()->Form_Unload(cancel);
    instance()->hide();
}

void FrmListeDiffusion::Afficher()
{
    if (Occupee()) {
        ApresOperations([] { Afficher(); });
        return;
    }
    FrmListeDiffusion* fenetre = instance();
    if (PbBFrmListeDiffusionOuverte && fenetre->isVisible() && fenetre->isMinimized()) {
        fenetre->setWindowState(fenetre->windowState() & ~Qt::WindowMinimized);
        return;
    }
    // Does nothing when the window is loaded. Occupee() was false just above, so the load is not
    // deferred and the window is shown only after it.
    Load();
    fenetre->show();
    fenetre->raise();
    fenetre->activateWindow();
}

FrmListeDiffusion::FrmListeDiffusion()
    : QWidget(MurCartouches::instance()->Fenetre(),
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmListeDiffusion"));
    setWindowTitle(legende());
    setProperty("BorderStyle", 1);
    setFixedSize(px(kLargeurFenetre), px(kHauteurFenetre));
    creerControles();
    // The lambdas take the key code by value, so a change the dispatcher makes to it through
    // Form_KeyDown's reference stays in that copy.
    new ApercuClavier(
        this, [this](int16_t KeyCode, int16_t Shift) { Form_KeyDown(KeyCode, Shift); },
        [this](int16_t KeyCode, int16_t Shift) { Form_KeyUp(KeyCode, Shift); });
    // Whichever player decodes a file to its true end (a cart, the pre-listen player), the slots
    // that hold the file follow.
    connect(Amp3djLengths::instance(), &Amp3djLengths::TrueLengthFound, this,
            [this](const QString& sFichier, int32_t lDuree) { SonDureeReelle(sFichier, lDuree); });
}

void FrmListeDiffusion::creerControles()
{
    SftTabsLD = new QWidget(this);
    SftTabsLD->setObjectName(QStringLiteral("SftTabsLD"));
    SftTabsLD->setGeometry(0, 0, px(kLargeurOnglets), px(kHauteurOnglets));
    OngletsLD = new QTabBar(SftTabsLD);
    OngletsLD->setObjectName(QStringLiteral("OngletsLD"));
    for (const char* lettre : {"A", "B", "C", "D"})
        OngletsLD->addTab(QString::fromLatin1(lettre));
    // Equally wide tabs across the whole strip: a slot dragged over the strip selects the tab whose
    // quarter of the width it is in, and that quarter is what the operator sees.
    OngletsLD->setExpanding(true);
    OngletsLD->setUsesScrollButtons(false);
    OngletsLD->setGeometry(0, 0, SftTabsLD->width(), px(kHauteurBandeau));
    OngletsLD->setAcceptDrops(true);
    // Connected after the tabs are added: adding the first tab makes it current and emits
    // currentChanged, and afficherOnglet would then use panels that do not exist yet.
    connect(OngletsLD, &QTabBar::currentChanged, this, [this](int i) { afficherOnglet(i); });

    for (int16_t i = 0; i < 24; ++i) {
        const auto n = static_cast<size_t>(i);
        auto* panneau = new QFrame(SftTabsLD);
        panneau->setObjectName(QStringLiteral("PictureCartouche_%1").arg(i));
        // Slots of different tabs share the same six places and are told apart by visibility
        // alone. Slot 8 is in row 8 % 6 = 2, at 420 + 2 * 1560 = 3540 twips, under tab 8 / 6 = 1.
        panneau->setGeometry(0, px(kHauteurBandeau + kPasPanneau * (i % 6)), px(5625), px(1575));
        PictureCartouche[n] = panneau;

        auto* bouton = new QToolButton(panneau);
        bouton->setObjectName(QStringLiteral("SftButtonNoCartouche_%1").arg(i));
        bouton->setCheckable(true);
        bouton->setGeometry(0, 0, px(600), px(600));
        // Slot 8 reads "B3": the letter is the tab, the digit the row counted from 1.
        bouton->setText(QString(QChar(u'A' + i / 6)) + QString::number(i % 6 + 1));
        SftButtonNoCartouche[n] = bouton;
        // clicked comes from the operator and not from setChecked, so InitAffichageButtonNoLD can
        // toggle the button without opening the editor.
        connect(bouton, &QToolButton::clicked, this, [this, i](bool) { SftButtonNoCartouche_Click(i); });

        auto* graphe = new PictureBox(panneau);
        graphe->setObjectName(QStringLiteral("PictureBMPCartouche_%1").arg(i));
        graphe->setGeometry(px(540), px(60), px(3495), px(495));
        graphe->setBackColor(0);
        PictureBMPCartouche[n] = graphe;
        // Windows colours hold red in the lowest byte: 0x000000FF is red, for the start and end
        // lines, 0x0000FF00 is green, for the intro, and 0x00FF80FF is a light magenta, for the
        // start of the next title.
        LineStartPosBMP[n] = new LigneMarqueur(0x000000FF, graphe);
        LineIntroBMP[n] = new LigneMarqueur(0x0000FF00, graphe);
        LineEndPosBMP[n] = new LigneMarqueur(0x000000FF, graphe);
        LineStartNextBMP[n] = new LigneMarqueur(0x00FF80FF, graphe);

        auto* chrono = new LabelChrono(QStringLiteral("00:00"), panneau);
        chrono->setObjectName(QStringLiteral("LabelCartoucheChrono_%1").arg(i));
        chrono->setGeometry(px(3960), px(-90), px(1635), px(855));
        chrono->setAlignment(Qt::AlignRight | Qt::AlignTop);
        chrono->setFont(policeNarrow(36, false));
        ProprietesControles::setForeColor(chrono, kBlanc);
        LabelCartoucheChrono[n] = chrono;

        auto* pochette = new PictureBox(panneau);
        pochette->setObjectName(QStringLiteral("ImagePochette_%1").arg(i));
        pochette->setGeometry(px(4680), px(630), px(900), px(900));
        ImagePochette[n] = pochette;
        // Both pictures keep their size for good: the first showing of a slot drawn while the
        // window was hidden must not start a new, empty drawing.
        for (PictureBox* image : {graphe, pochette})
            image->setAttribute(Qt::WA_PendingResizeEvent, false);

        auto* artiste = new AutoSizeLabel(QStringLiteral("Artiste du morceau"), panneau);
        artiste->setObjectName(QStringLiteral("LabelCartoucheArtiste_%1").arg(i));
        artiste->move(px(60), px(600));
        artiste->setFont(policeNarrow(15.75, true));
        ProprietesControles::setForeColor(artiste, kVertSlot);
        LabelCartoucheArtiste[n] = artiste;
        // ajusterTexte measures the room up to ImagePochette[n], so the cover must be made and
        // placed before a text change can arrive here.
        connect(artiste, &AutoSizeLabel::Change, this, [this, i] { LabelCartoucheArtiste_Change(i); });

        auto* titre = new AutoSizeLabel(QStringLiteral("Titre du morceau"), panneau);
        titre->setObjectName(QStringLiteral("LabelCartoucheTitre_%1").arg(i));
        titre->move(px(60), px(1020));
        titre->setFont(policeNarrow(24, true));
        ProprietesControles::setForeColor(titre, kVertSlot);
        LabelCartoucheTitre[n] = titre;
        connect(titre, &AutoSizeLabel::Change, this, [this, i] { LabelCartoucheTitre_Change(i); });
    }
    // Tab 0 became current before the signal was connected, so the first display of its six panels
    // has to be asked for by hand.
    afficherOnglet(0);
    brancherGlisser();
}

void FrmListeDiffusion::afficherOnglet(int nTab)
{
    for (int i = 0; i < 24; ++i)
        PictureCartouche[static_cast<size_t>(i)]->setVisible(i / 6 == nTab);
}

int FrmListeDiffusion::CurrentTab() const
{
    return OngletsLD->currentIndex();
}

void FrmListeDiffusion::setCurrentTab(int nTab)
{
    // The panels follow through currentChanged. Selecting the tab already current emits nothing
    // and leaves them as they are.
    OngletsLD->setCurrentIndex(nTab);
}

void FrmListeDiffusion::Form_Load()
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:Form_Load"));
    // Spans the whole load, so that a close, a reload or a fill asked while the bank's file is
    // read waits until every slot is done.
    Operation operation;
    err.Pas(10, [&] {
        Lib_Public::PositionFeuille(this);
        Lib_Look::LookFenetre(this);
    });
    for (int16_t i = 0; i < 24; ++i) {
        err.Pas(20, [&] {
            const auto n = static_cast<size_t>(i);
            SftButtonNoCartouche[n]->setToolTip(QStringLiteral("Editer le son..."));
            QFrame* panneau = PictureCartouche[n];
            panneau->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            panneau->setLineWidth(2);
            // After the common look, which it overrides.
            ProprietesControles::setBackColor(panneau, Reglages::Courants().couleurs[0].fond);
            ProprietesControles::setForeColor(LabelCartoucheArtiste[n], kVertSlot);
            ProprietesControles::setForeColor(LabelCartoucheTitre[n], kVertSlot);
            // Brings the status back to "0", without which ChargerLD would refuse to show the slot
            // when the bank is read below.
            EjectLD(i);
        });
    }
    err.Pas(25, [&] { setCurrentTab(0); });
    // Set before the bank is read: a close during that read must find the window loaded. Otherwise
    // closeEvent would accept it without deferring or unloading anything.
    err.Pas(30, [&] { PbBFrmListeDiffusionOuverte = true; });
    err.Pas(35, [&] {
        // In place before the read, so that outputs which arrive during it are noticed. The reload
        // they ask for waits for the end of this operation through ApresOperations.
        HoteMoteur::AEcrire().SortiesVenues = [] {
            if (PbBFrmListeDiffusionOuverte)
                instance()->RechargerLDSansLecteur();
        };
    });
    err.Pas(40, [&] { GestionDesBanquesLD(0, NoBanqueCourante); });
}

void FrmListeDiffusion::Form_Unload(int& Cancel)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:Form_Unload"));
    if (Cancel != 0)
        return;
    Operation operation;
    // Removed first, so that outputs arriving during the write start no reload of slots that are
    // being put away.
    err.Pas(10, [&] { HoteMoteur::AEcrire().SortiesVenues = nullptr; });
    err.Pas(20, [&] { Lib_Public::PositionFeuilleSauvegarde(this); });
    err.Pas(30, [&] { GestionDesBanquesLD(1, NoBanqueCourante); });
    // Cleared only after the write: until then a Load called from within it returns at once
    // instead of filling the slots being saved.
    PbBFrmListeDiffusionOuverte = false;
}

void FrmListeDiffusion::closeEvent(QCloseEvent* event)
{
    // No hiding in place of closing: the close box unloads, which writes the playlist. Under a
    // running operation the unload waits for it, and the window closes then.
    if (PbBFrmListeDiffusionOuverte && Occupee() && !PbBQuitterApplication &&
        !MurCartouches::FermetureEnCours()) {
        // Qt leaves the window open on an ignored event. The queued action calls close(), which
        // comes back through this handler once the operation has ended.
        event->ignore();
        ApresOperations([] {
            // Closed by whatever ran before it (a change of bank that opens it again later): the
            // close stands all the same.
            ++g_fermeturesDemandees;
            if (PbBFrmListeDiffusionOuverte)
                instance()->close();
        });
        return;
    }
    if (PbBFrmListeDiffusionOuverte) {
        ++g_fermeturesDemandees;
        int cancel = 0;
        Form_Unload(cancel);
    }
    // Reached directly when the window is already unloaded. Accepting merely hides it, as Qt
    // deletes a widget on close only if WA_DeleteOnClose is set.
    event->accept();
}

void FrmListeDiffusion::Form_KeyDown(int16_t& KeyCode, int16_t Shift)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:Form_KeyDown"));
    err.Pas(10, [&] {
        bool utilisee = false;
        bool depuisReseau = false;
        MurCartouches::instance()->GestionClavier(KeyCode, Shift, utilisee, this, err.Tag(), depuisReseau);
    });
}

void FrmListeDiffusion::Form_KeyUp(int16_t& /*KeyCode*/, int16_t Shift)
{
    Lib_Systeme::TouchesEnfoncees(Shift);
}

// ---- Emptying a slot -------------------------------------------------------------------------------

void FrmListeDiffusion::EjectLD(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:EjectLD"));
    if (n < 0 || n > 23) {
        err.Signaler(9);
        return;
    }
    const auto k = static_cast<size_t>(n);
    err.Pas(10, [&] { setStatut(n, QStringLiteral("0")); });
    err.Pas(20, [&] {
        LabelCartoucheArtiste[k]->clear();
        LabelCartoucheTitre[k]->clear();
        LabelCartoucheChrono[k]->setText(QStringLiteral("00:00"));
    });
    err.Pas(30, [&] {
        LabelCartoucheArtiste[k]->hide();
        LabelCartoucheTitre[k]->hide();
        LabelCartoucheChrono[k]->hide();
        // The four marker lines are children of this picture and disappear with it.
        PictureBMPCartouche[k]->hide();
        TitreCartouche::oublierPochette(ImagePochette[k]);
    });
    // 1 marks an empty slot. ChargerLD sets the property back to 0 once the slot is filled.
    err.Pas(40, [&] { PictureCartouche[k]->setProperty("OLEDropMode", 1); });
    // An empty slot has nothing to edit, so its button stays disabled until ChargerLD shows a
    // sound.
    err.Pas(50, [&] { SftButtonNoCartouche[k]->setEnabled(false); });
    err.Pas(60, [&] { InitAffichageButtonNoLD(n); });
    err.Pas(70, [&] {
        // Form_Load empties all 24 slots, often before the window is shown, and a hidden or
        // minimised window must not be asked to take the focus.
        if (isVisible() && !isMinimized())
            activateWindow();
    });
}

void FrmListeDiffusion::InitAffichageButtonNoLD(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:InitAffichageButtonNoLD"));
    err.Pas(10, [&] {
        verifierSlot(n);
        QToolButton* bouton = SftButtonNoCartouche[static_cast<size_t>(n)];
        // The tag is "1" only while the code itself toggles the button, and must be cleared
        // afterwards. The button ends unchecked whatever its state was before.
        ProprietesControles::setTag(bouton, QStringLiteral("1"));
        bouton->setChecked(true);
        bouton->setChecked(false);
        ProprietesControles::setTag(bouton, QString());
    });
}
