// Properties the web parsers keep for every input, checked by the net fuzz targets (and so by
// their corpus replays in every build).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/net/url.h"
#include "engine/net/xml.h"

namespace netcheck {

// Empty when every property holds; otherwise what broke.
inline std::string CheckXml(std::string_view input) {
    using namespace engine;
    // Fixed element names to query. An input that uses none of them still goes through the checks
    // on failure state, repeated parsing and trimming.
    static const char* kNames[] = {"a", "b", "config", "titleText", "text1", "enableCheck"};
    XmlDocument doc;
    bool ok = doc.Parse(input);
    if (ok != doc.loaded()) return "Parse's result and loaded() disagree";
    if (ok != doc.error().empty()) return "an error text must come with failure, and only then";
    std::optional<std::string> first[std::size(kNames)];
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        first[i] = doc.FirstElementText(kNames[i]);
        if (!ok && first[i]) return "a failed document still answers";
        if (first[i] && TrimWhiteSpace(*first[i]) != *first[i]) return "inner text not trimmed";
        if (!first[i] && doc.FirstElementAttribute(kNames[i], "x"))
            return "an attribute of a missing element";
    }
    // Parsing again (into a used document) gives the same answers.
    if (doc.Parse(input) != ok) return "a second parse disagrees";
    // Anything the first parse left behind that changes a lookup shows up here. For a failed input
    // both sides must be empty optionals.
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (doc.FirstElementText(kNames[i]) != first[i]) return "a second parse reads otherwise";
    std::string trimmed = TrimWhiteSpace(input);
    if (TrimWhiteSpace(trimmed) != trimmed) return "trimming is not idempotent";
    return {};
}

// Returns the first broken property, or an empty string. The input is used twice: as raw text to
// encode into a query, and as an address in its own right.
inline std::string CheckUrl(std::string_view input) {
    using namespace engine;
    std::string encoded = PercentEncode(input);
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (c == '%') {
            // An escape needs two characters after the percent sign. For "%4" the size is 2 and 0
            // + 2 >= 2 reports it; "%41" passes, and the skip lands on the 1.
            if (i + 2 >= encoded.size()) return "a cut escape";
            i += 2;
        } else if (!plain) {
            return "a reserved character left unencoded";
        }
    }
    if (PercentDecode(encoded) != std::string(input)) return "decoding does not undo encoding";

    std::string url = BuildUrl("https://h.example", "/p", {{"q", std::string(input)}});
    std::optional<UrlParts> built = ParseUrl(url);
    if (!built) return "a built address does not parse";
    // The parsed query is compared in its encoded form, so ParseUrl must hand it back undecoded.
    if (built->query != "q=" + encoded) return "the built query differs";

    // Rejecting the input is not a failure; the properties below bind just the addresses ParseUrl
    // accepts.
    if (std::optional<UrlParts> parts = ParseUrl(input)) {
        if (parts->scheme != "http" && parts->scheme != "https") return "another scheme passed";
        if (parts->host.empty()) return "an empty host passed";
        if (parts->port < 0 || parts->port > 65535) return "a port out of range passed";
        if (parts->path.empty() || parts->path.front() != '/') return "a path without a slash";
        // Both sides are optionals, so a written address that no longer parses also counts as a
        // difference.
        if (ParseUrl(ToString(*parts)) != parts) return "writing and reading back differ";
    }
    return {};
}

}  // namespace netcheck
