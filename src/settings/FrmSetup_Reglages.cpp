// The options window keeps the typed store current: each control that holds a setting writes its
// value into the store whenever it changes, by the operator or by code. These connections are made
// before the controls' own handlers are connected, so the store already holds the new value when a
// handler (or anything it calls) reads it.
#include <QLineEdit>
#include <QRadioButton>

#include "settings/FrmSetup.h"
#include "settings/Reglages.h"

namespace {

// The first reference of the run to the store loads the options window, as a reference to one of
// its controls always did.
void chargerFenetre()
{
    // The returned window is not needed: asking for the instance is what gets it built, and its
    // controls then fill the store.
    FrmSetup::instance();
}

// The comma expression makes the registration part of a variable's initialization: SetChargeur
// runs before main's own work, without a call from anywhere else, and the constant merely keeps
// the resulting true.
const bool g_chargeurInscrit = (Reglages::SetChargeur(&chargerFenetre), true);

}  // namespace

// Each helper below copies the control's present value first and connects afterwards. Without the
// first copy, a control that already holds its value and raises no signal would leave the store's
// field stale. The lambdas keep references to the store's own fields, so the store must outlive
// these connections, and its containers must not be resized once they are made: a moved element
// would leave a dangling reference.
void FrmSetup::lierReglages()
{
    Reglages::Store& r = Reglages::AEcrire();
    auto coche = [this](VbCheckBox* boite, Reglages::Coche& champ) {
        champ = boite->Value();
        connect(boite, &VbCheckBox::Click, this, [boite, &champ] { champ = boite->Value(); });
    };
    // A list's selection changes by a choice (Click) and also when code fills or empties it.
    auto liste = [this](VbComboBox* l, int32_t& champ, QString* texte = nullptr) {
        // What goes into the store is the position in the list, so reordering a list's entries
        // changes the meaning of the stored number. Lists that pass a text pointer keep the shown
        // text beside it, updated in the same call so that the two agree.
        auto lire = [l, &champ, texte] {
            champ = l->ListIndex();
            if (texte)
                *texte = l->Text();
        };
        lire();
        connect(l, &VbComboBox::Click, this, lire);
        connect(l, &QComboBox::currentIndexChanged, this, lire);
    };
    auto texte = [this](QLineEdit* boite, QString& champ) {
        champ = boite->text();
        connect(boite, &QLineEdit::textChanged, this, [boite, &champ] { champ = boite->text(); });
    };
    // The operator's moves raise Scroll before the slider's other listeners see the new value.
    auto curseur = [this](VbSlider* s, int32_t& champ) {
        champ = s->value();
        connect(s, &VbSlider::Scroll, this, [s, &champ] { champ = s->value(); });
        connect(s, &QAbstractSlider::valueChanged, this, [s, &champ] { champ = s->value(); });
    };
    auto couleur = [this](ColorPicker* p, int32_t& champ) {
        champ = p->Color();
        connect(p, &ColorPicker::ColorChanged, this, [p, &champ] { champ = p->Color(); });
    };

    liste(ComboNbCartouches, r.colonnes.nbLignes);
    Reglages::SectionCartouches& c = r.cartouches;
    coche(CheckColonnes[0], c.lierTout);
    coche(CheckColonnes[1], c.flash);
    coche(CheckColonnes[2], r.frmRecherche.affichage);
    coche(CheckColonnes[3], c.affichageReduit);
    coche(CheckColonnes[4], c.armerSuivante);
    coche(CheckColonnes[5], c.couleurDernierONAIR);
    coche(CheckColonnes[6], c.pochette);
    // Boxes 7 to 10 of the array are the per-column versions of box 3: box 7 goes to column 0 and
    // box 10 to column 3. The indexes of this array are spread over several sections of the store,
    // so a box inserted in the middle shifts the bindings after it.
    for (size_t i = 0; i < 4; ++i)
        coche(CheckColonnes[7 + i], c.affichageReduitColonne[i]);
    coche(CheckColonnes[11], r.asio.premier);
    coche(CheckColonnes[12], r.affichage.auDessus);
    liste(ComboTaillePolice, r.windows.taillePolice);
    for (size_t n = 0; n < 3; ++n)
        liste(ComboClickBtnNoCartouche[n], r.btnNoCartouche.action[n]);

    for (size_t k = 0; k < 4; ++k) {
        Reglages::SectionCart& col = r.cart[k];
        coche(CheckColonneVisible[k], col.visible);
        coche(CheckColonneConvertirSons[k], col.convertirSons);
        coche(CheckColonneGenererGraphique[k], col.genererGraphique);
        coche(CheckColonneAfficherDegrade[k], col.afficherDegrade);
        liste(ComboDegrade[k], col.couleurDegrade);
        coche(CheckColonneCorvaneONAIR[k], col.corvaneONAIR);
        coche(CheckColonneTitrageRDS[k], col.titrageRDS);
        // The outer index picks the row of boxes and the inner one the box in it, so box 2 of row
        // 1 lands in cart[1].exclusif[2].
        for (size_t j = 0; j < 4; ++j)
            coche(exclu(static_cast<int>(k))[j], col.exclusif[j]);
        // The array's number selects the serial line and k the box: box 2 of the third array goes
        // to portCOM[2].actif[2].
        coche(CheckPortCOMActif1[k], r.portCOM[0].actif[k]);
        coche(CheckPortCOMActif2[k], r.portCOM[1].actif[k]);
        coche(CheckPortCOMActif3[k], r.portCOM[2].actif[k]);
        coche(CheckPortCOMActif4[k], r.portCOM[3].actif[k]);
        curseur(SliderASIOLevelOut[k], col.levelASIO);
        // The list box needs its own reader because the helper for lists takes a VbComboBox. k is
        // captured by value, since the loop variable is gone by the time a signal arrives.
        auto canal = [this, k, &col] { col.noChannelASIO = ListAsioOutputChannels[k]->ListIndex(); };
        canal();
        connect(ListAsioOutputChannels[k], &VbListBox::Click, this, canal);
        connect(ListAsioOutputChannels[k], &QListWidget::currentRowChanged, this, canal);
    }
    // This loop goes up to 6, two more than the column loop above: entries 4 and 5 of cart have an
    // output device and an analog level but none of the column options.
    for (size_t k = 0; k < 6; ++k) {
        liste(ComboPeripheriqueOut[k], r.cart[k].device, &r.cart[k].deviceName);
        curseur(SliderAnalogLevelOut[k], r.cart[k].analogLevel);
    }

    // The store's size drives this loop, as it does for the streams and colours below, so the
    // window's control arrays must have at least as many entries.
    for (size_t e = 0; e < r.clavier.raccourcis.size(); ++e) {
        Reglages::Raccourci& raccourci = r.clavier.raccourcis[e];
        coche(CheckCtrl[e], raccourci.ctrl);
        coche(CheckAlt[e], raccourci.alt);
        coche(CheckShift[e], raccourci.shift);
        liste(ComboClavier[e], raccourci.touche);
    }

    for (size_t i = 0; i < 4; ++i) {
        Reglages::LigneUDPSortie& sortie = r.udp.sorties[i];
        texte(TexteUDPIPCible[i], sortie.ip);
        texte(TexteUDPPortCible[i], sortie.port);
        coche(CheckReseauOut[i], sortie.actif);
        Reglages::LigneUDPEntree& entree = r.udp.entrees[i];
        texte(TexteUDPIPSource[i], entree.ip);
        texte(TexteUDPPortSource[i], entree.port);
        coche(CheckReseau[i], entree.actif);
        texte(TexteUDPAutorises[i], entree.autorises);
    }
    texte(TexteDossierCorvaneONAIR, r.corvaneONAIR.dossier);
    for (size_t i = 0; i < 2; ++i) {
        texte(TexteCorvaneONAIRAdresse[i], r.corvaneONAIR.serveurs[i].adresse);
        texte(TexteCorvaneONAIRPort[i], r.corvaneONAIR.serveurs[i].port);
    }
    coche(CheckUseCorvaneP8R8, r.corvaneP8R8.actif);
    texte(TexteUDPAdresseP8R8, r.corvaneP8R8.adresse);
    texte(TexteUDPPortCorvaneP8R8, r.corvaneP8R8.port);

    coche(CheckMIDI[0], r.midi.actif);
    coche(CheckMIDI[1], r.midi.remontee);
    coche(CheckMIDI[2], r.midi.pause);

    for (size_t i = 0; i < r.streams.size(); ++i) {
        texte(TexteStreamTitre[i], r.streams[i].titre);
        texte(TexteStreamAdresse[i], r.streams[i].adresse);
    }
    liste(ComboExportFormats, r.exportSon.format);
    auto option = [this](QRadioButton* bouton, int32_t& champ, int32_t valeur) {
        // An unticked button writes nothing, so the buttons of a group can share one field: the
        // ticked one sets it whatever the order of the calls.
        auto lire = [bouton, &champ, valeur] {
            if (bouton->isChecked())
                champ = valeur;
        };
        lire();
        // A button of a group that is cleared by code without another being ticked leaves no choice.
        connect(bouton, &QRadioButton::toggled, this, [bouton, &champ, valeur](bool actif) {
            // The comparison with valeur makes the order of a group's two signals harmless. Going
            // from 44100 to 48000, if the old button reports first the field passes through 0 and
            // ends at 48000; if it reports last, 48000 differs from its 44100 and the field is
            // left alone.
            if (actif)
                champ = valeur;
            else if (champ == valeur && !bouton->isChecked())
                champ = 0;
        });
    };
    option(Option11025, r.exportSon.frequence, 11025);
    option(Option22050, r.exportSon.frequence, 22050);
    option(Option44100, r.exportSon.frequence, 44100);
    option(Option48000, r.exportSon.frequence, 48000);
    option(OptionMono, r.exportSon.canaux, 1);
    option(OptionStereo, r.exportSon.canaux, 2);
    option(Option8bits, r.exportSon.bits, 8);
    option(Option16bits, r.exportSon.bits, 16);
    option(Option32Bits, r.exportSon.bits, 32);
    // The float format shares the field with the integer depths, so it needs a number apart from
    // 32: 32000 marks it and is not a count of bits.
    option(Option32BitsFloat, r.exportSon.bits, 32000);

    for (size_t b = 0; b < 40; ++b) {
        texte(TexteBanque[b], r.banques.nom[b]);
        texte(TexteBanquePW[b], r.banques.motDePasse[b]);
    }
    for (size_t s = 0; s < r.couleurs.size(); ++s) {
        couleur(ColorPickerTexte[s], r.couleurs[s].texte);
        couleur(ColorPickerFond[s], r.couleurs[s].fond);
    }
}
