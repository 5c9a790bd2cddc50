#pragma once

#include <functional>

class QWidget;

// The keys every window of Tavrix answers while it is in front: Ctrl+, opens the settings and
// Ctrl+Q quits. There is no menu bar to carry them.
namespace WindowKeys {

void install(QWidget& window, std::function<void()> openSettings);

} // namespace WindowKeys
