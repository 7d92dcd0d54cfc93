// Web addresses: percent-encoding, joining a host with a path and a query, and a strict reader
// for the absolute http(s) addresses the game sends requests to.
//
//   std::string url = BuildUrl(deployment.hosts.promo, "/apps/promo/getPromo.php",
//                              {{"app", "windshot"}, {"freeVersion", "1"}, {"os", "linux"}});
//
// Every query key and value is encoded, so "+", "&", "=" and non-ASCII text arrive intact.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// Keeps the unreserved characters A-Z a-z 0-9 - . _ ~ and writes every other byte as %XX
// (upper-case hex). Text is taken as UTF-8 bytes; a space becomes %20, never "+".
std::string PercentEncode(std::string_view text);
// The reverse; nothing for a "%" not followed by two hex digits. "+" stays "+".
std::optional<std::string> PercentDecode(std::string_view text);

// "k1=v1&k2=v2" in the given order, keys and values encoded.
std::string BuildQuery(const QueryParameters& query);

// host + path + "?" + query. The host may end with "/" and the path may lack its leading "/";
// exactly one "/" joins them. Empty when the host is empty: a host that is not configured
// gives no address at all, and a request to it fails at once.
std::string BuildUrl(std::string_view host, std::string_view path,
                     const QueryParameters& query = {});

// The parts of an absolute http or https address.
struct UrlParts {
    std::string scheme;  // "http" or "https", lower case
    std::string host;    // a name or IPv4 address, lower case; IPv6 without its brackets
    int port = 0;        // 0 when the address names none
    std::string path;    // "/" when the address has none
    std::string query;   // without "?"; empty when none
    bool operator==(const UrlParts&) const = default;
};

// Reads "scheme://host[:port][/path][?query][#fragment]". Nothing for other schemes, user
// names or passwords in the address, a missing or malformed host, a port outside 1-65535, or
// any control character, space, or character an address must not carry unescaped.
std::optional<UrlParts> ParseUrl(std::string_view url);
// Writes the parts back as an address; ParseUrl(ToString(p)) == p for every parsed p.
std::string ToString(const UrlParts& parts);

}  // namespace engine
