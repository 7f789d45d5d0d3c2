#include "devices/Frm05_MIDI.h"

#include <QLineEdit>

#include "common/Lib_Public.h"

bool PbBFrm05_MIDIOuverte = false;
bool PbBMIDIConnecte = false;

int32_t ActiveDjConsole::Init(QWidget* /*fenetre*/)
{
    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("MIDI: No MIDI component"));
    return 0;
}

void ActiveDjConsole::Reset() {}

Frm05_MIDI* Frm05_MIDI::instance()
{
    static Frm05_MIDI* fenetre = new Frm05_MIDI();
    return fenetre;
}

Frm05_MIDI::Frm05_MIDI()
{
    setObjectName(QStringLiteral("Frm05_MIDI"));
    TexteMIDIMsg = new QLineEdit(this);
    TimerUI.setInterval(1000);
    PbBFrm05_MIDIOuverte = true;
}
