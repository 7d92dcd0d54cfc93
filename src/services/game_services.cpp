/*
 * Carries the game-service outcomes from an adapter to the rest of the game. An adapter such as
 * GameCircleProxy turns its service's callbacks into GameServicesProxy events; the one live
 * GameServicesManager subscribes to them, updates its signed-in flag and the three buttons, and
 * raises events of its own. Requests go the other way: button clicks, scores and achievements
 * enter the manager, which passes them to gameServiceProxy if one is set, with scores and
 * achievements also needing the signed-in flag. Awake must run with the proxy already assigned,
 * since that is where the subscriptions are made. RegisterGameServicesTypes publishes the classes
 * to the reflection system by name.
 */
#include "services/game_services.h"

#include <mutex>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/net/deployment.h"
#include "engine/platform/device.h"

namespace windshot {

namespace Log = engine::Log;
using engine::Str;

// ---- GameServicesProxy ----

void GameServicesProxy::OnSignInSucceeded() {
    Log::Info("GameServiceProxy::OnSignInSucceeded");
    OnSignInSucceededEvent.Invoke();
}
void GameServicesProxy::OnSignInFailed() {
    Log::Info("GameServiceProxy::OnSignInFailed");
    OnSignInFailedEvent.Invoke();
}
void GameServicesProxy::OnSignedOut() {
    Log::Info("GameServiceProxy::OnSignedOut");
    OnSignedOutEvent.Invoke();
}
void GameServicesProxy::OnScoreSubmitted() {
    OnScoreSubmittedEvent.Invoke();
}

// ---- GameCircleProxy ----

void GameCircleProxy::Awake() {
    Log::Info("GameCircleProxy::Awake");
    // Keeps the adapter's object across scene loads, as the manager does with its own, so the
    // subscriptions between the two outlast a scene change.
    gameObject()->world().DontDestroyOnLoad(gameObject());
}
void GameCircleProxy::SignIn() {
    Log::Info("GameCircleProxy::SignIn");
}
// Sets the flag before the base raises the event, so a listener that reads isSignedIn already
// finds it true. The base call is qualified because the plain name would call this method again
// without end.
void GameCircleProxy::OnSignInSucceeded() {
    Log::Info("GameCircleProxy::OnSignInSucceeded");
    isSignedIn = true;
    GameServicesProxy::OnSignInSucceeded();
}
void GameCircleProxy::OnSignInFailed() {
    Log::Info("GameCircleProxy::OnSignInFailed");
    GameServicesProxy::OnSignInFailed();
}
void GameCircleProxy::OnSignedOut() {
    Log::Info("GameCircleProxy::OnSignedOut");
    GameServicesProxy::OnSignedOut();
}
void GameCircleProxy::OnScoreSubmitted() {
    GameServicesProxy::OnScoreSubmitted();
}
void GameCircleProxy::SubmitScore(float score, std::string leaderboardName) {
    Log::Info(Str("GameCircleProxy::SubmitScore ", score, " for id ", leaderboardName));
}
// Readiness of the service counts as a sign-in: the flag and the event both come from
// OnSignInSucceeded, not from SignIn, which only logs.
void GameCircleProxy::ServiceReadyHandler() {
    Log::Info("GameCircleProxy::ServiceReadyHandler");
    OnSignInSucceeded();
    isSignedIn = true;
}
// A service that is not ready counts as a failed sign-in. The error text goes to the log alone;
// the event carries no argument, so listeners never receive it.
void GameCircleProxy::ServiceNotReadyHandler(std::string error) {
    Log::Info("GameCircleProxy::ServiceNotReadyHandler " + error);
    OnSignInFailed();
}
// The string argument is dropped, so listeners learn that a score went through but not which one.
void GameCircleProxy::SubmitScoreSucceeded(std::string) {
    OnScoreSubmitted();
}
// A failed submission raises nothing, so OnScoreSubmittedEvent stands for successes.
void GameCircleProxy::SubmitScoreFailed(std::string, std::string) {}

// ---- GameServicesManager ----

namespace {
// An empty reference is skipped, so callers can show or hide the buttons without checking that
// each was found.
void SetShown(const engine::Ref<engine::GameObject>& button, bool shown) {
    if (engine::GameObject* b = button.get()) b->SetActive(shown);
}
// The search has to include inactive objects because the manager itself deactivates these buttons;
// a search of active ones would miss a button that is already hidden.
engine::GameObject* FindButton(const char* name) {
    return engine::World::Current().FindIncludingInactive(name);
}
}  // namespace

void GameServicesManager::Awake() {
    loginGameServiceButton = FindButton("LoginGameServiceButton");
    leaderboardButton = FindButton("LeaderboardButton");
    achievementButton = FindButton("AchievementButton");
    // A second manager removes itself and leaves the first in charge. It returns before
    // Attach(true), so the proxy's outcomes are not handled twice, and it calls OnEnable on the
    // survivor directly to hide the buttons that one holds.
    if (mInstance && mInstance.get() != this) {
        Log::Info("GameServicesManager Destroying new instance");
        gameObject()->world().Destroy(gameObject());
        mInstance->OnEnable();
        return;
    }
    // The parentheses around the conditional are needed: + binds tighter than ?:, so without them
    // the joined text would become the condition.
    Log::Info("GameServicesManager deviceModel=" + engine::Device::model() + " gameServiceProxy=" +
              (gameServiceProxy ? gameServiceProxy->AdapterName() : std::string("none")));
    Log::Info("GameServicesManager Assigning instance");
    mInstance = this;
    gameObject()->world().DontDestroyOnLoad(gameObject());
    Attach(true);
}

void GameServicesManager::OnEnable() {
    Log::Info("GameServicesManager::OnEnable");
    HideButtons();
}

void GameServicesManager::Start() {
    Log::Info("GameServicesManager::Start gameServiceProxy=" +
              (gameServiceProxy ? gameServiceProxy->AdapterName() : std::string("none")));
    HideButtons();
}

void GameServicesManager::OnDisable() {
    Log::Info("GameServicesManager::OnDisable");
}

void GameServicesManager::OnLevelWasLoaded(int level) {
    Log::Info(Str("GameServicesManager::OnLevelWasLoaded ", level));
}

void GameServicesManager::OnDestroy() {
    Log::Info("GameServicesManager::OnDestroy");
    // Unsubscribes first, because the proxy's events hold this object as their target and would
    // otherwise call into a destroyed manager.
    Attach(false);
    // A duplicate removed in Awake also comes through here; the comparison keeps it from clearing
    // the reference to the surviving manager.
    if (mInstance.get() == this) mInstance.reset();
}

// The outcomes reach the manager only through these subscriptions, made once by the live
// manager (remove-then-add, so a second call never doubles them).
void GameServicesManager::Attach(bool attach) {
    GameServicesProxy* proxy = gameServiceProxy.get();
    // Without a proxy nothing is subscribed and attached_ keeps its old value, so a proxy assigned
    // later needs another Attach(true).
    if (!proxy) return;
    proxy->OnSignInSucceededEvent.Remove(this, &GameServicesManager::OnSignInSucceeded);
    proxy->OnSignInFailedEvent.Remove(this, &GameServicesManager::OnSignInFailed);
    proxy->OnSignedOutEvent.Remove(this, &GameServicesManager::OnSignedOut);
    proxy->OnScoreSubmittedEvent.Remove(this, &GameServicesManager::OnScoreSubmitted);
    attached_ = attach;
    if (!attach) return;
    proxy->OnSignInSucceededEvent.Add(this, &GameServicesManager::OnSignInSucceeded);
    proxy->OnSignInFailedEvent.Add(this, &GameServicesManager::OnSignInFailed);
    proxy->OnSignedOutEvent.Add(this, &GameServicesManager::OnSignedOut);
    proxy->OnScoreSubmittedEvent.Add(this, &GameServicesManager::OnScoreSubmitted);
}

void GameServicesManager::HideButtons() {
    SetShown(loginGameServiceButton, false);
    SetShown(leaderboardButton, false);
    SetShown(achievementButton, false);
}

void GameServicesManager::OnLoginButtonClicked() {
    Log::Info(Str("GameServicesManager::OnLoginButtonClicked gameServiceProxy=",
                  gameServiceProxy ? gameServiceProxy->AdapterName() : std::string("none"),
                  " isSignedInToGameService=", isSignedInToGameService ? "true" : "false"));
    // When already signed in, the click changes nothing, not even
    // loginGameServiceButtonWasClicked.
    if (isSignedInToGameService) return;
    loginGameServiceButtonWasClicked = true;
    // Hidden before SignIn is called, so if the proxy reports an outcome during that call, the
    // outcome's handler has the last word on whether the button shows.
    SetShown(loginGameServiceButton, false);
    if (GameServicesProxy* proxy = gameServiceProxy.get()) proxy->SignIn();
}

// While signed out, a click starts the sign-in instead. The wish to see the leaderboard is not
// remembered: OnSignInSucceeded just shows the buttons, so the player has to click again.
void GameServicesManager::OnLeaderboardButtonClicked() {
    Log::Info("GameServicesManager::OnLeaderboardButtonClicked");
    GameServicesProxy* proxy = gameServiceProxy.get();
    if (!proxy) return;
    if (isSignedInToGameService)
        proxy->ShowLeaderboard();
    else
        proxy->SignIn();
}

void GameServicesManager::OnAchievementButtonClicked() {
    Log::Info("GameServicesManager::OnAchievementButtonClicked");
    GameServicesProxy* proxy = gameServiceProxy.get();
    if (!proxy) return;
    if (isSignedInToGameService)
        proxy->ShowAchievement();
    else
        proxy->SignIn();
}

void GameServicesManager::SubmitScore(int score) {
    GameServicesProxy* proxy = gameServiceProxy.get();
    if (!proxy || !isSignedInToGameService) return;
    Log::Info(Str("GameServicesManager::SubmitScore of ", score));
    // The literal 0 is an int and so picks the overload that takes a leaderboard index. The float
    // holds whole numbers exactly up to 16777216; a score of 16777217 would arrive as 16777216.
    proxy->SubmitScore(static_cast<float>(score), 0);
}

void GameServicesManager::SubmitScore(int score, std::string leaderboardId) {
    GameServicesProxy* proxy = gameServiceProxy.get();
    if (!proxy) return;
    // Logged before the signed-in check, unlike in the other overload, so this line in the log
    // does not prove that the score was sent.
    Log::Info(Str("SubmitScore ", score, " to ", leaderboardId));
    if (isSignedInToGameService) proxy->SubmitScore(static_cast<float>(score), leaderboardId);
}

void GameServicesManager::UnlockAchievement(std::string achievementId) {
    GameServicesProxy* proxy = gameServiceProxy.get();
    if (!proxy || !isSignedInToGameService) return;
    proxy->UnlockAchievement(achievementId);
}

// Unlocks each achievement whose threshold the score reaches, relying on kAchievementScores being
// in ascending order: the first entry serves as the minimum and the loop stops at the first one
// not reached. A score between the second and third thresholds unlocks entries 0 and 1. Nothing
// records earlier unlocks, so a later, higher score sends the lower ones again.
void GameServicesManager::SubmiAchievement(int score) {
    GameServicesProxy* proxy = gameServiceProxy.get();
    if (!proxy || !isSignedInToGameService || score < kAchievementScores[0]) return;
    const auto& ids = engine::Deployment::Get().gameServices.achievements;
    for (std::size_t i = 0; i < std::size(kAchievementScores); ++i) {
        if (score < kAchievementScores[i]) break;
        // Thresholds and configured ids are paired by index. With fewer ids than thresholds, the
        // surplus ones pass an empty id rather than read past the end of the list.
        proxy->UnlockAchievement(i < ids.size() ? ids[i] : std::string());
    }
}

void GameServicesManager::OnSignInSucceeded() {
    Log::Info("GameServicesManager::OnSignInSucceeded");
    // Set before the event is raised, because SubmitScore and UnlockAchievement drop their calls
    // while it is false; a listener can then submit straight away.
    isSignedInToGameService = true;
    SetShown(loginGameServiceButton, false);
    SetShown(achievementButton, true);
    SetShown(leaderboardButton, true);
    OnSignInSucceededEvent.Invoke();
}

void GameServicesManager::OnSignInFailed() {
    Log::Info("GameServicesManager::OnSignInFailed");
}

void GameServicesManager::OnSignedOut() {
    Log::Info("GameServicesManager::OnSignedOut");
    // Cleared before the event, so a score submitted by a listener is no longer passed to the
    // proxy.
    isSignedInToGameService = false;
    SetShown(loginGameServiceButton, true);
    SetShown(achievementButton, false);
    SetShown(leaderboardButton, false);
    OnSignedOutEvent.Invoke();
}

void GameServicesManager::OnScoreSubmitted() {
    OnScoreSubmittedEvent.Invoke();
}

void GameServicesManager::OnAchievementUpdated() {
    OnAchievementUpdatedEvent.Invoke();
}

// Forgets the instance and replaces the five events with empty ones, dropping their listeners. It
// neither destroys a manager nor calls Attach(false), so a living one stays subscribed to its
// proxy.
void GameServicesManager::ResetForTesting() {
    mInstance.reset();
    OnSignInSucceededEvent = {};
    OnSignInFailedEvent = {};
    OnSignedOutEvent = {};
    OnScoreSubmittedEvent = {};
    OnAchievementUpdatedEvent = {};
}

void RegisterGameServicesTypes() {
    static std::once_flag once;
    // Repeated calls register nothing twice, and a concurrent caller waits until the first has
    // finished. If the registration throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        using engine::Behaviour;
        using engine::Class;
        // The core types come first because Behaviour is the base named in the registrations
        // below; likewise GameServicesProxy is registered before the adapters derived from it.
        engine::RegisterCoreTypes();

        using P = GameServicesProxy;
        Class<GameServicesProxy, Behaviour>("GameServicesProxy")
            .Method("SignIn", &P::SignIn)
            .Method("SignOut", &P::SignOut)
            .Method("ShowLeaderboard", &P::ShowLeaderboard)
            .Method("ShowAchievement", &P::ShowAchievement)
            .Method("OnGUI", &P::OnGUI)
            .Method("OnSignInSucceeded", &P::OnSignInSucceeded)
            .Method("OnSignInFailed", &P::OnSignInFailed)
            .Method("OnSignedOut", &P::OnSignedOut)
            .Method("OnScoreSubmitted", &P::OnScoreSubmitted)
            .Method("IsSignedIn", &P::IsSignedIn)
            // Same-named overloads take names of their own: by index, by name.
            .Method("SubmitScore", static_cast<void (P::*)(float, int)>(&P::SubmitScore))
            .Method("SubmitScoreByName",
                    static_cast<void (P::*)(float, std::string)>(&P::SubmitScore))
            .Method("UnlockAchievement", static_cast<void (P::*)(int)>(&P::UnlockAchievement))
            .Method("UnlockAchievementById",
                    static_cast<void (P::*)(std::string)>(&P::UnlockAchievement));

        using GCP = GameCircleProxy;
        Class<GameCircleProxy, GameServicesProxy>("GameCircleProxy")
            .Field("isSignedIn", &GCP::isSignedIn)
            .Field("usesLeaderboards", &GCP::usesLeaderboards)
            .Field("usesAchievements", &GCP::usesAchievements)
            .Field("usesWhispersync", &GCP::usesWhispersync)
            .Method("ServiceReadyHandler", &GCP::ServiceReadyHandler)
            .Method("ServiceNotReadyHandler", &GCP::ServiceNotReadyHandler)
            .Method("SubmitScoreSucceeded", &GCP::SubmitScoreSucceeded)
            .Method("SubmitScoreFailed", &GCP::SubmitScoreFailed);

        using GC = GameCenter;
        Class<GameCenter, GameServicesProxy>("GameCenter")
            .Method("SignInToGameCenter", &GC::SignInToGameCenter)
            .Method("UnlockGameCenterAchievement", &GC::UnlockGameCenterAchievement)
            .Method("SubmitGameCenterScore", &GC::SubmitGameCenterScore)
            .Method("ReportAchievement", &GC::ReportAchievement)
            .Method("ProcessAuthentication", &GC::ProcessAuthentication)
            .Method("ProcessLoadedAchievements", &GC::ProcessLoadedAchievements);
        Class<GameCircle, GameServicesProxy>("GameCircle");
        Class<GooglePlayProxy, GameServicesProxy>("GooglePlayProxy");

        using M = GameServicesManager;
        // Names do not line up with the proxy's: "UnlockAchievement" takes a string id here but an
        // int on GameServicesProxy, where the string form is "UnlockAchievementById". The scores
        // differ too: "SubmitScoreToLeaderboard" here, "SubmitScoreByName" there.
        Class<GameServicesManager, Behaviour>("GameServicesManager")
            .StaticField("mInstance", &M::mInstance)
            .Field("loginGameServiceButtonWasClicked", &M::loginGameServiceButtonWasClicked)
            .Field("loginGameServiceButton", &M::loginGameServiceButton)
            .Field("leaderboardButton", &M::leaderboardButton)
            .Field("achievementButton", &M::achievementButton)
            .Field("gameServiceProxy", &M::gameServiceProxy)
            .Field("isSignedInToGameService", &M::isSignedInToGameService)
            .StaticMethod("GetInstance", &M::GetInstance)
            .Method("IsSignedIn", &M::IsSignedIn)
            .Method("IsAvailable", &M::IsAvailable)
            .Method("OnLoginButtonClicked", &M::OnLoginButtonClicked)
            .Method("OnLeaderboardButtonClicked", &M::OnLeaderboardButtonClicked)
            .Method("OnAchievementButtonClicked", &M::OnAchievementButtonClicked)
            .Method("SubmitScore", static_cast<void (M::*)(int)>(&M::SubmitScore))
            .Method("SubmitScoreToLeaderboard",
                    static_cast<void (M::*)(int, std::string)>(&M::SubmitScore))
            .Method("UnlockAchievement", &M::UnlockAchievement)
            .Method("SubmiAchievement", &M::SubmiAchievement)
            .Method("OnSignInSucceeded", &M::OnSignInSucceeded)
            .Method("OnSignInFailed", &M::OnSignInFailed)
            .Method("OnSignedOut", &M::OnSignedOut)
            .Method("OnScoreSubmitted", &M::OnScoreSubmitted)
            .Method("OnAchievementUpdated", &M::OnAchievementUpdated)
            .Method("OnLevelWasLoaded", &M::OnLevelWasLoaded)
            .Method("OnGamesLoaded", &M::OnGamesLoaded)
            .Method("OnLeaderboardScoresLoaded", &M::OnLeaderboardScoresLoaded)
            .Method("OnLeaderboardMetadataLoaded", &M::OnLeaderboardMetadataLoaded)
            .Method("OnAchievementsLoaded", &M::OnAchievementsLoaded);
    });
}

}  // namespace windshot
