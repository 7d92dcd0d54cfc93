#include "app/asset_folders.h"

#include <filesystem>

#include "engine/core/application.h"

namespace windshot {
namespace fs = std::filesystem;

namespace {

// The folder to use when none is requested, and whether it holds the generated sounds too
// (an installed game or the browser's packed files do; a build run in place keeps them in
// the build tree).
std::string DefaultFolder(bool& withSounds) {
    withSounds = false;
#ifdef __EMSCRIPTEN__
    withSounds = true;
    return "/assets";  // packed into the page's data file
#else
    std::error_code ec;
    fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return WINDSHOT_SOURCE_ASSETS;
    if (fs::is_directory(bin / "assets", ec)) return (bin / "assets").string();
    // <prefix>/games/windshot reads <prefix>/share/games/windshot, wherever the package was
    // unpacked.
    fs::path shared = bin.parent_path() / "share" / "games" / "windshot";
    if (bin.filename() == "games" && fs::is_directory(shared / "scenes", ec)) {
        withSounds = true;
        return shared.string();
    }
    return WINDSHOT_SOURCE_ASSETS;
#endif
}

}  // namespace

bool UseAssetFolders(const std::string& requested, std::string& error) {
    bool withSounds = false;
    std::string folder = requested.empty() ? DefaultFolder(withSounds) : requested;
    std::error_code ec;
    fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status)) {
        error = "the asset folder " + folder + " does not exist";
        return false;
    }
    if (!fs::is_directory(status)) {
        error = "the asset folder " + folder + " is not a folder";
        return false;
    }
    if (fs::is_empty(folder, ec) || ec) {
        error =
            "the asset folder " + folder + (ec ? " cannot be read: " + ec.message() : " is empty");
        return false;
    }
    engine::Application::SetAssetsPath(folder);
    engine::Application::ClearAssetRoots();
    if (!withSounds) engine::Application::AddAssetRoot(WINDSHOT_GENERATED_DIR);
    return true;
}

}  // namespace windshot
