// The hidden communications window: hosts the network, serial and HTTP channels and a few hidden
// tables shared by other windows. It is a plain object, never shown. So far it holds the trace
// buffer used before the options window is loaded, the sockets of the UDP input lines and the
// background pictures of empty carts.
#pragma once

#include <array>

#include <QList>
#include <QObject>
#include <QPixmap>

#include "common/Lib_Public.h"
#include "network/SocketWrench.h"
#include "search/ListeTrieeLocale.h"
#include "settings/VbControls.h"

class Frm_MainBis : public QObject {
    Q_OBJECT
public:
    static Frm_MainBis* instance();

    // Trace lines of the run written before the options window was loaded.
    ListeLignes ListeLogTemp;

    // Category export lists (index 0: base 0), filled at start-up from the "CAT_2" records of the
    // music database: the codes whose now-playing export is on and, line for line, their export
    // labels (an empty line when a category has none).
    std::array<ListeLignes, 1> ListeCategorieExportWeb;
    std::array<ListeLignes, 1> ListeCategorieExportLib;

    // Sockets of the UDP input lines 0..3, bound by the options window's line boxes.
    std::array<SocketWrench, 4> SocketWrenchUDPIn;

    // Background pictures of empty carts, 375 x 157 pixels: picture n (1..6) is element n - 1;
    // 1 grey, 2 yellow, 3 red and 4 blue gradients, as the gradient list of a column orders them.
    const QList<QPixmap>& ImageListFondCartouche();

    // ==== Music search: hidden lists, labels and the drag picture =================================
    // Scratch list kept sorted in the locale's order without regard to case: the search window
    // stages its rows here.
    ListeTrieeLocale ListeTriee;
    // Category caches (filled by the search window's data tree build), by kind 0..8: the codes,
    // their 30-character labels line for line, and the codes of the inactive categories.
    std::array<ListeLignes, 9> ListeCategorie;
    std::array<ListeLignes, 9> ListeCategorieData;
    ListeLignes ListeCategorieInactive;
    // The code of the title handed over from the search window, by base (element BaseCourante).
    std::array<StateLabel, 2> LabelCodeMorceauSelectionne;
    // The 32 x 32 drag picture shown as mouse pointer while a title is handed over.
    const QPixmap& ImageDragAndDrop();
    // ==== End of the music search's block ===========================================================

private:
    Frm_MainBis();
    QList<QPixmap> fonds_;
    QPixmap imageDragAndDrop_;
};
