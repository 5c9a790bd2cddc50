#pragma once

#include <memory>
#include <string>

class ClipStore;

// The real panel on an X server (Xvfb with openbox): a summon by show() and by the desktop-wide
// shortcut to the first frame on the server, and one keystroke to the repainted list. `size` names the
// library in the benchmarks' names (its item count).
void registerPanelOnServer(std::shared_ptr<ClipStore> store, const std::string& size);
