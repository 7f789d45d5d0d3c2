// Window search and quit request on X11, through libxcb. A program's top-level windows are the
// children of each screen's root, mapped or not, and the windows a window manager lists in the
// root's _NET_CLIENT_LIST (a reparenting manager puts the program's own window inside a frame of
// its own). A caption matches on _NET_WM_NAME (UTF-8) or WM_NAME. The quit request is SIGTERM to
// the window's process when the window names it (_NET_WM_PID) and runs on this host
// (WM_CLIENT_MACHINE); any other window gets the WM_DELETE_WINDOW close request.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "closer/Lib_Trelvin_Kill.h"

class XcbWindows : public Lib_Trelvin_Kill::WindowSystem {
public:
    // Connects to the display named by DISPLAY; nothing, with the reason in `error`, when there is
    // no display to reach.
    static std::unique_ptr<XcbWindows> Open(std::string& error);
    ~XcbWindows() override;

    XcbWindows(const XcbWindows&) = delete;
    XcbWindows& operator=(const XcbWindows&) = delete;

    std::optional<Lib_Trelvin_Kill::WindowId> FindWindowA(const std::string& caption) override;
    void PostMessageA(Lib_Trelvin_Kill::WindowId window) override;

    // The windows searched, client-list windows first, each once.
    std::vector<Lib_Trelvin_Kill::WindowId> TopLevelWindows();
    // The window's captions as UTF-8: _NET_WM_NAME first, then WM_NAME; absent ones are left out.
    std::vector<std::string> Captions(Lib_Trelvin_Kill::WindowId window);
    // The process id the window announces, when it is a plausible one (greater than 1).
    std::optional<int> ProcessId(Lib_Trelvin_Kill::WindowId window);
    // Whether the window says it belongs to a program on this host.
    bool RunsOnThisHost(Lib_Trelvin_Kill::WindowId window);

private:
    explicit XcbWindows(xcb_connection_t* connection);

    // The two caption requests of one window, sent before any of their replies is read.
    struct CaptionRequests {
        xcb_get_property_cookie_t netName;
        xcb_get_property_cookie_t wmName;
    };
    CaptionRequests AskCaptions(Lib_Trelvin_Kill::WindowId window);
    std::vector<std::string> TakeCaptions(const CaptionRequests& requests);

    void SendDeleteRequest(Lib_Trelvin_Kill::WindowId window);
    void DropPendingEvents();

    xcb_connection_t* connection_;
    xcb_atom_t netWmName_ = XCB_ATOM_NONE;
    xcb_atom_t utf8String_ = XCB_ATOM_NONE;
    xcb_atom_t netWmPid_ = XCB_ATOM_NONE;
    xcb_atom_t netClientList_ = XCB_ATOM_NONE;
    xcb_atom_t wmProtocols_ = XCB_ATOM_NONE;
    xcb_atom_t wmDeleteWindow_ = XCB_ATOM_NONE;
};
