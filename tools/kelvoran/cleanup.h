// Files and folders a run creates on its way to the names asked for. If the run is
// interrupted (Ctrl-C, SIGTERM, SIGHUP) they are removed before the process ends, so no
// partial file is left behind.
#pragma once
#include <string>

namespace kelvoran::tools {

// Removed on an interrupt, the latest first (files before the folder holding them).
// False when too many are registered at once.
bool removeOnInterrupt(const std::string& path);
// The path is renamed or removed: an interrupt leaves it alone again.
void forgetOnInterrupt(const std::string& path);

}  // namespace kelvoran::tools
