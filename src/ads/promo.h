// The maker's two small services as text: the cross-promotion request and its answer
// ("image[-]link[-]id", further fields ignored), the per-promotion display count, and the
// mailing-list signup request. The screens' operations send these; nothing here touches the
// network.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace windshot {

inline constexpr std::string_view kPromoPath = "/apps/promo/getPromo.php";
inline constexpr std::string_view kSignupPath = "/subscribe/register.php";
inline constexpr std::string_view kPromoFieldSeparator = "[-]";
// A promotion answer is three short addresses; anything far larger is not one.
inline constexpr std::size_t kMaxPromoResponseBytes = 16 * 1024;

// What a promotion answer offers.
struct PromoOffer {
    std::string imageUrl;  // field 0
    std::string link;      // field 1: opened when the popup is tapped
    std::string id;        // field 2: names the display count
};

// `host` + the promotion path with "app", "freeVersion", "os" in that order, each encoded.
// Empty when the host is not configured.
std::string PromoRequestUrl(std::string_view host, const std::string& appName,
                            const std::string& freeVersion, const std::string& os);
// The fields between "[-]" separators, empty ones kept.
std::vector<std::string> SplitPromoFields(std::string_view text);
// The offer of an answer; nothing when it has fewer than three fields. Each field is trimmed
// of white space (a server's trailing new line must not end up in an address).
std::optional<PromoOffer> ParsePromoResponse(std::string_view text);
// The settings key that counts how often a promotion was offered: id + "displayCount".
std::string PromoDisplayCountKey(const std::string& id);
// Adds one to the promotion's count in the settings store and returns the new count.
int CountPromoDisplay(const std::string& id);

// `host` + the signup path with "email" and "source" in that order, each encoded, so "+" and
// "&" in an address reach the server as part of one value.
std::string SignupUrl(std::string_view host, const std::string& email, const std::string& source);
// An address as the log may show it: its first character and its domain ("j***@example.org");
// "***" when it has no "@". Never the address in full.
std::string MaskEmail(std::string_view email);
// The signup address with its e-mail value masked, for the log.
std::string MaskedSignupUrl(std::string_view host, const std::string& email,
                            const std::string& source);

}  // namespace windshot
