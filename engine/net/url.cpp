/*
 * Joins hosts, paths and parameters into request addresses, and reads addresses back into parts
 * under strict rules. BuildUrl takes host and path as they stand and leaves the parameters to
 * BuildQuery, which passes each key and value through PercentEncode. ParseUrl works in narrowing
 * steps: it rejects bad bytes over the whole text, then splits off scheme, authority, fragment and
 * query. Escapes in path and query are checked but not decoded, so ToString can write them back
 * unchanged. The functions share no state, and a failed read gives an empty result without a
 * reason.
 */
#include "engine/net/url.h"

namespace engine {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUnreserved(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
// Gives 0 to 15 for a hex digit in either case, or -1, which the callers test for with "< 0".
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
char Lower(char c) {
    // Changes ASCII letters only, whatever the locale, so parsed schemes and hosts have one
    // spelling.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes an address never carries as they are: controls, space, non-ASCII and the delimiters
// that browsers and servers read differently.
bool IsForbidden(char c) {
    // Plain char may be signed. As unsigned, byte 0xC3 is 195 and is caught by the upper bound.
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return true;
    switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return true;
        default:
            return false;
    }
}

// Every "%" starts a two-digit escape.
bool EscapesAreWellFormed(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '%') {
            // The second digit sits at i + 2, so "%4" at the very end (i = 0, size 2) fails here
            // before anything past the text is read.
            if (i + 2 >= s.size()) return false;
            if (HexValue(s[i + 1]) < 0 || HexValue(s[i + 2]) < 0) return false;
            i += 2;
        }
    return true;
}

// Accepts dot-separated labels of 1 to 63 letters, digits or hyphens, with no hyphen at either end
// of a label. An IPv4 address passes as four labels of digits.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    // Counts the characters since the last dot. Zero on reaching a dot means an empty label, as in
    // "a..b" or ".a".
    std::size_t label = 0;
    char previous = '.';
    for (char c : host) {
        if (c == '.') {
            if (label == 0 || previous == '-') return false;
            label = 0;
        } else if (IsAlpha(c) || IsDigit(c) || c == '-') {
            if (label == 0 && c == '-') return false;
            if (++label > 63) return false;
        } else {
            return false;
        }
        previous = c;
    }
    // A single trailing dot names the root and is fine; "a-" is not.
    return previous != '-';
}

// Takes the text between the brackets and tests its length and alphabet: hex digits, dots and at
// least one colon.
bool IsIpv6Literal(std::string_view host) {
    if (host.size() < 2 || host.size() > 45 || host.find(':') == std::string_view::npos)
        return false;
    for (char c : host)
        if (HexValue(c) < 0 && c != ':' && c != '.') return false;
    return true;
}

}  // namespace

std::string PercentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (IsUnreserved(c)) {
            out += c;
        } else {
            // Unsigned, so the shift gives 0 to 15 for bytes above 0x7f too: 0xC3 gives index 12,
            // then 3, and is written %C3.
            auto u = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // Decoded bytes are not inspected: "%00" gives a NUL, and the result need not be valid
        // UTF-8.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string BuildQuery(const QueryParameters& query) {
    std::string out;
    for (const auto& [key, value] : query) {
        // This holds even when the first key and value are both empty, because that pair still
        // writes "=".
        if (!out.empty()) out += '&';
        out += PercentEncode(key);
        out += '=';
        out += PercentEncode(value);
    }
    return out;
}

std::string BuildUrl(std::string_view host, std::string_view path, const QueryParameters& query) {
    if (host.empty()) return {};
    std::string out(host);
    // Trailing slashes all go, then one is added unless the path brings its own: "host//" with "x"
    // gives "host/x".
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    if (path.empty() || path.front() != '/') out += '/';
    out += path;
    if (!query.empty()) {
        out += '?';
        out += BuildQuery(query);
    }
    return out;
}

std::optional<UrlParts> ParseUrl(std::string_view url) {
    // Done first and over the whole text, so the later steps meet printable ASCII only.
    for (char c : url)
        if (IsForbidden(c)) return std::nullopt;
    std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    UrlParts parts;
    for (char c : url.substr(0, colon))
        parts.scheme += Lower(c);
    if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;

    std::string_view rest = url.substr(colon + 3);
    // The authority ends at the first of these, so a ":" or "@" later in the path or query is not
    // taken for a port or user name.
    std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // Credentials in an address end up in logs and browser histories.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view host, port;
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
            if (port.empty()) return std::nullopt;
        }
        if (!IsIpv6Literal(host)) return std::nullopt;
    } else {
        std::size_t portColon = authority.find(':');
        // Without a colon portColon is npos and the host is the whole authority. In "a:1:2" the
        // port becomes "1:2" and fails the digit test below.
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) {
            port = authority.substr(portColon + 1);
            if (port.empty()) return std::nullopt;
        }
        if (!IsHostName(host)) return std::nullopt;
    }
    for (char c : host)
        parts.host += Lower(c);
    if (!port.empty()) {
        // Five digits keep value at 99999 or less, so the int cannot overflow before the range
        // test.
        if (port.size() > 5) return std::nullopt;
        int value = 0;
        for (char c : port) {
            if (!IsDigit(c)) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return std::nullopt;
        parts.port = value;
    }

    // The fragment never leaves the device; it is dropped.
    rest = rest.substr(0, rest.find('#'));
    std::size_t question = rest.find('?');
    std::string_view path = rest.substr(0, question);
    if (question != std::string_view::npos) parts.query = std::string(rest.substr(question + 1));
    // "host?x=1" has no path: it gets "/" here and keeps "x=1" as its query.
    parts.path = path.empty() ? "/" : std::string(path);
    if (!EscapesAreWellFormed(parts.path) || !EscapesAreWellFormed(parts.query))
        return std::nullopt;
    return parts;
}

std::string ToString(const UrlParts& parts) {
    std::string out = parts.scheme;
    out += "://";
    // Among parsed hosts only IPv6 ones hold a colon, since IsHostName refuses it, so the colon
    // alone tells when to restore the brackets.
    bool ipv6 = parts.host.find(':') != std::string::npos;
    if (ipv6) out += '[';
    out += parts.host;
    if (ipv6) out += ']';
    if (parts.port) {
        out += ':';
        out += std::to_string(parts.port);
    }
    out += parts.path.empty() ? std::string_view("/") : std::string_view(parts.path);
    if (!parts.query.empty()) {
        out += '?';
        out += parts.query;
    }
    return out;
}

}  // namespace engine
