// Bakes the engine's big generated textures (the target face, grass, wood) at build time into
// the generated asset root, so the game reads them in one copy instead of making them at
// every start.
//   texgen --out DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/render/texture.h"

int main(int argc, char** argv) {
    using namespace engine;
    std::string out;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--out" && i + 1 < argc) out = argv[++i];
    if (out.empty()) {
        std::fprintf(stderr, "usage: %s --out DIR\n", argv[0]);
        return 2;
    }
    struct Item {
        const char* name;
        std::shared_ptr<Texture> (*make)(int);
        int size;
    } items[] = {{"target", Textures::TargetFace, 1024},
                 {"grass", Textures::Grass, 512},
                 {"wood", Textures::Wood, 512}};
    for (const Item& it : items) {
        std::filesystem::path path = std::filesystem::path(out) / Textures::BakedPath(it.name);
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::string error;
        if (!Textures::WriteBaked(*it.make(it.size), path.string(), error)) {
            std::fprintf(stderr, "texgen: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
