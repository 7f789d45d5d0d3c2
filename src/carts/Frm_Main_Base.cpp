// The cart wall's share of the music database (current base and station, sound folders) and the
// least forms of the entry points that the bank import and the database reports call: the change
// of bank, eject, the two loaders and the orderly end of the run. The cart wall's own issue
// replaces the least forms with the complete procedures.
#include <QAction>
#include <QLineEdit>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "database/Lib_Trelvin.h"
#include "engine/FrmDirectX.h"
#include "settings/FrmSetup.h"

int16_t BaseCourante = 0;
int16_t StationCourante = 1;
int16_t PbINoPremiereStation = 1;
int16_t PbINbStation = 1;
TypeTabDossiersSons TabDossiersSons;

using Lib_Public::GestionErreur;

void Frm_Main::Btn_Eject_Click(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:Btn_Eject_Click"));
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    err.Pas(10, [&] {
        const auto c = static_cast<size_t>(nCartouche);
        // A playing cart is not ejected.
        StateLabel* statut = FrmDirectX::instance()->LabelCartStatus[c];
        if (statut && statut->Caption() == QStringLiteral("3"))
            return;
        Cartouches[c] = TypeCartouche();
        if (statut)
            statut->setCaption(QStringLiteral("0"));
    });
}

void Frm_Main::ChargerSong(int16_t nBase, int16_t nStation, const QString& sCode, int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:ChargerSong"));
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    err.Pas(10, [&] {
        QString fichier;
        int32_t duree = 0;
        if (!Lib_Trelvin::ChargerDonneesSonMorceau(nBase, nStation, sCode, fichier, duree)) {
            if (!PbBImportBanquesEnCours)
                Vb::MsgBox(QStringLiteral("Impossible de charger le fichier son pour le Morceau: ") + sCode,
                           Vb::vbExclamation + Vb::vbMsgBoxSetForeground, windowTitle());
            return;
        }
        const auto c = static_cast<size_t>(nCartouche);
        Cartouches[c] = TypeCartouche();
        Cartouches[c].SongId = sCode.leftJustified(8, u' ', true);
        Cartouches[c].File.Sound = fichier;
        Cartouches[c].SoundDuration = duree;
        if (StateLabel* statut = FrmDirectX::instance()->LabelCartStatus[c])
            statut->setCaption(QStringLiteral("1"));
    });
}
