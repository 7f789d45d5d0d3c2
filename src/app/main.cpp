// KX7_Trelvin: the cart player's entry point.
#include <QApplication>

#include "carts/Frm_Main.h"
#include "common/Fonts.h"
#include "common/UnixSignals.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KX7_Trelvin"));
    Fonts::installSubstitutions();

    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::quitRequested,
                     [] { Frm_Main::instance()->QuitterSurSignal(); });

    Frm_Main::instance()->Demarrer();
    if (PbBQuitterSurSignal)
        return 0;  // the quit came during the start-up
    return QApplication::exec();
}
