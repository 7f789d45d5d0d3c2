#include "common/TextFile.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUtf8StringView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/FichiersAbandonnes.h"
#include "common/Win1252.h"

namespace TextFile {

namespace {

// The temporary file of a save is named "<target>.~kx7-XXXXXX.tmp": a mark of the program's own
// that no operator gives a copy of a bank, so that only the program's own leftovers are removed.
const QString kMarque = QStringLiteral(".~kx7-");
const QString kFinMarque = QStringLiteral(".tmp");

std::function<int(const QString&)>& defaillance()
{
    static std::function<int(const QString&)> hook;
    return hook;
}

QString suffixeAuHasard()
{
    static const char kSignes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffixe;
    for (int i = 0; i < 6; ++i)
        suffixe += QLatin1Char(kSignes[QRandomGenerator::global()->bounded(62)]);
    return suffixe;
}

// The file a save replaces: a link is followed (the link stays, the file it names is replaced).
QString cibleFinale(const QString& path)
{
    QFileInfo info(path);
    for (int profondeur = 0; profondeur < 128 && info.isSymLink(); ++profondeur)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

mode_t modeDe(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(0600);
}

bool nonAscii(QByteArrayView octets)
{
    for (const char c : octets)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

bool marqueUtf16(QByteArrayView octets)
{
    return octets.startsWith("\xFF\xFE") || octets.startsWith("\xFE\xFF");
}

QByteArrayView sansMarqueUtf8(QByteArrayView octets)
{
    return octets.startsWith("\xEF\xBB\xBF") ? octets.sliced(3) : octets;
}

// The lines of a content cut on CR LF, LF or CR (neither byte is ever part of a UTF-8 sequence or
// of another Windows-1252 character); a final line end does not make an empty last line.
QList<QByteArrayView> lignesOctets(QByteArrayView octets)
{
    QList<QByteArrayView> lignes;
    qsizetype debut = 0;
    const qsizetype n = octets.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = octets[i];
        if (c == '\r' || c == '\n') {
            lignes.append(octets.sliced(debut, i - debut));
            if (c == '\r' && i + 1 < n && octets[i + 1] == '\n')
                ++i;
            debut = i + 1;
        }
    }
    if (debut < n)
        lignes.append(octets.sliced(debut));
    return lignes;
}

bool ligneUtf8(QByteArrayView ligne)
{
    return nonAscii(ligne) && QUtf8StringView(ligne).isValidUtf8();
}

// The Windows-1252 lines with non-ASCII bytes of a mixed content (none for any other content):
// lines a save writes back as they were.
QSet<QString> lignesWindows1252DuMelange(const QByteArray& octets)
{
    QSet<QString> lignes;
    if (!isMixed(octets))
        return lignes;
    for (const QByteArrayView ligne : lignesOctets(sansMarqueUtf8(octets)))
        if (nonAscii(ligne) && !ligneUtf8(ligne))
            lignes.insert(Win1252::decode(ligne.toByteArray()));
    return lignes;
}

}  // namespace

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

QStringList decodeLines(const QByteArray& bytes)
{
    const QByteArrayView contenu = sansMarqueUtf8(bytes);
    if (marqueUtf16(bytes) || !nonAscii(contenu) || QUtf8StringView(contenu).isValidUtf8())
        return splitLines(decode(bytes));
    // Each line in the form it was written in: read whole as Windows-1252, a UTF-8 line would name
    // a file no station has, and the bytes a save writes back would not be the line's.
    QStringList lignes;
    for (const QByteArrayView ligne : lignesOctets(contenu))
        lignes.append(ligneUtf8(ligne) ? QString::fromUtf8(ligne) : Win1252::decode(ligne.toByteArray()));
    return lignes;
}

bool isMixed(const QByteArray& bytes)
{
    const QByteArrayView contenu = sansMarqueUtf8(bytes);
    if (marqueUtf16(bytes) || QUtf8StringView(contenu).isValidUtf8())
        return false;
    bool utf8 = false;
    bool windows1252 = false;
    for (const QByteArrayView ligne : lignesOctets(contenu)) {
        if (!nonAscii(ligne))
            continue;
        if (ligneUtf8(ligne))
            utf8 = true;
        else
            windows1252 = true;
    }
    return utf8 && windows1252;
}

bool needsUtf8(const QString& line)
{
    return !Win1252::canEncode(line);
}

QByteArray encodeFileLines(const QStringList& lines, const QByteArray& previous)
{
    if (std::none_of(lines.begin(), lines.end(), needsUtf8))
        return encodeLines(lines);
    const QSet<QString> gardees = lignesWindows1252DuMelange(previous);
    QByteArray out;
    for (const QString& line : lines) {
        out += gardees.contains(line) ? Win1252::encode(line) : line.toUtf8();
        out += "\r\n";
    }
    return out;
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
    lines = decodeLines(content);
    return true;
}

bool writeLines(const QString& path, const QStringList& lines, QString* error, bool ownerOnly)
{
    // The file as it is now matters only to a save in UTF-8 (the lines a mixed file keeps).
    QByteArray avant;
    if (std::any_of(lines.begin(), lines.end(), needsUtf8) && !notARegularFile(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            avant = file.readAll();
    }
    return writeAtomic(path, encodeFileLines(lines, avant), error, ownerOnly);
}

bool writeAtomic(const QString& path, const QByteArray& content, QString* error, bool ownerOnly)
{
    const auto echec = [error](const QString& raison) {
        if (error)
            *error = raison;
        return false;
    };
    const QString cible = cibleFinale(path);
    const QFileInfo existant(cible);
    if (existant.isDir())
        return echec(qt_error_string(EISDIR));
    // The owner's write bit stands for the Windows read-only attribute: a read-only file is kept.
    if (existant.exists() && !existant.isWritable())
        return echec(qt_error_string(EACCES));

    // Until its rights are set, the new file is readable by its owner alone when it replaces a
    // file, so that a file of logins is never readable by others, not even for a moment.
    const mode_t creation = existant.exists() || ownerOnly ? 0600 : 0666;
    int fd = -1;
    QString temporaire;
    QByteArray nomTemporaire;
    for (int essai = 0; fd < 0; ++essai) {
        if (essai == 100)
            return echec(qt_error_string(EEXIST));
        temporaire = cible + kMarque + suffixeAuHasard() + kFinMarque;
        nomTemporaire = QFile::encodeName(temporaire);
        fd = ::open(nomTemporaire.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, creation);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return echec(qt_error_string(errno));
        }
        // Held as long as it is written: a start of another run of the program leaves it alone.
        // Taken by such a clean-up between its making and the lock: another name is made.
        if (!FichiersAbandonnes::reserver(fd, temporaire)) {
            ::close(fd);
            fd = -1;
        }
    }
    const auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(nomTemporaire.constData());
        return echec(qt_error_string(code));
    };

    // The new file takes the old one's rights (an owner-only file is narrowed).
    if ((ownerOnly || existant.exists()) && ::fchmod(fd, ownerOnly ? mode_t(0600) : modeDe(cible)) != 0)
        return abandon(errno);

    if (const int injecte = defaillance() ? defaillance()(cible) : 0)
        return abandon(injecte);
    const char* octets = content.constData();
    qsizetype reste = content.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, octets, static_cast<size_t>(reste));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        // A short write with no error code means no room was left.
        if (n == 0)
            return abandon(ENOSPC);
        octets += n;
        reste -= n;
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    // Renamed while still open, so still held: a clean-up never finds it free before it is the file.
    if (::rename(nomTemporaire.constData(), QFile::encodeName(cible).constData()) != 0)
        return abandon(errno);
    ::close(fd);
    // The new name itself reaches the disk with the folder's entry.
    const int dossier =
        ::open(QFile::encodeName(existant.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier >= 0) {
        ::fsync(dossier);
        ::close(dossier);
    }
    // The temporary files that earlier saves of this file left when a kill ended them go with
    // this save: a file saved often never gathers them, whatever folder it lies in.
    removeInterruptedSaves(existant.absolutePath(), QRegularExpression::escape(existant.fileName()));
    return true;
}

QStringList removeInterruptedSaves(const QString& folder, const QString& targetNamePattern)
{
    // Only the names this writer makes, and only those no save still writes: any other file
    // beside a bank or a settings file (a copy the operator made, whatever its name) stays.
    return FichiersAbandonnes::retirer(folder, QStringLiteral("(?:") + targetNamePattern +
                                                   QStringLiteral(")") + QRegularExpression::escape(kMarque) +
                                                   QStringLiteral("[A-Za-z0-9]{6}") +
                                                   QRegularExpression::escape(kFinMarque));
}

void setWriteFault(std::function<int(const QString& path)> fault)
{
    defaillance() = std::move(fault);
}

}  // namespace TextFile
