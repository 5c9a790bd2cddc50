#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>

#include "Model/Shortcut.h"
#include "Platform/HotKeys.h"

// Desktop-wide hot keys that run a function on the main thread when pressed. Main thread only.
class HotKeyCenter final : public QObject {
    Q_OBJECT

public:
    // "TVRX", the namespace of every registration's id.
    static constexpr std::uint32_t signature = 0x54565258;

    explicit HotKeyCenter(std::unique_ptr<HotKeys> hotKeys);
    ~HotKeyCenter() override;

    // True when the combination is grabbed; false (and a log line) when it is taken or cannot be had.
    // Each call uses up an id, also when it fails.
    bool registerShortcut(const Shortcut& shortcut, std::function<void()> handler);
    void unregisterAll();

    std::uint32_t nextID() const { return nextID_; }
    // How shortcuts reach Tavrix here, and what the desktop made of the last one it was asked to bind.
    HotKeyBinding binding() const { return hotKeys_->binding(); }

Q_SIGNALS:
    // The binding changed: the desktop answered, or turned out to offer no way to bind a shortcut.
    void bindingChanged();

private:
    void installEventHandlerIfNeeded();
    void pressed(HotKeyID id);

    std::unique_ptr<HotKeys> hotKeys_;
    std::map<std::uint32_t, std::function<void()>> handlers_;
    std::map<std::uint32_t, HotKeyID> registered_;
    std::uint32_t nextID_ = 1;
};
