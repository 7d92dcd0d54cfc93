/*
 * Links pass through CheckUrl before OpenURL hands them, as an argument list, to the current
 * spawner, a process-wide function that SetSpawner can swap. Device settings from the command line
 * go through small text parsers that answer nullopt on bad input, and ApplyDeviceSimulation then
 * stores the results in Screen and Device. CheckUrl and ApplyDeviceSimulation both return a
 * message, where an empty string means success.
 */
#include "engine/platform/platform.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/platform/screen.h"

extern char** environ;

namespace engine::Platform {
namespace {

constexpr std::array<std::string_view, 4> kAllowedSchemes{"http", "https", "market", "mailto"};
// Characters RFC 3986 never allows unescaped; a link holding one was not made by us.
constexpr std::string_view kForbiddenCharacters = "\"<>\\^`{|}";
// Larger than any real screen, small enough that a typo cannot ask for a giant frame buffer.
constexpr int kMaxScreenSide = 16384;

#ifdef __EMSCRIPTEN__
// In the browser a link opens in a new tab of the page's own browser.
bool SpawnDetached(const std::vector<std::string>& argv) {
    // Index 0 is the opener's name, which a browser has no use for; the link itself is argv[1], so
    // two entries are required.
    if (argv.size() < 2) return false;
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, argv[1].c_str());
    return true;
}
#else
// The opener's output must not land on standard output, where the automation protocol
// answers, and it must not read the commands on standard input.
bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // posix_spawnp takes mutable char pointers ending in a null one. These point into argv's
    // strings, which outlive the call.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order of file actions is the order the child runs them: standard input becomes
    // /dev/null, then standard output is made a copy of standard error, so the opener's messages
    // stay visible there.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = 0;
    // The error comes back as the return value, not through errno, which is why rc goes to
    // strerror.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Log::Warning(Str("Platform: cannot start ", argv[0], ": ", std::strerror(rc)));
        return false;
    }
    // Reap the opener whenever it ends, so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
#endif

// The function-local static is built on first use, so a spawner can be set or called at any point
// of start-up.
Spawner& CurrentSpawner() {
    static Spawner spawner = SpawnDetached;
    return spawner;
}

// A link as it may go into the log: control characters written as \xNN.
std::string Printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            // Room for the backslash, the x, two hex digits and the closing zero: a newline
            // becomes \x0a.
            char buffer[5];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips plain spaces only; a tab stays and makes the number parse fail.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::optional<int> ParseSide(std::string_view s) {
    // The digit test comes first because from_chars would accept a leading minus sign. It does not
    // trim, so "1920 x 1080" is refused.
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A number too big for int sets ec, so it is refused like 0 or 16385.
    if (ec != std::errc() || end != s.data() + s.size() || value < 1 || value > kMaxScreenSide)
        return std::nullopt;
    return value;
}

std::optional<float> ParseNumber(std::string_view s) {
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    float value = 0;
#ifdef __EMSCRIPTEN__
    // The browser build's libc++ has no floating-point from_chars; strtof in the C locale
    // reads the same plain decimals (a sign or hex prefix is refused as from_chars would).
    std::string text(s);
    if (text[0] == '+' || text.find_first_of("xX") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text.c_str(), &end);
    if (errno == ERANGE || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
#else
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars also reads "inf" and "nan", so the finite test is needed; the end test refuses
    // trailing text such as "10px".
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
#endif
    return value;
}

}  // namespace

std::string CheckUrl(std::string_view url) {
    if (url.empty()) return "the link is empty";
    // Read as unsigned so that bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) return "the link holds a control character";
        if (c == ' ') return "the link holds a space";
        if (kForbiddenCharacters.find(static_cast<char>(c)) != std::string_view::npos)
            return Str("the link holds the character ", static_cast<char>(c));
    }
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return "the link has no scheme";
    std::string_view scheme = url.substr(0, colon);
    // Schemes start with a letter, which also keeps the opener from taking a link for an option.
    if (!std::isalpha(static_cast<unsigned char>(scheme[0])) ||
        !std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        return "the link has no scheme";
    std::string lower = Lower(scheme);
    if (std::find(kAllowedSchemes.begin(), kAllowedSchemes.end(), lower) == kAllowedSchemes.end())
        return Str("links of the scheme ", lower, " are not opened");
    std::string_view rest = url.substr(colon + 1);
    if (lower == "http" || lower == "https") {
        if (rest.substr(0, 2) != "//") return "a web link needs //host";
        std::string_view host = rest.substr(2);
        host = host.substr(0, host.find_first_of("/?#"));
        if (host.empty()) return "a web link needs a host";
    } else if (rest.empty()) {
        return Str("the ", lower, " link is empty");
    }
    return {};
}

void SetSpawner(Spawner spawner) {
    // An empty function must not be stored, because OpenURL calls the spawner without testing it.
    CurrentSpawner() = spawner ? std::move(spawner) : SpawnDetached;
}

bool OpenURL(std::string_view url) {
    if (std::string why = CheckUrl(url); !why.empty()) {
        Log::Warning(Str("Platform::OpenURL refused ", Printable(url), ": ", why));
        return false;
    }
    // Store links need the store app of a phone or TV box; a desktop has none.
    if (Lower(url.substr(0, url.find(':'))) == "market") {
        Log::Info(Str("Platform::OpenURL no store app on this device for ", url));
        return false;
    }
    Log::Info(Str("Platform::OpenURL ", url));
    return CurrentSpawner()({"xdg-open", std::string(url)});
}

bool MoveTaskToBack() {
    return false;
}

std::optional<ScreenSize> ParseScreenSize(std::string_view text) {
    std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto width = ParseSide(text.substr(0, x));
    // A second x stays in this part and fails the digit test, so "1x2x3" gives nothing.
    auto height = ParseSide(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return ScreenSize{*width, *height};
}

std::optional<Rect> ParseSafeArea(std::string_view text) {
    std::array<float, 4> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::size_t comma = text.find(',');
        // The first three fields must be followed by a comma and the fourth must not. "0,0,1920"
        // fails at the third field, "1,2,3,4,5" at the fourth.
        if ((comma == std::string_view::npos) != (i == v.size() - 1)) return std::nullopt;
        auto number = ParseNumber(text.substr(0, comma));
        if (!number) return std::nullopt;
        v[i] = *number;
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    if (v[0] < 0 || v[1] < 0 || v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return Rect(v[0], v[1], v[2], v[3]);
}

std::string ApplyDeviceSimulation(const DeviceSimulation& s) {
    std::optional<ScreenSize> screen;
    if (!s.screen.empty()) {
        screen = ParseScreenSize(s.screen);
        if (!screen)
            return Str("--screen expects WxH like 1920x1080 (each side 1 to ", kMaxScreenSide,
                       "), got '", s.screen, "'");
    }
    std::optional<Rect> safe;
    if (!s.safeArea.empty()) {
        safe = ParseSafeArea(s.safeArea);
        if (!safe)
            return Str("--safe-area expects x,y,w,h in pixels like 0,0,1920,1000, got '",
                       s.safeArea, "'");
        // Only checked when a screen is given too. Touching the edge is allowed: on 1920x1080,
        // "0,0,1920,1080" passes, while "0,100,1920,1000" reaches 1100 and is refused.
        if (screen && (safe->xMax() > static_cast<float>(screen->width) ||
                       safe->yMax() > static_cast<float>(screen->height)))
            return Str("--safe-area ", s.safeArea, " reaches outside the ", screen->width, "x",
                       screen->height, " screen");
    }
    // NaN compares false with everything, so the sign test alone would let it through. Zero passes
    // and leaves the dpi as it is.
    if (!std::isfinite(s.dpi) || s.dpi < 0)
        return Str("--dpi expects a positive number, got ", s.dpi);

    // Nothing above this point changes any state, so a failed check leaves no setting half
    // applied.
    if (screen) Screen::OverrideSize(screen->width, screen->height);
    if (safe) Screen::OverrideSafeArea(*safe);
    if (s.dpi > 0) Screen::OverrideDpi(s.dpi);
    if (!s.deviceModel.empty()) Device::SetModel(s.deviceModel);
    // Reads the values back after the overrides, so the line shows what the game will see,
    // including settings left alone.
    if (screen || safe || s.dpi > 0 || !s.deviceModel.empty())
        Log::Info(Str("Platform: simulating device model '", Device::model(), "', screen ",
                      Screen::width(), "x", Screen::height(), ", ", Screen::dpi(), " dpi"));
    return {};
}

}  // namespace engine::Platform
