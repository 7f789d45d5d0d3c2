// Import of the banks of the sibling cart machine Ravelon: the 40 bank names from its server file,
// and the 24 carts of each bank from the "MURAB" records of the music database (file 29), loaded
// onto the cart wall bank by bank through the wall's own entry points. A bank is filled only once
// the wall really switched to it, so that no cart lands in the wrong bank file; the end saves all
// the settings, the new bank names among them.
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "engine/FrmDirectX.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;

namespace {

constexpr int16_t kFichierCles = 29;

QString statutCartouche(int16_t nCartouche)
{
    StateLabel* statut = FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(nCartouche)];
    return statut ? statut->Caption() : QString();
}

}  // namespace

void FrmSetup::Mnu01ImportBanquesRavelon_Click()
{
    const QString tag = QStringLiteral("FrmSetup:Mnu01ImportBanquesRavelon_Click");
    GestionErreur err(tag);
    Frm_Main* wall = Frm_Main::instance();
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;

    int reponse = Vb::vbNo;
    err.Pas(10, [&] {
        reponse = Vb::MsgBox(QStringLiteral("Voulez-vous importer les banques du Ravelon Veltaro ?\r\n\r\n"
                                            "Attention, cette opération écrasera les banques actuelles."),
                             Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground, wall->windowTitle());
    });
    if (reponse != Vb::vbYes)
        return;
    PbBImportBanquesEnCours = true;

    err.Pas(20, [&] {
        const QString serveur = DossierConfig + QStringLiteral("KX7_Ravelon_Serveur.ini");
        if (!Lib_Systeme::File_Exist(serveur, tag, false)) {
            Vb::MsgBox(QStringLiteral("Fichier non trouvé:\r\n\r\n") + serveur,
                       Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground, wall->windowTitle());
            return;
        }
        QString table;
        for (int serie = 1; serie <= 9; ++serie)
            table += Lib_Public::CompleterADroite(
                Lib_Systeme::LectureIni(serveur, QStringLiteral("Banque"),
                                        QStringLiteral("Serie_") + QString::number(serie), QString()),
                QStringLiteral("*"), 250);
        for (int i = 0; i < 40; ++i) {
            QString nom = table.mid(25 * i, 25);
            if (nom == QString(25, u'*'))
                continue;
            nom.replace(u'*', u' ');
            TexteBanque[static_cast<size_t>(i)]->setText(nom.trimmed());
        }
    });

    // Without the station's file of additional keys there is nothing to take the carts from: one
    // call tells the operator, and the carts are left alone.
    bool cartouches = true;
    err.Pas(30, [&] {
        if (base < 0 || base >= kNbBasesBTR || station < 1 || station > kNbStationsBTR ||
            FichiersBTROuverts[static_cast<size_t>(base)][static_cast<size_t>(station)][kFichierCles] != -1) {
            QString cle = QStringLiteral("MURABCTAAA00000000");
            Lib_Data_Pervasive::BTRieve(base, kBtrGetGreaterOrEqual, cle, 0, kFichierCles, station, tag);
            Lib_Public::TraceLog(-1, -1, -1,
                                 QStringLiteral("Warning: Ravelon import: file ") +
                                     QString::number(kFichierCles) +
                                     QStringLiteral(" is not open: the carts are not imported"),
                                 false, -1, QString(), true);
            cartouches = false;
        }
    });

    for (int16_t banque = 0; cartouches && banque < 40 && !PbBQuitterApplication; ++banque) {
        err.Pas(100 + banque, [&] {
            wall->MnuBanqueLoad_Click(banque);
            if (NoBanqueCourante != banque) {
                // The wall stayed on another bank (a cart plays, or the password was not given):
                // this bank's carts would land in that bank, so they are left out.
                Lib_Public::TraceLog(-1, -1, -1,
                                     QStringLiteral("Warning: Ravelon import: bank ") +
                                         Lib_Public::N2S(banque + 1, 2, 0, QStringLiteral("0")) +
                                         QStringLiteral(" not imported: the change of bank was refused"),
                                     false, -1, QString(), true);
                return;
            }
            for (int16_t col = 0; col < 4 && !PbBQuitterApplication; ++col) {
                for (int16_t rang = 0; rang < 6 && !PbBQuitterApplication; ++rang) {
                    const int16_t c = static_cast<int16_t>(6 * col + rang);
                    const auto n = static_cast<size_t>(c);
                    const QString prefixe =
                        QStringLiteral("MURABCT") + QChar(65 + banque) + QChar(65 + rang) + QChar(65 + col);
                    const QString depart = prefixe + QStringLiteral("00000000");
                    const QString borne = prefixe + QStringLiteral("zzzzzzzz");
                    bool trouve = false;
                    for (;;) {
                        BtrOP = kBtrGetGreaterOrEqual;
                        BtrCle = depart;
                        BtrNoCle = 0;
                        BtrNoFichier = kFichierCles;
                        Lib_Data_Pervasive::BTRieve(base, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, station,
                                                    tag);
                        if (BtrStatus == 0) {
                            trouve = BtrCle.left(10) == prefixe && ComparerClesBTR(BtrCle, borne) <= 0;
                            break;
                        }
                        if (BtrStatus == 9)
                            break;
                        // Retry reads again; Ignore leaves this cart as it is.
                        if (Lib_Data_Pervasive_2::ErreurBTrieve(base, BtrNoFichier, BtrCle, tag) !=
                                Vb::vbRetry ||
                            PbBQuitterApplication)
                            break;
                    }
                    if (!trouve) {
                        QApplication::processEvents();
                        continue;
                    }
                    TypeEnrCleComplementaire enr;
                    enr.setOctets(EnrCleComplementaire.Octets());
                    const QString statut = statutCartouche(c);
                    if (statut == QStringLiteral("1") || statut == QStringLiteral("2"))
                        wall->Btn_Eject_Click(c);
                    const QString apres = statutCartouche(c);
                    if (!(apres.isEmpty() || apres == QStringLiteral("0"))) {
                        QApplication::processEvents();
                        continue;
                    }
                    const QString code = enr.Code();
                    if (code == QStringLiteral("xxxxxxxx")) {
                        const QString sons =
                            DossierSettings + QStringLiteral("KX7_Ravelon/KX7_Ravelon_Sons_Exterieurs.ini");
                        const QString section = enr.TypeCle();
                        const QString cle = enr.Valeur();
                        const QString fichier = Lib_Systeme::LectureIni(sons, section, cle, QString());
                        if (!fichier.trimmed().isEmpty() && Lib_Systeme::File_Exist(fichier, tag, false))
                            wall->ChargerFichierSonExterne(
                                c, fichier,
                                Lib_Systeme::LectureIni(sons, section, cle + QStringLiteral("_Titre"),
                                                        QString()),
                                Lib_Systeme::LectureIni(sons, section, cle + QStringLiteral("_Artiste"),
                                                        QString()));
                    } else {
                        wall->ChargerSong(base, station, code, c);
                    }
                    if (enr.Donnee(2) == QStringLiteral("1"))
                        wall->SftButtonLoop[n]->setChecked(true);
                    wall->CheckHook[n]->setValue(enr.Donnee(4) == QStringLiteral("1") ? 1 : 0);
                    if (enr.Donnee(5) == QStringLiteral("1"))
                        wall->SftButtonLink[n]->setChecked(true);
                    const QString signe = enr.Donnee(6);
                    if (signe == QStringLiteral("+") || signe == QStringLiteral("-")) {
                        const double valeur = NombreTexte(enr.Donnee(7, 4));
                        Cartouches[n].Level =
                            static_cast<float>(signe == QStringLiteral("-") ? -valeur : valeur);
                    }
                    if (enr.Donnee(31) == QStringLiteral("1"))
                        wall->CheckIntro[n]->setValue(1);
                    QApplication::processEvents();
                }
            }
        });
    }

    // All settings are saved, the new bank names among them: the operator confirmed an import
    // that rewrites every bank, and the settings written are the ones the program now runs with.
    err.Pas(200, [&] { SaveSettings(); });
    PbBImportBanquesEnCours = false;
    err.Pas(210, [&] {
        Vb::MsgBox(QStringLiteral("Import des banque du Ravelon terminé"),
                   Vb::vbInformation + Vb::vbMsgBoxSetForeground, wall->windowTitle());
    });
}
