/*
 * Builds the reflection entries for the archery game's components: one function lists, class by
 * class, the fields and methods reachable under a string name. It first runs the registration
 * functions of the engine, the event hub, the audio and the loading screen, then adds its own
 * classes in one pass. Each entry is a chain that starts from a class and its base and pairs a
 * name with a member pointer. Nothing is discovered automatically, so a member that is not listed
 * stays unknown to reflection. The whole pass runs at most once to completion per process.
 */
#include "game/gameplay_types.h"

#include <mutex>

#include "audio/sound_fx_manager.h"
#include "audio/sound_playback.h"
#include "engine/core/reflect.h"
#include "engine/joystick/joystick.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/aiming.h"
#include "game/arrow_handler.h"
#include "game/camera_follow_arrow.h"
#include "game/game_controller.h"
#include "game/game_event_manager.h"
#include "game/hud_text.h"
#include "game/level_data.h"
#include "game/target_face.h"
#include "game/target_hit_handler.h"
#include "screens/loading_screen_controller.h"

namespace windshot {

// May be called from several places and threads, since a once-flag lets a single caller do the
// work while concurrent callers wait until it has finished. After the call returns, the caller
// sees the complete set of entries. The compiler checks the member pointers but not the strings:
// renaming a C++ member breaks the build here, whereas a mistyped or outdated string compiles
// silently. When renaming, change both, along with whatever looks the member up by its old string.
void RegisterGameplayTypes() {
    // Lives as long as the process and cannot be reset, so the list below is not replayed after a
    // successful run.
    static std::once_flag once;
    // If something inside throws, the flag stays unset and the next call starts again from the
    // top, repeating the entries already made. Nothing called from here may call
    // RegisterGameplayTypes itself, because re-entering call_once on the same flag while it is
    // running deadlocks.
    std::call_once(once, [] {
        using engine::Behaviour;
        using engine::Class;
        // Prerequisites come before the game's own classes. Nearly every class below names
        // engine::Behaviour as its base, and ArrowTouchPad names engine::TouchPad, so the engine's
        // registrations go first and bases precede the classes derived from them. Keep that order
        // when adding a class with a new base.
        engine::RegisterCoreTypes();
        engine::RegisterPhysicsTypes();
        engine::RegisterJoystickTypes();
        // Also registers the GameStates enum, the type of GameController::gameState, which is why
        // no Enum entry for it appears below. It is idempotent, so it does no harm if the hub's
        // types were registered earlier by another route.
        RegisterGameEventTypes();
        RegisterGameAudioTypes();
        RegisterLoadingScreenTypes();

        // The member pointers here need the complete class. game_controller.h only
        // forward-declares LevelData, TimerCircle, RadialProgress and MouseLookArrow, so the
        // headers that define them have to be included above. LevelData is entered ahead of
        // GameController, which refers to it through the levelData list and currentLevelData.
        Class<LevelData, Behaviour>("LevelData")
            .Field("numberOfArrows", &LevelData::numberOfArrows)
            .Field("windSpeed", &LevelData::windSpeed)
            .Field("weatherCondition", &LevelData::weatherCondition)
            .Field("gravity", &LevelData::gravity)
            .Field("useTimer", &LevelData::useTimer)
            .Field("mainTarget", &LevelData::mainTarget)
            .Method("SetupMainTarget", &LevelData::SetupMainTarget);

        using G = GameController;
        // Covers the controller's public instance data and operations. Left out are the constants,
        // the static Find, the Awake, Start, Update and OnDestroy overrides, and the private
        // members, whose addresses cannot be taken from this function. ReleaseArrow and
        // RadialProgressDone are two names for one action, since the second just calls the first.
        // Method takes a plain member pointer, so adding an overload of a listed method makes its
        // address ambiguous here and needs a cast to pick one.
        Class<GameController, Behaviour>("GameController")
            .Field("aimCam", &G::aimCam)
            .Field("aimCamTimeScale", &G::aimCamTimeScale)
            .Field("fovMax", &G::fovMax)
            .Field("fovMin", &G::fovMin)
            .Field("fovAkt", &G::fovAkt)
            .Field("defaultAimCamFOV", &G::defaultAimCamFOV)
            .Field("aimTimeLimitInSeconds", &G::aimTimeLimitInSeconds)
            .Field("currentArrowNumber", &G::currentArrowNumber)
            .Field("scores", &G::scores)
            .Field("windSpeed", &G::windSpeed)
            .Field("previousLevelNumber", &G::previousLevelNumber)
            .Field("isShooting", &G::isShooting)
            .Field("isDrawingBow", &G::isDrawingBow)
            .Field("isPaused", &G::isPaused)
            .Field("timeWhenBowWasDrawn", &G::timeWhenBowWasDrawn)
            .Field("gameState", &G::gameState)
            .Field("joystickControls", &G::joystickControls)
            .Field("levelData", &G::levelData)
            .Field("currentLevelData", &G::currentLevelData)
            .Field("arrowPrefab", &G::arrowPrefab)
            .Field("arrowPrefabCopy", &G::arrowPrefabCopy)
            .Field("bow", &G::bow)
            .Field("crosshair", &G::crosshair)
            .Field("initialBowPos", &G::initialBowPos)
            .Field("aimCamInitialPosition", &G::aimCamInitialPosition)
            .Field("aimCamInitialRotation", &G::aimCamInitialRotation)
            .Field("drawBowSound", &G::drawBowSound)
            .Field("releaseBowSound", &G::releaseBowSound)
            .Field("startLevelSound", &G::startLevelSound)
            .Field("arrowFiringSound", &G::arrowFiringSound)
            .Field("windWarningLeft", &G::windWarningLeft)
            .Field("windWarningRight", &G::windWarningRight)
            .Field("windSoundLoop", &G::windSoundLoop)
            .Field("particleLeft", &G::particleLeft)
            .Field("particleRight", &G::particleRight)
            .Field("windDirectionIcon", &G::windDirectionIcon)
            .Field("windSpeedTextField", &G::windSpeedTextField)
            .Field("weatherText", &G::weatherText)
            .Field("waveMessageObject", &G::waveMessageObject)
            .Field("timerCircle", &G::timerCircle)
            .Field("progressBarScript", &G::progressBarScript)
            .Field("mouseLookScript", &G::mouseLookScript)
            .Field("joystick", &G::joystick)
            .Field("joystickCanvas", &G::joystickCanvas)
            .Field("touchPad", &G::touchPad)
            .Field("arrowLookAt", &G::arrowLookAt)
            .Field("bestScore", &G::bestScore)
            .Field("yourScore", &G::yourScore)
            .Field("skillLevel", &G::skillLevel)
            .Method("StartLevel", &G::StartLevel)
            .Method("RestartLevel", &G::RestartLevel)
            .Method("NextArrow", &G::NextArrow)
            .Method("SetCurrentShotScore", &G::SetCurrentShotScore)
            .Method("GetTotalScore", &G::GetTotalScore)
            .Method("ResetCameraToInitialPosition", &G::ResetCameraToInitialPosition)
            .Method("ReleaseArrow", &G::ReleaseArrow)
            .Method("RadialProgressDone", &G::RadialProgressDone)
            .Method("ShowMessage", &G::ShowMessage)
            .Method("ShowStartLevelMessage", &G::ShowStartLevelMessage)
            .Method("CheckHighScore", &G::CheckHighScore)
            .Method("MakeWind", &G::MakeWind)
            .Method("ShowWindWarning", &G::ShowWindWarning)
            .Method("PauseGame", &G::PauseGame)
            .Method("UnpauseGame", &G::UnpauseGame)
            .Method("TurnOffPauseFlag", &G::TurnOffPauseFlag)
            .Method("ShootArrow", &G::ShootArrow)
            .Method("OnGameInitialize", &G::OnGameInitialize);

        using A = ArrowHandler;
        // Names need to be unique only within a class: windSpeed is also a field of LevelData and
        // GameController, and ShootArrow is also a method of GameController. These are separate
        // members, so setting one through reflection does not by itself change its namesakes.
        Class<ArrowHandler, Behaviour>("ArrowHandler")
            .Field("initialVelocity", &A::initialVelocity)
            .Field("windSpeed", &A::windSpeed)
            .Field("theRigidbody", &A::theRigidbody)
            .Field("lastAngle", &A::lastAngle)
            .Field("isStuck", &A::isStuck)
            .Field("isCollisionOccured", &A::isCollisionOccured)
            .Field("hasHitProp", &A::hasHitProp)
            .Field("isLaunched", &A::isLaunched)
            .Field("launchTime", &A::launchTime)
            .Field("initialPosition", &A::initialPosition)
            .Field("subsectionHandler", &A::subsectionHandler)
            .Field("weight", &A::weight)
            .Field("hitMark", &A::hitMark)
            .Field("arrowHit", &A::arrowHit)
            .Field("arrowHitProp", &A::arrowHitProp)
            .Field("arrowHitGround", &A::arrowHitGround)
            .Field("gameController", &A::gameController)
            .Field("restWaitsStarted", &A::restWaitsStarted)
            .Method("ShootArrow", &A::ShootArrow)
            .Method("SetWindSpeed", &A::SetWindSpeed)
            .Method("DeactivatePhysics", &A::DeactivatePhysics)
            .Method("DeactivateSubPhysics", &A::DeactivateSubPhysics);

        // The methods are given without a signature, because it is deduced from the member
        // pointer. A changed parameter or return type therefore still compiles here, and code that
        // calls the method by name has to be checked by hand.
        Class<ArrowSubsectionHandler, Behaviour>("ArrowSubsectionHandler")
            .Field("arrowHandler", &ArrowSubsectionHandler::arrowHandler)
            .Field("tipWeightRigidbody", &ArrowSubsectionHandler::tipWeightRigidbody)
            .Method("Activate", &ArrowSubsectionHandler::Activate)
            .Method("Deactivate", &ArrowSubsectionHandler::Deactivate)
            .Method("GetWeight", &ArrowSubsectionHandler::GetWeight)
            .Method("GetWeightObject", &ArrowSubsectionHandler::GetWeightObject);

        Class<DontGoThroughThings, Behaviour>("DontGoThroughThings")
            .Field("layerMask", &DontGoThroughThings::layerMask)
            .Field("skinWidth", &DontGoThroughThings::skinWidth)
            .Field("minimumExtent", &DontGoThroughThings::minimumExtent)
            .Field("partialExtent", &DontGoThroughThings::partialExtent)
            .Field("sqrMinimumExtent", &DontGoThroughThings::sqrMinimumExtent)
            .Field("previousPosition", &DontGoThroughThings::previousPosition)
            .Field("myRigidbody", &DontGoThroughThings::myRigidbody);

        Class<GroundHitHandler, Behaviour>("GroundHitHandler")
            .Field("splash", &GroundHitHandler::splash);

        using F = CameraFollowArrow;
        Class<CameraFollowArrow, Behaviour>("CameraFollowArrow")
            .Field("target", &F::target)
            .Field("distance", &F::distance)
            .Field("zoomSpeed", &F::zoomSpeed)
            .Field("maxDistanceFromLaunchPoint", &F::maxDistanceFromLaunchPoint)
            .Field("initialPosition", &F::initialPosition)
            .Field("lastPosition", &F::lastPosition)
            .Field("height", &F::height)
            .Field("heightDamping", &F::heightDamping)
            .Field("rotationDamping", &F::rotationDamping)
            .Method("RecordStartPosition", &F::RecordStartPosition);

        using T = TargetHitHandler;
        // T is an alias local to this lambda, like G, A, F and M, and saves repeating the long
        // class name in each pointer. A member declared in a base class can be listed through it
        // as well, but its pointer then has the base's type.
        Class<TargetHitHandler, Behaviour>("TargetHitHandler")
            .Field("maxScore", &T::maxScore)
            .Field("bestScore", &T::bestScore)
            .Field("isDistanceBasedScore", &T::isDistanceBasedScore)
            .Field("boundsMarker", &T::boundsMarker)
            .Field("currentArrow", &T::currentArrow)
            .Field("hitColliders", &T::hitColliders)
            .Field("hitAudio", &T::hitAudio)
            .Field("bullseyeParticles", &T::bullseyeParticles)
            .Field("isDynamicTargetWithPhysic", &T::isDynamicTargetWithPhysic)
            .Field("initialPosition", &T::initialPosition)
            .Field("initialRotation", &T::initialRotation)
            .Field("gameController", &T::gameController)
            .Field("risingText", &T::risingText)
            .Field("reportsThisArrow", &T::reportsThisArrow)
            .Field("lastImpactOffset", &T::lastImpactOffset)
            .Method("ResetPosition", &T::ResetPosition)
            .Method("StartNewArrow", &T::StartNewArrow)
            .Method("OnSubTargetHit", &T::OnSubTargetHit)
            .Method("CalculateScore", &T::CalculateScore);
        // Names TargetHitHandler, not Behaviour, as its base and so must follow the entry above.
        // It lists no members of its own; a field added to the derived class needs its own Field
        // call here, not one in the base's chain.
        Class<BullsEyeTargetHitHandler, TargetHitHandler>("BullsEyeTargetHitHandler");
        // The string targetHitHander repeats the spelling of the C++ member exactly. Look it up in
        // that form, and change string and member together.
        Class<SubTargetHitHandler, Behaviour>("SubTargetHitHandler")
            .Field("score", &SubTargetHitHandler::score)
            .Field("targetHitHander", &SubTargetHitHandler::targetHitHander);
        Class<TargetRange, Behaviour>("TargetRange")
            .Field("gameController", &TargetRange::gameController);
        // With no Field or Method calls, this entry records just the class, its name and its base.
        // The same holds for StrawPaint, and for ArrowTouchPad further down.
        Class<ScoringFacePaint, Behaviour>("ScoringFacePaint");
        Class<StrawPaint, Behaviour>("StrawPaint");
        Class<DiscColliderShape, Behaviour>("DiscColliderShape")
            .Field("radius", &DiscColliderShape::radius)
            .Field("thickness", &DiscColliderShape::thickness)
            .Field("segments", &DiscColliderShape::segments)
            .Method("Build", &DiscColliderShape::Build);
        Class<RisingText, Behaviour>("RisingText")
            .Field("crds_delta", &RisingText::crds_delta)
            .Field("alpha", &RisingText::alpha)
            .Field("life_loss", &RisingText::life_loss)
            .Field("cam", &RisingText::cam)
            .Field("color", &RisingText::color)
            .Method("setup", &RisingText::setup);

        // The names and numbers are written out by hand and the compiler does not compare them
        // with the enumerators. For example, "MouseX" is tied to 1 here, so renumbering, renaming
        // or adding an enumerator in RotationAxes requires the same edit in this table.
        engine::Enum<RotationAxes>("RotationAxes",
                                   {{"MouseXAndY", 0}, {"MouseX", 1}, {"MouseY", 2}});
        using M = MouseLookArrow;
        // GameController refers to this component through a field called mouseLookScript, so
        // search for that name when tracing its use. The strings currentXDispacementMultiplier and
        // currentYDispacementMultiplier follow the members' spelling, which differs from the
        // Displacement used in the min and max pairs.
        Class<MouseLookArrow, Behaviour>("MouseLookArrow")
            .Field("axes", &M::axes)
            .Field("sensitivityX", &M::sensitivityX)
            .Field("sensitivityY", &M::sensitivityY)
            .Field("minimumX", &M::minimumX)
            .Field("maximumX", &M::maximumX)
            .Field("minimumY", &M::minimumY)
            .Field("maximumY", &M::maximumY)
            .Field("speed", &M::speed)
            .Field("rotationX", &M::rotationX)
            .Field("rotationY", &M::rotationY)
            .Field("minDisplacement", &M::minDisplacement)
            .Field("maxDisplacement", &M::maxDisplacement)
            .Field("currentXDisplacement", &M::currentXDisplacement)
            .Field("currentYDisplacement", &M::currentYDisplacement)
            .Field("lastAxisXInput", &M::lastAxisXInput)
            .Field("lastAxisYInput", &M::lastAxisYInput)
            .Field("currentXDispacementMultiplier", &M::currentXDispacementMultiplier)
            .Field("currentYDispacementMultiplier", &M::currentYDispacementMultiplier)
            .Field("minXDisplacementMultiplier", &M::minXDisplacementMultiplier)
            .Field("minYDisplacementMultiplier", &M::minYDisplacementMultiplier)
            .Field("maxXDisplacementMultiplier", &M::maxXDisplacementMultiplier)
            .Field("maxYDisplacementMultiplier", &M::maxYDisplacementMultiplier)
            .Field("isLerpingX", &M::isLerpingX)
            .Field("isLerpingY", &M::isLerpingY)
            .Field("crosshair", &M::crosshair)
            .Field("crosshairOriginalDistance", &M::crosshairOriginalDistance)
            .Field("crosshairOriginalScale", &M::crosshairOriginalScale)
            .Field("crosshairImageOffsetX", &M::crosshairImageOffsetX)
            .Field("crosshairOffsetX", &M::crosshairOffsetX)
            .Field("crosshairDistance", &M::crosshairDistance)
            .Field("gameController", &M::gameController)
            .Field("joystick", &M::joystick)
            .Method("LookAtTarget", &M::LookAtTarget)
            .Method("LookAtPoint", &M::LookAtPoint)
            .Method("ApplyInput", &M::ApplyInput);

        Class<Bow, Behaviour>("Bow")
            .Field("arrowPrefab", &Bow::arrowPrefab)
            .Field("arrowLocalPosition", &Bow::arrowLocalPosition)
            .Field("arrowLocalEulerAngles", &Bow::arrowLocalEulerAngles)
            .Method("PlayPullAnimation", &Bow::PlayPullAnimation)
            .Method("ResetAnimation", &Bow::ResetAnimation);

        Class<RingMesh, Behaviour>("RingMesh")
            .Field("innerRadius", &RingMesh::innerRadius)
            .Field("outerRadius", &RingMesh::outerRadius)
            .Field("startAngle", &RingMesh::startAngle)
            .Field("endAngle", &RingMesh::endAngle)
            .Field("segments", &RingMesh::segments);
        Class<TimerCircle, Behaviour>("TimerCircle")
            .Field("circle", &TimerCircle::circle)
            .Field("prog", &TimerCircle::prog)
            .Field("increment", &TimerCircle::increment)
            .Field("timeInSeconds", &TimerCircle::timeInSeconds)
            .Field("isStarted", &TimerCircle::isStarted)
            .Field("startAngleInsteadOfEndAngle", &TimerCircle::startAngleInsteadOfEndAngle)
            .Field("bothAngles", &TimerCircle::bothAngles)
            .Method("StartTimer", &TimerCircle::StartTimer)
            .Method("StopTimer", &TimerCircle::StopTimer)
            .Method("IsComplete", &TimerCircle::IsComplete);
        // GameController keeps its reference to this type under the name progressBarScript, while
        // TimerCircle is held in timerCircle.
        Class<RadialProgress, Behaviour>("RadialProgress")
            .Field("value", &RadialProgress::value)
            .Field("ring", &RadialProgress::ring)
            .Method("SetValue", &RadialProgress::SetValue);
        Class<BlinkXTimes, Behaviour>("BlinkXTimes")
            .Field("intervalInSeconds", &BlinkXTimes::intervalInSeconds)
            .Field("numberOfTimesToBlink", &BlinkXTimes::numberOfTimesToBlink)
            .Field("numberOfTimesBlinked", &BlinkXTimes::numberOfTimesBlinked)
            .Method("ShowThenBlink", &BlinkXTimes::ShowThenBlink)
            .Method("StartBlinking", &BlinkXTimes::StartBlinking)
            .Method("Blink", &BlinkXTimes::Blink);
        // The one class here whose base is an engine widget, not Behaviour or another game class;
        // it relies on the joystick registration made at the start.
        Class<ArrowTouchPad, engine::TouchPad>("ArrowTouchPad");
        Class<FullDrawCue, Behaviour>("FullDrawCue")
            .Field("idleColor", &FullDrawCue::idleColor)
            .Field("readyColor", &FullDrawCue::readyColor);
        Class<TotalScoreLabel, Behaviour>("TotalScoreLabel")
            .Field("prefix", &TotalScoreLabel::prefix);
        Class<ArrowCountLabel, Behaviour>("ArrowCountLabel")
            .Field("prefix", &ArrowCountLabel::prefix);
        Class<ArrowScoreSlot, Behaviour>("ArrowScoreSlot").Field("arrow", &ArrowScoreSlot::arrow);
        // The two insets are static members, so their addresses are ordinary pointers rather than
        // member pointers and go through StaticField. One value is shared by every HudLayout:
        // writing topInsetPixels affects all instances, while referenceHeight is separate for
        // each.
        Class<HudLayout, Behaviour>("HudLayout")
            .Field("referenceHeight", &HudLayout::referenceHeight)
            .StaticField("topInsetPixels", &HudLayout::topInsetPixels)
            .StaticField("sideInsetPixels", &HudLayout::sideInsetPixels);
        Class<ScaleSignArrow, Behaviour>("ScaleSignArrow")
            .Field("leftText", &ScaleSignArrow::leftText)
            .Field("rightText", &ScaleSignArrow::rightText);
    });
}

}  // namespace windshot
