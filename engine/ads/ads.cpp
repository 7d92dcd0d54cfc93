/*
 * Simulates an ad network inside the process: a load is recorded and queued, decided some frames
 * later from the deployment settings, and shown with made-up creatives. A single AdNetworkState
 * holds what the ad objects share, and it knows them by raw pointer plus a weak token that tells
 * whether the object still counts. AdNetwork::Tick has to run once a frame, because it delivers
 * owed callbacks, completes loads, keeps the game paused and reads the player's input to a
 * full-screen ad. Drawing is separate: an overlay component calls AdNetwork::Draw, which reads the
 * same state.
 */
#include "engine/ads/ads.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/net/deployment.h"
#include "engine/platform/screen.h"

namespace engine {

// These names are also keys: Decide looks them up in the ads.network.fail setting, so changing one
// changes which entries of that setting match.
const char* AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Banner:
            return "banner";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
    }
    return "?";
}

namespace {

// The first match wins, so when AddExtra was given the same key twice the earlier value is
// returned. A missing key gives nullopt, which callers can tell apart from a key stored with an
// empty value.
std::optional<std::string> FindExtra(const std::vector<std::pair<std::string, std::string>>& extras,
                                     std::string_view key) {
    for (const auto& [k, v] : extras)
        if (k == key) return v;
    return std::nullopt;
}

// Made-up advertisers, drawn in turn.
struct Creative {
    const char* brand;
    const char* line;
    const char* action;
    Color colour;
};
// Banners and full-screen ads draw from this table through one shared counter, nextCreative, so
// opening either kind moves the turn on for both.
const Creative kCreatives[] = {
    {"Featherline Fletching", "Hand-cut vanes for a truer flight", "Shop vanes",
     Color::Bytes(38, 92, 160)},
    {"Haybale & Sons", "Targets that stop anything you can draw", "See targets",
     Color::Bytes(150, 98, 34)},
    {"Northwind Forecasts", "Know the wind before you draw", "Get the app",
     Color::Bytes(32, 122, 112)},
    {"Quiverly", "Carry twelve. Shoot one. Hit it.", "Find a quiver", Color::Bytes(128, 48, 96)},
};
// Derived from the table, so a new row joins the rotation without another edit.
constexpr std::size_t kCreativeCount = sizeof(kCreatives) / sizeof(kCreatives[0]);

// Pixels per density-independent pixel, where 160 dpi is one to one: 320 dpi gives 2. Screens
// below 160 dpi, or reporting 0, are held at 1 so that sizes never shrink and Pixels never divides
// by zero.
float DpScale() {
    return std::max(1.0f, Screen::dpi() / 160.0f);
}

}  // namespace

std::optional<std::string> AdRequest::Extra(std::string_view key) const {
    return FindExtra(extras, key);
}
std::optional<std::string> AdRequestRecord::Extra(std::string_view key) const {
    return FindExtra(extras, key);
}

AdRequest::Builder& AdRequest::Builder::AddTestDevice(std::string id) {
    request_.testDevices.push_back(std::move(id));
    return *this;
}
AdRequest::Builder& AdRequest::Builder::AddExtra(std::string key, std::string value) {
    request_.extras.emplace_back(std::move(key), std::move(value));
    return *this;
}

// Resolves the size against the current screen, so the answer can change between calls when the
// screen or its safe area does. Width and height are rounded to whole pixels at the end.
Vector2 AdSize::Pixels() const {
    float dp = DpScale();
    Rect safe = Screen::safeArea();
    float screenHeightDp = static_cast<float>(Screen::height()) / dp;
    // The full-width case is already in pixels because it comes from the safe area; a fixed width
    // is in dp and has to be scaled.
    float widthPx = width == kFullWidth ? safe.width : static_cast<float>(width) * dp;
    float heightDp = static_cast<float>(height);
    if (kind == Kind::Smart) {
        // The height steps with the screen's height in dp: 400 gives 32, 401 to 720 gives 50, and
        // anything taller gives 90.
        heightDp = screenHeightDp <= 400 ? 32.0f : screenHeightDp <= 720 ? 50.0f : 90.0f;
    } else if (kind == Kind::Adaptive) {
        float widthDp = widthPx / dp;
        // Keeps the 320 by 50 proportion within 50 to 90 dp: a width of 360 dp gives 56.25,
        // rounded to 56.
        heightDp = std::clamp(std::round(widthDp * 50.0f / 320.0f), 50.0f, 90.0f);
        // The cap of 15% of the screen height comes after the clamp and can go below its minimum
        // of 50: a screen 300 dp high allows only 45.
        heightDp = std::min(heightDp, std::floor(screenHeightDp * 0.15f));
    }
    return {std::round(widthPx), std::round(heightDp * dp)};
}

// Draws what the network serves, above every other GUI.
class AdOverlay : public Component, public GuiListener {
  public:
    void OnGUI() override { AdNetwork::Draw(); }
    int guiLayer() const override { return 1000; }
};

// ---- The network's state ----

struct AdNetworkState {
    bool initialized = false;
    RequestConfiguration configuration;
    float volume = 1;
    // Called with true when a full-screen ad opens and with false when it goes away, whether
    // through Close or ForgetWorld.
    std::function<void(bool)> pauseHandler;
    // Grows by appending, and entries are not removed one by one, so the index kept in
    // Pending::record stays valid until Reset replaces the whole state.
    std::vector<AdRequestRecord> records;

    // A load that has been asked for but not yet decided.
    struct Pending {
        AdKind kind;
        // Untyped because three classes share the queue; kind says which one to cast to. It may
        // dangle, so alive must be checked before the cast pointer is used.
        void* ad;
        // Expires when the ad object is destructed, or when Destroy or Reset swaps its token for a
        // new one.
        std::weak_ptr<int> alive;
        // Compared with the ad's current loadId_, which tells whether a later LoadAd has taken
        // this load's place.
        std::uint64_t loadId;
        std::int64_t due;
        std::size_t record;
    };
    std::vector<Pending> pending;
    // Callbacks and events owed by calls; run at the start of the next frame.
    std::vector<std::function<void()>> owed;
    // Not owned. The constructors add a banner; Destroy and the destructor take it out, so no
    // entry points at a dead object.
    std::vector<BannerView*> banners;

    struct FullScreen {
        AdKind kind = AdKind::Interstitial;
        // Set for interstitials only. A rewarded video leaves it null and is reached through
        // RewardBasedVideoAd::Instance().
        InterstitialAd* interstitial = nullptr;
        std::weak_ptr<int> alive;
        // Seconds on screen, counted in unscaled time because the ad itself sets the time scale to
        // 0.
        float elapsed = 0;
        float closeAfter = 3;
        // Set when the reward is granted, so that it is granted once for each showing.
        bool rewarded = false;
        float savedTimeScale = 1;
        std::size_t creative = 0;
    };
    // At most one full-screen ad is up at a time; both Show methods return early while this holds
    // a value.
    std::optional<FullScreen> open;

    // Starts at 1, so the loadId_ of 0 that Reset gives the rewarded video matches no queued load.
    std::uint64_t nextLoadId = 1;
    std::uint64_t decided = 0;  // loads decided so far, to spread the fill evenly
    std::size_t nextCreative = 0;
    Ref<GameObject> overlay;

    static AdNetworkState& Get() {
        static AdNetworkState s;
        return s;
    }

    // Without a current world the frame counts as 0, so requests can still be recorded and queued
    // before a world exists.
    static std::int64_t Frame() {
        return World::HasCurrent() ? World::Current().clock().frameCount : 0;
    }

    // Copies what the request says at this moment and returns the index under which Finish or Drop
    // later writes the outcome.
    std::size_t Record(AdKind kind, const std::string& unit, const AdRequest& request) {
        AdRequestRecord r;
        r.frame = Frame();
        r.kind = kind;
        r.unitId = unit;
        r.testDevices = request.testDevices;
        r.extras = request.extras;
        r.maxAdContentRating = configuration.maxAdContentRating;
        std::string extras;
        for (const auto& [k, v] : request.extras)
            extras += (extras.empty() ? "" : ",") + k + "=" + v;
        // Numbered from 1 in the log: the record at index 0 is request #1. Finish adds 1 in the
        // same way, so the two lines can be matched.
        Log::Info(Str("AdNetwork: ", AdKindName(kind), " request #", records.size() + 1, " unit=",
                      unit, " testDevices=", request.testDevices.size(), " extras={", extras, "}"));
        records.push_back(std::move(r));
        return records.size() - 1;
    }

    void Queue(AdKind kind, void* ad, const std::shared_ptr<int>& alive, std::uint64_t loadId,
               std::size_t record) {
        // At least one frame passes even when the setting is 0 or negative: a load asked for in
        // frame 10 is due in frame 11 at the earliest. LoadAd therefore returns before any result
        // event, and handlers can still be attached after it.
        int latency = std::max(1, Deployment::Get().ads.network.latencyFrames);
        pending.push_back({kind, ad, alive, loadId, Frame() + latency, record});
    }

    // Empty when the load fills; else the network's message.
    std::optional<std::string> Decide(AdKind kind) {
        const auto& net = Deployment::Get().ads.network;
        // Checked before decided is advanced, so forced failures do not use up a turn in the fill
        // pattern.
        if (std::find(net.fail.begin(), net.fail.end(), AdKindName(kind)) != net.fail.end())
            return Str("Internal error: every ", AdKindName(kind),
                       " load fails (deployment setting ads.network.fail)");
        double fill = std::clamp(static_cast<double>(net.fill), 0.0, 1.0);
        std::uint64_t n = decided++;
        // A load fills when the running total n * fill passes a whole number. With fill 0.5, n = 0
        // goes from 0 to 0.5 and fails, n = 1 goes from 0.5 to 1 and fills; with 0.25 every fourth
        // load fills, with 1 all do and with 0 none. The 1e-9 keeps a product that lands a hair
        // under a whole number from delaying its fill.
        bool filled = std::floor(static_cast<double>(n + 1) * fill + 1e-9) >
                      std::floor(static_cast<double>(n) * fill + 1e-9);
        if (!filled) return std::string("No fill.");
        return std::nullopt;
    }

    void Finish(std::size_t record, const std::optional<std::string>& error) {
        AdRequestRecord& r = records[record];
        r.outcome = error ? AdRequestRecord::Outcome::Failed : AdRequestRecord::Outcome::Loaded;
        if (error) r.error = *error;
        Log::Info(Str("AdNetwork: ", AdKindName(r.kind), " request #", record + 1,
                      error ? " failed: " + *error : std::string(" loaded")));
    }

    // A dropped load is not a failed one: no event is raised for it and the fill pattern does not
    // move.
    void Drop(std::size_t record, const char* why) {
        AdRequestRecord& r = records[record];
        r.outcome = AdRequestRecord::Outcome::Dropped;
        r.error = why;
    }

    void EnsureOverlay() {
        // Does nothing without a current world; the next banner load, Show or opened ad tries
        // again.
        if (overlay || !World::HasCurrent()) return;
        World& world = World::Current();
        GameObject* go = world.CreateGameObject("AdNetwork");
        // The overlay serves ads across scenes, so a scene load must not take it away.
        world.DontDestroyOnLoad(go);
        go->AddComponent<AdOverlay>();
        overlay = Ref<GameObject>(go);
    }

    void Open(FullScreen fs) {
        // A negative setting becomes 0, which lets an interstitial be closed from the start.
        fs.closeAfter = std::max(0.0f, Deployment::Get().ads.network.closeAfterSeconds);
        fs.creative = nextCreative++ % kCreativeCount;
        if (World::HasCurrent()) {
            // The scale has to be saved before it is set to 0, or Close would have nothing but 0
            // to restore.
            fs.savedTimeScale = World::Current().clock().timeScale;
            World::Current().SetTimeScale(0);
        }
        Log::Info(Str("AdNetwork: ", AdKindName(fs.kind), " opened; the game is paused"));
        // Stored before the pause handler runs, so a handler that asks isFullScreenOpen gets true.
        open = std::move(fs);
        EnsureOverlay();
        if (pauseHandler) pauseHandler(true);
    }

    void Close() {
        if (!open) return;
        // The ad is moved out and open is emptied before any callback, so the pause handler and
        // the OnAdClosed handlers find no ad open and may show the next one.
        FullScreen fs = std::move(*open);
        open.reset();
        // Restores only if the scale is still 0. If the game has set another value since HoldPause
        // last ran, that newer value stands.
        if (World::HasCurrent() && World::Current().clock().timeScale == 0)
            World::Current().SetTimeScale(fs.savedTimeScale);
        if (pauseHandler) pauseHandler(false);
        Log::Info(Str("AdNetwork: ", AdKindName(fs.kind), " closed; the game resumes"));
        if (fs.kind == AdKind::Interstitial) {
            // The token guards the raw pointer: an interstitial that was destructed or destroyed
            // while on screen gets no event.
            if (!fs.alive.expired()) fs.interstitial->OnAdClosed.Raise();
        } else if (!fs.alive.expired()) {
            RewardBasedVideoAd::Instance().OnAdClosed.Raise();
        }
    }

    // A rewarded video can be closed at any time, giving up the reward if it is not yet granted;
    // an interstitial holds the player until closeAfter has passed.
    bool CanClose() const {
        return open && (open->kind == AdKind::Rewarded || open->elapsed >= open->closeAfter);
    }

    void CompleteLoads(std::int64_t frame) {
        std::vector<Pending> due;
        // Loads still waiting move to the front and due ones to the back, both keeping their
        // order, so results are decided in the order the loads were requested.
        auto split = std::stable_partition(pending.begin(), pending.end(),
                                           [frame](const Pending& p) { return p.due > frame; });
        due.assign(split, pending.end());
        // The due loads leave the queue before any event is raised, because a handler may call
        // LoadAd, which appends to pending and could move its storage during the loop.
        pending.erase(split, pending.end());
        for (const Pending& p : due) {
            // Must come before the casts below, since the object behind p.ad may no longer exist.
            if (p.alive.expired()) {
                Drop(p.record, "the ad was destroyed before its load completed");
                continue;
            }
            switch (p.kind) {
                case AdKind::Banner: {
                    auto* b = static_cast<BannerView*>(p.ad);
                    // A second LoadAd before the first completes gives the banner a new id, so the
                    // first load ends here and only the latest is decided.
                    if (b->destroyed_ || b->loadId_ != p.loadId) {
                        Drop(p.record, "replaced by a later load");
                        break;
                    }
                    std::optional<std::string> error = Decide(p.kind);
                    Finish(p.record, error);
                    if (error) {
                        b->OnAdFailedToLoad.Raise(*error);
                    } else {
                        // Only a fill changes these fields, so a banner that is already up keeps
                        // its creative when a refresh fails.
                        b->loaded_ = true;
                        // A fill also shows the banner, even if Hide was called while the load was
                        // under way.
                        b->shown_ = true;
                        b->creative_ = nextCreative++ % kCreativeCount;
                        EnsureOverlay();
                        b->OnAdLoaded.Raise();
                    }
                    break;
                }
                case AdKind::Interstitial: {
                    auto* ad = static_cast<InterstitialAd*>(p.ad);
                    if (ad->destroyed_ || ad->loadId_ != p.loadId) {
                        Drop(p.record, "replaced by a later load");
                        break;
                    }
                    std::optional<std::string> error = Decide(p.kind);
                    Finish(p.record, error);
                    // Unlike a banner, an interstitial that was ready stops being ready when a
                    // further load fails.
                    ad->loaded_ = !error;
                    if (error)
                        ad->OnAdFailedToLoad.Raise(*error);
                    else
                        ad->OnAdLoaded.Raise();
                    break;
                }
                case AdKind::Rewarded: {
                    // The singleton is used directly instead of p.ad. It has no Destroy, so the
                    // load id is the only thing to compare.
                    RewardBasedVideoAd& v = RewardBasedVideoAd::Instance();
                    if (v.loadId_ != p.loadId) {
                        Drop(p.record, "replaced by a later load");
                        break;
                    }
                    std::optional<std::string> error = Decide(p.kind);
                    Finish(p.record, error);
                    v.loaded_ = !error;
                    if (error)
                        v.OnAdFailedToLoad.Raise(*error);
                    else
                        v.OnAdLoaded.Raise();
                    break;
                }
            }
        }
    }

    // The player's answer to the full-screen ad; the game underneath hears none of it.
    void HandleFullScreenInput(float realDelta) {
        if (!open) return;
        // Advanced before the checks below, so the frame that reaches closeAfter already counts as
        // complete.
        open->elapsed += realDelta;
        // Tested before the close input is read, so a player who presses close in the very frame
        // the time is reached still gets the reward.
        if (open->kind == AdKind::Rewarded && !open->rewarded &&
            open->elapsed >= open->closeAfter) {
            open->rewarded = true;
            AdReward reward;
            Log::Info(Str("AdNetwork: rewarded video granted ", reward.amount, " ", reward.type));
            if (!open->alive.expired()) RewardBasedVideoAd::Instance().OnAdRewarded.Raise(reward);
        }
        // Back and B close it; so do select and A, since the close button is the one control
        // with focus.
        bool close =
            Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::JoystickButton1) ||
            Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) ||
            Input::GetKeyDown(KeyCode::JoystickButton0);
        Rect button = CloseButton();
        bool clickedAd = false;
        // A press is either on the close button or on the ad; the mouse and each new touch go
        // through the same test.
        auto pressAt = [&](const Vector2& p) {
            if (button.Contains(p))
                close = true;
            else
                clickedAd = true;
        };
        if (Input::GetMouseButtonDown(0)) {
            Vector3 m = Input::mousePosition();
            pressAt({m.x, m.y});
        }
        for (int i = 0; i < Input::touchCount(); ++i) {
            Touch t = Input::GetTouch(i);
            if (t.phase == TouchPhase::Began) pressAt(t.position);
        }
        // Swallow this frame's input, keeping only where the pointer is.
        Vector3 pointer = Input::mousePosition();
        // Has to follow the key, mouse and touch reads above, which would find nothing after it.
        // The game then does not see the press that closed the ad.
        Input::Reset();
        Input::FeedPointer({pointer.x, pointer.y});
        // When one frame brings presses both on the button and beside it, the close counts and the
        // click is not reported.
        if (clickedAd && !close) {
            Log::Info("AdNetwork: the player clicked the ad; this network opens nothing");
            if (open->kind == AdKind::Interstitial) {
                if (!open->alive.expired()) open->interstitial->OnAdLeavingApplication.Raise();
            } else {
                RewardBasedVideoAd::Instance().OnAdLeavingApplication.Raise();
            }
        }
        // A close that comes too early is not remembered: with closeAfter at 3, a press at 2.9
        // seconds does nothing and the player has to press again.
        if (open && close && CanClose()) Close();
    }

    // The top right corner of the safe area, in pixels from the bottom-left. A 1920 by 1080 area
    // at the origin gives a side of 108 and a margin of 32.4, so the button starts at (1779.6,
    // 939.6). Input and drawing both use this, so what is drawn is what can be pressed.
    static Rect CloseButton() {
        Rect safe = Screen::safeArea();
        float size = std::max(48.0f, 0.1f * std::min(safe.width, safe.height));
        float margin = size * 0.3f;
        return {safe.xMax() - margin - size, safe.yMax() - margin - size, size, size};
    }

    std::size_t CreativeOf(const BannerView& b) const { return b.creative_ % kCreativeCount; }

    void Reset() {
        // Banners still held somewhere stay registered (their owners destroy them), but
        // nothing owed to them arrives any more.
        std::vector<BannerView*> keep = banners;
        for (BannerView* b : keep) {
            // A new token expires the weak references taken from the old one.
            b->alive_ = std::make_shared<int>(0);
            b->loaded_ = false;
        }
        *this = AdNetworkState{};
        // The assignment above emptied the list, so it is put back for banners that still exist.
        banners = keep;
        RewardBasedVideoAd& v = RewardBasedVideoAd::Instance();
        // Assigns only the AdEvents base, which leaves the two events particular to rewarded
        // videos to be cleared on their own.
        static_cast<AdEvents&>(v) = AdEvents{};
        v.OnAdStarted.Clear();
        v.OnAdRewarded.Clear();
        v.loaded_ = false;
        v.loadId_ = 0;
        v.alive_ = std::make_shared<int>(0);
    }
};

namespace {
AdNetworkState& S() {
    return AdNetworkState::Get();
}
}  // namespace

// ---- Banner ----

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : unitId_(std::move(unitId)), size_(size), position_(position) {
    // Registers the object's own address, by which Draw and visibleBannerCount find it.
    S().banners.push_back(this);
}

BannerView::BannerView(std::string unitId, AdSize size, int x, int y)
    : unitId_(std::move(unitId)), size_(size), position_(AdPosition::Custom), x_(x), y_(y) {
    S().banners.push_back(this);
}

BannerView::~BannerView() {
    auto& list = S().banners;
    // After Destroy the entry is already gone and this removes nothing.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The calls that act on a banner go through this and throw AdError after Destroy. Destroy itself
// does not, so it can be repeated.
void BannerView::Check(const char* what) const {
    if (destroyed_) throw AdError(Str("BannerView::", what, ": the banner was destroyed"));
}

void BannerView::LoadAd(const AdRequest& request) {
    Check("LoadAd");
    // Taking a new id makes any earlier load of this banner stale; CompleteLoads will drop it.
    loadId_ = S().nextLoadId++;
    std::size_t record = S().Record(AdKind::Banner, unitId_, request);
    S().Queue(AdKind::Banner, this, alive_, loadId_, record);
}

void BannerView::Show() {
    Check("Show");
    shown_ = true;
    // The overlay is needed only once there is something to draw. A banner shown before it is
    // loaded gets it when the load fills.
    if (loaded_) S().EnsureOverlay();
}

void BannerView::Hide() {
    Check("Hide");
    shown_ = false;
}

void BannerView::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    loaded_ = false;
    alive_ = std::make_shared<int>(0);  // owed events and loads see it gone
    auto& list = S().banners;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Rect BannerView::PixelRect() const {
    Vector2 px = size_.Pixels();
    Rect safe = Screen::safeArea();
    float dp = DpScale();
    // Centred across the safe area; the Custom position replaces both coordinates.
    float x = safe.x + (safe.width - px.x) / 2;
    float y = safe.y;  // bottom
    if (position_ == AdPosition::Top) {
        y = safe.yMax() - px.y;
    } else if (position_ == AdPosition::Custom) {
        x = safe.x + static_cast<float>(x_) * dp;
        // y_ is measured in dp down from the top of the safe area, while the result counts up from
        // the bottom. With the top at 1000, a scale of 2, y_ = 10 and a height of 100, the lower
        // edge is 1000 - 20 - 100 = 880.
        y = safe.yMax() - static_cast<float>(y_) * dp - px.y;
    }
    return {x, y, px.x, px.y};
}

// ---- Interstitial ----

InterstitialAd::InterstitialAd(std::string unitId) : unitId_(std::move(unitId)) {}

InterstitialAd::~InterstitialAd() {
    // The ad stays on screen without its object. Emptying the token makes Close and the click
    // handling skip the events instead of following a dead pointer.
    if (S().open && S().open->kind == AdKind::Interstitial && S().open->interstitial == this)
        S().open->alive.reset();
}

void InterstitialAd::Check(const char* what) const {
    if (destroyed_)
        throw AdError(Str("InterstitialAd::", what, ": the interstitial was destroyed"));
}

void InterstitialAd::LoadAd(const AdRequest& request) {
    Check("LoadAd");
    loadId_ = S().nextLoadId++;
    std::size_t record = S().Record(AdKind::Interstitial, unitId_, request);
    S().Queue(AdKind::Interstitial, this, alive_, loadId_, record);
}

bool InterstitialAd::IsLoaded() const {
    Check("IsLoaded");
    return loaded_;
}

void InterstitialAd::Show() {
    Check("Show");
    if (!loaded_) {
        Log::Info("AdNetwork: the interstitial is not loaded; nothing is shown");
        return;
    }
    // Nothing is queued for later. loaded_ stays true, so the caller can call Show again once the
    // other ad has closed.
    if (S().open) {
        Log::Info("AdNetwork: another full-screen ad is up; the interstitial waits");
        return;
    }
    loaded_ = false;  // an ad is shown once
    AdNetworkState::FullScreen fs;
    fs.kind = AdKind::Interstitial;
    fs.interstitial = this;
    fs.alive = alive_;
    S().Open(fs);
    std::weak_ptr<int> alive = alive_;
    // OnAdOpening is raised by the next Tick, not inside Show. The interstitial may be gone by
    // then, so the token is tested before this is touched.
    S().owed.push_back([this, alive] {
        if (!alive.expired()) OnAdOpening.Raise();
    });
}

void InterstitialAd::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    loaded_ = false;
    // Also silences an interstitial that is on screen: it stays up until closed, but its remaining
    // events are skipped.
    alive_ = std::make_shared<int>(0);
}

// ---- Rewarded video ----

RewardBasedVideoAd& RewardBasedVideoAd::Instance() {
    // One instance lives until the program ends, so there is one current load and one loaded state
    // whatever unit id is passed.
    static RewardBasedVideoAd instance;
    return instance;
}

void RewardBasedVideoAd::LoadAd(const AdRequest& request, const std::string& unitId) {
    unitId_ = unitId;
    loadId_ = S().nextLoadId++;
    std::size_t record = S().Record(AdKind::Rewarded, unitId, request);
    S().Queue(AdKind::Rewarded, this, alive_, loadId_, record);
}

void RewardBasedVideoAd::Show() {
    if (!loaded_) {
        Log::Info("AdNetwork: the rewarded video is not loaded; nothing is shown");
        return;
    }
    if (S().open) {
        Log::Info("AdNetwork: another full-screen ad is up; the rewarded video waits");
        return;
    }
    loaded_ = false;
    AdNetworkState::FullScreen fs;
    fs.kind = AdKind::Rewarded;
    fs.alive = alive_;
    S().Open(fs);
    // No token is needed here, unlike the interstitial's callback, because the singleton outlives
    // the queue's use of it during play. OnAdOpening comes before OnAdStarted.
    S().owed.push_back([this] {
        OnAdOpening.Raise();
        OnAdStarted.Raise();
    });
}

// ---- The network ----

namespace AdNetwork {

void Initialize(std::function<void(const AdInitStatus&)> completed) {
    const auto& fail = Deployment::Get().ads.network.fail;
    // Throws before any state changes, so after a forced failure isInitialized answers as it did
    // before.
    if (std::find(fail.begin(), fail.end(), "initialise") != fail.end())
        throw AdError("initialisation failed (deployment setting ads.network.fail)");
    if (!S().initialized) Log::Info("AdNetwork: initialised (a stand-in; no connection is made)");
    S().initialized = true;
    // The callback is owed to the next Tick, so it never runs inside this call. Repeated calls
    // each get their callback, though the log line appears once.
    if (completed) S().owed.push_back([completed] { completed(AdInitStatus{}); });
}

bool isInitialized() {
    return S().initialized;
}
void SetRequestConfiguration(const RequestConfiguration& c) {
    // Read when a request is recorded, so a change affects later LoadAd calls and leaves existing
    // records alone.
    S().configuration = c;
}
RequestConfiguration GetRequestConfiguration() {
    return S().configuration;
}
// Accepted and ignored.
void SetiOSAppPauseOnBackground(bool) {}
void SetApplicationVolume(float volume) {
    S().volume = std::clamp(volume, 0.0f, 1.0f);
}
float applicationVolume() {
    return S().volume;
}
// Replaces the previous handler. One installed while an ad is already open hears only the closing
// false.
void SetPauseHandler(std::function<void(bool)> handler) {
    S().pauseHandler = std::move(handler);
}

// A reference to the live list: a later LoadAd may move its elements, so keep an index or a copy,
// not a pointer to an element.
const std::vector<AdRequestRecord>& requests() {
    return S().records;
}

bool isFullScreenOpen() {
    return S().open.has_value();
}
std::optional<AdKind> fullScreenKind() {
    if (!S().open) return std::nullopt;
    return S().open->kind;
}
// Seconds until the ad may be closed: 1.8 for an interstitial with closeAfter 3 after 1.2 seconds.
// Always 0 for a rewarded video, since that can be closed at once.
float closeCountdown() {
    if (!S().open || S().CanClose()) return 0;
    return S().open->closeAfter - S().open->elapsed;
}
// Returns false and changes nothing when no ad is open or an interstitial is still counting down.
bool CloseFullScreen() {
    if (!S().CanClose()) return false;
    S().Close();
    return true;
}
Rect CloseButtonRect() {
    return AdNetworkState::CloseButton();
}

int visibleBannerCount() {
    int n = 0;
    for (BannerView* b : S().banners)
        if (b->isVisible()) ++n;
    return n;
}

void Tick(World& world) {
    AdNetworkState& s = S();
    std::vector<std::function<void()>> owed;
    // Swapped out first, so a callback that owes further work, for example by calling Show, adds
    // it for the next frame and does not disturb this loop.
    owed.swap(s.owed);
    for (auto& call : owed)
        call();
    s.CompleteLoads(world.clock().frameCount);
    // Comes after the callbacks and load events, which may have changed the time scale.
    HoldPause(world);
    // An ad opened earlier in this same Tick is already handled here, with the frame's unscaled
    // time added to it.
    if (s.open) s.HandleFullScreenInput(world.clock().unscaledDeltaTime);
}

void HoldPause(World& world) {
    AdNetworkState& s = S();
    // The game stays paused underneath; a time scale it asks for meanwhile is kept for the
    // moment the ad closes.
    if (s.open && world.clock().timeScale != 0) {
        // If the game asks for 0.5 while the ad is up, 0.5 is saved and the clock goes back to 0;
        // Close then restores 0.5.
        s.open->savedTimeScale = world.clock().timeScale;
        world.SetTimeScale(0);
    }
}

namespace {

GuiStyle Text(float size, TextAnchor anchor, Color colour = Color::White()) {
    GuiStyle st = GuiStyle::Label();
    st.fontSize = size;
    st.alignment = anchor;
    st.textColor = colour;
    return st;
}

GuiStyle Fill(Color colour) {
    GuiStyle st = GuiStyle::Box();
    st.background = true;
    st.backgroundColor = colour;
    return st;
}

// A rectangle in pixels from the bottom-left as GUI units (pixels from the top-left).
Rect ToGui(const Rect& r) {
    // The top edge becomes y: on a screen 1080 high, a strip from 0 to 100 at the bottom gets y =
    // 980.
    return {r.x, static_cast<float>(Screen::height()) - r.yMax(), r.width, r.height};
}

void DrawBanner(const BannerView& b, const Creative& c) {
    Rect r = ToGui(b.PixelRect());
    GUI::Box(r, "", Fill(c.colour));
    // Text, padding and badge all scale with the height, so the layout holds at any density; at
    // 100 pixels the padding is 18 and the badge 70 by 64.
    float h = r.height;
    float pad = h * 0.18f;
    Rect badge{r.x + pad, r.y + pad, h * 0.7f, h - 2 * pad};
    GUI::Box(badge, "", Fill(Color::Bytes(250, 204, 60)));
    GUI::Label(badge, "Ad", Text(h * 0.32f, TextAnchor::MiddleCenter, Color::Bytes(40, 30, 10)));
    float textX = badge.xMax() + pad;
    // Takes 22% of the width, up to 3.2 times the height. A banner of 1920 by 90 would get 422 and
    // is held to 288.
    float actionW = std::min(r.width * 0.22f, h * 3.2f);
    // The text gets what is left between the badge and the action button.
    Rect text{textX, r.y, r.xMax() - textX - actionW - 2 * pad, h};
    GUI::Label({text.x, text.y + h * 0.08f, text.width, h * 0.5f}, c.brand,
               Text(h * 0.34f, TextAnchor::MiddleLeft));
    GUI::Label({text.x, text.y + h * 0.48f, text.width, h * 0.42f}, c.line,
               Text(h * 0.26f, TextAnchor::MiddleLeft, Color(1, 1, 1, 0.85f)));
    Rect action{r.xMax() - actionW - pad, r.y + pad * 1.2f, actionW, h - 2.4f * pad};
    GUI::Box(action, "", Fill(Color(1, 1, 1, 0.92f)));
    GUI::Label(action, c.action, Text(h * 0.28f, TextAnchor::MiddleCenter, c.colour));
}

void DrawFullScreen(const AdNetworkState::FullScreen& fs, float countdown) {
    const Creative& c = kCreatives[fs.creative];
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    Rect safe = ToGui(Screen::safeArea());
    // The backdrop covers the whole screen and is drawn first; the card, button and hint stay
    // inside the safe area.
    GUI::Box({0, 0, w, h}, "", Fill(Color::Bytes(14, 18, 26)));
    // Sized from the shorter side, so text keeps its proportion in portrait and landscape.
    float unit = std::min(safe.width, safe.height);
    Rect card{safe.x + safe.width * 0.12f, safe.y + safe.height * 0.14f, safe.width * 0.76f,
              safe.height * 0.72f};
    GUI::Box(card, "", Fill(c.colour));
    GUI::Label({card.x, card.y + card.height * 0.08f, card.width, unit * 0.06f},
               fs.kind == AdKind::Rewarded ? "Rewarded video - test ad" : "Advertisement - test ad",
               Text(unit * 0.035f, TextAnchor::MiddleCenter, Color(1, 1, 1, 0.75f)));
    GUI::Label({card.x, card.y + card.height * 0.26f, card.width, unit * 0.14f}, c.brand,
               Text(unit * 0.1f, TextAnchor::MiddleCenter));
    GUI::Label({card.x, card.y + card.height * 0.48f, card.width, unit * 0.08f}, c.line,
               Text(unit * 0.05f, TextAnchor::MiddleCenter, Color(1, 1, 1, 0.9f)));
    Rect action{card.x + card.width * 0.32f, card.y + card.height * 0.7f, card.width * 0.36f,
                unit * 0.11f};
    GUI::Box(action, "", Fill(Color(1, 1, 1, 0.95f)));
    GUI::Label(action, c.action, Text(unit * 0.045f, TextAnchor::MiddleCenter, c.colour));

    Rect close = ToGui(AdNetworkState::CloseButton());
    GuiStyle hint = Text(unit * 0.032f, TextAnchor::MiddleCenter, Color(1, 1, 1, 0.7f));
    Rect hintRect{safe.x, safe.yMax() - unit * 0.09f, safe.width, unit * 0.06f};
    if (countdown > 0) {
        GUI::Box(close, "", Fill(Color(0, 0, 0, 0.55f)));
        // Rounded up, so 2.1 seconds left reads 3 and the number shown is never 0.
        GUI::Label(close, std::to_string(static_cast<int>(std::ceil(countdown))),
                   Text(close.height * 0.5f, TextAnchor::MiddleCenter));
        GUI::Label(hintRect,
                   fs.kind == AdKind::Rewarded ? "Your reward is on its way"
                                               : "You can close this ad soon",
                   hint);
    } else {
        // The one control on screen, so it carries the focus ring a remote expects.
        float ring = std::max(3.0f, close.height * 0.07f);
        // Drawn before the button, which covers its middle and leaves only the rim visible.
        GUI::Box({close.x - ring, close.y - ring, close.width + 2 * ring, close.height + 2 * ring},
                 "", Fill(Color::Bytes(250, 204, 60)));
        GUI::Box(close, "", Fill(Color(1, 1, 1, 1)));
        GUI::Label(close, "X",
                   Text(close.height * 0.55f, TextAnchor::MiddleCenter, Color::Bytes(20, 24, 32)));
        GUI::Label(hintRect, "Close with X, Back or B", hint);
    }
}

}  // namespace

void Draw() {
    AdNetworkState& s = S();
    // A full-screen ad covers everything, banners included.
    if (!s.open)
        for (BannerView* b : s.banners)
            if (b->isVisible()) DrawBanner(*b, kCreatives[s.CreativeOf(*b)]);
    if (s.open) {
        // Until the reward is granted, a rewarded video shows the time left to earn it.
        // closeCountdown would give 0 here, because that ad can be closed throughout.
        float countdown = s.open->kind == AdKind::Rewarded && !s.open->rewarded
                              ? s.open->closeAfter - s.open->elapsed
                              : closeCountdown();
        DrawFullScreen(*s.open, std::max(0.0f, countdown));
    }
}

void ForgetWorld() {
    AdNetworkState& s = S();
    if (s.open) {
        // The ad is discarded without OnAdClosed and without touching the time scale. It is
        // emptied before the handler runs, so the handler finds no ad open.
        s.open.reset();
        if (s.pauseHandler) s.pauseHandler(false);
    }
    // Lets EnsureOverlay create a new object in the next world. Records, queued loads and banners
    // are kept.
    s.overlay = Ref<GameObject>();
}

void ResetForTesting() {
    S().Reset();
}

}  // namespace AdNetwork

AdSystem::AdSystem(World& world) : world_(world) {}
AdSystem::~AdSystem() {
    AdNetwork::ForgetWorld();
}

AdSystem& InstallAds(World& world) {
    // Calling this again for the same world returns the system already there; the world owns it.
    if (auto* existing = world.GetSystem<AdSystem>()) return *existing;
    return *world.AddSystem(std::make_unique<AdSystem>(world));
}

void RegisterAdsTypes() {
    static std::once_flag once;
    // Repeated calls are allowed, and the types are registered only the first time.
    std::call_once(once, [] {
        RegisterCoreTypes();
        Enum<MaxAdContentRating>("MaxAdContentRating", {{"G", 0}, {"PG", 1}, {"T", 2}, {"MA", 3}});
        Class<AdOverlay, Component>("AdOverlay");
        struct Statics {};
        Class<Statics>("AdNetwork")
            .StaticMethod(
                "IsInitialized", +[] { return AdNetwork::isInitialized(); })
            .StaticMethod(
                "IsFullScreenOpen", +[] { return AdNetwork::isFullScreenOpen(); })
            .StaticMethod(
                "CloseCountdown", +[] { return AdNetwork::closeCountdown(); })
            .StaticMethod(
                "CloseFullScreen", +[] { return AdNetwork::CloseFullScreen(); })
            .StaticMethod(
                "VisibleBannerCount", +[] { return AdNetwork::visibleBannerCount(); })
            .StaticMethod(
                "RequestCount", +[] { return static_cast<int>(AdNetwork::requests().size()); })
            .StaticMethod(
                "ApplicationVolume", +[] { return AdNetwork::applicationVolume(); });
    });
}

}  // namespace engine
