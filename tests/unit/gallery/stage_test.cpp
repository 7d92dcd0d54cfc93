// A gallery stage built by hand in a world: spawning at free points, the chain and its score
// multiplier, lives lost to misses, the statistics added once at the end, the reload time by
// bow speed, each movement's removal rule, and what an arrow's touch means by tag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/material.h"
#include "engine/render/renderers.h"
#include "gallery/decor.h"
#include "gallery/gallery_types.h"
#include "gallery/menus.h"
#include "gallery/player_stats.h"
#include "gallery/stage.h"
#include "gallery/targets.h"

using namespace windshot;
using engine::GameObject;
using engine::Vector3;

namespace {

class GalleryStage : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        RegisterGalleryTypes();
        engine::Prefs::DeleteAll();
        engine::Random::Seed(11);
        PlayerStats::ResetForTesting();
        LoadNextScene::ResetForTesting();
        SpawnTargets::ResetStageState();
    }
    void TearDown() override {
        world.Clear();
        engine::Prefs::DeleteAll();
        PlayerStats::ResetForTesting();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0 / 30);
    }
    // A target template: a root with the movement, a board, and the board's face trigger.
    GameObject* TargetTemplate(int type, int life = 1) {
        GameObject* root = world.CreateGameObject("Target");
        auto* move = root->AddComponent<TargetMove>();
        move->type = type;
        move->life = life;
        GameObject* board = world.CreateGameObject("Board", &root->transform());
        GameObject* face = world.CreateGameObject("Face", &board->transform());
        face->tag = "Target";
        GameObject* bull = world.CreateGameObject("Bull", &board->transform());
        bull->tag = "Bull";
        root->SetActive(false);
        return root;
    }
    // The controller on a camera, with `points` spawn points along x.
    SpawnTargets* Stage(int points, GameObject* target = nullptr) {
        for (int i = 0; i < points; ++i) {
            GameObject* p = world.CreateGameObject("Spawn " + std::to_string(i));
            p->tag = "SpawnPoint";
            p->transform().SetPosition(Vector3(i * 2.0f, 0, 5));
        }
        GameObject* cam = world.CreateGameObject("Main Camera");
        auto* stage = cam->AddComponent<SpawnTargets>();
        if (target) stage->targets.emplace_back(target);
        return stage;
    }
    ArrowSpin* Arrow() {
        GameObject* a = world.CreateGameObject("Arrow");
        auto* spin = a->AddComponent<ArrowSpin>();
        spin->mainScript = SpawnTargets::Current();
        return spin;
    }
    GameObject* Live(GameObject* tpl, const Vector3& at) {
        GameObject* copy = gallery::CopyOf(tpl, at, engine::IdentityRotation());
        copy->GetComponent<TargetMove>()->mainScript = SpawnTargets::Current();
        return copy;
    }

    engine::World world;
};

TEST_F(GalleryStage, TargetsSpawnOnlyAtFreePointsAfterTheStartDelay) {
    SpawnTargets* stage = Stage(3, TargetTemplate(0));
    Frames(2);
    EXPECT_EQ(stage->spawnCount, 3);
    EXPECT_EQ(PlayerStats::gamesPlayed, 1);
    Frames(55);  // still inside the two seconds of start delay
    EXPECT_EQ(world.FindObjectsOfType<TargetMove>().size(), 0u);

    SpawnTargets::occupied = {1, 1, 0};
    Frames(60);
    auto spawned = world.FindObjectsOfType<TargetMove>();
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0]->thisPoint, 2);
    EXPECT_EQ(spawned[0]->transform().position(), Vector3(4, 0, 5));
    EXPECT_EQ(SpawnTargets::occupied, (std::vector<int>{1, 1, 1}));

    // Every point taken: nothing more appears, however long it waits.
    Frames(400);
    EXPECT_EQ(world.FindObjectsOfType<TargetMove>().size(), 1u);
    SpawnTargets::occupied[0] = 0;
    Frames(60);
    EXPECT_EQ(world.FindObjectsOfType<TargetMove>().size(), 2u);
}

TEST_F(GalleryStage, TheChainMultipliesTheScoreAndSpeedsTheStageUp) {
    GameObject* tpl = TargetTemplate(0);
    Stage(0);
    Frames(62);  // past the start delay
    // First hit of the stage on a one-life target: the kill makes the chain 1 first.
    GameObject* t1 = Live(tpl, Vector3(0, 0, 5));
    Arrow()->TouchTrigger(*t1->transform().Find("Board/Face")->gameObject());
    EXPECT_EQ(SpawnTargets::score, 10);
    EXPECT_FLOAT_EQ(SpawnTargets::chain, 1);
    EXPECT_EQ(SpawnTargets::kills, 1);
    EXPECT_FLOAT_EQ(SpawnTargets::gameSpeed, 1.2f);
    EXPECT_FLOAT_EQ(t1->GetComponent<TargetMove>()->patience, 0);

    // A bull's eye that destroys the next one at chain 2 scores 50 x 2.
    GameObject* t2 = Live(tpl, Vector3(2, 0, 5));
    Arrow()->TouchTrigger(*t2->transform().Find("Board/Bull")->gameObject());
    EXPECT_EQ(SpawnTargets::score, 110);
    EXPECT_EQ(SpawnTargets::bull, 1);
    EXPECT_FLOAT_EQ(SpawnTargets::hits, 2);

    // A second arrow into a target already down changes nothing but the hit count.
    Arrow()->TouchTrigger(*t2->transform().Find("Board/Face")->gameObject());
    EXPECT_EQ(SpawnTargets::kills, 2);
    EXPECT_EQ(SpawnTargets::score, 130);  // 10 x chain 2: a hit still scores by the chain

    // A lost life breaks the chain: a tough target that survives then scores nothing.
    SpawnTargets::lostLife = true;
    Frames(1);
    EXPECT_FLOAT_EQ(SpawnTargets::chain, 0);
    EXPECT_EQ(SpawnTargets::lives, 2);
    GameObject* tough = Live(TargetTemplate(0, 3), Vector3(4, 0, 5));
    Arrow()->TouchTrigger(*tough->transform().Find("Board/Face")->gameObject());
    EXPECT_EQ(SpawnTargets::score, 130);
    EXPECT_FLOAT_EQ(SpawnTargets::hits, 4);
    EXPECT_EQ(tough->GetComponent<TargetMove>()->life, 2);
}

TEST_F(GalleryStage, ThreeMissesEndTheStageAndTheStatisticsAreAddedOnce) {
    PlayerStats::levelPlaying = 2;
    PlayerStats::highScore[2] = 40;
    SpawnTargets* stage = Stage(0);
    Frames(62);  // past the start delay
    SpawnTargets::shots = 5;
    SpawnTargets::hits = 2;
    SpawnTargets::kills = 2;
    SpawnTargets::score = 40;  // equal to the best is no new best
    for (int miss = 0; miss < 3; ++miss) {
        EXPECT_FALSE(SpawnTargets::gameOver) << miss;
        SpawnTargets::lostLife = true;
        Frames(1);
    }
    EXPECT_TRUE(SpawnTargets::gameOver);
    EXPECT_TRUE(LoadNextScene::showingStats);
    EXPECT_FALSE(stage->newHigh);
    EXPECT_FLOAT_EQ(stage->accuracy, 40);
    Frames(300);  // the results count up; nothing is added again
    EXPECT_TRUE(stage->ended);
    EXPECT_EQ(stage->GUICount, 6);  // five ticks
    EXPECT_FLOAT_EQ(PlayerStats::shotsFired, 5);
    EXPECT_FLOAT_EQ(PlayerStats::shotsHit, 2);
    EXPECT_EQ(PlayerStats::targetsDestroyed, 2);
    EXPECT_FLOAT_EQ(PlayerStats::accuracy, 40);
    EXPECT_EQ(PlayerStats::hasPlayed[2], 1);
    EXPECT_EQ(PlayerStats::highScore[2], 40);
    EXPECT_EQ(engine::Prefs::GetInt("Played2"), 1);
    EXPECT_EQ(engine::Prefs::GetInt("GamesPlayed"), 1);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("ShotsFired"), 5);
}

TEST_F(GalleryStage, ABetterScoreIsANewBest) {
    PlayerStats::levelPlaying = 0;
    PlayerStats::highScore[0] = 40;
    SpawnTargets* stage = Stage(0);
    Frames(62);
    SpawnTargets::score = 41;
    SpawnTargets::lives = 0;
    Frames(1);
    EXPECT_TRUE(stage->newHigh);
    EXPECT_EQ(engine::Prefs::GetInt("High0"), 41);
}

TEST_F(GalleryStage, ReloadTakesOneSecondAtBowSpeedOneAndAThirdAtThree) {
    for (int upgrade : {0, 1}) {
        world.Clear();
        engine::Prefs::DeleteAll();
        engine::Prefs::SetInt("ArrowLevel", 0);
        engine::Prefs::SetInt("Upgrade", upgrade);
        Stage(0);
        GameObject* grid = world.CreateGameObject("Grid");
        auto* bow = grid->AddComponent<ShootAtGrid>();
        Frames(62);
        bow->Shoot();
        ASSERT_FLOAT_EQ(SpawnTargets::shots, 1);
        int frames = 0;
        while (SpawnTargets::shots < 2 && frames < 100) {
            bow->Shoot();  // ignored while reloading, and not counted
            Frames(1);
            ++frames;
        }
        bow->Shoot();
        EXPECT_NEAR(frames, upgrade ? 10 : 30, 1) << "upgrade " << upgrade;
        EXPECT_FLOAT_EQ(SpawnTargets::shots, 2) << "upgrade " << upgrade;
        // After the stage is over no shot counts.
        SpawnTargets::shootDelay = 0;
        SpawnTargets::gameOver = true;
        bow->Shoot();
        EXPECT_FLOAT_EQ(SpawnTargets::shots, 2);
    }
}

TEST_F(GalleryStage, EachMovementLeavesByItsOwnRule) {
    Stage(0);
    Frames(1);
    struct Case {
        const char* what;
        int type;
        Vector3 position;
        float roll;
        bool destroyed;
        bool removed;
    };
    // Each target starts past its patience (set after its set-up) at the given place.
    const std::vector<Case> cases = {
        {"rising board sunk", 1, {0, -2.05f, 0}, 0, false, true},
        {"rising board up", 1, {0, 0.98f, 0}, 0, false, false},
        {"swinging board round", 2, {0, 0, 0}, 351, false, true},
        {"swinging board halfway", 2, {0, 0, 0}, 200, false, false},
        {"balloon high", 3, {0, 20.5f, 0}, 0, false, true},
        {"balloon popped", 3, {0, 3, 0}, 0, true, true},
        {"balloon floating", 3, {0, 3, 0}, 0, false, false},
        {"fruit drifted away", 4, {15.1f, -0.5f, 0}, 0, false, true},
        {"fruit in the pond", 4, {3, -0.5f, 0}, 0, false, false},
        {"frog gone under", 5, {0, -2.5f, 0}, 0, false, true},
        {"lowered target up", 6, {0, 10.1f, 0}, 0, false, true},
        {"lowered target down", 6, {0, 4.5f, 0}, 0, false, false},
        {"inflated balloon away", 7, {0, 20.1f, 0}, 0, false, true},
        {"drifting target off", 8, {15.1f, 1, 0}, 0, false, true},
        {"drifting target shot", 8, {2, 1, 0}, 0, true, false},
    };
    for (const Case& c : cases) {
        SpawnTargets::occupied = {1};
        GameObject* t = world.CreateGameObject(c.what);
        auto* move = t->AddComponent<TargetMove>();
        move->type = c.type;
        move->thisPoint = 0;
        t->transform().SetPosition(c.position);
        Frames(1);  // set-up
        move->patience = 0;
        move->wasDestroyed = c.destroyed;
        if (c.type == 2) {
            move->direction = 0;
            t->transform().SetLocalEulerAngles({0, 0, c.roll});
            t->transform().SetLocalScale(Vector3(1));
        }
        if (c.type == 4) {
            move->startSplash = true;
            move->targetSpeed = 0;
        }
        Frames(2);
        const bool gone = !world.FindObjectOfType<TargetMove>();
        EXPECT_EQ(gone, c.removed) << c.what;
        // A shot raft frees its point at once though it drifts on.
        EXPECT_EQ(SpawnTargets::occupied[0] == 0, c.removed || (c.type == 8 && c.destroyed))
            << c.what;
        if (c.type == 4 && c.removed) {
            // Fruit stays where it floats; only its movement goes.
            EXPECT_NE(world.Find(c.what), nullptr) << c.what;
        }
        if (GameObject* left = world.Find(c.what)) world.Destroy(left);
        Frames(1);
    }
}

TEST_F(GalleryStage, AFrogShotDownStillJumpsAwayTenTimesSooner) {
    Stage(0);
    Frames(1);
    GameObject* frog = world.CreateGameObject("Frog Target");
    auto* move = frog->AddComponent<TargetMove>();
    move->type = TargetMove::kFrog;
    Frames(1);
    move->patience = 4;
    EXPECT_TRUE(move->TakeDamage(1, false));
    EXPECT_FLOAT_EQ(move->patience, 0.4f);
    EXPECT_TRUE(move->wasDestroyed);
    EXPECT_FALSE(move->TakeDamage(1, false));  // already down: nothing changes
    EXPECT_EQ(SpawnTargets::kills, 1);
}

TEST_F(GalleryStage, AnArrowsOutcomeDependsOnTheTagItTouches) {
    Stage(0);
    Frames(1);
    struct Case {
        const char* tag;
        int score;  // at chain 0 before the touch
        float hits;
        bool lostLife;
        bool missed;
        bool stuck;
        int kills;
    };
    const std::vector<Case> cases = {
        {"Target", 10, 1, false, false, true, 1},  {"Bull", 50, 1, false, false, true, 1},
        {"Balloon", 10, 1, false, true, false, 1},  // flies on, scores no more, no life lost
        {"Apple", 10, 1, false, true, false, 1},   {"Foliage", 0, 0, false, false, false, 0},
        {"Water", 0, 0, true, true, false, 0},     {"DeleteAll", 0, 0, true, true, false, 0},
    };
    for (const Case& c : cases) {
        SpawnTargets::ResetStageState();
        GameObject* target = world.CreateGameObject("Target");
        target->AddComponent<TargetMove>()->type = 0;
        GameObject* board = world.CreateGameObject("Board", &target->transform());
        GameObject* trigger = world.CreateGameObject("Trigger", &board->transform());
        trigger->tag = c.tag;
        // Balloons and apples carry their movement on the trigger's own object.
        if (std::string(c.tag) == "Balloon" || std::string(c.tag) == "Apple")
            trigger->AddComponent<TargetMove>()->type = 0;
        ArrowSpin* arrow = Arrow();
        arrow->TouchTrigger(*trigger);
        EXPECT_EQ(SpawnTargets::score, c.score) << c.tag;
        EXPECT_FLOAT_EQ(SpawnTargets::hits, c.hits) << c.tag;
        EXPECT_EQ(SpawnTargets::lostLife, c.lostLife) << c.tag;
        EXPECT_EQ(arrow->missed, c.missed) << c.tag;
        EXPECT_EQ(arrow->stuck, c.stuck) << c.tag;
        EXPECT_EQ(SpawnTargets::kills, c.kills) << c.tag;
        if (c.stuck) {
            EXPECT_EQ(arrow->transform().parent(), &board->transform()) << c.tag;
        }
        if (std::string(c.tag) == "Apple") {
            EXPECT_EQ(trigger->transform().parent(), &arrow->transform());
        }

        // Once missed, water costs no second life; a kill volume then removes the arrow.
        if (c.missed) {
            SpawnTargets::lostLife = false;
            GameObject* water = world.CreateGameObject("Water");
            water->tag = "Water";
            arrow->TouchTrigger(*water);
            EXPECT_FALSE(SpawnTargets::lostLife) << c.tag;
            GameObject* volume = world.CreateGameObject("Kill");
            volume->tag = "DeleteAll";
            arrow->TouchTrigger(*volume);
            EXPECT_TRUE(arrow->gameObject()->isDestroyPending()) << c.tag;
            world.Destroy(water);
            world.Destroy(volume);
        }
        world.Destroy(target);
        world.Destroy(arrow->gameObject());
        Frames(1);
    }
}

TEST_F(GalleryStage, OutcomeWordsRiseAndFadeAndTheSmallMoversMove) {
    GameObject* word = world.CreateGameObject("Word");
    auto* message = word->AddComponent<ArrowMessage>();
    Frames(1);
    const float y0 = message->screenPosition.y;
    Frames(15);  // half a second
    EXPECT_NEAR(message->screenPosition.y - y0, 5, 0.4f);
    EXPECT_NEAR(message->myAlpha, 0.25f, 0.06f);
    Frames(6);
    EXPECT_EQ(world.Find("Word"), nullptr);  // gone once its alpha ran out

    GameObject* water = world.CreateGameObject("Water");
    water->AddComponent<engine::MeshRenderer>();
    water->AddComponent<ScrollWater>();
    GameObject* log = world.CreateGameObject("Log");
    log->transform().SetPosition(Vector3(14.9f, 0, 3));
    log->AddComponent<MoveDebris>();
    GameObject* banner = world.CreateGameObject("Banner");
    banner->AddComponent<SinusWiggle>();
    Frames(31);
    EXPECT_NEAR(water->GetComponent<engine::MeshRenderer>()->material()->mainTextureOffset.x, -0.1f,
                0.01f);
    EXPECT_EQ(world.Find("Log"), nullptr);  // drifted past x 15
    const float yaw = banner->transform().localEulerAngles().y;
    const float expected = std::sin(engine::Time::time() * 0.5f) * 5;
    EXPECT_NEAR(engine::DeltaAngle(yaw, expected), 0, 0.5f);
}

}  // namespace
