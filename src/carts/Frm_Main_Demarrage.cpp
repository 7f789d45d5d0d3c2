// The start of the run: the working folders and the choice of suite or stand-alone mode
// (Form_Initialize), the load step that brings the whole program up behind the splash window
// (Form_Load), the close box (Form_QueryUnload), and the opening and closing of the music
// database's file set. A set another station holds locked while nobody attends (a start, a bank
// load) is not waited for: it is left closed and checked again beside the wall, on a thread of its
// own, until it opens.
//
// Folders read from the suite's INI files are Windows-made paths: they go through the PathMap
// translation once, here, and the folder globals hold their local form. The sound-folder table
// keeps the texts as read; its readers translate them on use.
#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "carts/FrmMsg.h"
#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/PremierDessin.h"
#include "common/TextFile.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/WinColor.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "devices/Frm05_MIDI.h"
#include "devices/Lib_MIDI.h"
#include "engine/FrmDirectX.h"
#include "network/Frm_MainBis.h"
#include "network/TrameBalises.h"
#include "platform/btrieve/Btrieve.h"
#include "platform/soundeditor/SoundBlocks.h"
#include "platform/soundeditor/SoundExporter.h"
#include "playlist/FrmListeDiffusion.h"
#include "settings/FrmSetup.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"
#include "video/FrmWebRadios.h"
#include "video/Frm_MainVideo.h"

std::array<QString, 10> PbSNomStation;
bool Abandon_Au_Lancement = false;
bool PbBModeIDE = false;

using Lib_Public::CheckRep;
using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

namespace {

// Open flags of the file sets, one per base, and whether the file definitions are loaded.
std::array<bool, 5> g_baseOuverte{};
bool g_definitionsChargees = false;

// The file set of a base, in opening order; closing runs through it backwards.
constexpr std::array<int16_t, 14> kFichiersBase = {20, 21, 22, 23, 24, 26, 28, 29, 31, 32, 35, 37, 47, 55};

// The base another station held locked when nobody attended (a start, a bank load): its station
// range, whether its file set is still to open, and whether the check of its lock runs now. Set by
// LaisserBaseVerrouillee, checked every kRepriseBaseMs by VerifierBaseVerrouillee, ended by
// FinBaseVerrouillee once its set is open and its carts are loaded.
struct BaseVerrouillee {
    bool enAttente = false;
    bool aOuvrir = false;
    bool verification = false;
    int16_t base = 0;
    int16_t premiere = 1;
    int16_t derniere = 1;
};
BaseVerrouillee g_verrouillee;
QTimer* g_repriseBase = nullptr;
constexpr int kRepriseBaseMs = 2000;

const QString& texteBaseVerrouillee()
{
    static const QString texte = QStringLiteral(
        "La base de données musicale est verrouillée par un autre poste.\n\n"
        "Les titres de la base seront chargés sur leurs cartouches dès qu'elle sera libre.");
    return texte;
}

// The notice tells the wall's own state, not an answer to the order that met the lock: an order
// from the network turns the boxes of what it runs into trace lines, so the notice waits for the
// order's end (a bank change it asked included); one such wait at a time.
constexpr int kAvisApresOrdreMs = 100;
bool g_avisPrevu = false;

void avisBaseVerrouillee(Frm_Main* mur)
{
    if (!g_verrouillee.enAttente || PbBQuitterApplication) {
        g_avisPrevu = false;
        return;
    }
    if (TrameBalises::OrdreEnCours()) {
        g_avisPrevu = true;
        QTimer::singleShot(kAvisApresOrdreMs, mur, [mur] { avisBaseVerrouillee(mur); });
        return;
    }
    g_avisPrevu = false;
    Vb::Notice(texteBaseVerrouillee(), Vb::vbExclamation + Vb::vbMsgBoxSetForeground, mur->windowTitle(),
               QString(), QStringLiteral("BaseVerrouillee"));
}

// Sections of the sound-folder table and the three-letter code of each nature.
struct Nature {
    const char* section;
    const char* code;
};
constexpr std::array<Nature, 12> kNatures = {{{"Dossiers_Sons_Mus", "000"},
                                              {"Dossiers_Sons_Jin", "JIN"},
                                              {"Dossiers_Sons_Lin", "LIN"},
                                              {"Dossiers_Sons_Rub", "RUB"},
                                              {"Dossiers_Sons_Inf", "INF"},
                                              {"Dossiers_Sons_Emi", "EMI"},
                                              {"Dossiers_Sons_Ann", "ANN"},
                                              {"Dossiers_Sons_Chr", "CHR"},
                                              {"Dossiers_Sons_Spe", "SPE"},
                                              {"Dossiers_Sons_Pre", "PRE"},
                                              {"Dossiers_Sons_Pub", "PUB"},
                                              {"Dossiers_Sons_Ext", "EXT"}}};

// A folder read from a suite INI file, in its local form with a closing "/" (empty stays empty).
QString dossierLocal(const QString& sValeur)
{
    if (sValeur.trimmed().isEmpty())
        return CheckRep(sValeur.trimmed());
    return CheckRep(PathMap::toLocal(sValeur.trimmed()));
}

void creer(const QString& sDossier)
{
    Lib_Systeme::VerificationEtCreationRepertoire(sDossier, true);
}

// Writes a stage of the start into the splash window and lets it paint; the trace log keeps it.
void etape(const QString& sTexte)
{
    TraceLog(-1, -1, -1, sTexte);
    if (PbBFrmMsgOuverte != 0)
        FrmMsg::instance()->LabelMsgInit->setText(sTexte);
    QCoreApplication::processEvents();
}

QString fichierSettings()
{
    return Reglages::FichierSettings();
}

// The files of the set of the base for a station range, as the file system names them.
QList<QByteArray> cheminsDuJeu(int16_t nPremiereStation, int16_t nDerniereStation)
{
    QList<QByteArray> chemins;
    for (const int16_t f : kFichiersBase)
        for (int s = std::max<int>(nPremiereStation, 1); s <= std::min<int>(nDerniereStation, kNbStationsBTR);
             ++s) {
            const QByteArray chemin = QFile::encodeName(PathMap::toLocal(
                CheckRep(DossierData) + Lib_Data_Pervasive::NomFichierBTR(f, static_cast<int16_t>(s - 1))));
            if (!chemins.contains(chemin))
                chemins << chemin;
        }
    return chemins;
}

// Whether another station holds one of these files locked now (asked without waiting).
bool unFichierVerrouille(const QList<QByteArray>& chemins)
{
    return std::any_of(chemins.begin(), chemins.end(), [](const QByteArray& chemin) {
        return Btrieve::lockStatus(chemin) == Btrieve::Status::FileInUse;
    });
}

}  // namespace

// =============================================================================================
// Working folders and suite mode

void Frm_Main::Form_Initialize()
{
    InitialiserDossiers(QCoreApplication::applicationDirPath(), Lib_Systeme::GetSpecialFolderLocation(5));
}

void Frm_Main::InitialiserDossiers(const QString& sDossierProgramme, const QString& sDossierDocuments)
{
    const QString tag = QStringLiteral("Frm_Main:Form_Initialize");
    GestionErreur err(tag);
    QString ordinateur;
    err.Pas(10, [&] { DossierApplication = CheckRep(sDossierProgramme); });
    err.Pas(20, [&] { ordinateur = Lib_Systeme::ComputerName(); });
    err.Pas(30, [&] { DossierDocuments = CheckRep(sDossierDocuments); });
    err.Pas(40, [&] {
        // The suite's catalogue program beside this one is the only sign of suite mode; an empty
        // file counts.
        Environnement_KX =
            Lib_Systeme::File_Exist(DossierApplication + QStringLiteral("KX7_Sorrel.exe"), tag) ||
            Lib_Systeme::File_Exist(DossierApplication + QStringLiteral("KX7_Sorrel"), tag);
    });
    TabDossiersSons = TypeTabDossiersSons();
    PbSNomStation = {};

    if (Environnement_KX) {
        QString systeme;
        err.Pas(50, [&] {
            DossierSettings = DossierApplication + QStringLiteral("Settings/");
            // The prefix map of Windows paths lives in the settings file.
            PathMap::loadFromIni(fichierSettings());
        });
        err.Pas(60, [&] {
            DossierConfig = dossierLocal(Lib_Systeme::LectureIni(
                DossierSettings + QStringLiteral("KX7_Config.ini"), QStringLiteral("Site"),
                QStringLiteral("Dossier_Config_Global"), QStringLiteral("C:\\Quillmark\\Veltaro\\Config\\")));
            creer(DossierConfig);
            systeme = DossierConfig + QStringLiteral("KX7_Systeme.ini");
        });
        const auto lire = [&](const QString& sCle, const QString& sDefaut) {
            return Lib_Systeme::LectureIni(systeme, QStringLiteral("Base_01"), sCle, sDefaut);
        };
        err.Pas(70, [&] {
            DossierLog = dossierLocal(lire(QStringLiteral("Dossier_Log"), QStringLiteral("C:\\QuillLog\\"))) +
                         QStringLiteral("Histo_KX7_Trelvin/");
            creer(DossierLog);
        });
        err.Pas(80, [&] {
            DossierLocal = dossierLocal(lire(QStringLiteral("Dossier_Local"),
                                             QStringLiteral("C:\\Quillmark\\Veltaro\\Settings\\_Local\\")));
            creer(DossierLocal);
        });
        err.Pas(90, [&] {
            DossierShared = dossierLocal(
                lire(QStringLiteral("Dossier_Shared"), QStringLiteral("C:\\Quillmark\\Veltaro\\Shared\\")));
            creer(DossierShared);
        });
        err.Pas(100, [&] {
            DossierData = dossierLocal(lire(QStringLiteral("Dossier_Data"), QStringLiteral("C:\\KX_Data\\")));
            creer(DossierData);
        });
        err.Pas(110, [&] {
            DossierBanques = DossierLocal + QStringLiteral("KX7_Trelvin/Bank/");
            creer(DossierBanques);
            DossierConvert = DossierLocal + QStringLiteral("KX7_Trelvin/Convert/");
            creer(DossierConvert);
            DossierImages = DossierLocal + QStringLiteral("KX7_Trelvin/Image/");
            creer(DossierImages);
        });
        err.Pas(120, [&] {
            // The station names, for the caption; entry 0 is the radio's.
            for (int k = 0; k < 10; ++k)
                PbSNomStation[static_cast<size_t>(k)] =
                    lire(QStringLiteral("Nom_Station_") + Lib_Public::N2S(k + 1, 2, 0, QStringLiteral("0")),
                         QString())
                        .trimmed();
            if (PbSNomStation[0].isEmpty())
                PbSNomStation[0] = QStringLiteral("Radio non référencée");
        });
        err.Pas(130, [&] { InitialiserDossiersSons(systeme, ordinateur); });
        err.Pas(140, [&] { CopieSauvegardeProgramme(lire(QStringLiteral("Dossier_Redist"), QString())); });
    } else {
        err.Pas(150, [&] {
            // The interface library's language and skin folders of the original belong to its own
            // controls; this program has no use for them and does not make them.
            const QString racine = DossierDocuments + QStringLiteral("Trelvin/");
            DossierLog = racine + QStringLiteral("Log/");
            creer(DossierLog);
            DossierSettings = racine + QStringLiteral("Settings/");
            creer(DossierSettings);
            DossierLocal = racine + QStringLiteral("Local/");
            creer(DossierLocal);
            DossierShared = racine + QStringLiteral("Shared/");
            creer(DossierShared);
            DossierConfig = racine + QStringLiteral("Config/");
            creer(DossierConfig);
            DossierData = racine + QStringLiteral("Data/");
            creer(DossierData);
            DossierBanques = racine + QStringLiteral("Bank/");
            creer(DossierBanques);
            DossierConvert = racine + QStringLiteral("Convert/");
            creer(DossierConvert);
            DossierImages = racine + QStringLiteral("Image/");
            creer(DossierImages);
            PbSNomStation[0] = QStringLiteral("Radio non référencée");
        });
        // Bank files made on Windows stations name their sounds with Windows paths too.
        err.Pas(160, [&] { PathMap::loadFromIni(fichierSettings()); });
    }
    err.Pas(165, [&] {
        // A save ended by a kill leaves its temporary file beside the file it was replacing (the
        // file itself is whole: the old one or the new one). Only the names those saves make, with
        // the writer's own mark, go, and not one that a save of another run still writes; the
        // operator's copies beside the banks stay, whatever they are called.
        const auto nettoyer = [](const QString& sDossier, const QString& sCibles) {
            if (sDossier.trimmed().isEmpty())
                return;
            for (const QString& nom : TextFile::removeInterruptedSaves(PathMap::toLocal(sDossier), sCibles))
                TraceLog(-1, -1, -1,
                         QStringLiteral("Warning: left by an interrupted save, removed: ") + sDossier + nom);
        };
        nettoyer(DossierBanques, QStringLiteral("Banque_(?:LD_)?[0-9]{2}\\.txt|Banque_Videos\\.txt"));
        nettoyer(DossierSettings + QStringLiteral("KX7_Trelvin/"),
                 QStringLiteral("KX7_Trelvin(?:_Positions)?\\.ini|KX7_Registry\\.ini"));
        // The sound editor's file of a load that a kill or a crash ended; the file of an editor
        // another run still works on stays.
        for (const QString& nom : soundeditor::TempStore::removeAbandoned())
            TraceLog(-1, -1, -1,
                     QStringLiteral("Warning: left by an interrupted editor load, removed: ") +
                         soundeditor::TempStore::folder() + QLatin1Char('/') + nom);
        // The hidden files of the editor's exports that a kill or a crash ended, in the folders
        // the exports went to; the files of exports another run still writes stay.
        for (const QString& chemin : soundeditor::removeAbandonedExports())
            TraceLog(-1, -1, -1,
                     QStringLiteral("Warning: left by an interrupted export, removed: ") + chemin);
    });
    err.Pas(170, [&] {
        PbSFormatDate = QStringLiteral("dd/MM/yyyy");
        PbSFormatHeure = QStringLiteral("HH:MM:SS");
    });
}

void Frm_Main::InitialiserDossiersSons(const QString& sSysteme, const QString& sOrdinateur)
{
    GestionErreur err(QStringLiteral("Frm_Main:Form_Initialize"));
    const QString qmSys = DossierConfig + QStringLiteral("QM_SYS.ini");
    for (size_t n = 0; n < kNatures.size(); ++n) {
        const QString section = QString::fromLatin1(kNatures[n].section);
        const QString code = QString::fromLatin1(kNatures[n].code);
        for (size_t r = 0; r < 10; ++r) {
            QString& entree = TabDossiersSons[0][n][r];
            bool finNature = false;
            err.Pas(10, [&] {
                entree = Lib_Systeme::LectureIni(
                    sSysteme, section, Lib_Public::N2S(static_cast<double>(r), 2, 0, QStringLiteral("0")),
                    QString());
                // EMI, ANN, CHR and SPE without a folder of their own take the INF one.
                if (entree.trimmed().isEmpty() && r == 0 && n >= 5 && n <= 8 &&
                    !TabDossiersSons[0][4][0].trimmed().isEmpty())
                    entree = TabDossiersSons[0][4][0];
                if (!entree.trimmed().isEmpty())
                    return;
                if (r != 0) {
                    finNature = true;
                    return;
                }
                const QString cle = code + QStringLiteral("_00");
                const bool unc = Lib_Systeme::LectureIni(qmSys, QStringLiteral("UNC_Actif001"), cle,
                                                         QStringLiteral("0FF")) == QStringLiteral("ON");
                const QString valeur =
                    Lib_Systeme::LectureIni(qmSys,
                                            unc ? QStringLiteral("Repertoire_Station_UNC_001")
                                                : QStringLiteral("Repertoire_Station_001"),
                                            cle, QString());
                // "O," followed by the folder; anything else gives none.
                if (!valeur.trimmed().isEmpty() && valeur.indexOf(u',') == 1 && valeur.startsWith(u'O')) {
                    entree = CheckRep(valeur.mid(2));
                    Lib_Systeme::EcritureIni(sSysteme, section, QStringLiteral("00"), entree);
                }
            });
            if (finNature)
                break;
            err.Pas(20, [&] {
                const QString prefixe = QStringLiteral("\\\\") + sOrdinateur;
                if (!sOrdinateur.isEmpty() &&
                    (entree.startsWith(prefixe, Qt::CaseInsensitive) ||
                     entree.startsWith(QStringLiteral("//") + sOrdinateur, Qt::CaseInsensitive)))
                    entree = Lib_Systeme::ChangeUNCFolder2LocalFolder(0, entree, sOrdinateur);
            });
            err.Pas(30, [&] {
                TraceLog(0, -1, -1, QStringLiteral("Sound Folder: ") + code + QStringLiteral(": ") + entree);
            });
        }
    }
}

void Frm_Main::CopieSauvegardeProgramme(const QString& sDossierRedist)
{
    GestionErreur err(QStringLiteral("Frm_Main:Form_Initialize"));
    QString dossier;
    err.Pas(10, [&] {
        dossier = dossierLocal(sDossierRedist);
        if (dossier.isEmpty())
            return;
        dossier += QStringLiteral("KX/Backup/Programmes/");
        creer(dossier);
        // The running program, whatever its file name; its copy carries the version in its name.
        const QFileInfo programme(QCoreApplication::applicationFilePath());
        const QString source = DossierApplication + programme.fileName();
        const QString cible = dossier + QStringLiteral("KX7_Trelvin ") + Lib_Systeme::VersionApplication();
        const QFileInfo existante(cible);
        if (existante.exists() && existante.size() > 0)
            return;
        // An empty file newer than the program is someone else's: it is left alone.
        if (existante.exists() && existante.lastModified() > QFileInfo(source).lastModified())
            return;
        if (!Lib_Systeme::File_Copy(source, cible, 0, this))
            TraceLog(0, -1, -1, QStringLiteral("Warning: Dossier_Redist: copy failed: ") + cible);
    });
    err.Pas(20, [&] { TraceLog(0, -1, -1, QStringLiteral("Dossier_Redist: ") + dossier); });
}

// =============================================================================================
// The load step

void Frm_Main::Form_Load()
{
    const QString tag = QStringLiteral("Frm_Main:Form_Load");
    GestionErreur err(tag);
    err.Pas(10, [&] {
        Lib_Public::AfficherFrmMsg(-1, tag);
        etape(QStringLiteral("Trelvin: Initialisation"));
    });
    err.Pas(20, [&] {
        Lib_Public::PositionFeuille(this);
        positionLue_ = true;
    });
    err.Pas(30, [&] {
        setWindowTitle(QStringLiteral("Veltaro: Trelvin") + QStringLiteral(" - ") +
                       Lib_Systeme::VersionApplication() + QStringLiteral(" - ") + PbSNomStation[0]);
    });
    err.Pas(40, [&] { Lib_Systeme::GetOSDisplayString(); });
    err.Pas(50, [&] {
        etape(QStringLiteral("Trelvin: Initialisation: Look"));
        Lib_Look::InitGeneralLook(15);
    });
    err.Pas(60, [&] {
        etape(QStringLiteral("Trelvin: Initialisation: DirectX"));
        FrmDirectX::Load();
    });
    err.Pas(70, [&] {
        etape(QStringLiteral("Trelvin: Initialisation: Setup: Before"));
        FrmSetup::instance();
        etape(QStringLiteral("Trelvin: Initialisation: Setup: After"));
    });
    if (Abandon_Au_Lancement) {
        PbBQuitterApplication = true;
        Unload();
        return;
    }
    err.Pas(80, [&] {
        etape(QStringLiteral("Trelvin: Initialisation: Catégories"));
        Frm_MainBis::instance()->ListeCategorieExportWeb[0].Clear();
        Frm_MainBis::instance()->ListeCategorieExportLib[0].Clear();
    });
    if (Environnement_KX) {
        err.Pas(90, [&] {
            BaseCourante = 0;
            StationCourante = 1;
            PbINoPremiereStation = 1;
            const auto n = Vb::CInt(Vb::Val(Lib_Systeme::LectureIni(
                DossierConfig + QStringLiteral("KX7_Systeme.ini"), QStringLiteral("Base_01"),
                QStringLiteral("NbStation"), QStringLiteral("1"))));
            PbINbStation = (n && *n >= 1 && *n <= 20) ? *n : 1;
        });
        err.Pas(100, [&] { PervasiveOuvertureFichiers(BaseCourante, PbINoPremiereStation, PbINbStation); });
    }
    err.Pas(110, [&] { LireCategoriesExport(); });
    err.Pas(120, [&] {
        etape(QStringLiteral("Trelvin: Initialisation: Dossiers son"));
        if (!Environnement_KX)
            return;
        for (size_t n = 0; n <= 4; ++n) {
            if (TabDossiersSons[0][n][0].trimmed().isEmpty()) {
                Vb::MsgBox(QStringLiteral("Attention, problème de paramétrage des dossiers des sons.\r\n\r\n"
                                          "Veuillez vérifier le fichier:\r\n\r\n") +
                               DossierConfig + QStringLiteral("KX7_Systeme.ini"),
                           Vb::vbExclamation + Vb::vbMsgBoxSetForeground, windowTitle());
                break;
            }
        }
    });
    err.Pas(130, [&] {
        etape(QStringLiteral("Trelvin: Initialisation: Boutons"));
        InitialiserBoutonsCartouches();
    });
    err.Pas(140, [&] {
        PbBFrmMainOuverte = true;
        PbINoDerniereCartoucheJouee = -1;
    });
    err.Pas(145, [&] {
        // Without the suite there is no database to search: its toolbar button goes, and the
        // search on the computer takes its place.
        if (Environnement_KX || !BarreMenu || !PushButtonMenu[2])
            return;
        for (QAction* action : BarreMenu->actions())
            if (BarreMenu->widgetForAction(action) == PushButtonMenu[2])
                action->setVisible(false);
    });
    err.Pas(150, [&] {
        if (Reglages::Courants().cartouches.affichageReduit == 1) {
            PbBResizeDemande = true;
            Form_Resize();
            PbBResizeDemande = false;
        }
    });
    err.Pas(160, [&] {
        show();
        PremierDessin::preparer(this);
    });
    int16_t banqueAvant = NoBanqueCourante;
    err.Pas(170, [&] {
        banqueAvant = NoBanqueCourante;
        // A bank number outside 0..39 (a hand-edited or damaged settings file) gives bank 0.
        const auto n = Vb::CInt(Vb::Val(Lib_Systeme::LectureIni(
            fichierSettings(), QStringLiteral("Banque"), QStringLiteral("Last"), QStringLiteral("0"))));
        NoBanqueCourante = (n && *n >= 0 && *n <= 39) ? *n : 0;
        derniereBanqueLue_ = true;
    });
    err.Pas(180, [&] {
        // The Launchpad's bank pads follow the change of bank from the one held before.
        if (!PbBMIDIConnecte)
            return;
        Lib_MIDI::LaunchPad_Mini_CheckBanques(banqueAvant, NoBanqueCourante);
        Lib_MIDI::LaunchPad_Mini_SendChaineOut();
    });
    err.Pas(190, [&] {
        QAction* item = MnuBanqueLoad[static_cast<size_t>(NoBanqueCourante)];
        if (item) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        // The wall is whole: an order to a cart its load has put on it plays at once, while the
        // carts after it load (a slow share can take the whole bank many seconds).
        OuvrirEntreesAuDemarrage();
        bool abandon = false;
        GestionDesBanques(0, NoBanqueCourante, abandon, -1, -1);
    });
    err.Pas(200, [&] { RouvrirFenetres(); });
    err.Pas(210, [&] { Lib_Public::AfficherFrmMsg(0, tag); });
}

void Frm_Main::LireCategoriesExport()
{
    const QString tag = QStringLiteral("Frm_Main:Form_Load");
    GestionErreur err(tag);
    // Suite mode only, and only on a database whose table of codes did open.
    if (!Environnement_KX) {
        TraceLog(-1, -1, -1, QStringLiteral("Categories: not read: stand-alone mode"));
        return;
    }
    if (!BaseOuverte(BaseCourante) || BaseCourante < 0 || BaseCourante >= kNbBasesBTR ||
        StationCourante < 1 || StationCourante > kNbStationsBTR ||
        FichiersBTROuverts[static_cast<size_t>(BaseCourante)][static_cast<size_t>(StationCourante)][21] ==
            0) {
        TraceLog(-1, -1, -1, QStringLiteral("Categories: not read: the music database is not open"));
        return;
    }
    Frm_MainBis* bis = Frm_MainBis::instance();
    const QString bas = QStringLiteral("CAT_2") + QString(10, QChar(0));
    const QString haut = QStringLiteral("CAT_2") + QString(10, QChar(255));
    err.Pas(10, [&] {
        BtrOP = kBtrGetGreaterOrEqual;
        BtrNoCle = 1;
        BtrNoFichier = 21;
        BtrCle = bas;
        Lib_Data_Pervasive::BTRieve(BaseCourante, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, StationCourante,
                                    tag);
        // Any status but "found" ends the read: a failed read keeps its key, and reading on from it
        // would never end.
        while (BtrStatus == 0 && BtrCle.left(10) <= haut) {
            const QString cle = BtrCle;
            if (EnrTableCodes.Type() == QStringLiteral("CAT_2")) {
                const QString drapeau = EnrTableCodes.Donnees(651, 1);
                if (drapeau != QStringLiteral("N") && drapeau != QStringLiteral("n")) {
                    bis->ListeCategorieExportWeb[0].AddItem(EnrTableCodes.Code());
                    bis->ListeCategorieExportLib[0].AddItem(EnrTableCodes.Donnees(652, 40).trimmed());
                }
            }
            BtrOP = kBtrGetNext;
            BtrCle = cle;
            Lib_Data_Pervasive::BTRieve(BaseCourante, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, StationCourante,
                                        tag);
        }
    });
}

void Frm_Main::InitialiserBoutonsCartouches()
{
    GestionErreur err(QStringLiteral("Frm_Main:Form_Load"));
    const bool reduit = Reglages::Courants().cartouches.affichageReduit == 1;
    for (int16_t i = 0; i < 24; ++i) {
        const auto n = static_cast<size_t>(i);
        err.Pas(10, [&] {
            QToolButton* rouge = SftButtonNoCartoucheRed[n];
            rouge->move(0, 0);
            rouge->hide();
            rouge->setProperty("Tag", QString());
            rouge->setToolTip(QStringLiteral("Cartouche armée"));
        });
        err.Pas(20, [&] {
            PictureBMPIntro[n]->setGeometry(PictureBMPCartouche[n]->geometry());
            PictureBMPIntro[n]->hide();
        });
        err.Pas(30, [&] {
            // The strip of buttons, 780 twips apart; in reduced display Play shares Stop's place
            // and only Stop shows.
            const int pas = Twips::toPixels(780);
            const int y = SftButtonStop[n]->y();
            SftButtonStop[n]->move(0, y);
            SftButtonPlay[n]->move(reduit ? 0 : pas, y);
            SftButtonPause[n]->move(SftButtonPlay[n]->x() + pas, y);
            SftButtonLink[n]->move(SftButtonPause[n]->x() + pas, y);
            SftButtonLoop[n]->move(SftButtonLink[n]->x() + pas, y);
            SftButtonLevel[n]->move(SftButtonLoop[n]->x() + pas, y);
            if (reduit) {
                SftButtonStop[n]->show();
                SftButtonPlay[n]->hide();
            }
            SftButtonEject[n]->move(
                PictureBoutons[n]->width() - SftButtonEject[n]->width() - Twips::toPixels(30), y);
        });
        err.Pas(40, [&] {
            SftButtonNoCartouche[n]->setToolTip(QStringLiteral("Editer le son..."));
            SftButtonLink[n]->setToolTip(QStringLiteral("Enchainer avec la son suivant"));
            SftButtonLoop[n]->setToolTip(QStringLiteral("Activer le mode Loop"));
            SftButtonLevel[n]->setToolTip(QStringLiteral("Gérer le niveau du son"));
            SftButtonEject[n]->setToolTip(QStringLiteral("Ejecter la cartouche"));
        });
        err.Pas(50, [&] { Btn_Eject_Click(i); });
        err.Pas(60, [&] {
            const std::array<std::pair<VbCheckBox*, QLabel*>, 3> boites = {
                std::pair<VbCheckBox*, QLabel*>{CheckHook[n], LabelCartoucheHook[n]},
                {CheckIntro[n], LabelCartoucheIntro[n]},
                {CheckPtxOff[n], LabelCartouchePtxOff[n]}};
            const std::array<int, 3> hauts = {630, 840, 1020};
            const std::array<QString, 3> bulles = {QStringLiteral("Jouer le Hook"),
                                                   QStringLiteral("Démarrer à l'Intro"),
                                                   QStringLiteral("Désactiver les pointeurs")};
            for (size_t k = 0; k < boites.size(); ++k) {
                VbCheckBox* boite = boites[k].first;
                QLabel* etiquette = boites[k].second;
                boite->move(boite->x(), Twips::toPixels(hauts[k]));
                boite->setToolTip(bulles[k]);
                boite->setCursor(Qt::PointingHandCursor);
                etiquette->move(etiquette->x(), Twips::toPixels(hauts[k] - 30));
                etiquette->setCursor(Qt::PointingHandCursor);
            }
        });
    }
}

void Frm_Main::RouvrirFenetres()
{
    GestionErreur err(QStringLiteral("Frm_Main:Form_Load"));
    const auto ouverte = [](const QString& sSection) {
        // Only the exact text "1" counts.
        return Lib_Systeme::LectureIni(fichierSettings(), sSection, QStringLiteral("Status"),
                                       QStringLiteral("0")) == QStringLiteral("1");
    };
    err.Pas(10, [&] {
        if (ouverte(QStringLiteral("FrmRecherche")))
            MnuRechercherKX_Click();
    });
    err.Pas(20, [&] {
        if (ouverte(QStringLiteral("FrmListeDiffusion")))
            PushButtonMenu_Click(0);
    });
    err.Pas(30, [&] {
        if (ouverte(QStringLiteral("Frm_MainVideo")))
            Frm_MainVideo::Ouvrir();
    });
    err.Pas(40, [&] {
        if (ouverte(QStringLiteral("FrmWebRadios")))
            FrmWebRadios::Afficher();
    });
    err.Pas(50, [&] {
        if (ouverte(QStringLiteral("FrmCommandesReseau")))
            PushButtonMenu_Click(4);
    });
}

void Frm_Main::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    GestionErreur err(QStringLiteral("Frm_Main:Form_QueryUnload"));
    if (UnloadMode != 0)
        return;
    err.Pas(10, [&] { MnuQuitter_Click(); });
    // The operator declined (or cancelled the shutdown at the options window's question).
    if (!PbBQuitterDemande && !PbBQuitterApplication)
        Cancel = 1;
}

// =============================================================================================
// The database file set

bool Frm_Main::BaseOuverte(int16_t nBase)
{
    return nBase >= 0 && nBase < static_cast<int16_t>(g_baseOuverte.size()) &&
           g_baseOuverte[static_cast<size_t>(nBase)];
}

void Frm_Main::PervasiveOuvertureFichiers(int16_t nBase, int16_t nPremiereStation, int16_t nDerniereStation)
{
    GestionErreur err(QStringLiteral("Frm_Main:PervasiveOuvertureFichiers"));
    if (nBase < 0 || nBase > 4) {
        err.Signaler(9);
        return;
    }
    const auto b = static_cast<size_t>(nBase);
    err.Pas(10, [&] {
        if (!g_definitionsChargees) {
            Lib_Data_Pervasive_2::InitGeneralData();
            g_definitionsChargees = true;
        }
    });
    err.Pas(20, [&] {
        if (g_baseOuverte[b])
            PervasiveFermetureFichiers(nBase, nPremiereStation, nDerniereStation);
    });
    // Nobody attends a start or a bank load: a set another station holds locked (a night restart
    // while a station writes the shared database) is not waited for. It stays closed, the start
    // goes on without its titles, and it is checked again beside the wall.
    const bool sansOperateur = Lib_Data_Pervasive::SansOperateur();
    bool verrou = false;
    err.Pas(25, [&] {
        verrou = sansOperateur && !BtrieveAbsent &&
                 unFichierVerrouille(cheminsDuJeu(nPremiereStation, nDerniereStation));
    });
    if (verrou) {
        LaisserBaseVerrouillee(nBase, nPremiereStation, nDerniereStation, true);
        return;
    }
    int16_t statut = 0;
    err.Pas(30, [&] {
        statut = Lib_Data_Pervasive::FichierPervasiveOuvrir(nBase, nPremiereStation, nDerniereStation,
                                                            kFichiersBase[0], 0);
    });
    if (BtrieveAbsent) {
        // No database client: the program goes on without the suite.
        Environnement_KX = false;
        return;
    }
    const auto laisse = [&] { return sansOperateur && Lib_Data_Pervasive::EstStatutVerrou(statut); };
    for (size_t k = 1; k < kFichiersBase.size() && !laisse(); ++k)
        err.Pas(static_cast<int32_t>(30 + 10 * k), [&] {
            statut = Lib_Data_Pervasive::FichierPervasiveOuvrir(nBase, nPremiereStation, nDerniereStation,
                                                                kFichiersBase[k], 0);
        });
    if (laisse()) {
        // Locked between the check and the opens: the set is closed again and left as above.
        PervasiveFermetureFichiers(nBase, nPremiereStation, nDerniereStation);
        LaisserBaseVerrouillee(nBase, nPremiereStation, nDerniereStation, true);
        return;
    }
    err.Pas(200, [&] { TraceLog(nBase, -1, -1, QStringLiteral("Pervasive files opened")); });
    g_baseOuverte[b] = true;
}

// =============================================================================================
// A base another station holds locked

void Frm_Main::LaisserBaseVerrouillee(int16_t nBase,
                                      int16_t nPremiereStation,
                                      int16_t nDerniereStation,
                                      bool bAOuvrir)
{
    GestionErreur err(QStringLiteral("Frm_Main:LaisserBaseVerrouillee"));
    err.Pas(10, [&] {
        TraceLog(
            nBase, -1, -1,
            bAOuvrir
                ? QStringLiteral("Warning: Pervasive files locked by another station: not opened for now")
                : QStringLiteral("Warning: Pervasive files locked by another station: titles left for now"));
        g_verrouillee.enAttente = true;
        g_verrouillee.aOuvrir = g_verrouillee.aOuvrir || bAOuvrir;
        g_verrouillee.base = nBase;
        g_verrouillee.premiere = nPremiereStation;
        g_verrouillee.derniere = nDerniereStation;
    });
    err.Pas(20, [&] {
        if (!g_avisPrevu)
            avisBaseVerrouillee(this);
    });
    err.Pas(30, [&] {
        if (!g_repriseBase) {
            g_repriseBase = new QTimer(this);
            g_repriseBase->setInterval(kRepriseBaseMs);
            connect(g_repriseBase, &QTimer::timeout, this, [this] { VerifierBaseVerrouillee(); });
        }
        if (!g_repriseBase->isActive())
            g_repriseBase->start();
    });
}

bool Frm_Main::BaseVerrouilleeEnAttente()
{
    return g_verrouillee.enAttente;
}

void Frm_Main::BaseVerrouilleeRencontree()
{
    LaisserBaseVerrouillee(BaseCourante, PbINoPremiereStation, PbINbStation, false);
}

void Frm_Main::VerifierBaseVerrouillee()
{
    if (!g_verrouillee.enAttente) {
        if (g_repriseBase)
            g_repriseBase->stop();
        return;
    }
    // A start, a bank load or an import runs: the next turn checks.
    if (g_verrouillee.verification || PbBQuitterApplication || Lib_Data_Pervasive::SansOperateur())
        return;
    // The check reads the files: it runs on a thread of its own, so that the wall never waits on
    // the share that holds them.
    const QList<QByteArray> chemins = cheminsDuJeu(g_verrouillee.premiere, g_verrouillee.derniere);
    g_verrouillee.verification = true;
    const QPointer<Frm_Main> mur(this);
    QThreadPool::globalInstance()->start([chemins, mur] {
        const bool libre = !unFichierVerrouille(chemins);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [mur, libre] {
                g_verrouillee.verification = false;
                if (mur && libre && g_verrouillee.enAttente && !PbBQuitterApplication &&
                    !Lib_Data_Pervasive::SansOperateur())
                    mur->ReprendreBaseVerrouillee();
            },
            Qt::QueuedConnection);
    });
}

bool Frm_Main::OuvrirBaseVerrouillee()
{
    GestionErreur err(QStringLiteral("Frm_Main:OuvrirBaseVerrouillee"));
    if (!g_verrouillee.aOuvrir)
        return BaseOuverte(g_verrouillee.base);
    g_verrouillee.aOuvrir = false;
    err.Pas(10, [&] {
        PervasiveOuvertureFichiers(g_verrouillee.base, g_verrouillee.premiere, g_verrouillee.derniere);
    });
    if (!BaseOuverte(g_verrouillee.base))
        return false;
    // The export categories the start could not read.
    err.Pas(20, [&] {
        Frm_MainBis::instance()->ListeCategorieExportWeb[0].Clear();
        Frm_MainBis::instance()->ListeCategorieExportLib[0].Clear();
        LireCategoriesExport();
    });
    return true;
}

void Frm_Main::FinBaseVerrouillee()
{
    g_verrouillee.enAttente = false;
    if (g_repriseBase)
        g_repriseBase->stop();
    TraceLog(g_verrouillee.base, -1, -1,
             QStringLiteral("Pervasive files free again: the titles left are loaded"));
    // What the notice told is no longer true.
    Vb::CloseBoxes(texteBaseVerrouillee());
    // The playlist's titles the database could not fill then are read as well.
    if (PbBFrmListeDiffusionOuverte)
        FrmListeDiffusion::instance()->RemplirLDLaissees();
}

void Frm_Main::PervasiveFermetureFichiers(int16_t nBase, int16_t nPremiereStation, int16_t nDerniereStation)
{
    GestionErreur err(QStringLiteral("Frm_Main:PervasiveFermetureFichiers"));
    if (nBase < 0 || nBase > 4) {
        err.Signaler(9);
        return;
    }
    for (size_t k = kFichiersBase.size(); k-- > 0;)
        err.Pas(static_cast<int32_t>(10 + 10 * (kFichiersBase.size() - 1 - k)), [&] {
            Lib_Data_Pervasive::FichierPervasiveFermer(nBase, nPremiereStation, nDerniereStation,
                                                       kFichiersBase[k]);
        });
    err.Pas(200, [&] { TraceLog(nBase, -1, -1, QStringLiteral("Pervasive files closed")); });
    g_baseOuverte[static_cast<size_t>(nBase)] = false;
}
