// Triangle meshes and the procedural shapes the game builds its world from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class Mesh {
  public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Color> colors;           // optional; white when empty
    std::vector<std::uint32_t> indices;  // triangles, outward faces wound by the normal

    // Call after changing the arrays: bounds are recomputed and the GPU copy refreshed; the
    // coarser versions and pieces (below) are dropped, as they no longer match.
    void MarkChanged();
    void RecalculateNormals();
    const Bounds& bounds() const { return bounds_; }
    std::uint64_t version() const { return version_; }

    // Coarser versions of this mesh for when it is small on screen, finest first: each is
    // drawn instead while the mesh's bounding sphere spans less than `screenFraction` of the
    // screen's height. The built-in round shapes come with them.
    struct Lod {
        float screenFraction;
        std::shared_ptr<Mesh> mesh;
    };
    std::vector<Lod> lods;
    // The version of this mesh to draw when its bounding sphere spans `screenFraction`.
    Mesh* ForScreenFraction(float screenFraction);

    // Pieces of a large mesh (the terrain), each a run of `indices` with its own bounds, so
    // that the pieces out of sight are not drawn. Empty: one piece.
    struct Part {
        std::uint32_t firstIndex = 0, indexCount = 0;
        Bounds bounds;
    };
    std::vector<Part> parts;

    // Appends a triangle, wound so that its face points along `normal`'s side.
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    std::uint32_t AddVertex(const Vector3& p, const Vector3& n, const Vector2& t);

    // The GPU side, owned by the renderer.
    unsigned gpuVao = 0, gpuVbo = 0, gpuIbo = 0;
    std::uint64_t gpuVersion = ~0ull;
    // The GL context the handles belong to; handles from an earlier one are forgotten.
    std::uint64_t gpuContext = 0;
    bool dynamic = false;  // rebuilt often (particles, text): streamed

  private:
    Bounds bounds_;
    std::uint64_t version_ = 0;
};

// Built-in shapes, centred on the origin unless noted. Sizes in world units, angles in degrees.
namespace Meshes {
std::shared_ptr<Mesh> Box(const Vector3& size = Vector3(1));
// Flat on XZ, facing +Y.
std::shared_ptr<Mesh> Plane(float width = 10, float depth = 10, int segments = 1,
                            float uvTiles = 1);
// Flat on XY, facing -Z (toward a camera looking along +Z).
std::shared_ptr<Mesh> Quad(float width = 1, float height = 1);
// Along Y.
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2, int segments = 32);
// Base at y = 0, tip at y = height.
std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1, int segments = 32);
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 32, int rings = 16);
// Flat on XY facing -Z; UVs map the square around the disc.
std::shared_ptr<Mesh> Disc(float radius = 0.5f, int segments = 64);
// A flat ring between two radii from startAngle to endAngle (counter-clockwise from +X as seen
// from the front, the -Z side); full when they are 360 apart. Facing -Z.
std::shared_ptr<Mesh> Ring(float innerRadius, float outerRadius, float startAngle = 0,
                           float endAngle = 360, int segments = 64);
// Along Y, total height including the caps.
std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 24);
// Rolling ground on XZ: `resolution` cells a side, heights up to `height`, flat in the middle
// `flatRadius` so things can stand there.
std::shared_ptr<Mesh> Terrain(float size = 200, int resolution = 96, float height = 6,
                              float flatRadius = 30, float uvTiles = 40, int seed = 1);
// "builtin:box", "builtin:plane", "builtin:quad", "builtin:cylinder", "builtin:cone",
// "builtin:sphere", "builtin:disc", "builtin:capsule", "builtin:terrain",
// "builtin:ring" with optional ":inner:outer:start:end" ("builtin:ring:0.8:1:90:450").
// nullptr for an unknown name.
std::shared_ptr<Mesh> Builtin(const std::string& name);
}  // namespace Meshes

}  // namespace engine

namespace engine::Meshes {
// A Wavefront OBJ file: positions, texture coordinates and normals, polygons fanned into
// triangles; faces without normals get smooth ones. Only the first object's geometry is read
// as one mesh (materials and groups are ignored).
std::shared_ptr<Mesh> ParseObj(const std::string& text, std::string& error);
std::shared_ptr<Mesh> LoadObj(const std::string& path, std::string& error);
}  // namespace engine::Meshes
