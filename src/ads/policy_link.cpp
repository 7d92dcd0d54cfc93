/*
 * Turns the deployment settings into link addresses and passes them to the platform to open.
 * Button presses come in through HandleButtonClick, which chooses by the button's name and drops
 * the press while the consent dialog is visible. The static functions hold no such check and open
 * their link at once for whoever calls them. Registration at the end makes the same functions
 * reachable by name.
 */
#include "ads/policy_link.h"

#include <mutex>

#include "ads/gdpr_dialog.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/net/deployment.h"
#include "engine/net/url.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "ui/generic_button.h"
#include "ui/ui_types.h"

namespace windshot {

namespace Log = engine::Log;

namespace {
const std::string& AppId() {
    return engine::Deployment::Get().applicationId;
}
}  // namespace

std::string PolicyLink::PrivacyPolicyUrl() {
    return engine::BuildUrl(engine::Deployment::Get().hosts.game, "/links/policy.html",
                            {{"app", AppId()}});
}

std::string PolicyLink::GDPRPolicyUrl() {
    return engine::BuildUrl(engine::Deployment::Get().hosts.game, "/links/ads.html",
                            {{"app", AppId()}});
}

std::string PolicyLink::RateUrl() {
    // The id is appended as it stands, without the encoding step of BuildUrl: "com.example.game"
    // gives an address ending in "id=com.example.game".
    return "market://details?id=" + AppId();
}

void PolicyLink::OpenLink() {
    engine::Platform::OpenURL(PrivacyPolicyUrl());
}

void PolicyLink::OpenGDPRLink() {
    engine::Platform::OpenURL(GDPRPolicyUrl());
}

void PolicyLink::OpenRateLink() {
    Log::Info(
        "PolicyLink::OpenRateLink() Application.productName=" + engine::Application::productName() +
        " Application.identifier=" + engine::Application::identifier());
    // Stored before the store page opens, so the flag is set even if the player does not come
    // back. It records the press, not a rating actually given.
    engine::Prefs::SetString(RATED_KEY, "yes");
    engine::Platform::OpenURL(RateUrl());
}

void PolicyLink::HandleButtonClick(GenericButton* button) {
    // A null button becomes an empty name, which is logged and then matches neither test below.
    const std::string name = button ? button->name() : std::string();
    Log::Info("PolicyLink :::HandleButtonClick " + name);
    if (GDPRDialogController::isVisible) return;
    // The two tests are independent and case-sensitive: "RatePrivacy" opens the policy page and
    // then the store page, while "privacy" opens nothing.
    if (name.find("Privacy") != std::string::npos) OpenLink();
    if (name.find("Rate") != std::string::npos) OpenRateLink();
}

// Leads to the store page, not to a policy page, and so also sets the rated flag.
void PolicyLink::NonStaticOpenPrivacyPolicyLinkOnRateYes() {
    Log::Info("PolicyLink::NonStaticOpenPrivacyPolicyLinkOnRateYes " +
              engine::Application::productName() + " " + engine::Application::identifier());
    OpenRateLink();
}

void TestController::OnClick(int) {
    GDPRDialogController::CreateInstance(true);
}

void RegisterPolicyLinkTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Runs ahead of the classes below, since PolicyLink is registered with the UI's
        // IButtonHandler as its base.
        RegisterUiTypes();
        using P = PolicyLink;
        engine::Class<P, IButtonHandler>("PolicyLink")
            .StaticMethod("OpenLink", &P::OpenLink)
            .StaticMethod("OpenGDPRLink", &P::OpenGDPRLink)
            .StaticMethod("OpenRateLink", &P::OpenRateLink)
            .Method("NonStaticOpenPrivacyPolicyLink", &P::NonStaticOpenPrivacyPolicyLink)
            .Method("NonStaticOpenGDPRLink", &P::NonStaticOpenGDPRLink)
            .Method("OnGDPRLearnMoreClicked", &P::OnGDPRLearnMoreClicked)
            .Method("NonStaticOpenPrivacyPolicyLinkOnRateYes",
                    &P::NonStaticOpenPrivacyPolicyLinkOnRateYes);
        engine::Class<TestController, engine::Behaviour>("TestController")
            .Method("OnClick", &TestController::OnClick);
    });
}

}  // namespace windshot
