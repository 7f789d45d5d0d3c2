#include "closer/XcbWindows.h"

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

using Lib_Trelvin_Kill::WindowId;

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Longest property read, in 32-bit units: far beyond any caption, host name or window list.
constexpr uint32_t LongueurMaxPropriete = 1u << 16;

// A property as the server holds it; absent, or unreadable because the window went away, is nothing.
struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    uint8_t format = 0;
    std::string bytes;
};

std::optional<Property> TakeProperty(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    Property property;
    property.type = reply->type;
    property.format = reply->format;
    const int length = xcb_get_property_value_length(reply.get());
    if (length > 0) {
        property.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                              static_cast<size_t>(length));
    }
    return property;
}

xcb_get_property_cookie_t AskProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom)
{
    return xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, LongueurMaxPropriete);
}

std::vector<uint32_t> Cardinals(const Property& property)
{
    std::vector<uint32_t> values;
    if (property.format != 32) {
        return values;
    }
    values.resize(property.bytes.size() / sizeof(uint32_t));
    // An empty list (a window manager with no client yet) leaves values.data() null, which
    // memcpy must never be given, even for zero bytes.
    if (!values.empty()) {
        std::memcpy(values.data(), property.bytes.data(), values.size() * sizeof(uint32_t));
    }
    return values;
}

std::string Latin1VersUtf8(const std::string& latin1)
{
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::string ThisHostName()
{
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

}  // namespace

std::unique_ptr<XcbWindows> XcbWindows::Open(std::string& error)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        const char* display = std::getenv("DISPLAY");
        error = display && *display ? "impossible d'ouvrir l'affichage X11 \"" + std::string(display) + "\""
                                    : std::string("aucun affichage X11 (DISPLAY n'est pas défini)");
        return nullptr;
    }
    return std::unique_ptr<XcbWindows>(new XcbWindows(connection));
}

XcbWindows::XcbWindows(xcb_connection_t* connection) : connection_(connection)
{
    const std::array<std::pair<const char*, xcb_atom_t*>, 6> atoms{{
        {"_NET_WM_NAME", &netWmName_},
        {"UTF8_STRING", &utf8String_},
        {"_NET_WM_PID", &netWmPid_},
        {"_NET_CLIENT_LIST", &netClientList_},
        {"WM_PROTOCOLS", &wmProtocols_},
        {"WM_DELETE_WINDOW", &wmDeleteWindow_},
    }};
    std::array<xcb_intern_atom_cookie_t, atoms.size()> cookies{};
    for (size_t i = 0; i < atoms.size(); ++i) {
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(atoms[i].first)),
                                     atoms[i].first);
    }
    for (size_t i = 0; i < atoms.size(); ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
        *atoms[i].second = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
}

XcbWindows::~XcbWindows()
{
    xcb_disconnect(connection_);
}

std::vector<WindowId> XcbWindows::TopLevelWindows()
{
    std::vector<WindowId> windows;
    const auto add = [&windows](xcb_window_t window) {
        if (window != XCB_WINDOW_NONE && std::find(windows.begin(), windows.end(), window) == windows.end()) {
            windows.push_back(window);
        }
    };
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screen.rem;
         xcb_screen_next(&screen)) {
        const xcb_window_t root = screen.data->root;
        const xcb_get_property_cookie_t clientList = AskProperty(connection_, root, netClientList_);
        const xcb_query_tree_cookie_t tree = xcb_query_tree(connection_, root);

        if (const std::optional<Property> list = TakeProperty(connection_, clientList)) {
            for (const uint32_t window : Cardinals(*list)) {
                add(window);
            }
        }
        Reply<xcb_query_tree_reply_t> children(xcb_query_tree_reply(connection_, tree, nullptr));
        if (children) {
            const xcb_window_t* child = xcb_query_tree_children(children.get());
            const int count = xcb_query_tree_children_length(children.get());
            for (int i = 0; i < count; ++i) {
                add(child[i]);
            }
        }
    }
    return windows;
}

XcbWindows::CaptionRequests XcbWindows::AskCaptions(WindowId window)
{
    return {AskProperty(connection_, window, netWmName_), AskProperty(connection_, window, XCB_ATOM_WM_NAME)};
}

std::vector<std::string> XcbWindows::TakeCaptions(const CaptionRequests& requests)
{
    std::vector<std::string> captions;
    if (const std::optional<Property> name = TakeProperty(connection_, requests.netName);
        name && name->format == 8) {
        captions.push_back(name->bytes);
    }
    if (const std::optional<Property> name = TakeProperty(connection_, requests.wmName);
        name && name->format == 8) {
        // WM_NAME of type STRING is Latin-1; UTF8_STRING, or the ASCII that most other encodings
        // share, compares as it is.
        captions.push_back(name->type == XCB_ATOM_STRING ? Latin1VersUtf8(name->bytes) : name->bytes);
    }
    return captions;
}

std::vector<std::string> XcbWindows::Captions(WindowId window)
{
    return TakeCaptions(AskCaptions(window));
}

std::optional<WindowId> XcbWindows::FindWindowA(const std::string& caption)
{
    // Every window's captions are asked for before the first reply is read: the search waits on
    // the server a few times, as the replies come in batches, however many windows the display
    // holds. One wait per window would make a display shared with busy programs, on a loaded
    // machine, cost seconds per search.
    const std::vector<WindowId> windows = TopLevelWindows();
    std::vector<CaptionRequests> requests;
    requests.reserve(windows.size());
    for (const WindowId window : windows) {
        requests.push_back(AskCaptions(window));
    }
    std::optional<WindowId> found;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (found) {
            xcb_discard_reply(connection_, requests[i].netName.sequence);
            xcb_discard_reply(connection_, requests[i].wmName.sequence);
            continue;
        }
        const std::vector<std::string> captions = TakeCaptions(requests[i]);
        if (std::find(captions.begin(), captions.end(), caption) != captions.end()) {
            found = windows[i];
        }
    }
    DropPendingEvents();
    return found;
}

std::optional<int> XcbWindows::ProcessId(WindowId window)
{
    const std::optional<Property> property =
        TakeProperty(connection_, AskProperty(connection_, window, netWmPid_));
    if (!property) {
        return std::nullopt;
    }
    const std::vector<uint32_t> values = Cardinals(*property);
    // 0 and 1 would reach our own process group or init, and a value past INT_MAX would be a
    // negative pid, which kill() takes for a whole group: none of them names one program.
    if (values.empty() || values.front() <= 1 || values.front() > static_cast<uint32_t>(INT_MAX)) {
        return std::nullopt;
    }
    return static_cast<int>(values.front());
}

bool XcbWindows::RunsOnThisHost(WindowId window)
{
    const std::optional<Property> machine =
        TakeProperty(connection_, AskProperty(connection_, window, XCB_ATOM_WM_CLIENT_MACHINE));
    if (!machine || machine->format != 8 || machine->bytes.empty()) {
        return false;
    }
    return machine->bytes == ThisHostName();
}

void XcbWindows::PostMessageA(WindowId window)
{
    // SIGTERM is the quit message of a Unix program: it ends without the questions of its close box.
    // A pid only means something on the host that wrote it; where it cannot be used, or the signal
    // cannot be sent, the window still gets the standard close request.
    const std::optional<int> pid = ProcessId(window);
    const bool sent = pid && RunsOnThisHost(window) && kill(*pid, SIGTERM) == 0;
    if (!sent) {
        SendDeleteRequest(window);
    }
    DropPendingEvents();
}

void XcbWindows::SendDeleteRequest(WindowId window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = wmProtocols_;
    event.data.data32[0] = wmDeleteWindow_;
    event.data.data32[1] = XCB_CURRENT_TIME;
    std::array<char, 32> buffer{};
    static_assert(sizeof(event) == buffer.size());
    std::memcpy(buffer.data(), &event, sizeof(event));
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, buffer.data());
    xcb_flush(connection_);
}

void XcbWindows::DropPendingEvents()
{
    // The closer selects no events; what arrives are errors of requests whose outcome it ignores.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        std::free(event);
    }
}
