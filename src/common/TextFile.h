// Reading and writing the text files the program shares with Windows stations (settings, bank
// files, trace logs): each line read by its own bytes, written in Windows-1252 (a line the code
// page cannot hold in UTF-8, alone) with CR LF, and replaced atomically so that a failed save never
// leaves half a file.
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

// The lines of a file's content, each read by its own bytes: UTF-16 behind its mark; a line that is
// not valid UTF-8 in Windows-1252; a valid UTF-8 line with non-ASCII bytes in UTF-8 unless only its
// Windows-1252 reading is text ("Gdańsk" is text, "GdaÅ„sk" is not: an accented capital and a
// sign inside a word of small letters; "CAFÉ–LIVE" is, "CAFɖLIVE" is not). Where both readings
// are text ("SÅ…" or "SŅ" at a word's end), or neither is but its bytes are a station's letters
// and signs ("CAFÉ°" or "CAFɰ"), the file's other lines decide: Windows-1252 in a file with a line
// that is no UTF-8 at all or beside more lines only Windows-1252 can be than lines only UTF-8 can
// be, UTF-8 otherwise. Behind a UTF-8 mark every valid line is UTF-8.
// A combining grapheme joiner that does nothing in a UTF-8 line (after a character, before anything
// but a combining mark) is taken away: this program writes one to keep such a line UTF-8.
QStringList decodeLines(const QByteArray& bytes);

// True when the content decodeLines reads holds both a UTF-8 line and a Windows-1252 line with
// non-ASCII bytes.
bool isMixed(const QByteArray& bytes);

// Windows-1252, each line followed by CR LF; a character outside the code page becomes "?".
QByteArray encodeLines(const QStringList& lines);

// True when a line holds a character Windows-1252 has no byte for.
bool needsUtf8(const QString& line);

// The content of a file of lines, each line followed by CR LF. A line whose text is that of a line
// of the file's current content (previous) keeps the bytes it was read from; another line is
// written in Windows-1252 when the code page holds it and its bytes read back as written in that
// content, in UTF-8 otherwise (that line alone), and where its UTF-8 bytes would read as the code
// page's text there ("JEŻ" is "JEÅ»", "Mł" is "MÅ‚" beside Windows-1252 lines), with a combining
// grapheme joiner (U+034F) where it does nothing: it is not drawn, its byte 0x8F is undefined in
// the code page, and decodeLines takes it away, so the line reads back as it was written. No
// content is re-encoded as a whole and none gains a byte-order mark; the UTF-8 or UTF-16 mark
// previous has is kept (a UTF-16 file stays UTF-16, a file marked UTF-8 takes its new lines in
// UTF-8).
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
