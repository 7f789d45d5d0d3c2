// Reading and writing the text files the program shares with Windows stations (settings, bank
// files, trace logs): written in Windows-1252 with CR LF, read whatever line ends they carry,
// and replaced atomically so that a failed save never leaves half a file.
#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace TextFile {

// UTF-16 when the content begins with its byte-order mark (either byte order); UTF-8 when the
// whole content is valid UTF-8 and holds non-ASCII bytes (a UTF-8 byte-order mark is dropped);
// Windows-1252 otherwise.
QString decode(const QByteArray& bytes);

// Lines split on CR LF, LF or CR; a final line end does not make an empty last line.
QStringList splitLines(const QString& text);

// The lines of a file's content. UTF-16 with its mark; UTF-8 with its mark when valid. Otherwise a
// file is Windows-1252 (every line read in it) unless a line proves it UTF-8: a line valid as UTF-8
// that holds a byte Windows-1252 leaves undefined, or that reads as text (each character beyond
// the code page a sign or a letter in a word of its own script: "Привет", "Łódź", "サウンド", never
// a lone letter of another block glued to Latin letters or a phonetic sign) and holds a sequence
// Windows-1252 text does not make: a Latin-1 letter or sign in UTF-8 ("é"), a letter of another
// script, a sequence of three or four bytes. A Latin letter of the extended blocks whose bytes read
// as a Windows-1252 capital with an accent and a sign ("Ņ" is "Å…", "ę" is "Ä™") proves nothing.
// A content valid as UTF-8 as a whole with such a line is UTF-8; one that is not is UTF-8 in part
// when a proving line holds a character Windows-1252 has not (a file this program wrote in UTF-8
// keeping the bytes of its untouched Windows-1252 lines): its proving lines are UTF-8, the others
// Windows-1252.
QStringList decodeLines(const QByteArray& bytes);

// True when the content decodeLines reads holds both a UTF-8 line and a Windows-1252 line with
// non-ASCII bytes.
bool isMixed(const QByteArray& bytes);

// Windows-1252, each line followed by CR LF; a character outside the code page becomes "?".
QByteArray encodeLines(const QStringList& lines);

// True when a line holds a character Windows-1252 has no byte for.
bool needsUtf8(const QString& line);

// The content of a file of lines that must read back as written, each line followed by CR LF. A
// line whose text is that of a line of the file's current content (previous) takes back the bytes
// it was read from, whatever their encoding; the other lines are in UTF-8 while one line needs it
// (a character Windows-1252 has not) or while previous was read as UTF-8 as a whole, in
// Windows-1252 otherwise. Every line reads back as written (decodeLines): a kept line that would
// read as another text in the new content is written anew, and a content that would still not read
// back is UTF-8 as a whole, with the UTF-8 mark when nothing else in it proves it UTF-8.
QByteArray encodeFileLines(const QStringList& lines, const QByteArray& previous = {});

// True when something other than a regular file (a folder, a pipe, a device) stands at the path.
bool notARegularFile(const QString& path);

// Reads a whole file into lines (decodeLines). False (and a reason in *error) when it cannot be read;
// something other than a regular file is never opened (a pipe would block the reader).
bool readLines(const QString& path, QStringList& lines, QString* error = nullptr);

// Replaces the file with the lines (encodeFileLines, the file's current content as previous): a
// temporary file in the same folder is written, flushed to disk and renamed over the old one. On
// failure the old file stays as it was, no temporary file is left, and *error holds the system's
// reason (its own words, "No space left on device"). An owner-only file is readable and writable
// by its owner alone from its first byte on. A successful save also removes the temporary files
// that earlier saves of the same file left when a kill ended them.
bool writeLines(const QString& path,
                const QStringList& lines,
                QString* error = nullptr,
                bool ownerOnly = false);

// The same atomic replacement for any content.
bool writeAtomic(const QString& path,
                 const QByteArray& content,
                 QString* error = nullptr,
                 bool ownerOnly = false);

// Removes from the folder the temporary files that saves ended by a kill left behind: files
// named after a target of an atomic save (a name the expression matches whole) followed by the
// writer's own mark, ".~kx7-", six letters or digits and ".tmp", that no save still holds (a
// save of another run of the program in the same folder). Returns the names removed.
QStringList removeInterruptedSaves(const QString& folder, const QString& targetNamePattern);

// Tests make the atomic writer fail as a full disk or a failing device would: the hook gets the
// path of each file about to be written and returns the system error code its write fails with
// (0: the write goes on). An empty hook restores the real writer.
void setWriteFault(std::function<int(const QString& path)> fault);

}  // namespace TextFile
