/*
 * Turns hot keys into passive X key grabs on the root window and the resulting key events into
 * reportPress() calls. grab() translates the key and modifiers, grabs the combination once per
 * lock state and records the registration; ungrab() drops the record and releases the X grabs when
 * no other registration shares them. The event filter compares presses with those records. down_
 * and the last release time, kept by the press and release handlers, separate a new press from a
 * repeat.
 */
#include "Platform/X11/X11HotKeys.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "Platform/KeyCodes.h"
#include "Platform/X11/XcbReply.h"

namespace {

// Caps Lock and Mod2 are left out, so Ctrl pressed with Caps Lock on is compared as Ctrl alone.
constexpr std::uint16_t relevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr xcb_keysym_t numLockKeysym = 0xff7f;
// X keycodes are the kernel's input-event codes plus 8.
constexpr int evdevOffset = 8;

// The modifier bit that Num Lock sets (Mod2 on nearly every keymap).
std::uint16_t numLockMask(xcb_connection_t* connection)
{
    std::uint16_t mask = 0;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    const XcbReply<xcb_keycode_t> numLockCodes(
        symbols ? xcb_key_symbols_get_keycode(symbols, numLockKeysym) : nullptr);
    const XcbReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (reply && numLockCodes) {
        const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        // The map holds eight rows of perModifier keycodes, one row per modifier bit. If Num
        // Lock's keycode is found in row 4, the mask is 1 << 4 = 16, which is Mod2.
        for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
            for (int k = 0; k < perModifier && !mask; ++k) {
                const xcb_keycode_t code = map[modifier * perModifier + k];
                // Unused slots in a row hold keycode 0 and are skipped; the Num Lock list ends
                // with XCB_NO_SYMBOL.
                for (const xcb_keycode_t* n = numLockCodes.get(); code && *n != XCB_NO_SYMBOL; ++n) {
                    if (*n == code) {
                        mask = static_cast<std::uint16_t>(1u << modifier);
                        break;
                    }
                }
            }
        }
    }
    if (symbols)
        xcb_key_symbols_free(symbols);
    // Mod2 also serves when the lookup fails or no modifier row contains Num Lock.
    return mask ? mask : static_cast<std::uint16_t>(XCB_MOD_MASK_2);
}

} // namespace

std::unique_ptr<X11HotKeys> X11HotKeys::create()
{
    auto* app = qGuiApp;
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return nullptr;
    return std::unique_ptr<X11HotKeys>(new X11HotKeys(connection, screen->root));
}

X11HotKeys::X11HotKeys(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection)
    , root_(root)
{
    qGuiApp->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    // Each ungrab() erases one record with the given id, so the loop ends even if ids repeat.
    while (!grabs_.empty())
        ungrab(grabs_.back().id);
}

std::uint16_t X11HotKeys::modifierMask(ModifierKeys modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & ModifierKey::Super)
        mask |= XCB_MOD_MASK_4;
    if (modifiers & ModifierKey::Ctrl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & ModifierKey::Alt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & ModifierKey::Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

std::optional<std::uint8_t> X11HotKeys::keycode(std::uint16_t keyCode)
{
    const auto evdev = KeyCodes::evdevCode(keyCode);
    // X keycodes fit in eight bits. Code 30 becomes 38 and 247 becomes 255; anything higher cannot
    // be grabbed.
    if (!evdev || *evdev + evdevOffset > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*evdev + evdevOffset);
}

std::vector<std::uint16_t> X11HotKeys::lockVariants() const
{
    const std::uint16_t numLock = numLockMask(connection_);
    // X matches a grab's modifiers exactly, so every lock state needs its own grab. With Num Lock
    // on Mod2 the variants are 0, 2, 16 and 18.
    return {0, XCB_MOD_MASK_LOCK, numLock, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
}

bool X11HotKeys::grab(HotKeyID id, std::uint16_t keyCode, ModifierKeys modifierKeys, int* status)
{
    const auto code = keycode(keyCode);
    if (!code) {
        // -1 means the key has no X keycode; the failure further down reports the X error code
        // instead.
        if (status)
            *status = -1;
        return false;
    }
    const std::uint16_t modifiers = modifierMask(modifierKeys);
    std::vector<std::uint16_t> taken;
    for (const std::uint16_t lock : lockVariants()) {
        // The checked request lets xcb_request_check() wait for this grab's own result. The
        // asynchronous modes keep keyboard and pointer events flowing while the grab is active.
        const auto cookie = xcb_grab_key_checked(connection_, 0, root_, modifiers | lock, *code,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Another client's grab of the same combination answers BadAccess.
        if (const XcbReply<xcb_generic_error_t> error{xcb_request_check(connection_, cookie)}) {
            if (status)
                *status = error->error_code;
            // Undoes the lock variants already grabbed, so a failure leaves no partial grab
            // behind. If an earlier registration has the same combination, those grabs belong to
            // it too and must stay.
            if (!combinationStillGrabbed(*code, modifiers)) {
                for (const std::uint16_t held : taken)
                    xcb_ungrab_key(connection_, *code, root_, modifiers | held);
                xcb_flush(connection_);
            }
            return false;
        }
        taken.push_back(lock);
    }
    // Recorded only after all lock variants succeeded, so a record stands for a complete set of
    // grabs.
    grabs_.push_back({id, *code, modifiers});
    return true;
}

bool X11HotKeys::combinationStillGrabbed(std::uint8_t keycode, std::uint16_t modifiers) const
{
    return std::any_of(grabs_.begin(), grabs_.end(),
                       [&](const Grab& g) { return g.keycode == keycode && g.modifiers == modifiers; });
}

void X11HotKeys::ungrabCombination(std::uint8_t keycode, std::uint16_t modifiers)
{
    for (const std::uint16_t lock : lockVariants())
        xcb_ungrab_key(connection_, keycode, root_, modifiers | lock);
    xcb_flush(connection_);
    // Forgets the held key: a leftover entry would make the first press after a new grab look like
    // a repeat.
    down_.erase(keycode);
}

void X11HotKeys::ungrab(HotKeyID id)
{
    const auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.id == id; });
    if (it == grabs_.end())
        return;
    // Copied because erasing invalidates the iterator, and the combination is still needed. The
    // record must go before the check below, or it would count as a remaining holder of itself.
    const Grab removed = *it;
    grabs_.erase(it);
    // The same combination registered twice is one X grab; it stays while any registration holds it.
    if (!combinationStillGrabbed(removed.keycode, removed.modifiers))
        ungrabCombination(removed.keycode, removed.modifiers);
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || grabs_.empty())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Drops the bit that marks events sent by another client.
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS: {
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        // A press that matches a grab is consumed here and goes no further; releases are noted but
        // still passed on.
        return handlePress(press->detail, press->state, press->time);
    }
    case XCB_KEY_RELEASE: {
        const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
        handleRelease(release->detail, release->time);
        return false;
    }
    default:
        return false;
    }
}

bool X11HotKeys::handlePress(std::uint8_t keycode, std::uint16_t state, std::uint32_t time)
{
    const std::uint16_t modifiers = state & relevantModifiers;
    std::vector<HotKeyID> matches;
    for (const Grab& g : grabs_) {
        if (g.keycode == keycode && g.modifiers == modifiers)
            matches.push_back(g.id);
    }
    if (matches.empty())
        return false;
    // Holding a key repeats its press: with detectable auto-repeat as presses while the key is down,
    // otherwise as a release and a press with the same time stamp.
    const bool repeat = down_.count(keycode) || (keycode == lastReleasedKey_ && time == lastReleaseTime_);
    // Also done for a repeat. In a release and press pair with equal times the release has just
    // removed the key, and it must be back in the set for the next release to be noted. For
    // example, a release and press both at 1500 are a repeat, while a press at 1501 after that
    // release is new.
    down_.insert(keycode);
    if (!repeat) {
        // Reports every registration of the combination. The ids were collected first, so a
        // handler that changes grabs_ does not disturb this loop.
        for (const HotKeyID& id : matches)
            reportPress(id);
    }
    return true;
}

void X11HotKeys::handleRelease(std::uint8_t keycode, std::uint32_t time)
{
    // Releases of keys that are not held hot keys are ignored, so they cannot overwrite the
    // release that the repeat test compares with.
    if (!down_.erase(keycode))
        return;
    lastReleasedKey_ = keycode;
    lastReleaseTime_ = time;
}
