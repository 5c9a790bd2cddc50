#pragma once

#include <memory>

#include "App/PlatformServices.h"
#include "Panel/PanelModel.h"
#include "Panel/PasterPanelActions.h"
#include "Paste/ItemActions.h"
#include "Paste/Paster.h"

class ClipStore;

namespace SelfTest {

// A panel model over the store with a paster that is only constructed: nothing reaches the clipboard or
// the keyboard unless a paste is asked for.
struct PanelUnderTest {
    std::shared_ptr<Paster> paster;
    std::unique_ptr<PanelModel> model;

    explicit PanelUnderTest(const std::shared_ptr<ClipStore>& store)
        : paster(std::make_shared<Paster>(ItemActions(store, PlatformServices::opener()), [] { return PlatformServices::pasterServices(); }))
        , model(std::make_unique<PanelModel>(store, std::make_shared<PasterPanelActions>(paster)))
    {
    }
};

} // namespace SelfTest
