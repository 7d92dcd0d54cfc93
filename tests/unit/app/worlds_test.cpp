// Worlds made and destroyed one after another in one process, with every system the game
// installs: nothing a dead world had pending may reach the next one.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/modules.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scene_system.h"
#include "engine/input/input.h"
#include "engine/net/web_request.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/picking.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// What each world's pending work did; a world's counts must not move once it is gone.
struct Counts {
    int tweens = 0, timers = 0, contacts = 0, requests = 0;
    bool operator==(const Counts&) const = default;
};
std::vector<Counts> gCounts;

class ContactCounter : public Component {
  public:
    int round = 0;
    void OnCollisionEnter(const Collision&) override { ++gCounts[round].contacts; }
};

class SuccessiveWorlds : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Input::Reset();
        windshot::RegisterAllTypes();
        assets = fs::temp_directory_path() / ("windshot-worlds-" + std::to_string(::getpid()));
        fs::create_directories(assets / "scenes");
        std::ofstream(assets / "scenes" / "WorldsFirst.yaml") << "objects:\n  - name: FromFirst\n";
        std::ofstream(assets / "scenes" / "WorldsSecond.yaml")
            << "objects:\n  - name: FromSecond\n";
        Application::AddAssetRoot(assets.string());
        gCounts.clear();
    }
    void TearDown() override {
        Application::ClearAssetRoots();
        fs::remove_all(assets);
        Input::Reset();
    }

    // Starts, in world `round`, one of each kind of pending work due after `seconds`.
    void Schedule(World& world, int round, float seconds, const std::string& tag) {
        float x = 100.0f * round;
        GameObject* mover = world.CreateGameObject("Mover" + tag);
        mover->transform().SetPosition({x, 50, 0});
        Tween::MoveTo(mover, Vector3(x, 60, 0), seconds).OnComplete([round] {
            ++gCounts[round].tweens;
        });
        auto* owner = mover->AddComponent<ContactCounter>();
        world.Invoke(
            *owner, "due", [round] { ++gCounts[round].timers; }, seconds);
        // Falls onto the ground in about `seconds` (half g t squared, plus its radius).
        GameObject* ball = world.CreateGameObject("Ball" + tag);
        ball->transform().SetPosition({x, 0.5f + 0.5f * 9.81f * seconds * seconds, 0});
        ball->AddComponent<SphereCollider>();
        ball->AddComponent<Rigidbody>();
        ball->AddComponent<ContactCounter>()->round = round;
    }

    fs::path assets;
};

TEST_F(SuccessiveWorlds, NothingOfAWorldReachesTheNext) {
    constexpr int kRounds = 3;
    gCounts.resize(kRounds);
    std::vector<Counts> atDeath(kRounds);
    std::string error;
    auto pop = AnimationClip::Parse(
        "name: Grow\ncurves:\n  - {property: localScale.x, keys: [[0, 1], [9, 2]]}\n",
        "anim/Grow.yaml", error);
    ASSERT_TRUE(pop) << error;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("world " + std::to_string(round));
        // One after another on the heap, so a new world often takes the dead one's address.
        auto world = std::make_unique<World>();
        windshot::ModuleOptions options;  // headless: the null sound backend and renderer
        windshot::InstallModules(*world, options);

        // Fresh systems, each this world's own, with nothing of an earlier world in them.
        ASSERT_TRUE(world->GetSystem<PhysicsWorld>());
        ASSERT_TRUE(world->GetSystem<AnimationSystem>());
        ASSERT_TRUE(world->GetSystem<Renderer>());
        ASSERT_TRUE(world->GetSystem<AudioSystem>());
        EXPECT_STREQ(world->GetSystem<AudioSystem>()->backendName(), "null");
        ASSERT_TRUE(world->GetSystem<NetSystem>());
        EXPECT_EQ(WebClient::Current(), &world->GetSystem<NetSystem>()->client());
        EXPECT_EQ(world->GetSystem<NetSystem>()->client().runningCount(), 0u);
        TweenSystem* tweens = world->GetSystem<TweenSystem>();
        ASSERT_TRUE(tweens);
        EXPECT_EQ(&tweens->world(), world.get());
        EXPECT_EQ(tweens->count(), 0u);
        EXPECT_EQ(world->GetSystem<PhysicsWorld>()->bodyCount(), 0);
        auto* scenes = world->GetSystem<SceneManagerSystem>();
        ASSERT_TRUE(scenes);
        EXPECT_EQ(scenes->activeSceneName(), "");
        EXPECT_TRUE(Physics::hasPickRayProvider());

        ASSERT_TRUE(scenes->LoadSceneNow("WorldsFirst"));
        EXPECT_EQ(world->Find("FromSecond"), nullptr);
        GameObject* ground = world->CreateGameObject("Ground");
        ground->transform().SetPosition({100.0f * round, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {4, 1, 4};
        auto* grow = world->CreateGameObject("Grow")->AddComponent<Animation>();
        grow->AddClip(pop);
        ASSERT_TRUE(grow->Play("Grow"));

        // An earlier world's ground is not in this one: a ray where it stood finds nothing.
        for (int earlier = 0; earlier < round; ++earlier) {
            RaycastHit hit;
            EXPECT_FALSE(
                Physics::Raycast(Vector3(100.0f * earlier, 5, 0), Vector3(0, -1, 0), hit, 20))
                << "world " << earlier << "'s ground";
        }

        Schedule(*world, round, 0.5f, "Soon");
        Schedule(*world, round, 3.0f, "Late");
        for (int f = 0; f < 45; ++f)
            world->Frame(1.0 / 30);  // 1.5 s: the soon ones are done
        EXPECT_EQ(gCounts[round], (Counts{1, 1, 1, 0})) << "what was due in this world happened";
        EXPECT_TRUE(grow->isPlaying());
        // No switch asked for by an earlier world happened here.
        EXPECT_EQ(scenes->activeSceneName(), "WorldsFirst");
        EXPECT_EQ(world->Find("FromSecond"), nullptr);

        // Asked for in the last frame of this world: a scene switch and a web request.
        EXPECT_TRUE(SceneManager::LoadScene("WorldsSecond"));
        auto request = WebRequest::Get("http://127.0.0.1:9/never");
        request->OnComplete([round](WebRequest&) { ++gCounts[round].requests; });
        request->Send();

        atDeath[round] = gCounts[round];
        world->Quit();
        world.reset();
        EXPECT_FALSE(World::HasCurrent());
        EXPECT_FALSE(Physics::hasPickRayProvider()) << "the hooks went with the world";

        for (int earlier = 0; earlier < round; ++earlier)
            EXPECT_EQ(gCounts[earlier], atDeath[earlier])
                << "world " << earlier << " reached world " << round;
    }
    // The last one's late work never ran anywhere either.
    EXPECT_EQ(gCounts[kRounds - 1], atDeath[kRounds - 1]);
}

// Notes its end, and whether the system installed first is still in the world then.
struct Probe : System {
    Probe(World& w, std::string n, std::vector<std::string>& log)
        : world(w), name(std::move(n)), gone(log) {}
    ~Probe() override;
    World& world;
    std::string name;
    std::vector<std::string>& gone;
};
struct FirstProbe : Probe {
    using Probe::Probe;
};
Probe::~Probe() {
    gone.push_back(name + (world.GetSystem<FirstProbe>() ? " (first still there)" : ""));
}

// Systems go last-first, each while those added before it are still there.
TEST(WorldSystems, RemovedInReverseOrderOfInstallation) {
    std::vector<std::string> gone;
    {
        World world;
        world.AddSystem(std::make_unique<FirstProbe>(world, "first", gone));
        Probe* second = world.AddSystem(std::make_unique<Probe>(world, "second", gone));
        world.AddSystem(std::make_unique<Probe>(world, "third", gone));
        EXPECT_EQ(world.systemCount(), 3u);
        EXPECT_EQ(world.GetSystem<FirstProbe>()->name, "first");
        EXPECT_EQ(second->name, "second");
        world.RemoveSystems();
        EXPECT_EQ(world.systemCount(), 0u);
        EXPECT_EQ(world.GetSystem<Probe>(), nullptr);
        world.Frame(0.02);  // a world without systems still runs
    }
    EXPECT_EQ(gone, (std::vector<std::string>{"third (first still there)",
                                              "second (first still there)", "first"}));
}

}  // namespace
