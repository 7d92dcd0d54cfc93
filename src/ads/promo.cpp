/*
 * Converts between promotion or signup data and plain text. Outgoing addresses are put together by
 * BuildUrl; an answer is cut at its separators and trimmed into an offer, whose id then names a
 * counter in the settings store. The address for the log goes through the same SignupUrl as the
 * real one, so the two differ in the e-mail value alone.
 */
#include "ads/promo.h"

#include "engine/net/url.h"
#include "engine/net/xml.h"
#include "engine/prefs/prefs.h"

namespace windshot {

std::string PromoRequestUrl(std::string_view host, const std::string& appName,
                            const std::string& freeVersion, const std::string& os) {
    return engine::BuildUrl(host, kPromoPath,
                            {{"app", appName}, {"freeVersion", freeVersion}, {"os", os}});
}

std::vector<std::string> SplitPromoFields(std::string_view text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // "a[-][-]b" gives "a", "" and "b": the search resumes three characters after each match, and
    // the rest after the last separator is a field too. Empty text therefore gives one empty
    // field, not an empty list.
    for (;;) {
        std::size_t at = text.find(kPromoFieldSeparator, start);
        if (at == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, at - start));
        start = at + kPromoFieldSeparator.size();
    }
}

std::optional<PromoOffer> ParsePromoResponse(std::string_view text) {
    std::vector<std::string> fields = SplitPromoFields(text);
    // The count alone decides: "[-][-]" passes and yields an offer of three empty strings.
    if (fields.size() < 3) return std::nullopt;
    return PromoOffer{engine::TrimWhiteSpace(fields[0]), engine::TrimWhiteSpace(fields[1]),
                      engine::TrimWhiteSpace(fields[2])};
}

std::string PromoDisplayCountKey(const std::string& id) {
    return id + "displayCount";
}

int CountPromoDisplay(const std::string& id) {
    std::string key = PromoDisplayCountKey(id);
    // A promotion not counted before reads as 0, so its first display returns 1.
    int count = engine::Prefs::GetInt(key, 0) + 1;
    engine::Prefs::SetInt(key, count);
    return count;
}

std::string SignupUrl(std::string_view host, const std::string& email, const std::string& source) {
    return engine::BuildUrl(host, kSignupPath, {{"email", email}, {"source", source}});
}

std::string MaskEmail(std::string_view email) {
    std::size_t at = email.rfind('@');
    if (at == std::string_view::npos || at == 0) return "***";
    return std::string(email.substr(0, 1)) + "***" + std::string(email.substr(at));
}

std::string MaskedSignupUrl(std::string_view host, const std::string& email,
                            const std::string& source) {
    // Built from the masked address, so the real one never reaches the text at all.
    return SignupUrl(host, MaskEmail(email), source);
}

}  // namespace windshot
