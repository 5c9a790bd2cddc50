#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "Model/ClipItem.h"

// The process-wide map from a site's host (an item's source domain) to its icon file, relative to the
// library root. Main thread only; never pruned.
class ClipStore;

namespace FaviconIndex {

std::map<QString, QString>& pathsByHost();

// Merges the library's site-icon records (at launch); a loaded path replaces one known for the host.
void load(ClipStore& store);
void merge(const std::map<QString, QString>& records);
// Adds the icons items carry ("faviconPath"); the first path known for a host stays.
void learn(const std::vector<ClipItem>& items);
// The icon of an item's site; none for a missing or empty domain.
std::optional<QString> path(const ClipItem& item);

} // namespace FaviconIndex
