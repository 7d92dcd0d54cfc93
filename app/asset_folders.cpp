#include "app/asset_folders.h"

#include <filesystem>

#include "engine/core/application.h"

namespace windshot {
namespace fs = std::filesystem;

bool UseAssetFolders(const std::string& requested, std::string& error) {
    std::string folder = requested;
    std::error_code ec;
    if (folder.empty()) {
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        folder = !ec && fs::is_directory(exe.parent_path() / "assets", ec)
                     ? (exe.parent_path() / "assets").string()
                     : std::string(WINDSHOT_SOURCE_ASSETS);
    }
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
    engine::Application::AddAssetRoot(WINDSHOT_GENERATED_DIR);
    return true;
}

}  // namespace windshot
