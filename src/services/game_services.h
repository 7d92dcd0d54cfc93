// Sign-in, scores and achievements of a platform's online game service, behind adapters. None
// of the adapters here talks to a service, so sign-in never completes and the layer stays
// inert; the menus' three game-service buttons stay hidden.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "game/game_event.h"

namespace windshot {

using GameServiceEvent = GameEventList<>;

// The adapter interface. Every operation does nothing here; the outcome callbacks log and
// raise the matching event.
class GameServicesProxy : public engine::Behaviour {
  public:
    GameServiceEvent OnSignInSucceededEvent;
    GameServiceEvent OnSignInFailedEvent;
    GameServiceEvent OnSignedOutEvent;
    GameServiceEvent OnScoreSubmittedEvent;

    void Awake() override {}
    void OnDestroy() override {}
    virtual void SignIn() {}
    virtual void SignOut() {}
    virtual void ShowLeaderboard() {}
    virtual void ShowAchievement() {}
    void OnGUI() {}  // the immediate-mode GUI step
    virtual void OnSignInSucceeded();
    virtual void OnSignInFailed();
    virtual void OnSignedOut();
    virtual void OnScoreSubmitted();
    virtual bool IsSignedIn() { return false; }
    virtual void SubmitScore(float /*score*/, int /*leaderboardIndex*/) {}
    virtual void SubmitScore(float /*score*/, std::string /*leaderboardName*/) {}
    virtual void UnlockAchievement(int /*achievementIndex*/) {}
    virtual void UnlockAchievement(std::string /*achievementId*/) {}
    // The adapter's class name, for the log.
    virtual std::string AdapterName() const { return "GameServicesProxy"; }
};

// Amazon GameCircle. Its service callbacks exist but nothing connects them to a service.
class GameCircleProxy : public GameServicesProxy {
  public:
    bool isSignedIn = false;
    bool usesLeaderboards = true;
    bool usesAchievements = false;
    bool usesWhispersync = true;

    void Awake() override;
    void SignIn() override;
    void OnSignInSucceeded() override;
    void OnSignInFailed() override;
    void OnSignedOut() override;
    void OnScoreSubmitted() override;
    // What the adapter recorded: true after a completed sign-in.
    bool IsSignedIn() override { return isSignedIn; }
    using GameServicesProxy::SubmitScore;
    void SubmitScore(float score, std::string leaderboardName) override;
    std::string AdapterName() const override { return "GameCircleProxy"; }

    // The service's callbacks.
    void ServiceReadyHandler();
    void ServiceNotReadyHandler(std::string error);
    void SubmitScoreSucceeded(std::string leaderboardId);
    void SubmitScoreFailed(std::string leaderboardId, std::string error);
};

// Apple Game Center: its own empty operations; calls through the adapter interface reach the
// base behaviour.
class GameCenter : public GameServicesProxy {
  public:
    void Start() override {}
    void Update() override {}
    void SignInToGameCenter() {}
    void UnlockGameCenterAchievement(std::string /*achievementId*/) {}
    void SubmitGameCenterScore(float /*score*/, std::string /*myLeaderboardId*/) {}
    void ReportAchievement(std::string /*achievementId*/, float /*progress*/) {}
    void ProcessAuthentication(bool /*success*/) {}
    void ProcessLoadedAchievements(int /*count*/) {}
    std::string AdapterName() const override { return "GameCenter"; }
};

class GameCircle : public GameServicesProxy {
  public:
    std::string AdapterName() const override { return "GameCircle"; }
};

class GooglePlayProxy : public GameServicesProxy {
  public:
    std::string AdapterName() const override { return "GooglePlayProxy"; }
};

// The live manager survives scene loads; a later one destroys itself. It owns the buttons of
// the scene it was created in, forwards presses, scores and achievements to its adapter and
// re-announces the adapter's outcomes.
class GameServicesManager : public engine::Behaviour {
  public:
    static inline engine::Ref<GameServicesManager> mInstance;
    bool loginGameServiceButtonWasClicked = false;
    engine::Ref<engine::GameObject> loginGameServiceButton;
    engine::Ref<engine::GameObject> leaderboardButton;
    engine::Ref<engine::GameObject> achievementButton;
    engine::Ref<GameServicesProxy> gameServiceProxy;
    bool isSignedInToGameService = false;

    static inline GameServiceEvent OnSignInSucceededEvent;
    static inline GameServiceEvent OnSignInFailedEvent;
    static inline GameServiceEvent OnSignedOutEvent;
    static inline GameServiceEvent OnScoreSubmittedEvent;
    static inline GameServiceEvent OnAchievementUpdatedEvent;

    // Score thresholds of the five achievements, in the order of their identifiers.
    static constexpr int kAchievementScores[5] = {10, 20, 30, 50, 100};

    static GameServicesManager* GetInstance() { return mInstance.get(); }
    bool IsSignedIn() const { return isSignedInToGameService; }
    bool IsAvailable() const { return static_cast<bool>(gameServiceProxy); }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnLevelWasLoaded(int level);

    void OnLoginButtonClicked();
    void OnLeaderboardButtonClicked();
    void OnAchievementButtonClicked();
    void SubmitScore(int score);
    void SubmitScore(int score, std::string leaderboardId);
    void UnlockAchievement(std::string achievementId);
    void SubmiAchievement(int score);

    void OnSignInSucceeded();
    void OnSignInFailed();
    void OnSignedOut();
    void OnScoreSubmitted();
    void OnAchievementUpdated();
    void OnGamesLoaded() {}
    void OnLeaderboardScoresLoaded() {}
    void OnLeaderboardMetadataLoaded() {}
    void OnAchievementsLoaded() {}

    // Statics back to a fresh process; tests only.
    static void ResetForTesting();

  private:
    void HideButtons();
    void Attach(bool attach);
    bool attached_ = false;
};

// Declares the manager, the adapter interface and the four adapters. Idempotent.
void RegisterGameServicesTypes();

}  // namespace windshot
