/*
 * Builds MIDI texts and gathers cart numbers for one grouped trace line.
 * LaunchPad_Mini_CheckCartouchier appends to g_chaineOut; LaunchPad_Mini_SendChaineOut joins that
 * list, traces it and empties it.
 */
#include "devices/Lib_MIDI.h"

#include <QStringList>

#include "common/Lib_Public.h"
#include "settings/FrmSetup.h"

namespace Lib_MIDI {
namespace {

QStringList g_chaineOut;

}  // namespace

void EnumMIDIDevices()
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_MIDI:EnumMIDIDevices"));
    err.Pas(10, [] {
        FrmSetup* setup = FrmSetup::instance();
        setup->ComboMIDIControler[0]->Clear();
        setup->ComboMIDIControler[5]->Clear();
        Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("MIDI: No MIDI device list"));
    });
}

QString LibErr(int32_t lCode)
{
    return QStringLiteral("Erreur %1").arg(lCode);
}

QString LaunchPad_Mini_FormatChaineOut(const QString& sStatus, const QString& sData1, const QString& sData2)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_MIDI:LaunchPad_Mini_FormatChaineOut"));
    QString message;
    err.Pas(10, [&] {
        // Pads to two characters by keeping the right end: "0" becomes "000", then "00"; "7F"
        // becomes "007F", then "7F" again. A longer text loses its leading characters.
        const QString data1 = QStringLiteral("00") + sData1;
        message = sStatus + u' ' + data1.right(2) + u' ' + sData2;
    });
    return message;
}

void LaunchPad_Mini_CheckCartouchier(int16_t nCartouche)
{
    g_chaineOut.append(QString::number(nCartouche));
}

void LaunchPad_Mini_SendChaineOut()
{
    if (g_chaineOut.isEmpty())
        return;
    // Carts queued as 3, 12, 3 give "3 12 3": order and duplicates are kept.
    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("MIDI: Pads of carts: ") + g_chaineOut.join(u' '));
    g_chaineOut.clear();
}

}  // namespace Lib_MIDI
