#pragma once

#include <QString>

// The application associations of the self-checks: a browser and two text editors of their own, made the
// defaults for https addresses and plain text, in data and config folders under a scratch folder. A
// machine with no desktop (and so no default browser or editor) runs the "Open in" checks the same as
// any other, and the user's own associations are neither read nor changed.
namespace ScratchApplications {

// Writes the desktop entries and the defaults under `folder` and points this process's XDG data and config
// folders there. Must run before the first lookup of an application: the desktop's library reads these
// folders once. They go when `folder` is removed. Answers false when a file could not be written.
bool install(const QString& folder);

} // namespace ScratchApplications
