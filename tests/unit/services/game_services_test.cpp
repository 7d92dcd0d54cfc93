// The game-services manager against a recording adapter: presses with and without an adapter,
// signed in and out, the achievement thresholds, scores while signed out, a second manager
// arriving with a later scene, and the adapter's outcomes reaching the manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/modules.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_manager.h"
#include "engine/data/scene_system.h"
#include "engine/net/deployment.h"
#include "services/game_services.h"

namespace {

using namespace engine;
using namespace windshot;

// Remembers every call that reaches the adapter, in order.
class RecordingProxy : public GameServicesProxy {
  public:
    // Each call is kept as text with its arguments, so a test can compare content, number and
    // order in one check. Tests that loop over rows clear it before each row.
    std::vector<std::string> calls;
    void SignIn() override { calls.push_back("SignIn"); }
    void ShowLeaderboard() override { calls.push_back("ShowLeaderboard"); }
    void ShowAchievement() override { calls.push_back("ShowAchievement"); }
    // The "#" marks a board given by index, the overload below writes the name bare, so a recorded
    // line shows which overload ran: "SubmitScore 7 #0" against "SubmitScore 42 board". The cast
    // to int keeps to_string from adding six decimals.
    void SubmitScore(float score, int index) override {
        calls.push_back("SubmitScore " + std::to_string(static_cast<int>(score)) + " #" +
                        std::to_string(index));
    }
    void SubmitScore(float score, std::string name) override {
        calls.push_back("SubmitScore " + std::to_string(static_cast<int>(score)) + " " + name);
    }
    void UnlockAchievement(std::string id) override { calls.push_back("Unlock " + id); }
};

// Looks for a line with exactly this text, not one that merely contains it. Callers take
// Log::LastSequence() just before the action, so lines from earlier steps or tests don't count.
bool Logged(std::uint64_t since, const std::string& text) {
    for (const LogLine& l : Log::Since(since))
        if (l.text == text) return true;
    return false;
}

// Fixture for the manager. Its instance and events are static and the deployment is global, so
// they are reset on both sides of each test, while the world and the buttons belong to the single
// test.
class GameServices : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterAllTypes();
        GameServicesManager::ResetForTesting();
        Deployment d;
        // The ids are matched by position to the score thresholds 10, 20, 30, 50 and 100, so their
        // order here matters.
        d.gameServices.achievements = {"a10", "a20", "a30", "a50", "a100"};
        Deployment::Set(d);
    }
    void TearDown() override {
        // The managers are destroyed first, while their static state still exists, and only then
        // is that state reset.
        world.Clear();
        GameServicesManager::ResetForTesting();
        Deployment::Reset();
    }
    // The three buttons (shown) and a manager, with or without a recording adapter.
    GameServicesManager* MakeManager(bool withAdapter) {
        // The manager is handed no pointers to the buttons, so they must carry these names and
        // exist before its first frame.
        world.BeginCreation();
        for (const char* n : {"LoginGameServiceButton", "LeaderboardButton", "AchievementButton"})
            buttons.push_back(world.CreateGameObject(n));
        GameObject* o = world.CreateGameObject("GameServices");
        if (withAdapter) proxy = o->AddComponent<RecordingProxy>();
        auto* m = o->AddComponent<GameServicesManager>();
        // Assigned before EndCreation and the first frame, by which time the manager has
        // subscribed to the adapter's events. Without an adapter this is null, which is the case
        // some tests want.
        m->gameServiceProxy = proxy;
        world.EndCreation();
        world.Frame(1.0 / 30);
        return m;
    }
    // The index follows the order in MakeManager: 0 is login, 1 the leaderboard, 2 the
    // achievements.
    bool Shown(int i) { return buttons[static_cast<std::size_t>(i)]->activeSelf(); }
    // Undoes the hiding done when the manager started, so that a test can tell which buttons a
    // later action hides.
    void ShowAll() {
        for (GameObject* b : buttons)
            b->SetActive(true);
    }

    World world;
    std::vector<GameObject*> buttons;
    RecordingProxy* proxy = nullptr;
};

TEST_F(GameServices, StartsSignedOutWithEveryButtonHidden) {
    GameServicesManager* m = MakeManager(true);
    EXPECT_EQ(GameServicesManager::GetInstance(), m);
    EXPECT_FALSE(m->IsSignedIn());
    // Available means that there is an adapter, not that anyone is signed in; without one the same
    // call gives false.
    EXPECT_TRUE(m->IsAvailable());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Shown(i)) << i;
}

TEST_F(GameServices, WithoutAnAdapterOnlyTheLoginPressDoesAnythingAndItHidesTheLoginButton) {
    GameServicesManager* m = MakeManager(false);
    ShowAll();
    m->OnLeaderboardButtonClicked();
    m->OnAchievementButtonClicked();
    EXPECT_TRUE(Shown(0) && Shown(1) && Shown(2));
    // The two board presses leave the flag alone; only the login press sets it, even though there
    // is no adapter to sign in with.
    EXPECT_FALSE(m->loginGameServiceButtonWasClicked);
    m->OnLoginButtonClicked();
    EXPECT_FALSE(Shown(0));
    EXPECT_TRUE(Shown(1) && Shown(2));
    EXPECT_TRUE(m->loginGameServiceButtonWasClicked);
    EXPECT_FALSE(m->IsAvailable());
}

TEST_F(GameServices, PressesSignInWhileSignedOutAndShowTheBoardsOnceSignedIn) {
    struct Case {
        // A member pointer lets one loop drive all three handlers through the same check.
        void (GameServicesManager::*press)();
        bool signedIn;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {&GameServicesManager::OnLoginButtonClicked, false, {"SignIn"}},
        {&GameServicesManager::OnLoginButtonClicked, true, {}},
        {&GameServicesManager::OnLeaderboardButtonClicked, false, {"SignIn"}},
        {&GameServicesManager::OnLeaderboardButtonClicked, true, {"ShowLeaderboard"}},
        {&GameServicesManager::OnAchievementButtonClicked, false, {"SignIn"}},
        {&GameServicesManager::OnAchievementButtonClicked, true, {"ShowAchievement"}},
    };
    GameServicesManager* m = MakeManager(true);
    int row = 0;
    for (const Case& c : cases) {
        proxy->calls.clear();
        // Set directly on the manager, so no sign-in runs through the adapter and its record holds
        // only what the press caused.
        m->isSignedInToGameService = c.signedIn;
        (m->*c.press)();
        EXPECT_EQ(proxy->calls, c.calls) << "row " << row++;
    }
}

// A threshold counts as reached at its exact value: 10 unlocks the first and 50 the fourth, while
// 35 stops after the third. Signed out, even 250 sends nothing.
TEST_F(GameServices, AchievementsUnlockForEveryThresholdTheScoreReachesInOrder) {
    struct Case {
        int score;
        bool signedIn;
        std::vector<std::string> unlocked;
    };
    const Case cases[] = {
        {9, true, {}},
        {10, true, {"Unlock a10"}},
        {35, true, {"Unlock a10", "Unlock a20", "Unlock a30"}},
        {50, true, {"Unlock a10", "Unlock a20", "Unlock a30", "Unlock a50"}},
        {250, true, {"Unlock a10", "Unlock a20", "Unlock a30", "Unlock a50", "Unlock a100"}},
        {250, false, {}},
    };
    GameServicesManager* m = MakeManager(true);
    for (const Case& c : cases) {
        proxy->calls.clear();
        m->isSignedInToGameService = c.signedIn;
        // One manager serves every row, and a10 is expected again each time, so the manager does
        // not hold back achievements it has already sent.
        m->SubmiAchievement(c.score);
        EXPECT_EQ(proxy->calls, c.unlocked) << c.score << (c.signedIn ? " in" : " out");
    }
}

TEST_F(GameServices, ScoresReachTheAdapterOnlyWhileSignedInAndTheAttemptIsLogged) {
    GameServicesManager* m = MakeManager(true);
    std::uint64_t since = Log::LastSequence();
    m->SubmitScore(42, "board");
    m->SubmitScore(42);
    // The attempt is logged even though signed out nothing reaches the adapter.
    EXPECT_TRUE(Logged(since, "SubmitScore 42 to board"));
    EXPECT_TRUE(proxy->calls.empty());
    m->isSignedInToGameService = true;
    since = Log::LastSequence();
    m->SubmitScore(42, "board");
    // Without a board name the score goes out by index, 0 by default, which the record shows as
    // "#0".
    m->SubmitScore(7);
    EXPECT_TRUE(Logged(since, "GameServicesManager::SubmitScore of 7"));
    EXPECT_EQ(proxy->calls, (std::vector<std::string>{"SubmitScore 42 board", "SubmitScore 7 #0"}));
}

TEST_F(GameServices, TheAdaptersOutcomesReachTheManagerAndItsButtons) {
    GameServicesManager* m = MakeManager(true);
    int succeeded = 0, signedOut = 0;
    // The events are static, while the callbacks hold references to this function's locals, so
    // they must not be raised after the test returns.
    GameServicesManager::OnSignInSucceededEvent.Add(
        GameServiceEvent::Of(nullptr, "count", [&] { ++succeeded; }));
    GameServicesManager::OnSignedOutEvent.Add(
        GameServiceEvent::Of(nullptr, "count", [&] { ++signedOut; }));
    std::uint64_t since = Log::LastSequence();

    // A failure passes through the adapter and on to the manager, each writing its own line. It
    // changes no button: login stays hidden as it was from the start.
    proxy->OnSignInFailed();
    EXPECT_TRUE(Logged(since, "GameServiceProxy::OnSignInFailed"));
    EXPECT_TRUE(Logged(since, "GameServicesManager::OnSignInFailed"));
    EXPECT_FALSE(m->IsSignedIn());
    EXPECT_FALSE(Shown(0));

    // Success swaps the buttons, with both boards shown and login hidden; signing out below swaps
    // them back. Each also raises the manager's own event once.
    proxy->OnSignInSucceeded();
    EXPECT_TRUE(Logged(since, "GameServiceProxy::OnSignInSucceeded"));
    EXPECT_TRUE(m->IsSignedIn());
    EXPECT_FALSE(Shown(0));
    EXPECT_TRUE(Shown(1) && Shown(2));
    EXPECT_EQ(succeeded, 1);

    proxy->OnSignedOut();
    EXPECT_FALSE(m->IsSignedIn());
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Shown(1) || Shown(2));
    EXPECT_EQ(signedOut, 1);

    // Once the manager is gone the adapter has no one to tell.
    world.Destroy(m->gameObject());
    world.Frame(1.0 / 30);
    EXPECT_EQ(GameServicesManager::GetInstance(), nullptr);
}

TEST_F(GameServices, ADestroyedManagerLeavesNoSubscriptionOnItsAdapter) {
    // The adapter outlives the manager here: it sits on an object of its own.
    world.BeginCreation();
    GameObject* a = world.CreateGameObject("Adapter");
    auto* p = a->AddComponent<RecordingProxy>();
    GameObject* o = world.CreateGameObject("GameServices");
    auto* m = o->AddComponent<GameServicesManager>();
    m->gameServiceProxy = p;
    world.EndCreation();
    world.Frame(1.0 / 30);
    // One subscription per event. A second would make the manager handle each outcome twice.
    EXPECT_EQ(p->OnSignInSucceededEvent.size(), 1u);
    EXPECT_EQ(p->OnScoreSubmittedEvent.size(), 1u);
    world.Destroy(o);
    world.Frame(1.0 / 30);
    // All four events must be empty, since a callback left behind would reach into a destroyed
    // manager the next time the adapter reports.
    EXPECT_TRUE(p->OnSignInSucceededEvent.empty());
    EXPECT_TRUE(p->OnSignInFailedEvent.empty());
    EXPECT_TRUE(p->OnSignedOutEvent.empty());
    EXPECT_TRUE(p->OnScoreSubmittedEvent.empty());
}

TEST_F(GameServices, ASecondManagerDestroysItselfAndHidesTheFirstManagersButtons) {
    GameServicesManager* first = MakeManager(true);
    // The first manager hid the buttons when it started. Showing them again means that the checks
    // at the end can only pass if the second manager's arrival hides them.
    ShowAll();
    std::uint64_t since = Log::LastSequence();
    world.BeginCreation();
    // A name of its own, so the lookup below can tell that this object, and not the first, is
    // gone.
    GameObject* second = world.CreateGameObject("GameServices (later scene)");
    second->AddComponent<GameServicesManager>();
    world.EndCreation();
    world.Frame(1.0 / 30);
    EXPECT_TRUE(Logged(since, "GameServicesManager Destroying new instance"));
    EXPECT_EQ(GameServicesManager::GetInstance(), first);
    EXPECT_EQ(world.Find("GameServices (later scene)"), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Shown(i)) << i;
}

TEST_F(GameServices, GameCircleRecordsACompletedSignInAndLogsItsScores) {
    world.BeginCreation();
    GameObject* o = world.CreateGameObject("GameServices");
    auto* circle = o->AddComponent<GameCircleProxy>();
    auto* m = o->AddComponent<GameServicesManager>();
    m->gameServiceProxy = circle;
    world.EndCreation();
    world.Frame(1.0 / 30);
    EXPECT_FALSE(circle->IsSignedIn());
    std::uint64_t since = Log::LastSequence();
    circle->SignIn();
    EXPECT_TRUE(Logged(since, "GameCircleProxy::SignIn"));
    EXPECT_FALSE(m->IsSignedIn());  // nothing answers
    // Sign-in takes two steps with this adapter: SignIn only logs the request, and this handler
    // completes it, after which the manager learns of it through the adapter's event.
    circle->ServiceReadyHandler();
    EXPECT_TRUE(circle->IsSignedIn());
    EXPECT_TRUE(m->IsSignedIn());
    since = Log::LastSequence();
    m->SubmitScore(12, "lb");
    EXPECT_TRUE(Logged(since, "GameCircleProxy::SubmitScore 12 for id lb"));
}

TEST_F(GameServices, ThePrefabCarriesAnInertAdapterAndHidesTheButtonsOfItsScene) {
    // This is the one test here that reads real assets, so it sets the path itself and puts it
    // back at the end; the fixture does neither.
    Application::SetAssetsPath(WINDSHOT_SOURCE_DIR "/assets");
    ReloadProject();
    InstallSceneManager(world);
    // Created before the prefab, because its manager looks for them when it starts.
    for (const char* n : {"LoginGameServiceButton", "LeaderboardButton", "AchievementButton"})
        buttons.push_back(world.CreateGameObject(n));
    GameObject* o = Resources::InstantiatePrefab("GameServicesManager");
    ASSERT_NE(o, nullptr);
    world.Frame(1.0 / 30);
    GameServicesManager* m = GameServicesManager::GetInstance();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->gameServiceProxy.get(), nullptr);
    EXPECT_EQ(m->gameServiceProxy->AdapterName(), "GooglePlayProxy");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Shown(i)) << i;
    // The press reaches the prefab's adapter, which completes no sign-in, so the manager stays
    // signed out.
    m->OnLoginButtonClicked();
    EXPECT_FALSE(m->IsSignedIn());
    Application::SetAssetsPath("assets");
    ReloadProject();
}

}  // namespace
