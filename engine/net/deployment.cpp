#include "engine/net/deployment.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/net/url.h"

namespace engine {
namespace {

std::string Trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string Where(const std::string& name, const YAML::Node& node) {
    YAML::Mark m = node.Mark();
    if (m.line < 0) return name;
    return Str(name, ":", m.line + 1);
}

// One map of the file: each known key writes its value through a handler; other keys warn.
class Reader {
  public:
    Reader(std::string name, std::vector<std::string>& warnings)
        : name_(std::move(name)), warnings_(warnings) {}

    void Warn(const YAML::Node& at, const std::string& what) {
        warnings_.push_back(Where(name_, at) + ": " + what);
    }

    std::optional<std::string> Scalar(const YAML::Node& value, const std::string& key) {
        if (value.IsNull()) return std::string();
        if (!value.IsScalar()) {
            Warn(value, "\"" + key + "\" must be a single value");
            return std::nullopt;
        }
        return Trim(value.Scalar());
    }

    std::optional<std::vector<std::string>> List(const YAML::Node& value, const std::string& key) {
        if (value.IsNull()) return std::vector<std::string>();
        if (!value.IsSequence()) {
            Warn(value, "\"" + key + "\" must be a list");
            return std::nullopt;
        }
        std::vector<std::string> out;
        for (const YAML::Node& item : value) {
            std::optional<std::string> s = Scalar(item, key);
            if (!s) return std::nullopt;
            out.push_back(*s);
        }
        return out;
    }

    using Handler = std::function<void(const YAML::Node& value, const std::string& key)>;
    void Map(const YAML::Node& map, const std::string& path,
             const std::map<std::string, Handler>& keys) {
        if (map.IsNull()) return;
        if (!map.IsMap()) {
            Warn(map, "\"" + path + "\" must be a map of keys");
            return;
        }
        for (const auto& entry : map) {
            std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
            std::string full = path.empty() ? key : path + "." + key;
            auto it = keys.find(key);
            if (it == keys.end()) {
                Warn(entry.first, "unknown key \"" + full + "\" ignored");
                continue;
            }
            it->second(entry.second, full);
        }
    }

    Handler Text(std::string& target) {
        return [this, &target](const YAML::Node& v, const std::string& key) {
            if (auto s = Scalar(v, key)) target = *s;
        };
    }

    Handler Host(std::string& target) {
        return [this, &target](const YAML::Node& v, const std::string& key) {
            std::optional<std::string> s = Scalar(v, key);
            if (!s) return;
            std::string why;
            std::string host = NormaliseHost(*s, why);
            if (!why.empty()) {
                Warn(v, "\"" + key + "\": " + why + "; the host stays unset");
                return;
            }
            if (host.rfind("http://", 0) == 0)
                Warn(v, "\"" + key + "\" is plain http: requests to it travel unencrypted");
            target = host;
        };
    }

    Handler Link(std::string& target) {
        return [this, &target](const YAML::Node& v, const std::string& key) {
            std::optional<std::string> s = Scalar(v, key);
            if (!s) return;
            if (!s->empty() && !ParseUrl(*s)) {
                Warn(v, "\"" + key + "\" is not an http(s) address; the link stays unset");
                return;
            }
            target = *s;
        };
    }

    Handler Strings(std::vector<std::string>& target, std::size_t most, bool pad) {
        return [this, &target, most, pad](const YAML::Node& v, const std::string& key) {
            std::optional<std::vector<std::string>> list = List(v, key);
            if (!list) return;
            if (list->size() > most) {
                Warn(v, Str("\"", key, "\" holds ", list->size(), " values; only the first ", most,
                            " are used"));
                list->resize(most);
            }
            if (pad) list->resize(most);
            target = std::move(*list);
        };
    }

    // A number within [low, high]; anything else warns and keeps the default.
    Handler Number(float& target, float low, float high) {
        return [this, &target, low, high](const YAML::Node& v, const std::string& key) {
            std::optional<std::string> s = Scalar(v, key);
            if (!s) return;
            char* end = nullptr;
            float f = std::strtof(s->c_str(), &end);
            if (s->empty() || *end != '\0' || !(f >= low && f <= high)) {
                Warn(v, Str("\"", key, "\" must be a number from ", low, " to ", high,
                            "; the default is used"));
                return;
            }
            target = f;
        };
    }

    Handler Whole(int& target, int low, int high) {
        return [this, &target, low, high](const YAML::Node& v, const std::string& key) {
            std::optional<std::string> s = Scalar(v, key);
            if (!s) return;
            char* end = nullptr;
            long n = std::strtol(s->c_str(), &end, 10);
            if (s->empty() || *end != '\0' || n < low || n > high) {
                Warn(v, Str("\"", key, "\" must be a whole number from ", low, " to ", high,
                            "; the default is used"));
                return;
            }
            target = static_cast<int>(n);
        };
    }

    // A list of words from a fixed set; unknown words warn and are left out.
    Handler Kinds(std::vector<std::string>& target, std::vector<std::string> known) {
        return [this, &target, known](const YAML::Node& v, const std::string& key) {
            std::optional<std::vector<std::string>> list = List(v, key);
            if (!list) return;
            target.clear();
            for (const std::string& word : *list) {
                if (std::find(known.begin(), known.end(), word) == known.end()) {
                    Warn(v, "\"" + key + "\": unknown kind \"" + word + "\" ignored");
                    continue;
                }
                target.push_back(word);
            }
        };
    }

  private:
    std::string name_;
    std::vector<std::string>& warnings_;
};

// Letters, digits, dots and underscores: the identifier is spliced into store links.
bool IsPackageId(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') return false;
    return true;
}

bool IsLowerWord(const std::string& s) {
    if (s.empty() || s.size() > 32) return false;
    for (char c : s)
        if (c < 'a' || c > 'z') return false;
    return true;
}

struct Current {
    std::mutex mutex;
    std::optional<Deployment> value;
};
Current& TheCurrent() {
    static Current c;
    return c;
}

}  // namespace

std::string NormaliseHost(const std::string& value, std::string& why) {
    why.clear();
    std::string v = Trim(value);
    if (v.empty()) return {};
    if (v.find("://") == std::string::npos) v = "https://" + v;
    std::optional<UrlParts> parts = ParseUrl(v);
    if (!parts) {
        why = "not a usable http(s) address";
        return {};
    }
    if (parts->path != "/" || !parts->query.empty() || v.find('?') != std::string::npos ||
        v.find('#') != std::string::npos) {
        why = "a host must not carry a path, query or fragment";
        return {};
    }
    parts->path.clear();
    std::string out = ToString(*parts);
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

Deployment Deployment::Parse(const std::string& text, const std::string& name,
                             std::vector<std::string>& warnings) {
    Deployment d;
    YAML::Node root;
    try {
        root = YAML::Load(text);
    } catch (const YAML::Exception& e) {
        warnings.push_back(Str(name, ": ", e.what(), "; the defaults are used"));
        return d;
    }
    Reader r(name, warnings);
    std::string appId = d.applicationId, token = d.productToken;
    try {
        r.Map(
            root, "",
            {{"applicationId", r.Text(appId)},
             {"productToken", r.Text(token)},
             {"hosts",
              [&](const YAML::Node& v, const std::string& key) {
                  r.Map(v, key,
                        {{"game", r.Host(d.hosts.game)},
                         {"promo", r.Host(d.hosts.promo)},
                         {"subscribe", r.Host(d.hosts.subscribe)},
                         {"web", r.Host(d.hosts.web)}});
              }},
             {"links",
              [&](const YAML::Node& v, const std::string& key) {
                  r.Map(v, key,
                        {{"twitter", r.Link(d.links.twitter)},
                         {"facebook", r.Link(d.links.facebook)}});
              }},
             {"ads",
              [&](const YAML::Node& v, const std::string& key) {
                  r.Map(
                      v, key,
                      {{"androidAppId", r.Text(d.ads.androidAppId)},
                       {"iosAppId", r.Text(d.ads.iosAppId)},
                       {"androidBannerId", r.Text(d.ads.androidBannerId)},
                       {"androidInterstitialId", r.Text(d.ads.androidInterstitialId)},
                       {"androidRewardedId", r.Text(d.ads.androidRewardedId)},
                       {"iosBannerId", r.Text(d.ads.iosBannerId)},
                       {"iosInterstitialId", r.Text(d.ads.iosInterstitialId)},
                       {"iosRewardedId", r.Text(d.ads.iosRewardedId)},
                       {"testDevices", r.Strings(d.ads.testDevices, 10, false)},
                       {"network", [&](const YAML::Node& n, const std::string& nkey) {
                            r.Map(
                                n, nkey,
                                {{"fill", r.Number(d.ads.network.fill, 0, 1)},
                                 {"latencyFrames", r.Whole(d.ads.network.latencyFrames, 1, 100000)},
                                 {"fail", r.Kinds(d.ads.network.fail, {"banner", "interstitial",
                                                                       "rewarded", "initialise"})},
                                 {"closeAfterSeconds",
                                  r.Number(d.ads.network.closeAfterSeconds, 0, 60)}});
                        }}});
              }},
             {"gameServices", [&](const YAML::Node& v, const std::string& key) {
                  r.Map(v, key,
                        {{"achievements", r.Strings(d.gameServices.achievements, 5, true)}});
              }}});
    } catch (const YAML::Exception& e) {
        warnings.push_back(Str(name, ": ", e.what()));
    }
    if (IsPackageId(appId))
        d.applicationId = appId;
    else
        warnings.push_back(name +
                           ": \"applicationId\" must be letters, digits, dots and "
                           "underscores; the default is used");
    if (IsLowerWord(token))
        d.productToken = token;
    else
        warnings.push_back(name +
                           ": \"productToken\" must be one lower-case word; the default "
                           "is used");
    return d;
}

Deployment Deployment::Load(const std::string& path, std::vector<std::string>& warnings) {
    std::string text;
    if (!Application::ReadWholeFile(path, text)) {
        warnings.push_back(path + ": cannot be read; the defaults are used");
        return {};
    }
    return Parse(text, path, warnings);
}

const Deployment& Deployment::Get() {
    Current& c = TheCurrent();
    std::lock_guard lock(c.mutex);
    if (!c.value) {
        std::string path = Application::ResolveAsset("deployment.yaml");
        if (path.empty()) {
            Log::Info("Deployment: no deployment.yaml; no web hosts, the game plays offline");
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
    c.value = std::move(deployment);
}

void Deployment::Reset() {
    Current& c = TheCurrent();
    std::lock_guard lock(c.mutex);
    c.value.reset();
}

}  // namespace engine
