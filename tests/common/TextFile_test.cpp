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
#include <QSet>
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

// Each line reads as the text its own bytes make, whatever the file's other lines are: UTF-8
// titles whose only foreign letters are Latin Extended ("Gdańsk" is "GdaÅ„sk" in Windows-1252, no
// text), other scripts, and Windows-1252 station titles whose bytes happen to be valid UTF-8 (an
// all-caps word ending in an accented capital before … ’ ™ », "weiß…", "Café\u00A0»").
TEST(TextFileReading, EachLineReadsAsTheTextItsOwnBytesMake)
{
    const QString utf8[] = {
        QStringLiteral("Gdańsk"),
        QStringLiteral("București"),
        QStringLiteral("Kırmızı"),
        QStringLiteral("İstanbul"),
        QStringLiteral("ŞİŞLİ"),
        QStringLiteral("Łódź nocą"),
        QStringLiteral("Dvořák – Žluťoučký kůň"),
        QStringLiteral("Eik į namus"),
        QStringLiteral("Bakı Şəhəri"),
        QStringLiteral("Việt Nam"),
        QStringLiteral("Œuvre"),
        QStringLiteral("Café – Live"),
        QStringLiteral("Don’t stop…"),
        QStringLiteral("Привет мир"),
        QStringLiteral("東京の夜"),
        QStringLiteral("Ελληνικά"),
        QStringLiteral("مرحبا بالعالم"),
        QStringLiteral("e\u0301te\u0301"),
    };
    const QString windows1252[] = {
        QStringLiteral("Café – Live"),  QStringLiteral("JOSÉ™"),       QStringLiteral("CAFÉ’S"),
        QStringLiteral("OÙ’S.wav"),     QStringLiteral("ÉTÉ»"),        QStringLiteral("MAÑ…"),
        QStringLiteral("ASÍ…"),         QStringLiteral("TÊ®"),         QStringLiteral("Ó’ meu"),
        QStringLiteral("cuore È™"),     QStringLiteral("weiß…"),       QStringLiteral("weiß’s"),
        QStringLiteral("Città\u00A0»"), QStringLiteral("Café\u00A0»"), QStringLiteral("IRMÃ®"),
    };
    struct Case {
        QString text;
        QByteArray bytes;
    };
    QList<Case> cases;
    for (const QString& t : utf8)
        cases.append({t, t.toUtf8()});
    for (const QString& t : windows1252) {
        ASSERT_TRUE(Win1252::canEncode(t));
        cases.append({t, Win1252::encode(t)});
    }
    // Alone among ASCII lines, beside Windows-1252 lines, beside UTF-8 lines.
    const QByteArray contexts[] = {
        "01:Fin=1\r\n",
        "01:SongLib=No\xEBl\r\n02:SongLib=Gar\xE7on\r\n03:SongLib=\xC0 bient\xF4t\r\n",
        "01:SongLib=No\xC3\xABl\r\n02:SongLib=\xD0\x9D\xD0\xBE\xD1\x87\xD1\x8C\r\n03:SongLib="
        "Gar\xC3\xA7on\r\n",
    };
    for (const Case& c : cases) {
        for (const QByteArray& context : contexts) {
            SCOPED_TRACE(c.text.toStdString() + " | " + context.toStdString());
            const QByteArray file = "00:SongLib=" + c.bytes + "\r\n" + context;
            const QStringList lines = TextFile::decodeLines(file);
            EXPECT_EQ(lines.value(0), QStringLiteral("00:SongLib=") + c.text);
            EXPECT_EQ(TextFile::encodeFileLines(lines, file), file);
        }
    }
}

// Where both readings are text ("OCH SÅ…" or "OCH SŅ", "MÄ™" or "Mę"), the file's other lines
// decide: beside lines only Windows-1252 can be, the station's text; beside lines only UTF-8 can
// be, or alone, UTF-8.
TEST(TextFileReading, WhereBothReadingsAreTextTheFilesOtherLinesDecide)
{
    struct Case {
        QByteArray bytes;
        QString windows1252;
        QString utf8;
    };
    const Case cases[] = {
        {"OCH S\xC5\x85", QStringLiteral("OCH SÅ…"), QStringLiteral("OCH SŅ")},
        {"M\xC4\x99", QStringLiteral("MÄ™"), QStringLiteral("Mę")},
        {"BL\xC5\x92", QStringLiteral("BLÅ’"), QStringLiteral("BLŒ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows1252.toStdString());
        const QByteArray line = "00:SongLib=" + c.bytes + "\r\n";
        EXPECT_EQ(TextFile::decodeLines(line + "01:SongLib=Caf\xE9\r\n02:SongLib=\xC5ngest\r\n").value(0),
                  QStringLiteral("00:SongLib=") + c.windows1252);
        EXPECT_EQ(TextFile::decodeLines(line + "01:SongLib=Gda\xC5\x84sk\r\n").value(0),
                  QStringLiteral("00:SongLib=") + c.utf8);
        EXPECT_EQ(TextFile::decodeLines(line + "01:Fin=1\r\n").value(0),
                  QStringLiteral("00:SongLib=") + c.utf8);
    }
}

// Every accented capital of the code page and "ß" glued to every sign of its 0x80-0xBF bytes, as a
// station types them, at a word's end ("TROMSØ½") and before the next word with a dash
// ("CAFÉ–LIVE"). Beside Windows-1252 lines each reads as the station wrote it, but "°" after a
// capital ("SENÄ°" is "SENİ") and the accent bytes of a letter decomposed in UTF-8 ("ZÌ‡" is
// "Ż"). Beside UTF-8 lines a pair whose UTF-8 reading is a letter of a right-to-left script glued
// to Latin letters ("MALMÖ—" is "MALM֖") still reads as the station's. In both, the file saved
// unchanged keeps its bytes.
TEST(TextFileReading, AnAccentedCapitalGluedToAnySignOfTheCodePage)
{
    const QByteArray besideWindows1252 = "01:SongLib=No\xEBl\r\n02:SongLib=Gar\xE7on\r\n";
    const QByteArray besideUtf8 =
        "01:SongLib=Gda\xC5\x84sk\r\n02:SongLib=\xC5\x81\xC3\xB3"
        "d\xC5\xBA\r\n";
    // The accents Latin letters decompose into ("ą" is "a" and U+0328).
    QSet<char32_t> accents;
    for (char32_t c = 0xC0; c < 0x1F00; ++c)
        if (QChar::script(c) == QChar::Script_Latin)
            for (const char32_t d :
                 QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D).toUcs4())
                if (QChar::isMark(d))
                    accents.insert(d);
    int pairs = 0;
    for (int capital = 0xC0; capital <= 0xDF; ++capital) {
        if (capital == 0xD7)
            continue;
        for (int sign = 0x80; sign <= 0xBF; ++sign) {
            const QByteArray pair = QByteArray(1, static_cast<char>(capital)) + static_cast<char>(sign);
            const QString station = Win1252::decode(pair);
            if (station[1].isLetter() || station[1].category() == QChar::Other_Control)
                continue;
            ++pairs;
            QList<QByteArray> words = {"TROMS" + pair};
            if (station[1] == u'\u2013' || station[1] == u'\u2014')
                words << "CAF" + pair + "LIVE";
            for (const QByteArray& word : words) {
                const QByteArray line = "00:SongLib=" + word + "\r\n";
                const QString written = QStringLiteral("00:SongLib=") + Win1252::decode(word);
                const char32_t utf8 = QString::fromUtf8(pair).toUcs4().value(0);
                const bool either = (accents.contains(utf8) && utf8 != 0x0300) || sign == 0xB0;
                SCOPED_TRACE(written.toStdString());
                const QStringList nearWindows = TextFile::decodeLines(line + besideWindows1252);
                if (either) {
                    EXPECT_TRUE(nearWindows.value(0) == written ||
                                nearWindows.value(0) ==
                                    QStringLiteral("00:SongLib=") + QString::fromUtf8(word));
                } else {
                    EXPECT_EQ(nearWindows.value(0), written);
                }
                EXPECT_EQ(TextFile::encodeFileLines(nearWindows, line + besideWindows1252),
                          line + besideWindows1252);
                const QStringList nearUtf8 = TextFile::decodeLines(line + besideUtf8);
                if (capital >= 0xD6 && !either) {
                    EXPECT_EQ(nearUtf8.value(0), written);
                }
                EXPECT_EQ(TextFile::encodeFileLines(nearUtf8, line + besideUtf8), line + besideUtf8);
            }
        }
    }
    EXPECT_EQ(pairs, 31 * 47);
}

// A Windows-1252 bank takes a dropped "Gdańsk" file: that line alone is UTF-8, every other line
// keeps its bytes ("Café – Live" stays E9 96), no mark is added, and the bank reads back as
// written; once the line goes, the bank is the one it was, byte for byte. A UTF-8 bank that takes
// a new accented title gets it in Windows-1252 and keeps its UTF-8 lines.
TEST(TextFileEncoding, ASaveKeepsTheBytesOfEveryUntouchedLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Banque_00.txt"));
    const QByteArray windows =
        "00:File.Sound=C:\\Sons\\Caf\xE9 \x96 Live.wav\r\n"
        "00:SongLib=Caf\xE9 \x96 Live\r\n"
        "00:ArtistLib=OCH S\xC5\x85\r\n"
        "00:Fin=1\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(windows);
    }
    QStringList lines;
    ASSERT_TRUE(TextFile::readLines(path, lines));
    ASSERT_EQ(lines.value(2), QStringLiteral("00:ArtistLib=OCH SÅ…"));
    const QStringList avant = lines;
    lines << QStringLiteral("01:File.Sound=C:\\Sons\\Gdańsk.wav") << QStringLiteral("01:Fin=1");
    ASSERT_TRUE(TextFile::writeLines(path, lines));
    EXPECT_EQ(contentOf(path), windows + "01:File.Sound=C:\\Sons\\Gda\xC5\x84sk.wav\r\n01:Fin=1\r\n");
    QStringList read;
    ASSERT_TRUE(TextFile::readLines(path, read));
    EXPECT_EQ(read, lines);
    ASSERT_TRUE(TextFile::writeLines(path, avant));
    EXPECT_EQ(contentOf(path), windows);

    const QByteArray utf8 = "00:SongLib=Gda\xC5\x84sk\r\n00:ArtistLib=Kraj\xC3\xB3w\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(utf8);
    }
    ASSERT_TRUE(TextFile::readLines(path, lines));
    ASSERT_EQ(lines,
              QStringList({QStringLiteral("00:SongLib=Gdańsk"), QStringLiteral("00:ArtistLib=Krajów")}));
    lines << QStringLiteral("01:SongLib=Noël");
    ASSERT_TRUE(TextFile::writeLines(path, lines));
    EXPECT_EQ(contentOf(path), utf8 + "01:SongLib=No\xEBl\r\n");
    ASSERT_TRUE(TextFile::readLines(path, read));
    EXPECT_EQ(read, lines);
}

// A line the program writes reads back as written, in a new file, beside Windows-1252 lines and
// beside UTF-8 lines, and no content gains a byte-order mark: a text of the code page whose bytes
// would read as UTF-8 text there ("OCH SÅ…" among ASCII lines) goes in UTF-8 instead.
TEST(TextFileEncoding, ALineTheProgramWritesReadsBackAsWritten)
{
    const QString texts[] = {
        QStringLiteral("OCH SÅ…"),     QStringLiteral("MÄ™"),      QStringLiteral("CAFÉ™"),
        QStringLiteral("Café – Live"), QStringLiteral("Gdańsk"),   QStringLiteral("Łę"),
        QStringLiteral("Привет"),      QStringLiteral("İstanbul"), QStringLiteral("GdaÅ„sk"),
        QStringLiteral("Prix Â£5"),    QStringLiteral("サウンド"),
    };
    const QByteArray previous[] = {
        "",
        "00:SongLib=No\xEBl\r\n",
        "00:SongLib=Gda\xC5\x84sk\r\n",
    };
    for (const QString& text : texts) {
        for (const QByteArray& before : previous) {
            SCOPED_TRACE(text.toStdString() + " | " + before.toStdString());
            const QStringList lines =
                TextFile::decodeLines(before) + QStringList{QStringLiteral("01:SongLib=") + text};
            const QByteArray written = TextFile::encodeFileLines(lines, before);
            EXPECT_EQ(TextFile::decodeLines(written), lines);
            EXPECT_TRUE(written.startsWith(before));
            EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF"));
        }
    }
}

// A title only UTF-8 holds, saved in a bank of either kind or in a new one, reads back as written:
// in its UTF-8 bytes where they read so ("SENİ" is C4 B0 beside Windows-1252 lines too), or else
// with a joiner that does nothing ("JEŻ" would read "JEÅ»" beside a Swedish "PÅ»", "Mł" "MÅ‚"),
// whose byte 0x8F the code page leaves undefined. So does every Latin letter of two UTF-8 bytes
// (Latin-1, Extended-A and -B, the phonetic letters) ending a word of capitals or after one
// capital. The other lines keep their bytes and their reading, and no mark is added.
TEST(TextFileEncoding, ATitleOnlyUtf8HoldsReadsBackInEveryBank)
{
    QStringList titles = {
        QStringLiteral("SENİ"), QStringLiteral("JEŻ"),        QStringLiteral("OCH SŅ"),
        QStringLiteral("CIĘ"),  QStringLiteral("Mę"),         QStringLiteral("Są"),
        QStringLiteral("TEŻ…"), QStringLiteral("BENİ ŞİMDİ"), QStringLiteral("ŘEKA – Ř"),
        QStringLiteral("ȘI Ț"), QStringLiteral("Fű"),         QStringLiteral("Tŷ"),
        QStringLiteral("Mł Ł"), QStringLiteral("ĐURĐA"),      QStringLiteral("Zəfər"),
    };
    for (char32_t c = 0x0080; c < 0x0800; ++c) {
        if (QChar::isLetter(c) && QChar::script(c) == QChar::Script_Latin)
            titles << (QChar::isUpper(c) ? QStringLiteral("SEN") : QStringLiteral("M")) + QString::fromUcs4(&c, 1);
    }
    const QByteArray banks[] = {
        "00:Fin=1\r\n",
        "00:SongLib=No\xEBl\r\n00:ArtistLib=P\xC5\xBB\r\n",
        "00:SongLib=Gda\xC5\x84sk\r\n00:ArtistLib=\xD0\x9D\xD0\xBE\xD1\x87\xD1\x8C\r\n",
        "00:SongLib=CAF\xC9\x96LIVE\r\n00:ArtistLib=MALM\xD6\x97\r\n",
    };
    for (const QByteArray& bank : banks) {
        const QStringList before = TextFile::decodeLines(bank);
        for (const QString& title : titles) {
            SCOPED_TRACE(title.toStdString() + " | " + bank.toStdString());
            const QString line = QStringLiteral("01:SongLib=") + title;
            const QByteArray written = TextFile::encodeFileLines(before + QStringList{line}, bank);
            const QStringList read = TextFile::decodeLines(written);
            EXPECT_TRUE(written.startsWith(bank));
            EXPECT_EQ(read.mid(0, before.size()), before);
            EXPECT_EQ(read.value(before.size()).toStdString(), line.toStdString());
            // Saved again untouched, the file keeps its bytes.
            EXPECT_EQ(TextFile::encodeFileLines(read, written), written);
        }
    }
    const QByteArray windows = banks[1];
    const auto ajoute = [&windows](const QString& title) {
        return TextFile::encodeFileLines(TextFile::decodeLines(windows) + QStringList{title}, windows)
            .mid(windows.size());
    };
    EXPECT_EQ(ajoute(QStringLiteral("01:SongLib=SENİ")), "01:SongLib=SEN\xC4\xB0\r\n");
    EXPECT_EQ(ajoute(QStringLiteral("01:SongLib=JEŻ")), "01:SongLib=JE\xC5\xBB\xCD\x8F\r\n");
    EXPECT_EQ(ajoute(QStringLiteral("01:SongLib=Mł")), "01:SongLib=M\xC5\x82\xCD\x8F\r\n");
}

// A joiner that keeps two marks apart, or stands before one, is text and is kept; only the one
// that does nothing goes.
TEST(TextFileEncoding, OnlyAJoinerThatDoesNothingIsTakenAway)
{
    const struct {
        const char* bytes;
        const char16_t* read;
    } cases[] = {
        {"M\xC5\x82\xCD\x8F", u"M\u0142"},
        {"\xCD\x8F\xC5\x82", u"\u0142"},
        {"u\xCD\x8F\xCC\x88", u"u\u034F\u0308"},
        {"a\xCC\x81\xCD\x8F\xCC\xA3", u"a\u0301\u034F\u0323"},
        {"\xC5\x82\xCD\x8F\xCD\x8F", u"\u0142"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QByteArray file = QByteArray("00:SongLib=No\xEBl\r\n01:SongLib=") + c.bytes + "\r\n";
        EXPECT_EQ(TextFile::decodeLines(file).value(1), QStringLiteral("01:SongLib=") + QString::fromUtf16(c.read));
    }
}

// A line whose bytes read as another text than its writer's (a UTF-8 "Mę" beside Windows-1252
// lines reads "MÄ™") is given back its own bytes at every save, never encoded a second time, so
// that the file still holds the writer's text.
TEST(TextFileEncoding, ALineReadAsAnotherTextKeepsItsBytes)
{
    const QByteArray file =
        "00:SongLib=M\xC4\x99\r\n"
        "01:SongLib=No\xEBl\r\n"
        "02:SongLib=Gar\xE7on\r\n";
    QStringList lines = TextFile::decodeLines(file);
    ASSERT_EQ(lines.value(0), QStringLiteral("00:SongLib=MÄ™"));
    lines << QStringLiteral("03:File.Sound=/sons/Gdańsk.wav")
          << QStringLiteral("04:File.Sound=/sons/Łódź.wav")
          << QStringLiteral("05:File.Sound=/sons/Kraków.wav");
    const QByteArray written = TextFile::encodeFileLines(lines, file);
    EXPECT_TRUE(written.startsWith(file)) << written.toStdString();
    EXPECT_FALSE(written.contains("\xC3\x84\xE2\x84\xA2"));
}

// A mark the file has is kept: behind a UTF-8 mark every valid line is UTF-8 ("Mę", not "MÄ™") and a
// new line is UTF-8; a UTF-16 file stays UTF-16 in its byte order.
TEST(TextFileEncoding, AMarkTheFileHasIsKept)
{
    const QByteArray marked =
        "\xEF\xBB\xBF"
        "00:SongLib=M\xC4\x99\r\n01:SongLib=Caf\xE9\r\n";
    QStringList lines = TextFile::decodeLines(marked);
    ASSERT_EQ(lines, QStringList({QStringLiteral("00:SongLib=Mę"), QStringLiteral("01:SongLib=Café")}));
    lines << QStringLiteral("02:SongLib=Noël");
    EXPECT_EQ(TextFile::encodeFileLines(lines, marked), marked + "02:SongLib=No\xC3\xABl\r\n");

    for (const auto order : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        const QString text = QStringLiteral("00:SongLib=Gdańsk\r\n");
        const QByteArray utf16 = QStringEncoder(order, QStringEncoder::Flag::WriteBom).encode(text);
        const QStringList read = TextFile::decodeLines(utf16);
        ASSERT_EQ(read, QStringList{QStringLiteral("00:SongLib=Gdańsk")});
        EXPECT_EQ(TextFile::encodeFileLines(read + QStringList{QStringLiteral("01:Fin=1")}, utf16),
                  QByteArray(QStringEncoder(order, QStringEncoder::Flag::WriteBom)
                                 .encode(text + QStringLiteral("01:Fin=1\r\n"))));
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
