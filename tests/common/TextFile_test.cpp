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
