/*
 * Runs IniFile against real files in a temporary folder, and mostly checks raw bytes on writes and
 * decoded text on reads. Most tests lay down exact bytes with make(), call IniFile, then read the
 * file back with content(), which bypasses IniFile. The cache behind IniFile is shared by the
 * whole program, so the fixture clears it before each test and after each file it makes. Tests
 * about outside changes leave it filled on purpose.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>

#include "common/IniFile.h"
#include "common/TextFile.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // The cache is reached without an object, so entries filled by an earlier test would still be
    // there.
    void SetUp() override { IniFile::clearCache(); }

    // Opens without text mode, so the line ends and accents reach the disk exactly as given. Each
    // call in a test rewrites the same path, hence the cache is cleared once the file is closed.
    QString make(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("KX7_Trelvin.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        f.close();
        IniFile::clearCache();
        return path;
    }

    // Reads the disk directly, so an expected value covers line ends and encoding too. A file that
    // cannot be opened gives an empty array.
    QByteArray content(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // gtest builds a new fixture object for each test, so each one starts with an empty folder,
    // deleted with the object.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(IniFileTest, ReadsWithTheWindowsRules)
{
    // One file mixes the three line ends: CRLF, a lone LF after [ Cart_A ] and a lone CR after
    // Device=3. The byte E9 before a CR is not valid UTF-8, so it must come out as the
    // Windows-1252 é.
    const QString path = make(
        "; comment\r\n"
        "orphan=before any section\r\n"
        "[Options]\r\n"
        "  Volume =  80  \r\n"
        "Titre=\"  quoted  \"\r\n"
        "Simple='x'\r\n"
        "Half=\"open\r\n"
        ";Volume=commented\r\n"
        "volume=second\r\n"
        "Empty=\r\n"
        "Eq=a=b\r\n"
        "[options]\r\n"
        "Other=in the second section of the same name\r\n"
        "[ Cart_A ]\n"
        "Device=3\r"
        "Nom=Caf\xE9\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Blanks around a value go, but those inside a pair of quotes stay. An opening quote without
    // its partner is part of the value, and only the first equals sign splits a line, so Eq gives
    // a=b.
    const Case cases[] = {
        {"Options", "Volume", "80"},
        {"OPTIONS", "volume", "80"},  // case-insensitive, first match wins
        {"Options", "Titre", "  quoted  "},
        {"Options", "Simple", "x"},
        {"Options", "Half", "\"open"},
        {"Options", "Empty", ""},
        {"Options", "Eq", "a=b"},
        {"Options", "Other", "<default>"},  // only the first section of a name is read
        {"Cart_A", "Device", "3"},
        {"Cart_A", "Nom", "Café"},
        {"Options", "Missing", "<default>"},
        {"Missing", "Volume", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::read(path, c.section, c.key, QStringLiteral("<default>")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    EXPECT_EQ(IniFile::read(dir.filePath(QStringLiteral("absent.ini")), "A", "B", "d"), QStringLiteral("d"));
    // Names come in file order, trimmed but with their own spelling, and a section repeated in
    // another case is listed again.
    EXPECT_EQ(IniFile::sectionNames(path),
              (QStringList{QStringLiteral("Options"), QStringLiteral("options"), QStringLiteral("Cart_A")}));
    // Asked for "options", it returns the first section, [Options]. The orphan line and the
    // comment are not entries, so Volume is at index 0.
    const auto section = IniFile::readSection(path, QStringLiteral("options"));
    ASSERT_GE(section.size(), 2);
    EXPECT_EQ(section[0], (QPair<QString, QString>{QStringLiteral("Volume"), QStringLiteral("80")}));
}

TEST_F(IniFileTest, WritesInPlaceAtSectionEndOrAsANewSection)
{
    const QString path = make(
        "; keep me\r\n"
        "[A]\r\n"
        "One=1\r\n"
        "Two=2\r\n"
        "\r\n"
        "[B]\r\n"
        "X=x\r\n");
    // Finding a key ignores case, and the replaced line takes the caller's spelling: Two=2 becomes
    // two=deux at the same place.
    ASSERT_EQ(IniFile::write(path, "a", "two", "deux"), IniFile::WriteResult::Ok);
    // A new key goes after the section's last entry, before the blank line that separates it from
    // [B].
    ASSERT_EQ(IniFile::write(path, "A", "Three", "3"), IniFile::WriteResult::Ok);
    // With no [C] in the file, the section is added at its end. The accents are stored as single
    // Windows-1252 bytes, E9 and E0.
    ASSERT_EQ(IniFile::write(path, "C", "Nom", "Déjà"), IniFile::WriteResult::Ok);
    EXPECT_EQ(content(path),
              "; keep me\r\n"
              "[A]\r\n"
              "One=1\r\n"
              "two=deux\r\n"
              "Three=3\r\n"
              "\r\n"
              "[B]\r\n"
              "X=x\r\n"
              "[C]\r\n"
              "Nom=D\xE9j\xE0\r\n");
    EXPECT_EQ(IniFile::read(path, "A", "Two", ""), QStringLiteral("deux"));

    ASSERT_EQ(IniFile::removeKey(path, "A", "One"), IniFile::WriteResult::Ok);
    ASSERT_EQ(IniFile::removeSection(path, "B"), IniFile::WriteResult::Ok);
    EXPECT_EQ(IniFile::read(path, "A", "One", "gone"), QStringLiteral("gone"));
    EXPECT_EQ(IniFile::read(path, "B", "X", "gone"), QStringLiteral("gone"));
    EXPECT_EQ(IniFile::read(path, "C", "Nom", ""), QStringLiteral("Déjà"));
}

TEST_F(IniFileTest, WriteCreatesTheFileButFailsOnAMissingFolderOrAReadOnlyFile)
{
    const QString fresh = dir.filePath(QStringLiteral("new.ini"));
    ASSERT_EQ(IniFile::write(fresh, "S", "K", "V"), IniFile::WriteResult::Ok);
    EXPECT_EQ(content(fresh), "[S]\r\nK=V\r\n");

    // Only the file is created on demand: a missing folder is reported by its own result.
    EXPECT_EQ(IniFile::write(dir.filePath(QStringLiteral("missing/x.ini")), "S", "K", "V"),
              IniFile::WriteResult::FolderMissing);

    // Read permission is kept so that the last read can show that the refused write left V in
    // place.
    ASSERT_TRUE(QFile::setPermissions(fresh, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_EQ(IniFile::write(fresh, "S", "K", "changed"), IniFile::WriteResult::ReadOnly);
    EXPECT_EQ(IniFile::read(fresh, "S", "K", ""), QStringLiteral("V"));
}

TEST_F(IniFileTest, ReadsSeeChangesMadeByOtherProgramsAndUtf8Files)
{
    const QString path = make("[S]\nK=old\n");
    // This first read gives the cache a chance to hold the old text. Nothing clears it before the
    // second read, so IniFile itself has to notice the new file.
    EXPECT_EQ(IniFile::read(path, "S", "K", ""), QStringLiteral("old"));
    ASSERT_TRUE(TextFile::writeAtomic(path, QByteArray("[S]\nK=new value \xC3\xA9t\xC3\xA9\n")));
    EXPECT_EQ(IniFile::read(path, "S", "K", ""), QStringLiteral("new value été"));
}

TEST_F(IniFileTest, ARewriteOfTheSameSizeInTheSameMillisecondIsReadAgain)
{
    const QString path = make("[S]\nK=old\n");
    const QByteArray local = QFile::encodeName(path);
    // Sets access and modification times to the same second plus a given number of nanoseconds.
    // The ASSERT leaves only the lambda, not the test.
    const auto stamp = [&](long nanoseconds) {
        const timespec times[2] = {{1700000000, nanoseconds}, {1700000000, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, local.constData(), times, 0), 0);
    };
    stamp(1000);
    EXPECT_EQ(IniFile::read(path, "S", "K", ""), QStringLiteral("old"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Same length as the old text, ten bytes. With times of 1000 and 2000 nanoseconds, size and
    // milliseconds are equal, so a comparison of those two alone would return "old".
    f.write("[S]\nK=new\n");
    f.close();
    // Must follow the close: the flush of the written data would otherwise replace the chosen time
    // by the current one.
    stamp(2000);
    EXPECT_EQ(IniFile::read(path, "S", "K", ""), QStringLiteral("new"));
}

// A settings file a Windows station wrote: values that happen to be valid UTF-8 ("JOSÉ™") read as
// written, and a write of another key, in Windows-1252 or in UTF-8 (a bank name "Gdańsk"), gives
// every other line back byte for byte, with no mark in front.
TEST_F(IniFileTest, AWriteKeepsTheBytesOfEveryOtherLine)
{
    // The pairs C9 99 and C5 85 would each form one UTF-8 character, but E9 followed by a space
    // cannot, so the file as a whole is not UTF-8.
    const QByteArray autres =
        "[Titres]\r\n"
        "A=Caf\xE9 \x96 Live\r\n"
        "B=JOS\xC9\x99\r\n"
        "C=OCH S\xC5\x85\r\n";
    const QString path = make(autres + "[Reseau]\r\nNom=Studio\r\n");
    EXPECT_EQ(IniFile::read(path, "Titres", "A", ""), QStringLiteral("Café – Live"));
    EXPECT_EQ(IniFile::read(path, "Titres", "B", ""), QStringLiteral("JOSÉ™"));
    EXPECT_EQ(IniFile::read(path, "Titres", "C", ""), QStringLiteral("OCH SÅ…"));

    ASSERT_EQ(IniFile::write(path, "Reseau", "Nom", QStringLiteral("Thé")), IniFile::WriteResult::Ok);
    EXPECT_EQ(content(path), autres + "[Reseau]\r\nNom=Th\xE9\r\n");
    // Windows-1252 has no ń, so this value alone is stored as UTF-8, C5 84. The file then holds
    // both encodings, and C5 85 in line C must still read as two characters.
    ASSERT_EQ(IniFile::write(path, "Reseau", "Nom", QStringLiteral("Gdańsk")), IniFile::WriteResult::Ok);
    EXPECT_EQ(content(path), autres + "[Reseau]\r\nNom=Gda\xC5\x84sk\r\n");
    // Makes the following reads decode the mixed file from the disk instead of text kept from the
    // write.
    IniFile::clearCache();
    EXPECT_EQ(IniFile::read(path, "Titres", "A", ""), QStringLiteral("Café – Live"));
    EXPECT_EQ(IniFile::read(path, "Titres", "C", ""), QStringLiteral("OCH SÅ…"));
    EXPECT_EQ(IniFile::read(path, "Reseau", "Nom", ""), QStringLiteral("Gdańsk"));
    ASSERT_EQ(IniFile::write(path, "Reseau", "Nom", QStringLiteral("Studio")), IniFile::WriteResult::Ok);
    EXPECT_EQ(content(path), autres + "[Reseau]\r\nNom=Studio\r\n");
}
