// The parts of Util that use scene objects and the platform.
#include <exception>
#include <string>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/platform/device.h"
#include "engine/platform/platform.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "progress/util.h"

namespace windshot {

bool Util::IsTablet() {
    return IsTabletScreen(static_cast<float>(engine::Screen::width()), engine::Screen::dpi());
}

void Util::CustomApplicationQuit() {
    // Saved before either way out, because an app sent to the background can be ended by the
    // system without running more code.
    engine::Prefs::Save();
    // Phones keep the game's state in the background; a desktop has no background to go to.
    if (!engine::Platform::MoveTaskToBack()) engine::Application::Quit();
}

// The transform's own lookup gets the first try, and the walk over the tree compares names only
// when that finds nothing. The visitor returns false once it has a match. A null object or an
// absent name gives nullptr, so callers must test the result.
engine::GameObject* Util::FindInChildren(engine::GameObject* object, std::string name) {
    if (!object) return nullptr;
    if (engine::Transform* t = object->transform().Find(name)) return t->gameObject();
    engine::GameObject* found = nullptr;
    object->VisitTree(false, [&](engine::GameObject& o) {
        if (o.name == name) found = &o;
        return found == nullptr;
    });
    return found;
}

engine::Component* Util::CopyComponent(engine::Component* source, engine::GameObject* destination) {
    // A source without a type description cannot be copied, since the new component is created
    // from that description and not from a C++ type.
    if (!source || !destination || !source->type()) return nullptr;
    engine::Component* copy = destination->AddComponent(*source->type());
    // The engine:: prefix is needed: inside this class the bare name would find this member first,
    // not the free function that copies the values.
    if (copy) engine::CopyComponent(*source, *copy);
    return copy;
}

}  // namespace windshot

namespace windshot {

namespace {
const std::string& Model() {
    return engine::Device::model();
}
}  // namespace

UtilBackends& Util::Backends() {
    // Built on the first call, so it exists whenever start-up code asks for it. The reference lets
    // InstallUtilBackends fill it in place. Its functions start empty, and calling an empty
    // std::function throws, which is why the helpers below test each one first.
    static UtilBackends backends;
    return backends;
}

bool Util::isTV() {
    return IsTVModel(Model());
}
bool Util::isAmazonTV() {
    return IsTVModel(Model());
}

bool Util::IsKindle() {
    // A standard exception while reading or logging the model counts as "not a Kindle" instead of
    // reaching the caller.
    try {
        engine::Log::Info("Util::IsKindle model=" + Model());
        if (IsKindleModel(Model())) {
            engine::Log::Info("IsKindle=true");
            return true;
        }
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Util::IsKindle failed: ") + e.what());
    }
    return false;
}

namespace {

struct Aspect {
    float windowaspect;
    float scaleheight;
};

// A scaleheight above 1 means the screen is wider than the wanted shape. For 14 x 10 on 1920 x
// 1080, windowaspect is 1.78 and scaleheight is 1.78 / 1.4 = 1.27. The casts keep the first
// division from being an integer one. A zero height has no usable result.
Aspect ScreenAspect(float width, float height) {
    float sw = static_cast<float>(engine::Screen::width());
    float sh = static_cast<float>(engine::Screen::height());
    float windowaspect = sw / sh;
    return {windowaspect, windowaspect / (width / height)};
}

engine::Camera* CameraOrMain(engine::Camera* camera) {
    if (camera) return camera;
    auto& b = Util::Backends();
    return b.mainCamera ? b.mainCamera() : nullptr;
}

void LogAspect(const Aspect& a) {
    engine::Log::Info(engine::Str("windowaspect=", a.windowaspect, " scaleheight=", a.scaleheight));
}

}  // namespace

void Util::FitAspectRatio(float width, float height, engine::Camera* camera) {
    Aspect a = ScreenAspect(width, height);
    camera = CameraOrMain(camera);
    LogAspect(a);
    if (a.scaleheight >= 1)
        engine::Log::Info(engine::Str("windowaspect=", a.windowaspect, " scaleheight=",
                                      a.scaleheight, " scalewidth=", a.windowaspect));
    auto& b = Backends();
    if (!camera || !b.setViewport) {
        engine::Log::Warning("Util::FitAspectRatio no camera to fit");
        return;
    }
    b.setViewport(camera,
                  AspectRatioRect(width, height, static_cast<float>(engine::Screen::width()),
                                  static_cast<float>(engine::Screen::height())));
}

void Util::FitAspectRatioH(float width, float height, engine::Camera* camera) {
    Aspect a = ScreenAspect(width, height);
    camera = CameraOrMain(camera);
    LogAspect(a);
    auto& b = Backends();
    // This variant also needs getViewport, because the current rectangle supplies the height that
    // is to be kept.
    if (!camera || !b.setViewport || !b.getViewport) {
        engine::Log::Warning("Util::FitAspectRatioH no camera to fit");
        return;
    }
    b.setViewport(camera, AspectRatioRectHV(
                              width, height, static_cast<float>(engine::Screen::width()),
                              static_cast<float>(engine::Screen::height()), b.getViewport(camera)));
}

void Util::FitAspectRatioV(float width, float height, engine::Camera* camera) {
    FitAspectRatioH(width, height, camera);
}

void Util::FitIntoBoxCollider(engine::GameObject* object, engine::BoxCollider* boxCollider,
                              float offsetPercentFraction) {
    if (!object || !boxCollider) return;
    auto& b = Backends();
    // Measured at scale 1, so repeated fits do not build on each other. An object 2 wide that was
    // already shrunk to 0.5 would otherwise measure 1 and get a different factor. When the sizes
    // are unavailable, the object stays at scale 1.
    object->transform().SetLocalScale(engine::Vector3(1, 1, 1));
    if (!b.measureObject || !b.boxSize) {
        engine::Log::Warning("Util::FitIntoBoxCollider no collider sizes available");
        return;
    }
    engine::Vector2 size = b.measureObject(object);
    engine::Vector2 box = b.boxSize(boxCollider);
    float f = FitScale(size.x, size.y, box.x, box.y, offsetPercentFraction);
    object->transform().SetLocalScale(engine::Vector3(f, f, f));
}

void Util::DisableAllRenderers(engine::GameObject* object) {
    if (!object) return;
    if (auto& f = Backends().disableRenderers) f(object);
}

void Util::ResetPhysic(engine::GameObject* object) {
    if (!object) return;
    if (auto& f = Backends().resetPhysic) f(object);
}

}  // namespace windshot
