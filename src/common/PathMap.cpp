#include "common/PathMap.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "common/IniFile.h"

namespace PathMap {
namespace {

QList<QPair<QString, QString>>& table()
{
    static QList<QPair<QString, QString>> t;
    return t;
}

QString slashes(QString s)
{
    return s.replace(u'\\', u'/');
}

bool isWindowsPath(const QString& p)
{
    if (p.startsWith(u'\\'))
        return true;  // UNC or rooted on the current drive
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter())
        return true;  // drive letter
    if (p.startsWith(QStringLiteral("//")))
        return true;  // UNC written with forward slashes
    return p.contains(u'\\') && !p.startsWith(u'/');
}

}  // namespace

void setMappings(const QList<QPair<QString, QString>>& prefixes)
{
    table() = prefixes;
}

QList<QPair<QString, QString>> mappings()
{
    return table();
}

void loadFromIni(const QString& iniPath)
{
    setMappings(IniFile::readSection(iniPath, QStringLiteral("PathMap")));
}

QString translate(const QString& path)
{
    if (!isWindowsPath(path))
        return path;
    const QString p = slashes(path);

    // Longest prefix first, so "\\SERVER\Sons\Jingles" wins over "\\SERVER\Sons".
    QList<QPair<QString, QString>> sorted = table();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [prefix, local] : sorted) {
        QString key = slashes(prefix);
        while (key.size() > 1 && key.endsWith(u'/') && !key.endsWith(QStringLiteral(":/")))
            key.chop(1);
        if (key.endsWith(QStringLiteral(":/")))
            key.chop(1);
        if (key.isEmpty() || !p.startsWith(key, Qt::CaseInsensitive))
            continue;
        if (p.size() > key.size() && p[key.size()] != u'/')
            continue;  // "C:" must not match "C:x"... only whole components
        QString rest = p.mid(key.size());
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        QString base = local;
        if (base.isEmpty())
            continue;
        if (!base.endsWith(u'/'))
            base.append(u'/');
        return rest.isEmpty() ? base : base + rest;
    }
    return p;
}

QString resolveCase(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(u'/');
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    QString built = absolute ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString direct = QDir(current).filePath(part);
        QString found;
        if (QFileInfo::exists(direct)) {
            found = part;
        } else {
            // A name written with its letters decomposed (a Mac's names, a bank line that reads
            // back only so) is the same name as the composed one.
            const QString compose = part.normalized(QString::NormalizationForm_C);
            const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::Hidden |
                                                                QDir::System | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                if (e.normalized(QString::NormalizationForm_C).compare(compose, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            }
        }
        if (found.isEmpty())
            return path;
        current = QDir(current).filePath(found);
        built += found;
        if (i + 1 < parts.size())
            built += u'/';
    }
    if (path.endsWith(u'/') && !built.endsWith(u'/'))
        built += u'/';
    return built;
}

QString toLocal(const QString& path)
{
    return resolveCase(translate(path));
}

std::optional<QString> safeChildPath(const QString& folder, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    for (const QChar c : name) {
        if (c == u'/' || c == QChar(0) || c == u'\r' || c == u'\n')
            return std::nullopt;
    }
    // A Windows-made name may carry its folder: only its last component is a file name.
    QString base = name;
    const qsizetype slash = base.lastIndexOf(u'\\');
    if (slash >= 0)
        base = base.mid(slash + 1);
    // Nothing but dots (".", "..") would name the folder itself or its parent.
    if (QString(base).remove(u'.').trimmed().isEmpty())
        return std::nullopt;
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir.append(u'/');
    return dir + base;
}

}  // namespace PathMap
