// Less work per frame with the same picture: coarser round shapes when small on screen, the
// terrain's pieces out of sight left out.
#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "tests/unit/render/render_fixture.h"

using namespace engine;

namespace {

int Triangles(const std::shared_ptr<Mesh>& m) {
    return static_cast<int>(m->indices.size() / 3);
}

class DrawWorkTest : public rendertest::OffscreenTest {};

// A built-in sphere is drawn finer the more of the screen it fills, and every version of it
// looks like the same ball.
TEST_F(DrawWorkTest, RoundShapesGetCoarserWithDistance) {
    auto sphere = Meshes::Builtin("builtin:sphere");
    ASSERT_EQ(sphere->lods.size(), 2u);
    int full = Triangles(sphere), mid = Triangles(sphere->lods[0].mesh),
        coarse = Triangles(sphere->lods[1].mesh);
    EXPECT_GT(full, mid);
    EXPECT_GT(mid, coarse);
    AddCamera({0, 0, 0});
    auto* go = world->CreateGameObject("Ball");
    go->AddComponent<MeshFilter>()->SetMesh(sphere);
    go->AddComponent<MeshRenderer>()->SetMaterial(
        Material::Make(ShaderKind::Unlit, Color(1, 0, 0, 1)));
    struct Case {
        float distance;
        int triangles;
    };
    for (Case c : {Case{2, full}, Case{5, mid}, Case{30, coarse}}) {
        SCOPED_TRACE(c.distance);
        go->transform().SetPosition({0, 0, c.distance});
        rendertest::Pixels p = Render();
        EXPECT_EQ(renderer->stats().triangles, c.triangles);
        EXPECT_TRUE(rendertest::Near(p.At(kWidth / 2, kHeight / 2), Color(1, 0, 0, 1)));
    }
    EXPECT_EQ(sphere->ForScreenFraction(0.5f), sphere.get());
    EXPECT_EQ(sphere->ForScreenFraction(0.01f), sphere->lods[1].mesh.get());
    // A shape changed after it was made no longer has versions that match it.
    auto edited = Meshes::Builtin("builtin:sphere");
    edited->vertices[0] += Vector3(0, 0.1f, 0);
    edited->MarkChanged();
    EXPECT_TRUE(edited->lods.empty());
    EXPECT_EQ(edited->ForScreenFraction(0.01f), edited.get());
}

// The terrain in pieces, those out of sight left out, draws the picture the whole one does.
TEST_F(DrawWorkTest, TerrainPiecesOutOfSightAreLeftOutWithTheSamePicture) {
    auto terrain = Meshes::Builtin("builtin:terrain");
    ASSERT_GT(terrain->parts.size(), 16u);
    std::size_t covered = 0;
    for (const Mesh::Part& part : terrain->parts)
        covered += part.indexCount;
    EXPECT_EQ(covered, terrain->indices.size());
    Camera* cam = AddCamera({10, 8, -40});
    cam->transform().SetEulerAngles({15, 30, 0});
    auto* go = world->CreateGameObject("Ground");
    go->AddComponent<MeshFilter>()->SetMesh(terrain);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetMaterial(Material::Make(ShaderKind::Lit, Color(0.3f, 0.8f, 0.3f, 1)));
    world->CreateGameObject("Sun")->AddComponent<Light>()->shadows = LightShadows::None;
    r->castShadows = false;  // only then may pieces be left out
    rendertest::Pixels pieces = Render();
    int piecesTriangles = renderer->stats().triangles;
    r->castShadows = true;
    rendertest::Pixels whole = Render();
    EXPECT_EQ(renderer->stats().triangles, Triangles(terrain));
    EXPECT_LT(piecesTriangles, Triangles(terrain) / 2);
    EXPECT_EQ(pieces.rgba, whole.rgba);
}

}  // namespace

namespace {
// A mirrored object (a negative scale) shows its outside: a one-sided quad facing the camera
// still faces it when flipped left to right, and a mirrored box hides its back.
TEST_F(DrawWorkTest, AMirroredObjectShowsItsOutside) {
    AddCamera({0, 0, -4});
    auto* go = world->CreateGameObject("Quad");
    go->AddComponent<MeshFilter>()->SetMesh(Meshes::Quad(2, 2));
    go->AddComponent<MeshRenderer>()->SetMaterial(
        Material::Make(ShaderKind::Unlit, Color(1, 0, 0, 1)));
    for (Vector3 scale : {Vector3(1, 1, 1), Vector3(-1, 1, 1), Vector3(-1, -1, -1)}) {
        SCOPED_TRACE(scale.x * scale.y * scale.z);
        go->transform().SetLocalScale(scale);
        rendertest::Pixels p = Render();
        Color want = scale.z < 0 ? Color(0, 0, 1, 1) : Color(1, 0, 0, 1);  // -z: its back
        EXPECT_TRUE(rendertest::Near(p.At(kWidth / 2, kHeight / 2), want));
    }
}
}  // namespace

namespace {
// Runs of one mesh in one material go as instances of one draw: the same picture, pixel for
// pixel, as one draw each, lit, shadowed and mirrored ones included, in fewer draws.
TEST_F(DrawWorkTest, InstancedRunsDrawWhatSingleDrawsDo) {
    Camera* cam = AddCamera({0, 8, -8});
    cam->transform().SetEulerAngles({40, 0, 0});
    auto* sun = world->CreateGameObject("Sun");
    sun->transform().SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>()->shadowStrength = 0.8f;
    auto* floor = world->CreateGameObject("Floor");
    floor->AddComponent<MeshFilter>()->SetMesh(Meshes::Plane(20, 20));
    floor->AddComponent<MeshRenderer>()->SetMaterial(
        Material::Make(ShaderKind::Lit, Color(0.9f, 0.9f, 0.9f, 1)));
    auto sphere = Meshes::Builtin("builtin:sphere");
    auto leaves = Material::Make(ShaderKind::Lit, Color(0.2f, 0.7f, 0.3f, 1));
    for (int i = 0; i < 6; ++i) {
        auto* go = world->CreateGameObject("Ball");
        go->transform().SetPosition({-5.0f + 2.0f * static_cast<float>(i), 1, 2});
        go->transform().SetLocalScale(i == 3 ? Vector3(-1.5f, 1.5f, 1.5f) : Vector3(1.5f));
        go->AddComponent<MeshFilter>()->SetMesh(sphere);
        go->AddComponent<MeshRenderer>()->SetMaterial(leaves);
    }
    auto sceneDraws = [&] { return renderer->stats().drawCalls - renderer->stats().shadowDraws; };
    renderer->drawInstanced = false;
    rendertest::Pixels single = Render();
    EXPECT_EQ(sceneDraws(), 7);
    renderer->drawInstanced = true;
    rendertest::Pixels instanced = Render();
    // The floor, three balls as one, the mirrored one, two balls as one.
    EXPECT_EQ(sceneDraws(), 4);
    int differ = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differ += !rendertest::Near(single.At(x, y), instanced.At(x, y), 1.5f / 255.0f);
    EXPECT_EQ(differ, 0);

    // A point light by the first ball: what it reaches is drawn alone, the rest still runs.
    auto* torch = world->CreateGameObject("Torch");
    torch->transform().SetPosition({-6.2f, 1.6f, 2});
    auto* light = torch->AddComponent<Light>();
    light->type = LightType::Point;
    light->range = 1.5f;
    light->intensity = 2;
    light->color = Color(1, 0.5f, 0.1f, 1);
    renderer->drawInstanced = false;
    single = Render();
    renderer->drawInstanced = true;
    instanced = Render();
    // The floor and the first ball alone, two balls as one, the mirrored one, two as one.
    EXPECT_EQ(sceneDraws(), 5);
    differ = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differ += !rendertest::Near(single.At(x, y), instanced.At(x, y), 1.5f / 255.0f);
    EXPECT_EQ(differ, 0);
}
}  // namespace
