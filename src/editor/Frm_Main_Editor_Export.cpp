// The editor window's export: the sound or the selection written to a new file chosen in the save
// dialog, in one of eight formats with the encoder settings of the options window, and the quit
// command that offers that export for a changed sound.
//
// The export flag's life:
//   mnuFileExport_Click sets PbBEditeurExportEnCours just before ExportToFile; SoundExportStarted
//   sets it too; SoundExportDone clears it and notes the result (PvBExportTermine,
//   PvLResultatExport), which ends the command's wait; the command clears it when it gives up
//   (no progress for kAttenteExportMs: the export is cancelled) and always at its end.
// The loaded sound's file and every file of a cart, a playlist slot or a video cart are never
// export targets: an export never touches the station's sounds or the bank files.
#include <cstdlib>

#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QRadioButton>

#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbMsgBox.h"
#include "editor/Editeur_Interne.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/Lib_DirectX.h"
#include "network/Frm_MainBis.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

const std::array<TypeFormatExportEditeur, 8> FormatsExportEditeur = {{
    {"wav", 1, ".wav", "*.wav;*.wave", true},
    {"mp3", 2, ".mp3", "*.mp3", true},
    {"wma", 3, ".wma", "*.wma", true},
    {"ogg", 4, ".ogg", "*.ogg", true},
    {"aac", 6, ".aac", "*.aac", true},
    {"acm", 7, ".acm", "*.acm", false},
    {"aif", 8, ".aiff", "*.aif;*.aiff", true},
    {"au", 9, ".au", "*.au", true},
}};

QString FiltreFormatsExportEditeur()
{
    QStringList entrees;
    for (const TypeFormatExportEditeur& f : FormatsExportEditeur)
        entrees << QLatin1String(f.Nom) + QLatin1Char('|') + QLatin1String(f.Motifs);
    return entrees.join(QLatin1Char('|'));
}

namespace {

QString Tag(const char* procedure)
{
    return QStringLiteral("Frm_Main_Editor:") + QLatin1String(procedure);
}

void Trace(const QString& texte)
{
    Lib_Public::TraceLog(-1, -1, -1, texte);
}

const QString kDeuxLignes = QStringLiteral("\r\n\r\n");

}  // namespace

void Frm_Main_Editor::ConstruireExport()
{
    connect(mnuFileExport[0], &QAction::triggered, this, [this] { mnuFileExport_Click(0); });
    connect(mnuFileExport[1], &QAction::triggered, this, [this] { mnuFileExport_Click(1); });
    connect(mnuFileExit, &QAction::triggered, this, &Frm_Main_Editor::mnuFileExit_Click);
    ActiveSoundEditor* c = ActiveSoundEditor1;
    connect(c, &ActiveSoundEditor::SoundExportStarted, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundExportStarted);
    connect(c, &ActiveSoundEditor::SoundExportPerc, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundExportPerc);
    connect(c, &ActiveSoundEditor::SoundExportDone, this,
            &Frm_Main_Editor::ActiveSoundEditor1_SoundExportDone);
}

void Frm_Main_Editor::ReglagesExport(size_t nLigne, int32_t& lTaux, int32_t& lCanaux)
{
    const TypeFormatExportEditeur& format = FormatsExportEditeur[nLigne];
    soundeditor::ExportSettingsRecord& r = ActiveSoundEditor1->ExportSettings;
    if (!format.TauxDesOptions) {
        lTaux = 0;
        lCanaux = 0;
    }
    r.Format = format.CodeFormat;
    // The sample size of the options, -1 when none is selected (the format's code then stays).
    int taille = -1;
    static const int32_t kTailles[4] = {8, 16, 32, 32000};
    for (int i = 0; i < 4 && taille < 0; ++i)
        if (Reglages::Courants().exportSon.bits == kTailles[i])
            taille = i;
    static const int32_t kWavAu[4] = {0, 1, 3, 4};
    static const int32_t kAiff[4] = {0, 2, 4, 5};
    switch (format.CodeFormat) {
        case 1:
            if (taille >= 0)
                r.Wav.SampleFormat = kWavAu[taille];
            break;
        case 2:
            r.Mp3.Mode = 0;
            r.Mp3.Value = 1;
            break;
        case 3:
            r.Wma.Mode = 1;
            r.Wma.Value = lTaux == 48000 || lTaux == 44100 ? 128000 : 32000;
            break;
        case 4:
            r.Ogg.Mode = 0;
            r.Ogg.Value = 5;
            break;
        case 6:
            r.Aac.Mode = 0;
            r.Aac.Value = 100;
            break;
        case 7:
            r.Acm.Mode = 0;
            r.Acm.Codec = PbIACMCodec;
            r.Acm.CodecFormat = PbIACMCodecFormat;
            break;
        case 8:
            if (taille >= 0)
                r.Aiff.SampleFormat = kAiff[taille];
            break;
        case 9:
            if (taille >= 0)
                r.Au.SampleFormat = kWavAu[taille];
            break;
        default:
            break;
    }
}

bool Frm_Main_Editor::FichierProtege(const QString& sChemin) const
{
    struct stat cible {};
    if (::stat(QFile::encodeName(PathMap::toLocal(sChemin)).constData(), &cible) != 0)
        return false;
    auto meme = [&cible](const QString& p) {
        if (p.trimmed().isEmpty())
            return false;
        struct stat st {};
        return ::stat(QFile::encodeName(PathMap::toLocal(p.trimmed())).constData(), &st) == 0 &&
               st.st_dev == cible.st_dev && st.st_ino == cible.st_ino;
    };
    if (meme(Panel(1)) || meme(Panel(2)))
        return true;
    auto dansUnTableau = [&meme](const auto& enregistrements) {
        for (const TypeCartouche& c : enregistrements) {
            const TypeFichiersCartouche& f = c.File;
            for (const QString* p :
                 {&f.Sound, &f.SoundImage, &f.Spectre, &f.SpectreBMP, &f.Video, &f.VideoImage})
                if (meme(*p))
                    return true;
        }
        return false;
    };
    return dansUnTableau(Cartouches) || dansUnTableau(CartouchesLD) || dansUnTableau(CartouchesVideo);
}

void Frm_Main_Editor::mnuFileExport_Click(int16_t Index)
{
    const QString sTag = Tag("mnuFileExport_Click");
    Lib_Public::GestionErreur err(sTag);
    // One export at a time: a second one asked from inside the first one's wait would end that
    // wait when it clears the flag.
    if (PbBEditeurExportEnCours) {
        Vb::MsgBox(QStringLiteral("En mode export, veuillez patienter"),
                   Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Caption());
        return;
    }
    PvBExportReussi = false;
    const Reglages::SectionExport& o = Reglages::Courants().exportSon;
    CommonDialog& dialogue = Frm_MainBis::instance()->CMDialog;

    // The proposed name: the loaded sound's path with the options' format's extension.
    QString sPropose;
    int32_t nFormatOptions = -1;
    err.Pas(10, [&] {
        const QString source = Panel(1);
        Lib_Public::EclateRepFicExt(source);
        nFormatOptions = o.format;
        if (nFormatOptions >= 0 && nFormatOptions <= 7)
            sPropose = PbTRepFicExt.Rep + PbTRepFicExt.Fic +
                       QLatin1String(FormatsExportEditeur[static_cast<size_t>(nFormatOptions)].Extension);
        else
            sPropose = source;
    });
    bool choisi = false;
    err.Pas(20, [&] {
        dialogue.CancelError = true;
        dialogue.DialogTitle =
            Index == 0 ? QStringLiteral("Exporter le son") : QStringLiteral("Exporter la sélection");
        dialogue.InitDir = PbTRepFicExt.Rep;
        dialogue.Filter = FiltreFormatsExportEditeur();
        dialogue.FilterIndex = static_cast<int16_t>(nFormatOptions + 1);
        dialogue.FileName = sPropose;
        choisi = dialogue.ShowSave(this);
    });
    // A cancelled dialog ends the command quietly.
    if (!choisi)
        return;
    QString sCible = dialogue.FileName.trimmed();
    if (sCible.isEmpty())
        return;

    int32_t lDebut = 0;
    int32_t lFin = -1;
    err.Pas(30, [&] {
        if (Index != 1)
            return;
        int32_t existe = 0, debut = 0, fin = 0;
        if (ActiveSoundEditor1->WaveformAnalyzer.GetSelection(existe, debut, fin) == 0 && existe == 1 &&
            debut != fin) {
            lDebut = debut;
            lFin = fin;
        }
    });
    int32_t lTaux = 0;
    int32_t lCanaux = 0;
    err.Pas(40, [&] {
        lTaux = o.frequence;
        lCanaux = o.canaux;
    });
    // The format is the filter chosen in the dialog.
    const size_t nLigne = static_cast<size_t>(
        dialogue.FilterIndex >= 1 && dialogue.FilterIndex <= 8 ? dialogue.FilterIndex - 1 : 0);
    err.Pas(50, [&] { ReglagesExport(nLigne, lTaux, lCanaux); });
    err.Pas(60, [&] {
        Lib_Public::EclateRepFicExt(sCible);
        const QString e = PbTRepFicExt.Ext;
        const QString f = QLatin1String(FormatsExportEditeur[nLigne].Extension);
        if (!(e.compare(f, Qt::CaseInsensitive) == 0 || e.contains(f, Qt::CaseInsensitive) ||
              f.contains(e, Qt::CaseInsensitive)))
            sCible = PbTRepFicExt.Rep + PbTRepFicExt.Fic + f;
    });
    if (FichierProtege(sCible)) {
        Trace(QStringLiteral("Editor: Export: refused: ") + sCible + QStringLiteral(" |Sub: ") + sTag);
        Vb::MsgBox(QStringLiteral("Ce fichier appartient à une cartouche ou au son chargé dans l'éditeur, "
                                  "l'export ne peut pas le remplacer :") +
                       kDeuxLignes + sCible,
                   Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Caption());
        return;
    }
    // Any existing file is asked about, an empty one too: it may be the user's.
    if (Lib_Systeme::File_Exist(sCible, sTag, false) &&
        Vb::MsgBox(QStringLiteral("Voulez-vous remplacer le fichier son existant ?") + kDeuxLignes + sCible,
                   Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground, Caption()) != Vb::vbYes)
        return;

    Lib_Public::AfficherFrmMsg(-1, sTag);
    PvBExportTermine = false;
    PvLResultatExport = soundeditor::ErrUnknown;
    PbBEditeurExportEnCours = true;
    int32_t code = soundeditor::ErrUnknown;
    err.Pas(110, [&] { code = ActiveSoundEditor1->ExportToFile(lTaux, lCanaux, 0, lDebut, lFin, sCible); });
    if (code != 0) {
        bool incident = true;
        bool autre = true;
        Lib_DirectX::AfficherErreurVODeveve(code, -1, -1, QStringLiteral("ActiveSoundEditor1.ExportToFile"),
                                            sTag, incident, autre);
        Lib_Public::AfficherFrmMsg(0, sTag);
        PbBEditeurExportEnCours = false;
        return;
    }
    // The wait runs the window's events with a sleep between passes; it gives up when the export
    // shows no progress for kAttenteExportMs, and ends at the editor's unload or the shutdown.
    PvCyProgresExport = Lib_Systeme::CompteurMilliSec();
    const bool attenteFinie = AttendreTantQue([this] {
        return PbBEditeurExportEnCours && !PvBExportTermine &&
               std::llabs(Lib_Systeme::CompteurMilliSec() - PvCyProgresExport) <= kAttenteExportMs;
    });
    Lib_Public::AfficherFrmMsg(0, sTag);
    if (PvBExportTermine) {
        PvBExportReussi = PvLResultatExport == 0;
    } else {
        // Given up (no progress) or left (unload, shutdown): the layer stops and removes its file.
        if (attenteFinie)
            Trace(QStringLiteral("Editor: Export: no progress for ") + QString::number(kAttenteExportMs) +
                  QStringLiteral(" ms: cancelled |Sub: ") + sTag);
        err.Pas(130, [&] { ActiveSoundEditor1->CancelExport(); });
    }
    if (attenteFinie) {
        if (PvBExportReussi)
            Vb::MsgBox(QStringLiteral("Fichier créé:") + kDeuxLignes + sCible,
                       Vb::vbOKOnly + Vb::vbInformation + Vb::vbMsgBoxSetForeground, Caption());
        else
            Vb::MsgBox(QStringLiteral("Le fichier n'a pas pu être créé:") + kDeuxLignes + sCible,
                       Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Caption());
    }
    PbBEditeurExportEnCours = false;
}

void Frm_Main_Editor::mnuFileExit_Click()
{
    const QString sTag = Tag("mnuFileExit_Click");
    Lib_Public::GestionErreur err(sTag);
    // The close box's guards and messages: no quit while an export, a load, an analysis, an undo
    // or an edit runs.
    int annuler = 0;
    Form_QueryUnload(annuler, 0);
    if (annuler != 0)
        return;
    if (Panel(5) == QLatin1String("*")) {
        const int reponse =
            Vb::MsgBox(QStringLiteral("Voulez-vous enregistrer les modifications ?"),
                       Vb::vbYesNoCancel + Vb::vbQuestion + Vb::vbMsgBoxSetForeground, Caption());
        if (reponse == Vb::vbCancel)
            return;
        // The changes are kept only by an export that wrote its file: otherwise the window stays.
        if (reponse == Vb::vbYes) {
            mnuFileExport_Click(0);
            if (!PvBExportReussi)
                return;
        }
    }
    PbBCtrl = false;
    Decharger();
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundExportStarted()
{
    const QString sTag = Tag("ActiveSoundEditor1_SoundExportStarted");
    Lib_Public::GestionErreur err(sTag);
    if (ActiveSoundEditor1->SoundDuration() < 1)
        return;
    Trace(QStringLiteral("Editor: SoundExportStarted"));
    PbBEditeurExportEnCours = true;
    PvCyProgresExport = Lib_Systeme::CompteurMilliSec();
    SetPanel(4, QStringLiteral("Export... 0%"));
    GestionProgressBar(-2);
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundExportPerc(int32_t nPercentage)
{
    const QString sTag = Tag("ActiveSoundEditor1_SoundExportPerc");
    Lib_Public::GestionErreur err(sTag);
    if (ActiveSoundEditor1->SoundDuration() < 1)
        return;
    PvCyProgresExport = Lib_Systeme::CompteurMilliSec();
    GestionProgressBar(-2);
    GestionProgressBar(static_cast<float>(nPercentage));
    SetPanel(4, QStringLiteral("Export... ") + QString::number(nPercentage) + QStringLiteral("%"));
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundExportDone(int32_t nResult)
{
    const QString sTag = Tag("ActiveSoundEditor1_SoundExportDone");
    Lib_Public::GestionErreur err(sTag);
    // The end of an export always releases its wait, with or without a sound (a sound closed
    // during the export must not leave the command waiting for its time-out).
    PvBExportTermine = true;
    PvLResultatExport = nResult;
    SetPanel(4, QStringLiteral("Repos"));
    GestionProgressBar(-1);
    PbBEditeurLectureEnCours = false;
    PbBEditeurPause = false;
    if (ActiveSoundEditor1->SoundDuration() >= 1) {
        Trace(QStringLiteral("Editor: SoundExportDone"));
        if (nResult != 0)
            err.Pas(50, [&] {
                int32_t code = ActiveSoundEditor1->LastErrorCode();
                bool incident = true;
                bool autre = true;
                Lib_DirectX::AfficherErreurVODeveve(code, -1, -1, QStringLiteral("SoundExport"), sTag,
                                                    incident, autre);
            });
    }
    PbBEditeurExportEnCours = false;
}
