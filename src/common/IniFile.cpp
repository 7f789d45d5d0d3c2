#include "common/IniFile.h"

#include <cerrno>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include "common/FileStamp.h"
#include "common/TextFile.h"

namespace IniFile {
namespace {

// Parsed files are kept so that the hundreds of reads of a settings load parse the file once;
// a change on disk (its stamp) makes the next read parse it again.
struct CachedFile {
    std::optional<FileStamp> stamp;
    QStringList lines;
};

QMutex cacheMutex;
QHash<QString, CachedFile>& cache()
{
    static QHash<QString, CachedFile> c;
    return c;
}

// The lines of a file as it is now; empty when the file does not exist or cannot be read.
QStringList currentLines(const QString& path)
{
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    if (!stamp)
        return {};
    QMutexLocker lock(&cacheMutex);
    auto it = cache().find(path);
    if (it != cache().end() && it->stamp == stamp)
        return it->lines;
    CachedFile entry;
    entry.stamp = stamp;
    if (!TextFile::readLines(path, entry.lines))
        return {};
    cache().insert(path, entry);
    return entry.lines;
}

QSet<QString>& ownerOnlyPaths()
{
    static QSet<QString> paths;
    return paths;
}

bool isOwnerOnly(const QString& path)
{
    QMutexLocker lock(&cacheMutex);
    return ownerOnlyPaths().contains(QFileInfo(path).absoluteFilePath());
}

void remember(const QString& path, const QStringList& lines)
{
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    QMutexLocker lock(&cacheMutex);
    cache().insert(path, CachedFile{stamp, lines});
}

// The section name of a "[name]" line, or a null text for other lines.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return QString();
    const qsizetype close = t.indexOf(u']');
    const QString name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return name.isNull() ? QStringLiteral("") : name;
}

bool isComment(const QString& line)
{
    return line.trimmed().startsWith(u';');
}

// Key and value of a "key=value" line; false for other lines.
bool keyValueOf(const QString& line, QString& key, QString& value)
{
    if (isComment(line))
        return false;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == u'"' || q == u'\'') && value.back() == q)
            value = value.mid(1, value.size() - 2);
    }
    return true;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Line range [begin, end) of the first section with that name: begin is its header line, end the
// next header or the end of the file. begin is -1 when there is none.
std::pair<qsizetype, qsizetype> findSection(const QStringList& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionOf(lines[i]);
        if (!name.isNull() && sameName(name, section)) {
            qsizetype end = i + 1;
            while (end < lines.size() && sectionOf(lines[end]).isNull())
                ++end;
            return {i, end};
        }
    }
    return {-1, -1};
}

qsizetype findKey(const QStringList& lines, qsizetype begin, qsizetype end, const QString& key)
{
    QString k, v;
    for (qsizetype i = begin + 1; i < end; ++i) {
        if (keyValueOf(lines[i], k, v) && sameName(k, key))
            return i;
    }
    return -1;
}

// The system's words for the last write of this thread that failed.
thread_local QString derniereRaison;

WriteResult checkWritable(const QString& path)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) {
        derniereRaison = qt_error_string(ENOENT);
        return WriteResult::FolderMissing;
    }
    // The owner's write bit stands for the Windows read-only attribute (a root process could
    // otherwise write anything).
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner)) {
        derniereRaison = qt_error_string(EACCES);
        return WriteResult::ReadOnly;
    }
    return WriteResult::Ok;
}

WriteResult store(const QString& path, const QStringList& lines)
{
    QString raison;
    if (!TextFile::writeLines(path, lines, &raison, isOwnerOnly(path))) {
        derniereRaison = raison;
        return WriteResult::Failed;
    }
    remember(path, lines);
    return WriteResult::Ok;
}

}  // namespace

QString read(const QString& path, const QString& section, const QString& key, const QString& defaultValue)
{
    const QStringList lines = currentLines(path);
    const auto [begin, end] = findSection(lines, section);
    if (begin < 0)
        return defaultValue;
    const qsizetype at = findKey(lines, begin, end, key);
    if (at < 0)
        return defaultValue;
    QString k, v;
    keyValueOf(lines[at], k, v);
    return v;
}

QList<QPair<QString, QString>> readSection(const QString& path, const QString& section)
{
    QList<QPair<QString, QString>> out;
    const QStringList lines = currentLines(path);
    const auto [begin, end] = findSection(lines, section);
    if (begin < 0)
        return out;
    QString k, v;
    for (qsizetype i = begin + 1; i < end; ++i) {
        if (!keyValueOf(lines[i], k, v) || k.isEmpty())
            continue;
        bool seen = false;
        for (const auto& pair : out)
            seen = seen || sameName(pair.first, k);
        if (!seen)
            out.append({k, v});
    }
    return out;
}

QStringList sectionNames(const QString& path)
{
    QStringList out;
    for (const QString& line : currentLines(path)) {
        const QString name = sectionOf(line);
        if (!name.isNull())
            out.append(name);
    }
    return out;
}

namespace {

void apply(QStringList& lines, const QString& section, const QString& key, const QString& value)
{
    const QString entry = key + u'=' + value;
    const auto [begin, end] = findSection(lines, section);
    if (begin < 0) {
        lines.append(u'[' + section + u']');
        lines.append(entry);
        return;
    }
    const qsizetype at = findKey(lines, begin, end, key);
    if (at >= 0) {
        lines[at] = entry;
        return;
    }
    // After the last non-blank line of the section, so blank lines between sections stay.
    qsizetype insertAt = end;
    while (insertAt > begin + 1 && lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    lines.insert(insertAt, entry);
}

}  // namespace

WriteResult write(const QString& path, const QString& section, const QString& key, const QString& value)
{
    if (const WriteResult w = checkWritable(path); w != WriteResult::Ok)
        return w;
    QStringList lines = currentLines(path);
    apply(lines, section, key, value);
    return store(path, lines);
}

WriteResult writeEntries(const QString& path, const QList<Entry>& entries)
{
    if (const WriteResult w = checkWritable(path); w != WriteResult::Ok)
        return w;
    QStringList lines = currentLines(path);
    for (const Entry& e : entries)
        apply(lines, e.section, e.key, e.value);
    return store(path, lines);
}

WriteResult removeKey(const QString& path, const QString& section, const QString& key)
{
    if (const WriteResult w = checkWritable(path); w != WriteResult::Ok)
        return w;
    QStringList lines = currentLines(path);
    const auto [begin, end] = findSection(lines, section);
    if (begin < 0)
        return WriteResult::Ok;
    const qsizetype at = findKey(lines, begin, end, key);
    if (at < 0)
        return WriteResult::Ok;
    lines.removeAt(at);
    return store(path, lines);
}

WriteResult removeSection(const QString& path, const QString& section)
{
    if (const WriteResult w = checkWritable(path); w != WriteResult::Ok)
        return w;
    QStringList lines = currentLines(path);
    const auto [begin, end] = findSection(lines, section);
    if (begin < 0)
        return WriteResult::Ok;
    lines.remove(begin, end - begin);
    return store(path, lines);
}

QString lastWriteError()
{
    return derniereRaison;
}

void keepOwnerOnly(const QString& path)
{
    if (path.isEmpty())
        return;
    QMutexLocker lock(&cacheMutex);
    ownerOnlyPaths().insert(QFileInfo(path).absoluteFilePath());
}

void clearCache()
{
    QMutexLocker lock(&cacheMutex);
    cache().clear();
}

}  // namespace IniFile
