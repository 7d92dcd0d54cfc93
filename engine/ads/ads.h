// The advertising network the game talks to: our own stand-in with the shape of a mobile ad
// SDK. It serves made-up ads that it draws itself and never opens a network connection.
//
//   InstallAds(world);                                  // once; the world owns it
//   AdNetwork::Initialize([](const AdInitStatus&) {});
//   auto banner = std::make_shared<BannerView>(unit, AdSize::SmartBanner(), AdPosition::Bottom);
//   banner->OnAdLoaded.Add("mine", [] { ... });
//   banner->LoadAd(AdRequest::Builder().AddExtra("npa", "1").Build());
//
// How it behaves:
// - Everything runs on the main thread. A load completes `latencyFrames` frames later
//   (deployment setting ads.network.latencyFrames), in the frame's first step, before any
//   Update; whether it fills is decided by ads.network.fill and ads.network.fail.
// - Events never fire inside the call that caused them: a Show's "opening" comes at the
//   start of the next frame, a load's result when it completes.
// - A full-screen ad (interstitial or rewarded video) covers the screen, pauses the game
//   underneath (time scale 0, and the pause handler, which the application points at the
//   audio) and swallows the input meant for the game. After ads.network.closeAfterSeconds of
//   real time its close button appears; a click or touch on it, Escape or pad B (331), or
//   select or pad A (it is the one focused control) closes it, the time scale comes back and
//   "closed" fires.
// - Every load is written to the request record (unit, test devices, extras) and the log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/math/math.h"

namespace engine {

enum class AdKind { Banner, Interstitial, Rewarded };
const char* AdKindName(AdKind kind);  // "banner", "interstitial", "rewarded"

enum class MaxAdContentRating { G, PG, T, MA };
enum class AdPosition { Top, Bottom, Custom };

// What the network raises where a real SDK would throw: initialisation that the deployment
// makes fail, or an operation on a destroyed ad.
class AdError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An ordered list of named handlers. Adding under a name that is already attached attaches
// a second handler, as event lists do; Remove first to attach once.
template <class... A>
class AdEvent {
  public:
    using Handler = std::function<void(A...)>;
    void Add(std::string name, Handler handler) {
        handlers_.emplace_back(std::move(name), std::move(handler));
    }
    // Detaches the first handler of that name, if any.
    void Remove(std::string_view name) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->first == name) {
                handlers_.erase(it);
                return;
            }
    }
    void Clear() { handlers_.clear(); }
    std::size_t count() const { return handlers_.size(); }
    // Handlers may attach or detach meanwhile; the ones attached at the start all run.
    void Raise(A... args) const {
        auto copy = handlers_;
        for (auto& h : copy)
            if (h.second) h.second(args...);
    }

  private:
    std::vector<std::pair<std::string, Handler>> handlers_;
};

struct AdInitStatus {
    bool ready = true;
    std::string description = "stand-in network ready";
};

struct RequestConfiguration {
    MaxAdContentRating maxAdContentRating = MaxAdContentRating::G;
};

struct AdRequest {
    std::vector<std::string> testDevices;
    std::vector<std::pair<std::string, std::string>> extras;  // in the order added

    std::optional<std::string> Extra(std::string_view key) const;

    class Builder;
};

class AdRequest::Builder {
  public:
    Builder& AddTestDevice(std::string id);
    Builder& AddExtra(std::string key, std::string value);
    AdRequest Build() const { return request_; }

  private:
    AdRequest request_;
};

// Banner sizes in density-independent pixels (dp; a dp is dpi / 160 pixels, at least one).
struct AdSize {
    enum class Kind { Fixed, Smart, Adaptive };
    static constexpr int kFullWidth = -1;
    Kind kind = Kind::Fixed;
    int width = 320;
    int height = 50;

    static AdSize Banner() { return {}; }
    // The full width of the safe area; 32, 50 or 90 dp high by the screen's height.
    static AdSize SmartBanner() { return {Kind::Smart, kFullWidth, 0}; }
    // The anchored adaptive size for the current orientation: 50 to 90 dp high, never more
    // than 15% of the screen's height.
    static AdSize CurrentOrientationAnchoredAdaptive(int widthDp) {
        return {Kind::Adaptive, widthDp, 0};
    }
    // The size in pixels on the current screen.
    Vector2 Pixels() const;
};

struct AdReward {
    std::string type = "carrots";
    double amount = 10;
};

// One load as the network saw it.
struct AdRequestRecord {
    enum class Outcome { Pending, Loaded, Failed, Dropped };
    std::int64_t frame = 0;  // the frame the load was asked for
    AdKind kind = AdKind::Banner;
    std::string unitId;
    std::vector<std::string> testDevices;
    std::vector<std::pair<std::string, std::string>> extras;
    MaxAdContentRating maxAdContentRating = MaxAdContentRating::G;
    Outcome outcome = Outcome::Pending;
    std::string error;  // why it failed or was dropped

    std::optional<std::string> Extra(std::string_view key) const;
};

// The events every ad has.
struct AdEvents {
    AdEvent<> OnAdLoaded;
    AdEvent<const std::string&> OnAdFailedToLoad;  // the network's message
    AdEvent<> OnAdOpening;
    AdEvent<> OnAdClosed;
    AdEvent<> OnAdLeavingApplication;  // the player clicked the ad (nothing is opened)
};

class BannerView : public AdEvents {
  public:
    BannerView(std::string unitId, AdSize size, AdPosition position);
    // x, y in dp from the top-left corner of the safe area, so a notch never covers it.
    BannerView(std::string unitId, AdSize size, int x, int y);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    // A new load replaces one still pending. A banner that loads shows itself, as real
    // banners do, even if hidden before; hide it from OnAdLoaded when it is not wanted.
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    // Frees it: nothing more is drawn, loaded or raised. Other calls then throw AdError.
    void Destroy();

    const std::string& unitId() const { return unitId_; }
    AdPosition position() const { return position_; }
    bool isLoaded() const { return loaded_; }
    bool isShown() const { return shown_; }
    bool isDestroyed() const { return destroyed_; }
    // Drawn this frame: loaded, shown and not destroyed.
    bool isVisible() const { return loaded_ && shown_ && !destroyed_; }
    // Where it is drawn, in pixels from the bottom-left corner of the screen.
    Rect PixelRect() const;

  private:
    friend struct AdNetworkState;
    void Check(const char* what) const;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    int x_ = 0, y_ = 0;
    bool loaded_ = false;
    bool shown_ = true;
    bool destroyed_ = false;
    std::uint64_t loadId_ = 0;
    std::size_t creative_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class InterstitialAd : public AdEvents {
  public:
    explicit InterstitialAd(std::string unitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void LoadAd(const AdRequest& request);
    // True from a successful load until it is shown: an ad is shown once.
    bool IsLoaded() const;
    // Opens it over the game when loaded (logged and ignored otherwise, or while another
    // full-screen ad is up).
    void Show();
    void Destroy();

    const std::string& unitId() const { return unitId_; }
    bool isDestroyed() const { return destroyed_; }

  private:
    friend struct AdNetworkState;
    void Check(const char* what) const;
    std::string unitId_;
    bool loaded_ = false;
    bool destroyed_ = false;
    std::uint64_t loadId_ = 0;
    std::size_t creative_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The network's one rewarded-video object.
class RewardBasedVideoAd : public AdEvents {
  public:
    static RewardBasedVideoAd& Instance();

    void LoadAd(const AdRequest& request, const std::string& unitId);
    bool IsLoaded() const { return loaded_; }
    // Plays it when loaded: the reward is granted once its countdown has run out; closing
    // earlier forfeits it.
    void Show();

    AdEvent<> OnAdStarted;
    AdEvent<const AdReward&> OnAdRewarded;

  private:
    friend struct AdNetworkState;
    RewardBasedVideoAd() = default;
    bool loaded_ = false;
    std::uint64_t loadId_ = 0;
    std::string unitId_;
    std::size_t creative_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The network itself: process-wide, like a platform SDK.
namespace AdNetwork {

// Throws AdError when the deployment makes initialisation fail; the completion callback
// runs at the start of the next frame.
void Initialize(std::function<void(const AdInitStatus&)> completed);
bool isInitialized();
void SetRequestConfiguration(const RequestConfiguration& configuration);
RequestConfiguration GetRequestConfiguration();
// Accepted for the shape of the interface; this network has no background to pause in.
void SetiOSAppPauseOnBackground(bool pause);
void SetApplicationVolume(float volume);
float applicationVolume();

// Called with true when a full-screen ad opens and false when it closes (the application
// pauses the audio with it).
void SetPauseHandler(std::function<void(bool paused)> handler);

// ---- What it did (tests, the automation protocol, the log) ----
const std::vector<AdRequestRecord>& requests();
// A full-screen ad is up, and which.
bool isFullScreenOpen();
std::optional<AdKind> fullScreenKind();
// Real seconds until the open full-screen ad can be closed (0 once it can).
float closeCountdown();
// Closes the open full-screen ad as its close button would (false when it cannot yet).
bool CloseFullScreen();
// Where the full-screen ad's close button is, in pixels from the bottom-left.
Rect CloseButtonRect();
// The banners drawn this frame.
int visibleBannerCount();

// ---- Plumbing ----
// One frame's work, from the system's BeginFrame: callbacks and events owed from calls,
// loads that are due, the full-screen ad's countdown and input.
void Tick(World& world);
// From the system's EndFrame: a time scale the game set during the frame is kept for later
// and the game stays paused while a full-screen ad is up.
void HoldPause(World& world);
// Draws banners and the full-screen ad (from the overlay's OnGUI).
void Draw();
// The world the network drew in is going: a full-screen ad up in it is dropped without
// events (and the pause handler told), and the overlay is made anew in the next world.
void ForgetWorld();
// Forgets every ad, handler, record and setting (tests).
void ResetForTesting();

}  // namespace AdNetwork

class AdSystem : public System {
  public:
    explicit AdSystem(World& world);
    ~AdSystem() override;
    // After the input backends (they feed before the frame) and before web polling.
    int order() const override { return -60; }
    void BeginFrame() override { AdNetwork::Tick(world_); }
    void EndFrame() override { AdNetwork::HoldPause(world_); }

  private:
    World& world_;
};

// Installs the network's frame work in the world, which owns it; a second call returns the
// one already there.
AdSystem& InstallAds(World& world);

// Declares the overlay component ("AdOverlay", on the hidden object "AdNetwork" that the
// network makes when it first has something to draw) and the AdNetwork statics to the reflection.
// Idempotent.
void RegisterAdsTypes();

}  // namespace engine
