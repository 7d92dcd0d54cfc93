// The privacy-policy, ads-policy and store-rating links, and a test button that reopens the
// consent dialog. Policy links do nothing while the consent dialog is up, so a stray press
// cannot take the player away from the question.
#pragma once

#include <string>

#include "ui/button_handler.h"

namespace windshot {

class PolicyLink : public IButtonHandler {
  public:
    static inline const std::string RATED_KEY = "rate_dialog_player_has_rated";

    // The addresses they open; empty for a policy page when no game host is configured.
    static std::string PrivacyPolicyUrl();
    static std::string GDPRPolicyUrl();
    static std::string RateUrl();

    static void OpenLink();
    static void OpenGDPRLink();
    static void OpenRateLink();

    // Routes by name: one containing "Privacy" opens the policy page, "Rate" the store page
    // (a name with both opens both).
    void HandleButtonClick(GenericButton* button) override;
    void NonStaticOpenPrivacyPolicyLink() { OpenLink(); }
    void NonStaticOpenGDPRLink() { OpenGDPRLink(); }
    void OnGDPRLearnMoreClicked() { OpenGDPRLink(); }
    void NonStaticOpenPrivacyPolicyLinkOnRateYes();
};

// Opens the consent dialog even when a choice is stored, from any button.
class TestController : public engine::Behaviour {
  public:
    void OnClick(int index);
};

// Idempotent.
void RegisterPolicyLinkTypes();

}  // namespace windshot
