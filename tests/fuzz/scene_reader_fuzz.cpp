// libFuzzer entry for the scene and prefab reader (build with -DWINDSHOT_FUZZ=ON and clang;
// tools/fuzz.sh runs it).
#include "fuzz/scene_reader_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::FeedSceneReader(data, size);
    return 0;
}
