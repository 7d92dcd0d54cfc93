/*
 * Makes the menu behaviours known to the engine's reflection, which ties a string to each class,
 * field and method. Two entry points share the work: the smaller covers the decor pieces and
 * brings in the engine types it builds on, and the larger runs it along with the other supporting
 * groups before adding the first screen, the title screen and its boards. Each body sits behind
 * its own once flag, so callers may ask for either or both, in any order. The strings are separate
 * from the C++ names, so renaming a member does not rename its entry, and both have to be changed
 * together where they should agree.
 */
#include "menus/menu_types.h"

#include <mutex>

#include "ads/gdpr_dialog.h"
#include "engine/core/reflect.h"
#include "engine/render/renderer.h"
#include "menus/first_screen.h"
#include "menus/menu_decor.h"
#include "menus/title_screen.h"
#include "screens/loading_screen_controller.h"
#include "ui/ui_types.h"

namespace windshot {

using engine::Behaviour;
using engine::Class;

// Can be called alone, without the rest of the menus, because it registers its engine
// prerequisites itself.
void RegisterMenuDecorTypes() {
    static std::once_flag once;
    // A second thread arriving here waits until the first has finished, so no caller returns to a
    // half-filled registry. If the lambda throws, the flag stays unset and the next call runs it
    // again from the top.
    std::call_once(once, [] {
        // The engine's types go in ahead of the classes below, which name the engine's Behaviour
        // as their base.
        engine::RegisterCoreTypes();
        engine::RegisterRenderTypes();
        // SetValue is published beside the plain value field. Writing the field through its member
        // pointer just stores a number, while calling the method runs the class's own code.
        Class<ProgressBar, Behaviour>("ProgressBar")
            .Field("fill", &ProgressBar::fill)
            .Field("label", &ProgressBar::label)
            .Field("labelPrefix", &ProgressBar::labelPrefix)
            .Field("minValue", &ProgressBar::minValue)
            .Field("maxValue", &ProgressBar::maxValue)
            .Field("value", &ProgressBar::value)
            .Field("fullLength", &ProgressBar::fullLength)
            .Method("SetValue", &ProgressBar::SetValue);
        // For this type and the three after it only data is registered: their settings can be
        // reached by name, but no method of their own can.
        Class<CloudDrift, Behaviour>("CloudDrift")
            .Field("speed", &CloudDrift::speed)
            .Field("minX", &CloudDrift::minX)
            .Field("maxX", &CloudDrift::maxX);
        Class<FlagWave, Behaviour>("FlagWave")
            .Field("amplitude", &FlagWave::amplitude)
            .Field("frequency", &FlagWave::frequency)
            .Field("phaseStep", &FlagWave::phaseStep);
        Class<Spinner, Behaviour>("Spinner").Field("degreesPerSecond", &Spinner::degreesPerSecond);
        Class<OrbitCamera, Behaviour>("OrbitCamera")
            .Field("target", &OrbitCamera::target)
            .Field("radius", &OrbitCamera::radius)
            .Field("height", &OrbitCamera::height)
            .Field("degreesPerSecond", &OrbitCamera::degreesPerSecond)
            .Field("startAngle", &OrbitCamera::startAngle)
            .Field("sweepDegrees", &OrbitCamera::sweepDegrees);
    });
}

void RegisterMenuTypes() {
    static std::once_flag once;
    // This flag must stay separate from the one in RegisterMenuDecorTypes, which is called from
    // inside this lambda. With a shared flag the inner call would wait for the outer one to end,
    // and neither would.
    std::call_once(once, [] {
        // The supporting groups come before this function's own classes. Keep that order when a
        // new screen needs types from another group.
        RegisterUiTypes();
        RegisterConsentTypes();
        RegisterMenuDecorTypes();
        RegisterLoadingScreenTypes();
        // The three callbacks are published next to FadeInThenOut, but the fade chains them
        // through lambdas, so it does not depend on these strings.
        Class<SpriteFaderScript, Behaviour>("SpriteFaderScript")
            .Field("targetSpriteRenderer", &SpriteFaderScript::targetSpriteRenderer)
            .Field("targetColor", &SpriteFaderScript::targetColor)
            .Field("tweenDuration", &SpriteFaderScript::tweenDuration)
            .Field("delayInBetween", &SpriteFaderScript::delayInBetween)
            .Method("FadeInThenOut", &SpriteFaderScript::FadeInThenOut)
            .Method("OnColorUpdated", &SpriteFaderScript::OnColorUpdated)
            .Method("OnFadeInBeforeOutCompleteCallBack",
                    &SpriteFaderScript::OnFadeInBeforeOutCompleteCallBack)
            .Method("OnFadeInOutCompleteCallBack", &SpriteFaderScript::OnFadeInOutCompleteCallBack);

        // OnGDPRChanged is registered under the same name here and on TitleScreenController, so a
        // caller that knows just the name can reach either screen.
        Class<FirstScreenController, ScreenController>("FirstScreenController")
            .Field("counter", &FirstScreenController::counter)
            .Field("awaitingGDPRChoice", &FirstScreenController::awaitingGDPRChoice)
            .Field("progressBar", &FirstScreenController::progressBar)
            .Field("progressImage", &FirstScreenController::progressImage)
            .Field("afterLoadCountdown", &FirstScreenController::afterLoadCountdown)
            .Method("OnGDPRChanged", &FirstScreenController::OnGDPRChanged)
            .Method("loadStarted", &FirstScreenController::loadStarted);

        using T = TitleScreenController;
        // StaticField takes the address of a class-wide variable, not a pointer to member, so both
        // values are shared by all instances and outlive the scene. The name
        // "TurnOffMoreAppDialogOpenFlag" is also passed to Invoke as a string in
        // OnMoreAppsDismissed; keep the two spellings the same.
        Class<T, ScreenController>("TitleScreenController")
            .Field("yesNoDialogController", &T::yesNoDialogController)
            .Field("loginGameServiceButton", &T::loginGameServiceButton)
            .Field("leaderboardButton", &T::leaderboardButton)
            .Field("achievementButton", &T::achievementButton)
            .Field("cantLoginToGameServiceslDialog", &T::cantLoginToGameServiceslDialog)
            .Field("infoBoardController", &T::infoBoardController)
            .Field("helpBoardController", &T::helpBoardController)
            .Field("titleBoardController", &T::titleBoardController)
            .Field("levelSelectBoardController", &T::levelSelectBoardController)
            .Field("spriteFaderScript", &T::spriteFaderScript)
            .StaticField("numOfTimesLevelSelectBoardIsVisited",
                         &T::numOfTimesLevelSelectBoardIsVisited)
            .StaticField("isMoreAppDialogOpen", &T::isMoreAppDialogOpen)
            .Method("ShowLevelSelectBoard", &T::ShowLevelSelectBoard)
            .Method("ShowLevelSelectBoardAfterFade", &T::ShowLevelSelectBoardAfterFade)
            .Method("HideLevelSelectBoard", &T::HideLevelSelectBoard)
            .Method("ShowHelpBoard", &T::ShowHelpBoard)
            .Method("HideHelpBoard", &T::HideHelpBoard)
            .Method("ShowInfoBoard", &T::ShowInfoBoard)
            .Method("HideInfoBoard", &T::HideInfoBoard)
            .Method("GotoMainMenu", &T::GotoMainMenu)
            .Method("ShowMainMenuAfterFade", &T::ShowMainMenuAfterFade)
            .Method("Quit", &T::Quit)
            .Method("OpenTargetGallery", &T::OpenTargetGallery)
            .Method("OnGDPRChanged", &T::OnGDPRChanged)
            .Method("OnPromoImageLoaded", &T::OnPromoImageLoaded)
            .Method("OnGameServicesSignInFailed", &T::OnGameServicesSignInFailed)
            .Method("OnMoreAppsOpened", &T::OnMoreAppsOpened)
            .Method("OnMoreAppsDismissed", &T::OnMoreAppsDismissed)
            .Method("OnMoreAppsCached", &T::OnMoreAppsCached)
            .Method("TurnOffMoreAppDialogOpenFlag", &T::TurnOffMoreAppDialogOpenFlag)
            .Method("PromptToLoadGame", &T::PromptToLoadGame)
            .Method("YesNoDialogClosed", &T::YesNoDialogClosed)
            .Method("IsOverlayUp", &T::IsOverlayUp);

        // AdjustPosition holds the layout itself; AdjustPositions merely forwards to it and has no
        // entry here.
        Class<TitleBoardController, ScreenController>("TitleBoardController")
            .Field("screenController", &TitleBoardController::screenController)
            .Field("moreGamesButton", &TitleBoardController::moreGamesButton)
            .Field("quitButton", &TitleBoardController::quitButton)
            .Field("signupButton", &TitleBoardController::signupButton)
            .Method("ShowWithoutTween", &TitleBoardController::ShowWithoutTween)
            .Method("AdjustPosition", &TitleBoardController::AdjustPosition);
        Class<HelpBoardController, ScreenController>("HelpBoardController")
            .Field("screenController", &HelpBoardController::screenController)
            .Method("ShowWithoutTween", &HelpBoardController::ShowWithoutTween);
        // This board's link to the title screen is called parentScreenController, where the other
        // three boards say screenController. Code that sets the link by name has to tell them
        // apart.
        Class<InfoBoardController, ScreenController>("InfoBoardController")
            .Field("parentScreenController", &InfoBoardController::parentScreenController)
            .Method("ShowWithoutTween", &InfoBoardController::ShowWithoutTween);
        // Start copies cantPlayLevelDialog into a static of WorldButton, so a value set through
        // this entry must be there before Start runs to reach the level buttons.
        Class<LevelSelectBoardController, ScreenController>("LevelSelectBoardController")
            .Field("screenController", &LevelSelectBoardController::screenController)
            .Field("headerText", &LevelSelectBoardController::headerText)
            .Field("worldScrollingPanel", &LevelSelectBoardController::worldScrollingPanel)
            .Field("cantPlayLevelDialog", &LevelSelectBoardController::cantPlayLevelDialog)
            .Method("ShowWithoutTween", &LevelSelectBoardController::ShowWithoutTween)
            .Method("onTweenCompleteCallBack",
                    &LevelSelectBoardController::onTweenCompleteCallBack);
    });
}

}  // namespace windshot
