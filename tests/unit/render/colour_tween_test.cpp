// Colour tweens reach a mesh's colour through its own material copy, leaving the shared
// material (and every other object drawn with it) alone.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

TEST(ColourTween, FadesOneMeshRendererAndNotItsNeighbour) {
    RegisterRenderTypes();
    World world;
    InstallTweens(world);
    auto shared = Material::Make(ShaderKind::Unlit, Color(1, 1, 1, 1));
    auto* a = world.CreateGameObject("A");
    auto* b = world.CreateGameObject("B");
    for (GameObject* o : {a, b})
        o->AddComponent<MeshRenderer>()->SetMaterial(shared);

    Tween::ColorTo(a, Color(1, 0, 0, 1), 0.5f).Ease("linear");
    for (int i = 0; i < 30; ++i)
        world.Frame(1.0 / 30.0);

    Color got = a->GetComponent<MeshRenderer>()->GetColor();
    EXPECT_NEAR(got.g, 0, 1e-4f);
    EXPECT_NEAR(got.r, 1, 1e-4f);
    EXPECT_EQ(b->GetComponent<MeshRenderer>()->GetColor().g, 1.0f);
    world.Clear();
}

}  // namespace
