/*
 * Reads the deployment settings from a data file, checks them and keeps one shared copy for the
 * process. Get loads that copy on first use through Load, which reads the file and hands its text
 * to Parse. Parse reads into a scratch record and carries values over to a fresh one, so a refused
 * value leaves its default in place and adds a problem. Check runs the same Parse only for its
 * problems, without touching the shared copy. Get, Set and Reset share one mutex.
 */
#include "engine/net/deployment.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <tuple>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/data/record_file.h"
#include "engine/net/url.h"

namespace engine {
namespace {

std::string Trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    // Text of nothing but white space becomes empty, which the checks below treat as not set.
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Parse calls this before reading, so callers need no setup. The field names also form the dotted
// paths, such as "hosts.game", under which Parse looks up source positions; rename them in both
// places.
void RegisterDeploymentRecords() {
    static std::once_flag once;
    std::call_once(once, [] {
        using D = Deployment;
        Record<D::Hosts>("DeploymentHosts")
            .Field("game", &D::Hosts::game)
            .Field("promo", &D::Hosts::promo)
            .Field("subscribe", &D::Hosts::subscribe)
            .Field("web", &D::Hosts::web);
        Record<D::Links>("DeploymentLinks")
            .Field("twitter", &D::Links::twitter)
            .Field("facebook", &D::Links::facebook);
        Record<D::Ads>("DeploymentAds")
            .Field("androidAppId", &D::Ads::androidAppId)
            .Field("iosAppId", &D::Ads::iosAppId)
            .Field("androidBannerId", &D::Ads::androidBannerId)
            .Field("androidInterstitialId", &D::Ads::androidInterstitialId)
            .Field("androidRewardedId", &D::Ads::androidRewardedId)
            .Field("iosBannerId", &D::Ads::iosBannerId)
            .Field("iosInterstitialId", &D::Ads::iosInterstitialId)
            .Field("iosRewardedId", &D::Ads::iosRewardedId)
            .Field("testDevices", &D::Ads::testDevices);
        Record<D::GameServices>("DeploymentGameServices")
            .Field("achievements", &D::GameServices::achievements);
        Record<D>("Deployment")
            .Field("applicationId", &D::applicationId)
            .Field("productToken", &D::productToken)
            .Field("hosts", &D::hosts)
            .Field("links", &D::links)
            .Field("ads", &D::ads)
            .Field("gameServices", &D::gameServices);
    });
}

// Letters, digits, dots and underscores: the identifier is spliced into store links.
bool IsPackageId(const std::string& s) {
    if (s.empty()) return false;
    // The cast is needed because isalnum is undefined for negative values, which a plain char
    // above 127 can be.
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') return false;
    return true;
}

bool IsLowerWord(const std::string& s) {
    // One to 32 letters, a to z only.
    if (s.empty() || s.size() > 32) return false;
    for (char c : s)
        if (c < 'a' || c > 'z') return false;
    return true;
}

// An empty value means nothing has been loaded or set yet. The mutex guards each access to it.
struct Current {
    std::mutex mutex;
    std::optional<Deployment> value;
};
Current& TheCurrent() {
    static Current c;
    return c;
}

}  // namespace

// Returns scheme and host without a trailing slash. An empty result has two meanings, told apart
// by `why`: left empty, the host was simply not given; filled, the value was refused.
std::string NormaliseHost(const std::string& value, std::string& why) {
    why.clear();
    std::string v = Trim(value);
    if (v.empty()) return {};
    // A bare host name gets https; plain http has to be written out.
    if (v.find("://") == std::string::npos) v = "https://" + v;
    std::optional<UrlParts> parts = ParseUrl(v);
    if (!parts) {
        why = "not a usable http(s) address";
        return {};
    }
    // The raw text is searched as well as the parsed parts, so a lone ? or # with nothing after it
    // is refused too.
    if (parts->path != "/" || !parts->query.empty() || v.find('?') != std::string::npos ||
        v.find('#') != std::string::npos) {
        why = "a host must not carry a path, query or fragment";
        return {};
    }
    parts->path.clear();
    std::string out = ToString(*parts);
    // Dropping the slash lets a path that begins with one be appended directly.
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

Deployment Deployment::Parse(const std::string& text, const std::string& name,
                             std::vector<LoadError>& problems) {
    RegisterDeploymentRecords();
    // Holds the raw values as read. Nothing leaves it except through the checks and trimming
    // below.
    Deployment read;
    RecordMarks marks;
    // The assignment replaces whatever the caller's list held, so earlier problems must be saved
    // first.
    problems = ReadRecordText(text, name, read, &marks);
    // No marks is taken to mean that no field was read. The last problem is extended rather than a
    // new one added, and if there was none the defaults are returned silently.
    if (marks.empty()) {
        if (!problems.empty()) problems.back().message += "; the defaults are used";
        return {};
    }
    auto warn = [&](const std::string& path, const std::string& what) {
        auto it = marks.find(path);
        problems.push_back({it != marks.end() ? it->second : SourceMark{name, 1, 1}, what});
    };
    // What was read is checked before it is used; a value refused keeps its default.
    Deployment d;
    const std::pair<const char*, std::string Hosts::*> hosts[] = {{"game", &Hosts::game},
                                                                  {"promo", &Hosts::promo},
                                                                  {"subscribe", &Hosts::subscribe},
                                                                  {"web", &Hosts::web}};
    for (auto [key, member] : hosts) {
        const std::string path = std::string("hosts.") + key;
        std::string why;
        std::string host = NormaliseHost(read.hosts.*member, why);
        if (!why.empty()) {
            warn(path, "\"" + path + "\": " + why + "; the host stays unset");
            continue;
        }
        // rfind with position 0 tests only the start of the string. The host is still accepted
        // after this warning.
        if (host.rfind("http://", 0) == 0)
            warn(path, "\"" + path + "\" is plain http: requests to it travel unencrypted");
        d.hosts.*member = host;
    }
    const std::pair<const char*, std::string Links::*> links[] = {{"twitter", &Links::twitter},
                                                                  {"facebook", &Links::facebook}};
    for (auto [key, member] : links) {
        const std::string path = std::string("links.") + key;
        std::string link = Trim(read.links.*member);
        // An empty link passes without a warning, since leaving it out is allowed.
        if (!link.empty() && !ParseUrl(link))
            warn(path, "\"" + path + "\" is not an http(s) address; the link stays unset");
        else
            d.links.*member = link;
    }
    // Ad identifiers are copied as they are and only trimmed; their form is not checked.
    d.ads = read.ads;
    for (std::string* id : {&d.ads.androidAppId, &d.ads.iosAppId, &d.ads.androidBannerId,
                            &d.ads.androidInterstitialId, &d.ads.androidRewardedId,
                            &d.ads.iosBannerId, &d.ads.iosInterstitialId, &d.ads.iosRewardedId})
        *id = Trim(*id);
    // Trims each entry, then keeps the first `most` with a single warning: 12 test devices become
    // 10.
    auto cut = [&](std::vector<std::string>& list, std::size_t most, const std::string& path) {
        for (std::string& item : list)
            item = Trim(item);
        if (list.size() > most) {
            warn(path, Str("\"", path, "\" holds ", list.size(), " values; only the first ", most,
                           " are used"));
            list.resize(most);
        }
    };
    cut(d.ads.testDevices, 10, "ads.testDevices");
    d.gameServices = read.gameServices;
    cut(d.gameServices.achievements, 5, "gameServices.achievements");
    // Pads a short list with empty strings so there are always five slots: three entries gain two
    // empty ones. It must follow cut, which reports an overlong list that this line would shorten
    // silently.
    d.gameServices.achievements.resize(5);
    if (std::string id = Trim(read.applicationId); IsPackageId(id))
        d.applicationId = id;
    else
        warn(
            "applicationId",
            "\"applicationId\" must be letters, digits, dots and underscores; the default is used");
    if (std::string token = Trim(read.productToken); IsLowerWord(token))
        d.productToken = token;
    else
        warn("productToken", "\"productToken\" must be one lower-case word; the default is used");
    // Puts the reader's problems and the ones found here into file order. Being stable, the sort
    // keeps problems at the same position in the order they were found.
    std::stable_sort(problems.begin(), problems.end(), [](const LoadError& a, const LoadError& b) {
        return std::tie(a.mark.line, a.mark.column) < std::tie(b.mark.line, b.mark.column);
    });
    return d;
}

Deployment Deployment::Parse(const std::string& text, const std::string& name,
                             std::vector<std::string>& warnings) {
    // Unlike the overload it calls, this one appends, so warnings already in the caller's list are
    // kept.
    std::vector<LoadError> problems;
    Deployment d = Parse(text, name, problems);
    for (const LoadError& p : problems)
        warnings.push_back(p.ToString());
    return d;
}

std::vector<LoadError> Deployment::Check(const std::string& path) {
    // An unresolved path and a failed read each return early with one file problem, so Parse only
    // sees text that was read.
    std::string full = Application::ResolveAsset(path), text, error;
    if (full.empty()) return FileProblem(path, "cannot read the file");
    if (!Application::ReadDataFile(full, text, error)) return FileProblem(full, error);
    std::vector<LoadError> problems;
    Parse(text, full, problems);
    return problems;
}

void RegisterNetTypes() {
    RegisterDeploymentRecords();
    RegisterDataFile("deployment.yaml", &Deployment::Check);
}

Deployment Deployment::Load(const std::string& path, std::vector<std::string>& warnings) {
    std::string text, error;
    // The path is used as given, without asset lookup; Get resolves it first. A failed read yields
    // defaults and a warning, not an error.
    if (!Application::ReadDataFile(path, text, error)) {
        warnings.push_back(error + "; the defaults are used");
        return {};
    }
    return Parse(text, path, warnings);
}

// The lock is held through the load, so threads arriving together load the file once, and nothing
// called from here may call Get again. The reference points at the shared value, so do not keep it
// across Set or Reset.
const Deployment& Deployment::Get() {
    Current& c = TheCurrent();
    std::lock_guard lock(c.mutex);
    if (!c.value) {
        std::string path = Application::ResolveAsset("deployment.yaml");
        if (path.empty()) {
            Log::Info("Deployment: no deployment.yaml; no web hosts, the game plays offline");
            // Storing defaults marks the value as loaded, so a missing file is looked up and
            // logged once, not on each call. A failed load is kept in the same way until Reset.
            c.value.emplace();
        } else {
            std::vector<std::string> warnings;
            c.value = Load(path, warnings);
            for (const std::string& w : warnings)
                Log::Warning("Deployment: " + w);
        }
    }
    return *c.value;
}

void Deployment::Set(Deployment deployment) {
    Current& c = TheCurrent();
    std::lock_guard lock(c.mutex);
    // Counts as loaded: a later Get returns this value and does not read the file.
    c.value = std::move(deployment);
}

void Deployment::Reset() {
    Current& c = TheCurrent();
    std::lock_guard lock(c.mutex);
    // The next Get looks for the file and reads it again.
    c.value.reset();
}

}  // namespace engine
