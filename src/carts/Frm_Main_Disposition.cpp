// The cart wall's layout: the cart controls at their design places, the full re-layout of the wall
// in its normal and reduced sizes (Form_Resize: packing of the visible columns, window size, every
// widget of the 24 carts, then the bank reloaded on the new geometry), the clock and bank labels at
// the top right, the fitting of each cart's title and artist text, and the cart's Level toggle.
// Every position is kept in twips as the design gives it and converted at the widget.
#include <cmath>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>

#include "carts/AutoSizeLabel.h"
#include "carts/FrmCartoucheLevel.h"
#include "carts/Frm_Main.h"
#include "carts/LabelChrono.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/WinColor.h"
#include "settings/FrmSetup.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;

namespace {

// ---- Design geometry (twips) ----------------------------------------------------------------

// Panels before the first full re-layout.
constexpr int kPanneauHautInitial = 240;
constexpr int kPanneauPasInitial = 2340;
constexpr int kPanneauLargeurInitiale = 5625;
constexpr int kPanneauHauteurInitiale = 2360;
constexpr int kSpectreLargeurInitiale = 3495;
constexpr int kChronoGaucheInitiale = 3960;

// The caption of a column frame, in the band above its first panel.
constexpr int kCaptionCadreGauche = 90;
constexpr int kNoCartoucheCote = 600;
constexpr int kSpectreGauche = 600;
constexpr int kSpectreHaut = 60;
constexpr int kSpectreHauteur = 495;
constexpr int kChronoHaut = -90;
constexpr int kChronoLargeur = 1635;
constexpr int kChronoHauteur = 855;
constexpr int kTexteGauche = 60;
constexpr int kCaseCote = 195;
constexpr int kCaseHauts[3] = {630, 840, 1020};  // Hook, Intro, Ptx Off
// A cue label stands 30 twips higher than its box, and ends 30 twips left of it.
constexpr int kEtiquetteDecalage = 30;
constexpr int kPochetteGauche = 4680;
constexpr int kPochetteHaut = 630;
constexpr int kPochetteCote = 900;
constexpr int kBandeLargeur = 5625;
constexpr int kBandeHauteur = 760;
constexpr int kBoutonCote = 750;
constexpr int kBoutonPas = 780;
constexpr int kEjectMarge = 30;
// From the panel's width: the room left of the waveform and right of it, and the chrono's Left.
constexpr int kPanneauMoinsSpectre = 2130;
constexpr int kPanneauMoinsChrono = 1665;
// A column frame is 15 twips wider than its panels.
constexpr int kCadreMoinsPanneau = 15;
// The clock ends 120 twips before the window's right edge, the bank name 180 twips before the clock.
constexpr int kHorlogeMarge = 120;
constexpr int kBanqueMarge = 180;
// In reduced size a text keeps 120 twips more from the cue label of its row.
constexpr int kReduitMargeTexte = 120;

// The two sizes of the wall: index 0 normal, 1 reduced.
struct Taille {
    int largeurCadre;
    int pasColonne;
    double largeurFenetre;  // four columns
    int hauteurFenetre;
    int hauteurPanneau;
    int pasLigne;
    int gaucheCases;
    int hautArtiste;
    int hautTitre;
    int hautBoutons;
    const char* captionIntro;
    const char* captionHook;
    const char* captionPtxOff;
};
constexpr Taille kTailles[2] = {
    {5655, 5640, 22665, 15450, 2360, 2375, 4440, 600, 1020, 1560, "Intro", "Hook", "Ptx Off"},
    {3900, 3885, 15630, 13160, 2000, 2000, 3660, 540, 840, 1200, "I", "H", "P"},
};

// The fit of a title or artist text.
struct Ajustement {
    const char* procedure;
    double tailleBase[2];   // normal, reduced
    const double* tailles;  // steps 1..nbPas
    int nbPas;
    int pasDepart[2];
};
constexpr double kTaillesTitre[] = {22, 20, 18, 16, 14, 12, 11, 10, 9, 8};
constexpr double kTaillesArtiste[] = {14, 12, 11, 10, 9, 8};
constexpr Ajustement kAjustementTitre = {"LabelCartoucheTitre_Change", {24, 16}, kTaillesTitre, 10, {0, 5}};
constexpr Ajustement kAjustementArtiste = {"LabelCartoucheArtiste_Change",
                                           {16, 11},
                                           kTaillesArtiste,
                                           6,
                                           {0, 4}};

constexpr double kTailleChrono = 36;
constexpr double kTailleCue = 9.75;
constexpr double kTailleEnTete = 15.75;

// The pass-in-progress flag of Form_Resize, kept between its calls.
bool g_passeEnCours = false;

int px(int twips)
{
    return Twips::toPixels(twips);
}
int twips(int pixels)
{
    return Twips::fromPixels(pixels);
}
// A width that the design computes in fractions of a twip (n / 4 of the full width).
int pxFraction(double twips)
{
    return static_cast<int>(std::nearbyint(twips / Twips::kPerPixel));
}

QFont policeNarrow(double points, bool gras)
{
    QFont police(QStringLiteral("Arial Narrow"));
    police.setPointSizeF(points);
    police.setBold(gras);
    return police;
}

void setPointSize(QWidget* w, double points)
{
    QFont police = w->font();
    police.setPointSizeF(points);
    w->setFont(police);
}

QToolButton* bascule(QWidget* parent, const QString& nom, int i)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(QStringLiteral("%1_%2").arg(nom).arg(i));
    bouton->setCheckable(true);
    return bouton;
}

// The reduced size is on: read live from the options window, normal size while it is not loaded.
int tailleCourante()
{
    if (!FrmSetup::Charge())
        return 0;
    return Reglages::Courants().cartouches.affichageReduit == 1 ? 1 : 0;
}

// A cue label ends 30 twips left of its box; its Top is 30 twips above the box's.
void placerEtiquetteCase(QLabel* etiquette, const QWidget* boite)
{
    etiquette->adjustSize();
    etiquette->move(px(twips(boite->x()) - twips(etiquette->width()) - kEtiquetteDecalage), etiquette->y());
}

}  // namespace

void Frm_Main::creerControlesCartouches()
{
    QWidget* mur = MyFrameCartouches[0]->parentWidget();
    const Taille& normal = kTailles[0];
    for (int i = 0; i < 24; ++i) {
        const auto n = static_cast<size_t>(i);
        QLabel* panneau = PictureCartouche[n];
        // The initial place of the panel, until a full re-layout.
        panneau->setGeometry(0, px(kPanneauHautInitial + kPanneauPasInitial * (i % 6)),
                             px(kPanneauLargeurInitiale), px(kPanneauHauteurInitiale));
        const QString lettre = QString(QChar(u'A' + i / 6)) + QString::number(i % 6 + 1);

        SftButtonNoCartouche[n] = bascule(panneau, QStringLiteral("SftButtonNoCartouche"), i);
        SftButtonNoCartoucheRed[n] = bascule(panneau, QStringLiteral("SftButtonNoCartoucheRed"), i);
        for (QToolButton* b : {SftButtonNoCartouche[n], SftButtonNoCartoucheRed[n]}) {
            b->setGeometry(0, 0, px(kNoCartoucheCote), px(kNoCartoucheCote));
            b->setText(lettre);
            QFont police = b->font();
            police.setBold(true);
            police.setPointSizeF(12);
            b->setFont(police);
        }
        SftButtonNoCartoucheRed[n]->hide();

        PictureBMPCartouche[n] = new PictureBox(panneau);
        PictureBMPCartouche[n]->setObjectName(QStringLiteral("PictureBMPCartouche_%1").arg(i));
        PictureBMPCartouche[n]->setGeometry(px(kSpectreGauche), px(kSpectreHaut), px(kSpectreLargeurInitiale),
                                            px(kSpectreHauteur));
        PictureBMPIntro[n] = new PictureBox(panneau);
        PictureBMPIntro[n]->setObjectName(QStringLiteral("PictureBMPIntro_%1").arg(i));
        PictureBMPIntro[n]->setGeometry(PictureBMPCartouche[n]->geometry());
        PictureBMPIntro[n]->hide();

        LabelCartoucheChrono[n] = new LabelChrono(QStringLiteral("00:00"), panneau);
        LabelCartoucheChrono[n]->setObjectName(QStringLiteral("LabelCartoucheChrono_%1").arg(i));
        LabelCartoucheChrono[n]->setAlignment(Qt::AlignRight | Qt::AlignTop);
        LabelCartoucheChrono[n]->setFont(policeNarrow(kTailleChrono, false));
        LabelCartoucheChrono[n]->setGeometry(px(kChronoGaucheInitiale), px(kChronoHaut), px(kChronoLargeur),
                                             px(kChronoHauteur));

        LabelCartoucheArtiste[n] = new AutoSizeLabel(QString(), panneau);
        LabelCartoucheArtiste[n]->setObjectName(QStringLiteral("LabelCartoucheArtiste_%1").arg(i));
        LabelCartoucheArtiste[n]->setFont(policeNarrow(kAjustementArtiste.tailleBase[0], true));
        LabelCartoucheArtiste[n]->move(px(kTexteGauche), px(normal.hautArtiste));
        LabelCartoucheTitre[n] = new AutoSizeLabel(QString(), panneau);
        LabelCartoucheTitre[n]->setObjectName(QStringLiteral("LabelCartoucheTitre_%1").arg(i));
        LabelCartoucheTitre[n]->setFont(policeNarrow(kAjustementTitre.tailleBase[0], true));
        LabelCartoucheTitre[n]->move(px(kTexteGauche), px(normal.hautTitre));
        connect(LabelCartoucheTitre[n], &AutoSizeLabel::Change, this,
                [this, i] { LabelCartoucheTitre_Change(static_cast<int16_t>(i)); });
        connect(LabelCartoucheArtiste[n], &AutoSizeLabel::Change, this,
                [this, i] { LabelCartoucheArtiste_Change(static_cast<int16_t>(i)); });

        // The cue boxes show their box only; their caption is the label left of them.
        CheckHook[n] = new VbCheckBox(QString(), panneau);
        CheckIntro[n] = new VbCheckBox(QString(), panneau);
        CheckPtxOff[n] = new VbCheckBox(QString(), panneau);
        CheckHook[n]->setObjectName(QStringLiteral("CheckHook_%1").arg(i));
        CheckIntro[n]->setObjectName(QStringLiteral("CheckIntro_%1").arg(i));
        CheckPtxOff[n]->setObjectName(QStringLiteral("CheckPtxOff_%1").arg(i));
        auto etiquette = [&](const QString& nom, const QString& texte) {
            auto* l = new QLabel(texte, panneau);
            l->setObjectName(QStringLiteral("%1_%2").arg(nom).arg(i));
            l->setFont(policeNarrow(kTailleCue, false));
            return l;
        };
        LabelCartoucheHook[n] =
            etiquette(QStringLiteral("LabelCartoucheHook"), QString::fromLatin1(normal.captionHook));
        LabelCartoucheIntro[n] =
            etiquette(QStringLiteral("LabelCartoucheIntro"), QString::fromLatin1(normal.captionIntro));
        LabelCartouchePtxOff[n] =
            etiquette(QStringLiteral("LabelCartouchePtxOff"), QString::fromLatin1(normal.captionPtxOff));
        VbCheckBox* cases[3] = {CheckHook[n], CheckIntro[n], CheckPtxOff[n]};
        QLabel* etiquettes[3] = {LabelCartoucheHook[n], LabelCartoucheIntro[n], LabelCartouchePtxOff[n]};
        for (int c = 0; c < 3; ++c) {
            cases[c]->setGeometry(px(normal.gaucheCases), px(kCaseHauts[c]), px(kCaseCote), px(kCaseCote));
            etiquettes[c]->move(0, px(kCaseHauts[c] - kEtiquetteDecalage));
            placerEtiquetteCase(etiquettes[c], cases[c]);
        }

        ImagePochette[n] = new PictureBox(panneau);
        ImagePochette[n]->setObjectName(QStringLiteral("ImagePochette_%1").arg(i));
        ImagePochette[n]->setGeometry(px(kPochetteGauche), px(kPochetteHaut), px(kPochetteCote),
                                      px(kPochetteCote));

        PictureBoutons[n] = new QWidget(panneau);
        PictureBoutons[n]->setObjectName(QStringLiteral("PictureBoutons_%1").arg(i));
        PictureBoutons[n]->setGeometry(0, px(normal.hautBoutons), px(kBandeLargeur), px(kBandeHauteur));
        SftButtonStop[n] = bascule(PictureBoutons[n], QStringLiteral("SftButtonStop"), i);
        SftButtonPlay[n] = bascule(PictureBoutons[n], QStringLiteral("SftButtonPlay"), i);
        SftButtonPause[n] = bascule(PictureBoutons[n], QStringLiteral("SftButtonPause"), i);
        SftButtonLink[n] = bascule(PictureBoutons[n], QStringLiteral("SftButtonLink"), i);
        SftButtonLoop[n] = bascule(PictureBoutons[n], QStringLiteral("SftButtonLoop"), i);
        SftButtonLevel[n] = bascule(PictureBoutons[n], QStringLiteral("SftButtonLevel"), i);
        SftButtonEject[n] = bascule(PictureBoutons[n], QStringLiteral("SftButtonEject"), i);
        // The design's pictures of the buttons, as text symbols.
        const std::pair<QToolButton*, QString> faces[] = {
            {SftButtonStop[n], QStringLiteral("\u25A0")},        {SftButtonPlay[n], QStringLiteral("\u25B6")},
            {SftButtonPause[n], QStringLiteral("\u2759\u2759")}, {SftButtonLink[n], QStringLiteral("Link")},
            {SftButtonLoop[n], QStringLiteral("Loop")},          {SftButtonLevel[n], QStringLiteral("Level")},
            {SftButtonEject[n], QStringLiteral("\u23CF")},
        };
        int gauche = 0;
        for (const auto& [bouton, face] : faces) {
            bouton->setText(face);
            bouton->setGeometry(px(gauche), 0, px(kBoutonCote), px(kBoutonCote));
            gauche += kBoutonPas;
        }
        SftButtonEject[n]->move(px(kBandeLargeur - kBoutonCote - kEjectMarge), 0);
    }
    // The column frames' captions "A" .. "D", in the band above the first panel; a full re-layout
    // lays the panels over them, as the design does.
    for (int c = 0; c < 4; ++c) {
        auto* titre = new QLabel(QString(QChar(u'A' + c)), MyFrameCartouches[static_cast<size_t>(c)]);
        titre->setObjectName(QStringLiteral("MyFrameCartouchesCaption_%1").arg(c));
        QFont police = titre->font();
        police.setBold(true);
        police.setPointSizeF(8);
        titre->setFont(police);
        titre->adjustSize();
        titre->move(px(kCaptionCadreGauche), (px(kPanneauHautInitial) - titre->height()) / 2);
        titre->lower();
    }
    LabelHorloge[0] = new AutoSizeLabel(QStringLiteral("00:00:00"), mur);
    LabelHorloge[0]->setObjectName(QStringLiteral("LabelHorloge_0"));
    LabelHorloge[0]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    LabelHorloge[0]->setFont(policeNarrow(kTailleEnTete, false));
    LabelBanque[0] = new AutoSizeLabel(QString(), mur);
    LabelBanque[0]->setObjectName(QStringLiteral("LabelBanque_0"));
    LabelBanque[0]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    LabelBanque[0]->setFont(policeNarrow(kTailleEnTete, false));
    connect(LabelBanque[0], &AutoSizeLabel::Change, this, [this] { LabelBanque_Change(0); });
}

void Frm_Main::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void Frm_Main::Form_Resize()
{
    // The pass's own changes of the window size, and those that come while the bank reloads,
    // raise resize events that are dropped here.
    if (g_passeEnCours)
        return;
    g_passeEnCours = true;
    GestionErreur err(QStringLiteral("Frm_Main:Form_Resize"));
    if (PbBFrmSetupOuverte && PbBResizeDemande) {
        int t = 0;
        err.Pas(10, [&] { t = Reglages::Courants().cartouches.affichageReduit == 1 ? 1 : 0; });
        const Taille& taille = kTailles[t];
        int visibles = 0;
        err.Pas(20, [&] {
            // Only the visible columns are packed; a hidden frame keeps its place and width.
            int x = 0;
            for (int c = 0; c < 4; ++c) {
                if (Reglages::Courants().cart[c].visible != 1)
                    continue;
                QFrame* cadre = MyFrameCartouches[static_cast<size_t>(c)];
                cadre->setGeometry(px(x), cadre->y(), px(taille.largeurCadre), cadre->height());
                x += taille.pasColonne;
                ++visibles;
            }
        });
        err.Pas(30, [&] { resize(pxFraction(visibles / 4.0 * taille.largeurFenetre), height()); });
        const int largeurPanneau = taille.largeurCadre - kCadreMoinsPanneau;
        err.Pas(40, [&] {
            for (size_t k = 0; k < 24; ++k) {
                PictureCartouche[k]->resize(px(largeurPanneau), PictureCartouche[k]->height());
                PictureBMPCartouche[k]->resize(px(largeurPanneau - kPanneauMoinsSpectre),
                                               PictureBMPCartouche[k]->height());
                PictureBMPIntro[k]->resize(PictureBMPCartouche[k]->width(), PictureBMPIntro[k]->height());
                LabelCartoucheChrono[k]->move(px(largeurPanneau - kPanneauMoinsChrono),
                                              LabelCartoucheChrono[k]->y());
            }
        });
        err.Pas(50, [&] { resize(width(), px(taille.hauteurFenetre)); });
        int haut = 0;
        int ligne = 0;
        for (size_t k = 0; k < 24; ++k) {
            err.Pas(60, [&] {
                QLabel* panneau = PictureCartouche[k];
                panneau->move(panneau->x(), px(haut));
                panneau->resize(panneau->width(), px(taille.hauteurPanneau));
                ++ligne;
                if (ligne == 6) {
                    ligne = 0;
                    haut = 0;
                } else {
                    haut += taille.pasLigne;
                }
                CheckHook[k]->move(px(taille.gaucheCases), CheckHook[k]->y());
                SftButtonStop[k]->setVisible(t == 0);
                SftButtonPlay[k]->setVisible(true);
                SftButtonStop[k]->move(0, SftButtonStop[k]->y());
                const int stop = twips(SftButtonStop[k]->x());
                const int play = t == 0 ? stop + kBoutonPas : stop;
                SftButtonPlay[k]->move(px(play), SftButtonPlay[k]->y());
                SftButtonPause[k]->move(px(play + kBoutonPas), SftButtonPause[k]->y());
                SftButtonLink[k]->move(px(play + 2 * kBoutonPas), SftButtonLink[k]->y());
                SftButtonLoop[k]->move(px(play + 3 * kBoutonPas), SftButtonLoop[k]->y());
                const int cinquieme = play + 4 * kBoutonPas;
                if (t == 0) {
                    SftButtonLevel[k]->move(px(cinquieme), SftButtonLevel[k]->y());
                    SftButtonEject[k]->move(px(twips(PictureBoutons[k]->width()) -
                                               twips(SftButtonEject[k]->width()) - kEjectMarge),
                                            SftButtonEject[k]->y());
                } else {
                    // The Level button ends up right of the reduced panel, out of sight.
                    SftButtonEject[k]->move(px(cinquieme), SftButtonEject[k]->y());
                    SftButtonLevel[k]->move(px(cinquieme + kBoutonPas), SftButtonLevel[k]->y());
                }
                LabelCartoucheArtiste[k]->move(LabelCartoucheArtiste[k]->x(), px(taille.hautArtiste));
                LabelCartoucheTitre[k]->move(LabelCartoucheTitre[k]->x(), px(taille.hautTitre));
                PictureBoutons[k]->move(PictureBoutons[k]->x(), px(taille.hautBoutons));
                LabelCartoucheIntro[k]->setText(QString::fromLatin1(taille.captionIntro));
                LabelCartoucheHook[k]->setText(QString::fromLatin1(taille.captionHook));
                LabelCartouchePtxOff[k]->setText(QString::fromLatin1(taille.captionPtxOff));
            });
            err.Pas(70, [&] {
                placerEtiquetteCase(LabelCartoucheHook[k], CheckHook[k]);
                CheckIntro[k]->move(CheckHook[k]->x(), CheckIntro[k]->y());
                placerEtiquetteCase(LabelCartoucheIntro[k], CheckIntro[k]);
                CheckPtxOff[k]->move(CheckHook[k]->x(), CheckPtxOff[k]->y());
                placerEtiquetteCase(LabelCartouchePtxOff[k], CheckPtxOff[k]);
            });
        }
        // Every cart is ejected and refilled from the bank file, so every text is fitted anew.
        err.Pas(80, [&] {
            bool abandon = false;
            GestionDesBanques(0, NoBanqueCourante, abandon, 0, 0);
        });
    }
    err.Pas(90, [&] {
        if (LabelHorloge[0])
            LabelHorloge[0]->move(px(twips(width()) - twips(LabelHorloge[0]->width()) - kHorlogeMarge),
                                  LabelHorloge[0]->y());
    });
    err.Pas(100, [&] {
        if (LabelBanque[0] && LabelHorloge[0])
            LabelBanque[0]->move(
                px(twips(LabelHorloge[0]->x()) - twips(LabelBanque[0]->width()) - kBanqueMarge),
                LabelBanque[0]->y());
    });
    g_passeEnCours = false;
}

void Frm_Main::LabelBanque_Change(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:LabelBanque_Change"));
    err.Pas(10, [&] {
        if (Index != 0)
            Lib_Public::Err_Raise(9);
        LabelBanque[0]->move(px(twips(LabelHorloge[0]->x()) - twips(LabelBanque[0]->width()) - kBanqueMarge),
                             LabelBanque[0]->y());
    });
}

namespace {

// Shrinks the label's font, step by step, until its text ends before the marker label of its row.
void ajusterTexte(const Ajustement& a, AutoSizeLabel* etiquette, const QLabel* repere)
{
    GestionErreur err(QStringLiteral("Frm_Main:") + QString::fromLatin1(a.procedure));
    const int t = tailleCourante();
    if (etiquette->text().isEmpty()) {
        err.Pas(10, [&] { setPointSize(etiquette, a.tailleBase[t]); });
        return;
    }
    int32_t place = 0;
    err.Pas(20, [&] {
        place = twips(repere->x()) - twips(etiquette->x()) - (t == 1 ? kReduitMargeTexte : 0);
        Lib_Public::CheckValiditeValeurMin(place, 0);
    });
    int pas = a.pasDepart[t];
    // The first comparison takes the size the label has now: a text that fits keeps it.
    for (;;) {
        bool fini = true;
        err.Pas(30, [&] {
            if (place >= twips(etiquette->width()))
                return;
            QApplication::processEvents();
            ++pas;
            if (pas > a.nbPas)
                return;
            setPointSize(etiquette, a.tailles[pas - 1]);
            fini = false;
        });
        if (fini)
            break;
    }
}

}  // namespace

void Frm_Main::LabelCartoucheTitre_Change(int16_t Index)
{
    if (Index < 0 || Index > 23) {
        GestionErreur(QStringLiteral("Frm_Main:LabelCartoucheTitre_Change")).Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(Index);
    ajusterTexte(kAjustementTitre, LabelCartoucheTitre[n], LabelCartouchePtxOff[n]);
}

void Frm_Main::LabelCartoucheArtiste_Change(int16_t Index)
{
    if (Index < 0 || Index > 23) {
        GestionErreur(QStringLiteral("Frm_Main:LabelCartoucheArtiste_Change")).Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(Index);
    ajusterTexte(kAjustementArtiste, LabelCartoucheArtiste[n], LabelCartoucheHook[n]);
}

void Frm_Main::SftButtonLevel_Click(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:SftButtonLevel_Click"));
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    const auto k = static_cast<size_t>(Index);
    if (!SftButtonLevel[k]->isChecked()) {
        err.Pas(80, [&] { FrmCartoucheLevel::Unload(); });
        return;
    }
    // One level window at a time: another cart's button pops up and its window closes first.
    for (int16_t j = 0; j < 24; ++j) {
        if (j == Index)
            continue;
        err.Pas(20, [&] {
            if (!SftButtonLevel[static_cast<size_t>(j)]->isChecked())
                return;
            SftButtonLevel[static_cast<size_t>(j)]->setChecked(false);
            SftButtonLevel_Click(j);
        });
    }
    FrmCartoucheLevel* fenetre = nullptr;
    err.Pas(30, [&] { fenetre = FrmCartoucheLevel::instance(); });
    if (!fenetre)
        return;
    // Laid over the cart's waveform, wherever the window manager put the main window's frame.
    err.Pas(40, [&] { fenetre->move(PictureBMPCartouche[k]->mapToGlobal(QPoint(0, 0))); });
    err.Pas(50, [&] { fenetre->LabelNoCart->setCaption(QString::number(Index)); });
    err.Pas(60, [&] {
        fenetre->SliderAnalogLevelOut->setValue(static_cast<int>(std::nearbyint(Cartouches[k].Level)));
    });
    err.Pas(70, [&] { fenetre->show(); });
}
