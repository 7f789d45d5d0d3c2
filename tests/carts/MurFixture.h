// Shared by the cart wall's transport, display and cue tests: the engine's fixture (player host on
// the null backend, clock driven by the test) plus a wall at rest before each test: every cart
// button enabled and up, no cart armed, no console, the wall options cleared, and helpers that
// load, start and stop carts the way the wall's callers do.
#pragma once

#include <QApplication>
#include <QMouseEvent>

#include "devices/Lib_RAMI.h"
#include "engine/MoteurFixture.h"
#include "settings/Reglages.h"

using moteur::avancer;
using moteur::hote;
using moteur::pomper;
using moteur::statut;

class MurTest : public MoteurTest {
protected:
    void SetUp() override
    {
        MoteurTest::SetUp();
        Frm_Main* m = mur();
        for (int i : {3, 4, 5})
            option(i, 0);
        ConnexionRAMI = false;
        EtatLampesRAMI = {};
        PbINoDerniereCartoucheJouee = -1;
        m->PvLPositionXClic = 0;
        for (size_t n = 0; n < 24; ++n) {
            for (QToolButton* b : {m->SftButtonEject[n], m->SftButtonLevel[n]}) {
                b->setEnabled(true);
                b->setChecked(false);
            }
            Frm_Main::setTag(m->SftButtonPlay[n], QString());
            m->SftButtonPlay[n]->setVisible(true);
            m->SftButtonStop[n]->setVisible(true);
            m->SftButtonNoCartoucheRed[n]->hide();
            Frm_Main::setTag(m->SftButtonNoCartoucheRed[n], QString());
            m->SftButtonNoCartouche[n]->show();
        }
        effacerTraces();
    }

    void TearDown() override
    {
        ConnexionRAMI = false;
        PbBQuitterApplication = false;
        MoteurTest::TearDown();
    }

    static Frm_Main* mur() { return Frm_Main::instance(); }

    // A wall option as the handlers read it live, without the options window's own reaction
    // (the reduced display's re-layout reloads the bank).
    static void option(int i, int valeur)
    {
        VbCheckBox* boite = FrmSetup::instance()->CheckColonnes[static_cast<size_t>(i)];
        const bool bloque = boite->blockSignals(true);
        boite->setValue(valeur);
        boite->blockSignals(bloque);
        // The readers read the store, which the blocked box no longer tells.
        Reglages::SectionCartouches& c = Reglages::AEcrire().cartouches;
        Reglages::Coche* champs[13] = {&c.lierTout,
                                       &c.flash,
                                       &Reglages::AEcrire().frmRecherche.affichage,
                                       &c.affichageReduit,
                                       &c.armerSuivante,
                                       &c.couleurDernierONAIR,
                                       &c.pochette,
                                       &c.affichageReduitColonne[0],
                                       &c.affichageReduitColonne[1],
                                       &c.affichageReduitColonne[2],
                                       &c.affichageReduitColonne[3],
                                       &Reglages::AEcrire().asio.premier,
                                       &Reglages::AEcrire().affichage.auDessus};
        *champs[i] = static_cast<Reglages::Coche>(valeur);
    }

    static int32_t texte(int slot)
    {
        return FrmSetup::instance()->ColorPickerTexte[static_cast<size_t>(slot)]->Color();
    }
    static int32_t fond(int slot)
    {
        return FrmSetup::instance()->ColorPickerFond[static_cast<size_t>(slot)]->Color();
    }

    // A cart loaded as the loaders leave it: record, player, status "1".
    bool chargerMur(int c, int32_t ms, const QString& songId = QStringLiteral("        "))
    {
        TypeCartouche& cartouche = Cartouches[static_cast<size_t>(c)];
        cartouche.SongId = songId;
        cartouche.SoundDuration = ms;
        cartouche.PlayDuration = ms;
        return charger(c, son(QStringLiteral("c%1.wav").arg(c), ms));
    }

    // A start as the console, network and GPIO callers ask it: Play down, then the entry point.
    void demarrer(int c)
    {
        mur()->SftButtonPlay[static_cast<size_t>(c)]->setChecked(true);
        mur()->Btn_Play_Click(static_cast<int16_t>(c));
        pomper();
    }

    // A stop through the entry point, then the 100 ms fade run out.
    void arreter(int c)
    {
        mur()->Btn_Stop_Click(static_cast<int16_t>(c), QStringLiteral("Test:arreter"));
        avancer(300);
    }

    static int32_t position(int c)
    {
        double d = 0;
        hote()->Amp3dj[static_cast<size_t>(c)]->SoundPositionGet(0, d);
        return static_cast<int32_t>(std::nearbyint(d));
    }

    static bool armee(int c)
    {
        const QToolButton* rouge = mur()->SftButtonNoCartoucheRed[static_cast<size_t>(c)];
        return !rouge->isHidden() && Frm_Main::Tag(rouge) == QStringLiteral("1") &&
               mur()->SftButtonNoCartouche[static_cast<size_t>(c)]->isHidden();
    }

    // A UDP output line that is usable, on loopback.
    static void activerSortie()
    {
        FrmSetup* s = FrmSetup::instance();
        s->TexteUDPIPCible[0]->setText(QStringLiteral("127.0.0.2"));
        s->TexteUDPPortCible[0]->setText(QStringLiteral("5999"));
        s->CheckReseauOut[0]->setValue(1);
    }

    // A mouse event sent to a control as the window system delivers it.
    static void souris(QWidget* w, QEvent::Type type, QPointF p, Qt::MouseButton bouton = Qt::LeftButton)
    {
        const Qt::MouseButtons boutons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(bouton);
        QMouseEvent e(type, p, w->mapToGlobal(p), bouton, boutons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};
