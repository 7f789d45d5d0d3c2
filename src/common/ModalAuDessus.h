// Keeps a modal window above the windows it blocks. A window manager raises whatever window the
// user clicks, a window that a modal window blocks included: without this the program's wall
// could come over the editor and its open dialog, ignore every click (the dialog's modality takes
// them) and show nothing saying why. While a modal window is up, a click on, or the activation
// of, a window it blocks brings the modal window back on top, with the windows it is transient for
// under it. Watches the X events of the program's own windows; elsewhere (offscreen) it does
// nothing. Runs on the user-interface thread.
#pragma once

class QWindow;

namespace ModalAuDessus {

// Starts the watch for the life of the application (once; later calls do nothing).
void Installer();

// Whether `fenetre` is blocked by the modal window `modale`, by the rules Qt applies (an
// application-modal window blocks every other window; a window-modal one blocks the windows of
// its own parent chain and of their parent chains).
bool EstBloquee(const QWindow* fenetre, const QWindow* modale);

// Brings the top modal window back above the windows it blocks (its parent chain raised first,
// then the modal window, which is also activated).
void RemonterModale();

}  // namespace ModalAuDessus
