// KX7_Trelvin: the cart player's entry point.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QApplication>

#include "carts/Frm_Main.h"
#include "common/Fonts.h"
#include "common/TraductionsQt.h"
#include "common/UnixSignals.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/ErreursAlsa.h"
#include "platform/player/JackClient.h"

namespace {

// The start opens a few hundred descriptors (databases, sound files, audio server, display), most
// of them once threads are running. A process with threads that outgrows its descriptor table
// waits a grace period of the kernel for each growth; grown here, before any thread, the table
// costs nothing later. Descriptor 255 is only borrowed when free.
void agrandirTableDescripteurs()
{
    constexpr int kDernier = 255;
    if (::fcntl(kDernier, F_GETFD) != -1 || errno != EBADF)
        return;
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (fd != kDernier && ::dup3(fd, kDernier, O_CLOEXEC) == kDernier)
        ::close(kDernier);
    ::close(fd);
}

}  // namespace

int main(int argc, char* argv[])
{
    agrandirTableDescripteurs();
    // A write to a peer that went away (the audio server's socket when the server stops, a
    // network peer) fails with EPIPE where the caller handles it, instead of ending the process.
    // Set before any thread, so every thread inherits it.
    ::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KX7_Trelvin"));
    player::silenceAlsaMessages();
    player::JackClient::silenceLibraryMessages();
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
    // The start's wait for the audio devices, which handles no event, ends at such a signal.
    player::setWaitAbandonHook(&UnixSignalWatcher::signalPending);

    Frm_Main::instance()->Demarrer();
    if (PbBQuitterSurSignal || PbBQuitterApplication)
        return 0;  // the run ended during the start-up (development mode only reaches here)
    return QApplication::exec();
}
