// Wavefront OBJ reading: enough for props exported from modelling tools.
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "engine/core/application.h"
#include "engine/render/mesh.h"

namespace engine::Meshes {

namespace {
// OBJ indices are 1-based; negative ones count back from the latest element.
bool ResolveIndex(long v, std::size_t count, std::size_t& out) {
    // Shifts a 1-based index to a 0-based one. With 8 elements, 3 becomes 2, -1 becomes 7 and -8
    // becomes 0. Zero and values past either end fail and leave `out` as it was.
    if (v > 0 && static_cast<std::size_t>(v) <= count) {
        out = static_cast<std::size_t>(v - 1);
        return true;
    }
    if (v < 0 && static_cast<std::size_t>(-v) <= count) {
        out = count - static_cast<std::size_t>(-v);
        return true;
    }
    return false;
}
}  // namespace

// Works in one pass, so a face can refer only to elements on earlier lines. The first malformed
// line or empty result returns null with `error` set, and keywords other than v, vn, vt and f are
// skipped.
std::shared_ptr<Mesh> ParseObj(const std::string& text, std::string& error) {
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uvs;
    auto mesh = std::make_shared<Mesh>();
    // Maps a resolved position/uv/normal triple to its mesh vertex. A cube with one normal per
    // side therefore gets 24 vertices from its 8 positions, while corners that agree in all three
    // share one.
    std::map<std::tuple<long, long, long>, std::uint32_t> corners;
    bool missingNormals = false;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string kind;
        if (!(ls >> kind) || kind[0] == '#') continue;
        if (kind == "v" || kind == "vn") {
            Vector3 p;
            if (!(ls >> p.x >> p.y >> p.z)) {
                error = "line " + std::to_string(lineNo) + ": a vertex needs three numbers";
                return nullptr;
            }
            // OBJ files are right-handed; the engine is left-handed (+Z ahead).
            p.z = -p.z;
            (kind == "v" ? positions : normals).push_back(p);
        } else if (kind == "vt") {
            Vector2 t;
            if (!(ls >> t.x >> t.y)) {
                error =
                    "line " + std::to_string(lineNo) + ": a texture coordinate needs two numbers";
                return nullptr;
            }
            uvs.push_back(t);
        } else if (kind == "f") {
            std::vector<std::uint32_t> face;
            std::string corner;
            while (ls >> corner) {
                // Zero stands for an absent part, as OBJ has no index 0. For "5//2", a is 1 and b
                // is 2, the text between them is empty, so vi is 5, ti stays 0 and ni is 2.
                long vi = 0, ti = 0, ni = 0;
                std::size_t a = corner.find('/');
                try {
                    vi = std::stol(corner.substr(0, a));
                    if (a != std::string::npos) {
                        std::size_t b = corner.find('/', a + 1);
                        std::string t =
                            corner.substr(a + 1, b == std::string::npos ? b : b - a - 1);
                        if (!t.empty()) ti = std::stol(t);
                        if (b != std::string::npos && b + 1 < corner.size())
                            ni = std::stol(corner.substr(b + 1));
                    }
                } catch (const std::exception&) {
                    error =
                        "line " + std::to_string(lineNo) + ": bad face corner \"" + corner + "\"";
                    return nullptr;
                }
                std::size_t p = 0, t = 0, n = 0;
                // The position is checked unconditionally, so a zero there is refused, while a
                // zero texture or normal index just means none was given.
                if (!ResolveIndex(vi, positions.size(), p) ||
                    (ti && !ResolveIndex(ti, uvs.size(), t)) ||
                    (ni && !ResolveIndex(ni, normals.size(), n))) {
                    error = "line " + std::to_string(lineNo) + ": face index out of range";
                    return nullptr;
                }
                // Keyed by the resolved corner, so relative and absolute indices share it.
                auto key = std::make_tuple(static_cast<long>(p), ti ? static_cast<long>(t) : -1L,
                                           ni ? static_cast<long>(n) : -1L);
                auto it = corners.find(key);
                if (it == corners.end()) {
                    // One corner without a normal is enough to have the normals recalculated for
                    // the whole mesh at the end, replacing the zero placeholder stored here.
                    if (!ni) missingNormals = true;
                    std::uint32_t id = mesh->AddVertex(positions[p], ni ? normals[n] : Vector3(0),
                                                       ti ? uvs[t] : Vector2(0));
                    it = corners.emplace(key, id).first;
                }
                face.push_back(it->second);
            }
            // Longer faces are split into a fan around the first corner, which suits convex
            // polygons. Corners a b c d give the triangles a c b and a d c.
            if (face.size() < 3) {
                error = "line " + std::to_string(lineNo) + ": a face needs three corners";
                return nullptr;
            }
            // Mirroring z flips the winding, so the fan runs the other way.
            for (std::size_t i = 1; i + 1 < face.size(); ++i)
                mesh->indices.insert(mesh->indices.end(), {face[0], face[i + 1], face[i]});
        }
    }
    if (mesh->indices.empty()) {
        error = "no faces";
        return nullptr;
    }
    // Both calls wait until the last face is in, so that they see the final vertices and indices.
    if (missingNormals) mesh->RecalculateNormals();
    mesh->MarkChanged();
    return mesh;
}

std::shared_ptr<Mesh> LoadObj(const std::string& path, std::string& error) {
    std::string text;
    if (!Application::ReadWholeFile(path, text)) {
        error = "cannot open " + path;
        return nullptr;
    }
    auto mesh = ParseObj(text, error);
    if (!mesh)
        error = path + ": " + error;
    else
        mesh->name = path;
    return mesh;
}

}  // namespace engine::Meshes
