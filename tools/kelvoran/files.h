// Where output files go: checks made before any work starts, and the temporary names
// beside each target that are renamed into place only once the file is complete.
#pragma once
#include <string>

namespace kelvoran::tools {

// The folder a file named `path` goes into ("." for a bare name).
std::string folderOf(const std::string& path);

// True when both names lead to the same existing file (links included).
bool sameFile(const std::string& a, const std::string& b);

// Why nothing can be written under `path` (a folder, a read-only file), or "".
std::string checkTarget(const std::string& path);

// A new hidden file beside `target`, open for writing with the mode the target will have;
// removed if the run is interrupted. Returns an error text (with the system's reason) or "".
std::string createTempFileBeside(const std::string& target, std::string& temp, int& fd);

// A new hidden folder beside `target`, for a set of files; removed if the run is interrupted.
std::string createTempFolderBeside(const std::string& target, std::string& temp);

// Renames a complete temporary file onto its target; an error text or "".
std::string moveIntoPlace(const std::string& temp, const std::string& target);

// Removes a temporary file or (empty) folder that will not be used.
void discardTemp(const std::string& temp);

}  // namespace kelvoran::tools
