#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "common/TextFile.h"
#include "common/Win1252.h"

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST(TextFileAtomic, ReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Banque_00.txt"));
    ASSERT_TRUE(TextFile::writeLines(path, {QStringLiteral("old"), QStringLiteral("lines")}));
    ASSERT_TRUE(TextFile::writeLines(path, {QStringLiteral("new")}));
    EXPECT_EQ(contentOf(path), QByteArray("new\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Banque_00.txt")});

    QStringList lines;
    ASSERT_TRUE(TextFile::readLines(path, lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("new")});
}

TEST(TextFileAtomic, AFailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    ASSERT_TRUE(TextFile::writeLines(path, {QStringLiteral("kept")}));

    // A file-size limit makes the write of the new content fail midway, whatever the rights of
    // the process (a full disk does the same in real life).
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved = TextFile::writeLines(path, {QString(200, u'x')}, &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contentOf(path), QByteArray("kept\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.ini")});
}

TEST(TextFileAtomic, MissingFolderOrFileIsReported)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(TextFile::writeLines(dir.filePath(QStringLiteral("no/such/file.txt")), {"x"}, &error));
    EXPECT_FALSE(error.isEmpty());
    QStringList lines{QStringLiteral("stale")};
    EXPECT_FALSE(TextFile::readLines(dir.filePath(QStringLiteral("absent.txt")), lines));
    EXPECT_TRUE(lines.isEmpty());
}

TEST(TextFileDecode, UnicodeWithItsMarkUtf8AndWindows1252)
{
    const QString text = QStringLiteral("00:SongLib=Thé à l'Œuvre €");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-16LE", QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom).encode(text)},
        {"UTF-16BE", QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom).encode(text)},
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"Windows-1252",
         "00:SongLib=Th\xE9 \xE0 l'\x8C"
         "uvre \x80"},
        // A UTF-8 editor's mark in front of a Windows-1252 text: the mark goes all the same.
        {"Windows-1252 behind a UTF-8 mark",
         "\xEF\xBB\xBF"
         "00:SongLib=Th\xE9 \xE0 l'\x8C"
         "uvre \x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFile::decode(c.bytes), text) << c.name;
}

// Texts of several scripts written into a Windows-1252 file: the new lines are UTF-8 while one line
// needs it, the untouched Windows-1252 line keeps its byte, every line reads back as it was
// written, and the file is Windows-1252 again once no line needs UTF-8.
TEST(TextFileEncoding, EveryLineReadsBackAsWrittenAndUtf8OnlyWhileALineNeedsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Banque_00.txt"));
    const QString texts[] = {
        QStringLiteral("Привет мир"),
        QStringLiteral("Łódź nocą"),
        QStringLiteral("Ελληνικά"),
        QStringLiteral("サウンド せポ"),
        QStringLiteral("e\u0301te\u0301 ő č"),
        QStringLiteral("Žluťoučký kůň ś ż"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("00:SongLib=Th\xE9\r\n");
        old.close();
        const QStringList lines = {QStringLiteral("00:SongLib=Thé"), QStringLiteral("01:SongLib=") + text,
                                   QStringLiteral("01:Fin=1")};
        ASSERT_TRUE(TextFile::writeLines(path, lines));
        EXPECT_EQ(contentOf(path),
                  "00:SongLib=Th\xE9\r\n" +
                      (lines.mid(1).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        QStringList read;
        ASSERT_TRUE(TextFile::readLines(path, read));
        EXPECT_EQ(read, lines);
    }
    ASSERT_TRUE(TextFile::writeLines(path, {QStringLiteral("00:SongLib=Thé"), QStringLiteral("01:Fin=1")}));
    EXPECT_EQ(contentOf(path), QByteArray("00:SongLib=Th\xE9\r\n01:Fin=1\r\n"));
}

// A UTF-8 file a Windows editor added to (an "é" as one byte, the five bytes Windows-1252 leaves
// undefined): each line is read in its own form, and the lines written back unchanged keep their
// bytes. A changed line is written in UTF-8; a file no line of which needs UTF-8 any more is
// Windows-1252 as a whole.
TEST(TextFileEncoding, AMixedFileIsReadLineByLineAndItsUntouchedLinesKeepTheirBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Banque_00.txt"));
    const QByteArray mixed =
        "00:File.Sound=/sons/\xE3\x81\x9B\xE3\x83\x9D.wav\r\n"
        "00:SongLib=e\xCC\x81t\xC3\xA9\r\n"
        "01:SongLib=D\xE9ux \x81\x8D\x8F\x90\x9D \x80\r\n"
        "01:Fin=1\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mixed);
    }
    const QStringList expected = {
        QStringLiteral("00:File.Sound=/sons/せポ.wav"), QStringLiteral("00:SongLib=e\u0301té"),
        QStringLiteral("01:SongLib=Déux \u0081\u008D\u008F\u0090\u009D €"), QStringLiteral("01:Fin=1")};
    QStringList lines;
    ASSERT_TRUE(TextFile::readLines(path, lines));
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(TextFile::isMixed(mixed));

    ASSERT_TRUE(TextFile::writeLines(path, lines));
    EXPECT_EQ(contentOf(path), mixed);

    lines[3] = QStringLiteral("01:ArtistLib=Été");
    ASSERT_TRUE(TextFile::writeLines(path, lines));
    EXPECT_EQ(contentOf(path), QByteArray(mixed).replace("01:Fin=1", "01:ArtistLib=\xC3\x89t\xC3\xA9"));

    ASSERT_TRUE(TextFile::writeLines(path, lines.mid(2)));
    EXPECT_EQ(contentOf(path),
              QByteArray("01:SongLib=D\xE9ux \x81\x8D\x8F\x90\x9D \x80\r\n01:ArtistLib=\xC9t\xE9\r\n"));
}

// A Windows-1252 file whose lines happen to be valid UTF-8: a capital with an accent or a "ß"
// followed by a typographic sign is a valid UTF-8 pair ("JOSÉ™" would read "JOSə", "OÙ’S.wav"
// "Oْ S.wav"), and so are texts of Windows-1252 that look like UTF-8 ("Prix Â£5" would read
// "Prix £5"). Beside a "Café" line each is read as the station wrote it, a save gives every line's
// bytes back, and a save with one line changed keeps the bytes of the others.
TEST(TextFileEncoding, AWindows1252FileIsReadAsTheStationWroteItWhereALineIsValidUtf8)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"É and ™", "JOS\xC9\x99", QStringLiteral("JOSÉ™")},
        {"Ù and ’", "O\xD9\x92S.wav", QStringLiteral("OÙ’S.wav")},
        {"ß and …", "wei\xDF\x85", QStringLiteral("weiß…")},
        {"ß and ’", "wei\xDF\x92s", QStringLiteral("weiß’s")},
        {"É and …", "CAF\xC9\x85", QStringLiteral("CAFÉ…")},
        {"Í and …", "AS\xCD\x85", QStringLiteral("ASÍ…")},
        {"Ñ and …", "MA\xD1\x85", QStringLiteral("MAÑ…")},
        {"Ê and ®", "T\xCA\xAE", QStringLiteral("TÊ®")},
        {"a word Ó and ’", "\xD3\x92 meu", QStringLiteral("Ó’ meu")},
        {"a word È and ™", "cuore \xC8\x99", QStringLiteral("cuore È™")},
        {"à, a no-break space and »", "Citt\xE0\xA0\xBB", QStringLiteral("Città\u00A0»")},
        {"é, a no-break space and »", "Caf\xE9\xA0\xBB", QStringLiteral("Café\u00A0»")},
        {"Â and £",
         "Prix \xC2\xA3"
         "5",
         QStringLiteral("Prix Â£5")},
        {"Ã and ©", "\xC3\xA9t\xC3\xA9", QStringLiteral("Ã©tÃ©")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Banque_00.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = "00:SongLib=Caf\xE9\r\n01:SongLib=" + c.bytes + "\r\n01:Fin=1\r\n";
        const QStringList expected = {QStringLiteral("00:SongLib=Café"),
                                      QStringLiteral("01:SongLib=") + c.text, QStringLiteral("01:Fin=1")};
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(file);
        }
        QStringList lines;
        ASSERT_TRUE(TextFile::readLines(path, lines));
        EXPECT_EQ(lines, expected);
        EXPECT_FALSE(TextFile::isMixed(file));

        ASSERT_TRUE(TextFile::writeLines(path, lines));
        EXPECT_EQ(contentOf(path), file);
        lines[2] = QStringLiteral("01:ArtistLib=Noël");
        ASSERT_TRUE(TextFile::writeLines(path, lines));
        EXPECT_EQ(contentOf(path), QByteArray(file).replace("01:Fin=1", "01:ArtistLib=No\xEBl"));
    }
}

// A file this program wrote in UTF-8 keeping its untouched Windows-1252 lines: one line of text
// only UTF-8 holds (Cyrillic, Polish, Japanese, Greek, a name with decomposed accents) makes its
// valid UTF-8 lines UTF-8, an accented title written again in UTF-8 included; a Windows-1252 line
// that is a valid UTF-8 pair by chance stays Windows-1252 there too, and so does one whose UTF-8
// reading puts a small letter among capitals ("IRMÃ®" would read "IRMî").
TEST(TextFileEncoding, AMixedFileReadsItsUtf8LinesBesideItsWindows1252Ones)
{
    const QString foreign[] = {
        QStringLiteral("00:SongLib=Привет мир"),
        QStringLiteral("00:SongLib=Łódź nocą"),
        QStringLiteral("00:File.Sound=/sons/サウンド.wav"),
        QStringLiteral("00:SongLib=Ελληνικά"),
        QStringLiteral("00:File.Sound=/sons/e\u0301te\u0301.wav"),
        QStringLiteral("00:SongLib=Tシャツ"),
    };
    for (const QString& line : foreign) {
        SCOPED_TRACE(line.toStdString());
        const QByteArray file = line.toUtf8() +
                                "\r\n01:SongLib=\xC3\x89t\xC3\xA9\r\n"
                                "02:SongLib=Caf\xE9\r\n"
                                "03:SongLib=JOS\xC9\x99\r\n"
                                "04:SongLib=wei\xDF\x85\r\n"
                                "05:SongLib=IRM\xC3\xAE\r\n";
        const QStringList expected = {line,
                                      QStringLiteral("01:SongLib=Été"),
                                      QStringLiteral("02:SongLib=Café"),
                                      QStringLiteral("03:SongLib=JOSÉ™"),
                                      QStringLiteral("04:SongLib=weiß…"),
                                      QStringLiteral("05:SongLib=IRMÃ®")};
        EXPECT_EQ(TextFile::decodeLines(file), expected);
        EXPECT_TRUE(TextFile::isMixed(file));
        EXPECT_EQ(TextFile::encodeFileLines(expected, file), file);
    }
}

// A Windows-1252 file that takes a line only UTF-8 holds keeps the bytes of its untouched lines;
// its lines that would then read as UTF-8 as another text ("Prix Â£5" as "Prix £5") are written
// in UTF-8 so that they read back; once the foreign line goes, the file is the Windows-1252 one it
// was, byte for byte. A file UTF-8 as a whole (here a Windows-1252 "Ã©tÃ©" that reads "été")
// stays UTF-8 when a line is added, and its line keeps its bytes.
TEST(TextFileEncoding, EverySaveKeepsTheBytesOfTheUntouchedLinesAndEveryLineReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Banque_00.txt"));
    const QByteArray windows =
        "00:SongLib=Caf\xE9\r\n"
        "01:SongLib=JOS\xC9\x99\r\n"
        "02:SongLib=Prix \xC2\xA3"
        "5\r\n"
        "03:SongLib=\xC3\xA9t\xC3\xA9\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(windows);
    }
    QStringList lines;
    ASSERT_TRUE(TextFile::readLines(path, lines));
    const QStringList avant = lines;
    lines << QStringLiteral("04:SongLib=Привет");
    ASSERT_TRUE(TextFile::writeLines(path, lines));
    const QByteArray mixed = contentOf(path);
    EXPECT_TRUE(mixed.startsWith("00:SongLib=Caf\xE9\r\n01:SongLib=JOS\xC9\x99\r\n")) << mixed.toStdString();
    EXPECT_TRUE(mixed.endsWith("04:SongLib=" + QStringLiteral("Привет").toUtf8() + "\r\n"));
    QStringList read;
    ASSERT_TRUE(TextFile::readLines(path, read));
    EXPECT_EQ(read, lines);

    ASSERT_TRUE(TextFile::writeLines(path, avant));
    EXPECT_EQ(contentOf(path), windows);

    const QByteArray utf8 = "00:SongLib=\xC3\xA9t\xC3\xA9\r\n01:Fin=1\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(utf8);
    }
    ASSERT_TRUE(TextFile::readLines(path, lines));
    ASSERT_EQ(lines.value(0), QStringLiteral("00:SongLib=été"));
    lines << QStringLiteral("02:SongLib=Noël");
    ASSERT_TRUE(TextFile::writeLines(path, lines));
    EXPECT_EQ(contentOf(path), utf8 + "02:SongLib=No\xC3\xABl\r\n");
    ASSERT_TRUE(TextFile::readLines(path, read));
    EXPECT_EQ(read, lines);
}

// A Latin letter of the extended blocks written in UTF-8 is, byte for byte, a Windows-1252 capital
// with an accent followed by a sign ("Ņ" is "Å…"): a file whose only such bytes are these is read
// as the station wrote it, alone or beside an ordinary Windows-1252 accent, and a Windows-1252 save
// gives it back; the same letters as UTF-8 text are written so that they read back (with the UTF-8
// mark). A file that holds what only UTF-8 gives (a Latin-1 letter in UTF-8, a byte
// Windows-1252 leaves undefined, another script, a sequence of three bytes, a letter whose second
// byte is a letter of the code page) is UTF-8, its extended letters included.
TEST(TextFileEncoding, OnlyWhatWindows1252CannotExplainMakesAFileUtf8)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        bool utf8;
    };
    const Case cases[] = {
        {"Å and …", "OCH S\xC5\x85.wav", QStringLiteral("OCH SÅ….wav"), false},
        {"Ä and ™", "M\xC4\x99", QStringLiteral("MÄ™"), false},
        {"Ä and ’", "CAF\xC4\x92S", QStringLiteral("CAFÄ’S"), false},
        {"Ç and ™", "JOS\xC7\x99", QStringLiteral("JOSÇ™"), false},
        {"È and ™", "M\xC8\x99", QStringLiteral("MÈ™"), false},
        {"several pairs", "OCH S\xC5\x85 M\xC4\x99 M\xC8\x99", QStringLiteral("OCH SÅ… MÄ™ MÈ™"), false},
        {"é in UTF-8", "Caf\xC3\xA9", QStringLiteral("Café"), true},
        {"Polish",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         QStringLiteral("Łódź"), true},
        {"Czech", "Dvo\xC5\x99\xC3\xA1k", QStringLiteral("Dvořák"), true},
        {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", QStringLiteral("Привет"), true},
        {"Japanese", "\xE3\x82\xB5\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\x89", QStringLiteral("サウンド"), true},
        {"Turkish ğ", "Da\xC4\x9F", QStringLiteral("Dağ"), true},
        {"extended letters beside an é in UTF-8", "M\xC4\x99 S\xC5\x85 Caf\xC3\xA9",
         QStringLiteral("Mę SŅ Café"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray alone = "00:File.Sound=/sons/" + c.bytes + "\r\n00:Fin=1\r\n";
        const QStringList lines = {QStringLiteral("00:File.Sound=/sons/") + c.text,
                                   QStringLiteral("00:Fin=1")};
        EXPECT_EQ(TextFile::decodeLines(alone), lines);
        if (c.utf8)
            continue;
        EXPECT_EQ(TextFile::encodeFileLines(lines), alone);
        const QByteArray beside = alone + "01:SongLib=Caf\xE9\r\n";
        EXPECT_EQ(TextFile::decodeLines(beside), lines + QStringList{QStringLiteral("01:SongLib=Café")});
        EXPECT_FALSE(TextFile::isMixed(beside));
        // The same letters as a UTF-8 text ("SŅ", "Mę"): written so that they read back.
        const QStringList utf8 = TextFile::splitLines(QString::fromUtf8(alone));
        EXPECT_EQ(TextFile::decodeLines(TextFile::encodeFileLines(utf8)), utf8);
    }
}

// The temporary files that saves ended by a kill left beside a file go with its next save, also
// in a folder no start-up clean-up knows; the operator's copies, those of other files and one a
// save of another run still writes stay.
TEST(TextFileAtomic, ASaveRemovesWhatKilledSavesOfTheSameFileLeft)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Son (1).gpx"));
    const QStringList left = {target + QStringLiteral(".~kx7-aEjXGI.tmp"),
                              target + QStringLiteral(".~kx7-Q1ErTy.tmp")};
    const QString held = target + QStringLiteral(".~kx7-HeLd00.tmp");
    const QStringList kept = {target + QStringLiteral(".bak"),
                              target + QStringLiteral(".backup"),
                              target + QStringLiteral(".Ancien"),
                              target + QStringLiteral(".aEjXGI"),
                              target + QStringLiteral(".~kx7-aEjXG.tmp"),
                              dir.filePath(QStringLiteral("Son (2).gpx.~kx7-aEjXGI.tmp")),
                              dir.filePath(QStringLiteral("Son 1.gpx.~kx7-aEjXGI.tmp")),
                              held};
    for (const QString& f : left + kept) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const bool saved = TextFile::writeLines(target, {QStringLiteral("x")});
    ::close(fd);
    ASSERT_TRUE(saved);
    EXPECT_EQ(contentOf(target), QByteArray("x\r\n"));
    for (const QString& f : left)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    for (const QString& f : kept)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
}

// A write that the system refuses (a full disk, a failing device) keeps the old file, leaves no
// temporary file, and gives the system's own words for the cause.
TEST(TextFileAtomic, AFailedWriteGivesTheSystemsReason)
{
    for (const int code : {ENOSPC, EIO, EDQUOT}) {
        SCOPED_TRACE(code);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Banque_00.txt"));
        ASSERT_TRUE(TextFile::writeLines(path, {QStringLiteral("kept")}));
        TextFile::setWriteFault([&](const QString& p) { return p == path ? code : 0; });
        QString error;
        const bool saved = TextFile::writeLines(path, {QStringLiteral("new")}, &error);
        TextFile::setWriteFault({});

        EXPECT_FALSE(saved);
        EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(code)));
        EXPECT_EQ(contentOf(path), QByteArray("kept\r\n"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Banque_00.txt")});
    }
}

// The new file keeps the old one's rights; a link to the file stays a link and the file it names
// is replaced.
TEST(TextFileAtomic, ASaveKeepsTheRightsAndTheLink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("reel.ini"));
    const QString link = dir.filePath(QStringLiteral("KX7_Trelvin.ini"));
    ASSERT_TRUE(TextFile::writeLines(real, {QStringLiteral("old")}));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));

    ASSERT_TRUE(TextFile::writeLines(link, {QStringLiteral("new")}));

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(real), QByteArray("new\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
