// The event hub: triggers and the state they set, subscription rules, the started-objects
// barrier and what RemoveAllDelegates keeps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "game/game_event_manager.h"
#include "game/spine_types.h"

using namespace windshot;
using engine::GameObject;
using engine::World;

namespace {

// A scene component that counts what it hears.
class Listener : public engine::Behaviour {
  public:
    int starts = 0;
    int initializes = 0;
    int allStarted = 0;
    std::vector<engine::Object*> reported;
    // Listeners can share one list, which then shows the order of calls across objects. When it is
    // null, calls are only counted.
    std::vector<std::string>* order = nullptr;
    void OnStart() {
        ++starts;
        if (order) order->push_back(name() + ":start");
    }
    void OnInitialize() {
        ++initializes;
        if (order) order->push_back(name() + ":init");
    }
    void OnAllStarted(engine::Object*) { ++allStarted; }
    // The pointers are kept for counting and never followed, so an entry may outlast the object
    // that reported.
    void OnMonoStarted(engine::Object* o) { reported.push_back(o); }
};

// The hub is static and outlives each test's world, so it is reset on both sides of a test. At the
// end that happens before the world's objects are cleared.
class GameEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        RegisterGameSpineTypes();
        GameEventManager::ResetForTesting();
    }
    void TearDown() override {
        GameEventManager::ResetForTesting();
        world.Clear();
    }
    Listener* Make(const std::string& name) {
        return world.CreateGameObject(name)->AddComponent<Listener>();
    }
    World world;
};

// With nobody subscribed, any change of state must come from the trigger itself.
TEST_F(GameEvents, TriggersWithoutSubscribersOnlyMoveTheState) {
    struct Case {
        void (*trigger)();
        const char* state;  // expected afterwards, starting from "GameStatePlaying"
    };
    const std::vector<Case> cases = {
        {&GameEventManager::TriggerGameStart, "GameStatePlaying"},
        {&GameEventManager::TriggerGameInitialize, "GameStatePlaying"},
        {&GameEventManager::TriggerGamePause, "GameStatePlaying"},
        {&GameEventManager::TriggerGameUnpause, "GameStatePlaying"},
        {&GameEventManager::TriggerBossDefeat, "GameStatePlaying"},
        {&GameEventManager::TriggerGameOverLost, "GameStateGameOverLost"},
        {&GameEventManager::TriggerGameOverWin, "GameStateGameOverWin"},
    };
    // This is the state after a reset. It has to be checked before the loop, which overwrites it.
    EXPECT_EQ(GameEventManager::state, "GameStateGenerating");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Set again for each row, so that a game-over state left by one trigger cannot pass for
        // the result of the next.
        GameEventManager::state = GameEventManager::GameStatePlaying;
        cases[i].trigger();
        EXPECT_EQ(GameEventManager::state, cases[i].state) << "case " << i;
    }
}

// Three frames of 0.25 give 0.75, which shows that the trigger records the world's running time at
// the moment of the call.
TEST_F(GameEvents, GameStartRecordsTheGameTime) {
    for (int i = 0; i < 3; ++i)
        world.Frame(0.25);
    GameEventManager::TriggerGameStart();
    EXPECT_FLOAT_EQ(GameEventManager::timeWhenGameActionStarted, 0.75f);
}

// Each case registers and reports objects A, B, C ("+A" registers A, "!A" reports A) and
// counts how often the all-started event fired.
TEST_F(GameEvents, StartedObjectsBarrier) {
    // The first character of a step is the action and the rest names the object. A case fires once
    // for each report that finds or leaves the waiting list empty.
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        int fired;
        int stillWaiting;
    };
    // A report takes out one matching entry and then fires if the list is empty. In "+A", "!A",
    // "!B" the first report empties the list and the second finds it empty, so the event fires
    // twice. Losing an object only shortens the list: in "+A", "-A", "!B", "+B", "!B" the two
    // firings come from the two reports, none from the destroy.
    const std::vector<Case> cases = {
        {"report before any registration", {"!A"}, 1, 0},
        {"one registered, one report", {"+A", "!A"}, 1, 0},
        {"unregistered reporter while A waits", {"+A", "!B"}, 0, 1},
        {"unregistered reporter once the list is empty", {"+A", "!A", "!B"}, 2, 0},
        {"two registrations need two reports", {"+A", "+A", "!A"}, 0, 1},
        {"two registrations, two reports", {"+A", "+A", "!A", "!A"}, 1, 0},
        {"reports after the list emptied fire again", {"+A", "!A", "!A", "!A"}, 3, 0},
        {"two objects", {"+A", "+B", "!B", "!A"}, 1, 0},
        {"identity, not name", {"+A", "!a"}, 0, 1},
        // "-X" destroys X: an object gone before it reported is no longer awaited.
        {"destroyed before reporting", {"+A", "+B", "-A", "!B"}, 1, 0},
        {"destroyed, the other still waits", {"+A", "+B", "-A"}, 0, 1},
        {"the barrier opens again after a loss", {"+A", "-A", "!B", "+B", "!B"}, 2, 0},
        {"a destroyed reporter's earlier report still counts",
         {"+A", "+B", "!A", "-A", "!B"},
         1,
         0},
    };
    for (const Case& c : cases) {
        // Waiting entries and subscriptions from the previous case would distort the counts.
        // Clearing the world removes the old hub listener too, so a new one subscribes below.
        GameEventManager::ResetForTesting();
        world.Clear();
        Listener* hub = Make("hub");
        GameEventManager::MonoAllObjectWaitingHadBeenStarted.Add(hub, &Listener::OnAllStarted);
        GameEventManager::MonoStarted.Add(hub, &Listener::OnMonoStarted);
        // "a" is a second object that has the same name as "A".
        std::map<std::string, GameObject*> objects = {{"A", world.CreateGameObject("A")},
                                                      {"B", world.CreateGameObject("B")},
                                                      {"a", world.CreateGameObject("A")}};
        int reports = 0;
        for (const std::string& step : c.steps) {
            // The map keeps its pointer after a destroy, so a case must not name an object again
            // after its "-" step. A name that is not in the map throws.
            GameObject* o = objects.at(step.substr(1));
            if (step[0] == '-') {
                world.Destroy(o);
                world.Frame(0.02);  // destroys take effect at the end of the frame
            } else if (step[0] == '+') {
                GameEventManager::AddMonoObjectStartedToWaitFor(o);
            } else {
                GameEventManager::TriggerMonoStartedEvent(o);
                ++reports;
            }
        }
        EXPECT_EQ(hub->allStarted, c.fired) << c.name;
        EXPECT_EQ(GameEventManager::WaitingObjectCount(), c.stillWaiting) << c.name;
        // Each report must reach the MonoStarted subscribers, whether or not it opens the barrier.
        EXPECT_EQ(static_cast<int>(hub->reported.size()), reports) << c.name;
    }
}

TEST_F(GameEvents, RemoveAllDelegatesKeepsAllStartedAndBossDefeat) {
    Listener* screen = Make("screen");
    // All seven events lead to the same counter, so one number tells whether a subscription
    // survived: 0 after the first six triggers, then 1 after the boss defeat.
    for (GameEvent* e : {&GameEventManager::GameStart, &GameEventManager::GameInitialize,
                         &GameEventManager::GamePause, &GameEventManager::GameUnpause,
                         &GameEventManager::GameOverWin, &GameEventManager::GameOverLost,
                         &GameEventManager::BossDefeat})
        e->Add(screen, &Listener::OnStart);
    GameEventManager::MonoStarted.Add(screen, &Listener::OnMonoStarted);
    GameEventManager::MonoAllObjectWaitingHadBeenStarted.Add(screen, &Listener::OnAllStarted);
    // Registered twice, so that a waiting list which survives shows a count of 2 and needs two
    // reports to empty.
    GameEventManager::AddMonoObjectStartedToWaitFor(screen->gameObject());
    GameEventManager::AddMonoObjectStartedToWaitFor(screen->gameObject());
    GameEventManager::dialogIsVisible = true;
    // Differs from the state after a reset, so a RemoveAllDelegates that also reset the state
    // would be caught.
    GameEventManager::state = GameEventManager::GameStateGameOverWin;

    GameEventManager::RemoveAllDelegates();

    EXPECT_FALSE(GameEventManager::dialogIsVisible);
    EXPECT_EQ(GameEventManager::state, "GameStateGameOverWin");
    EXPECT_EQ(GameEventManager::WaitingObjectCount(), 2);
    GameEventManager::TriggerGameStart();
    GameEventManager::TriggerGameInitialize();
    GameEventManager::TriggerGamePause();
    GameEventManager::TriggerGameUnpause();
    GameEventManager::TriggerGameOverWin();
    GameEventManager::TriggerGameOverLost();
    EXPECT_EQ(screen->starts, 0);
    GameEventManager::TriggerBossDefeat();
    EXPECT_EQ(screen->starts, 1);
    // The first report takes the count from 2 to 1 and the second to 0, which fires the surviving
    // subscription once. The empty list of reporters shows that the MonoStarted subscription is
    // gone.
    GameEventManager::TriggerMonoStartedEvent(screen->gameObject());
    GameEventManager::TriggerMonoStartedEvent(screen->gameObject());
    EXPECT_TRUE(screen->reported.empty());
    EXPECT_EQ(screen->allStarted, 1);
}

// An entry is matched by its object together with its operation, and Add does not look for
// duplicates.
TEST_F(GameEvents, RemoveThenAddKeepsOneEntryAndRemoveTakesTheLast) {
    std::vector<std::string> order;
    Listener* a = Make("a");
    Listener* b = Make("b");
    a->order = b->order = &order;
    auto& e = GameEventManager::GameStart;
    // The four adds give a:start, b:start, a:start, a:init. Removing the last a:start leaves
    // a:start, b:start, a:init; removing the first would have put b:start in front.
    e.Add(a, &Listener::OnStart);
    e.Add(b, &Listener::OnStart);
    e.Add(a, &Listener::OnStart);
    e.Add(a, &Listener::OnInitialize);     // the same object, another operation: a different entry
    e.Remove(a, &Listener::OnStart);       // the last a:start goes
    e.Remove(b, &Listener::OnInitialize);  // not present: nothing
    GameEventManager::TriggerGameStart();
    EXPECT_EQ(order, (std::vector<std::string>{"a:start", "b:start", "a:init"}));

    // The usual remove-then-add subscription run twice leaves one entry.
    order.clear();
    auto& init = GameEventManager::GameInitialize;
    // The first pass removes nothing and adds one entry; the second removes that entry before
    // adding it again. Two plain adds would have called b twice.
    for (int i = 0; i < 2; ++i) {
        init.Remove(b, &Listener::OnInitialize);
        init.Add(b, &Listener::OnInitialize);
    }
    GameEventManager::TriggerGameInitialize();
    EXPECT_EQ(order, (std::vector<std::string>{"b:init"}));
}

TEST_F(GameEvents, ADestroyedSubscriberIsNeverCalled) {
    Listener* gone = Make("gone");
    Listener* kept = Make("kept");
    int goneCalls = 0;
    GameEventManager::MonoAllObjectWaitingHadBeenStarted.Add(gone, &Listener::OnAllStarted);
    GameEventManager::MonoAllObjectWaitingHadBeenStarted.Add(kept, &Listener::OnAllStarted);
    // The lambda touches only a local counter, but Of ties it to the object, so it must fall
    // silent once that object is destroyed.
    GameEventManager::BossDefeat.Add(GameEvent::Of(gone, "count", [&] { ++goneCalls; }));
    world.Destroy(gone->gameObject());
    world.Frame(0.02);  // destroys take effect at the end of the frame

    // Nothing is waiting, so even a report with a null object opens the barrier and reaches the
    // remaining subscriber.
    GameEventManager::TriggerMonoStartedEvent(nullptr);
    GameEventManager::TriggerBossDefeat();
    EXPECT_EQ(kept->allStarted, 1);
    EXPECT_EQ(goneCalls, 0);
    // The dead object's entry is no longer in the list, not merely skipped.
    EXPECT_EQ(GameEventManager::MonoAllObjectWaitingHadBeenStarted.size(), 1u);
}

TEST_F(GameEvents, HandlersMayUnsubscribeAndSubscribeDuringATrigger) {
    int first = 0, second = 0;
    auto& e = GameEventManager::GamePause;
    // The entry belongs to no object. Its call is filled in afterwards because the lambda has to
    // refer to the entry in order to remove it.
    auto self = GameEvent::Of(nullptr, "first", nullptr);
    self.call = [&] {
        ++first;
        e.Remove(self);
        e.Add(GameEvent::Of(nullptr, "second", [&] { ++second; }));
    };
    e.Add(self);
    GameEventManager::TriggerGamePause();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);  // added during the trigger: heard from the next one on
    // Only the second handler is subscribed by now, so the first count stays at 1.
    GameEventManager::TriggerGamePause();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// What the level screen does: register, report itself started on its first frame (which
// starts the game), then initialise the level.
TEST_F(GameEvents, LevelScreenSequenceStartsBeforeItInitialises) {
    std::vector<std::string> order;
    Listener* screen = Make("screen");
    Listener* controller = Make("controller");
    screen->order = controller->order = &order;
    // The screen is the only object awaited, so its single report is enough to open the barrier.
    GameEventManager::AddMonoObjectStartedToWaitFor(screen->gameObject());
    // The game start is triggered from inside the all-started event. It has therefore run
    // completely by the time TriggerMonoStartedEvent returns, and the initialise call that follows
    // cannot overtake it.
    GameEventManager::MonoAllObjectWaitingHadBeenStarted.Add(
        GameEventManager::MonoAllObjectWaitingHadBeenStarted.Of(
            screen, "start", [](engine::Object*) { GameEventManager::TriggerGameStart(); }));
    GameEventManager::GameStart.Add(screen, &Listener::OnStart);
    GameEventManager::GameInitialize.Add(controller, &Listener::OnInitialize);

    GameEventManager::TriggerMonoStartedEvent(screen->gameObject());
    GameEventManager::TriggerGameInitialize();
    EXPECT_EQ(order, (std::vector<std::string>{"screen:start", "controller:init"}));
    EXPECT_EQ(GameEventManager::state, "GameStatePlaying");
}

// Reaches the hub through registered names of the form "Class.member", which works only after the
// registration in SetUp.
TEST_F(GameEvents, StaticsAndTriggersAreReachableByName) {
    engine::Value out, result;
    std::string error;
    ASSERT_TRUE(engine::CallStatic("GameEventManager.TriggerGameOverWin", {}, result, error))
        << error;
    // Reads by name what the named call has just changed; the flag below is set by name and read
    // directly. Together they show that both ways reach the same statics.
    ASSERT_TRUE(engine::GetStatic("GameEventManager.state", out, error)) << error;
    EXPECT_EQ(out, "GameStateGameOverWin");
    ASSERT_TRUE(engine::SetStatic("GameEventManager.dialogIsVisible", true, error)) << error;
    EXPECT_TRUE(GameEventManager::dialogIsVisible);
    const engine::ValueType* states = engine::Types().FindEnum(typeid(GameStates));
    // Both pointers are asserted before use, since the comparison below follows them.
    ASSERT_NE(states, nullptr);
    ASSERT_NE(states->enumNames(), nullptr);
    EXPECT_EQ(*states->enumNames(), (std::vector<std::pair<std::string, int>>{
                                        {"menu", 0}, {"game", 1}, {"gameOver", 2}}));
}

}  // namespace
