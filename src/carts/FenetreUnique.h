// The life of a window that exists once and only while it is loaded, as the design's global forms
// do: referring to it makes and loads it (Form_Load), and the program's unload asks it
// (Form_QueryUnload), unloads it (Form_Unload) and destroys it. The pointer to the one window is
// kept by the window's own file; the window's class makes, loads and destroys it, so that its
// constructor, destructor and load step may stay private. Everything runs on the user-interface
// thread.
#pragma once

#include <cstdint>

namespace FenetreUnique {

// The window, made by faire() and loaded by its load step (Form_Load) at the first call. The
// pointer is set before the load step runs, so that the load step finds the window.
template <class Fenetre, class Faire>
Fenetre* Charger(Fenetre*& instance, Faire faire, void (Fenetre::*Form_Load)())
{
    if (!instance) {
        instance = faire();
        (instance->*Form_Load)();
    }
    return instance;
}

// The program's unload with UnloadMode: unless the window cancels it, the window is unloaded and
// forgotten, and returned for the caller to destroy at once; nullptr when nothing was unloaded.
template <class Fenetre>
[[nodiscard]] Fenetre* Decharger(Fenetre*& instance, int16_t UnloadMode)
{
    if (!instance)
        return nullptr;
    int cancel = 0;
    instance->Form_QueryUnload(cancel, UnloadMode);
    if (cancel)
        return nullptr;
    instance->Form_Unload(cancel);
    Fenetre* fenetre = instance;
    instance = nullptr;
    return fenetre;
}

}  // namespace FenetreUnique
