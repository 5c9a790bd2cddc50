#pragma once

#include "Store/LibraryPaths.h"

// A threadsafe death test's child runs the test body afresh, with temporary folders of its own. The
// parent hands its library folder on through the environment variable `variable`, which the child
// takes as `paths`. Answers whether this is the child; the parent unsets the variable once done.
bool shareLibraryWithDeathTestChild(LibraryPaths& paths, const char* variable);
