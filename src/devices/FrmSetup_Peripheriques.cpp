// The device-control procedures that live on the options window: the console link command, the
// serial-line opening, the GPIO driver start and the MIDI panel's buttons. The program has no
// serial, GPIO or MIDI layer under them: each says in a trace line that the device is not
// available and lets the loading of the settings go on.
#include <QPushButton>

#include "common/Lib_Public.h"
#include "devices/Lib_RAMI.h"
#include "settings/FrmSetup.h"

using Lib_Public::TraceLog;

void FrmSetup::CommandRAMICartII_Click(int Index)
{
    if (Index == 0) {
        TraceLog(-1, -1, -1, QStringLiteral("RAMI: CART: Console link not available"));
    } else if (Index == 1) {
        TraceLog(-1, -1, -1, QStringLiteral("RAMI: CART: Connection Closed"));
        ConnexionRAMI = false;
    }
}

void FrmSetup::InitPortCOM(int16_t nLigne, bool bOuvrir)
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmSetup:InitPortCOM"));
    err.Pas(10, [&] {
        if (nLigne < 0 || nLigne > 3)
            Lib_Public::Err_Raise(9);
        const QString port = ComboCOMNoPort[nLigne]->Text();
        if (bOuvrir) {
            const QString reglages = ComboCOMVitesse[nLigne]->Text().trimmed() + u',' +
                                     ComboCOMParite[nLigne]->Text().trimmed() + u',' +
                                     ComboCOMBitDonnees[nLigne]->Text().trimmed() + u',' +
                                     ComboCOMBitArret[nLigne]->Text().trimmed();
            TraceLog(-1, -1, -1, QStringLiteral("COM: Init Port #") + port + QStringLiteral(": ") + reglages);
            TraceLog(-1, -1, -1, QStringLiteral("Err: COM: Serial lines not available: Port #") + port);
        } else {
            TraceLog(-1, -1, -1, QStringLiteral("COM: Port #") + port + QStringLiteral(" closed"));
        }
        CommandPortCOMInit[nLigne]->setText(QStringLiteral("Connecter"));
    });
}

void FrmSetup::InitP8R8()
{
    PvICardP8R8Nb = 0;
    PbBCarteP8R8Prete = false;
    TraceLog(-1, -1, -1, QStringLiteral("P8R8: Err: GPIO board drivers not available"));
}

void FrmSetup::CommandMIDI_Click(int Index)
{
    TraceLog(-1, -1, -1, QStringLiteral("MIDI: CommandMIDI %1: MIDI not available").arg(Index));
}
