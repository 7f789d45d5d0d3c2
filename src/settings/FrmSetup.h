// The options window: loaded hidden for the whole run, its controls hold the running configuration.
// Only what the trace log needs is here so far: the trace buffer ListeLog and the window's flags;
// the controls come with the options window itself.
#pragma once

#include <QWidget>

#include "common/Lib_Public.h"

class FrmSetup : public QWidget {
    Q_OBJECT
public:
    // Referring to the window loads it (hidden), as the rest of the program expects.
    static FrmSetup* instance();
    // Unloads the window when it is loaded.
    static void Unload();

    // Trace lines waiting for the log file while the window is loaded (the trace log's buffer).
    ListeLignes ListeLog;

private:
    FrmSetup();
    ~FrmSetup() override;
    void Form_Load();
    void Form_Unload();
};

// True while the options window is loaded.
extern bool PbBFrmSetupOuverte;
// True when an option changed since the settings were last saved.
extern bool PbBSetupModifie;
