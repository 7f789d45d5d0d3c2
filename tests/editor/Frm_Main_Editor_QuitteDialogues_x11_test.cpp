// A station's shutdown (SIGTERM) while the operator has a window of the program open on the X
// display: the plug-in list of Effets > VST, an effect's dialog, the editor's file and export
// dialogs, its options, the wall's options, search and quit question (modal dialogs whose loop the
// quit runs in, and windows). Each run is the program's own in a process of its own (the test
// program run again by GoogleTest for that run alone), the window opened with the mouse or the
// keys, the signal sent once it is shown: the process ends with status 0 through its orderly quit,
// and the bank it read whole is saved.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "ParcoursX11.h"
#include "carts/Frm_Main.h"
#include "common/UnixSignals.h"
#include "common/VbMsgBox.h"
#include "engine/MoteurFixture.h"
#include "platform/player/PlayerMedia.h"
#include "search/FrmRecherche.h"
#include "settings/FrmSetup.h"

namespace {

using namespace entree_x11;
using namespace parcours_x11;

// Status of a run that went wrong before its quit (its window never came) or whose quit never
// ended the process.
constexpr int kFenetreAbsente = 2;
constexpr int kQuitteSansFin = 3;

struct Fenetre {
    const char* nom;
    bool editeur;  // opened from the editor, on A1
    // Opens the window with the user's input; runs inside its event loop when it is modal.
    std::function<void(Frm_Main*, Frm_Main_Editor*)> ouvrir;
    // True once it is shown.
    std::function<bool()> montree;
};

bool modaleExposee()
{
    QWidget* m = QApplication::activeModalWidget();
    return m != nullptr && m->windowHandle() != nullptr && m->windowHandle()->isExposed();
}

void choisir(Frm_Main_Editor* w, QMenu* menu, QAction* article)
{
    choisirDansMenus(w->BarreMenus, menu, article);
}

// The wall's shortcut typed on the wall.
void raccourci(Frm_Main* mur, const char* touches)
{
    mur->activateWindow();
    attendre([&] { return mur->isActiveWindow(); }, 5000);
    touche(QString::fromLatin1(touches));
}

const std::vector<Fenetre>& fenetres()
{
    static const std::vector<Fenetre> liste = {
        {"the plug-in list of Effets > VST", true,
         [](Frm_Main*, Frm_Main_Editor* w) {
             choisir(w, w->mnuEffects, w->findChild<QAction*>(QStringLiteral("mnuEffectsApplyVstFromDisk")));
         },
         modaleExposee},
        {"the dialog of Effets > Amplifer", true,
         [](Frm_Main*, Frm_Main_Editor* w) { choisir(w, w->mnuEffects, w->mnuEffectsApplyFlatVolume); },
         modaleExposee},
        {"the file dialog of Zodid > Ajouter un fichier", true,
         [](Frm_Main*, Frm_Main_Editor* w) { choisir(w, w->mnuZodid, w->mnuZodidAppendSound); },
         modaleExposee},
        {"the export dialog of the editor", true,
         [](Frm_Main*, Frm_Main_Editor* w) { choisir(w, w->mnuFile, w->mnuFileExport[0]); }, modaleExposee},
        {"the editor's options", true,
         [](Frm_Main*, Frm_Main_Editor* w) { choisir(w, w->mnuFile, w->mnuZodidWaveformOptions); },
         modaleExposee},
        {"the wall's options", false, [](Frm_Main* mur, Frm_Main_Editor*) { raccourci(mur, "ctrl+o"); },
         [] {
             return PbBFrmSetupOuverte && FrmSetup::instance()->isVisible() &&
                    FrmSetup::instance()->windowHandle()->isExposed();
         }},
        // Without a database suite here, the search tells the user so in a box.
        {"the search", false, [](Frm_Main* mur, Frm_Main_Editor*) { raccourci(mur, "ctrl+r"); },
         [] {
             return modaleExposee() || (FrmRecherche::existe() && FrmRecherche::instance()->isVisible() &&
                                        FrmRecherche::instance()->windowHandle()->isExposed());
         }},
        {"the quit question", false, [](Frm_Main* mur, Frm_Main_Editor*) { raccourci(mur, "ctrl+q"); },
         modaleExposee},
    };
    return liste;
}

// The run of one window, in the process GoogleTest made for it: the program's start, the window
// opened, SIGTERM once it is shown. Ends the process, through the program's own end when all goes
// well.
[[noreturn]] void quitterSousFenetre(const Fenetre& f, const QString& maison)
{
    // The program as its main makes it: its own end, its boxes shown, the signals watched.
    Frm_Main::SetFinProcessus({});
    Vb::SetBoxHook({});
    maisonPrivee(maison);
    // No plug-in to try: the list opens at once, empty.
    qputenv("LV2_PATH", (maison + QStringLiteral("/lv2")).toUtf8());
    player::NullAudio::use(moteur::peripheriquesParDefaut());
    UnixSignalWatcher signaux;
    QObject::connect(&signaux, &UnixSignalWatcher::quitRequested,
                     [] { Frm_Main::instance()->QuitterSurSignal(); });

    Frm_Main* mur = Frm_Main::instance();
    mur->Demarrer();
    if (!attendre([&] { return mur->windowHandle() && mur->windowHandle()->isExposed(); }, 30000) ||
        !attendre([] { return Cartouches[0].SoundDuration > 0; }, 30000))
        ::_exit(kFenetreAbsente);
    pomper(300);
    Frm_Main_Editor* w = nullptr;
    if (f.editeur) {
        if (!editeurDeA1(mur) || !attente_editeur::chargementTermine(Frm_Main_Editor::instance(), 0))
            ::_exit(kFenetreAbsente);
        w = Frm_Main_Editor::instance();
        pomper(300);
    }
    // Looked for from inside the loop of the window once it is open (a modal one holds the input
    // that opened it until it closes).
    QTimer guet;
    bool envoye = false;
    QObject::connect(&guet, &QTimer::timeout, [&] {
        if (envoye || !f.montree())
            return;
        envoye = true;
        pomper(300);
        ::kill(::getpid(), SIGTERM);
    });
    guet.start(100);
    f.ouvrir(mur, w);
    if (!attendre([&] { return envoye; }, 30000))
        ::_exit(kFenetreAbsente);
    attendre([] { return false; }, 30000);
    ::_exit(kQuitteSansFin);
}

ino_t inode(const QString& fichier)
{
    struct stat s {};
    return ::stat(fichier.toLocal8Bit().constData(), &s) == 0 ? s.st_ino : 0;
}

}  // namespace

TEST(ParcoursQuitteDialogues, SigtermWithAnyWindowOpenEndsInOrderWithTheBankSaved)
{
    // The run of each window is made again in a process of its own, which starts this test from
    // its beginning: the homes are made once, in the folder the first process names.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* kDossier = "KX7_TEST_MAISONS_QUITTE";
    std::unique_ptr<QTemporaryDir> dossier;
    if (!qEnvironmentVariableIsSet(kDossier)) {
        dossier = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dossier->isValid());
        qputenv(kDossier, dossier->path().toUtf8());
    }
    const QString racine = qEnvironmentVariable(kDossier);

    for (size_t i = 0; i < fenetres().size(); ++i) {
        const Fenetre& f = fenetres()[i];
        SCOPED_TRACE(f.nom);
        const QString maison = racine + QStringLiteral("/%1").arg(i);
        const QString documents = ProgrammeReel::documents(maison);
        const QString son = maison + QStringLiteral("/sons/a1.wav");
        const QString fichierBanque = documents + QStringLiteral("Bank/Banque_00.txt");
        if (dossier) {
            ASSERT_TRUE(QDir().mkpath(maison + QStringLiteral("/sons")));
            ASSERT_TRUE(QDir().mkpath(maison + QStringLiteral("/lv2")));
            ASSERT_TRUE(
                player_test::makeMedia(son, QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3"),
                                       {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                                        QStringLiteral("pcm_s16le")}));
            ProgrammeReel::ecrire(fichierBanque, banque({{"00", son, "3000"}}));
        }
        const ino_t avant = inode(fichierBanque);
        EXPECT_EXIT(quitterSousFenetre(f, maison), testing::ExitedWithCode(0), "");
        EXPECT_NE(inode(fichierBanque), avant) << "the bank was not saved at the quit";
        EXPECT_NE(inode(fichierBanque), ino_t{0});
    }
}
