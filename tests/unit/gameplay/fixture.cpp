/*
 * Prepares a headless world for each gameplay test and drives it frame by frame. SetUp registers
 * the types, puts the engine's shared state back to known values, points the project at the real
 * assets and only then builds the world with its modules. A test may then load a scene, feed
 * pointer input and run frames; input must be fed before the frame that is to see it. Because
 * prefs, input, events and level progress are shared statics, TearDown resets them again.
 */
#include "fixture.h"
#include "engine/anim/animation.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"

#include "ads/admob_controller.h"
#include "engine/ads/ads.h"
#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/data/project.h"
#include "engine/data/scene_system.h"
#include "engine/gui/dev_widgets.h"
#include "engine/input/input.h"
#include "engine/joystick/joystick.h"
#include "engine/net/deployment.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "game/game_event_manager.h"
#include "game/gameplay_types.h"
#include "game/spine_types.h"
#include "progress/level_manager.h"
#include "screens/game_screen_controller.h"
#include "ui/dialog.h"

namespace gameplay_test {

void GameplayWorld::SetUp() {
    engine::Log::SetEcho(false);
    engine::RegisterCoreTypes();
    engine::RegisterDataTypes();
    engine::RegisterAudioTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterTweenTypes();
    engine::RegisterAnimTypes();
    engine::RegisterJoystickTypes();
    engine::RegisterRenderTypes();
    windshot::RegisterGameSpineTypes();
    windshot::RegisterGameplayTypes();
    // The scene carries the level screen, its dialogs and the ad holders.
    engine::RegisterNetTypes();
    engine::RegisterAdsTypes();
    engine::RegisterGuiTypes();
    windshot::RegisterAdsGameTypes();
    windshot::RegisterGameScreenTypes();
    // Cleared before the tutorial flag is set, since the other order would wipe the flag.
    engine::Prefs::DeleteAll();
    // Level 1's one-time controls page would pause the play these tests script.
    engine::Prefs::SetInt("hasSeenTutorial_Controls", 1);
    windshot::GenericDialogController::ClearVisibleDialogRecord();
    engine::Physics::ResetSettings();
    engine::Input::Reset();
    // A fixed seed makes random rolls, such as the wind's direction, repeat from run to run.
    engine::Random::Seed(5);
    // Tests give pointer positions in pixels of this size, so changing it moves their presses to
    // other parts of the screen.
    engine::Screen::SetSize(1280, 720);
    windshot::GameEventManager::ResetForTesting();
    windshot::LevelManager::ResetForTesting();
    engine::Application::SetAssetsPath(WINDSHOT_SOURCE_DIR "/assets");
    engine::Application::ClearAssetRoots();
    engine::Application::AddAssetRoot(WINDSHOT_BINARY_DIR "/generated");
    // Comes after the asset path and root are set, so the project is read from those places.
    engine::ReloadProject();
    world = std::make_unique<engine::World>();
    engine::InstallPhysics(*world);
    engine::InstallAnimation(*world);
    engine::InstallTweens(*world);
    engine::InstallAudio(*world, true);
}

void GameplayWorld::TearDown() {
    world->Clear();
    world.reset();
    engine::Input::Reset();
    engine::Prefs::DeleteAll();
    engine::Physics::ResetSettings();
    windshot::GameEventManager::ResetForTesting();
    windshot::LevelManager::ResetForTesting();
}

void GameplayWorld::LoadScene(const std::string& name) {
    std::vector<engine::LoadError> errors;
    const bool ok = engine::InstallSceneManager(*world).LoadSceneNow(name, &errors);
    // Each load error is reported as its own failure, so a scene that loads with errors still
    // fails the test.
    for (auto& e : errors)
        ADD_FAILURE() << e.ToString();
    ASSERT_TRUE(ok);
}

void GameplayWorld::Frame(int count) {
    for (int i = 0; i < count; ++i) {
        // The world runs first and the input moves on afterwards, so events fed before this call
        // are still fresh when the frame reads them.
        world->Frame(1.0 / 30);
        engine::Input::NewFrame();
    }
}

void GameplayWorld::FrameSeconds(float realSeconds) {
    // Adding a half rounds to the nearest whole frame: 0.2 s gives 6.5, cut to 6 frames.
    Frame(static_cast<int>(realSeconds * 30 + 0.5f));
}

void GameplayWorld::PointerDown(engine::Vector2 at) {
    // The position goes in before the button, so the press is already at its new place when it is
    // seen.
    engine::Input::FeedPointer(at);
    engine::Input::FeedMouseButton(0, true);
}

void GameplayWorld::PointerUp(engine::Vector2 at) {
    engine::Input::FeedPointer(at);
    engine::Input::FeedMouseButton(0, false);
}

void GameplayWorld::PointerMove(engine::Vector2 at) {
    engine::Input::FeedPointer(at);
}

}  // namespace gameplay_test
