/*
 * Teaches the engine's field system to read and write a SoundClip as a path string, with null for
 * an empty one. A value of the wrong type or a path outside the asset folder is an error, whereas
 * a file that fails to load leaves an empty clip and a warning. RegisterSoundClipType must run
 * before such fields can be read.
 */
#include "audio/sound_clip.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <typeindex>

#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace windshot {

namespace {

// Judges the text of the path alone, without touching the disk. "a/../b.wav" is refused although
// it stays inside, while "a..b/c.wav" passes because whole parts are compared.
bool IsUnderAssetFolder(const std::string& path) {
    std::filesystem::path p(path);
    if (path.empty() || p.is_absolute()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

class SoundClipValueType final : public engine::ValueType {
  public:
    SoundClipValueType() : ValueType(Kind::Asset, "AudioClip") {}

    engine::Value ToValue(const void* p, engine::ResolveContext&) const override {
        const auto* c = static_cast<const SoundClip*>(p);
        // The test is on the path, not the loaded clip, so a missing sound is still written back
        // under its path.
        if (c->path.empty()) return nullptr;
        return c->path;
    }

    bool FromValue(void* p, const engine::Value& v, engine::ResolveContext& ctx,
                   std::string& error) const override {
        auto* c = static_cast<SoundClip*>(p);
        if (v.is_null()) {
            *c = SoundClip();
            return true;
        }
        if (!v.is_string()) {
            error = "a sound is a path string under assets/";
            return false;
        }
        std::string path = v.get<std::string>();
        // A path outside the asset folders is a mistake in the file, not a missing sound.
        if (!IsUnderAssetFolder(path)) {
            error = "\"" + path + "\" is not a path under the asset folder";
            return false;
        }
        std::string why;
        auto loaded = ctx.LoadAsset(std::type_index(typeid(engine::AudioClip)), path, why);
        // The cast fits because AudioClip was the type requested; a failed load gives a null
        // pointer.
        c->ptr = std::static_pointer_cast<engine::AudioClip>(loaded);
        // Set even when loading failed, so saving the scene does not lose the reference.
        c->path = path;
        if (!loaded)
            engine::Log::Warning("SoundClip: missing sound \"" + path + "\" (" + why +
                                 "); it will not play");
        // A missing sound still counts as read, which lets the rest of the scene load.
        return true;
    }

    void Copy(void* dst, const void* src) const override {
        *static_cast<SoundClip*>(dst) = *static_cast<const SoundClip*>(src);
    }
};

}  // namespace

std::string ClipName(const engine::Asset<engine::AudioClip>& clip) {
    if (!clip) return "none";
    // A clip without a name is logged by its path instead.
    if (!clip->name().empty()) return clip->name();
    return clip.path;
}

void RegisterSoundClipType() {
    // Repeated or simultaneous calls register the type a single time.
    static std::once_flag once;
    std::call_once(once, [] {
        engine::RegisterAudioTypes();
        engine::Types().AddRecordType(std::type_index(typeid(SoundClip)),
                                      std::make_unique<SoundClipValueType>());
    });
}

}  // namespace windshot
