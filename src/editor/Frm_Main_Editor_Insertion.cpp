// The commands that bring a second sound file into the sound being edited: append it, insert
// it at the selection, mix it over the selected range, overwrite the range with it, or lay it
// under the range as a background with its own volume and looping. Each one chooses the file,
// tells the layer where the next load goes and asks it to load; the layer combines in the
// background and its loading events take over (lock, progress, reload).
#include <QAction>

#include "common/Lib_Public.h"
#include "editor/Editeur_Interne.h"
#include "editor/FrmEditorChooseBackgroundFile.h"
#include "editor/Frm_Main_Editor.h"

using editeur_interne::Signaler;

namespace {

QString Tag(const char* procedure)
{
    return QStringLiteral("Frm_Main_Editor:") + QLatin1String(procedure);
}

}  // namespace

void Frm_Main_Editor::ConstruireInsertion()
{
    connect(mnuZodidAppendSound, &QAction::triggered, this, &Frm_Main_Editor::mnuZodidAppendSound_Click);
    connect(mnuZodidInsertSound, &QAction::triggered, this, &Frm_Main_Editor::mnuZodidInsertSound_Click);
    connect(mnuZodidMixSound, &QAction::triggered, this, &Frm_Main_Editor::mnuZodidMixSound_Click);
    connect(mnuZodidOverwriteSound, &QAction::triggered, this,
            &Frm_Main_Editor::mnuZodidOverwriteSound_Click);
    connect(mnuZodidApplyBackground, &QAction::triggered, this,
            &Frm_Main_Editor::mnuZodidApplyBackground_Click);
}

QString Frm_Main_Editor::ChoisirFichierSon()
{
    return ActiveSoundEditor1->ShowOpenFileDialog(QStringLiteral("Chargement"), QString(),
                                                  Lib_Public::FormatsAutorises(), PbSDernierDossierEditeur);
}

void Frm_Main_Editor::ChargerFichierCombine(int32_t nMode, const QString& sFichier, const QString& sTag)
{
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = ActiveSoundEditor1;
    int32_t code = -100;
    err.Pas(40, [&] { code = c->SetLoadingMode(nMode); });
    if (code != 0) {
        Signaler(code, QStringLiteral("SetLoadingMode"), sTag);
        return;
    }
    Lib_Public::TraceLogEncadre(
        -1, -1, -1, QStringLiteral("Editor: LoadSound: ") + sFichier + QStringLiteral(" |Sub: ") + sTag);
    code = -100;
    err.Pas(60, [&] { code = c->LoadSound(sFichier); });
    if (code != 0) {
        Signaler(code, QStringLiteral("LoadSound: ") + sFichier, sTag);
        return;
    }
    SetPanel(5, QStringLiteral("*"));
    PvIMarqueurSelectionne = -1;
}

void Frm_Main_Editor::mnuZodidAppendSound_Click()
{
    const QString sTag = Tag("mnuZodidAppendSound_Click");
    Lib_Public::GestionErreur err(sTag);
    QString sFichier;
    err.Pas(10, [&] { sFichier = ChoisirFichierSon(); });
    if (sFichier.isEmpty())
        return;
    ChargerFichierCombine(1, sFichier, sTag);
}

void Frm_Main_Editor::mnuZodidInsertSound_Click()
{
    const QString sTag = Tag("mnuZodidInsertSound_Click");
    Lib_Public::GestionErreur err(sTag);
    QString sFichier;
    err.Pas(10, [&] { sFichier = ChoisirFichierSon(); });
    if (sFichier.isEmpty())
        return;
    err.Pas(20, [&] {
        // At the selection's begin, or at the start of the sound (not at the play position).
        int32_t existe = 0, debut = 0, fin = 0;
        ActiveSoundEditor1->WaveformAnalyzer.GetSelection(existe, debut, fin);
        ActiveSoundEditor1->SetInsertPos(existe == 1 ? debut : 0);
    });
    ChargerFichierCombine(3, sFichier, sTag);
}

void Frm_Main_Editor::mnuZodidMixSound_Click()
{
    const QString sTag = Tag("mnuZodidMixSound_Click");
    Lib_Public::GestionErreur err(sTag);
    QString sFichier;
    err.Pas(10, [&] { sFichier = ChoisirFichierSon(); });
    if (sFichier.isEmpty())
        return;
    err.Pas(20, [&] {
        int32_t debut = 0, fin = -1;
        GetSelectedRange(debut, fin);
        ActiveSoundEditor1->SetMixingPos(debut, fin);
    });
    ChargerFichierCombine(2, sFichier, sTag);
}

void Frm_Main_Editor::mnuZodidOverwriteSound_Click()
{
    const QString sTag = Tag("mnuZodidOverwriteSound_Click");
    Lib_Public::GestionErreur err(sTag);
    QString sFichier;
    err.Pas(10, [&] { sFichier = ChoisirFichierSon(); });
    if (sFichier.isEmpty())
        return;
    err.Pas(20, [&] {
        int32_t debut = 0, fin = -1;
        GetSelectedRange(debut, fin);
        ActiveSoundEditor1->SetOverwriteRange(debut, fin);
    });
    ChargerFichierCombine(4, sFichier, sTag);
}

void Frm_Main_Editor::mnuZodidApplyBackground_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuZodidApplyBackground_Click"));
    bool montre = false;
    err.Pas(10, [&] {
        FrmEditorChooseBackgroundFile::Afficher();
        montre = true;
    });
    if (!montre)
        return;
    AppliquerFondSonore(FrmEditorChooseBackgroundFile::PbSPathname, FrmEditorChooseBackgroundFile::PbBLoop,
                        FrmEditorChooseBackgroundFile::PbIVolume);
}

void Frm_Main_Editor::AppliquerFondSonore(const QString& sFichier, bool bBoucle, int16_t iVolume)
{
    const QString sTag = Tag("mnuZodidApplyBackground_Click");
    Lib_Public::GestionErreur err(sTag);
    if (sFichier.isEmpty())
        return;
    err.Pas(20, [&] {
        // No selection: the whole sound; a cursor: from there to the end.
        int32_t existe = 0, debut = 0, fin = 0;
        ActiveSoundEditor1->WaveformAnalyzer.GetSelection(existe, debut, fin);
        if (existe == 0) {
            debut = 0;
            fin = -1;
        } else if (debut == fin) {
            fin = -1;
        }
        ActiveSoundEditor1->SetMixingPos(debut, fin);
        ActiveSoundEditor1->SetMixingOptions(0, bBoucle ? -1 : 0, 100.0f, static_cast<float>(iVolume), 0);
    });
    // A refused mode is reported and nothing is loaded, as for the other four commands.
    ChargerFichierCombine(2, sFichier, sTag);
}
