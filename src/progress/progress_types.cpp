/*
 * Describes LevelManager, Util, VibrationEnabled and Debug2 to the engine's reflection layer by
 * pairing string names with their fields and methods. Static fields are passed by address and
 * methods as function or member pointers. Everything happens in one guarded block: the core types
 * go first, then the four classes, each as one chain of calls. The strings are separate from the
 * C++ identifiers, so renaming a member in code leaves its registered name as it was.
 */
#include <mutex>
#include <string>

#include "engine/core/reflect.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "progress/level_manager.h"
#include "progress/util.h"

namespace windshot {

// Members are not picked up automatically: one that should be reachable by name needs its own line
// below. LevelKey, COINS_KEY and ResetForTesting, for example, have none here.
void RegisterProgressTypes() {
    static std::once_flag once;
    // call_once makes threads that arrive together wait until the first has finished, so none
    // returns to a half-filled registration. If the block throws, the flag stays unset and the
    // next call runs it again from the start.
    std::call_once(once, [] {
        using engine::Class;
        // Comes before the class entries, two of which name engine::Behaviour as their base.
        engine::RegisterCoreTypes();
        using L = LevelManager;
        // The static tables and settings are exposed next to the functions that read them, so a
        // change made through a field such as levelCoinsRequirement or prefix affects later
        // lookups. The onWhisperSync handlers at the end use Method instead of StaticMethod
        // because they are non-static members and need an object to be called on.
        Class<LevelManager, engine::Behaviour>("LevelManager")
            .StaticField("levelNo", &L::levelNo)
            .StaticField("numberOfLevels", &L::numberOfLevels)
            .StaticField("targetFrameRate", &L::targetFrameRate)
            .StaticField("levelCoinsRequirement", &L::levelCoinsRequirement)
            .StaticField("prefix", &L::prefix)
            .StaticField("levelPrefabs", &L::levelPrefabs)
            .StaticField("clickedLevelButtonNumber", &L::clickedLevelButtonNumber)
            .StaticField("hasSkippedRightToTheGameScreen", &L::hasSkippedRightToTheGameScreen)
            .StaticField("doQuickGame", &L::doQuickGame)
            .StaticField("cardSetName", &L::cardSetName)
            .StaticField("boardName", &L::boardName)
            .StaticField("shouldDoRandomAlgorithm", &L::shouldDoRandomAlgorithm)
            .StaticField("mInstance", &L::mInstance)
            .StaticMethod("GetGameSceneName", &L::GetGameSceneName)
            .StaticMethod("GetLevelIndexInGameScene", &L::GetLevelIndexInGameScene)
            .StaticMethod("GetLevelNumber", &L::GetLevelNumber)
            .StaticMethod("GetLevelNumberFromLevelName", &L::GetLevelNumberFromLevelName)
            .StaticMethod("GetCoinsRequirement", &L::GetCoinsRequirement)
            .StaticMethod("GetBestScore", &L::GetBestScore)
            .StaticMethod("IsHighScore", &L::IsHighScore)
            .StaticMethod("SaveIfHighScore", &L::SaveIfHighScore)
            .StaticMethod("CountNumberOfStarsFromScore", &L::CountNumberOfStarsFromScore)
            .StaticMethod("SetNumberOfStars", &L::SetNumberOfStars)
            .StaticMethod("GetNumberOfStars", &L::GetNumberOfStars)
            .StaticMethod("GetBestPercentile", &L::GetBestPercentile)
            .StaticMethod("SaveIfHighPercentile", &L::SaveIfHighPercentile)
            .StaticMethod("SetUnlocked", &L::SetUnlocked)
            .StaticMethod("IsUnlocked", &L::IsUnlocked)
            .StaticMethod("SetBeaten", &L::SetBeaten)
            .StaticMethod("IsBeaten", &L::IsBeaten)
            .StaticMethod("IsPreviousLevelBeaten", &L::IsPreviousLevelBeaten)
            .StaticMethod("GetAvailableCoins", &L::GetAvailableCoins)
            .StaticMethod("SetAvailableCoins", &L::SetAvailableCoins)
            .StaticMethod("AddCoins", &L::AddCoins)
            .StaticMethod("RemoveCoins", &L::RemoveCoins)
            .StaticMethod("AddWinningGame", &L::AddWinningGame)
            .StaticMethod("AddLosingGame", &L::AddLosingGame)
            .StaticMethod("GetNumberOfWins", &L::GetNumberOfWins)
            .StaticMethod("GetNumberOfLoses", &L::GetNumberOfLoses)
            .StaticMethod("GetNumberOfGamesPlayed", &L::GetNumberOfGamesPlayed)
            .StaticMethod("GetWinningLosingRatio", &L::GetWinningLosingRatio)
            .Method("onWhisperSyncAlreadySynchronized", &L::onWhisperSyncAlreadySynchronized)
            .Method("onWhisperSyncConflictDeferral", &L::onWhisperSyncConflictDeferral)
            .Method("onWhisperSyncGameUploadSuccess", &L::onWhisperSyncGameUploadSuccess)
            .Method("onWhisperSyncSynchronizeFailure", &L::onWhisperSyncSynchronizeFailure)
            .Method("onWhisperSyncNewGameData", &L::onWhisperSyncNewGameData);

        // Taking a bare address such as &Util::KiloFormat works only while the name has a single
        // overload; a second one would need a cast or a lambda, as in the Debug2 entry. Helpers
        // such as FitScale, AspectRatioRect and IsTVModel have no entry.
        Class<Util, engine::Behaviour>("Util")
            .StaticField("isTouchDetected", &Util::isTouchDetected)
            .StaticMethod("isTV", &Util::isTV)
            .StaticMethod("isAmazonTV", &Util::isAmazonTV)
            .StaticMethod("IsKindle", &Util::IsKindle)
            .StaticMethod("IsTablet", &Util::IsTablet)
            .StaticMethod("GetTimeTextFromSeconds", &Util::GetTimeTextFromSeconds)
            .StaticMethod("KiloFormat", &Util::KiloFormat)
            .StaticMethod("FormatNumber", &Util::FormatNumber)
            .StaticMethod("CustomApplicationQuit", &Util::CustomApplicationQuit)
            .StaticMethod("FindInChildren", &Util::FindInChildren)
            .StaticMethod("DisableAllRenderers", &Util::DisableAllRenderers)
            .StaticMethod("CopyComponent", &Util::CopyComponent)
            .StaticMethod("ResetPhysic", &Util::ResetPhysic)
            .StaticMethod("FitAspectRatio", &Util::FitAspectRatio)
            .StaticMethod("FitAspectRatioH", &Util::FitAspectRatioH)
            .StaticMethod("FitAspectRatioV", &Util::FitAspectRatioV)
            .StaticMethod("FitIntoBoxCollider", &Util::FitIntoBoxCollider)
            .StaticMethod("SetTouchDetected", &Util::SetTouchDetected)
            .StaticMethod("IsTouchDetected", &Util::IsTouchDetected);

        // Registered without a base class, since only static members are listed. The isEnabled
        // field holds the result of the latest IsEnabled or SetEnabled call, so a reader that
        // needs the stored setting should call IsEnabled, which refreshes the field.
        Class<VibrationEnabled>("VibrationEnabled")
            .StaticField("isEnabled", &VibrationEnabled::isEnabled)
            .StaticMethod("IsEnabled", &VibrationEnabled::IsEnabled)
            .StaticMethod("SetEnabled", &VibrationEnabled::SetEnabled);

        // The logging functions are overloaded, so their plain address would be ambiguous; each
        // lambda picks the version that takes only a message. The unary plus turns the captureless
        // lambda into an ordinary function pointer. The message arrives as an owned std::string
        // and lives until the call returns, which keeps the string_view passed on valid for that
        // time. The overloads with a context object and the drawing functions are not listed.
        Class<Debug2>("Debug2")
            .StaticField("isDebugBuild", &Debug2::isDebugBuild)
            .StaticMethod(
                "Log", +[](std::string message) { Debug2::Log(message); })
            .StaticMethod(
                "LogWarning", +[](std::string message) { Debug2::LogWarning(message); })
            .StaticMethod(
                "LogError", +[](std::string message) { Debug2::LogError(message); });
    });
}

}  // namespace windshot
