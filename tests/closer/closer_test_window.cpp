// A window for the closer's tests to find and close. It prints "READY <window id>" once the window
// exists on the server, then waits for SIGTERM or a WM_DELETE_WINDOW request, prints "TERM" or
// "DELETE" after its window is gone from the server, and exits.
//
//   closer_test_window [--no-pid | --pid N] [--machine NAME] [--wm-name-only] [--net-name-only] [--unmapped]
//                      [--framed] CAPTION
//
// --framed stands in for a reparenting window manager: the window sits inside a frame window and
// is announced in the root's _NET_CLIENT_LIST. WM_NAME is written as Latin-1 (type STRING) when the
// caption fits in it, as UTF8_STRING otherwise.
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <array>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The atom is created when the server does not know it yet, so the result does not depend on which
// client came first. Without a reply it is XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The server handles a connection's requests in order, so the reply to this cheap query shows that
// everything sent before it has been carried out.
void Sync(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The caption in Latin-1, when every character of it has a Latin-1 form.
std::optional<std::string> Latin1(const std::string& utf8)
{
    std::string latin1;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            latin1 += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            // The lead byte gives the top two bits and the next byte the lower six: É is C3 89, so
            // C0 | 09 = C9.
            latin1 += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
        } else {
            // One character outside Latin-1, or a lead byte cut off at the end, rejects the whole
            // caption rather than converting part of it.
            return std::nullopt;
        }
    }
    return latin1;
}

void SetText(xcb_connection_t* connection,
             xcb_window_t window,
             xcb_atom_t property,
             xcb_atom_t type,
             const std::string& text)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<uint32_t>(text.size()), text.data());
}

}  // namespace

// Exits with 0 after a report, 2 for a missing caption or display, and 3 when the connection is
// lost while waiting.
int main(int argc, char* argv[])
{
    bool withPid = true;
    // By default the window carries the pid of this process, so a signal sent to that pid arrives
    // at the signalfd below.
    uint32_t pid = static_cast<uint32_t>(getpid());
    bool netName = true;
    bool wmName = true;
    bool mapped = true;
    bool framed = false;
    std::array<char, HOST_NAME_MAX + 1> host{};
    // The last byte is held back and stays zero, so the name is terminated even if it was cut.
    gethostname(host.data(), host.size() - 1);
    std::string machine = host.data();
    std::optional<std::string> caption;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--no-pid") {
            withPid = false;
        } else if (argument == "--pid" && i + 1 < argc) {
            pid = static_cast<uint32_t>(std::stoul(argv[++i]));
        } else if (argument == "--machine" && i + 1 < argc) {
            machine = argv[++i];
        } else if (argument == "--wm-name-only") {
            netName = false;
        } else if (argument == "--net-name-only") {
            wmName = false;
        } else if (argument == "--unmapped") {
            mapped = false;
        } else if (argument == "--framed") {
            framed = true;
        } else {
            // Whatever is not a known option lands here, including --pid or --machine with no
            // value after it. The last such argument wins.
            caption = argument;
        }
    }
    if (!caption) {
        std::fprintf(stderr, "usage: closer_test_window [options] CAPTION\n");
        return 2;
    }

    // SIGTERM is taken as an event of the loop below, so that the window goes before the report.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    // Blocking keeps SIGTERM pending until it is read from the descriptor. Unblocked, its default
    // action would end the process before it could report.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

    // The display may be resetting after its last client left: try again for a while.
    xcb_connection_t* connection = nullptr;
    // At most 200 tries 50 ms apart, about 10 seconds, which stays within the 20 seconds the tests
    // wait for the READY line.
    for (int attempt = 0; attempt < 200; ++attempt) {
        connection = xcb_connect(nullptr, nullptr);
        // xcb_connect() returns an object even when it fails, so failure has to be asked for, and
        // the failed connection still has to be released.
        if (!xcb_connection_has_error(connection)) {
            break;
        }
        xcb_disconnect(connection);
        connection = nullptr;
        usleep(50000);
    }
    if (!connection) {
        std::fprintf(stderr, "closer_test_window: no display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t utf8String = Atom(connection, "UTF8_STRING");
    const xcb_atom_t netWmName = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t netWmPid = Atom(connection, "_NET_WM_PID");
    const xcb_atom_t netClientList = Atom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t wmProtocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t wmDeleteWindow = Atom(connection, "WM_DELETE_WINDOW");

    xcb_window_t frame = XCB_WINDOW_NONE;
    if (framed) {
        frame = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, frame, root, 0, 0, 220, 140, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    const xcb_window_t window = xcb_generate_id(connection);
    // When framed, the window is a child of the frame and not of the root, so looking only at the
    // root's direct children would not reach it.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, framed ? frame : root, 10, 10, 200, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);

    if (netName) {
        SetText(connection, window, netWmName, utf8String, *caption);
    }
    if (wmName) {
        const std::optional<std::string> latin1 = Latin1(*caption);
        // The type must match the bytes written: a caption with « fits Latin-1 and goes out as
        // STRING, one with € does not and goes out unchanged as UTF8_STRING.
        SetText(connection, window, XCB_ATOM_WM_NAME, latin1 ? xcb_atom_t{XCB_ATOM_STRING} : utf8String,
                latin1 ? *latin1 : *caption);
    }
    if (withPid) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netWmPid, XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
    }
    // Written even with --no-pid. A pid means something only on its own host, and this property
    // names that host.
    SetText(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, machine);
    // Announces that the window accepts a close request as a client message, the one the loop
    // below answers with "DELETE".
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, wmProtocols, XCB_ATOM_ATOM, 32, 1,
                        &wmDeleteWindow);
    if (framed) {
        // Replaces the whole list with this one window, and the cleanup deletes the whole
        // property, so two framed helpers on one display would undo each other's entry.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, netClientList, XCB_ATOM_WINDOW, 32, 1,
                            &window);
    }
    if (mapped) {
        xcb_map_window(connection, window);
        if (framed) {
            xcb_map_window(connection, frame);
        }
    }
    // READY may be printed only once the server has the window and its properties, because the
    // test searches for it straight away.
    Sync(connection);
    std::printf("READY %u\n", window);
    // Output to a pipe is buffered in full, so without the flush the test would wait for a line
    // that never leaves this process.
    std::fflush(stdout);

    const char* report = nullptr;
    while (!report) {
        std::array<pollfd, 2> watched{
            {{xcb_get_file_descriptor(connection), POLLIN, 0}, {signalFd, POLLIN, 0}}};
        poll(watched.data(), watched.size(), -1);
        if (watched[1].revents & POLLIN) {
            signalfd_siginfo info{};
            if (read(signalFd, &info, sizeof info) == sizeof info) {
                report = "TERM";
            }
        }
        // One read from the socket can bring in several events, and poll() does not report those
        // already queued, so the queue is emptied on each pass.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit marks an event sent by another client, as a close request is, and has to
            // be masked off before comparing the type.
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // If the signal and the message arrive in the same pass, "TERM" is kept.
                if (message->type == wmProtocols && message->data.data32[0] == wmDeleteWindow && !report) {
                    report = "DELETE";
                }
            }
            std::free(event);
        }
        // A broken connection would make poll() return at once every time, so the loop must end
        // here.
        if (xcb_connection_has_error(connection)) {
            return 3;
        }
    }

    // Destroying the frame also destroys the window inside it.
    xcb_destroy_window(connection, framed ? frame : window);
    if (framed) {
        xcb_delete_property(connection, root, netClientList);
    }
    // The test searches for the caption as soon as it reads the report, so the server must have
    // removed the window before the line is printed.
    Sync(connection);
    std::printf("%s\n", report);
    std::fflush(stdout);
    xcb_disconnect(connection);
    return 0;
}
