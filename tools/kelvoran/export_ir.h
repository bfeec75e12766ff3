// The impulse-response export of the tool: the plug-in's own exporter on its own engine.
#pragma once
#include <string>
#include <vector>

#include "tools/kelvoran/host.h"

namespace kelvoran::tools {

struct ExportSettings {
    int format = 1;  // 0 16-bit WAV, 1 float WAV, 2 raw float (the exporter's numbers)
    int rate = 44100;
    bool monoFiles = false;
    bool normalise = true;
};

bool parseExportFormat(const std::string& text, ExportSettings& s);

// Why `path` cannot name an export with these settings (a folder, no name before the
// extension, an extension the format does not write), or "".
std::string checkExportName(const std::string& path, const ExportSettings& s);

// Runs the export into a hidden folder beside `path` and renames the files into place once
// all are written; lists the files. An error text or "".
std::string exportImpulse(PluginHost& host, const ExportSettings& s, const std::string& path,
                          std::vector<std::string>& written);

}  // namespace kelvoran::tools
