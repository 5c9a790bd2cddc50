/*
 * Grabs key combinations through the platform's `HotKeys` and runs the function stored for each. A
 * press arrives with its id, is put on the main queue and is looked up there. The two maps are
 * filled and cleared together.
 */
#include "Capture/HotKeyCenter.h"

#include "Util/Log.h"
#include "Util/MainQueue.h"

HotKeyCenter::HotKeyCenter(std::unique_ptr<HotKeys> hotKeys)
    : hotKeys_(std::move(hotKeys))
{
    hotKeys_->setBindingHandler([this] { Q_EMIT bindingChanged(); });
}

HotKeyCenter::~HotKeyCenter()
{
    // The handler captures this object, so it is detached before teardown goes on.
    hotKeys_->setBindingHandler({});
    unregisterAll();
}

void HotKeyCenter::installEventHandlerIfNeeded()
{
    if (hotKeys_->hasPressHandler())
        return;
    hotKeys_->setPressHandler([this](HotKeyID id) { pressed(id); });
}

bool HotKeyCenter::registerShortcut(const Shortcut& shortcut, std::function<void()> handler)
{
    Q_ASSERT(MainQueue::isCurrent());
    installEventHandlerIfNeeded();
    // Ids are never reused, so a press still queued from an old registration cannot run a newer
    // one's function.
    const HotKeyID id{signature, nextID_++};
    int status = 0;
    if (!hotKeys_->grab(id, shortcut.keyCode, shortcut.modifierKeys(), &status)) {
        Log::error(Log::ui(), "could not register shortcut (status %d)", status);
        return false;
    }
    handlers_[id.id] = std::move(handler);
    registered_[id.id] = id;
    return true;
}

void HotKeyCenter::unregisterAll()
{
    Q_ASSERT(MainQueue::isCurrent());
    for (const auto& [number, id] : registered_)
        hotKeys_->ungrab(id);
    registered_.clear();
    handlers_.clear();
}

void HotKeyCenter::pressed(HotKeyID id)
{
    Q_ASSERT(MainQueue::isCurrent());
    // Runs after the key event has been dispatched; an id unregistered meanwhile runs nothing.
    MainQueue::async(this, [this, number = id.id] {
        const auto it = handlers_.find(number);
        if (it == handlers_.end())
            return;
        // Copied because the function may call `unregisterAll`, which would destroy the stored one
        // while it runs.
        const auto handler = it->second;
        handler();
    });
}
