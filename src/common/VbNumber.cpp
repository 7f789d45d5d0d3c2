/*
 * Reads numbers out of text and narrows them to 16- or 32-bit integers. Val and CDbl share one
 * parser, parseNumber, which moves a Reader along the text and reports through Parsed whether
 * digits were found and whether they overflowed. Val takes whatever number leads the text, while
 * CDbl also demands that nothing is left over. The integer conversions from text go through CDbl
 * first, then through the same rounding and range check as those from a double.
 */
#include "common/VbNumber.h"

#include <cmath>
#include <limits>

namespace Vb {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// A cursor over the text that skips blanks, as Val does everywhere in its argument.
struct Reader {
    // A reference, not a copy: the string must outlive the Reader.
    const QString& s;
    bool skipBlanks = true;  // Val skips them anywhere; the strict conversions do not
    qsizetype i = 0;

    void skip()
    {
        while (skipBlanks && i < s.size() && isBlank(s[i]))
            ++i;
    }
    // Gives a null QChar at the end of the text, which no digit or sign test matches, so the
    // parsing loops stop there without a bounds check of their own.
    QChar peek()
    {
        skip();
        return i < s.size() ? s[i] : QChar();
    }
    void next() { ++i; }
    bool atEnd()
    {
        skip();
        return i >= s.size();
    }
};

int digitValue(QChar c, int base)
{
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c.unicode() - u'A' + 10;
    // A digit too large for the base is refused like any other character: 8 in an octal literal
    // gives -1 and ends it.
    return v < base ? v : -1;
}

struct Parsed {
    double value = 0;
    bool overflow = false;
    bool any = false;  // at least one digit was read
};

// "&H..." or "&O..." with r positioned after the "&".
Parsed parseLiteral(Reader& r, int base)
{
    Parsed p;
    uint64_t acc = 0;
    int digits = 0;
    for (QChar c = r.peek(); !c.isNull() && digitValue(c, base) >= 0; c = r.peek()) {
        acc = acc * base + digitValue(c, base);
        // Checked after each digit, so the 64-bit accumulator cannot wrap however long the literal
        // is.
        if (acc > 0xFFFFFFFFull) {
            p.overflow = true;
            return p;
        }
        ++digits;
        p.any = true;
        r.next();
    }
    if (!p.any)
        return p;
    bool longSuffix = false;
    if (r.peek() == u'&') {
        longSuffix = true;
        r.next();
    }
    // Hexadecimal goes by the digits written, leading zeros included: "&HFFFF" is -1 but "&H0FFFF"
    // is 65535. Octal goes by the value.
    const bool fitsInteger = base == 16 ? digits <= 4 : acc <= 0xFFFF;
    if (!longSuffix && fitsInteger) {
        p.value = static_cast<int16_t>(static_cast<uint16_t>(acc));
    } else {
        p.value = static_cast<int32_t>(static_cast<uint32_t>(acc));
    }
    return p;
}

Parsed parseNumber(Reader& r)
{
    Parsed p;
    if (r.peek() == u'&') {
        const qsizetype save = r.i;
        r.next();
        const QChar kind = r.peek();
        if (kind == u'H' || kind == u'h') {
            r.next();
            return parseLiteral(r, 16);
        }
        if (kind == u'O' || kind == u'o') {
            r.next();
            return parseLiteral(r, 8);
        }
        // An "&" that starts no literal is given back and nothing counts as read: Val then gives 0
        // and CDbl no value.
        r.i = save;
        return p;
    }

    QString digits;
    const QChar sign = r.peek();
    if (sign == u'-' || sign == u'+') {
        digits.append(sign);
        r.next();
    }
    bool point = false;
    for (QChar c = r.peek(); !c.isNull(); c = r.peek()) {
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
            p.any = true;
        } else if (c == u'.' && !point) {
            digits.append(c);
            point = true;
        } else {
            break;
        }
        r.next();
    }
    if (!p.any)
        return p;
    const QChar e = r.peek();
    if (e == u'E' || e == u'e' || e == u'D' || e == u'd') {
        // The exponent letter belongs to the number only if a digit follows. Otherwise the cursor
        // returns to it: Val reads "12e" as 12, while CDbl finds the "e" left over and refuses the
        // text.
        const qsizetype save = r.i;
        QString exponent = QStringLiteral("e");
        r.next();
        const QChar es = r.peek();
        if (es == u'-' || es == u'+') {
            exponent.append(es);
            r.next();
        }
        bool expDigits = false;
        for (QChar c = r.peek(); c >= u'0' && c <= u'9'; c = r.peek()) {
            exponent.append(c);
            expDigits = true;
            r.next();
        }
        if (expDigits)
            digits += exponent;
        else
            r.i = save;
    }
    p.value = digits.toDouble();
    if (!std::isfinite(p.value)) {
        p.overflow = true;
        p.value = 0;
    }
    return p;
}

template <typename T>
std::optional<T> roundToInteger(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // nearbyint follows the current rounding mode, which is round-half-to-even by default.
    const double r = std::nearbyint(value);
    // The range is tested on the rounded value and before the cast, which is undefined for a
    // double outside T. For 16 bits, 32767.5 rounds to 32768 and is refused, while -32768.5 rounds
    // to -32768 and passes.
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(r);
}

}  // namespace

double Val(const QString& text, bool* ok)
{
    Reader r{text};
    const Parsed p = parseNumber(r);
    if (ok)
        *ok = !p.overflow;
    return p.overflow ? 0 : p.value;
}

std::optional<double> CDbl(const QString& text)
{
    // Blanks may stand around the number, not inside it.
    const QString trimmed = text.trimmed();
    Reader r{trimmed, false};
    const Parsed p = parseNumber(r);
    if (!p.any || p.overflow || !r.atEnd())
        return std::nullopt;
    return p.value;
}

bool IsNumeric(const QString& text)
{
    return CDbl(text).has_value();
}

std::optional<int16_t> CInt(double value)
{
    return roundToInteger<int16_t>(value);
}

std::optional<int32_t> CLng(double value)
{
    return roundToInteger<int32_t>(value);
}

std::optional<int16_t> CInt(const QString& text)
{
    const auto v = CDbl(text);
    return v ? CInt(*v) : std::nullopt;
}

std::optional<int32_t> CLng(const QString& text)
{
    const auto v = CDbl(text);
    return v ? CLng(*v) : std::nullopt;
}

}  // namespace Vb
