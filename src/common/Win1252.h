// Windows-1252 text codec. Every text file and datagram the program shares with the Windows
// stations is in this code page; Qt 6 has no codec for it, and Latin-1 is not the same
// (0x80-0x9F hold the euro sign, typographic quotes, dashes, ...).
#pragma once

#include <QByteArray>
#include <QString>

namespace Win1252 {

// Every byte decodes to one character; the five bytes the code page leaves undefined decode to
// the control character of the same number so that a round trip keeps them.
QString decode(const QByteArray& bytes);

// Characters outside the code page become "?", one per character (a surrogate pair is one).
QByteArray encode(const QString& text);

// True when every character of the text has a byte in the code page (encode keeps it whole).
bool canEncode(const QString& text);

// The byte of one Unicode code point, or -1 when the code page has none.
int byteOf(char32_t codePoint);

}  // namespace Win1252
