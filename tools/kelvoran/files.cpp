/*
 * Decides where output files go: a target is checked before any work, and a hidden temporary file
 * or folder is made beside it. Each temporary name is registered with the interrupt cleanup as
 * soon as it exists. Later, moveIntoPlace renames it onto its target, or discardTemp removes it,
 * and either one unregisters it. The temporary name stays in the target's folder, so the final
 * rename replaces the target in one step.
 */
#include "tools/kelvoran/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/kelvoran/cleanup.h"

namespace kelvoran::tools {

namespace fs = std::filesystem;

namespace {
std::string systemReason() { return std::strerror(errno); }

// Hidden and marked as ours, so a stray one is easy to recognise.
std::string tempPattern(const std::string& target) {
    fs::path folder = folderOf(target);
    std::string name = fs::path(target).filename().string();
    // For "out/mix.wav" the pattern is "out/.mix.wav.kelvoran-XXXXXX", and mkstemp or mkdtemp
    // replaces the six X's.
    return (folder / name.insert(0, 1, '.').append(".kelvoran-XXXXXX")).string();
}

// What a new file gets: the mode of the file it replaces, else what the umask allows.
mode_t newFileMode(const std::string& target) {
    struct stat st;
    // Only an existing regular file lends its mode; 07777 keeps the permission and special bits.
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is put back straight away.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
}  // namespace

std::string folderOf(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Any error, including a missing file, counts as not the same.
    return fs::equivalent(a, b, ec) && !ec;
}

std::string checkTarget(const std::string& path) {
    if (path.empty()) return "an output file name is empty";
    std::error_code ec;
    if (path.back() == '/' || fs::is_directory(path, ec))
        return path + " is a folder: give a file name";
    if (fs::exists(path, ec) && access(path.c_str(), W_OK) != 0)
        return "cannot write " + path + ": " + systemReason();
    struct stat st;
    std::string folder = folderOf(path);
    if (stat(folder.c_str(), &st) != 0) return "cannot write in " + folder + ": " + systemReason();
    if (!S_ISDIR(st.st_mode)) return "cannot write in " + folder + ": it is not a folder";
    // Creating an entry in the folder needs both write and search permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write in " + folder + ": " + systemReason();
    return "";
}

std::string createTempFileBeside(const std::string& target, std::string& temp, int& fd) {
    std::string pattern = tempPattern(target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // mkstemp creates the file and opens it, so no other process can take the same name.
    fd = mkstemp(name.data());
    if (fd < 0) return "cannot write in " + folderOf(target) + ": " + systemReason();
    temp = name.data();
    removeOnInterrupt(temp);
    fchmod(fd, newFileMode(target));
    return "";
}

std::string createTempFolderBeside(const std::string& target, std::string& temp) {
    std::string pattern = tempPattern(target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) return "cannot write in " + folderOf(target) + ": " + systemReason();
    temp = name.data();
    removeOnInterrupt(temp);
    return "";
}

std::string moveIntoPlace(const std::string& temp, const std::string& target) {
    // If the rename fails, the temporary file is removed and the system's reason is kept for the
    // message.
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::string reason = systemReason();
        discardTemp(temp);
        return "cannot write " + target + ": " + reason;
    }
    forgetOnInterrupt(temp);
    return "";
}

void discardTemp(const std::string& temp) {
    // unlink fails on a folder, so rmdir is tried, and it succeeds only on an empty one.
    if (unlink(temp.c_str()) != 0) rmdir(temp.c_str());
    forgetOnInterrupt(temp);
}

}  // namespace kelvoran::tools
