// Shared by the sound editor window's tests: the window opened on the sound-editor layer's test
// double (a sound of 65 250 ms "loaded", every set-up member answering 0), the trace lines of the
// run, the message boxes answered by a script, and the editor's shared flags cleared between
// tests. Events of the layer are raised through the double and run from the event loop, as the
// layer posts them.
#pragma once

#include <functional>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "editor/FrmEditorSetup.h"
#include "editor/Frm_Main_Editor.h"
#include "editor/Lib_Marqueurs.h"
#include "network/Frm_MainBis.h"
#include "settings/FrmSetup.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/FakeSoundEditor.h"

inline void PrintTo(const QString& texte, std::ostream* os)
{
    *os << '"' << texte.toStdString() << '"';
}

namespace editeur {

// Delivers the events the double posted, and those their handlers posted in turn.
inline void pomper()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

inline QStringList traces()
{
    QStringList lignes = Frm_MainBis::instance()->ListeLogTemp.lignes();
    if (FrmSetup::Charge())
        lignes += FrmSetup::instance()->ListeLog.lignes();
    return lignes;
}

inline int compterTraces(const QString& morceau)
{
    int n = 0;
    for (const QString& ligne : traces())
        n += ligne.contains(morceau) ? 1 : 0;
    return n;
}

// Failures of the layer reported under an operation's label (framed "Err: ... |label |Sub: tag").
inline int compterRapports(const QString& operation)
{
    return compterTraces(QStringLiteral(" |") + operation + QStringLiteral(" |Sub: "));
}

inline void effacerTraces()
{
    Frm_MainBis::instance()->ListeLogTemp.Clear();
    if (FrmSetup::Charge())
        FrmSetup::instance()->ListeLog.Clear();
}

inline void effacerDrapeaux()
{
    for (bool* b : {&PbBEditeurChargementEnCours, &PbBEditeurAnalyseEnCours, &PbBEditeurConversionEnCours,
                    &PbBEditeurJonctionEnCours, &PbBEditeurUploadEnCours, &PbBEditeurEditionEnCours,
                    &PbBEditeurExportEnCours, &PbBEditeurCoupeEnCours, &PbBEditeurUndoEnCours,
                    &PbBEditeurLectureEnCours, &PbBEditeurPause, &PbBQuitterApplication})
        *b = false;
    PbINbMarqueurs = 0;
    PbINumeroMarqueur = 0;
}

}  // namespace editeur

class EditeurTest : public ::testing::Test {
public:
    // Results every opening needs; a test changes them with preparer() before the window opens.
    static void forcerOuverture(FakeSoundEditor& f)
    {
        for (const char* membre : {"InitEditor",
                                   "WaveformAnalyzer.Create",
                                   "WaveformAnalyzer.EnableScrollbarsDuringPlayback",
                                   "WaveformAnalyzer.Move",
                                   "OutputDeviceSet",
                                   "EnableSoundPreloadForPlayback",
                                   "SetStoreMode",
                                   "GetStoreMode",
                                   "GetOutputDevice",
                                   "GetMemoryBufferSize",
                                   "GetTempFileSize",
                                   "CloseSound",
                                   "LastErrorCode",
                                   "WaveformAnalyzer.SetSelection",
                                   "WaveformAnalyzer.SetDisplayRange",
                                   "WaveformAnalyzer.VerticalLineAdd",
                                   "WaveformAnalyzer.VerticalLineRemove",
                                   "WaveformAnalyzer.VerticalLineSetPosition",
                                   "SeekSound",
                                   "PlaySound",
                                   "PlaySoundRange",
                                   "PauseSound",
                                   "ResumeSound",
                                   "StopSound",
                                   "GetPlayerStatus",
                                   "PlaybackPosition",
                                   "DeleteRange",
                                   "WaveformAnalyzer.AnalyzeFullSound",
                                   "WaveformAnalyzer.BitmapViewDrawToHdc",
                                   "WaveformAnalyzer.ZoomIn",
                                   "WaveformAnalyzer.ZoomOut"})
            f.forceResult(QLatin1String(membre), 0);
        f.forceResult(QStringLiteral("GetOutputDevicesCount"), 2);
        f.forceResult(QStringLiteral("SoundDuration"), 65250);
        f.forceSelection(0, 0, 0);
        f.forceDisplayRange(0, 65250);
    }

    void SetUp() override
    {
        editeur::effacerDrapeaux();
        editeur::effacerTraces();
        Lib_Systeme::SetClockSource(nullptr);
        ActiveSoundEditor::setFactory([this](QObject* parent) {
            auto f = std::make_unique<FakeSoundEditor>(parent);
            forcerOuverture(*f);
            if (preparer_)
                preparer_(*f);
            return f;
        });
    }

    void TearDown() override
    {
        fermer();
        ActiveSoundEditor::setFactory(nullptr);
        Lib_Systeme::SetClockSource(nullptr);
        editeur::effacerDrapeaux();
    }

    // Opens the window (its load runs the set-up on the double).
    Frm_Main_Editor* ouvrir()
    {
        Frm_Main_Editor* e = Frm_Main_Editor::instance();
        editeur::pomper();
        return e;
    }

    void fermer()
    {
        Frm_Main_Editor::Decharger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        editeur::pomper();
    }

    static FakeSoundEditor& f() { return *FakeSoundEditor::last(); }
    static Frm_Main_Editor* e() { return Frm_Main_Editor::instance(); }

    // A press of a transport button by the user: the button flips, then its handler runs.
    static void cliquer(QToolButton* b)
    {
        QTest::mouseClick(b, Qt::LeftButton);
        editeur::pomper();
    }

    // Prepares the double before the window makes it.
    void preparer(std::function<void(FakeSoundEditor&)> p) { preparer_ = std::move(p); }

    BoxScript boites_;

private:
    std::function<void(FakeSoundEditor&)> preparer_;
};
