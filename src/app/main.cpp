// KX7_Trelvin: the cart player's entry point.
#include <QApplication>

#include "carts/Frm_Main.h"
#include "common/Fonts.h"
#include "common/TraductionsQt.h"
#include "common/UnixSignals.h"
#include "platform/player/AudioOutput.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KX7_Trelvin"));
    // The audio devices are read while the windows are made, then the decoders' libraries are
    // loaded; the first cart waits for them if need be.
    player::prepareBackend();
    // The run ends through the main window's shutdown, which ends the process itself; closing the
    // last window shown is not an end of its own.
    QApplication::setQuitOnLastWindowClosed(false);
    Fonts::installSubstitutions();
    TraductionsQt::installer();
    Frm_Main::InstallerHote();

    // SIGTERM (the closer, the session) and SIGINT run the orderly shutdown without questions.
    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::quitRequested,
                     [] { Frm_Main::instance()->QuitterSurSignal(); });

    Frm_Main::instance()->Demarrer();
    if (PbBQuitterSurSignal || PbBQuitterApplication)
        return 0;  // the run ended during the start-up (development mode only reaches here)
    return QApplication::exec();
}
