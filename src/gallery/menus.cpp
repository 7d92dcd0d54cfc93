/*
 * Runs the gallery's menus around one shared latch. A press or key calls LoadNextScene::Load,
 * which only records the scene and sets loading; the fader's Update then whitens the picture, and
 * asks for the scene once it is opaque. The fader in the next gallery scene starts opaque, clears
 * the latch and fades in. Its static textAlpha is the opacity of the text drawn here, so words
 * come and go with the picture. The screens load PlayerStats in Awake, and tiles, title arrows and
 * statistics lines read its statics afterwards.
 */
#include "gallery/menus.h"

#include <cctype>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/data/scene_manager.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "gallery/player_stats.h"

namespace windshot {

using engine::Color;
using engine::Rect;
using gallery::UseCanvas;

// ---- LoadNextScene ----

void LoadNextScene::Load(std::string scene) {
    if (loading) return;
    nextScene = std::move(scene);
    loading = true;
}

void LoadNextScene::Awake() {
    sceneStartedAt = engine::Time::time();
}

// The latch is static and outlives the scene that set it, so it is cleared here; otherwise the new
// scene would ignore presses and fade out again. A request made before this runs is dropped.
void LoadNextScene::Start() {
    currentAlpha = 1;
    loading = false;
    showingStats = false;
}

void LoadNextScene::Update() {
    const float dt = engine::Time::deltaTime();
    // The sound fades with the picture.
    engine::AudioListener::SetVolume(1 - currentAlpha);
    if (loading) {
        // Half a unit of alpha per second makes a full fade last two seconds. A change requested
        // during the fade in continues from the current alpha, so it takes less.
        currentAlpha = std::min(1.0f, currentAlpha + 0.5f * dt);
        if (currentAlpha >= 1 && !switched_) {
            // The fader may keep updating after the request, so this flag stops it from asking for
            // the scene again each frame.
            switched_ = true;
            if (!engine::SceneManager::LoadScene(nextScene)) {
                // An unknown scene would leave the player behind a white wall for good.
                engine::Log::Error("LoadNextScene::Update no scene \"" + nextScene + "\"");
                // Clearing both flags sends the next frames down the fade-in branch and lets a
                // later Load try again.
                loading = false;
                switched_ = false;
            }
        }
    } else if (currentAlpha > 0) {
        currentAlpha = std::max(0.0f, currentAlpha - 0.5f * dt);
    }
    // Reaching 0.7 from clear takes 1.4 seconds, and leaving takes as long.
    darkAlpha = engine::MoveTowards(darkAlpha, showingStats ? 0.7f : 0.0f, 0.5f * dt);
    textAlpha = 1 - currentAlpha;
    if (auto* r = GetComponent<engine::RendererComponent>()) {
        Color c = r->GetColor();
        r->SetColor({c.r, c.g, c.b, currentAlpha});
        r->SetEnabled(currentAlpha > 0);
    }
    if (darkQuad) {
        Color c = darkQuad->GetColor();
        darkQuad->SetColor({c.r, c.g, c.b, darkAlpha});
        darkQuad->SetEnabled(darkAlpha > 0);
    }
}

void LoadNextScene::OnDestroy() {
    engine::AudioListener::SetVolume(1);
}

void LoadNextScene::ResetForTesting() {
    nextScene.clear();
    loading = false;
    showingStats = false;
    textAlpha = 0;
}

// ---- Title ----

void Title::Awake() {
    PlayerStats::Load();
}

void Title::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) ||
        engine::Input::GetKeyDown(engine::KeyCode::JoystickButton1))
        LoadNextScene::Load(kMainTitleScene);
}

void GalleryMainMenuItem::OnPointerDown() {
    if (LoadNextScene::loading) return;
    gallery::PlayClip(gameObject(), menuSound);
    LoadNextScene::Load(Title::kMainTitleScene);
}

void TitleArrow::Start() {
    // The arrow is placed in the scene where it should end up, so that spot must be read before
    // the arrow is moved six units left.
    endLocation = transform().position();
    transform().SetPosition(endLocation + engine::Vector3(-6, 0, 0));
    transform().Rotate(engine::Vector3(0, 0, static_cast<float>(engine::Random::Range(-1, 1))));
    speed = engine::Random::Range(15.0f, 20.0f);
    const bool upgradedBow = PlayerStats::upgraded == 1;
    if (auto* r = GetComponent<engine::RendererComponent>()) r->SetEnabled(!upgradedBow);
    if (replacement) replacement->SetActive(upgradedBow);
}

void TitleArrow::Update() {
    const float dt = engine::Time::deltaTime();
    timer += dt * engine::Random::Range(0.8f, 1.2f);
    // Staggers the arrows: index 0 waits for timer to reach 1, index 2 for 3. As the timer runs at
    // 0.8 to 1.2 of real speed, index 2 leaves after 2.5 to 3.75 seconds.
    if (std::floor(timer) <= index_) return;
    if (!launched_) {
        launched_ = true;
        gallery::PlayRandom(gameObject(), shootSound);
    }
    engine::Vector3 p = transform().position();
    if (engine::Distance(p, endLocation) > 0.2f) {
        // Covers a share of the remaining distance, so the arrow slows as it nears the end. At
        // speed 15 and a 0.02 second frame that is 0.3 of the way; the cap at 1 keeps a long frame
        // from overshooting.
        transform().SetPosition(p + (endLocation - p) * std::min(1.0f, speed * dt));
    } else if (!impacted_) {
        impacted_ = true;
        gallery::PlayRandom(gameObject(), impactSound);
    }
}

void TitleArrow::OnPointerDown() {
    if (LoadNextScene::loading) return;
    // Any other index plays the sound without changing scene.
    if (index_ == 2) LoadNextScene::Load("Stats");
    if (index_ == 1) LoadNextScene::Load("LevelSelect");
    gallery::PlayClip(gameObject(), menuSound);
}

// ---- Stage select ----

void LevelSelect::Awake() {
    PlayerStats::Load();
}

void LevelSelect::Update() {
    // The fader is at least three quarters opaque here, about 1.5 seconds into a full fade out.
    // Resetting the reference makes this happen once.
    if (LoadNextScene::loading && LoadNextScene::textAlpha <= 0.25f && music) {
        engine::World::Current().Destroy(music.get());
        music.reset();
    }
}

void LevelSelect::OnGUI() {
    UseCanvas();
    engine::GUI::SetColor({1, 1, 1, LoadNextScene::textAlpha});
    gallery::ShadowLabel(Rect(0, 10, 480, 40), "STAGE SELECT", customGUI);
    gallery::ShadowLabel(Rect(0, 280, 480, 40), "BACK TO TITLE", customGUI);
}

// "Stage_01" gives 0 * 10 + 1 - 1 = 0 and "Stage_12" gives 11. The result can exceed the last
// stage, so callers check it against kStageCount before indexing.
int LevelSelectQuad::StageFromName(const std::string& name) {
    if (name.size() < 8 || !std::isdigit(static_cast<unsigned char>(name[6])) ||
        !std::isdigit(static_cast<unsigned char>(name[7])))
        return -1;
    return (name[6] - '0') * 10 + (name[7] - '0') - 1;
}

void LevelSelectQuad::Start() {
    off = engine::Screen::height() / 7;
    thisScene = name();
    thisStage = StageFromName(thisScene);
    if (auto* cam = engine::Camera::main())
        screenPosition = cam->WorldToScreenPoint(transform().position());
    // Guards the array reads below; a tile with a bad name is treated as score 0, locked and
    // without a medal.
    const bool valid = thisStage >= 0 && thisStage < PlayerStats::kStageCount;
    const int high = valid ? PlayerStats::highScore[thisStage] : 0;
    showScore = PlayerStats::PadScore(high);
    if (medal && medals.size() >= 3) {
        if (auto* r = medal->GetComponent<engine::RendererComponent>())
            r->SetMaterial(medals[static_cast<std::size_t>(PlayerStats::MedalIndex(high))].ptr);
    }
    if (!valid || !PlayerStats::IsStageOpen(thisStage)) {
        if (auto* r = GetComponent<engine::RendererComponent>(); r && locked)
            r->SetMaterial(locked.ptr);
        if (auto* c = GetComponent<engine::Collider>()) c->SetEnabled(false);
    }
    // MedalIndex has no value for "no medal", so an unplayed stage hides the object instead.
    if (medal && (!valid || PlayerStats::hasPlayed[thisStage] == 0)) medal->SetActive(false);
}

void LevelSelectQuad::OnPointerDown() {
    // The collider of a locked tile is off; the test is for a press that raced the change.
    if (LoadNextScene::loading || !PlayerStats::IsStageOpen(thisStage)) return;
    // Static, so the choice survives the scene change.
    PlayerStats::levelPlaying = thisStage;
    LoadNextScene::Load(thisScene);
    if (auto* c = GetComponent<engine::Collider>()) c->SetEnabled(false);
    gallery::PlayClip(gameObject(), sound);
}

std::string LevelSelectQuad::Caption() const {
    if (thisStage >= 0 && thisStage < PlayerStats::kStageCount && PlayerStats::hasPlayed[thisStage])
        return showScore;
    return PlayerStats::IsStageOpen(thisStage) ? "------" : "Locked";
}

void LevelSelectQuad::OnGUI() {
    gallery::UsePixels();
    engine::GUI::SetColor({1, 1, 1, LoadNextScene::textAlpha});
    const bool played =
        thisStage >= 0 && thisStage < PlayerStats::kStageCount && PlayerStats::hasPlayed[thisStage];
    Color colour =
        played ? gallery::MedalColour(PlayerStats::MedalIndex(PlayerStats::highScore[thisStage]))
               : Color::White();
    const float h = static_cast<float>(engine::Screen::height());
    // The box is in pixels; the words grow with the screen so they read on a phone too.
    engine::GuiStyle style = gallery::Tinted(smallGUI, colour);
    // Scales a copy, so the growth does not build up from call to call. A height of 1440 doubles
    // the font; 720 or less leaves it alone.
    style.fontSize *= std::max(1.0f, h / 720.0f);
    // Screen points count up from the bottom and GUI rows down from the top, hence the
    // subtraction. With height 720, off is 102, so a tile at y 400 gets its caption at 422.
    gallery::ShadowLabel(Rect(screenPosition.x - 100, h - screenPosition.y + off, 200, 40),
                         Caption(), style);
}

// ---- Statistics ----

namespace {
// Rounds down, so an accuracy of 99.9 shows as 99, not 100.
std::string Whole(float v) {
    return std::to_string(static_cast<long long>(std::floor(v)));
}
std::string Decimal(float v) {
    // Integral values read without a point ("12"), others with as few digits as needed.
    if (std::floor(v) == v) return Whole(v);
    // to_string writes six decimals: 2.5 becomes "2.500000" and is trimmed to "2.5".
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    return s;
}

struct StatLine {
    const char* label;
    std::string value;
    float labelX, valueX, y;
};

// Built afresh from the statics on each call and used by both Lines and OnGUI, so the reported
// text matches the drawn one.
std::vector<StatLine> StatLines() {
    using S = PlayerStats;
    return {
        {"Games Played", std::to_string(S::gamesPlayed), 20, 20, 70},
        {"Targets Hit", std::to_string(S::targetsDestroyed), 20, 20, 120},
        {"Bull's Eyes Hit", std::to_string(S::bullsHit), 20, 20, 170},
        {"Longest Chain", Decimal(S::longestChain), 20, 20, 220},
        {"Shots Fired", Decimal(S::shotsFired), 250, 260, 70},
        {"Shots Landed", Decimal(S::shotsHit), 250, 260, 120},
        {"Accuracy", Whole(S::accuracy) + "%", 250, 260, 170},
        {"Time Played", Whole(S::timePlayed) + "s", 250, 260, 220},
    };
}
}  // namespace

void StatsScreen::Awake() {
    PlayerStats::Load();
}

std::vector<std::string> StatsScreen::Lines() const {
    std::vector<std::string> out;
    for (const StatLine& l : StatLines())
        out.push_back(std::string(l.label) + ": " + l.value);
    return out;
}

void StatsScreen::OnGUI() {
    UseCanvas();
    engine::GUI::SetColor({1, 1, 1, LoadNextScene::textAlpha});
    gallery::ShadowLabel(Rect(0, 10, 480, 40), "STATISTICS", midGUI);
    for (const StatLine& l : StatLines()) {
        // Label and value boxes overlap almost entirely, so keeping the two texts apart is up to
        // leftGUI and rightGUI.
        gallery::ShadowLabel(Rect(l.labelX, l.y, 200, 40), l.label, leftGUI);
        gallery::ShadowLabel(Rect(l.valueX, l.y, 200, 40), l.value, rightGUI);
    }
    gallery::ShadowLabel(Rect(0, 280, 480, 40), "BACK TO TITLE", midGUI);
}

// ---- Buttons ----

void OK::OnPointerDown() {
    if (LoadNextScene::loading) return;
    LoadNextScene::Load("LevelSelect");
    gallery::PlayClip(gameObject(), menuSound);
}

void BackToTitle::OnPointerDown() {
    if (LoadNextScene::loading) return;
    LoadNextScene::Load("Title");
    gallery::PlayClip(gameObject(), menuSound);
}

// Goes straight to the scene manager, with no fade and without setting loading.
void menuScript::loadGame() {
    engine::SceneManager::LoadScene("archery");
}

}  // namespace windshot
