// The cart wall's layout: the cart controls, where they stand in normal and reduced display, the
// packing of the columns, the clock and bank labels and the fitting of title and artist texts.
#include <QLabel>
#include <QToolButton>

#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "settings/VbControls.h"

namespace {

QToolButton* bascule(QWidget* parent, const QString& nom, int i)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(QStringLiteral("%1_%2").arg(nom).arg(i));
    bouton->setCheckable(true);
    bouton->hide();
    return bouton;
}

}  // namespace

void Frm_Main::creerControlesCartouches()
{
    for (int i = 0; i < 24; ++i) {
        QWidget* panneau = PictureCartouche[static_cast<size_t>(i)];
        const auto n = static_cast<size_t>(i);
        CheckPtxOff[n] = new VbCheckBox(QStringLiteral("Ptx Off"), panneau);
        CheckHook[n] = new VbCheckBox(QStringLiteral("Hook"), panneau);
        CheckIntro[n] = new VbCheckBox(QStringLiteral("Intro"), panneau);
        for (VbCheckBox* boite : {CheckPtxOff[n], CheckHook[n], CheckIntro[n]})
            boite->hide();
        SftButtonPlay[n] = bascule(panneau, QStringLiteral("SftButtonPlay"), i);
        SftButtonPause[n] = bascule(panneau, QStringLiteral("SftButtonPause"), i);
        SftButtonStop[n] = bascule(panneau, QStringLiteral("SftButtonStop"), i);
        SftButtonLink[n] = bascule(panneau, QStringLiteral("SftButtonLink"), i);
        SftButtonLoop[n] = bascule(panneau, QStringLiteral("SftButtonLoop"), i);
        SftButtonEject[n] = bascule(panneau, QStringLiteral("SftButtonEject"), i);
        SftButtonLevel[n] = bascule(panneau, QStringLiteral("SftButtonLevel"), i);
        PictureBoutons[n] = new QWidget(panneau);
        PictureBoutons[n]->setObjectName(QStringLiteral("PictureBoutons_%1").arg(i));
        for (QToolButton* b : {SftButtonPlay[n], SftButtonPause[n], SftButtonStop[n], SftButtonLink[n],
                               SftButtonLoop[n], SftButtonLevel[n], SftButtonEject[n]})
            b->setParent(PictureBoutons[n]);
        auto etiquette = [&](const QString& nom, const QString& texte) {
            auto* l = new QLabel(texte, panneau);
            l->setObjectName(QStringLiteral("%1_%2").arg(nom).arg(i));
            return l;
        };
        LabelCartoucheHook[n] = etiquette(QStringLiteral("LabelCartoucheHook"), QStringLiteral("Hook"));
        LabelCartoucheIntro[n] = etiquette(QStringLiteral("LabelCartoucheIntro"), QStringLiteral("Intro"));
        LabelCartouchePtxOff[n] = etiquette(QStringLiteral("LabelCartouchePtxOff"), QStringLiteral("Ptx Off"));
        LabelCartoucheTitre[n] = etiquette(QStringLiteral("LabelCartoucheTitre"), QString());
        LabelCartoucheArtiste[n] = etiquette(QStringLiteral("LabelCartoucheArtiste"), QString());
        ImagePochette[n] = new PictureBox(panneau);
        ImagePochette[n]->setObjectName(QStringLiteral("ImagePochette_%1").arg(i));
        SftButtonNoCartouche[n] = bascule(panneau, QStringLiteral("SftButtonNoCartouche"), i);
        SftButtonNoCartoucheRed[n] = bascule(panneau, QStringLiteral("SftButtonNoCartoucheRed"), i);
        PictureBMPCartouche[n] = new PictureBox(panneau);
        PictureBMPCartouche[n]->setGeometry(4, 40, 360, 60);
        PictureBMPIntro[n] = new PictureBox(panneau);
        PictureBMPIntro[n]->setGeometry(4, 102, 360, 8);
        PictureBMPIntro[n]->hide();
        LabelCartoucheChrono[n] = new QLabel(QStringLiteral("00:00"), panneau);
        LabelCartoucheChrono[n]->setGeometry(300, 4, 60, 20);
    }
    LabelHorloge[0] = new QLabel(this);
    LabelHorloge[0]->setObjectName(QStringLiteral("LabelHorloge_0"));
    LabelHorloge[0]->hide();
}

