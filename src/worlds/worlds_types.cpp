/*
 * Describes the level selection's classes to the reflection registry, so that their fields and
 * methods can be reached by name as well as from C++. One function does it all: it first runs the
 * registrations of the UI, progress, loading screen and ads types, then lists its own classes,
 * each with its base and chosen members. The strings are the registered names, so renaming a C++
 * member does not change the name it is reached by.
 */
#include <mutex>

#include "ads/admob_controller.h"
#include "engine/core/reflect.h"
#include "engine/render/renderers.h"
#include "progress/level_manager.h"
#include "screens/loading_screen_controller.h"
#include "ui/ui_types.h"
#include "worlds/world_select.h"

namespace windshot {

using namespace engine;

void RegisterWorldSelectTypes() {
    static std::once_flag once;
    // One caller runs the body while others wait for it, so a call that returns leaves the types
    // in place. If the body throws, the flag stays unset and the next call runs it again. The body
    // must not lead back into this function, as it would wait on itself.
    std::call_once(once, [] {
        // These go first because the classes below name bases, such as RubberButton and
        // ScreenController, that this function does not register itself.
        RegisterUiTypes();
        RegisterProgressTypes();
        RegisterLoadingScreenTypes();
        RegisterAdsGameTypes();
        using B = WorldButton;
        // The private launching_ cannot be named from here and stays unregistered. Virtual methods
        // taken by pointer, such as Highlight, still reach a subclass's override.
        Class<B, RubberButton>("WorldButton")
            .Field("levelNo", &B::levelNo)
            .Field("highlighterAlpha", &B::highlighterAlpha)
            .Field("isLocked", &B::isLocked)
            .StaticField("cantPlayLevelDialog", &B::cantPlayLevelDialog)
            .Field("clickCount", &B::clickCount)
            .Field("unlockingSequenceParticleSystem", &B::unlockingSequenceParticleSystem)
            .Field("numberLabel", &B::numberLabel)
            .Field("textMesh", &B::textMesh)
            .Field("unlockSound", &B::unlockSound)
            .Method("Highlight", &B::Highlight)
            .Method("Unhighlight", &B::Unhighlight)
            .Method("HighlightTweenOnUpdateCallBack", &B::HighlightTweenOnUpdateCallBack)
            .Method("ZoomIn", &B::ZoomIn)
            .Method("ZoomOut", &B::ZoomOut)
            .Method("DoneZoomOut", &B::DoneZoomOut)
            .Method("PlayUnlockSequence", &B::PlayUnlockSequence)
            .Method("LaunchLevel", &B::LaunchLevel)
            .Method("ShowProgress", &B::ShowProgress)
            .StaticMethod("LevelFromName", &B::LevelFromName);

        using P = WorldSelectSwipingPlane;
        // ShowPage's pointer has the type of a method with an int and a bool: the default for
        // animate is not part of it.
        Class<P, SwipingPlane>("WorldSelectSwipingPlane")
            .Method("focusToItem", &P::focusToItem)
            .Method("SetTweenFlagToFalse", &P::SetTweenFlagToFalse)
            .Method("OnDoneTweening", &P::OnDoneTweening)
            .Method("ShowPage", &P::ShowPage);

        using S = WorldSelectScreenController;
        // activePageNumber starts at 1, while the plane's ShowPage counts from 0: the first page
        // is 1 here and index 0 there.
        Class<S, ScreenController>("WorldSelectScreenController")
            .Field("cantPlayLevelDialog", &S::cantPlayLevelDialog)
            .Field("pageCount", &S::pageCount)
            .Field("swipingPlane", &S::swipingPlane)
            .Field("worldScrollingPanel", &S::worldScrollingPanel)
            .Field("worldScrollingPanelTopBar", &S::worldScrollingPanelTopBar)
            .Field("headerText", &S::headerText)
            .Field("messageDialog", &S::messageDialog)
            .Field("yesNoDialogController", &S::yesNoDialogController)
            .Field("levelButtons", &S::levelButtons)
            .Field("originalScrollYPos", &S::originalScrollYPos)
            .Field("activePageNumber", &S::activePageNumber)
            .Field("nextButton", &S::nextButton)
            .Field("prevButton", &S::prevButton)
            .Field("textFieldNumberOfCarrots", &S::textFieldNumberOfCarrots)
            .Field("hasV4VVideoFinishedPlayingPlaybackHandlerBeenAdded",
                   &S::hasV4VVideoFinishedPlayingPlaybackHandlerBeenAdded)
            .StaticField("numberOfTimesThisScreenHasBeenVisited",
                         &S::numberOfTimesThisScreenHasBeenVisited)
            .StaticField("isVideoPlaying", &S::isVideoPlaying)
            .StaticField("isMoreAppDialogOpen", &S::isMoreAppDialogOpen)
            .Method("GotoPage", &S::GotoPage)
            .Method("GetLevelButton", &S::GetLevelButton)
            .Method("ShowLevelSelectSectionAds", &S::ShowLevelSelectSectionAds)
            .Method("PromptToWatchVideo", &S::PromptToWatchVideo)
            .Method("YesNoDialogClosed", &S::YesNoDialogClosed)
            .Method("CoinsEarnedDialogClosed", &S::CoinsEarnedDialogClosed)
            .Method("CantPlayLevelDialogClosed", &S::CantPlayLevelDialogClosed)
            .Method("ShowMessageDialog", &S::ShowMessageDialog)
            .Method("OnCountingCompleted", &S::OnCountingCompleted)
            .Method("OnV4VCResult", &S::OnV4VCResult)
            .Method("OnVideoStarted", &S::OnVideoStarted)
            .Method("OnVideoFinished", &S::OnVideoFinished)
            .Method("OnMoreAppsOpened", &S::OnMoreAppsOpened)
            .Method("OnMoreAppsDismissed", &S::OnMoreAppsDismissed)
            .Method("TurnOffMoreAppDialogOpenFlag", &S::TurnOffMoreAppDialogOpenFlag)
            .StaticMethod("EntryButtonName", &S::EntryButtonName);

        using D = CantPlayLevelDialogController;
        // Show is overloaded, since the class also pulls in the base's versions with a using
        // declaration. The cast picks the one with the text.
        Class<D, GenericDialogController>("CantPlayLevelDialogController")
            .Method("Show", static_cast<void (D::*)(bool, bool, std::string)>(&D::Show));

        // shownPage starts at -1, which equals no page index, as those count from 0.
        Class<PageDots, IButtonHandler>("PageDots")
            .Field("plane", &PageDots::plane)
            .Field("shownPage", &PageDots::shownPage);
        // shownCoins starts at -1, so even a balance of 0 differs from it at first.
        Class<CarrotCounter, Behaviour>("CarrotCounter")
            .Field("label", &CarrotCounter::label)
            .Field("shownCoins", &CarrotCounter::shownCoins);
    });
}

}  // namespace windshot
