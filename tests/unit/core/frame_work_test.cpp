// The frame's own bookkeeping: type lists kept between queries, and per-frame hooks called on
// exactly the classes that override them, through any depth of game base classes, from lists
// of those alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

std::vector<std::string> gCalls;

class Listener {
  public:
    virtual ~Listener() = default;
    virtual int channel() const { return 0; }
};

class Quiet : public Behaviour {};
class Ticker : public Behaviour {
  public:
    void Update() override { gCalls.push_back("Ticker.Update"); }
};
// Overrides nothing itself: its base's Update still runs.
class QuietTicker : public Ticker {};
// Calls its base's Update from its own, and adds the hooks the base lacks.
class LoudTicker : public Ticker {
  public:
    void Update() override {
        Ticker::Update();
        gCalls.push_back("LoudTicker.Update");
    }
    void LateUpdate() override { gCalls.push_back("LoudTicker.LateUpdate"); }
    void FixedUpdate() override { gCalls.push_back("LoudTicker.FixedUpdate"); }
};
// Reaches Component's empty hook from its own: its own part runs.
class BaseCaller : public Behaviour {
  public:
    void Update() override {
        Behaviour::Update();
        gCalls.push_back("BaseCaller.Update");
    }
};
class ListeningQuiet : public Behaviour, public Listener {};

TEST(FrameWork, HooksRunOnTheClassesThatOverrideThem) {
    gCalls.clear();
    World world;
    auto* go = world.CreateGameObject("A");
    go->AddComponent<Quiet>();
    go->AddComponent<QuietTicker>();
    go->AddComponent<LoudTicker>();
    go->AddComponent<BaseCaller>();
    world.Frame(0.02);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"LoudTicker.FixedUpdate", "Ticker.Update",
                                                "Ticker.Update", "LoudTicker.Update",
                                                "BaseCaller.Update", "LoudTicker.LateUpdate"}));
}

// A named ticker: the frame walks only the classes with hooks, in creation order, and one
// added during an Update runs from the next frame; a destroyed one stops at once.
class Named : public Behaviour {
  public:
    std::string tag;
    std::function<void()> onUpdate;
    void Update() override {
        gCalls.push_back(tag);
        if (onUpdate) onUpdate();
    }
};

TEST(FrameWork, HookedComponentsRunInCreationOrderFromTheFrameAfterTheyCame) {
    gCalls.clear();
    World world;
    auto make = [&](const std::string& tag) {
        auto* n = world.CreateGameObject(tag)->AddComponent<Named>();
        n->tag = tag;
        return n;
    };
    Named* a = make("a");
    world.CreateGameObject("quiet")->AddComponent<Quiet>();
    Named* b = make("b");
    a->onUpdate = [&] {
        make("late");
        a->onUpdate = nullptr;
    };
    world.Frame(0.01);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "b"}));
    gCalls.clear();
    world.Destroy(b->gameObject());
    world.Frame(0.01);  // b, waiting to be freed, is skipped; the late one runs
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "late"}));
    gCalls.clear();
    make("last");
    world.Frame(0.01);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "late", "last"}));
}

// The kept lists follow adding, destroying, deactivating and cross-casts, in creation order.
TEST(FrameWork, TypeListsFollowEveryChange) {
    World world;
    auto names = [&](auto list) {
        std::vector<std::string> out;
        for (auto* c : list)
            out.push_back(dynamic_cast<Component*>(c)->name());
        return out;
    };
    auto* a = world.CreateGameObject("a");
    a->AddComponent<ListeningQuiet>();
    auto* b = world.CreateGameObject("b");
    b->AddComponent<Ticker>();
    EXPECT_EQ(names(world.FindObjectsOfType<Listener>()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(names(world.FindObjectsOfType<Behaviour>()), (std::vector<std::string>{"a", "b"}));
    auto* c = world.CreateGameObject("c");
    c->AddComponent<ListeningQuiet>();
    EXPECT_EQ(names(world.FindObjectsOfType<Listener>()), (std::vector<std::string>{"a", "c"}));
    a->SetActive(false);
    EXPECT_EQ(names(world.FindObjectsOfType<Listener>()), (std::vector<std::string>{"c"}));
    EXPECT_EQ(names(world.FindObjectsOfType<Listener>(true)), (std::vector<std::string>{"a", "c"}));
    world.Destroy(c);
    EXPECT_EQ(world.FindObjectOfType<Listener>(), nullptr);  // pending destruction
    world.Frame(0.01);
    EXPECT_EQ(names(world.FindObjectsOfType<Listener>(true)), (std::vector<std::string>{"a"}));
    a->SetActive(true);
    EXPECT_EQ(world.FindObjectOfType<Listener>(),
              dynamic_cast<Listener*>(a->GetComponent<ListeningQuiet>()));
    world.Clear();
    EXPECT_TRUE(world.FindObjectsOfType<Behaviour>(true).empty());
}

}  // namespace
