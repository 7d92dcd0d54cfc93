// soundgen: writes the game's synthesised sounds and music as WAV files.
//   soundgen --out DIR [NAME...]
// With names, exactly those are expected: the build lists its outputs, and a name missing
// from either side is an error instead of a silently absent file.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/soundgen/catalogue.h"

namespace fs = std::filesystem;
using namespace soundgen;

int main(int argc, char** argv) {
    std::string out;
    std::set<std::string> expected;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--list") {
            for (const Entry& e : Catalogue())
                std::printf("%s\n", RelativePath(e).c_str());
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "usage: soundgen --out DIR [NAME...] | --list\n");
            return 2;
        } else {
            expected.insert(arg);
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "soundgen: --out DIR is required\n");
        return 2;
    }
    if (!expected.empty()) {
        bool ok = true;
        for (const std::string& name : expected)
            if (!Find(name)) {
                std::fprintf(stderr, "soundgen: no sound named %s\n", name.c_str());
                ok = false;
            }
        for (const Entry& e : Catalogue())
            if (!expected.count(e.name)) {
                std::fprintf(stderr, "soundgen: %s is not in the build's list of sounds\n", e.name);
                ok = false;
            }
        if (!ok) return 1;
    }
    std::error_code ec;
    fs::create_directories(fs::path(out) / "sounds", ec);
    fs::create_directories(fs::path(out) / "music", ec);
    if (ec) {
        std::fprintf(stderr, "soundgen: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }

    // Each sound has its own seed, so rendering them in parallel changes nothing in the output.
    const auto& entries = Catalogue();
    std::atomic<std::size_t> next{0};
    std::mutex errorsMutex;
    std::vector<std::string> errors;
    auto worker = [&] {
        for (std::size_t i; (i = next++) < entries.size();) {
            Sound sound = Render(entries[i]);
            std::string error =
                WriteWav((fs::path(out) / RelativePath(entries[i])).string(), sound);
            if (!error.empty()) {
                std::lock_guard lock(errorsMutex);
                errors.push_back(error);
            }
        }
    };
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    for (auto& t : pool)
        t.join();
    for (const std::string& e : errors)
        std::fprintf(stderr, "soundgen: %s\n", e.c_str());
    return errors.empty() ? 0 : 1;
}
