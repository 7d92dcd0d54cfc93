// Deployment settings: the web hosts, links, application and ad-network identifiers of one
// release of the game, read from assets/deployment.yaml.
//
//   const Deployment& d = Deployment::Get();
//   std::string url = BuildUrl(d.hosts.game, "/gdpr/cst.xml");   // empty: no host, offline
//
// Every value has a safe default: no hosts (web requests fail at once and the game plays
// offline), no social links (their buttons open nothing) and placeholder ad identifiers.
// A missing or malformed file logs a warning and keeps the defaults; it never stops the game.
// The file is read as a reflected record (engine/data/record_file.h), so `--check-assets`
// reports its mistakes like a scene's.
#pragma once

#include <string>
#include <vector>

#include "engine/data/scene_file.h"

namespace engine {

struct Deployment {
    // Application identifier (the platform's package id), used by store and policy links.
    std::string applicationId = "games.windshot";
    // The product word of the User-Agent header ("<word>/0.1").
    std::string productToken = "windshot";
    std::string userAgent() const { return productToken + "/0.1"; }

    // Base addresses ("https://host[:port]", no path). A host written without a scheme is
    // taken as https. Empty: not configured.
    struct Hosts {
        std::string game;       // consent wording and policy pages
        std::string promo;      // cross-promotion endpoint
        std::string subscribe;  // mailing-list signup endpoint
        std::string web;        // the studio's site (its apps page is "/apps/")
    } hosts;

    // Whole addresses opened in the browser; empty opens nothing.
    struct Links {
        std::string twitter;
        std::string facebook;
    } links;

    struct Ads {
        std::string androidAppId = "ca-app-pub-0000000000000000~0000000000";
        std::string iosAppId = "ca-app-pub-0000000000000000~0000000000";
        std::string androidBannerId = "ca-app-pub-0000000000000000/0000000000";
        std::string androidInterstitialId = "ca-app-pub-0000000000000000/0000000000";
        std::string androidRewardedId;  // empty switches rewarded video off
        std::string iosBannerId = "ca-app-pub-0000000000000000/0000000000";
        std::string iosInterstitialId = "ca-app-pub-0000000000000000/0000000000";
        std::string iosRewardedId;
        // The developers' test devices (32 upper-case hex digits each); up to ten.
        std::vector<std::string> testDevices;
    } ads;

    struct GameServices {
        // Achievement identifiers of the game service, in the order 10, 20, 30, 50, 100.
        std::vector<std::string> achievements = std::vector<std::string>(5);
    } gameServices;

    // Reads a file; unknown keys, values of the wrong kind and unusable hosts are reported in
    // `warnings` ("file:line:col: message") and leave the default in place. A file that
    // cannot be read or parsed gives the defaults and one warning.
    static Deployment Load(const std::string& path, std::vector<std::string>& warnings);
    // The same from text (`name` only labels the warnings).
    static Deployment Parse(const std::string& text, const std::string& name,
                            std::vector<std::string>& warnings);
    static Deployment Parse(const std::string& text, const std::string& name,
                            std::vector<LoadError>& problems);
    // The problems of a file under the asset folder (the asset check).
    static std::vector<LoadError> Check(const std::string& path);

    // The settings of this run: "deployment.yaml" from the asset folders, read once on first
    // use; warnings go to the log. The defaults when no asset folder has the file.
    static const Deployment& Get();
    // Replaces the settings of this run (tests, tools); Reset() makes the next Get() read the
    // file again.
    static void Set(Deployment deployment);
    static void Reset();
};

// A configured host value made usable: "example.org" -> "https://example.org"; "" for an
// empty value or one that is not an http(s) address without user, path, query or fragment
// (with the reason in `why`).
std::string NormaliseHost(const std::string& value, std::string& why);

// Declares the deployment file's records and its place in the asset check. Idempotent.
void RegisterNetTypes();

}  // namespace engine
