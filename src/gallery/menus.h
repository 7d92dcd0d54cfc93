// The gallery's front end: the fader that fades every gallery scene in and out (with its
// sound) and carries scene changes, the title's flying arrows, the stage select tiles, the
// statistics screen and the small scene buttons.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/gui/gui.h"
#include "engine/render/renderers.h"
#include "gallery/gallery_util.h"

namespace windshot {

// One per gallery scene, on a full-screen quad in front of the camera.
class LoadNextScene : public engine::Behaviour {
  public:
    static inline std::string nextScene;
    static inline bool loading = false;
    static inline bool showingStats = false;
    static inline float textAlpha = 0;
    // Game time when the current gallery scene was created.
    static inline float sceneStartedAt = 0;

    engine::Ref<engine::RendererComponent> darkQuad;
    float currentAlpha = 1;
    float darkAlpha = 0;

    // Starts the change to `scene`. A change under way cannot be cancelled or replaced: a
    // second call while loading is ignored.
    static void Load(std::string scene);

    void Awake() override;
    void Start() override;
    void Update() override;
    // Gives the sound back: a scene without a fader must not stay silent.
    void OnDestroy() override;

    static void ResetForTesting();

  private:
    bool switched_ = false;
};

// Loads the statistics as the title scene is created; Escape or pad B go back to the main
// game's title.
class Title : public engine::Behaviour {
  public:
    static inline const std::string kMainTitleScene = "TitleScene";
    void Awake() override;
    void Update() override;
};

// The title's "MAIN MENU" sign: back to the main game's title.
class GalleryMainMenuItem : public engine::Behaviour {
  public:
    gallery::Clip menuSound;
    void OnPointerDown() override;
};

// A menu item of the title: an arrow that flies in from the left and sticks in place.
class TitleArrow : public engine::Behaviour {
  public:
    int index_ = 0;
    gallery::ClipPool shootSound;
    gallery::ClipPool impactSound;
    gallery::Clip menuSound;
    engine::Ref<engine::GameObject> replacement;
    float speed = 15;
    float timer = 0;
    engine::Vector3 endLocation{0};

    void Start() override;
    void Update() override;
    void OnPointerDown() override;

    bool arrived() const { return impacted_; }

  private:
    bool launched_ = false;
    bool impacted_ = false;
};

class LevelSelect : public engine::Behaviour, public engine::GuiListener {
  public:
    engine::GuiStyle customGUI;
    engine::Ref<engine::GameObject> music;

    void Awake() override;
    void Update() override;
    void OnGUI() override;
};

// A stage tile; its object name is the stage's scene name, with the stage number at the
// name's seventh and eighth characters ("Stage_01").
class LevelSelectQuad : public engine::Behaviour, public engine::GuiListener {
  public:
    engine::GuiStyle smallGUI;
    gallery::Clip sound;
    std::vector<engine::Asset<engine::Material>> medals;  // gold, silver, bronze
    engine::Asset<engine::Material> locked;
    engine::Ref<engine::GameObject> medal;
    std::string thisScene;
    int thisStage = 0;
    std::string showScore;
    engine::Vector3 screenPosition{0};
    int off = 0;

    // The stage index a tile name stands for (-1 when the name has no number there).
    static int StageFromName(const std::string& name);
    // What the tile's caption says: the score, "------" (open, unplayed) or "Locked".
    std::string Caption() const;

    void Start() override;
    void OnPointerDown() override;
    void OnGUI() override;
};

class StatsScreen : public engine::Behaviour, public engine::GuiListener {
  public:
    engine::GuiStyle midGUI;
    engine::GuiStyle leftGUI;
    engine::GuiStyle rightGUI;

    // Each label with the value it shows ("Games Played: 3"), in drawing order.
    std::vector<std::string> Lines() const;

    void Awake() override;
    void OnGUI() override;
};

// Scene buttons (a collider the pointer presses).
class OK : public engine::Behaviour {
  public:
    gallery::Clip menuSound;
    void OnPointerDown() override;
};

class BackToTitle : public engine::Behaviour {
  public:
    gallery::Clip menuSound;
    void OnPointerDown() override;
};

class menuScript : public engine::Behaviour {
  public:
    void loadGame();
};

}  // namespace windshot
