// The GPIO board and its inputs and outputs on the options window. The driver is opened and its
// boards counted by InitP8R8 (run by the retry timer), a board is activated by ActiveP8R8, and the
// poll reads its input ports into the input boxes. Each change of an input box runs the input
// logic, which starts, stops and arms carts column by column through the cart wall's entry points;
// each change of an output box writes the outputs: the whole word to a ready local board, or in
// bridge mode a datagram to the Corvane P8R8 program with the outputs whose value differs from the
// one last sent.
//
// The local driver is a board on a GPIO character device, named in [P8R8] by "GpioChip" (default
// "gpiochip0"), "GpioEntrees" (input lines, default "0-15") and "GpioSorties" (output lines,
// default "16-31"), read at each initialisation; a driver installed with gpio::InstallerPilote
// takes its place.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "carts/MurCartouches.h"
#include "carts/ProprietesControles.h"
#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "engine/FrmDirectX.h"
#include "network/Frm_MainBis.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

bool PbBDriverUniDAQ = false;

namespace {

void tracer(const QString& sTexte)
{
    TraceLog(-1, -1, -1, sTexte);
}

std::unique_ptr<gpio::Pilote>& piloteLocal()
{
    static std::unique_ptr<gpio::Pilote> pilote;
    return pilote;
}

gpio::Pilote* pilote()
{
    if (gpio::Pilote* p = gpio::PiloteInstalle())
        return p;
    return piloteLocal().get();
}

// The board on the GPIO character device the settings name, made afresh for each initialisation.
gpio::Pilote* piloteDepuisReglages()
{
    if (gpio::Pilote* p = gpio::PiloteInstalle())
        return p;
    const QString fichier = FrmSetup::FichierSettings();
    IniFile::clearCache();
    const auto lire = [&](const QString& cle, const QString& defaut) {
        if (fichier.isEmpty())
            return defaut;
        const QString v = Lib_Systeme::LectureIni(fichier, QStringLiteral("P8R8"), cle, defaut).trimmed();
        return v.isEmpty() ? defaut : v;
    };
    std::vector<unsigned> entrees(16);
    std::vector<unsigned> sorties(16);
    for (unsigned k = 0; k < 16; ++k) {
        entrees[k] = k;
        sorties[k] = 16 + k;
    }
    piloteLocal().reset();
    piloteLocal() = std::make_unique<gpio::CarteGpiod>(
        lire(QStringLiteral("GpioChip"), QStringLiteral("gpiochip0")),
        gpio::CarteGpiod::LireLignes(lire(QStringLiteral("GpioEntrees"), QString()), entrees),
        gpio::CarteGpiod::LireLignes(lire(QStringLiteral("GpioSorties"), QString()), sorties));
    return piloteLocal().get();
}

QString statut(int c)
{
    return FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(c)]->Caption();
}

QWidget* rouge(MurCartouches* mur, int c)
{
    return mur->ControleCartouche(MurCartouches::Controle::NumeroRouge, static_cast<int16_t>(c));
}

bool rougeVisible(MurCartouches* mur, int c)
{
    return !rouge(mur, c)->isHidden();
}

bool rougeArme(MurCartouches* mur, int c)
{
    return ProprietesControles::Tag(rouge(mur, c)) == QStringLiteral("1");
}

}  // namespace

void FrmSetup::ChckBoxP8R8In_Click(int Index)
{
    if (Index < 0 || Index > 15)
        return;
    if (MurCartouches::EntreeRefusee(QStringLiteral("GPIO: Input %1 = %2")
                                         .arg(Index)
                                         .arg(ChckBoxP8R8In[static_cast<size_t>(Index)]->Value())))
        return;
    GestionErreur err(QStringLiteral("FrmSetup:ChckBoxP8R8In_Click"));
    MurCartouches* mur = MurCartouches::instance();
    const bool continu = CheckP8R8ModeContinu->Value() == 1;
    for (int c = 0; c < 4; ++c) {
        const auto k = static_cast<size_t>(c);
        err.Pas(10 + c, [&] {
            if (CheckP8R8ColActif[k]->Value() != 1)
                return;
            const int depart = ComboP8R8ColConnecteur[k]->ListIndex();
            const int suivante = ComboP8R8ColArmerSuivante[k]->ListIndex();
            const int precedente = ComboP8R8ColArmerPrecedente[k]->ListIndex();
            const int premiere = 6 * c;
            const int derniere = premiere + 5;
            const auto valeur = [&](int b) { return ChckBoxP8R8In[static_cast<size_t>(b)]->Value(); };
            if (depart == Index) {
                int armee = -1;
                for (int w = premiere; w <= derniere && armee < 0; ++w)
                    if (rougeVisible(mur, w))
                        armee = w;
                if (armee < 0)
                    return;
                using Bouton = MurCartouches::Bouton;
                const auto w = static_cast<int16_t>(armee);
                if (!mur->BoutonActif(Bouton::Play, w))
                    return;
                if (valeur(depart) == 1) {
                    if (mur->BoutonEnfonce(Bouton::Play, w)) {
                        if (!continu)
                            mur->Btn_Stop_Click(w, QStringLiteral("FrmSetup:ChckBoxP8R8In_Click:C"));
                    } else {
                        mur->SetBoutonEnfonce(Bouton::Play, w, true);
                        mur->Btn_Play_Click(w);
                    }
                } else if (mur->BoutonEnfonce(Bouton::Play, w) && continu) {
                    mur->Btn_Stop_Click(w, QStringLiteral("FrmSetup:ChckBoxP8R8In_Click:D"));
                }
                return;
            }
            const bool versLeBas = suivante == Index;
            if ((!versLeBas && precedente != Index) || valeur(Index) != 1)
                return;
            // The reference: the armed cart, else a cart with status "2", else a playing one,
            // searched from the top for the next cart and from the bottom for the previous one.
            int reference = -1;
            for (const auto& critere :
                 {std::function<bool(int)>([&](int w) { return rougeArme(mur, w); }),
                  std::function<bool(int)>([](int w) { return statut(w) == QStringLiteral("2"); }),
                  std::function<bool(int)>([](int w) { return statut(w) == QStringLiteral("3"); })}) {
                for (int i = 0; i < 6 && reference < 0; ++i) {
                    const int w = versLeBas ? premiere + i : derniere - i;
                    if (critere(w))
                        reference = w;
                }
                if (reference >= 0)
                    break;
            }
            int cible = reference < 0 ? premiere : reference + (versLeBas ? 1 : -1);
            cible = std::clamp(cible, premiere, derniere);
            const QString s = statut(cible);
            if (s == QStringLiteral("1") || s == QStringLiteral("4"))
                mur->Btn_No_Cart_Arm_Cart(static_cast<int16_t>(cible));
        });
    }
}

void FrmSetup::ChckBoxP8R8Out_Click(int)
{
    const int16_t pont = CheckUseCorvaneP8R8->Value();
    if (pont == 1 || (pont == 0 && PbBCarteP8R8Prete))
        SendP8R8();
}

void FrmSetup::SendP8R8(bool bEtatComplet)
{
    GestionErreur err(QStringLiteral("FrmSetup:SendP8R8"));
    const int16_t modePont = CheckUseCorvaneP8R8->Value();
    if (modePont == 0) {
        if (!PbBCarteP8R8Prete)
            return;
        err.Pas(20, [&] {
            gpio::Pilote* p = pilote();
            if (!p)
                return;
            uint32_t mot = 0;
            const int largeur = std::clamp<int>(LargeurPortUniDAQ, 0, 16);
            for (int k = 0; k < largeur; ++k)
                if (ChckBoxP8R8Out[static_cast<size_t>(k)]->Value() == 1)
                    mot |= 1U << k;
            const int32_t port = ComboP8R8Port[0]->ListIndex();
            if (!p->WriteDO(NoCarteUniDAQ, static_cast<int16_t>(port), mot) && !p->Erreur().isEmpty())
                tracer(QStringLiteral("P8R8: Err: Write: ") + p->Erreur());
        });
        return;
    }
    if (modePont != 1)
        return;
    // One message waits at most: when it leaves, the outputs that differ from what it carried
    // follow it in the next one.
    if (PvBMessageP8R8EnAttente && !bEtatComplet)
        return;
    err.Pas(10, [&] {
        // An output's tag takes the value sent only once its datagram left: a change the network
        // lost stays different from its tag and goes out with the next message.
        QString paires;
        std::vector<std::pair<int, QString>> envoyees;
        for (int k = 0; k < 16; ++k) {
            VbCheckBox* boite = ChckBoxP8R8Out[static_cast<size_t>(k)];
            const QString tag = ProprietesControles::Tag(boite);
            const QString lettre(QChar(u'A' + k));
            if (boite->Value() == 1 && (tag != QStringLiteral("1") || bEtatComplet)) {
                paires += lettre + u'1';
                envoyees.emplace_back(k, QStringLiteral("1"));
            } else if (boite->Value() == 0 && (tag == QStringLiteral("1") || bEtatComplet)) {
                paires += lettre + u'0';
                envoyees.emplace_back(k, QStringLiteral("0"));
            }
        }
        QPointer<FrmSetup> moi(this);
        PvBMessageP8R8EnAttente = true;
        Frm_MainBis::instance()->SendDataUDPSocketWrenchOutCorvaneP8R8(
            QStringLiteral("P8R8Out:") + paires, [moi, envoyees](bool bEnvoye) {
                if (!moi)
                    return;
                moi->PvBMessageP8R8EnAttente = false;
                if (!bEnvoye)
                    return;
                for (const auto& [k, valeur] : envoyees)
                    ProprietesControles::setTag(moi->ChckBoxP8R8Out[static_cast<size_t>(k)], valeur);
                // An output that changed again while this message was on its way is sent now.
                if (moi->CheckUseCorvaneP8R8->Value() != 1 || PbBQuitterApplication)
                    return;
                for (VbCheckBox* boite : moi->ChckBoxP8R8Out)
                    if ((boite->Value() == 1) != (ProprietesControles::Tag(boite) == QStringLiteral("1"))) {
                        moi->SendP8R8();
                        return;
                    }
            });
    });
}

// =============================================================================================
// The driver, the activation and the poll

namespace {

// Both bit panels on (the board runs) or off.
void panneaux(FrmSetup* s, bool actifs)
{
    for (VbCheckBox* b : {s->ChckBoxP8R8In[0], s->ChckBoxP8R8Out[0]})
        if (QWidget* panneau = b->parentWidget())
            panneau->setEnabled(actifs);
}

}  // namespace

void FrmSetup::InitP8R8()
{
    GestionErreur err(QStringLiteral("FrmSetup:InitP8R8"));
    if (CheckUseCorvaneP8R8->Value() != 0)
        return;
    err.Pas(10, [&] {
        panneaux(this, false);
        CheckP8R8Active->setText(QStringLiteral("Active"));
    });
    err.Pas(20, [&] { cbCardType->setListIndex(2); });
    // The only driver of this platform describes its boards by model and ports.
    PbBDriverUniDAQ = true;
    gpio::Pilote* p = nullptr;
    bool existe = false;
    err.Pas(30, [&] {
        p = piloteDepuisReglages();
        existe = p->Existe();
        if (existe)
            tracer(QStringLiteral("P8R8: File found: ") + p->Chemin() + QStringLiteral(" |Version: ") +
                   p->Version());
        else
            tracer(QStringLiteral("P8R8: Err: File not found: ") + p->Chemin());
    });
    err.Pas(40, [&] {
        if (!existe)
            return;
        PvICardP8R8Nb = p->DriverInit();
        // A driver that is there but does not open says why; the count stays 0.
        if (PvICardP8R8Nb <= 0 && !p->Erreur().isEmpty())
            tracer(QStringLiteral("P8R8: Err: Driver cannot open: ") + p->Chemin() + QStringLiteral(": ") +
                   p->Erreur());
    });
    err.Pas(50, [&] {
        if (PvICardP8R8Nb <= 0) {
            PvICardP8R8Nb = 0;
            if (existe && CheckP8R8Presente->Value() == 1) {
                Lib_Public::TraceLogEncadre(-1, -1, -1, QStringLiteral("P8R8: Err: Driver Open Error"),
                                            QStringLiteral("="), true);
                if (PvINbEssaisInitP8R8 == 0) {
                    PvINbEssaisInitP8R8 = 10;
                    if (!PbBQuitterApplication)
                        TimerP8R8ErrInit.start(5000);
                }
            }
            CheckP8R8Active->setEnabled(false);
            PbBCarteP8R8Prete = false;
            return;
        }
        CheckP8R8Active->setEnabled(true);
        PbBCarteP8R8Prete = true;
        ActiveP8R8();
    });
}

void FrmSetup::ActiveP8R8()
{
    GestionErreur err(QStringLiteral("FrmSetup:ActiveP8R8"));
    if (CheckUseCorvaneP8R8->Value() != 0)
        return;
    if (CheckP8R8Active->text() != QStringLiteral("Active")) {
        CheckP8R8Active->setText(QStringLiteral("Active"));
        TimerP8R8.stop();
        panneaux(this, false);
        return;
    }
    tracer(QStringLiteral("P8R8: Check to active P8R8 card"));
    err.Pas(10, [&] {
        gpio::Pilote* p = pilote();
        if (!p)
            return;
        cbCardType->Clear();
        if (PvICardP8R8Nb > gpio::kCartesMax)
            tracer(QStringLiteral("P8R8: Warning: %1 boards, the first %2 are used")
                       .arg(PvICardP8R8Nb)
                       .arg(gpio::kCartesMax));
        const int nb = std::min<int>(PvICardP8R8Nb, gpio::kCartesMax);
        for (int n = 0; n < nb; ++n) {
            gpio::InfosCarte infos;
            QString modele;
            if (!p->GetCardInfo(static_cast<int16_t>(n), infos, modele))
                infos = gpio::InfosCarte{};
            InfosCarteUniDAQ[static_cast<size_t>(n)] = infos;
            modele.replace(QChar(u'\0'), QChar(u' '));
            modele = modele.trimmed();
            cbCardType->AddItem(modele);
            tracer(QStringLiteral("P8R8: Model: ") + modele);
        }
        if (cbCardType->ListCount() > 0)
            cbCardType->setListIndex(0);
    });
    err.Pas(20, [&] {
        if (PvITypeCarteP8R8 == 0 || PvITypeCarteP8R8 == 1) {
            PvINbCanauxP8R8 = PvITypeCarteP8R8 == 0 ? 16 : 8;
            if (PvITypeCarteP8R8 < cbCardType->ListCount())
                cbCardType->setListIndex(PvITypeCarteP8R8);
            CheckP8R8Active->setText(QStringLiteral("Stop"));
            if (!PbBQuitterApplication)
                TimerP8R8.start();
            panneaux(this, true);
        } else {
            PvINbCanauxP8R8 = 0;
            PvITypeCarteP8R8 = 2;
            if (cbCardType->ListCount() > 2)
                cbCardType->setListIndex(2);
        }
    });
}

void FrmSetup::CheckP8R8Active_Click()
{
    ActiveP8R8();
}

void FrmSetup::cbCardType_Click()
{
    GestionErreur err(QStringLiteral("FrmSetup:cbCardType_Click"));
    const int32_t choix = cbCardType->ListIndex();
    if (choix < 0 || !PbBDriverUniDAQ || choix >= gpio::kCartesMax)
        return;
    err.Pas(10, [&] {
        NoCarteUniDAQ = static_cast<int16_t>(choix);
        const gpio::InfosCarte& infos = InfosCarteUniDAQ[static_cast<size_t>(choix)];
        LargeurPortUniDAQ = infos.largeurPortBidir;
        const auto remplir = [](VbComboBox* liste, int nb) {
            if (nb <= 0)
                return;
            liste->Clear();
            for (int i = 0; i < nb; ++i)
                liste->AddItem(QStringLiteral("Port ") + QString::number(i));
            liste->setListIndex(0);
        };
        remplir(ComboP8R8Port[0], infos.nbPortsBidir + infos.nbPortsSortie);
        remplir(ComboP8R8Port[1], infos.nbPortsBidir + infos.nbPortsEntree);
        gpio::Pilote* p = pilote();
        if (infos.nbPortsBidir > 0 && p && NoPortOutUniDAQ >= 0 && NoPortOutUniDAQ < 32)
            p->SetDIOModes32(NoCarteUniDAQ, 1U << NoPortOutUniDAQ);
    });
}

void FrmSetup::ComboP8R8Port_Click(int Index)
{
    if (Index == 0)
        NoPortOutUniDAQ = static_cast<int16_t>(ComboP8R8Port[0]->ListIndex());
}

void FrmSetup::TimerP8R8_Timer()
{
    if (PbBQuitterApplication)
        return;
    if (PvBPollP8R8EnCours) {
        tracer(QStringLiteral("P8R8: Warning: FrmSetup:TimerP8R8_Timer already In Process"));
        return;
    }
    PvBPollP8R8EnCours = true;
    GestionErreur err(QStringLiteral("FrmSetup:TimerP8R8_Timer"));
    err.Pas(10, [&] {
        gpio::Pilote* p = pilote();
        if (CheckUseCorvaneP8R8->Value() != 0 || !PbBCarteP8R8Prete || !p)
            return;
        // Port 0 feeds boxes 0-7 and port 1 boxes 8-15; a board's further ports are not read.
        const int nbPorts = std::min<int>(ComboP8R8Port[1]->ListCount(), 2);
        for (int port = 0; port < nbPorts; ++port) {
            const int decalage = port == 0 ? 0 : 8;
            const uint32_t lecture = p->ReadDI(NoCarteUniDAQ, static_cast<int16_t>(port));
            auto& aZero = PvBPortP8R8AZero[static_cast<size_t>(port)];
            if (lecture > 0) {
                for (int b = 0; b < 8; ++b) {
                    VbCheckBox* boite = ChckBoxP8R8In[static_cast<size_t>(b + decalage)];
                    const int16_t bit = (lecture >> b) & 1U ? 1 : 0;
                    if (boite->Value() != bit)
                        boite->setValue(bit);
                }
                aZero = false;
            } else if (!aZero) {
                aZero = true;
                for (int b = 0; b < 8; ++b) {
                    VbCheckBox* boite = ChckBoxP8R8In[static_cast<size_t>(b + decalage)];
                    if (boite->Value() == 1)
                        boite->setValue(0);
                }
            }
        }
    });
    PvBPollP8R8EnCours = false;
}
