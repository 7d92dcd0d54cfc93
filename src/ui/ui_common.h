// Helpers the interface components share: which camera sees the interface, the interface
// sounds, and the navigation keys.
#pragma once

#include <string_view>

#include "audio/sound_clip.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
}

namespace windshot {

class SoundFxManager;

// The camera that draws the interface: the one on "GUICamera" when the scene has it (a level
// draws its buttons over a perspective view), else the main camera. nullptr when neither.
engine::Camera* InterfaceCamera();

// The main camera, also during the creation steps of the scene that holds it (before the camera
// is switched on, when Camera::main() does not see it yet).
engine::Camera* MainCameraForCreation();

// Where the pointer ray through the screen meets `plane`, seen by the interface camera;
// (0, 0, 0) when there is no camera or the ray misses the plane.
engine::Vector3 PointerHitOnPlane(const engine::Plane& plane);

// Plays one of the sound-effect manager's clips when the manager exists.
void PlayInterfaceSound(SoundClip SoundFxManager::*clip);

// Return, keypad Enter or pad button 0 went down this frame.
bool ActivationKeyDown();

// The direct child of `object` called `name`, or nullptr.
engine::GameObject* DirectChild(engine::GameObject* object, std::string_view name);

// Half the size of the object's box collider (2D or 3D) in world units, as a layout reads it;
// zero without a collider.
engine::Vector3 HalfExtents(engine::GameObject* object);
// Moves the object to world height `y`, keeping its x and z.
void SetWorldY(engine::GameObject* object, float y);

// Shows the bar's "TV" child (keys, a remote or a pad) or its "NonTV" child (touch), whichever
// way the player last played.
void ShowInputHint(engine::GameObject* bar);

}  // namespace windshot
