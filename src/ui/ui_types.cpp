/*
 * Binds the interface components to the engine's reflection: each type is entered under a string
 * name with its base, and chosen fields and methods are paired with strings that spell their C++
 * names. RegisterUiTypes is the entry point and runs the group functions once, in an order that
 * puts a base before the types built on it. The groups keep no state of their own; the one flag
 * lives in RegisterUiTypes. The compiler checks the member pointers but not the strings, so
 * renaming a member leaves its old string in force until that is edited too.
 */
#include "ui/ui_types.h"

#include "engine/core/reflect.h"
#include "engine/gui/dev_widgets.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "game/spine_types.h"
#include "ui/button_controller.h"
#include "ui/button_handler.h"
#include "ui/dialog.h"
#include "ui/fit.h"
#include "ui/gallery.h"
#include "ui/generic_button.h"
#include "ui/planes.h"
#include "ui/screen_controller.h"
#include "ui/toggle_button.h"
#include "ui/viewport_clip.h"

namespace windshot {

using namespace engine;

// Starts the longest chain of bases in the file: IButtonHandler, SectionController,
// ScreenController, GenericDialogController, YesNoDialogController. The later links are entered by
// RegisterScreenTypes and RegisterDialogTypes, so this group has to run before both.
void RegisterButtonHandlerTypes() {
    // These handler methods are named without a cast, which compiles only while each name has a
    // single overload. Adding a second HandleButtonClick, for example, would make its address
    // ambiguous here and call for a static_cast like the one on Show below.
    Class<IButtonHandler, Behaviour>("IButtonHandler")
        .Method("HandleButtonDown", &IButtonHandler::HandleButtonDown)
        .Method("HandleButtonPreClick", &IButtonHandler::HandleButtonPreClick)
        .Method("HandleButtonClick", &IButtonHandler::HandleButtonClick)
        .Method("HandleTabbingLeft", &IButtonHandler::HandleTabbingLeft)
        .Method("HandleTabbingRight", &IButtonHandler::HandleTabbingRight)
        .Method("HandleTabbingUp", &IButtonHandler::HandleTabbingUp)
        .Method("HandleTabbingDown", &IButtonHandler::HandleTabbingDown);
    // Show is overloaded, so the cast picks the version without arguments. The dialog classes
    // further down the chain enter "Show" again with their own parameter lists, so the same string
    // stands for three signatures: none, (bool, bool) and (bool, bool, std::string).
    Class<SectionController, IButtonHandler>("SectionController")
        .Field("lastScreenWidth", &SectionController::lastScreenWidth)
        .Field("lastScreenHeight", &SectionController::lastScreenHeight)
        .Field("initialPosition", &SectionController::initialPosition)
        .OperationField("initialAction", &SectionController::initialAction)
        .Field("startDisplayTime", &SectionController::startDisplayTime)
        .Field("isVisible", &SectionController::isVisible)
        .Field("isFirstAction", &SectionController::isFirstAction)
        .Field("buttonController", &SectionController::buttonController)
        .Field("activeButton", &SectionController::activeButton)
        .Method("Hide", &SectionController::Hide)
        .Method("Deactivate", &SectionController::Deactivate)
        .Method("Show", static_cast<void (SectionController::*)()>(&SectionController::Show))
        .Method("ActivateButtonController", &SectionController::ActivateButtonController)
        .Method("AdjustPositions", &SectionController::AdjustPositions)
        .Method("onDoneHiding", &SectionController::onDoneHiding)
        .Method("onDoneShowing", &SectionController::onDoneShowing)
        .Method("IsVisible", &SectionController::IsVisible)
        .Method("ShowTitleBoard", &SectionController::ShowTitleBoard);
}

void RegisterScreenTypes() {
    // Runs before the ScreenController entry because that entry binds the guiSkin field, and the
    // skin type should be known by then.
    RegisterGuiTypes();  // GuiSkin
    // lastInterstitialDisplayTimeInSeconds is a static member, so its address is a plain pointer
    // and not a pointer to member; that is why it goes through StaticField. One value serves all
    // screens, and a new screen does not start with a fresh one. ShowInterstitial is overloaded,
    // and the cast selects the version that takes a bool.
    Class<ScreenController, SectionController>("ScreenController")
        .Field("musicAudioClip", &ScreenController::musicAudioClip)
        .Field("bottomPosition", &ScreenController::bottomPosition)
        .Field("topPosition", &ScreenController::topPosition)
        .Field("isPaused", &ScreenController::isPaused)
        .Field("mOriginalTimeScale", &ScreenController::mOriginalTimeScale)
        .Field("promoURL", &ScreenController::promoURL)
        .Field("shouldShowSignupPopUp", &ScreenController::shouldShowSignupPopUp)
        .Field("isSignupPopUpOpen", &ScreenController::isSignupPopUpOpen)
        .Field("originalGUIWidth", &ScreenController::originalGUIWidth)
        .Field("originalGUIHeight", &ScreenController::originalGUIHeight)
        .Field("guiScaleVector", &ScreenController::guiScaleVector)
        .Field("signupPopupWindowWidth", &ScreenController::signupPopupWindowWidth)
        .Field("signupPopupWindowHeight", &ScreenController::signupPopupWindowHeight)
        .Field("signupEmail", &ScreenController::signupEmail)
        .Field("guiSkin", &ScreenController::guiSkin)
        .StaticField("lastInterstitialDisplayTimeInSeconds",
                     &ScreenController::lastInterstitialDisplayTimeInSeconds)
        .Method("Pause", &ScreenController::Pause)
        .Method("IsPaused", &ScreenController::IsPaused)
        .Method("OnSoundVolumeChanged", &ScreenController::OnSoundVolumeChanged)
        .Method("OnMusicVolumeChanged", &ScreenController::OnMusicVolumeChanged)
        .Method("GetSoundVolumesFromPreference", &ScreenController::GetSoundVolumesFromPreference)
        .Method("OnGDPRChanged", &ScreenController::OnGDPRChanged)
        .Method("CheckForSpecialKeys", &ScreenController::CheckForSpecialKeys)
        .Method("SetupAds", &ScreenController::SetupAds)
        .Method("ShowBannerAd", &ScreenController::ShowBannerAd)
        .Method("HideBannerAd", &ScreenController::HideBannerAd)
        .Method("ShowInterstitial",
                static_cast<void (ScreenController::*)(bool)>(&ScreenController::ShowInterstitial))
        .Method("IsInterstitialOpen", &ScreenController::IsInterstitialOpen)
        .Method("IsRewardAdAvailable", &ScreenController::IsRewardAdAvailable)
        .Method("ShowRewardAd", &ScreenController::ShowRewardAd)
        .Method("DisposeAllAds", &ScreenController::DisposeAllAds)
        .Method("GetPromo", &ScreenController::GetPromo)
        .Method("OnPromoLoaded", &ScreenController::OnPromoLoaded)
        .Method("OnPromoImageLoaded", &ScreenController::OnPromoImageLoaded)
        .Method("RegisterEmail", &ScreenController::RegisterEmail)
        .Method("OpenSignupPopup", &ScreenController::OpenSignupPopup)
        .Method("DrawSignupWindow", &ScreenController::DrawSignupWindow)
        .Method("CancelSignup", &ScreenController::CancelSignup)
        .Method("SubmitSignup", &ScreenController::SubmitSignup)
        .Method("ShowSignupGUI", &ScreenController::ShowSignupGUI)
        .Method("CloseSignupPopupFlag", &ScreenController::CloseSignupPopupFlag);
    // Derives from Behaviour and not from ScreenController, so none of the screen members bound
    // above belong to it. Its one bound field is `screen`.
    Class<SignupWindow, Behaviour>("SignupWindow").Field("screen", &SignupWindow::screen);
}

// Supplies bases for three later groups: GenericButton for the toggles, RubberButton for
// CloseDialogButton and PassThroughPlane for the swiping and scrolling planes. It therefore has to
// stay ahead of the toggle, dialog and plane groups.
void RegisterButtonTypes() {
    // The four HandleTabbing methods have overloads, and each cast selects the one without
    // arguments that returns bool. The methods of the same names on IButtonHandler are separate
    // entries on an unrelated branch. HandleKeyDownFromNonTouch is virtual, since ToggleButton
    // overrides it; a call through the pointer bound here therefore runs the override when the
    // object is a toggle, and the toggles need no entry of their own for it.
    Class<GenericButton, Behaviour>("GenericButton")
        .Field("mController", &GenericButton::mController)
        .Field("mLabel", &GenericButton::mLabel)
        .Field("mClickWorldPosition", &GenericButton::mClickWorldPosition)
        .Field("mClickScreenPosition", &GenericButton::mClickScreenPosition)
        .Field("mIsClicked", &GenericButton::mIsClicked)
        .Field("mContainerPlane", &GenericButton::mContainerPlane)
        .Field("mMouseDownTime", &GenericButton::mMouseDownTime)
        .Field("mDragMaxDistance", &GenericButton::mDragMaxDistance)
        .Field("isEnabled", &GenericButton::isEnabled)
        .Field("highlighter", &GenericButton::highlighter)
        .Field("downStateLayer", &GenericButton::downStateLayer)
        .Field("tabbingLeft", &GenericButton::tabbingLeft)
        .Field("tabbingRight", &GenericButton::tabbingRight)
        .Field("tabbingUp", &GenericButton::tabbingUp)
        .Field("tabbingDown", &GenericButton::tabbingDown)
        .Field("isMouseDown", &GenericButton::isMouseDown)
        .Method("Highlight", &GenericButton::Highlight)
        .Method("Unhighlight", &GenericButton::Unhighlight)
        .Method("IsValidClick", &GenericButton::IsValidClick)
        .Method("HandleKeyDownFromNonTouch", &GenericButton::HandleKeyDownFromNonTouch)
        .Method("HandleTabbingLeft",
                static_cast<bool (GenericButton::*)()>(&GenericButton::HandleTabbingLeft))
        .Method("HandleTabbingRight",
                static_cast<bool (GenericButton::*)()>(&GenericButton::HandleTabbingRight))
        .Method("HandleTabbingUp",
                static_cast<bool (GenericButton::*)()>(&GenericButton::HandleTabbingUp))
        .Method("HandleTabbingDown",
                static_cast<bool (GenericButton::*)()>(&GenericButton::HandleTabbingDown))
        .Method("SetText", &GenericButton::SetText)
        .Method("GetHitPoint", &GenericButton::GetHitPoint)
        .Method("GetScreenHitPoint", &GenericButton::GetScreenHitPoint)
        .Method("ShowDownState", &GenericButton::ShowDownState)
        .Method("HideDownState", &GenericButton::HideDownState)
        .Method("InvokeClickHandler", &GenericButton::InvokeClickHandler)
        .Method("Enable", &GenericButton::Enable)
        .Method("IsEnabled", &GenericButton::IsEnabled);
    // Entered after GenericButton, its base, and before ActionButton and CloseDialogButton, which
    // build on it. The zoom methods and the two fields are bound here once and not repeated on
    // those two.
    Class<RubberButton, GenericButton>("RubberButton")
        .Field("mDelay", &RubberButton::mDelay)
        .Field("mOriginalScale", &RubberButton::mOriginalScale)
        .Method("ZoomIn", &RubberButton::ZoomIn)
        .Method("ZoomOut", &RubberButton::ZoomOut)
        .Method("DoneZoomOut", &RubberButton::DoneZoomOut);
    // `action` goes through OperationField, as do SectionController::initialAction and
    // DialogClosedTouchFunction::functionName; the other instance fields in these tables use
    // Field.
    Class<ActionButton, RubberButton>("ActionButton")
        .OperationField("action", &ActionButton::action);
    // Sits in the button group although it is a plane and derives directly from Behaviour. Moving
    // it behind RegisterPlaneTypes would put SwipingPlane and ScrollingPlane ahead of their base.
    Class<PassThroughPlane, Behaviour>("PassThroughPlane")
        .Method("MouseUpFromButton", &PassThroughPlane::MouseUpFromButton)
        .Method("MouseDownFromButton", &PassThroughPlane::MouseDownFromButton)
        .Method("MouseDragFromButton", &PassThroughPlane::MouseDragFromButton)
        .Method("GetHitPoint", &PassThroughPlane::GetHitPoint);
}

// Declared in toggle_button.h, so it can be called by itself, but it has no guard against repeats.
// RegisterUiTypes does not notice such a call and would run this group again.
void RegisterToggleTypes() {
    // SetIsOn is virtual, and a pointer to a virtual member dispatches on the real object. Binding
    // it here is enough: called on a MusicToggleButton, the entry runs MusicToggleButton::SetIsOn.
    // ShowState is protected, so its address cannot be taken from this free function.
    Class<ToggleButton, GenericButton>("ToggleButton")
        .Field("isOn", &ToggleButton::isOn)
        .Field("onState", &ToggleButton::onState)
        .Field("offState", &ToggleButton::offState)
        .Method("IsOn", &ToggleButton::IsOn)
        .Method("SetIsOn", &ToggleButton::SetIsOn);
    // Both entries are additions of this class; SetIsOn is already covered by the base entry.
    // OnSoundOnBroadcast takes the new state as a bool while OnSoundOff takes nothing, so callers
    // by name must pass different arguments. ReadManagerState is private and out of reach here.
    Class<SoundToggleButton, ToggleButton>("SoundToggleButton")
        .Method("OnSoundOnBroadcast", &SoundToggleButton::OnSoundOnBroadcast)
        .Method("OnSoundOff", &SoundToggleButton::OnSoundOff);
    // Has no members of its own to bind, since it only overrides Start and SetIsOn, but it still
    // needs an entry to have its own name and base.
    Class<MusicToggleButton, ToggleButton>("MusicToggleButton");
    // Both functions are static, so they are ordinary function pointers and go through
    // StaticMethod; the preference can be read or written without a toggle object. Making either
    // one an instance method means changing to Method here.
    Class<VibrationToggleButton, ToggleButton>("VibrationToggleButton")
        .StaticMethod("IsEnabledOnPreference", &VibrationToggleButton::IsEnabledOnPreference)
        .StaticMethod("SetEnabledOnPreference", &VibrationToggleButton::SetEnabledOnPreference);
    // Both fields are bound because they work as a pair: keypadButtons holds the object, and
    // keypadName, "Joystick" by default, is the name to find it by when that reference is empty.
    // The constant KEYPAD_VISIBLE_KEY is left to C++ code and has no entry.
    Class<KeypadToggleButton, ToggleButton>("KeypadToggleButton")
        .Field("keypadButtons", &KeypadToggleButton::keypadButtons)
        .Field("keypadName", &KeypadToggleButton::keypadName)
        .Method("TurnOnKeypad", &KeypadToggleButton::TurnOnKeypad);
}

// Needs two earlier groups: ScreenController from RegisterScreenTypes for the dialogs, and
// RubberButton from RegisterButtonTypes for CloseDialogButton.
void RegisterDialogTypes() {
    // Entered as a Record, with no base class given, unlike the components around it. It comes
    // ahead of the dialog classes.
    Record<DialogClosedTouchFunction>("DialogClosedTouchFunction")
        .OperationField("functionName", &DialogClosedTouchFunction::functionName)
        .Field("targetTag", &DialogClosedTouchFunction::targetTag)
        .Field("functionParameter", &DialogClosedTouchFunction::functionParameter);
    // isDialogVisible and currentlyVisibleDialog are static, so all dialogs, including the derived
    // ones, share one pair of values; changing them through one dialog changes them for the
    // others. DismissCurrentlyVisibleDialog is static too and needs no dialog object to be called
    // on. The cast on Show takes the two-bool overload, and a pointer to member carries no default
    // arguments.
    Class<GenericDialogController, ScreenController>("GenericDialogController")
        .Field("mContinueButton", &GenericDialogController::mContinueButton)
        .StaticField("isDialogVisible", &GenericDialogController::isDialogVisible)
        .Field("hasButtonController", &GenericDialogController::hasButtonController)
        .StaticField("currentlyVisibleDialog", &GenericDialogController::currentlyVisibleDialog)
        .Field("originalScaling", &GenericDialogController::originalScaling)
        .Field("transformOriginalPosition", &GenericDialogController::transformOriginalPosition)
        .Field("dialogClosedFunction", &GenericDialogController::dialogClosedFunction)
        .Field("useSlidingAnimation", &GenericDialogController::useSlidingAnimation)
        .Method("onShowingAnimationCompleted",
                &GenericDialogController::onShowingAnimationCompleted)
        .Method("Show", static_cast<void (GenericDialogController::*)(bool, bool)>(
                            &GenericDialogController::Show))
        .Method("SlideToShow", &GenericDialogController::SlideToShow)
        .Method("SlideToHide", &GenericDialogController::SlideToHide)
        .Method("SetText", &GenericDialogController::SetText)
        .Method("AdjustPositionForBannerAd", &GenericDialogController::AdjustPositionForBannerAd)
        .Method("HideWithoutAnimation", &GenericDialogController::HideWithoutAnimation)
        .Method("SetDialogVisibleFlags", &GenericDialogController::SetDialogVisibleFlags)
        .StaticMethod("DismissCurrentlyVisibleDialog",
                      &GenericDialogController::DismissCurrentlyVisibleDialog)
        .Method("ShowWithoutAnimation", &GenericDialogController::ShowWithoutAnimation);
    // This Show takes a string after the two bools. The cast names the full signature, so a change
    // to the parameter list must be made here as well or the line stops compiling.
    Class<YesNoDialogController, GenericDialogController>("YesNoDialogController")
        .Field("isYes", &YesNoDialogController::isYes)
        .Method("Show", static_cast<void (YesNoDialogController::*)(bool, bool, std::string)>(
                            &YesNoDialogController::Show));
    // A button and not a dialog: it inherits the press and zoom entries from RubberButton and adds
    // the `dialog` field.
    Class<CloseDialogButton, RubberButton>("CloseDialogButton")
        .Field("dialog", &CloseDialogButton::dialog);
    // Entered by name and base alone; no field or method is bound.
    Class<BackKeyCloser, Behaviour>("BackKeyCloser");
}

void RegisterButtonControllerTypes() {
    // Shares the name HandleButtonClick with IButtonHandler but derives straight from Behaviour,
    // so the two entries are independent and may differ in signature. The same goes for
    // activeButton, which SectionController also binds as a separate field.
    Class<ButtonController, Behaviour>("ButtonController")
        .Field("listOfButtons", &ButtonController::listOfButtons)
        .Field("activeButton", &ButtonController::activeButton)
        .Field("previousXAxisValue", &ButtonController::previousXAxisValue)
        .Field("previousYAxisValue", &ButtonController::previousYAxisValue)
        .Field("isControllerAvailable", &ButtonController::isControllerAvailable)
        .Field("isTouchDetected", &ButtonController::isTouchDetected)
        .Field("lastJoystickMoveTime", &ButtonController::lastJoystickMoveTime)
        .Field("hTextMesh", &ButtonController::hTextMesh)
        .Field("vTextMesh", &ButtonController::vTextMesh)
        .Method("HandleButtonClick", &ButtonController::HandleButtonClick)
        .Method("AddButtons", &ButtonController::AddButtons)
        .Method("SetActiveButton", &ButtonController::SetActiveButton)
        .Method("UnhighlightAll", &ButtonController::UnhighlightAll);
}

// Both planes build on PassThroughPlane, which RegisterButtonTypes enters. GallerySwipingPlane in
// turn needs SwipingPlane from here, so this group stands between those two.
void RegisterPlaneTypes() {
    // previousXAxisValue, previousYAxisValue and isTouchDetected have the same names as fields of
    // ButtonController, yet they are separate members: writing one does not update the other.
    Class<SwipingPlane, PassThroughPlane>("SwipingPlane")
        .Field("previousXAxisValue", &SwipingPlane::previousXAxisValue)
        .Field("previousYAxisValue", &SwipingPlane::previousYAxisValue)
        .Field("backButton", &SwipingPlane::backButton)
        .Field("isTouchDetected", &SwipingPlane::isTouchDetected)
        .Field("isPageNavActive", &SwipingPlane::isPageNavActive)
        .Field("nextButton", &SwipingPlane::nextButton)
        .Field("previousButton", &SwipingPlane::previousButton)
        .Field("currentItemIndex", &SwipingPlane::currentItemIndex)
        .Field("targetItemIndex", &SwipingPlane::targetItemIndex)
        .Field("mousePosDiff", &SwipingPlane::mousePosDiff)
        .Field("itemsArrayList", &SwipingPlane::itemsArrayList)
        .Field("v3StartPos", &SwipingPlane::v3StartPos)
        .Field("v3LastPos", &SwipingPlane::v3LastPos)
        .Field("v3Delta", &SwipingPlane::v3Delta)
        .Field("fStartTime", &SwipingPlane::fStartTime)
        .Field("topLeftPosition", &SwipingPlane::topLeftPosition)
        .Field("topRightPosition", &SwipingPlane::topRightPosition)
        .Field("halfScreenDistance", &SwipingPlane::halfScreenDistance)
        .Field("bTranslating", &SwipingPlane::bTranslating)
        .Field("isDirectionalButtonHeldDown", &SwipingPlane::isDirectionalButtonHeldDown)
        .Field("isTweening", &SwipingPlane::isTweening)
        .Method("OnDoneTweening", &SwipingPlane::OnDoneTweening)
        .Method("UnsetTweenFlag", &SwipingPlane::UnsetTweenFlag)
        .Method("focusToItem", &SwipingPlane::focusToItem)
        .Method("GetItemAtIndex", &SwipingPlane::GetItemAtIndex)
        .Method("UnhighlightAll", &SwipingPlane::UnhighlightAll);
    // GetHitPoint is also bound on PassThroughPlane, so the name occurs at two levels of this
    // chain; rename it in both entries or in neither. The fields it has in common with
    // SwipingPlane, such as v3Delta and bTranslating, are bound on each plane separately, because
    // their shared base does not list them.
    Class<ScrollingPlane, PassThroughPlane>("ScrollingPlane")
        .Field("bottomBar", &ScrollingPlane::bottomBar)
        .Field("fResistanceFactor", &ScrollingPlane::fResistanceFactor)
        .Field("fStopThreashold", &ScrollingPlane::fStopThreashold)
        .Field("mousePosDiff", &ScrollingPlane::mousePosDiff)
        .Field("v3TopPos", &ScrollingPlane::v3TopPos)
        .Field("v3StartPos", &ScrollingPlane::v3StartPos)
        .Field("v3LastPos", &ScrollingPlane::v3LastPos)
        .Field("v3Delta", &ScrollingPlane::v3Delta)
        .Field("fStartTime", &ScrollingPlane::fStartTime)
        .Field("bTranslating", &ScrollingPlane::bTranslating)
        .Method("AdjustPositions", &ScrollingPlane::AdjustPositions)
        .Method("GetHitPoint", &ScrollingPlane::GetHitPoint);
}

void RegisterFitTypes() {
    // Must precede FitWidthToScreen, which derives from it. AdjustPositions is bound separately on
    // SectionController and ScrollingPlane, which are not related to this class.
    Class<FitToScreen, Behaviour>("FitToScreen")
        .Field("lastScreenWidth", &FitToScreen::lastScreenWidth)
        .Field("lastScreenHeight", &FitToScreen::lastScreenHeight)
        .Field("maxScaling", &FitToScreen::maxScaling)
        .Field("theCamera", &FitToScreen::theCamera)
        .Method("AdjustPositions", &FitToScreen::AdjustPositions);
    // Relies on the fields and the AdjustPositions entry of FitToScreen and adds none.
    Class<FitWidthToScreen, FitToScreen>("FitWidthToScreen");
    // Despite the word Button it derives from Behaviour, so the GenericButton entries such as
    // Enable or SetText do not apply to it.
    Class<GGUIButton, Behaviour>("GGUIButton")
        .Field("texture", &GGUIButton::texture)
        .Field("buttonText", &GGUIButton::buttonText)
        .Field("position", &GGUIButton::position);
    // Settings such as moveSpeed and jumpForce stand beside state such as moveLeft, doJump and
    // isFiring, and all are bound the same way. The table itself does not mark which values are
    // meant to change during play.
    Class<TouchControl, Behaviour>("TouchControl")
        .Field("guiLeft", &TouchControl::guiLeft)
        .Field("guiRight", &TouchControl::guiRight)
        .Field("guiShoot", &TouchControl::guiShoot)
        .Field("guiJump", &TouchControl::guiJump)
        .Field("guiCamera", &TouchControl::guiCamera)
        .Field("moveSpeed", &TouchControl::moveSpeed)
        .Field("jumpForce", &TouchControl::jumpForce)
        .Field("maxJumpVelocity", &TouchControl::maxJumpVelocity)
        .Field("jumpTouchButtonStartTime", &TouchControl::jumpTouchButtonStartTime)
        .Field("moveLeft", &TouchControl::moveLeft)
        .Field("moveRight", &TouchControl::moveRight)
        .Field("doJump", &TouchControl::doJump)
        .Field("doSmallJump", &TouchControl::doSmallJump)
        .Field("isFiring", &TouchControl::isFiring)
        .Field("shouldStopJump", &TouchControl::shouldStopJump)
        .Field("bottomLeftPosition", &TouchControl::bottomLeftPosition)
        .Field("bottomRightPosition", &TouchControl::bottomRightPosition)
        .Method("Show", &TouchControl::Show)
        .Method("ShowFireButton", &TouchControl::ShowFireButton);
}

// Draws on two chains, ScreenController and SwipingPlane, so it follows both the screen and the
// plane groups.
void RegisterUiGalleryTypes() {
    // As a ScreenController it also has the section members bound at the top of the file, so only
    // the gallery's own fields and methods are listed.
    Class<UiGalleryController, ScreenController>("UiGalleryController")
        .Field("pressCount", &UiGalleryController::pressCount)
        .Field("lastAction", &UiGalleryController::lastAction)
        .Field("lastClicked", &UiGalleryController::lastClicked)
        .Field("lastAnswer", &UiGalleryController::lastAnswer)
        .Field("dialogsClosed", &UiGalleryController::dialogsClosed)
        .Field("scaleDialog", &UiGalleryController::scaleDialog)
        .Field("slideDialog", &UiGalleryController::slideDialog)
        .Field("yesNoDialog", &UiGalleryController::yesNoDialog)
        .Field("pages", &UiGalleryController::pages)
        .Field("statusLabel", &UiGalleryController::statusLabel)
        .Method("OnKitButton", &UiGalleryController::OnKitButton)
        .Method("OnGalleryDialogClosed", &UiGalleryController::OnGalleryDialogClosed)
        .Method("EnterPages", &UiGalleryController::EnterPages)
        .Method("LeavePages", &UiGalleryController::LeavePages);
    Class<GallerySwipingPlane, SwipingPlane>("GallerySwipingPlane")
        .Field("keysActive", &GallerySwipingPlane::keysActive);
}

// The group functions have no guards, so this is the call to use for the whole set; later calls
// return at once.
void RegisterUiTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work and not after it, so a call that arrives here again while the groups are
    // running returns instead of starting over.
    done = true;
    RegisterGameSpineTypes();
    // From here the order follows the bases: handlers before screens, buttons before toggles,
    // screens and buttons before dialogs, buttons before planes, and screens and planes before the
    // gallery. A new group belongs after the ones that enter its bases.
    RegisterButtonHandlerTypes();
    RegisterButtonControllerTypes();
    RegisterButtonTypes();
    RegisterScreenTypes();
    RegisterToggleTypes();
    RegisterDialogTypes();
    RegisterPlaneTypes();
    RegisterFitTypes();
    RegisterUiGalleryTypes();
    RegisterViewportClipTypes();
}

}  // namespace windshot
