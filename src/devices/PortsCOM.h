// The four serial lines of the communications side: the port control of each line
// (ComControl) and its 50 ms poll (TimerPortCOM), which reads what came in while the line is
// connected and its column box ticked. Nothing received acts on carts: it is traced and listed in
// the options window. The settings and buttons of the lines are the options window's
// (FrmSetup::InitPortCOM and the buttons, FrmSetup_Peripheriques.cpp); the lines reach that window
// through the hooks it installs when it is made and empties when it goes (Hote).
//
// Port number n is the device named by key "COM" + n of section [PortsCOM] of the settings file,
// read at each open; "/dev/ttyS<n-1>" without it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QObject>
#include <QTimer>

#include "platform/serial/MSComm.h"

class PortsCOM : public QObject {
    Q_OBJECT
public:
    static PortsCOM* instance();

    std::array<serie::MSComm*, 4> ComControl{};
    std::array<QTimer*, 4> TimerPortCOM{};

    void TimerPortCOM_Timer(int Index);
    void ComControl_OnComm(int Index);

    // The text of an event code of the port control (empty for 0, the number for an unknown code).
    static QString TexteEvenement(int32_t nCode);

    // What the lines ask of the options window, there while that window is loaded (a poll reads
    // nothing without it): a received entry put at the top of its list FrmSetup.ListePortComIn,
    // and the line's button set back after its device went away (FrmSetup.InitPortCOM).
    struct HotePortsCOM {
        std::function<void(const QString& sEntree)> AjouterListePortComIn;
        std::function<void(int16_t nLigne, bool bOuvrir)> InitPortCOM;
    };
    static HotePortsCOM& Hote();

private:
    PortsCOM();
};
