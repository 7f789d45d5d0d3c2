// The MIDI layer without devices: how a batch of bytes is split into the messages sent one by one,
// and how an incoming byte stream is read into messages.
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

QString lu(const char* texte)
{
    midi::LecteurMidi lecteur;
    QStringList messages;
    for (const char o : octets(texte))
        if (lecteur.lire(static_cast<uint8_t>(o)))
            messages << QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(lecteur.message().octets), lecteur.message().taille)
                    .toHex(' '));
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
        {"21 3c 90 01 02", "90 01 02"},     // data without a status is dropped
        {"90 01", ""},                      // cut short
        {"f0 01 02", ""},                   // sysex without its end
        {"f0 01 02 90 11 7f", "90 11 7f"},  // a status ends an unfinished sysex
        {"", ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(decoupe(c.octets), QString::fromLatin1(c.attendu)) << c.octets;
}

TEST(LecteurMidi, ReadsTheStreamAndNoSysexSwallowsWhatFollows)
{
    struct Cas {
        const char* octets;
        const char* attendu;
    };
    const Cas cas[] = {
        {"f0 01 02 90 11 7f", "90 11 7f"},             // no F7: the next status ends the sysex
        {"f0 01 02 f7 90 01 02", "90 01 02"},          // a whole sysex is skipped
        {"f0 01 02 11 7f", ""},                        // data bytes stay in the sysex
        {"f0 01 fa 02 f7 b0 00 00", "fa | b0 00 00"},  // real-time inside a sysex passes
        {"f0 01 f2 01 02 80 10 00", "f2 01 02 | 80 10 00"},
        {"90 21 3c 22 3f", "90 21 3c | 90 22 3f"},  // running status
        {"c0 05 06", "c0 05 | c0 06"},
        {"90 01 f8 02", "90 01 02"},     // the clock is dropped, the message goes on
        {"f1 20 90 01 02", "90 01 02"},  // time code dropped
        {"fe fc f6", "fc | f6"},
        {"f6 21 90 01 02", "f6 | 90 01 02"},  // a system message cancels running status
    };
    for (const Cas& c : cas)
        EXPECT_EQ(lu(c.octets), QString::fromLatin1(c.attendu)) << c.octets;
}
