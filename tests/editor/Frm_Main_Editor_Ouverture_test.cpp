// Opening a cart or a playlist slot in the sound editor: the record's cue points taken into the
// editor state, the caption and panels, the replace question, a missing or empty sound file, the
// open-file dialog, the refusals of a close by the user and the unload with the editor's dialogs.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "EditeurFixture.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/PathMap.h"
#include "editor/EtatEditeur.h"

using editeur::compterRapports;
using editeur::compterTraces;
using editeur::pomper;

namespace {

// The editor keeps its origin, cart number and cue points outside the window, so they outlive each
// test. An empty origin with empty records stops a cue point such as 3000 from one test being read
// as the result of the next.
void viderEtat()
{
    EtatEditeur::Prendre(QString(), 0, {}, {});
}

// The slowness the tests inject into every touch of a file, named before any call of the program
// reads the variable (once); on while the file exists.
const QString kLenteur = [] {
    // The process id in the name keeps two runs of the tests on one machine from slowing each
    // other.
    const QString fichier =
        QDir::temp().filePath(QStringLiteral("kx7-lenteur-%1").arg(QCoreApplication::applicationPid()));
    // The variable carries the path of a file and not the delay itself, so a delay can still be
    // switched on, changed or dropped after the variable has been read.
    qputenv("KX7_TEST_FFMPEG_LENTEUR", QFile::encodeName(fichier));
    return fichier;
}();

// Every touch of a file whose path holds "/lent_" waits that long while it lives.
struct Lenteur {
    // Writes the delay on the first line and the path fragment on the second, so 1000 gives
    // "1000", then "/lent_". The QFile closes as the constructor ends, so the text is on disk
    // before the next statement of the test.
    explicit Lenteur(int ms)
    {
        QFile f(kLenteur);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(ms) + "\n/lent_\n");
    }
    // Runs on every exit from the scope, a failed ASSERT included, so the slowness cannot leak
    // into a later test.
    ~Lenteur() { QFile::remove(kLenteur); }
};

}  // namespace

class OuvertureTest : public EditeurTest {
protected:
    // The base fixture is set up first, then the fake's answers, then the shared state. The fake
    // answers 0 to the calls an opening makes, the value the real LoadSound gives for a file it
    // accepts.
    void SetUp() override
    {
        EditeurTest::SetUp();
        preparer([](FakeSoundEditor& f) {
            for (const char* membre : {"SetLoadingMode", "LoadSound", "WaveformAnalyzer.GraphicItemRemove",
                                       "WaveformAnalyzer.ZoomToFullSound"})
                f.forceResult(QLatin1String(membre), 0);
        });
        // A fatal failure here makes googletest skip the test body, so no test goes on to write
        // its sound files in a directory that was not created.
        ASSERT_TRUE(dossier_.isValid());
        viderEtat();
        // The wall's and the playlist's records are global arrays. Without this reset, a cart
        // filled by an earlier test would still name its sound, and the test that needs cart 4
        // without one would not get the open-file dialog.
        for (auto& c : Cartouches)
            c = TypeCartouche();
        for (auto& c : CartouchesLD)
            c = TypeCartouche();
    }

    // The default content is eight bytes that no decoder could play. That is enough, because the
    // fake editor only records the LoadSound call, while the opening looks at whether the file
    // exists and is not empty. The file is closed on return, so its bytes are written before the
    // path is used.
    QString fichier(const QString& nom, const QByteArray& contenu = QByteArray("RIFF...."))
    {
        const QString chemin = dossier_.filePath(nom);
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(contenu);
        return chemin;
    }

    // A cart record of the wall holding a sound file.
    TypeCartouche& cartouche(int n,
                             const QString& son,
                             const QString& artiste = QStringLiteral("Artiste"),
                             const QString& titre = QStringLiteral("Titre"))
    {
        // The reference is to the global record, so a test can add cue points after the call.
        // Fields not set here keep the values they had.
        TypeCartouche& c = Cartouches[static_cast<size_t>(n)];
        c.File.Sound = son;
        c.SongId = QStringLiteral("AB123456");
        c.ArtistLib = artiste;
        c.SongLib = titre;
        // In milliseconds; it leaves room for the longest fade set on these carts, which ends at
        // 60000 + 5000 = 65000.
        c.SoundDuration = 65250;
        return c;
    }

    QTemporaryDir dossier_;
};

// Needs no fixture, since the cue points are worked out from the record alone, without a window or
// the fake.
TEST(EtatEditeurRegle, CuePointsOfARecord)
{
    // The fusion position stands in for whichever of the two others is 0. With fusion 5000 and a
    // fade of 1500, the next start and the fade start are both 5000 and the fade ends at 6500; a
    // start-next of 4800 or a fade out at 6000 replaces only its own value. With no position at
    // all the end stays 0 and not 1500, as a duration alone makes no fade.
    struct Cas {
        int32_t fusion, fadeDuree, startNext, fadeOut;
        int32_t attenduStartNext, attenduDebut, attenduFin;
    };
    const Cas cas[] = {
        {5000, 1500, 0, 0, 5000, 5000, 6500},
        {5000, 1500, 4800, 0, 4800, 5000, 6500},
        {5000, 1500, 0, 6000, 5000, 6000, 7500},
        {0, 1500, 0, 0, 0, 0, 0},
        // Made elsewhere: a sum past 32 bits is held at the largest value.
        {0, 2000000000, 0, 2000000000, 0, 2000000000, 2147483647},
    };
    for (const Cas& c : cas) {
        TypeCartouche r;
        r.FadeOutAndStartNextPosition = c.fusion;
        r.FadeOutDuration = c.fadeDuree;
        r.StartNextPosition = c.startNext;
        r.FadeOutPosition = c.fadeOut;
        // A start of 0 beside an end of 900 shows that 0 is a real loop position here, with no
        // fallback to another field.
        r.LoopStartPosition = 0;
        r.LoopEndPosition = 900;
        r.HookStartPosition = 0;
        r.HookEndPosition = 0;
        const TypePointeursEditeur p = EtatEditeur::PointeursDuRecord(r);
        EXPECT_EQ(p.StartNext, c.attenduStartNext) << c.fusion << " " << c.startNext << " " << c.fadeOut;
        EXPECT_EQ(p.FadeOutDebut, c.attenduDebut) << c.fusion;
        EXPECT_EQ(p.FadeOutFin, c.attenduFin) << c.fusion;
        // Loop and hook are taken as they stand, 0 included.
        EXPECT_EQ(p.LoopDebut, 0);
        EXPECT_EQ(p.LoopFin, 900);
    }
}

TEST_F(OuvertureTest, ACartOfTheWallOpensCaptionedWithItsSoundAndCuePoints)
{
    const QString son = fichier(QStringLiteral("a1.wav"));
    TypeCartouche& c = cartouche(0, son);
    c.FadeOutPosition = 60000;
    c.FadeOutDuration = 5000;
    // Calls directly what the cart's number button leads to; the argument counts from 0, so 0 is
    // A1.
    Frm_Main::instance()->Btn_No_Cart_Load_Editor(0);
    pomper();
    Frm_Main_Editor* w = e();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->parentWidget(), Frm_Main::instance());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cartouche A1 : Artiste - Titre"));
    EXPECT_TRUE(f().called(QStringLiteral("SetLoadingMode(0)")));
    EXPECT_TRUE(f().called(QStringLiteral("LoadSound(") + son + QStringLiteral(")")));
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: LoadSound: ") + son +
                            QStringLiteral(" |Sub: Frm_Main_Editor:ChargerSonDansEditeur")),
              1);
    // Both panels show the same path only because this file is local. Panel 1 holds the path given
    // to LoadSound and panel 2 the path as the record has it, and the two differ for a mapped
    // share.
    EXPECT_EQ(w->Panel(1), son);
    EXPECT_EQ(w->Panel(2), son);
    EXPECT_EQ(w->Panel(3), QStringLiteral("AB123456"));
    EXPECT_EQ(PbTOrigineCartoucheEditeur, QStringLiteral("C"));
    EXPECT_EQ(PbINoCartEditeur, 0);
    EXPECT_EQ(PbLFadeOutPosition, 60000);
    // The record stores a start and a duration, but the editor works with two positions: 60000 +
    // 5000 = 65000.
    EXPECT_EQ(PbLFadeOutFin, 65000);
    EXPECT_EQ(w->Slider1->value(), 450);

    // The analysis that follows the load draws only the fade out.
    f().forceResult(QStringLiteral("WaveformAnalyzer.GraphicItemAdd"), 7);
    // Drops the calls made by the opening, so the count below covers only what the analysis draws.
    f().clearCalls();
    f().raiseWaveAnalysisDone();
    pomper();
    // One call for each end of the fade. The record's other cue points are 0, and a cue at 0 gets
    // no line.
    EXPECT_EQ(f().countCalls(QStringLiteral("WaveformAnalyzer.GraphicItemAdd")), 2);
    EXPECT_TRUE(f().called(
        QStringLiteral("WaveformAnalyzer.GraphicItemAdd(Fade Out Start,Fade Out Start,60000,255)")));
    EXPECT_TRUE(
        f().called(QStringLiteral("WaveformAnalyzer.GraphicItemAdd(Fade Out End,Fade Out End,65000,255)")));

    // Column C, row 2 of a second cart; the one editor is reused, and nothing of the first
    // record's fade out is drawn on the second sound (the first sound's item ids are forgotten).
    cartouche(13, fichier(QStringLiteral("c2.wav")), QStringLiteral("X"), QStringLiteral("Y"));
    // The wall is numbered down its columns, six rows each, so C2 is 2 x 6 + 1 = 13.
    Frm_Main::instance()->Btn_No_Cart_Load_Editor(13);
    pomper();
    EXPECT_EQ(e(), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cartouche C2 : X - Y"));
    EXPECT_EQ(PbLFadeOutPosition, 0);
    // The fake gave id 7 to the lines of the first sound. An id kept past the load would point at
    // an item that does not belong to the new waveform.
    EXPECT_EQ(PbIidItemFadeOutStart, 0);
    f().clearCalls();
    f().raiseWaveAnalysisDone();
    pomper();
    EXPECT_EQ(f().countCalls(QStringLiteral("WaveformAnalyzer.GraphicItem")), 0);
}

TEST_F(OuvertureTest, ReplaceQuestionOnlyForAChangedSoundAndNoKeepsEverything)
{
    const QString premier = fichier(QStringLiteral("premier.wav"));
    // The 3000 marks this record: finding it in the state after a refusal proves that the second
    // record, which has no such cue, was never taken in.
    cartouche(0, premier).StartNextPosition = 3000;
    cartouche(1, fichier(QStringLiteral("second.wav")), QStringLiteral("B"), QStringLiteral("Deux"));
    Frm_Main::instance()->Btn_No_Cart_Load_Editor(0);
    pomper();
    Frm_Main_Editor* w = e();
    // Without "*" the new record replaces the sound silently.
    EXPECT_TRUE(boites_.requests().empty());

    // Panel 5 shows "*" once the sound has been edited; it is set by hand here in place of a real
    // edit, and it is what brings up the question.
    w->SetPanel(5, QStringLiteral("*"));
    f().clearCalls();
    // The answer must be queued before the opening, because the question is asked while the
    // opening runs.
    boites_.answer(Vb::vbNo);
    Frm_Main::instance()->Btn_No_Cart_Load_Editor(1);
    pomper();
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt,
              QStringLiteral("Un son est déjà chargé. Voulez-vous le remplacer ?"));
    EXPECT_EQ(boites_.requests()[0].style, Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground);
    // Declined: the shown sound, its record, its caption and its panels stay.
    EXPECT_EQ(f().countCalls(QStringLiteral("LoadSound")), 0);
    // The question has to come before the old sound is closed, otherwise a No would leave the
    // editor with nothing to keep.
    EXPECT_EQ(f().countCalls(QStringLiteral("CloseSound")), 0);
    EXPECT_EQ(PbINoCartEditeur, 0);
    EXPECT_EQ(PbLStartNextPosition, 3000);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cartouche A1 : Artiste - Titre"));
    EXPECT_EQ(w->Panel(1), premier);
    EXPECT_EQ(w->Panel(5), QStringLiteral("*"));

    boites_.answer(Vb::vbYes);
    Frm_Main::instance()->Btn_No_Cart_Load_Editor(1);
    pomper();
    // The calls were not cleared after the refusal, so a total of 1 also confirms that the refused
    // opening loaded nothing.
    EXPECT_EQ(f().countCalls(QStringLiteral("LoadSound")), 1);
    EXPECT_EQ(PbINoCartEditeur, 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cartouche A2 : B - Deux"));
    // The mark goes with the replaced sound, so the next opening asks nothing until there is
    // another edit.
    EXPECT_EQ(w->Panel(5), QString());
}

TEST_F(OuvertureTest, MissingOrEmptySoundFileLoadsNothingAndKeepsTheShownRecord)
{
    const QString premier = fichier(QStringLiteral("premier.wav"));
    cartouche(0, premier);
    Frm_Main::instance()->Btn_No_Cart_Load_Editor(0);
    pomper();
    Frm_Main_Editor* w = e();
    // With the sound marked as changed, an opening that got as far as the question would ask it.
    // No box therefore means that the file is checked first.
    w->SetPanel(5, QStringLiteral("*"));
    // The first path was never created and the second file exists with zero bytes; both must be
    // refused in the same way.
    for (const QString& son :
         {dossier_.filePath(QStringLiteral("absent.wav")), fichier(QStringLiteral("vide.wav"), {})}) {
        cartouche(2, son, QStringLiteral("C"), QStringLiteral("Trois"));
        f().clearCalls();
        boites_.clear();
        Frm_Main::instance()->Btn_No_Cart_Load_Editor(2);
        pomper();
        EXPECT_TRUE(boites_.requests().empty()) << son.toStdString();
        EXPECT_EQ(f().countCalls(QStringLiteral("LoadSound")), 0) << son.toStdString();
        EXPECT_EQ(f().countCalls(QStringLiteral("CloseSound")), 0) << son.toStdString();
        // The state must still name cart 0. Had it moved to cart 2 while A1's sound stayed on
        // show, the cue points and the sound would belong to different carts.
        EXPECT_EQ(PbINoCartEditeur, 0) << son.toStdString();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Cartouche A1 : Artiste - Titre")) << son.toStdString();
        EXPECT_EQ(w->Panel(1), premier) << son.toStdString();
        EXPECT_EQ(w->Panel(5), QStringLiteral("*")) << son.toStdString();
    }
}

TEST_F(OuvertureTest, ARecordWithoutSoundAsksForAFile)
{
    TypeCartouche& vide = Cartouches[4];
    vide.ArtistLib = QStringLiteral("A");
    vide.SongLib = QStringLiteral("B");
    // Cancelled: nothing loaded, the caption back to the window's.
    ouvrir();
    // An empty path is how the fake dialog reports a cancel. It is set before the opening, which
    // shows the dialog itself.
    f().forceOpenFileDialog(QString());
    Frm_Main::instance()->Btn_No_Cart_Load_Editor(4);
    pomper();
    Frm_Main_Editor* w = e();
    EXPECT_TRUE(f().called(QStringLiteral("ShowOpenFileDialog(Chargement)")));
    EXPECT_EQ(f().countCalls(QStringLiteral("LoadSound")), 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Editeur"));
    // After a cancel the state names no origin, so the editor is not tied to cart 4 with no sound
    // loaded.
    EXPECT_EQ(PbTOrigineCartoucheEditeur, QString());

    const QString choisi = fichier(QStringLiteral("choisi.mp3"));
    f().forceOpenFileDialog(choisi);
    Frm_Main::instance()->Btn_No_Cart_Load_Editor(4);
    pomper();
    EXPECT_TRUE(f().called(QStringLiteral("LoadSound(") + choisi + QStringLiteral(")")));
    // A file picked in the dialog does not come from the record, so the caption is the window's
    // own and not "A - B", and panel 2, which shows the record's path, stays empty.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Veltaro Trelvin: Editeur"));
    EXPECT_EQ(w->Panel(1), choisi);
    EXPECT_EQ(w->Panel(2), QString());
}

TEST_F(OuvertureTest, StopBeforeTheLoadReportsEveryCodeButNoSound)
{
    cartouche(0, fichier(QStringLiteral("a.wav")));
    ouvrir();
    // Status 1 means playing, so the load has a sound to stop first.
    f().forceResult(QStringLiteral("GetPlayerStatus"), 1);
    // Of the two failure codes, -20 must leave no trace and -110 exactly one.
    for (int32_t code : {-20, -110}) {
        f().forceResult(QStringLiteral("StopSound"), code);
        // Cleared on each pass, so a line left by the opening or by the previous code is not
        // counted.
        editeur::effacerTraces();
        e()->ChargerSonDansEditeur(QStringLiteral("C"), 0);
        pomper();
        EXPECT_EQ(compterTraces(QStringLiteral(" |StopSound |Sub: Frm_Main_Editor:ChargerSonDansEditeur")),
                  code == -20 ? 0 : 1)
            << code;
    }
}

TEST_F(OuvertureTest, CloseByTheUserIsRefusedWhileTheEditorWorks)
{
    struct Cas {
        // A pointer to the flag lets one loop raise and lower each of them in turn.
        bool* drapeau;
        const char* message;  // nullptr: refused without a message
    };
    const Cas cas[] = {
        {&PbBEditeurChargementEnCours, nullptr},
        {&PbBEditeurAnalyseEnCours, "En mode analyse, veuillez patienter"},
        {&PbBEditeurConversionEnCours, "En mode conversion, veuillez patienter"},
        {&PbBEditeurUndoEnCours, "En mode Undo, veuillez patienter"},
        {&PbBEditeurExportEnCours, "En mode export, veuillez patienter"},
        {&PbBEditeurUploadEnCours, "En mode upload, veuillez patienter"},
        {&PbBEditeurEditionEnCours, "Edition en cours, veuillez patienter"},
        // A marker cut waiting between its edits.
        {&PbBEditeurCoupeEnCours, "Edition en cours, veuillez patienter"},
    };
    Frm_Main_Editor* w = ouvrir();
    // A caption unlike the default one, to show that the message boxes take their title from the
    // window as it stands.
    w->setWindowTitle(QStringLiteral("Cartouche B3 : x - y"));
    for (const Cas& c : cas) {
        // Only one flag is up at a time and it is lowered at the end of the pass; if two were up,
        // the message could be that of the other one.
        boites_.clear();
        *c.drapeau = true;
        w->close();
        pomper();
        EXPECT_TRUE(Frm_Main_Editor::existe()) << c.message;
        if (c.message == nullptr) {
            EXPECT_TRUE(boites_.requests().empty());
        } else {
            ASSERT_EQ(boites_.requests().size(), 1u) << c.message;
            EXPECT_EQ(boites_.requests()[0].prompt, QString::fromUtf8(c.message));
            EXPECT_EQ(boites_.requests()[0].title, QStringLiteral("Cartouche B3 : x - y"));
            EXPECT_EQ(boites_.requests()[0].style,
                      Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground);
        }
        *c.drapeau = false;
    }
    // The program's unload is never refused; it takes the editor's dialogs with it.
    PbBEditeurAnalyseEnCours = true;
    // Left up on purpose: the unload must go through in spite of it and lower it, or the next
    // editor would start out as busy.
    PbBEditeurEditionEnCours = true;
    // A QPointer turns null when its widget is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<QWidget> dialogue = new QWidget(nullptr, Qt::Dialog);
    dialogue->setObjectName(QStringLiteral("frmEditorVolume"));
    QPointer<QWidget> autre = new QWidget(nullptr, Qt::Dialog);
    // Also a top-level dialog, but its name is not one of the editor's, so the unload must leave
    // it alone.
    autre->setObjectName(QStringLiteral("FrmAutre"));
    FrmEditorSetup::instance();
    fermer();
    EXPECT_FALSE(Frm_Main_Editor::existe());
    EXPECT_FALSE(PbBFrmMainEditorOuverte);
    EXPECT_FALSE(PbBEditeurEditionEnCours);
    EXPECT_TRUE(dialogue.isNull());
    EXPECT_FALSE(FrmEditorSetup::existe());
    EXPECT_FALSE(autre.isNull());
    // It has no parent and outlived the unload, so the test has to delete it.
    delete autre;
}

TEST_F(OuvertureTest, APlaylistSlotOpensCaptionedWithItsTab)
{
    const QString son = fichier(QStringLiteral("ld.wav"));
    CartouchesLD[7].File.Sound = son;
    CartouchesLD[7].ArtistLib = QStringLiteral("Art");
    CartouchesLD[7].SongLib = QStringLiteral("Chanson");
    CartouchesLD[7].StartNextPosition = 1234;
    // Here the caller supplies the finished caption, where the cart button's path builds its own.
    // "L" with slot 7 points the editor at CartouchesLD and not at the wall.
    Frm_Main_Editor::OuvrirEnregistrement(QStringLiteral("L"), 7,
                                          QStringLiteral("Liste de Diffusion B2 : Art - Chanson"));
    pomper();
    EXPECT_EQ(e()->windowTitle(), QStringLiteral("Liste de Diffusion B2 : Art - Chanson"));
    EXPECT_EQ(PbTOrigineCartoucheEditeur, QStringLiteral("L"));
    EXPECT_EQ(PbINoCartEditeur, 7);
    EXPECT_EQ(PbLStartNextPosition, 1234);
    EXPECT_TRUE(f().called(QStringLiteral("LoadSound(") + son + QStringLiteral(")")));
}

TEST_F(OuvertureTest, ARecordOnAWindowsShareIsLoadedThroughThePathMap)
{
    const QString local = fichier(QStringLiteral("partage.wav"));
    // Maps the drive to the test's directory, so S:\partage.wav becomes partage.wav in that
    // directory, which exists on disk.
    PathMap::setMappings({{QStringLiteral("S:"), dossier_.path()}});
    const QString windows = QStringLiteral("S:\\partage.wav");
    cartouche(0, windows);
    Frm_Main::instance()->Btn_No_Cart_Load_Editor(0);
    pomper();
    // The mappings are shared by the whole process, so they are emptied as soon as the opening is
    // done, before checks that no longer need them.
    PathMap::setMappings({});
    EXPECT_TRUE(f().called(QStringLiteral("LoadSound(") + local + QStringLiteral(")")));
    EXPECT_EQ(e()->Panel(1), local);
    EXPECT_EQ(e()->Panel(2), windows);
}

// Clicks on cart numbers while an opening looks its slow file up: the latest one asked is the one
// that loads, under its own caption, whatever was asked before it.
TEST_F(OuvertureTest, TheLatestOpeningAskedDuringASlowLookUpIsTheOneLoaded)
{
    // The name begins with "lent_", so the full path holds "/lent_" and each touch of it waits;
    // a2.wav is not slowed.
    const QString lent = fichier(QStringLiteral("lent_a1.wav"));
    const QString vite = fichier(QStringLiteral("a2.wav"));
    cartouche(0, lent, QStringLiteral("Lent"), QStringLiteral("Un"));
    cartouche(1, vite, QStringLiteral("Vite"), QStringLiteral("Deux"));
    struct Cas {
        const char* nom;
        std::vector<int16_t> pendant;  // the carts clicked while A1's file is looked up
        int16_t charge;
    };
    // The last two cases ask for A1 while A1 is already being looked up. They show that the order
    // of the requests decides, not a comparison of cart numbers, and that a repeated request does
    // not load twice.
    const Cas cas[] = {
        {"A1 alone", {}, 0},
        {"A2 after A1", {1}, 1},
        {"A1 again after A2", {1, 0}, 0},
        {"A1 again", {0}, 0},
    };
    ASSERT_NE(ouvrir(), nullptr);
    // Far longer than the interface thread takes to serve its first events.
    const Lenteur lenteur(1000);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        f().clearCalls();
        editeur::effacerTraces();
        // Served by the look-up's wait, which lasts as long as the slow stat.
        for (const int16_t n : c.pendant)
            QTimer::singleShot(0, Frm_Main::instance(),
                               [n] { Frm_Main::instance()->Btn_No_Cart_Load_Editor(n); });
        // Does not return until the look-up is over, which is why the other clicks were queued on
        // timers beforehand: they run inside this call, after A1 was asked for and before its file
        // is known.
        Frm_Main::instance()->Btn_No_Cart_Load_Editor(0);
        pomper();
        const QString attendu = c.charge == 0 ? lent : vite;
        // Exactly one load: an opening overtaken by a later one must give up, not load its sound
        // and have it replaced.
        EXPECT_EQ(f().countCalls(QStringLiteral("LoadSound")), 1);
        EXPECT_TRUE(f().called(QStringLiteral("LoadSound(") + attendu + QStringLiteral(")")));
        EXPECT_EQ(compterTraces(QStringLiteral("Editor: LoadSound: ")), 1);
        // The number, the caption and the loaded path must all come from the same request; a mix
        // would show one cart's name over another's sound.
        EXPECT_EQ(PbINoCartEditeur, c.charge);
        EXPECT_EQ(e()->windowTitle(), c.charge == 0 ? QStringLiteral("Cartouche A1 : Lent - Un")
                                                    : QStringLiteral("Cartouche A2 : Vite - Deux"));
    }
}
