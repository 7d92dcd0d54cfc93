/*
 * Builds triangle meshes in memory, basic shapes and a noise terrain, and does the upkeep a mesh
 * needs after its data changes. The generators append vertices with AddVertex, join them with
 * AddTriangle, which picks the winding from the vertex normals, and end in Finish, whose
 * MarkChanged call computes bounds and raises version_. Vertices and their normals must therefore
 * be in place before the triangles that use them. Later MarkChanged calls drop lods and parts, so
 * Builtin attaches lods once a shape is finished, while Terrain may fill parts ahead of the first
 * call.
 */
#include "engine/render/mesh.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/render/gpu.h"

namespace engine {

Mesh::~Mesh() {
    gpu::ReleaseMesh(*this);
}

// Call this after editing the arrays. Normals are rebuilt only if their count differs from the
// vertices': after moving vertices in place, call RecalculateNormals yourself or the old normals
// stay.
void Mesh::MarkChanged() {
    // Changed after it was made: its coarser versions and pieces no longer match it.
    if (version_ > 0) {
        lods.clear();
        parts.clear();
    }
    // An empty mesh keeps default bounds. Otherwise they are centre and half size: x from -1 to 3
    // gives centre 1 and extent 2.
    bounds_ = Bounds{};
    if (!vertices.empty()) {
        Vector3 lo = vertices[0], hi = vertices[0];
        for (const Vector3& v : vertices) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        bounds_.center = (lo + hi) * 0.5f;
        bounds_.extents = (hi - lo) * 0.5f;
    }
    if (normals.size() != vertices.size()) RecalculateNormals();
    if (uv.size() != vertices.size()) uv.resize(vertices.size(), Vector2(0));
    ++version_;
}

// The cross product's length is twice the triangle's area, so large triangles weigh more in a
// shared vertex's normal. Vertices that share a position but not an index are not averaged, which
// keeps hard edges hard. Every index must lie within vertices.
void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3(0));
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        auto a = indices[i], b = indices[i + 1], c = indices[i + 2];
        Vector3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals)
        n = Normalized(n);
}

Mesh* Mesh::ForScreenFraction(float screenFraction) {
    Mesh* pick = this;
    for (const Lod& l : lods)
        if (screenFraction < l.screenFraction && l.mesh) pick = l.mesh.get();
    return pick;
}

// The three arrays grow together; AddTriangle uses the normals only while their count equals that
// of the vertices.
std::uint32_t Mesh::AddVertex(const Vector3& p, const Vector3& n, const Vector2& t) {
    vertices.push_back(p);
    normals.push_back(n);
    uv.push_back(t);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

// If the face points against the sum of its corners' normals, two corners are swapped, so callers
// may pass them in either direction. Without a full set of normals the given order stays, as the
// face is then compared with itself.
void Mesh::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    Vector3 face = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    Vector3 n = normals.size() == vertices.size() ? normals[a] + normals[b] + normals[c] : face;
    if (glm::dot(face, n) < 0) std::swap(b, c);
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

namespace Meshes {
namespace {
std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m, const char* name) {
    m->name = name;
    m->MarkChanged();
    return m;
}
// Corners go around the edge; the quad is split along a-c. Each half picks its winding separately.
void AddQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.AddTriangle(a, b, c);
    m.AddTriangle(a, c, d);
}
}  // namespace

// Each face has four vertices of its own, 24 in total, because a corner shared by three faces
// could not hold three flat normals.
std::shared_ptr<Mesh> Box(const Vector3& size) {
    auto m = std::make_shared<Mesh>();
    Vector3 h = size * 0.5f;
    const Vector3 axes[6] = {vec::right, vec::left, vec::up, vec::down, vec::forward, vec::back};
    for (const Vector3& n : axes) {
        // Two axes spanning the face.
        Vector3 u = std::fabs(n.y) > 0.5f ? vec::right : Vector3(glm::cross(vec::up, n));
        Vector3 v = glm::cross(n, u);
        // The product is taken per component: size (2, 4, 6) gives h (1, 2, 3) and puts the +X
        // face's centre at (1, 0, 0).
        Vector3 center = n * h;
        std::uint32_t base = 0;
        for (int i = 0; i < 4; ++i) {
            // The corners run (-,-), (+,-), (+,+), (-,+), around the edge as AddQuad expects.
            float su = (i == 1 || i == 2) ? 1.0f : -1.0f, sv = (i >= 2) ? 1.0f : -1.0f;
            Vector3 p = center + u * su * h + v * sv * h;
            std::uint32_t idx = m->AddVertex(p, n, {(su + 1) * 0.5f, (sv + 1) * 0.5f});
            if (i == 0) base = idx;
        }
        AddQuad(*m, base, base + 1, base + 2, base + 3);
    }
    return Finish(m, "builtin:box");
}

std::shared_ptr<Mesh> Plane(float width, float depth, int segments, float uvTiles) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(1, segments);
    for (int z = 0; z <= segments; ++z)
        for (int x = 0; x <= segments; ++x) {
            float u = static_cast<float>(x) / segments, v = static_cast<float>(z) / segments;
            m->AddVertex({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, vec::up,
                         {u * uvTiles, v * uvTiles});
        }
    // Vertices lie row by row. With 2 segments a row has 3, and the last cell starts at 4 and
    // joins 4, 5, 8 and 7.
    int row = segments + 1;
    for (int z = 0; z < segments; ++z)
        for (int x = 0; x < segments; ++x) {
            std::uint32_t a = z * row + x;
            AddQuad(*m, a, a + 1, a + 1 + row, a + row);
        }
    return Finish(m, "builtin:plane");
}

// It faces -Z, toward a camera that looks along +Z.
std::shared_ptr<Mesh> Quad(float width, float height) {
    auto m = std::make_shared<Mesh>();
    float hw = width * 0.5f, hh = height * 0.5f;
    m->AddVertex({-hw, -hh, 0}, vec::back, {0, 0});
    m->AddVertex({hw, -hh, 0}, vec::back, {1, 0});
    m->AddVertex({hw, hh, 0}, vec::back, {1, 1});
    m->AddVertex({-hw, hh, 0}, vec::back, {0, 1});
    AddQuad(*m, 0, 1, 2, 3);
    return Finish(m, "builtin:quad");
}

namespace {
// A cap disc on XZ at height y facing `up` (+1) or down (-1).
void AddCap(Mesh& m, float radius, float y, float facing, int segments) {
    // The rim repeats the wall's positions with vertical normals; sharing the wall's vertices
    // would round the edge in the shading.
    Vector3 n(0, facing, 0);
    std::uint32_t center = m.AddVertex({0, y, 0}, n, {0.5f, 0.5f});
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * i / segments;
        float c = std::cos(a), s = std::sin(a);
        m.AddVertex({c * radius, y, s * radius}, n, {0.5f + c * 0.5f, 0.5f + s * 0.5f});
    }
    for (int i = 0; i < segments; ++i)
        m.AddTriangle(center, center + 1 + i, center + 2 + i);
}
}  // namespace

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    float hh = height * 0.5f;
    // The last column repeats the first one's position with u = 1. Without it the final strip
    // would run the texture backwards from nearly 1 to 0. Each step adds a bottom vertex at i * 2
    // and a top one at i * 2 + 1.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * i / segments;
        Vector3 n(std::cos(a), 0, std::sin(a));
        float u = static_cast<float>(i) / segments;
        m->AddVertex({n.x * radius, -hh, n.z * radius}, n, {u, 0});
        m->AddVertex({n.x * radius, hh, n.z * radius}, n, {u, 1});
    }
    for (int i = 0; i < segments; ++i)
        AddQuad(*m, i * 2, i * 2 + 2, i * 2 + 3, i * 2 + 1);
    AddCap(*m, radius, hh, 1, segments);
    AddCap(*m, radius, -hh, -1, segments);
    return Finish(m, "builtin:cylinder");
}

// The base sits at y 0 and the tip at height, unlike the cylinder, which is centred on the origin.
std::shared_ptr<Mesh> Cone(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    // Rise of the wall's normal: radius 0.5 and height 1 give (cos, 0.5, sin) before normalising,
    // at right angles to the wall. The lower bound avoids a division by zero.
    float slope = radius / std::max(height, 1e-4f);
    for (int i = 0; i <= segments; ++i) {
        // The tip is repeated for each segment with the normal of the segment's middle, half a
        // step on, because one shared tip could hold just one direction.
        float a = 2 * kPi * (i + 0.5f) / segments;
        float a0 = 2 * kPi * i / segments;
        Vector3 n = Normalized({std::cos(a0), slope, std::sin(a0)});
        Vector3 nt = Normalized({std::cos(a), slope, std::sin(a)});
        float u = static_cast<float>(i) / segments;
        m->AddVertex({std::cos(a0) * radius, 0, std::sin(a0) * radius}, n, {u, 0});
        m->AddVertex({0, height, 0}, nt, {u, 1});
    }
    for (int i = 0; i < segments; ++i)
        m->AddTriangle(i * 2, i * 2 + 2, i * 2 + 1);
    AddCap(*m, radius, 0, -1, segments);
    return Finish(m, "builtin:cone");
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    // Rings run from the bottom pole, where phi is 0 and y is -radius, to the top one.
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / rings;
        float phi = kPi * v;
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / segments;
            float theta = 2 * kPi * u;
            Vector3 n(std::sin(phi) * std::cos(theta), -std::cos(phi),
                      std::sin(phi) * std::sin(theta));
            m->AddVertex(n * radius, n, {u, v});
        }
    }
    int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            std::uint32_t a = r * row + s;
            // In the first ring a and a + 1 both lie on the pole, and in the last ring the upper
            // two do, so one triangle of each of those cells would have no area and is left out.
            if (r > 0) m->AddTriangle(a, a + 1, a + row + 1);
            if (r < rings - 1) m->AddTriangle(a, a + row + 1, a + row);
        }
    return Finish(m, "builtin:sphere");
}

std::shared_ptr<Mesh> Disc(float radius, int segments) {
    // With inner radius 0 the inner points coincide at the centre, leaving one zero-area triangle
    // per step.
    auto m = Ring(0, radius, 0, 360, segments);
    m->name = "builtin:disc";
    return m;
}

std::shared_ptr<Mesh> Ring(float inner, float outer, float startAngle, float endAngle,
                           int segments) {
    auto m = std::make_shared<Mesh>();
    float sweep = Clamp(endAngle - startAngle, -360.0f, 360.0f);
    // Steps shrink with the sweep to keep facets alike: 90 degrees at 64 segments takes 16. A
    // negative sweep runs clockwise, and AddTriangle still turns the faces toward the front.
    int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 360.0f * segments)));
    for (int i = 0; i <= steps; ++i) {
        float a = (startAngle + sweep * i / steps) * kDegToRad;
        // Seen from -Z (the front), +X is to the right and counter-clockwise runs toward +Y.
        Vector3 dir(std::cos(a), std::sin(a), 0);
        Vector3 po = dir * outer, pi = dir * inner;
        // The texture is laid flat over the outer circle's square: at angle 0 with radii 0.8 and
        // 1, u is 1 outside and 0.9 inside.
        m->AddVertex(po, vec::back, {0.5f + po.x / (2 * outer), 0.5f + po.y / (2 * outer)});
        m->AddVertex(pi, vec::back, {0.5f + pi.x / (2 * outer), 0.5f + pi.y / (2 * outer)});
    }
    for (int i = 0; i < steps; ++i)
        AddQuad(*m, i * 2, i * 2 + 2, i * 2 + 3, i * 2 + 1);
    return Finish(m, "builtin:ring");
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    int half = std::max(2, segments / 4);
    // The height includes both caps: radius 0.5 and height 2 put the hemispheres' centres at -0.5
    // and 0.5 and the poles at -1 and 1. A height below the diameter gives a plain sphere.
    float body = std::max(0.0f, height * 0.5f - radius);
    // Rings from the bottom pole to the top pole; the two hemispheres are pushed apart.
    std::vector<std::pair<float, float>> rings;  // (phi, offset)
    // Both loops include the equator, so it appears twice, at -body and at body; the strip between
    // those two rings is the straight wall.
    for (int r = 0; r <= half; ++r)
        rings.push_back({kPi * 0.5f * r / half, -body});
    for (int r = 0; r <= half; ++r)
        rings.push_back({kPi * 0.5f + kPi * 0.5f * r / half, body});
    int row = segments + 1;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        float phi = rings[r].first;
        for (int s = 0; s <= segments; ++s) {
            float theta = 2 * kPi * s / segments;
            Vector3 n(std::sin(phi) * std::cos(theta), -std::cos(phi),
                      std::sin(phi) * std::sin(theta));
            Vector3 p = n * radius + Vector3(0, rings[r].second, 0);
            m->AddVertex(p, n,
                         {static_cast<float>(s) / segments,
                          (p.y + height * 0.5f) / std::max(height, 1e-4f)});
        }
    }
    for (std::size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < segments; ++s) {
            std::uint32_t a = static_cast<std::uint32_t>(r * row + s);
            AddQuad(*m, a, a + 1, a + row + 1, a + row);
        }
    // Drop degenerate triangles at the poles.
    std::vector<std::uint32_t> kept;
    // The limit applies to twice the area. It also removes the wall strip when body is 0. Vertices
    // stay, so the remaining indices hold.
    for (std::size_t i = 0; i < m->indices.size(); i += 3) {
        auto a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
        if (glm::length(glm::cross(m->vertices[b] - m->vertices[a],
                                   m->vertices[c] - m->vertices[a])) > 1e-9f)
            kept.insert(kept.end(), {a, b, c});
    }
    m->indices = std::move(kept);
    return Finish(m, "builtin:capsule");
}

std::shared_ptr<Mesh> Terrain(float size, int resolution, float height, float flatRadius,
                              float uvTiles, int seed) {
    auto m = std::make_shared<Mesh>();
    resolution = std::max(2, resolution);
    // Gives a lattice point a repeatable value from 0 to 1 that depends on the seed.
    auto hash = [seed](int x, int y) {
        std::uint32_t h = static_cast<std::uint32_t>(x * 73856093) ^
                          static_cast<std::uint32_t>(y * 19349663) ^
                          static_cast<std::uint32_t>(seed * 83492791);
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
    };
    auto noise = [&](float x, float y) {
        // floor, unlike a plain cast, rounds down for negative coordinates too, which keeps the
        // cells even across the origin.
        int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        float fx = x - x0, fy = y - y0;
        // This easing has zero slope at both ends, so no creases show along cell borders: 0.25
        // becomes about 0.156.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        float a = hash(x0, y0), b = hash(x0 + 1, y0), c = hash(x0, y0 + 1),
              d = hash(x0 + 1, y0 + 1);
        return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
    };
    auto heightAt = [&](float x, float z) {
        // Four layers with cells 40, 20, 10 and 5 units wide and weights 1, 0.5, 0.25 and 0.125
        // are summed; dividing by their total, 1.875, keeps the result within 0..1 before scaling.
        float hgt = 0, amp = 1, freq = 1.0f / 40.0f, norm = 0;
        for (int o = 0; o < 4; ++o) {
            hgt += noise(x * freq, z * freq) * amp;
            norm += amp;
            amp *= 0.5f;
            freq *= 2;
        }
        float r = std::sqrt(x * x + z * z);
        // The ground is flat up to flatRadius and then rises over a quarter of the size: at size
        // 200, 25 units beyond the flat part give rise 0.5 and half the height.
        float rise = Clamp01((r - flatRadius) / std::max(1.0f, size * 0.25f));
        return (hgt / norm) * height * rise * rise * (3 - 2 * rise);
    };
    for (int z = 0; z <= resolution; ++z)
        for (int x = 0; x <= resolution; ++x) {
            float u = static_cast<float>(x) / resolution, v = static_cast<float>(z) / resolution;
            float px = (u - 0.5f) * size, pz = (v - 0.5f) * size;
            m->AddVertex({px, heightAt(px, pz), pz}, vec::up, {u * uvTiles, v * uvTiles});
        }
    // Cells in square pieces (about eight a side), each piece's triangles together, so that
    // the pieces behind the camera are left out.
    int row = resolution + 1;
    // Resolution 64 makes pieces of 8 cells, eight a side. The minimum of 4 stops small terrains
    // from splitting too finely: resolution 10 gives pieces of 4, 4 and 2.
    int piece = std::max(4, (resolution + 7) / 8);
    for (int pz = 0; pz < resolution; pz += piece)
        for (int px = 0; px < resolution; px += piece) {
            Mesh::Part part;
            part.firstIndex = static_cast<std::uint32_t>(m->indices.size());
            for (int z = pz; z < std::min(resolution, pz + piece); ++z)
                for (int x = px; x < std::min(resolution, px + piece); ++x) {
                    std::uint32_t a = z * row + x;
                    AddQuad(*m, a, a + 1, a + 1 + row, a + row);
                }
            // A part is one unbroken index range, so reordering or removing indices after this
            // would break the parts.
            part.indexCount = static_cast<std::uint32_t>(m->indices.size()) - part.firstIndex;
            m->parts.push_back(part);
        }
    // The upward normals given so far served to orient the triangles. MarkChanged would keep them,
    // since their count matches, so the real ones are computed here.
    m->RecalculateNormals();
    // Normals from the triangles may point down when a quad was flipped; keep them up.
    for (auto& n : m->normals)
        if (n.y < 0) n = -n;
    for (Mesh::Part& part : m->parts) {
        Vector3 lo(1e30f), hi(-1e30f);
        // Going through the indices takes in the border vertices that neighbouring pieces share.
        for (std::uint32_t i = part.firstIndex; i < part.firstIndex + part.indexCount; ++i) {
            lo = glm::min(lo, m->vertices[m->indices[i]]);
            hi = glm::max(hi, m->vertices[m->indices[i]]);
        }
        part.bounds = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    return Finish(m, "builtin:terrain");
}

// Each call builds a new mesh, and an unknown name gives nullptr, so caching is up to the caller.
std::shared_ptr<Mesh> Builtin(const std::string& name) {
    if (name == "builtin:box" || name == "builtin:cube") return Box();
    if (name == "builtin:plane") return Plane();
    if (name == "builtin:quad") return Quad();
    // Round shapes get coarser versions for when they are small on screen (a fraction of
    // the screen's height): their facets stay smaller than a few pixels.
    auto withLods = [](std::shared_ptr<Mesh> m, std::shared_ptr<Mesh> mid,
                       std::shared_ptr<Mesh> coarse) {
        // Set after Finish has run, as a later MarkChanged would clear them, and in the falling
        // order that ForScreenFraction needs.
        m->lods = {{0.3f, std::move(mid)}, {0.08f, std::move(coarse)}};
        return m;
    };
    if (name == "builtin:cylinder")
        return withLods(Cylinder(), Cylinder(0.5f, 2, 16), Cylinder(0.5f, 2, 8));
    if (name == "builtin:cone") return withLods(Cone(), Cone(0.5f, 1, 16), Cone(0.5f, 1, 8));
    if (name == "builtin:sphere")
        return withLods(Sphere(), Sphere(0.5f, 16, 10), Sphere(0.5f, 10, 6));
    if (name == "builtin:disc") return withLods(Disc(), Disc(0.5f, 32), Disc(0.5f, 16));
    if (name == "builtin:capsule")
        return withLods(Capsule(), Capsule(0.5f, 2, 12), Capsule(0.5f, 2, 8));
    if (name == "builtin:terrain") return Terrain();
    if (name.rfind("builtin:ring", 0) == 0) {
        float p[4] = {0.8f, 1.0f, 0, 360};
        // Skips the 12 characters of "builtin:ring" and reads up to four values, each after a
        // colon: inner and outer radius, start and end angle. A list that ends early keeps the
        // remaining defaults, so "builtin:ring:0.5" is a full ring from 0.5 to 1.
        std::istringstream in(name.substr(12));
        for (float& v : p) {
            char colon = 0;
            if (!(in >> colon) || colon != ':' || !(in >> v)) break;
        }
        auto m = Ring(p[0], p[1], p[2], p[3]);
        m->lods = {{0.15f, Ring(p[0], p[1], p[2], p[3], 32)}};
        // The full name, parameters included, replaces the general one that Ring set.
        m->name = name;
        return m;
    }
    return nullptr;
}

}  // namespace Meshes
}  // namespace engine
