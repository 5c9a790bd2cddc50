#pragma once

#include <QString>
#include <optional>

#include "Model/ClipItem.h"

// The width-to-height ratio of a link's banner picture, as enrichment stored it in "imageAspect". Both
// the list's row heights and the drawn banner read it here, so they always agree.
struct LinkImageAspect {
    static constexpr double defaultAspect = 1.91;

    // A positive finite number written plainly ("1.91", "2", ".5", "1e2"); anything else is absent.
    static std::optional<double> parse(const std::optional<QString>& text);
    // The item's "imageAspect", or 1.91.
    static double of(const ClipItem& item);
};
