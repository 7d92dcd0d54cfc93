// The GPU copies of meshes and textures. Only the renderer creates them; these release them
// when the CPU side goes away (no-ops when there is no GL context).
#pragma once

namespace engine {
class Mesh;
class Texture;
namespace gpu {
void ReleaseMesh(Mesh& mesh);
void ReleaseTexture(Texture& texture);
// Whether a GL context is live (set by the renderer).
bool Available();
void SetAvailable(bool available);
}  // namespace gpu
}  // namespace engine
