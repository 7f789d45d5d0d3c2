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

private:
    Frm_MainBis();
    QList<QPixmap> fonds_;
};
