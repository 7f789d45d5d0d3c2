// The memory of a window's picture made ready before the window is first painted.
#pragma once

class QWidget;

namespace PremierDessin {

// For a top-level window just shown: makes its picture (the backing store) at the window's size
// and has the system map all of its memory at once. Painted page by page, a large window's first
// paint otherwise stops at every page of fresh memory, which on a virtual machine costs more than
// the paint itself. What the window shows does not change; without a picture in memory (another
// kind of display) nothing is done.
void preparer(QWidget* fenetre);

}  // namespace PremierDessin
