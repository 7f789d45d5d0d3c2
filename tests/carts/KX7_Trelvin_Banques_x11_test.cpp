// The bank and playlist files as the real program meets them, started on the test display and
// ended by SIGTERM: files a Windows editor saved as "Unicode" are read and written back in the
// stations' form, so are Windows-1252 files behind a UTF-8 mark, a file the program cannot read
// comes back untouched, the temporary files of saves and editor loads ended by a kill go at the
// next start (and only they), and a cart block repeated thousands of times loads its sound once.
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/Win1252.h"
#include "platform/soundeditor/ExportMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

#include "BlocCart.h"

using namespace ProgrammeReel;

namespace {

QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// A text as a Windows editor saves it as "Unicode": UTF-16 with its byte-order mark.
QByteArray utf16(const QString& texte, bool grandBoutiste)
{
    QStringEncoder encodeur(grandBoutiste ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE,
                            QStringEncoder::Flag::WriteBom);
    return encodeur.encode(texte);
}

// A home with a sound, the settings that open the playlist window, and the program's run on it.
class Programme {
public:
    Programme()
    {
        son = maison.path() + QStringLiteral("/sons/Thé.wav");
        pret = maison.isValid() && ton(son, 440, 2);
        ecrire(reglages(), "[FrmListeDiffusion]\r\nStatus=1\r\n");
    }

    QString banques() const { return documents(maison.path()) + QStringLiteral("Bank/"); }
    // The system's temporary folder of the program's run.
    QString temporaire() const { return maison.path() + QStringLiteral("/tmp/"); }
    // The user's cache folder of the program's run.
    QString cache() const { return maison.path() + QStringLiteral("/.cache"); }
    QString reglages() const
    {
        return documents(maison.path()) + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini");
    }
    QString journal() const { return QString::fromLatin1(lire(journalDuJour(documents(maison.path())))); }

    // Starts the program, waits for the end of its start-up, then ends it by SIGTERM.
    void lancerPuisTerminer()
    {
        QProcessEnvironment env = environnement(maison.path(), QStringLiteral("xcb"));
        QDir().mkpath(temporaire());
        env.insert(QStringLiteral("TMPDIR"), temporaire());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache());
        ProgrammeReel::lancerPuisTerminer(chemin(), env);
    }

    QTemporaryDir maison;
    QString son;
    bool pret = false;
};

}  // namespace

TEST(KX7_Trelvin_Banques, UnicodeFilesAreReadAndFilesItCannotReadAreKept)
{
    struct Case {
        const char* nom;
        bool banqueLisible;  // else the playlist is the readable one
        bool grandBoutiste;
    };
    for (const Case& c : {Case{"bank UTF-16LE, playlist unreadable", true, false},
                          Case{"playlist UTF-16BE, bank unreadable", false, true}}) {
        SCOPED_TRACE(c.nom);
        Programme run;
        ASSERT_TRUE(run.pret);
        const QString titre = QStringLiteral("Thé à l'Œuvre");
        const QString bloc =
            QStringLiteral("00:File.Sound=") + run.son + QStringLiteral("\r\n00:SongLib=") + titre +
            QStringLiteral("\r\n00:SoundDuration=2000\r\n00:PlayDuration=2000\r\n00:Fin=1\r\n");
        // UTF-16 without its mark: no line of it can be told from noise.
        const QByteArray illisible = QStringEncoder(QStringEncoder::Utf16LE).encode(bloc);
        const QString lisible = run.banques() + (c.banqueLisible ? QStringLiteral("Banque_00.txt")
                                                                 : QStringLiteral("Banque_LD_00.txt"));
        const QString garde = run.banques() + (c.banqueLisible ? QStringLiteral("Banque_LD_00.txt")
                                                               : QStringLiteral("Banque_00.txt"));
        ecrire(lisible, utf16(bloc, c.grandBoutiste));
        ecrire(garde, illisible);

        run.lancerPuisTerminer();

        // Read whole: written back in its own form (UTF-16 of its byte order behind its mark, CR LF),
        // never re-encoded as a whole, its title whole.
        const QByteArray ecrit = lire(lisible);
        const QByteArray marque = c.grandBoutiste ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        ASSERT_TRUE(ecrit.startsWith(marque)) << ecrit.left(200).toStdString();
        QStringDecoder decodeur(c.grandBoutiste ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
        const QString texte = decodeur.decode(ecrit.mid(2));
        EXPECT_FALSE(decodeur.hasError());
        EXPECT_TRUE(texte.startsWith(QStringLiteral("00:File.Sound=") + run.son + QStringLiteral("\r\n")))
            << texte.left(200).toStdString();
        EXPECT_TRUE(texte.contains(QStringLiteral("\r\n00:SongLib=") + titre + QStringLiteral("\r\n")));
        EXPECT_TRUE(texte.contains(QStringLiteral("\r\n00:Fin=1\r\n")));
        // Not read: the same bytes, and the trace says why.
        EXPECT_EQ(lire(garde), illisible);
        EXPECT_TRUE(run.journal().contains(c.banqueLisible ? QStringLiteral("Playlist 00: not read")
                                                           : QStringLiteral("Bank 00: not read")))
            << run.journal().right(3000).toStdString();
    }
}

// A UTF-8 editor's mark in front of a Windows-1252 text (one byte that is no UTF-8): the first cart
// of the bank and the first slot of the playlist are read, and the save keeps the mark and the
// bytes of every line (a Windows station reads the file as it did before).
TEST(KX7_Trelvin_Banques, Windows1252FilesBehindAUtf8MarkKeepTheirFirstLine)
{
    Programme run;
    ASSERT_TRUE(run.pret);
    const QByteArray bloc = "00:File.Sound=" + Win1252::encode(run.son) +
                            "\r\n00:SongLib=D\xE9ux\r\n00:SoundDuration=2000\r\n00:PlayDuration=2000\r\n"
                            "00:Fin=1\r\n";
    const QStringList fichiers = {run.banques() + QStringLiteral("Banque_00.txt"),
                                  run.banques() + QStringLiteral("Banque_LD_00.txt")};
    for (const QString& f : fichiers)
        ecrire(f, "\xEF\xBB\xBF" + bloc);

    run.lancerPuisTerminer();

    for (const QString& f : fichiers) {
        const QByteArray ecrit = lire(f);
        EXPECT_TRUE(ecrit.startsWith("\xEF\xBB\xBF" "00:File.Sound=" + Win1252::encode(run.son) + "\r\n"))
            << f.toStdString() << ": " << ecrit.left(200).toStdString();
        EXPECT_TRUE(ecrit.contains("\r\n00:SongLib=D\xE9ux\r\n")) << f.toStdString();
        EXPECT_TRUE(ecrit.contains("\r\n00:Fin=1\r\n")) << f.toStdString();
    }
}

// Beside the banks and the settings lie the operator's own copies, whatever their names (".backup",
// ".Ancien", six letters or not): only the program's own temporary files go, and not one that a
// save of another run of the program still writes.
TEST(KX7_Trelvin_Banques, StartRemovesTheTemporaryFilesOfInterruptedSavesOnly)
{
    Programme run;
    ASSERT_TRUE(run.pret);
    const QString reglages = QFileInfo(run.reglages()).absolutePath() + QStringLiteral("/");
    const QStringList restes = {run.banques() + QStringLiteral("Banque_00.txt.~kx7-aEjXGI.tmp"),
                                run.banques() + QStringLiteral("Banque_LD_07.txt.~kx7-QwE4Ty.tmp"),
                                run.banques() + QStringLiteral("Banque_Videos.txt.~kx7-PoIuYt.tmp"),
                                reglages + QStringLiteral("KX7_Trelvin.ini.~kx7-AbCdEf.tmp"),
                                reglages + QStringLiteral("KX7_Trelvin_Positions.ini.~kx7-XyZ9bc.tmp"),
                                reglages + QStringLiteral("KX7_Registry.ini.~kx7-MnBvCx.tmp"),
                                // An editor load that a crash ended left its sound file, empty.
                                run.temporaire() + QStringLiteral("kx7_editeur_LkJhGf.pcm")};
    const QStringList autres = {run.banques() + QStringLiteral("Banque_00.txt.backup"),
                                run.banques() + QStringLiteral("Banque_07.txt.prefix"),
                                run.banques() + QStringLiteral("Banque_12.txt.Ancien"),
                                run.banques() + QStringLiteral("Banque_00.txt.bak"),
                                run.banques() + QStringLiteral("Banque_00.txt.backup1"),
                                run.banques() + QStringLiteral("Banque_LD_03.txt.Copies"),
                                run.banques() + QStringLiteral("Banque_Videos.txt.Samedi"),
                                run.banques() + QStringLiteral("Banque_00.txt.aEjXGI"),
                                run.banques() + QStringLiteral("Banque_00.txt.~kx7-aEjXGI"),
                                run.banques() + QStringLiteral("Notes.txt.~kx7-aEjXGI.tmp"),
                                run.banques() + QStringLiteral("Banque_100.txt.~kx7-aEjXGI.tmp"),
                                reglages + QStringLiteral("KX7_Trelvin.ini.origin"),
                                reglages + QStringLiteral("Autre.ini.~kx7-AbCdEf.tmp"),
                                run.temporaire() + QStringLiteral("kx7_editeur_notes.txt")};
    for (const QString& f : restes + autres)
        ecrire(f, "00:Fin=1\r\n");
    ecrire(restes.last(), QByteArray());
    // Files that another run of the program still works on, each held by its writer: they stay.
    const QStringList tenus = {run.temporaire() + QStringLiteral("kx7_editeur_QsDfGh.pcm"),
                               run.banques() + QStringLiteral("Banque_05.txt.~kx7-Tenu05.tmp")};
    std::vector<int> verrous;
    for (const QString& f : tenus) {
        ecrire(f, "00:Fin=1\r\n");
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        verrous.push_back(fd);
    }

    // An export of the sound editor that a kill ended, in the user's folder of exports, beside
    // hidden files of the same look that are not the program's.
    const QString exports = run.maison.path() + QStringLiteral("/Montages/");
    ASSERT_TRUE(QDir().mkpath(exports));
    const QStringList autresExports = {exports + QStringLiteral(".Interview.wav.0badc0de.part"),
                                       exports + QStringLiteral(".Montage_final.mp3.20261215.part")};
    for (const QString& f : autresExports)
        ecrire(f, "00:Fin=1\r\n");
    {
        const QByteArray ancienCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(run.cache()));
        const bool tue = export_test::exportTue(exports + QStringLiteral("Interview.wav"));
        if (ancienCache.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", ancienCache);
        ASSERT_TRUE(tue);
    }
    QStringList exportTue = QDir(exports).entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : autresExports)
        exportTue.removeOne(QFileInfo(f).fileName());
    ASSERT_EQ(exportTue.size(), 1);

    run.lancerPuisTerminer();
    for (const int fd : verrous)
        ::close(fd);

    for (const QString& f : restes)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    for (const QString& f : autres + tenus + autresExports)
        EXPECT_EQ(lire(f), QByteArray("00:Fin=1\r\n")) << f.toStdString();
    EXPECT_FALSE(QFileInfo::exists(exports + exportTue[0])) << exportTue[0].toStdString();
    EXPECT_TRUE(run.journal().contains(QStringLiteral("Warning: left by an interrupted export, removed: ") +
                                       exports + exportTue[0]));
}

TEST(KX7_Trelvin_Banques, ACartBlockRepeatedThousandsOfTimesLoadsItsSoundOnce)
{
    Programme run;
    ASSERT_TRUE(run.pret);
    QByteArray banque = "00:File.Sound=" + Win1252::encode(run.son) +
                        "\r\n00:SongLib=Repete\r\n00:SoundDuration=2000\r\n00:PlayDuration=2000\r\n";
    for (int i = 0; i < 7500; ++i)
        banque += "00:Fin=1\r\n";
    banque += "01:File.Sound=" + Win1252::encode(run.son) + "\r\n01:SoundDuration=2000\r\n01:Fin=1\r\n";
    ecrire(run.banques() + QStringLiteral("Banque_00.txt"), banque);

    run.lancerPuisTerminer();

    // A1 and A2 (carts 0 and 1) each go into their player once.
    const QRegularExpression chargement(QStringLiteral("^\\S+ : :([0-9]+):0:[^:]*:LoadSoundFast$"));
    int chargements[2] = {0, 0};
    for (const QString& ligne : run.journal().split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch m = chargement.match(ligne);
        const int c = m.hasMatch() ? m.captured(1).toInt() : -1;
        if (c == 0 || c == 1)
            ++chargements[c];
    }
    EXPECT_EQ(chargements[0], 1);
    EXPECT_EQ(chargements[1], 1);
}

namespace {

// The colour of one point of the test display.
QColor couleurEn(const QPoint& point)
{
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage();
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

}  // namespace

// A UTF-8 bank and playlist made by hand name a sound whose name Windows-1252 cannot hold, on A1
// and in the playlist's slot A1. The start traces which cart and slot name it and shows no box;
// the operator ejects A2 on the wall and drags the playlist's slot A1 onto A2, then quits: from
// the menu or by SIGTERM, both files hold the operator's changes, and the name's line comes back
// byte for byte (the files stay UTF-8 while they hold it). The trace names the file in full.
TEST(KX7_Trelvin_Banques, ANameTheFileCannotHoldIsKeptAndTheOperatorsChangesAreSaved)
{
    struct Case {
        const char* nom;
        bool signal;
    };
    for (const Case& c : {Case{"quit from the menu", false}, Case{"SIGTERM", true}}) {
        SCOPED_TRACE(c.nom);
        Programme run;
        ASSERT_TRUE(run.pret);
        const QString japonais = run.maison.path() + QStringLiteral("/sons/サウンド.wav");
        ASSERT_TRUE(ton(japonais, 660, 2));
        const QByteArray ligneA1 = "00:File.Sound=" + japonais.toUtf8() + "\r\n";
        const QByteArray bloc = "\r\n00:SoundDuration=2000\r\n00:PlayDuration=2000\r\n00:Fin=1\r\n";
        ecrire(run.banques() + QStringLiteral("Banque_00.txt"),
               ligneA1 + "00:SongLib=Caf\xC3\xA9" + bloc + "01:File.Sound=" + run.son.toUtf8() +
                   "\r\n01:SongLib=Deux" + QByteArray(bloc).replace("00:", "01:"));
        ecrire(run.banques() + QStringLiteral("Banque_LD_00.txt"), ligneA1 + "00:SongLib=Un" + bloc);
        // The playlist window stands beside the wall's first column.
        ecrire(QFileInfo(run.reglages()).absolutePath() + QStringLiteral("/KX7_Trelvin_Positions.ini"),
               "[FrmPos]\r\nFrmListeDiffusion_Left=15000\r\nFrmListeDiffusion_Top=1500\r\n");

        QProcess p;
        p.setProcessEnvironment(environnement(run.maison.path(), QStringLiteral("xcb")));
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(chemin(), {});
        ASSERT_TRUE(p.waitForStarted(borne(10000)));
        const QString legendeMur = QStringLiteral("^Veltaro: Trelvin");
        const QString legendeListe = QStringLiteral("^Liste de Diffusion$");
        ASSERT_TRUE(attendreFinDemarrage(p));
        QList<qulonglong> mur, liste;
        ASSERT_TRUE(attendre(
            [&] {
                mur = fenetresDe(p.processId(), legendeMur);
                liste = fenetresDe(p.processId(), legendeListe);
                return mur.size() == 1 && liste.size() == 1;
            },
            20000))
            << "the wall and the playlist, and no other box";
        const QPoint origineMur = geometrie(mur.first()).topLeft();
        const QPoint origineListe = geometrie(liste.first()).topLeft();

        // The playlist's slot A1 dragged onto A2: A2's waveform is drawn.
        const QPoint ondeA2 = origineListe + QPoint(150, 151);
        glisser(origineListe + QPoint(150, 60), origineListe + QPoint(150, 190));
        EXPECT_TRUE(attendre([&] { return couleurEn(ondeA2).red() > 200 && couleurEn(ondeA2).blue() < 80; }))
            << "slot A2 shows no sound";
        // A2 ejected on the wall: its panel turns to the empty carts' grey.
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowraise"), QString::number(mur.first())});
        const QPoint panneauA2 = origineMur + QPoint(150, 288);
        cliquer(origineMur + QPoint(347, 374));
        EXPECT_TRUE(attendre([&] { return couleurEn(panneauA2).lightness() > 150; })) << "A2 not ejected";

        if (c.signal) {
            signaler(p.processId(), SIGTERM);
        } else {
            QProcess::execute(
                QStringLiteral("xdotool"),
                {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(mur.first())});
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
            EXPECT_TRUE(repondreBoite(p, legendeMur, borne(20000))) << "no question before the quit";
        }
        ASSERT_TRUE(p.waitForFinished(borne(15000))) << "the program did not end";
        EXPECT_EQ(p.exitCode(), 0);

        const QByteArray banque = lire(run.banques() + QStringLiteral("Banque_00.txt"));
        EXPECT_TRUE(banque.startsWith(ligneA1 + "00:SongLib=Caf\xC3\xA9\r\n"))
            << banque.left(300).toStdString();
        EXPECT_FALSE(banque.contains("01:")) << "A2 was ejected";
        const QByteArray listeLue = lire(run.banques() + QStringLiteral("Banque_LD_00.txt"));
        EXPECT_TRUE(listeLue.startsWith(QByteArray(ligneA1).replace("00:", "01:") + "01:SongLib=Un\r\n"))
            << listeLue.left(300).toStdString();
        EXPECT_FALSE(listeLue.contains("00:")) << "slot A1 went to A2";
        // One line each, the name whole.
        const QString nom = QStringLiteral("|File: ") + run.maison.path() +
                            QStringLiteral("/sons/<U+30B5><U+30A6><U+30F3><U+30C9>.wav\r\n");
        const QString journal = run.journal();
        EXPECT_TRUE(journal.contains(
            QStringLiteral("Warning: Bank 00: A1: the file name has characters a Windows-1252 "
                           "bank file cannot hold: the bank keeps it in a UTF-8 line ") +
            nom))
            << journal.right(4000).toStdString();
        EXPECT_TRUE(
            journal.contains(QStringLiteral("Warning: Playlist 00: A1: the file name has characters")));
        EXPECT_FALSE(journal.contains(QStringLiteral("not saved")));
    }
}

// A UTF-8 bank made by hand whose carts name a plain file and carry titles and artists in other
// scripts, and a UTF-8 playlist a Windows editor added one byte to (an "é" of Windows-1252, the
// bytes Windows-1252 leaves undefined): the start traces which carts and slots hold such texts and
// shows no box, and after a SIGTERM both files hold the same bytes.
TEST(KX7_Trelvin_Banques, TitlesInAnyScriptAndMixedFilesComeBackByteForByte)
{
    Programme run;
    ASSERT_TRUE(run.pret);
    const QString japonais = run.maison.path() + QStringLiteral("/sons/せポ.wav");
    ASSERT_TRUE(ton(japonais, 660, 2));
    const auto bloc = [](int n, const QString& son, const QString& titre, const QString& artiste,
                         bool boutons) { return texteCart(n, son, titre, artiste, boutons, 2000).toUtf8(); };
    const QByteArray banque =
        bloc(0, run.son, QStringLiteral("Привет мир"), QStringLiteral("Łódź nocą"), true) +
        bloc(1, run.son, QStringLiteral("Ελληνικά"), QStringLiteral("Žluťoučký kůň"), true);
    const QByteArray liste = bloc(0, japonais, QStringLiteral("e\u0301té"), QStringLiteral("Un"), false) +
                             Win1252::encode(QString::fromUtf8(bloc(1, run.son, QStringLiteral("Déux"),
                                                                    QStringLiteral("Deux"), false)))
                                 .replace("01:ArtistLib=Deux", "01:ArtistLib=\x81\x8D\x8F\x90\x9D \x80");
    const QString fichierBanque = run.banques() + QStringLiteral("Banque_00.txt");
    const QString fichierListe = run.banques() + QStringLiteral("Banque_LD_00.txt");
    ecrire(fichierBanque, banque);
    ecrire(fichierListe, liste);

    QProcess p;
    p.setProcessEnvironment(environnement(run.maison.path(), QStringLiteral("xcb")));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(chemin(), {});
    ASSERT_TRUE(p.waitForStarted(borne(10000)));
    ASSERT_TRUE(attendreFinDemarrage(p)) << "the start-up never ended";
    EXPECT_TRUE(attendre(
        [&] {
            return fenetresDe(p.processId(), QStringLiteral("^Liste de Diffusion$")).size() == 1 &&
                   fenetresDe(p.processId(), QStringLiteral(".")).size() == 2;
        },
        20000))
        << "the wall and the playlist, and no other window";
    signaler(p.processId(), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(borne(15000))) << "the program did not end";
    EXPECT_EQ(p.exitCode(), 0);

    EXPECT_EQ(lire(fichierBanque), banque);
    EXPECT_EQ(lire(fichierListe), liste);
    const QString journal = run.journal();
    EXPECT_TRUE(
        journal.contains(QStringLiteral("Warning: Bank 00: A1: a title has characters a Windows-1252 bank "
                                        "file cannot hold: the bank keeps it in a UTF-8 line |Text: ")))
        << journal.right(4000).toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral("Warning: Bank 00: A2: a title has characters")));
    EXPECT_TRUE(journal.contains(QStringLiteral("Warning: Playlist 00: A1: the file name has characters")));
    EXPECT_FALSE(journal.contains(QStringLiteral("not saved")));
}
