// The editor window's export and quit: the save dialog's proposal, the format and extension rule,
// the ranges, rates, channels and encoder settings given to the layer, the overwrite question,
// the refusal of the station's own files, the export events, the wait and its time-out, and the
// quit command's cases. The layer is the test double; the save dialog and the boxes answer
// through their hooks.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "carts/TypeCartouche.h"
#include "common/CommonDialog.h"
#include "common/PathMap.h"
#include "editor/EditeurFixture.h"
#include "settings/VbControls.h"

using editeur::compterRapports;
using editeur::compterTraces;
using editeur::pomper;

namespace {

// How the save dialog answers: the path typed and the filter chosen, or a cancel.
struct ReponseDialogue {
    // Handed back exactly as given, so a test can pass surrounding spaces, a wrong extension or
    // none and see what the command makes of it.
    QString chemin;
    // Counts from 1, in the order of the dialog's filter list: 1 is wav, 2 is mp3, 8 is au.
    int16_t filtre = 1;
    bool annuler = false;
};

// Checks bouton and clears the rest of the group. Qt does not let the checked button of an
// auto-exclusive group be unchecked, so exclusivity is lifted around each change. With nullptr no
// button matches and the whole group ends up clear.
void choisir(QRadioButton* bouton, std::initializer_list<QRadioButton*> groupe)
{
    for (QRadioButton* b : groupe) {
        b->setAutoExclusive(false);
        b->setChecked(b == bouton);
        b->setAutoExclusive(true);
    }
}

// Fixture with one editor window opened on jingle.mp3 in a temporary folder. Tests set up state,
// call exporter(), then compare the recorded layer call, the boxes shown and the dialog copy in
// vu_ with what they expect.
class ExportTest : public EditeurTest {
protected:
    void SetUp() override
    {
        EditeurTest::SetUp();
        ASSERT_TRUE(dossier_.isValid());
        // The cart tables are globals that outlive a test. A sound left in them would count as one
        // of the station's own files and could make an export be refused.
        for (auto* tableau : {&Cartouches, &CartouchesLD})
            for (TypeCartouche& c : *tableau)
                c = TypeCartouche{};
        for (TypeCartouche& c : CartouchesVideo)
            c = TypeCartouche{};
        preparer([](FakeSoundEditor& f) { f.forceResult(QStringLiteral("ExportToFile"), 0); });
        w_ = ouvrir();
        ASSERT_NE(w_, nullptr);
        w_->SetPanel(1, dossier_.filePath("jingle.mp3"));
        // This baseline is why most expected calls below carry 44100 and 2 channels.
        options(0, o()->Option44100, o()->OptionStereo, o()->Option16bits);
        // The dialog is copied before the answer is written into it, so vu_ holds what the command
        // proposed and not what the test typed. The replaced hook is kept for TearDown.
        precedent_ = CommonDialog::SetHook([this](CommonDialog& d) {
            vu_ = d;
            ++dialogues_;
            if (reponse_.annuler)
                return false;
            d.FileName = reponse_.chemin;
            d.FilterIndex = reponse_.filtre;
            return true;
        });
        // Opening the window may already have called the layer; clearing here leaves the counts to
        // the test's own actions.
        f().clearCalls();
    }
    void TearDown() override
    {
        // The hook captures this, so it has to be replaced before the fixture object goes away.
        // The path mappings are shared state too and are emptied for the next test.
        CommonDialog::SetHook(precedent_);
        PathMap::setMappings({});
        EditeurTest::TearDown();
    }

    static FrmSetup* o() { return FrmSetup::instance(); }

    // The options window's export settings; nullptr leaves a group with nothing selected.
    static void options(int format, QRadioButton* taux, QRadioButton* canaux, QRadioButton* bits)
    {
        // The list index counts from 0 while the dialog's filter counts from 1, so format 0
        // corresponds to filter 1.
        o()->ComboExportFormats->setListIndex(format);
        choisir(taux, {o()->Option48000, o()->Option44100, o()->Option22050, o()->Option11025});
        choisir(canaux, {o()->OptionStereo, o()->OptionMono});
        choisir(bits, {o()->Option8bits, o()->Option16bits, o()->Option32Bits, o()->Option32BitsFloat});
    }

    // Runs the export command through its menu item, the layer answering with the events of an
    // export that ends with resultat (none when resultat is absent).
    QString exporter(int16_t index, const ReponseDialogue& reponse, std::optional<int32_t> resultat = 0)
    {
        reponse_ = reponse;
        f().clearCalls();
        // This drops the boxes recorded so far but must leave a prepared answer in place: tests
        // call boites_.answer() first and exporter() afterwards.
        boites_.clear();
        if (resultat) {
            // Raised once the command waits (the timer runs from its event passes).
            QTimer::singleShot(0, w_, [this, r = *resultat] {
                // A whole successful run in one pass: start, one progress step, then the result
                // code, where 0 means written.
                f().raiseSoundExportStarted();
                f().raiseSoundExportPerc(45);
                f().raiseSoundExportDone(r);
            });
        }
        // trigger() has no effect on a disabled action, so the item is enabled whatever state the
        // window gave it.
        w_->mnuFileExport[static_cast<size_t>(index)]->setEnabled(true);
        // The command waits for the end of the export inside this call, which is why the timer
        // above must be armed beforehand.
        w_->mnuFileExport[static_cast<size_t>(index)]->trigger();
        pomper();
        // Returns the first recorded export call as text. An empty string means that the layer was
        // never asked, which the refusal tests compare against.
        for (const QString& appel : f().calls())
            if (appel.startsWith(QLatin1String("ExportToFile(")))
                return appel;
        return QString();
    }

    // Builds the text the double records for an export; the third argument is fixed at 0. For
    // example appel(44100, 2, 0, -1, "/t/a.wav") gives "ExportToFile(44100,2,0,0,-1,/t/a.wav)".
    // The path goes in last, so a percent sign in it is not taken for a place marker.
    QString appel(int taux, int canaux, int debut, int fin, const QString& chemin) const
    {
        return QStringLiteral("ExportToFile(%1,%2,0,%3,%4,%5)")
            .arg(taux)
            .arg(canaux)
            .arg(debut)
            .arg(fin)
            .arg(chemin);
    }

    // The prompts in the order shown, so a comparison checks the sequence of boxes as well as
    // their text.
    QStringList textesBoites() const
    {
        QStringList t;
        for (const Vb::BoxRequest& r : boites_.requests())
            t << r.prompt;
        return t;
    }

    // Creates the file or replaces its contents; the QFile closes and flushes it when it goes out
    // of scope. The folder must already exist, as open() does not create one.
    QString fichier(const QString& nom, const QByteArray& contenu)
    {
        const QString chemin = dossier_.filePath(nom);
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(contenu);
        return chemin;
    }

    // Deletes the folder and its contents when the fixture is destroyed.
    QTemporaryDir dossier_;
    // Valid only while that window is open; a test that closes it must call ouvrir() again before
    // using the pointer.
    Frm_Main_Editor* w_ = nullptr;
    ReponseDialogue reponse_;
    CommonDialog vu_;
    int dialogues_ = 0;
    CommonDialog::Hook precedent_;
    // A test's clock, read until the fixture's end sets the real clock back.
    int64_t horloge_ = 1000;
};

// Each case cancels the dialog, so only the proposal is examined. Format index 6, for instance,
// must turn jingle.mp3 into jingle.aiff and preselect filter 7.
TEST_F(ExportTest, TheDialogProposesTheSourceWithTheOptionsExtension)
{
    struct Cas {
        QString source;
        int format;
        int16_t index;
        QString propose;
        QString dossier;
        QString titre;
    };
    // The trailing slash matters: the start folder is expected with it.
    const QString d = dossier_.path() + "/";
    // With no source loaded, the proposal shrinks to the bare extension and the start folder is
    // empty.
    const Cas cas[] = {
        {d + "jingle.mp3", 0, 0, d + "jingle.wav", d, "Exporter le son"},
        {d + "jingle.mp3", 1, 1, d + "jingle.mp3", d, "Exporter la sélection"},
        {d + "jingle.mp3", 6, 0, d + "jingle.aiff", d, "Exporter le son"},
        {QString(), 0, 0, ".wav", QString(), "Exporter le son"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.propose.toStdString());
        w_->SetPanel(1, c.source);
        o()->ComboExportFormats->setListIndex(c.format);
        exporter(c.index, ReponseDialogue{{}, 1, true}, std::nullopt);
        EXPECT_EQ(vu_.FileName, c.propose);
        EXPECT_EQ(vu_.InitDir, c.dossier);
        EXPECT_EQ(vu_.DialogTitle, c.titre);
        EXPECT_EQ(vu_.FilterIndex, c.format + 1);
        EXPECT_TRUE(vu_.CancelError);
        EXPECT_EQ(
            vu_.Filter,
            "wav|*.wav;*.wave|mp3|*.mp3|wma|*.wma|ogg|*.ogg|aac|*.aac|acm|*.acm|aif|*.aif;*.aiff|au|*.au");
        // A cancelled dialog ends the command quietly.
        EXPECT_EQ(f().countCalls("ExportToFile"), 0);
        EXPECT_TRUE(boites_.requests().empty());
        EXPECT_FALSE(PbBEditeurExportEnCours);
    }
}

// The options stay on mp3 throughout, so a right result can only come from the filter chosen in
// the dialog.
TEST_F(ExportTest, TheChosenFilterGivesTheFormatAndTheExtension)
{
    o()->ComboExportFormats->setListIndex(1);  // mp3 in the options
    struct Cas {
        const char* tape;
        int16_t filtre;
        const char* ecrit;
        int32_t format;
    };
    // An extension that belongs to the filter is kept as typed, capitals included; a foreign one
    // is replaced, and a name without one stays bare. "a.wav" under filter 8 becomes "a.au". The
    // format number equals the filter number for filters 1, 3 and 4 but is one higher for 5, 7 and
    // 8, so "a.aif" under filter 7 gives format 8.
    const Cas cas[] = {
        {"a.WAV", 1, "a.WAV", 1}, {"a.wave", 1, "a.wave", 1},
        {"a.mp3", 1, "a.wav", 1}, {"a", 1, "a", 1},
        {"a.aif", 7, "a.aif", 8}, {"a.aiff", 7, "a.aiff", 8},
        {"a.wav", 8, "a.au", 9},  {"a.ogg", 4, "a.ogg", 4},
        {"a.m4a", 5, "a.aac", 6}, {"  a.wma  ", 3, "a.wma", 3},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.tape);
        // Reset so that a case cannot pass on the format left by the one before it.
        w_->ActiveSoundEditor1->ExportSettings.Format = 0;
        const QString tape = QString::fromLatin1(c.tape);
        // Leading and trailing spaces must surround the full path, not sit inside it before the
        // file name, for the trimming to be what is tested.
        const QString chemin =
            tape.startsWith(' ') ? "  " + dossier_.filePath(tape.trimmed()) + "  " : dossier_.filePath(tape);
        const QString a = exporter(0, ReponseDialogue{chemin, c.filtre});
        EXPECT_TRUE(a.endsWith("," + dossier_.filePath(QString::fromLatin1(c.ecrit)) + ")"))
            << a.toStdString();
        EXPECT_EQ(w_->ActiveSoundEditor1->ExportSettings.Format, c.format);
    }
}

// Start 0 with end -1 stands for the whole sound. Item 1 passes the selection only when it exists
// and has a length: 1000 to 2000 goes through, 700 to 700 falls back to 0 and -1. Item 0 ignores
// even a valid selection.
TEST_F(ExportTest, TheRangeIsTheSelectionOnlyForASelectionExport)
{
    struct Cas {
        int16_t index;
        int32_t existe, debut, fin;
        int32_t attenduDebut, attenduFin;
    };
    const Cas cas[] = {
        {1, 1, 1000, 2000, 1000, 2000}, {1, 0, 0, 0, 0, -1},       {1, 1, 700, 700, 0, -1},
        {1, 0, 300, 300, 0, -1},        {0, 1, 1000, 2000, 0, -1},
    };
    const QString cible = dossier_.filePath("plage.wav");
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.existe << " " << c.debut << " " << c.fin);
        f().forceSelection(c.existe, c.debut, c.fin);
        EXPECT_EQ(exporter(c.index, ReponseDialogue{cible, 1}),
                  appel(44100, 2, c.attenduDebut, c.attenduFin, cible));
    }
}

// Each case selects the options, exports, then checks both the rate and channels passed in the
// call and the encoder record left on the layer. A group with nothing selected gives 0 for its
// rate or channels.
TEST_F(ExportTest, RatesChannelsAndEncoderSettingsComeFromTheOptions)
{
    struct Cas {
        const char* nom;
        int16_t filtre;
        QRadioButton* taux;
        QRadioButton* canaux;
        QRadioButton* bits;
        int32_t tauxPasse, canauxPasses;
        // Receives the settings record after the export, so it sees what the command wrote there.
        std::function<void(const soundeditor::ExportSettingsRecord&)> verifier;
    };
    using R = const soundeditor::ExportSettingsRecord&;
    const Cas cas[] = {
        {"wav 8 bits 48000 stereo", 1, o()->Option48000, o()->OptionStereo, o()->Option8bits, 48000, 2,
         [](R r) { EXPECT_EQ(r.Wav.SampleFormat, 0); }},
        {"wav 32 float 11025 mono", 1, o()->Option11025, o()->OptionMono, o()->Option32BitsFloat, 11025, 1,
         [](R r) { EXPECT_EQ(r.Wav.SampleFormat, 4); }},
        {"wav without a size option", 1, nullptr, nullptr, nullptr, 0, 0,
         [](R r) { EXPECT_EQ(r.Wav.SampleFormat, 77); }},
        {"mp3", 2, o()->Option44100, o()->OptionStereo, o()->Option16bits, 44100, 2,
         [](R r) {
             EXPECT_EQ(r.Mp3.Mode, 0);
             EXPECT_EQ(r.Mp3.Value, 1);
         }},
        {"wma 48000", 3, o()->Option48000, o()->OptionStereo, nullptr, 48000, 2,
         [](R r) {
             EXPECT_EQ(r.Wma.Mode, 1);
             // The value depends on the rate option: 48000 and 44100 give 128000, while 22050,
             // 11025 and no rate at all give 32000.
             EXPECT_EQ(r.Wma.Value, 128000);
         }},
        {"wma 44100", 3, o()->Option44100, o()->OptionStereo, nullptr, 44100, 2,
         [](R r) { EXPECT_EQ(r.Wma.Value, 128000); }},
        {"wma 22050", 3, o()->Option22050, o()->OptionMono, nullptr, 22050, 1,
         [](R r) { EXPECT_EQ(r.Wma.Value, 32000); }},
        {"wma 11025", 3, o()->Option11025, o()->OptionStereo, nullptr, 11025, 2,
         [](R r) { EXPECT_EQ(r.Wma.Value, 32000); }},
        {"wma without a rate", 3, nullptr, o()->OptionStereo, nullptr, 0, 2,
         [](R r) { EXPECT_EQ(r.Wma.Value, 32000); }},
        {"ogg", 4, o()->Option44100, o()->OptionStereo, nullptr, 44100, 2,
         [](R r) {
             EXPECT_EQ(r.Ogg.Mode, 0);
             EXPECT_EQ(r.Ogg.Value, 5);
         }},
        {"aac", 5, o()->Option44100, o()->OptionStereo, nullptr, 44100, 2,
         [](R r) {
             EXPECT_EQ(r.Aac.Mode, 0);
             EXPECT_EQ(r.Aac.Value, 100);
         }},
        {"acm keeps the sound's rate and channels", 6, o()->Option48000, o()->OptionMono, o()->Option8bits, 0,
         0,
         [](R r) {
             // The call carries 0 for rate and channels although 48000 and mono are selected.
             EXPECT_EQ(r.Acm.Mode, 0);
             EXPECT_EQ(r.Acm.Codec, 0);
             EXPECT_EQ(r.Acm.CodecFormat, 0);
         }},
        {"aiff 16", 7, o()->Option44100, o()->OptionStereo, o()->Option16bits, 44100, 2,
         [](R r) { EXPECT_EQ(r.Aiff.SampleFormat, 2); }},
        {"aiff 32 float", 7, o()->Option44100, o()->OptionStereo, o()->Option32BitsFloat, 44100, 2,
         [](R r) { EXPECT_EQ(r.Aiff.SampleFormat, 5); }},
        {"au 32", 8, o()->Option44100, o()->OptionStereo, o()->Option32Bits, 44100, 2,
         [](R r) { EXPECT_EQ(r.Au.SampleFormat, 3); }},
    };
    // A name without an extension is left alone under each filter, so one target path serves all
    // the cases.
    const QString cible = dossier_.filePath("reglages");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        options(0, c.taux, c.canaux, c.bits);
        soundeditor::ExportSettingsRecord& r = w_->ActiveSoundEditor1->ExportSettings;
        // 77 is a marker that no size option produces. The case without a size option expects it
        // back, which shows that the command leaves the field untouched then.
        r.Wav.SampleFormat = r.Aiff.SampleFormat = r.Au.SampleFormat = 77;
        // Starting from nines makes the expected zeros proof that the command wrote all three
        // fields.
        r.Acm = {9, 9, 9};
        EXPECT_EQ(exporter(0, ReponseDialogue{cible, c.filtre}),
                  appel(c.tauxPasse, c.canauxPasses, 0, -1, cible));
        c.verifier(r);
    }
    // The codec dialog's choice reaches the acm settings.
    w_->PbIACMCodec = 0;
    // Only the codec format differs from 0, so reading 3 back shows that this member was used.
    w_->PbIACMCodecFormat = 3;
    exporter(0, ReponseDialogue{cible, 6});
    EXPECT_EQ(w_->ActiveSoundEditor1->ExportSettings.Acm.CodecFormat, 3);
}

// The empty file is included because a test for existence based on size would take it for a new
// one.
TEST_F(ExportTest, AnExistingFileIsReplacedOnlyAfterTheQuestionEvenAnEmptyOne)
{
    const QString plein = fichier("plein.wav", "RIFF");
    const QString vide = fichier("vide.wav", QByteArray());
    const QString question = QStringLiteral("Voulez-vous remplacer le fichier son existant ?\r\n\r\n");
    for (const QString& cible : {plein, vide}) {
        SCOPED_TRACE(cible.toStdString());
        boites_.answer(Vb::vbNo);
        // No layer events are prepared, since a No must end the command before it starts any
        // export or wait.
        EXPECT_EQ(exporter(0, ReponseDialogue{cible, 1}, std::nullopt), QString());
        ASSERT_EQ(boites_.requests().size(), 1u);
        EXPECT_EQ(boites_.requests()[0].prompt, question + cible);
        EXPECT_EQ(boites_.requests()[0].style, Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground);
        EXPECT_EQ(boites_.requests()[0].title, w_->Caption());
        EXPECT_FALSE(PbBEditeurExportEnCours);
        EXPECT_TRUE(Frm_Main_Editor::existe());

        boites_.answer(Vb::vbYes);
        EXPECT_EQ(exporter(0, ReponseDialogue{cible, 1}), appel(44100, 2, 0, -1, cible));
        // Exactly two boxes, the question first and the result after it.
        EXPECT_EQ(textesBoites(), (QStringList{question + cible, "Fichier créé:\r\n\r\n" + cible}));
    }
    // A new file is written without a question.
    const QString neuf = dossier_.filePath("neuf.wav");
    EXPECT_EQ(exporter(0, ReponseDialogue{neuf, 1}), appel(44100, 2, 0, -1, neuf));
    EXPECT_EQ(textesBoites(), QStringList{"Fichier créé:\r\n\r\n" + neuf});
}

// Every case points at the same titre.wav, named one way in the cart or panel and often another
// way in the dialog. The refusal therefore has to compare the files behind the paths, not the path
// texts.
TEST_F(ExportTest, TheStationsOwnFilesAreNeverExportTargets)
{
    // The folder comes first because fichier() does not create it.
    QDir(dossier_.path()).mkdir("sons");
    const QString son = fichier("sons/titre.wav", "RIFF");
    const QString autre = fichier("sons/autre.wav", "RIFF");
    // The same file through another path: a mapped Windows path, a link, a detour.
    PathMap::setMappings({{QStringLiteral("S:"), dossier_.path() + "/sons"}});
    QFile::link(son, dossier_.filePath("lien.wav"));
    struct Cas {
        const char* nom;
        std::function<void()> preparer;
        QString cible;
    };
    // The last case stores the path in capitals, so the match has to hold across letter case as
    // well.
    const Cas cas[] = {
        {"the loaded sound", [&] { w_->SetPanel(1, son); }, dossier_.path() + "/sons/../sons/titre.wav"},
        {"a cart's sound (Windows path)", [&] { Cartouches[5].File.Sound = "S:\\titre.wav"; }, son},
        {"a playlist slot's sound", [&] { CartouchesLD[23].File.Sound = son; },
         dossier_.filePath("lien.wav")},
        {"a video cart's picture", [&] { CartouchesVideo[1].File.VideoImage = son; }, son},
        {"a cart's energy picture", [&] { Cartouches[0].File.SpectreBMP = "S:\\TITRE.WAV"; }, son},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Loading a different sound and emptying the carts leaves c.preparer() as the sole reason
        // for a refusal.
        w_->SetPanel(1, autre);
        for (auto* tableau : {&Cartouches, &CartouchesLD})
            for (TypeCartouche& r : *tableau)
                r = TypeCartouche{};
        CartouchesVideo[1] = TypeCartouche{};
        c.preparer();
        EXPECT_EQ(exporter(0, ReponseDialogue{c.cible, 1}, std::nullopt), QString());
        // The target exists, yet a single box is expected: the refusal must come in place of the
        // overwrite question, not after it.
        ASSERT_EQ(boites_.requests().size(), 1u);
        EXPECT_TRUE(boites_.requests()[0].prompt.startsWith(
            "Ce fichier appartient à une cartouche ou au son chargé dans l'éditeur, l'export ne peut pas le "
            "remplacer :\r\n\r\n"));
        EXPECT_EQ(boites_.requests()[0].style, Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground);
    }
    // Another file of the same folder is not protected.
    w_->SetPanel(1, autre);
    // The file exists, so the ordinary question is asked and needs a Yes before the export can go
    // on.
    boites_.answer(Vb::vbYes);
    const QString libre = fichier("sons/libre.wav", "RIFF");
    EXPECT_EQ(exporter(0, ReponseDialogue{libre, 1}), appel(44100, 2, 0, -1, libre));
}

// The events are raised straight from the double, without the export command, so this covers the
// window's handlers alone.
TEST_F(ExportTest, TheExportEventsDriveThePanelTheBarAndTheFlag)
{
    // The failure code is made available from the layer as well as in the event, and one error
    // report is expected for the failed end.
    f().forceResult("LastErrorCode", -8);
    f().raiseSoundExportStarted();
    pomper();
    EXPECT_TRUE(PbBEditeurExportEnCours);
    EXPECT_EQ(w_->Panel(4), "Export... 0%");
    // isVisibleTo() tells whether the shape would show if the window did, so the check does not
    // depend on the window being on screen.
    EXPECT_TRUE(w_->ShapeProgression[1]->isVisibleTo(w_));
    f().raiseSoundExportPerc(45);
    pomper();
    EXPECT_EQ(w_->Panel(4), "Export... 45%");
    EXPECT_FLOAT_EQ(w_->PvSgPourcentageProgression, 45.0f);
    f().raiseSoundExportDone(-8);
    pomper();
    EXPECT_FALSE(PbBEditeurExportEnCours);
    EXPECT_EQ(w_->Panel(4), "Repos");
    EXPECT_FALSE(w_->ShapeProgression[1]->isVisibleTo(w_));
    EXPECT_EQ(compterRapports("SoundExport"), 1);
    EXPECT_EQ(compterTraces("Editor: SoundExportStarted"), 1);
    EXPECT_EQ(compterTraces("Editor: SoundExportDone"), 1);
    // Without a sound the start and the progress do nothing.
    f().forceResult("SoundDuration", 0);
    // A progress of 60 must leave the panel at "Repos", not merely keep the flag down.
    f().raiseSoundExportStarted();
    f().raiseSoundExportPerc(60);
    pomper();
    EXPECT_FALSE(PbBEditeurExportEnCours);
    EXPECT_EQ(w_->Panel(4), "Repos");
}

// depart is what the layer's call returns at once, resultat the code of the later end event. A
// failure at the start gives a report and no box; a failure at the end gives a box and no such
// report.
TEST_F(ExportTest, TheUserIsToldWhetherTheFileWasWritten)
{
    // The cases share this target and expect no overwrite question, which holds because the double
    // does not create the file.
    const QString cible = dossier_.filePath("dit.wav");
    struct Cas {
        const char* nom;
        int32_t depart;
        std::optional<int32_t> resultat;
        QStringList boites;
        int rapportsDepart;
    };
    const Cas cas[] = {
        {"written", 0, 0, {"Fichier créé:\r\n\r\n" + cible}, 0},
        {"failed", 0, -8, {"Le fichier n'a pas pu être créé:\r\n\r\n" + cible}, 0},
        // A refused start is traced only, as the layer's other refusals.
        {"refused", -110, std::nullopt, {}, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The counts below are per case, so earlier traces must go first.
        editeur::effacerTraces();
        f().forceResult("ExportToFile", c.depart);
        exporter(0, ReponseDialogue{cible, 1}, c.resultat);
        EXPECT_EQ(textesBoites(), c.boites);
        EXPECT_EQ(compterRapports("ActiveSoundEditor1.ExportToFile"), c.rapportsDepart);
        EXPECT_FALSE(PbBEditeurExportEnCours);
        // The comparison goes through std::string to compare the text; two const char pointers
        // would compare addresses.
        EXPECT_EQ(w_->PvBExportReussi, c.nom == std::string("written"));
        EXPECT_EQ(f().countCalls("CancelExport"), 0);
    }
}

TEST_F(ExportTest, ASecondExportAskedDuringTheFirstIsRefused)
{
    const QString premiere = dossier_.filePath("premiere.wav");
    // Ctrl+E again while the first export runs: refused, and the first one ends as it should.
    QTimer::singleShot(0, w_, [this] {
        f().raiseSoundExportStarted();
        // The second timer fires in a later event pass, while the first command is still waiting,
        // so the menu item is triggered from inside that wait.
        QTimer::singleShot(0, w_, [this] {
            // Were a second dialog to open, it would answer with this other path; the single
            // dialog and single layer call below rule that out.
            reponse_.chemin = dossier_.filePath("seconde.wav");
            w_->mnuFileExport[0]->trigger();
            // Raised after the refusal, so the first export must still be listening for its own
            // end.
            f().raiseSoundExportDone(0);
        });
    });
    EXPECT_EQ(exporter(0, ReponseDialogue{premiere, 1}, std::nullopt), appel(44100, 2, 0, -1, premiere));
    EXPECT_EQ(f().countCalls("ExportToFile"), 1);
    EXPECT_EQ(dialogues_, 1);
    EXPECT_EQ(textesBoites(),
              (QStringList{"En mode export, veuillez patienter", "Fichier créé:\r\n\r\n" + premiere}));
}

TEST_F(ExportTest, TheExportWaitEndsAtTheUnloadAndAtTheShutdown)
{
    const QString cible = dossier_.filePath("quitte.wav");
    struct Cas {
        const char* nom;
        std::function<void()> fin;
    };
    const Cas cas[] = {
        {"shutdown", [] { PbBQuitterApplication = true; }},
        {"unload", [] { Frm_Main_Editor::Decharger(); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case ends by closing the window, so each needs a fresh one.
        w_ = ouvrir();
        FakeSoundEditor* fake = &f();
        // The end comes once the export has started.
        QObject::connect(fake, &ActiveSoundEditor::SoundExportStarted, w_, c.fin, Qt::SingleShotConnection);
        QTimer::singleShot(0, w_, [fake] { fake->raiseSoundExportStarted(); });
        exporter(0, ReponseDialogue{cible, 1}, std::nullopt);
        // No message, no progress left behind; the layer is told to stop.
        EXPECT_TRUE(boites_.requests().empty());
        EXPECT_FALSE(PbBEditeurExportEnCours);
        EXPECT_EQ(fake->countCalls("CancelExport"), 1);
        // A global flag: left set, it would make the next case and later tests run as if the
        // application were shutting down.
        PbBQuitterApplication = false;
        fermer();
    }
}

TEST_F(ExportTest, AnExportWithoutProgressIsGivenUpAndCancelled)
{
    // The clock source stays installed after the test body returns, so it must refer to a fixture
    // member and not to a local variable.
    int64_t& horloge = horloge_;
    // Each reading moves the clock on by 500 ms, so the time-out is reached after enough readings
    // without any real waiting.
    Lib_Systeme::SetClockSource([&horloge] { return horloge += 500; });
    const QString cible = dossier_.filePath("lent.wav");
    // Progress keeps the wait going past the time-out: eighty progress events before the end.
    int restants = 80;
    QTimer progres;
    // A zero interval fires on each pass of the event loop, which keeps progress coming as long as
    // the command waits.
    progres.setInterval(0);
    QObject::connect(&progres, &QTimer::timeout, [&] {
        // The first event leaves restants at 79 and reports (80 - 79) / 2 = 0, the last leaves it
        // at 0 and reports 40. The next firing takes it to -1 and raises the end, once; later
        // firings do nothing.
        if (restants-- > 0)
            f().raiseSoundExportPerc(static_cast<int32_t>((80 - restants) / 2));
        else if (restants == -1)
            f().raiseSoundExportDone(0);
    });
    progres.start();
    exporter(0, ReponseDialogue{cible, 1}, std::nullopt);
    // Stopped so that the second half runs against a silent layer.
    progres.stop();
    // The clock went beyond the full time-out and the export still succeeded, so progress must
    // restart the wait instead of counting against one overall limit.
    EXPECT_GT(horloge, 1000 + Frm_Main_Editor::kAttenteExportMs);
    EXPECT_EQ(textesBoites(), QStringList{"Fichier créé:\r\n\r\n" + cible});
    EXPECT_EQ(f().countCalls("CancelExport"), 0);

    // A layer that never reports: the wait gives up, cancels the export and says so.
    horloge = 1000;
    exporter(0, ReponseDialogue{cible, 1}, std::nullopt);
    EXPECT_GE(horloge - 1000, Frm_Main_Editor::kAttenteExportMs);
    EXPECT_EQ(f().countCalls("CancelExport"), 1);
    EXPECT_EQ(textesBoites(), QStringList{"Le fichier n'a pas pu être créé:\r\n\r\n" + cible});
    EXPECT_FALSE(PbBEditeurExportEnCours);
    EXPECT_EQ(compterTraces("ms: cancelled"), 1);
}

// An asterisk in panel 5 marks unsaved changes. Without it the window closes with no question;
// with it, closing takes a No or a Yes whose export succeeds. A cancelled question, a cancelled
// dialog or a failed export keeps the window open.
TEST_F(ExportTest, QuitOffersTheExportAndClosesOnlyWhenTheChangesAreKept)
{
    const QString cible = dossier_.filePath("quitter.wav");
    const QString question = QStringLiteral("Voulez-vous enregistrer les modifications ?");
    struct Cas {
        const char* nom;
        QString panneau5;
        std::optional<int> reponse;
        ReponseDialogue dialogue;
        std::optional<int32_t> resultat;
        bool ferme;
        int exports;
    };
    const Cas cas[] = {
        {"unchanged sound", "", std::nullopt, {}, std::nullopt, true, 0},
        {"cancel", "*", Vb::vbCancel, {}, std::nullopt, false, 0},
        {"no", "*", Vb::vbNo, {}, std::nullopt, true, 0},
        {"yes, dialog cancelled", "*", Vb::vbYes, {{}, 1, true}, std::nullopt, false, 0},
        {"yes, written", "*", Vb::vbYes, {cible, 1}, 0, true, 1},
        {"yes, failed", "*", Vb::vbYes, {cible, 1}, -8, false, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Some cases close the window, so each one asks for it again instead of relying on w_.
        Frm_Main_Editor* w = ouvrir();
        w->SetPanel(5, c.panneau5);
        f().clearCalls();
        boites_.clear();
        if (c.reponse)
            boites_.answer(*c.reponse);
        reponse_ = c.dialogue;
        // Armed before the quit command, which waits for the export inside its trigger().
        if (c.resultat)
            QTimer::singleShot(0, w, [r = *c.resultat] {
                f().raiseSoundExportStarted();
                f().raiseSoundExportDone(r);
            });
        w->mnuFileExit->trigger();
        pomper();
        // Ordinary event passes can leave deferred deletions pending; sending them explicitly
        // makes existe() reflect the final state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!Frm_Main_Editor::existe(), c.ferme);
        if (c.reponse) {
            // Only the first box is compared, since a finished export adds its own message after
            // the question.
            EXPECT_EQ(boites_.requests().at(0).prompt, question);
        } else {
            EXPECT_TRUE(boites_.requests().empty());
        }
        // The layer is consulted only while the window exists, so the exports column is compared
        // just for the cases that stay open.
        if (Frm_Main_Editor::existe()) {
            EXPECT_EQ(f().countCalls("ExportToFile"), c.exports);
        }
        QFile::remove(cible);
    }
}

TEST_F(ExportTest, QuitIsRefusedWhileTheLayerWorks)
{
    struct Cas {
        // Points at the global itself so that the loop can raise and lower each flag in turn.
        bool* drapeau;
        QString message;
    };
    const Cas cas[] = {
        {&PbBEditeurEditionEnCours, "Edition en cours, veuillez patienter"},
        {&PbBEditeurExportEnCours, "En mode export, veuillez patienter"},
        {&PbBEditeurAnalyseEnCours, "En mode analyse, veuillez patienter"},
        {&PbBEditeurUndoEnCours, "En mode Undo, veuillez patienter"},
        {&PbBEditeurChargementEnCours, QString()},
    };
    // Marked as changed so that a quit which was not refused would show the save question and
    // break the comparison of prompts.
    w_->SetPanel(5, "*");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.message.toStdString());
        boites_.clear();
        *c.drapeau = true;
        w_->mnuFileExit->trigger();
        pomper();
        *c.drapeau = false;
        EXPECT_TRUE(Frm_Main_Editor::existe());
        // Loading is the one state refused without a message: the window stays open and no box
        // appears.
        EXPECT_EQ(textesBoites(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        if (!c.message.isEmpty()) {
            EXPECT_EQ(boites_.requests()[0].style,
                      Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground);
        }
    }
    EXPECT_EQ(f().countCalls("ExportToFile"), 0);
}

}  // namespace
