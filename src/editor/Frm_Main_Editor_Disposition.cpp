// The editor window's layout: the band's controls at their design places, then the waveform
// area, the slider, the strip and the top-right read-outs from the window's size (Form_Resize).
//
// The design measures the window from outside (frame, title bar and menu bar included) and its
// controls from the client area under the menu bar. Here the menu bar lies inside the widget, so
// design places are shifted down by its height; the outer size is taken as the client width and
// the client height under the menu bar plus the design's 50 pixels for the title bar, menu bar
// and frame, so that the strip meets the status bar as in the design.
#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include "common/Lib_Public.h"
#include "common/WinColor.h"
#include "editor/DispositionEditeur.h"
#include "editor/Editeur_Interne.h"
#include "editor/Frm_Main_Editor.h"
#include "editor/Lib_Marqueurs.h"

using editeur_interne::Signaler;

namespace DispositionEditeur {

Sorties Calculer(const Entrees& e)
{
    Sorties s;
    s.dureeGauche = static_cast<int>(std::nearbyint(e.W)) - e.largeurDuree - kMargeDroite;
    s.positionGauche = static_cast<int>(std::nearbyint(e.W)) - e.largeurPosition - kMargeDroite;
    s.magnetoGauche = s.dureeGauche - e.largeurMagneto - kEcartMagneto;
    // The panel sits left of both read-outs; where that reaches into the band, the panel and the
    // read-outs move down into a row of their own and the waveform area starts under it.
    const int blocGauche = std::min(s.magnetoGauche, s.positionGauche - e.largeurMagneto - kEcartMagneto);
    const int positionHaut = std::max(kHautPosition, e.hauteurDuree);
    const int hauteurBloc = std::max(e.hauteurMagneto, positionHaut + e.hauteurPosition);
    const bool deuxRangees = blocGauche < kDroiteBande + kEcartMagneto;
    const int decalage = deuxRangees ? hauteurBloc + kEcartMagneto : 0;
    s.blocHaut = deuxRangees ? kHautBande : 0;
    s.positionHaut = s.blocHaut + positionHaut;
    int h = static_cast<int>(
        std::nearbyint(e.H - kHautBande - decalage - e.hauteurBande - e.hauteurStatut - kCadre));
    int w = static_cast<int>(std::nearbyint(e.W - e.largeurSlider - 4));
    s.zoneHaut = kHautBande + decalage;
    s.zoneGauche = kGauche;
    s.zoneHauteur = h < 0 ? 0 : h;
    s.zoneLargeur = w < 0 ? 0 : w;
    s.sliderGauche =
        static_cast<int>(std::nearbyint(s.zoneGauche + s.zoneLargeur + kEcartSliderTwips / e.twipsParPixelX));
    s.bandeHaut = s.zoneHaut + s.zoneHauteur;
    s.pisteLargeur = deuxRangees
                         ? s.zoneLargeur
                         : std::max(0, std::min(s.zoneLargeur, blocGauche - kEcartMagneto - s.zoneGauche));
    return s;
}

}  // namespace DispositionEditeur

namespace {

// The design's band, in pixels under the menu bar: left, top, width, height.
struct Place {
    int x, y, l, h;
};
constexpr Place kImagesMenu[12] = {{0, 0, 32, 27},   {32, 0, 32, 27},   {0, 32, 32, 27},   {72, 0, 32, 27},
                                   {104, 0, 32, 27}, {136, 0, 32, 27},  {176, 0, 32, 27},  {208, 0, 32, 27},
                                   {72, 32, 32, 27}, {104, 32, 32, 27}, {136, 32, 32, 27}, {32, 32, 32, 27}};
constexpr Place kImagesOperation[6] = {{176, 32, 32, 27}, {208, 32, 32, 27}, {248, 0, 32, 27},
                                       {288, 0, 32, 27},  {340, 0, 32, 27},  {396, 0, 32, 27}};
constexpr Place kBoutonsPointeurs[4] = {{564, 4, 77, 21},
                                        {564, 28, 77, 21},
                                        {648, 4, 77, 21},
                                        {648, 28, 77, 21}};
// Marks beside the cue-point buttons: Line(0..3), x, top, bottom and colour.
struct Marque {
    int x, haut, bas;
    int32_t couleur;
};
constexpr Marque kMarques[4] = {{728, 28, 49, 0x0000FFFF},
                                {728, 4, 25, 0x00FFFF80},
                                {644, 28, 49, 0x000000FF},
                                {644, 4, 24, 0x00FF00FF}};
// The transport buttons on their panel, by index.
constexpr int kMagnetoGauche[4] = {60, 4, 172, 116};

void placer(QWidget* w, const Place& p, int dy)
{
    w->setFixedSize(p.l, p.h);
    w->move(p.x, p.y + dy);
}

// Keeps the marker list's font at the largest size, up to the designed one, at which the widest
// row (three-digit minutes at both ends) reads whole beside the list's vertical scroll bar, which
// shows from the third marker on: the list never needs its horizontal scroll bar. Sized again
// whenever the list's width, frame or style change (the window's look comes with its showing).
class PoliceMarqueurs : public QObject {
public:
    PoliceMarqueurs(QListWidget* liste, QListWidget* cachee)
        : QObject(liste), liste_(liste), cachee_(cachee), dessin_(liste->font())
    {
        liste->installEventFilter(this);
        ajuster();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (t == QEvent::Resize || t == QEvent::Show || t == QEvent::StyleChange)
            ajuster();
        return false;
    }

private:
    void ajuster()
    {
        QStyle* style = liste_->style();
        const int marge = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, liste_) + 1;
        const int place = liste_->width() - 2 * liste_->frameWidth() -
                          style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, liste_) - 2 * marge - 1;
        const QString modele = Lib_Marqueurs::TexteMarqueur(59999999, 59999999);
        QFont police = dessin_;
        int pixels = QFontInfo(dessin_).pixelSize();
        police.setPixelSize(pixels);
        while (pixels > 6 && QFontMetrics(police).horizontalAdvance(modele) > place)
            police.setPixelSize(--pixels);
        if (police != liste_->font()) {
            liste_->setFont(police);
            cachee_->setFont(police);
        }
    }

    QListWidget* liste_;
    QListWidget* cachee_;
    QFont dessin_;
};

}  // namespace

void Frm_Main_Editor::DisposerControles()
{
    const int hMenu = BarreMenus->sizeHint().height();
    BarreMenus->setGeometry(0, 0, width(), hMenu);
    for (size_t i = 0; i < ImageMenu.size(); ++i)
        placer(ImageMenu[i], kImagesMenu[i], hMenu);
    for (size_t i = 0; i < ImageOperation.size(); ++i)
        placer(ImageOperation[i], kImagesOperation[i], hMenu);
    placer(TexteLngSilence, {284, 32, 41, 21}, hMenu);
    placer(ComboTrim, {328, 32, 57, 21}, hMenu);
    placer(TexteTargetDuration, {392, 32, 41, 21}, hMenu);
    MyFrameMarqueurs->setGeometry(440, hMenu, 121, 61);
    new PoliceMarqueurs(ListeMarqueurs[0], ListeMarqueurs[1]);
    for (size_t i = 0; i < PushButtonMenu.size(); ++i)
        placer(PushButtonMenu[i], kBoutonsPointeurs[i], hMenu);
    for (size_t i = 0; i < Line.size(); ++i) {
        const Marque& m = kMarques[i];
        Line[i]->setFrameShape(QFrame::NoFrame);
        Line[i]->setAutoFillBackground(true);
        QPalette p = Line[i]->palette();
        p.setColor(QPalette::Window, WinColor::toQColor(m.couleur));
        Line[i]->setPalette(p);
        placer(Line[i], {m.x, m.haut, 1, m.bas - m.haut}, hMenu);
    }
    MyFramePositions->setGeometry(848, 312 + hMenu, 229, 61);
    PicturePointeursZodidBar->setFixedSize(227, 61);
    PicturePointeursZodidBar->setAutoFillBackground(true);
    QPalette gris = PicturePointeursZodidBar->palette();
    gris.setColor(QPalette::Window, WinColor::toQColor(0x00B6B6B6));
    PicturePointeursZodidBar->setPalette(gris);
    for (size_t i = 0; i < SftButtonMagneto.size(); ++i)
        placer(SftButtonMagneto[i], {kMagnetoGauche[i], 8, 50, 50}, 0);
    Slider1->setFixedWidth(29);
    PictureWaveformScroll->setFixedHeight(49);
    StatusBarMain->setFixedHeight(21);
    LabelDuration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Form_Resize();
    PvBControlesDisposes = true;
}

void Frm_Main_Editor::resizeEvent(QResizeEvent*)
{
    Form_Resize();
}

void Frm_Main_Editor::Form_Resize()
{
    if (BarreMenus == nullptr)
        return;
    const QString sTag = QStringLiteral("Frm_Main_Editor:Form_Resize");
    Lib_Public::GestionErreur err(sTag);
    const int hMenu = BarreMenus->height();
    DispositionEditeur::Entrees e;
    e.W = width();
    e.H = height() - hMenu + DispositionEditeur::kCadre;
    e.largeurSlider = Slider1->width();
    e.hauteurBande = PictureWaveformScroll->height();
    e.hauteurStatut = StatusBarMain->height();
    // The read-outs are as wide as their texts.
    e.largeurDuree = LabelDuration->sizeHint().width();
    e.largeurPosition = LabelPosition->sizeHint().width();
    e.largeurMagneto = PicturePointeursZodidBar->width();
    e.hauteurMagneto = PicturePointeursZodidBar->height();
    e.hauteurDuree = LabelDuration->sizeHint().height();
    e.hauteurPosition = LabelPosition->sizeHint().height();
    e.twipsParPixelX = 1440.0 / std::max(1, logicalDpiX());
    const DispositionEditeur::Sorties s = DispositionEditeur::Calculer(e);
    err.Pas(10, [&] { BarreMenus->setGeometry(0, 0, width(), hMenu); });
    err.Pas(30, [&] {
        PictureTravailSpectre->setGeometry(s.zoneGauche, s.zoneHaut + hMenu, s.zoneLargeur, s.zoneHauteur);
    });
    err.Pas(40, [&] {
        // The first layout, made with the window, comes before the set-up makes the view over it.
        if (!PvBControlesDisposes)
            return;
        const QRect r = PictureTravailSpectre->geometry();
        Signaler(ActiveSoundEditor1->WaveformAnalyzer.Move(r.x(), r.y(), r.width(), r.height()),
                 QStringLiteral("WaveformAnalyzer.Move"), sTag);
    });
    err.Pas(50, [&] {
        // The progress track under the band's lowest controls (the marker frame ends at 61), and
        // the progress filling it from the left, over it.
        ShapeProgression[0]->setGeometry(s.zoneGauche, 62 + hMenu, s.pisteLargeur, 8);
        ShapeProgression[1]->setGeometry(s.zoneGauche, 62 + hMenu, ShapeProgression[1]->width(), 8);
    });
    err.Pas(60, [&] {
        Slider1->setGeometry(s.sliderGauche, s.zoneHaut + hMenu, Slider1->width(), s.zoneHauteur);
    });
    err.Pas(70, [&] {
        PictureWaveformScroll->setGeometry(s.zoneGauche, s.bandeHaut + hMenu, s.zoneLargeur,
                                           PictureWaveformScroll->height());
        PictureWaveformScroll->update();
    });
    err.Pas(80, [&] {
        LabelDuration->setGeometry(s.dureeGauche, s.blocHaut + hMenu, e.largeurDuree,
                                   LabelDuration->sizeHint().height());
        LabelPosition->setGeometry(s.positionGauche, s.positionHaut + hMenu, e.largeurPosition,
                                   LabelPosition->sizeHint().height());
    });
    err.Pas(90, [&] {
        PicturePointeursZodidBar->move(
            LabelDuration->x() - PicturePointeursZodidBar->width() - DispositionEditeur::kEcartMagneto,
            s.blocHaut + hMenu);
        PicturePointeursZodidBar->update();
    });
    err.Pas(100, [&] {
        StatusBarMain->setGeometry(0, height() - StatusBarMain->height(), width(), StatusBarMain->height());
        ListeMarqueurs[0]->update();
        StatusBarMain->update();
    });
}
