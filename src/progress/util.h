// Small services many screens share: device-class tests, camera and box fitting, number and
// time formatting, leaving the app, child lookup, and whether the player uses touch or keys.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
class BoxCollider;
}  // namespace engine

namespace windshot {

// What the layout and object helpers need from rendering and physics. Those modules fill it
// in when they are installed; until then the helpers log that they cannot act and return.
struct UtilBackends {
    // The main camera, or nullptr.
    std::function<engine::Camera*()> mainCamera;
    // A camera's viewport rectangle in screen fractions.
    std::function<engine::Rect(engine::Camera*)> getViewport;
    std::function<void(engine::Camera*, const engine::Rect&)> setViewport;
    // An object's size (w, h) from its 2D box collider, else its 3D collider (each enabled for
    // the measurement and restored), else (0, 0).
    std::function<engine::Vector2(engine::GameObject*)> measureObject;
    // The size (W, H) of a box collider's bounds.
    std::function<engine::Vector2(engine::BoxCollider*)> boxSize;
    // Switch off every renderer on the object and its active descendants.
    std::function<void(engine::GameObject*)> disableRenderers;
    // Zero the velocities of the object's non-kinematic body, if it has one.
    std::function<void(engine::GameObject*)> resetPhysic;
};

class Util : public engine::Behaviour {
  public:
    // The player's last input was a touch or pointer press (keyboard focus hidden).
    static inline bool isTouchDetected = false;

    // Keys or axes used this frame switch the touch flag off.
    void Update() override;

    // Device tests.
    static bool isTV();
    static bool isAmazonTV();
    static bool IsKindle();
    static bool IsTablet();
    // The same tests on given values, so they can be checked without a device.
    static bool IsTVModel(std::string_view model);
    static bool IsKindleModel(std::string_view model);
    static bool IsTabletScreen(float widthPixels, float dpi);

    // Layout. Without a camera, the main camera.
    static void FitAspectRatio(float width, float height, engine::Camera* camera = nullptr);
    static void FitAspectRatioH(float width, float height, engine::Camera* camera = nullptr);
    static void FitAspectRatioV(float width, float height, engine::Camera* camera = nullptr);
    // The viewport rectangles the fits set, for a screen of the given pixel size. `keep` is
    // the camera's current rectangle, whose height the H/V variant leaves as it was.
    // Both reach past the screen on some side; the camera clips its viewport to the screen.
    static engine::Rect AspectRatioRect(float width, float height, float screenWidth,
                                        float screenHeight);
    static engine::Rect AspectRatioRectHV(float width, float height, float screenWidth,
                                          float screenHeight, const engine::Rect& keep);
    static void FitIntoBoxCollider(engine::GameObject* object, engine::BoxCollider* boxCollider,
                                   float offsetPercentFraction);
    // The uniform scale FitIntoBoxCollider settles on for an object of size (w, h) and a box of
    // size (boxW, boxH); 1 when the object has no size.
    static float FitScale(float w, float h, float boxW, float boxH, float fraction);

    // Formatting.
    static std::string GetTimeTextFromSeconds(float timeInSeconds);
    static std::string KiloFormat(int num);
    static std::string FormatNumber(int num, bool includeSuffix);
    // num with "," between thousands.
    static std::string WithThousandsSeparators(long long num);

    // Application and objects.
    static void CustomApplicationQuit();
    static engine::GameObject* FindInChildren(engine::GameObject* object, std::string name);
    static void DisableAllRenderers(engine::GameObject* object);
    static engine::Component* CopyComponent(engine::Component* source,
                                            engine::GameObject* destination);
    static void ResetPhysic(engine::GameObject* object);
    static void SetTouchDetected(bool flag) { isTouchDetected = flag; }
    static UtilBackends& Backends();
    static bool IsTouchDetected() { return isTouchDetected; }
};

// Fills Util::Backends() from the render and physics modules. Call once at start-up.
void InstallUtilBackends();

// The vibration setting, read from the store on every call.
class VibrationEnabled {
  public:
    static inline bool isEnabled = false;
    static bool IsEnabled();
    static void SetEnabled(bool isNowEnabled);
};

// A logger that can be switched off.
class Debug2 {
  public:
    static inline bool isDebugBuild = true;
    static void Log(std::string_view message);
    static void Log(std::string_view message, engine::Object* context);
    static void LogError(std::string_view message);
    static void LogError(std::string_view message, engine::Object* context);
    static void LogWarning(std::string_view message);
    static void LogWarning(std::string_view message, engine::Object* context);
    static void DrawLine(const engine::Vector3& start, const engine::Vector3& end);
    static void DrawLine(const engine::Vector3& start, const engine::Vector3& end,
                         const engine::Color& color, float duration, bool depthTest);
    static void DrawRay(const engine::Vector3& start, const engine::Vector3& dir,
                        const engine::Color& color, float duration, bool depthTest);
};

}  // namespace windshot
