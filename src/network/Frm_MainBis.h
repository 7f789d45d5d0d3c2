// The hidden communications window: hosts the network, serial and HTTP channels and a few hidden
// tables shared by other windows. It is a plain object, never shown. So far it holds the trace
// buffer used before the options window is loaded.
#pragma once

#include <QObject>

#include "common/Lib_Public.h"

class Frm_MainBis : public QObject {
    Q_OBJECT
public:
    static Frm_MainBis* instance();

    // Trace lines of the run written before the options window was loaded.
    ListeLignes ListeLogTemp;

private:
    Frm_MainBis();
};
