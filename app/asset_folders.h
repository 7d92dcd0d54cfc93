// Where the game's assets are: shared by the game and the screenshot tool, so a scene that
// loads in one loads in the other.
#pragma once

#include <string>

namespace windshot {

// Points the engine at the asset folder and adds the generated assets (sounds and music the
// build synthesises). The folder is `requested` (--assets) when given, else one next to the
// executable, else the installed one (`<prefix>/games/windshot` reads
// `<prefix>/share/games/windshot`, which holds the generated sounds too), else the source
// tree's (a build run in place); in the browser, the page's packed `/assets`. False, with a
// message that names the folder, when it is missing, not a folder, or empty.
bool UseAssetFolders(const std::string& requested, std::string& error);

}  // namespace windshot
