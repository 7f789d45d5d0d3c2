// The music search window: what the options window uses of it, the window itself (its size and
// its place above other windows), its re-layout entry and its loaded flag.
#pragma once

#include <QWidget>

class FrmRecherche : public QWidget {
    Q_OBJECT
public:
    // Referring to the window loads it (hidden).
    static FrmRecherche* instance();

    // Lays the window out again for the layout option of the options window.
    void Resize();

private:
    FrmRecherche();
};

// True while the search window is loaded.
extern bool PbBFrmRechercheOuverte;
