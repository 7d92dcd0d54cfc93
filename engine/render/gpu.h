// The GPU copies of meshes and textures. Only the renderer creates them; these release them
// when the CPU side goes away (no-ops when there is no GL context).
#pragma once

#include <cstdint>

namespace engine {
class Mesh;
class Texture;
namespace gpu {
void ReleaseMesh(Mesh& mesh);
void ReleaseTexture(Texture& texture);
// Whether a GL context is live (set by the renderer).
bool Available();
// The GL name of a texture, uploading it first when needed; 0 without a context.
unsigned TextureHandle(Texture& texture);
void SetAvailable(bool available);
// Counts contexts made; GPU handles are only valid in the one they were made in.
std::uint64_t ContextGeneration();
}  // namespace gpu
}  // namespace engine
