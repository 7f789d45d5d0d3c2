#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "common/TextFile.h"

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

// The temporary files that saves ended by a kill left beside a file go with its next save, also
// in a folder no start-up clean-up knows; those of other files stay.
TEST(TextFileAtomic, ASaveRemovesWhatKilledSavesOfTheSameFileLeft)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Son (1).gpx"));
    const QStringList left = {target + QStringLiteral(".aEjXGI"), target + QStringLiteral(".QwErTy")};
    const QStringList kept = {target + QStringLiteral(".bak"), target + QStringLiteral(".aEjXG1"),
                              dir.filePath(QStringLiteral("Son (2).gpx.aEjXGI")),
                              dir.filePath(QStringLiteral("Son 1.gpx.aEjXGI"))};
    for (const QString& f : left + kept) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(TextFile::writeLines(target, {QStringLiteral("x")}));
    EXPECT_EQ(contentOf(target), QByteArray("x\r\n"));
    for (const QString& f : left)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    for (const QString& f : kept)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
}
