// Another program copying on a steady beat, for bench/copy-stream: one X client that takes the
// CLIPBOARD selection COUNT times, INTERVAL milliseconds apart, each time with the text "PREFIX I", and
// answers every request for it in between (TARGETS and UTF8_STRING). One process with one connection,
// so the copies reach the server in their order and on time, as no run of separate xclip processes does
// on a loaded machine. It keeps answering for two seconds after the last copy, then ends. With
// COPIER_TIMES set, it prints for each copy how long after taking the clipboard the first request for it
// came (milliseconds, "none" when none came).
//
//   clipboard_copier COUNT INTERVAL PREFIX
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>

#include "Support/SelectionNotify.h"

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

struct Atoms {
    xcb_atom_t clipboard, targets, utf8;
};

void answer(xcb_connection_t* c, const Atoms& atoms, const xcb_selection_request_event_t* request, const std::string& text)
{
    const xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
    bool answered = true;
    if (request->target == atoms.targets) {
        const xcb_atom_t list[] = {atoms.targets, atoms.utf8};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, 2, list);
    } else if (request->target == atoms.utf8) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, atoms.utf8, 8,
            static_cast<uint32_t>(text.size()), text.data());
    } else {
        answered = false;
    }
    sendSelectionNotify(c, request, answered ? property : xcb_atom_t(XCB_ATOM_NONE));
}

// Answers requests until `until`; `firstRequest` becomes the time of the first one, when none came before.
void serve(xcb_connection_t* c, const Atoms& atoms, const std::string& text, Clock::time_point until,
    Clock::time_point* firstRequest = nullptr)
{
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & ~0x80) == XCB_SELECTION_REQUEST) {
                if (firstRequest && *firstRequest == Clock::time_point())
                    *firstRequest = Clock::now();
                answer(c, atoms, reinterpret_cast<xcb_selection_request_event_t*>(event), text);
            }
            std::free(event);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(c))
            return;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: clipboard_copier COUNT INTERVAL PREFIX\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const auto interval = std::chrono::milliseconds(std::atoi(argv[2]));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "clipboard_copier: no display\n");
        return 1;
    }
    const Atoms atoms{atom(c, "CLIPBOARD"), atom(c, "TARGETS"), atom(c, "UTF8_STRING")};
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    const bool times = std::getenv("COPIER_TIMES") != nullptr;
    auto due = Clock::now();
    std::string text;
    for (int i = 0; i < count; ++i) {
        text = std::string(argv[3]) + " " + std::to_string(i);
        xcb_set_selection_owner(c, window, atoms.clipboard, XCB_CURRENT_TIME);
        xcb_flush(c);
        const Clock::time_point taken = Clock::now();
        Clock::time_point firstRequest;
        due += interval;
        serve(c, atoms, text, due, &firstRequest);
        if (times && firstRequest != Clock::time_point())
            std::printf("copy %d: first request %.2f ms\n", i, std::chrono::duration<double, std::milli>(firstRequest - taken).count());
        else if (times)
            std::printf("copy %d: first request none\n", i);
        std::fflush(stdout);
    }
    serve(c, atoms, text, Clock::now() + std::chrono::seconds(2));
    xcb_disconnect(c);
    return 0;
}
