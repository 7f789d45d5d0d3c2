#include "common/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include "common/Win1252.h"

namespace TextFile {

QString decode(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    // A Windows editor saving as "Unicode" writes UTF-16 with its byte-order mark.
    const bool utf16le = view.startsWith("\xFF\xFE");
    if (utf16le || view.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(utf16le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        return utf16.decode(view.sliced(2));
    }
    const bool hasBom = view.startsWith("\xEF\xBB\xBF");
    if (hasBom)
        view = view.sliced(3);

    bool nonAscii = false;
    for (const char c : view) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            nonAscii = true;
            break;
        }
    }
    if (nonAscii || hasBom) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(view);
        if (!utf8.hasError())
            return text;
    }
    // The mark goes whatever decoding follows: kept, it would make the first line unknown.
    return Win1252::decode(view.toByteArray());
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QByteArray encodeLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += Win1252::encode(line);
        out += "\r\n";
    }
    return out;
}

bool notARegularFile(const QString& path)
{
    const QFileInfo info(path);
    return (info.exists() || info.isSymLink()) && !info.isFile();
}

bool readLines(const QString& path, QStringList& lines, QString* error)
{
    lines.clear();
    if (notARegularFile(path)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    lines = splitLines(decode(content));
    return true;
}

bool writeLines(const QString& path, const QStringList& lines, QString* error, bool ownerOnly)
{
    return writeAtomic(path, encodeLines(lines), error, ownerOnly);
}

bool writeAtomic(const QString& path, const QByteArray& content, QString* error, bool ownerOnly)
{
    QSaveFile file(path);
    // QSaveFile writes beside the target and renames on commit (after flushing to disk), so the
    // old file is either fully replaced or left untouched. Unbuffered, so that a short write (a full
    // disk) is seen here: a buffered write that fails at commit can still be renamed into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The temporary file takes the old file's permissions; an owner-only file is narrowed before a
    // byte is written, so that it is never readable by others, not even for a moment.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (file.write(content) != content.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The temporary files that earlier saves of this file left when a kill ended them go with
    // this save: a file saved often never gathers them, whatever folder it lies in.
    const QFileInfo target(path);
    removeInterruptedSaves(target.absolutePath(), QRegularExpression::escape(target.fileName()));
    return true;
}

QStringList removeInterruptedSaves(const QString& folder, const QString& targetNamePattern)
{
    // QSaveFile names its temporary file after the target: "<target>.XXXXXX", X a letter.
    const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:") + targetNamePattern + QStringLiteral(")\\.[A-Za-z]{6}")));
    QStringList removed;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftover.match(name).hasMatch() && QFile::remove(dir.filePath(name)))
            removed << name;
    }
    return removed;
}

}  // namespace TextFile
