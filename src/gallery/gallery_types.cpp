/*
 * Publishes the gallery's classes to the engine's type registry, so that their fields and methods
 * can be reached by name. One public function does the work and runs its body a single time: first
 * the engine's own type groups, then the animation kinds and the ray hit record, then the
 * gallery's statistics, menus, play components and scenery. Each class is described by a chain
 * that pairs a string with a member's address. A member that is removed from its class breaks the
 * build here, but a newly added one stays unknown to the registry until it gets an entry.
 */
#include "gallery/gallery_types.h"

#include <mutex>
#include <typeindex>

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/gui/dev_widgets.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "gallery/decor.h"
#include "gallery/menus.h"
#include "gallery/player_stats.h"
#include "gallery/stage.h"
#include "gallery/targets.h"

namespace windshot {

namespace gallery {
// Declared by hand because the animation header cannot be included next to the texture headers.
// The signature has to match the definition exactly, since no shared header checks it; a mismatch
// would show up only when linking.
void RegisterAnimation();  // animation_util.cpp
}

namespace {
// Ray hits are an engine type the gallery keeps in fields; declare it here unless the engine
// already does. (Text styles come with the GUI's own types.)
void RegisterEngineRecords() {
    using engine::RaycastHit;
    // The lookup goes by C++ type, not by the string, so a record the engine declared under
    // another name is still found and RaycastHit is not declared twice.
    if (!engine::Types().FindRecordType(std::type_index(typeid(RaycastHit))))
        engine::Record<RaycastHit>("RaycastHit")
            .Field("point", &RaycastHit::point)
            .Field("normal", &RaycastHit::normal)
            .Field("distance", &RaycastHit::distance)
            .Field("collider", &RaycastHit::collider);
}
}  // namespace

// May be called from several places. A caller that arrives while another thread is registering
// waits until it has finished, so on return the types are there. If the body throws, the flag
// stays unset and the next call runs it again from the top.
void RegisterGalleryTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::Behaviour;
        using engine::Class;
        // The engine's groups come before the gallery's classes, which name engine types such as
        // Behaviour and RenderEnvironment as their bases and hold engine types in their fields.
        engine::RegisterCoreTypes();
        engine::RegisterRenderTypes();
        engine::RegisterPhysicsTypes();
        engine::RegisterAudioTypes();
        engine::RegisterGuiTypes();
        gallery::RegisterAnimation();
        // Runs after the physics types, so that a ray hit record declared there is seen by the
        // check inside and left alone.
        RegisterEngineRecords();

        using P = PlayerStats;
        // Registered with a leading underscore, so a lookup by name must use "_PlayerStats" and
        // not the C++ name. No base is given and each entry is static: the values belong to the
        // process, not to a component, and are reached without an object.
        Class<PlayerStats>("_PlayerStats")
            .StaticField("highScore", &P::highScore)
            .StaticField("hasPlayed", &P::hasPlayed)
            .StaticField("arrowLevel", &P::arrowLevel)
            .StaticField("upgraded", &P::upgraded)
            .StaticField("levelPlaying", &P::levelPlaying)
            .StaticField("bullsHit", &P::bullsHit)
            .StaticField("targetsDestroyed", &P::targetsDestroyed)
            .StaticField("gamesPlayed", &P::gamesPlayed)
            .StaticField("bowPower", &P::bowPower)
            .StaticField("bowSpeed", &P::bowSpeed)
            .StaticField("shotsFired", &P::shotsFired)
            .StaticField("shotsHit", &P::shotsHit)
            .StaticField("longestChain", &P::longestChain)
            .StaticField("timePlayed", &P::timePlayed)
            .StaticField("accuracy", &P::accuracy)
            .StaticField("goldScore", &P::goldScore)
            .StaticField("silverScore", &P::silverScore)
            .StaticMethod("Load", &P::Load)
            .StaticMethod("Save", &P::Save)
            .StaticMethod("IsStageOpen", &P::IsStageOpen);

        using L = LoadNextScene;
        // The static entries are shared by all instances, while darkQuad and the two dark-fade
        // alphas belong to one component. The static sceneStartedAt, which Leaf reads to tell
        // placed leaves from later ones, is not published, so it can be reached from C++ but not
        // by name.
        Class<LoadNextScene, Behaviour>("LoadNextScene")
            .StaticField("nextScene", &L::nextScene)
            .StaticField("loading", &L::loading)
            .StaticField("showingStats", &L::showingStats)
            .StaticField("textAlpha", &L::textAlpha)
            .Field("darkQuad", &L::darkQuad)
            .Field("currentAlpha", &L::currentAlpha)
            .Field("darkAlpha", &L::darkAlpha)
            .StaticMethod("Load", &L::Load);

        // No members are listed, so the registry knows this component just by its name and base.
        Class<Title, Behaviour>("Title");
        Class<GalleryMainMenuItem, Behaviour>("GalleryMainMenuItem")
            .Field("menuSound", &GalleryMainMenuItem::menuSound);
        // The string "index_" keeps the trailing underscore of the member. Strings do not follow a
        // rename in C++, so changing one here also means changing whatever refers to the field by
        // that name.
        Class<TitleArrow, Behaviour>("TitleArrow")
            .Field("index_", &TitleArrow::index_)
            .Field("shootSound", &TitleArrow::shootSound)
            .Field("impactSound", &TitleArrow::impactSound)
            .Field("menuSound", &TitleArrow::menuSound)
            .Field("replacement", &TitleArrow::replacement)
            .Field("speed", &TitleArrow::speed)
            .Field("timer", &TitleArrow::timer)
            .Field("endLocation", &TitleArrow::endLocation)
            .Method("OnPointerDown", &TitleArrow::OnPointerDown);
        Class<LevelSelect, Behaviour>("LevelSelect")
            .Field("customGUI", &LevelSelect::customGUI)
            .Field("music", &LevelSelect::music);
        using Q = LevelSelectQuad;
        // Caption and OnPointerDown are published as methods, so the text and the press can be
        // invoked by name on a quad as well as from C++.
        Class<LevelSelectQuad, Behaviour>("LevelSelectQuad")
            .Field("smallGUI", &Q::smallGUI)
            .Field("sound", &Q::sound)
            .Field("medals", &Q::medals)
            .Field("locked", &Q::locked)
            .Field("medal", &Q::medal)
            .Field("thisScene", &Q::thisScene)
            .Field("thisStage", &Q::thisStage)
            .Field("showScore", &Q::showScore)
            .Field("screenPosition", &Q::screenPosition)
            .Field("off", &Q::off)
            .Method("Caption", &Q::Caption)
            .Method("OnPointerDown", &Q::OnPointerDown);
        Class<StatsScreen, Behaviour>("StatsScreen")
            .Field("midGUI", &StatsScreen::midGUI)
            .Field("leftGUI", &StatsScreen::leftGUI)
            .Field("rightGUI", &StatsScreen::rightGUI)
            .Method("Lines", &StatsScreen::Lines);
        Class<OK, Behaviour>("OK")
            .Field("menuSound", &OK::menuSound)
            .Method("OnPointerDown", &OK::OnPointerDown);
        Class<BackToTitle, Behaviour>("BackToTitle")
            .Field("menuSound", &BackToTitle::menuSound)
            .Method("OnPointerDown", &BackToTitle::OnPointerDown);
        // The class and its method are registered in the lower-case spelling of the C++ names; a
        // lookup has to match it.
        Class<menuScript, Behaviour>("menuScript").Method("loadGame", &menuScript::loadGame);

        using S = SpawnTargets;
        // The static entries hold one value for the whole process and do not start afresh with a
        // new component; Windmill, for one, reads gameSpeed without holding a SpawnTargets. The
        // plain fields are per component. longestChain and accuracy are plain here but static in
        // PlayerStats, so the same name leads to different storage. Seven sounds come in pairs
        // whose names differ by one letter, such as popSound and popSounds; a slip there names the
        // other field rather than failing.
        Class<SpawnTargets, Behaviour>("SpawnTargets")
            .StaticField("occupied", &S::occupied)
            .StaticField("lostLife", &S::lostLife)
            .StaticField("gameOver", &S::gameOver)
            .StaticField("hits", &S::hits)
            .StaticField("chain", &S::chain)
            .StaticField("shots", &S::shots)
            .StaticField("timePlayed", &S::timePlayed)
            .StaticField("gameSpeed", &S::gameSpeed)
            .StaticField("shootDelay", &S::shootDelay)
            .StaticField("bull", &S::bull)
            .StaticField("kills", &S::kills)
            .StaticField("score", &S::score)
            .StaticField("lives", &S::lives)
            .Field("targets", &S::targets)
            .Field("targetButt", &S::targetButt)
            .Field("targetBase", &S::targetBase)
            .Field("opener", &S::opener)
            .Field("spawnPoints", &S::spawnPoints)
            .Field("spawnCount", &S::spawnCount)
            .Field("ambientLoops", &S::ambientLoops)
            .Field("musicLoops", &S::musicLoops)
            .Field("hearts", &S::hearts)
            .Field("impactSound", &S::impactSound)
            .Field("popSound", &S::popSound)
            .Field("stickSound", &S::stickSound)
            .Field("foliageSound", &S::foliageSound)
            .Field("bounceSound", &S::bounceSound)
            .Field("splashSound", &S::splashSound)
            .Field("inflateSound", &S::inflateSound)
            .Field("impactSounds", &S::impactSounds)
            .Field("popSounds", &S::popSounds)
            .Field("stickSounds", &S::stickSounds)
            .Field("foliageSounds", &S::foliageSounds)
            .Field("bounceSounds", &S::bounceSounds)
            .Field("splashSounds", &S::splashSounds)
            .Field("inflateSounds", &S::inflateSounds)
            .Field("gameOverSound", &S::gameOverSound)
            .Field("cheerSound", &S::cheerSound)
            .Field("GUISound", &S::GUISound)
            .Field("menuSound", &S::menuSound)
            .Field("midGUI", &S::midGUI)
            .Field("leftGUI", &S::leftGUI)
            .Field("rightGUI", &S::rightGUI)
            .Field("ambientLoop", &S::ambientLoop)
            .Field("nextPoint", &S::nextPoint)
            .Field("countDown", &S::countDown)
            .Field("startDelay", &S::startDelay)
            .Field("longestChain", &S::longestChain)
            .Field("accuracy", &S::accuracy)
            .Field("GUITimer", &S::GUITimer)
            .Field("GUICount", &S::GUICount)
            .Field("newHigh", &S::newHigh)
            .Field("newPlayed", &S::newPlayed)
            .Field("ended", &S::ended)
            .Field("showScore", &S::showScore)
            .Field("newTarget", &S::newTarget)
            .Field("newButt", &S::newButt)
            .Field("newOpener", &S::newOpener)
            .Field("newScript", &S::newScript)
            .Method("Spawn", &S::Spawn)
            .Method("PressOK", &S::PressOK)
            .Method("PressRetry", &S::PressRetry);
        // Methods are bound by address, so adding an overload of Shoot would make this entry
        // ambiguous and it would need a cast to the wanted signature.
        Class<ShootAtGrid, Behaviour>("ShootAtGrid")
            .Field("arrows", &ShootAtGrid::arrows)
            .Field("shootSound", &ShootAtGrid::shootSound)
            .Field("newPosition", &ShootAtGrid::newPosition)
            .Field("startPos", &ShootAtGrid::startPos)
            .Field("arrowScript", &ShootAtGrid::arrowScript)
            .Method("Shoot", &ShootAtGrid::Shoot);
        Class<ShootPosition, Behaviour>("ShootPosition")
            .Field("cam", &ShootPosition::cam)
            .Field("gridScript", &ShootPosition::gridScript)
            .Field("hit", &ShootPosition::hit)
            .Field("cnt", &ShootPosition::cnt)
            .Method("AimAt", &ShootPosition::AimAt);

        using T = TargetMove;
        // Names such as mainScript and ripplePrefab appear again under ArrowSpin. Each chain binds
        // its own class's members, so a change to one class's entry leaves the other as it was.
        Class<TargetMove, Behaviour>("TargetMove")
            .Field("type", &T::type)
            .Field("life", &T::life)
            .Field("ripplePrefab", &T::ripplePrefab)
            .Field("croakSound", &T::croakSound)
            .Field("thisPoint", &T::thisPoint)
            .Field("butt", &T::butt)
            .Field("patience", &T::patience)
            .Field("targetSpeed", &T::targetSpeed)
            .Field("direction", &T::direction)
            .Field("scale", &T::scale)
            .Field("startSplash", &T::startSplash)
            .Field("endSplash", &T::endSplash)
            .Field("croaked", &T::croaked)
            .Field("wasDestroyed", &T::wasDestroyed)
            .Field("targetPosition", &T::targetPosition)
            .Field("startPos", &T::startPos)
            .Field("model", &T::model)
            .Field("mainScript", &T::mainScript)
            .Method("Remove", &T::Remove)
            .Method("TakeDamage", &T::TakeDamage);
        using A = ArrowSpin;
        Class<ArrowSpin, Behaviour>("ArrowSpin")
            .Field("shadowPrefab", &A::shadowPrefab)
            .Field("messagePrefab", &A::messagePrefab)
            .Field("ripplePrefab", &A::ripplePrefab)
            .Field("power", &A::power)
            .Field("angle", &A::angle)
            .Field("damage", &A::damage)
            .Field("turnSpeed", &A::turnSpeed)
            .Field("stuck", &A::stuck)
            .Field("noPenalty", &A::noPenalty)
            .Field("skipHit", &A::skipHit)
            .Field("missed", &A::missed)
            .Field("removedShadow", &A::removedShadow)
            .Field("shadow", &A::shadow)
            .Field("lastHit", &A::lastHit)
            .Field("mainScript", &A::mainScript)
            .Method("Damage", &A::Damage)
            .Method("Stick", &A::Stick)
            .Method("Connect", &A::Connect)
            .Method("CreateMessage", &A::CreateMessage);
        Class<ArrowMessage, Behaviour>("ArrowMessage")
            .Field("message", &ArrowMessage::message)
            .Field("customGUI", &ArrowMessage::customGUI)
            .Field("screenPosition", &ArrowMessage::screenPosition)
            .Field("myAlpha", &ArrowMessage::myAlpha);
        // index_ is registered here as well as in TitleArrow; the two are separate members that
        // share a spelling.
        Class<Heart, Behaviour>("Heart")
            .Field("index_", &Heart::index_)
            .Field("fullHeart", &Heart::fullHeart)
            .Field("emptyHeart", &Heart::emptyHeart)
            .Field("effect", &Heart::effect);
        Class<DeleteAll, Behaviour>("DeleteAll");

        // Windmill::Start replaces direction with -1 or 1, so a value set before Start has no
        // lasting effect.
        Class<Windmill, Behaviour>("Windmill").Field("direction", &Windmill::direction);
        Class<TrapDoorRotate, Behaviour>("TrapDoorRotate");
        Class<TurnBeam, Behaviour>("TurnBeam");
        Class<TurnEffect, Behaviour>("TurnEffect");
        Class<TargetRotate, Behaviour>("TargetRotate");
        Class<Leaf, Behaviour>("Leaf");
        // nextLeaf is likewise redrawn in Start, between 3 and 15 seconds, so a preset wait is
        // lost.
        Class<SpawnLeaves, Behaviour>("SpawnLeaves")
            .Field("leaf", &SpawnLeaves::leaf)
            .Field("nextLeaf", &SpawnLeaves::nextLeaf);
        // nextDebris has no such reset: it starts at 0, which spawns on the first Update, and a
        // preset of 10 holds the first piece back for ten seconds.
        Class<SpawnDebris, Behaviour>("SpawnDebris")
            .Field("debris", &SpawnDebris::debris)
            .Field("nextDebris", &SpawnDebris::nextDebris);
        Class<MoveDebris, Behaviour>("MoveDebris");
        Class<ScrollWater, Behaviour>("ScrollWater");
        Class<SinusWiggle, Behaviour>("SinusWiggle")
            .Field("animate", &SinusWiggle::animate)
            .Field("timeFactor", &SinusWiggle::timeFactor)
            .Field("multiplier", &SinusWiggle::multiplier);
        Class<HideOnStart, Behaviour>("HideOnStart");
        // An empty class, so the component carries no data or behaviour beyond what its base gives
        // it.
        Class<Projectile, Behaviour>("Projectile");
        // width and distance are the inputs to tune. baseFieldOfView is overwritten in Start when
        // the object has a camera, so setting it matters only without one, where LateUpdate does
        // nothing anyway.
        Class<FitCameraWidth, Behaviour>("FitCameraWidth")
            .Field("width", &FitCameraWidth::width)
            .Field("distance", &FitCameraWidth::distance)
            .Field("baseFieldOfView", &FitCameraWidth::baseFieldOfView);
        // The base is RenderEnvironment, not Behaviour, and no fields are listed because the class
        // adds none; its constructor only changes the starting values of inherited ones.
        Class<StageLighting, engine::RenderEnvironment>("StageLighting");
    });
}

}  // namespace windshot
