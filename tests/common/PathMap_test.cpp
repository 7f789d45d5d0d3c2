/*
 * Checks how file paths written for Windows become paths of this machine, and how a name from
 * outside is joined to a folder. The mappings are shared by the whole process: a test sets them,
 * from an ini file or directly, and the fixture empties them afterwards. Translation works on the
 * text alone, while the search for a name in another case needs real files, so that test builds
 * them in a temporary folder.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "common/PathMap.h"

namespace {

class PathMapTest : public ::testing::Test {
protected:
    // Runs even when a test stops at a failed ASSERT, so that a mapping such as "S:" to a deleted
    // temporary folder does not reach the next test.
    void TearDown() override { PathMap::setMappings({}); }
};

}  // namespace

TEST_F(PathMapTest, TranslatesDrivesAndUncPrefixesFromTheSettingsFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KX7_Trelvin.ini"));
    IniFile::clearCache();
    ASSERT_EQ(IniFile::write(ini, "PathMap", "C:", "/srv/c"), IniFile::WriteResult::Ok);
    // This target ends with a slash and the one of "C:" does not; both must give exactly one at
    // the join, as in "/mnt/sons/Pubs/spot.mp3" and "/srv/c/x.wav".
    ASSERT_EQ(IniFile::write(ini, "PathMap", "\\\\SERVER\\Sons", "/mnt/sons/"), IniFile::WriteResult::Ok);
    ASSERT_EQ(IniFile::write(ini, "PathMap", "\\\\SERVER\\Sons\\Jingles", "/mnt/jingles"), IniFile::WriteResult::Ok);
    PathMap::loadFromIni(ini);

    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"C:\\Sons\\jingle.mp3", "/srv/c/Sons/jingle.mp3"},
        {"c:\\x.wav", "/srv/c/x.wav"},
        {"C:", "/srv/c/"},
        {"\\\\SERVER\\Sons\\Pubs\\spot.mp3", "/mnt/sons/Pubs/spot.mp3"},
        {"\\\\server\\sons\\a.mp3", "/mnt/sons/a.mp3"},             // prefixes match without regard to case
        {"\\\\SERVER\\Sons\\Jingles\\j1.mp3", "/mnt/jingles/j1.mp3"},  // the longest prefix wins
        {"\\\\SERVER\\SonsBis\\a.mp3", "//SERVER/SonsBis/a.mp3"},   // whole components only
        {"D:\\Musique\\titre.mp3", "D:/Musique/titre.mp3"},         // unmapped: kept, "\" turned into "/"
        {"\\\\OTHER\\share\\f.mp3", "//OTHER/share/f.mp3"},
        {"/home/radio/Sons/a\\b.mp3", "/home/radio/Sons/a\\b.mp3"},  // already a Linux path
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathMap::translate(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(PathMapTest, FindsAFileWhoseNameDiffersInCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Sons/Jingles")));
    QFile f(dir.filePath(QStringLiteral("Sons/Jingles/Intro.MP3")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    const QString expected = dir.filePath(QStringLiteral("Sons/Jingles/Intro.MP3"));
    EXPECT_EQ(PathMap::resolveCase(dir.filePath(QStringLiteral("SONS/jingles/intro.mp3"))), expected);
    EXPECT_EQ(PathMap::resolveCase(expected), expected);
    // The folders exist as "Sons/Jingles" but the file does not: the path must come back as given,
    // not half corrected.
    const QString missing = dir.filePath(QStringLiteral("sons/jingles/outro.mp3"));
    EXPECT_EQ(PathMap::resolveCase(missing), missing);

    // Both steps in one call: the drive gives "sons/JINGLES/intro.mp3" under the folder, then the
    // case search finds "Sons/Jingles/Intro.MP3".
    PathMap::setMappings({{QStringLiteral("S:"), dir.path()}});
    EXPECT_EQ(PathMap::toLocal(QStringLiteral("s:\\sons\\JINGLES\\intro.mp3")), expected);

    // A name with its letters decomposed finds the file named with them composed, and the reverse.
    for (const QString& name : {QStringLiteral("JEŻ.mp3"), QStringLiteral("Sie\u0328.mp3")}) {
        QFile n(dir.filePath(QStringLiteral("Sons/") + name));
        ASSERT_TRUE(n.open(QIODevice::WriteOnly));
        // Takes the form the name is not in: "Sie" with its separate U+0328 is not composed, so it
        // becomes "Się" in three letters.
        const QString other = name.normalized(name == name.normalized(QString::NormalizationForm_C)
                                                  ? QString::NormalizationForm_D
                                                  : QString::NormalizationForm_C);
        ASSERT_NE(other, name);
        EXPECT_EQ(PathMap::resolveCase(dir.filePath(QStringLiteral("sons/") + other.toLower())),
                  dir.filePath(QStringLiteral("Sons/") + name));
    }
}

TEST_F(PathMapTest, OutsideNamesStayInsideTheirFolder)
{
    struct Case {
        const char* name;
        const char* expected;  // nullptr: refused
    };
    // Only what follows the last backslash counts, so "x\.." comes down to ".." and is refused,
    // while dots inside a name, as in "a..b.jpg", are allowed.
    const Case cases[] = {
        {"cover.jpg", "/data/Images/cover.jpg"},
        {"C:\\Users\\x\\cover.jpg", "/data/Images/cover.jpg"},  // a Windows path gives its base name
        {"a..b.jpg", "/data/Images/a..b.jpg"},
        {"../../etc/passwd", nullptr},
        {"sub/cover.jpg", nullptr},
        {"..", nullptr},
        {".", nullptr},
        {"x\\..", nullptr},
        {"", nullptr},
        {"bad\nname", nullptr},
        {"bad\rname", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = PathMap::safeChildPath(QStringLiteral("/data/Images/"), QString::fromUtf8(c.name));
        if (c.expected)
            EXPECT_EQ(got, std::optional<QString>(QString::fromUtf8(c.expected))) << c.name;
        else
            EXPECT_FALSE(got.has_value()) << c.name;
    }
    // Kept out of the table because a C string ends at its first NUL: the name would arrive empty
    // and test another case.
    EXPECT_FALSE(PathMap::safeChildPath(QStringLiteral("/data"), QString(QChar(0)) + "x").has_value());
    EXPECT_EQ(PathMap::safeChildPath(QStringLiteral("/data"), QStringLiteral("f")), std::optional<QString>("/data/f"));
}
