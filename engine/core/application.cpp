/*
 * Holds the application-wide settings in one shared state object, and finds and reads files for
 * the rest of the engine. The setters and getters all go through S() without a lock, so use from
 * several threads needs ordering by the callers. Quitting is only recorded here, for a loop to
 * poll. ReadDataFile builds on ReadWholeFile and adds the size limit.
 */
#include "engine/core/application.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace engine::Application {
namespace {
struct State {
    bool quit = false;
    int exitCode = 0;
    int targetFrameRate = 60;
    std::string dataPath = ".";
    std::string assetsPath = "assets";
    std::string productName = "Windshot";
    std::string identifier = "games.windshot";
    std::string version = WINDSHOT_VERSION;
    std::vector<std::string> roots;
};
// Built on first use, so static initialisers in other files can call these functions at any time.
State& S() {
    static State s;
    return s;
}
}  // namespace

// Returns to the caller as usual. The last call decides the code: Quit(2) followed by Quit(0)
// leaves 0.
void Quit(int code) {
    S().quit = true;
    S().exitCode = code;
}
bool isQuitRequested() {
    return S().quit;
}
int exitCode() {
    return S().exitCode;
}
void ResetQuit() {
    S().quit = false;
    S().exitCode = 0;
}
int targetFrameRate() {
    return S().targetFrameRate;
}
void SetTargetFrameRate(int fps) {
    S().targetFrameRate = fps;
}
const std::string& dataPath() {
    return S().dataPath;
}
void SetDataPath(std::string path) {
    S().dataPath = std::move(path);
}
const std::string& assetsPath() {
    return S().assetsPath;
}
void SetAssetsPath(std::string path) {
    S().assetsPath = std::move(path);
}
void AddAssetRoot(std::string path) {
    S().roots.push_back(std::move(path));
}
void ClearAssetRoots() {
    S().roots.clear();
}

// The first folder that has the file wins, so a file under assetsPath hides one with the same
// relative path in an added root.
std::string ResolveAsset(const std::string& relative) {
    namespace fs = std::filesystem;
    // With an error code, a folder that cannot be examined counts as a miss instead of throwing.
    std::error_code ec;
    if (fs::path(relative).is_absolute())
        return fs::exists(relative, ec) ? relative : std::string();
    if (fs::path p = fs::path(S().assetsPath) / relative; fs::exists(p, ec)) return p.string();
    for (const std::string& root : S().roots)
        if (fs::path p = fs::path(root) / relative; fs::exists(p, ec)) return p.string();
    return {};
}

const std::string& productName() {
    return S().productName;
}
const std::string& identifier() {
    return S().identifier;
}
const std::string& version() {
    return S().version;
}
void SetIdentity(std::string productName, std::string identifier) {
    S().productName = std::move(productName);
    S().identifier = std::move(identifier);
}

bool IsAssetPath(std::string_view path) {
    // The length 3 is given explicitly because the literal contains a NUL, which would otherwise
    // end the set early.
    if (path.empty() || path.front() == '/' ||
        path.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos)
        return false;
    // The bound is inclusive so that a trailing slash is caught: for "a/" start becomes 2, equal
    // to the size, and the empty last part is refused. For "ab" start becomes 3 and the loop ends.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Binary mode keeps line endings as stored. `text` is untouched when opening fails.
bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// The limit itself is allowed: 4194304 bytes pass, 4194305 give a message.
std::string DataFileSizeError(const std::string& path, std::size_t size) {
    if (size <= kMaxDataFileBytes) return {};
    return path + " is " + std::to_string(size) + " bytes, over the limit of " +
           std::to_string(kMaxDataFileBytes) + " bytes (4 MiB) for scene and data files";
}

bool ReadDataFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    // Checked before reading: the limit is there so a huge file costs nothing.
    if (std::uintmax_t size = std::filesystem::file_size(path, ec); !ec) {
        // `error` doubles as the result of the check, so it is also emptied when the size fits. If
        // the size cannot be told, this step is skipped and the check after reading decides.
        error = DataFileSizeError(path, static_cast<std::size_t>(size));
        if (!error.empty()) return false;
    }
    if (!ReadWholeFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    // A file that grew while it was read (or a pipe) is held to the same limit.
    error = DataFileSizeError(path, text.size());
    if (!error.empty()) {
        // Oversized text is dropped so that a failed call hands back no content.
        text.clear();
        return false;
    }
    return true;
}

}  // namespace engine::Application
