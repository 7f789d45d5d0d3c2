// The MIDI layer without devices: how a batch of bytes is split into the messages sent one by one.
#include <gtest/gtest.h>

#include "platform/midi/MidiPorts.h"

namespace {

QByteArray octets(const char* texte)
{
    return QByteArray::fromHex(QByteArray(texte).replace(' ', ""));
}

QString decoupe(const char* texte)
{
    QStringList messages;
    for (const QByteArray& m : midi::DecouperMessages(octets(texte)))
        messages << QString::fromLatin1(m.toHex(' '));
    return messages.join(QStringLiteral(" | "));
}

}  // namespace

TEST(DecouperMessages, SplitsABatchIntoCompleteMessagesInOrder)
{
    struct Cas {
        const char* octets;
        const char* attendu;
    };
    const Cas cas[] = {
        {"90 52 0f 90 53 3c", "90 52 0f | 90 53 3c"},
        {"b0 00 00", "b0 00 00"},
        {"90 21 3c 22 3f", "90 21 3c | 90 22 3f"},             // running status
        {"c0 05 d0 40 e0 00 40", "c0 05 | d0 40 | e0 00 40"},  // two-byte messages
        {"f0 7e 7f 06 01 f7 90 01 02", "f0 7e 7f 06 01 f7 | 90 01 02"},
        {"90 01 f8 02", "f8 | 90 01 02"},  // a real-time byte inside a message goes out first
        {"90 01 80 02 03", "80 02 03"},    // a status inside a message cuts it
        {"f8 fe", "f8 | fe"},
        {"21 3c 90 01 02", "90 01 02"},  // data without a status is dropped
        {"90 01", ""},                   // cut short
        {"f0 01 02", ""},                // sysex without its end
        {"", ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(decoupe(c.octets), QString::fromLatin1(c.attendu)) << c.octets;
}
