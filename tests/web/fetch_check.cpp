// The browser build's web requests against the page's own server (run by
// tools/web/test.mjs): a file, a missing one, one over the size limit, an image, a bad
// address and a header. Each outcome goes to the page as JSON in window.fetchResults.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/web_request.h"

namespace {

struct Case {
    std::string name;
    std::shared_ptr<engine::WebRequest> request;
};

engine::WebClient* gClient = nullptr;
std::vector<Case>* gCases = nullptr;

void Poll() {
    gClient->Poll();
    for (const Case& c : *gCases)
        if (!c.request->done()) return;
    nlohmann::json out = nlohmann::json::object();
    for (const Case& c : *gCases) {
        const engine::WebRequest& r = *c.request;
        std::string start;  // printable text only, for JSON
        for (char ch : r.text().substr(0, 15))
            start += ch >= 0x20 && ch < 0x7f ? ch : '?';
        out[c.name] = {{"ok", r.ok()},       {"status", r.status()},
                       {"error", r.error()}, {"bytes", r.text().size()},
                       {"start", start},     {"imageWidth", r.image().width}};
    }
    std::string text = out.dump();
    EM_ASM({ window.fetchResults = JSON.parse(UTF8ToString($0)); }, text.c_str());
    emscripten_cancel_main_loop();
}

}  // namespace

// argv[1]: the page's origin with a trailing slash.
int main(int argc, char** argv) {
    gClient = new engine::WebClient;
    gCases = new std::vector<Case>;
    std::string base = argc > 1 ? argv[1] : "";
    auto add = [&base](std::string name, std::string path) {
        auto request =
            engine::WebRequest::Get(path.find("://") == std::string::npos ? base + path : path);
        gCases->push_back({std::move(name), request});
        return request;
    };
    add("page", "index.html")->SetHeader("Accept", "text/html").Send();
    add("missing", "no-such-file.txt")->Send();
    add("tooLarge", "index.html")->SetMaxResponseBytes(100).Send();
    add("image", "icon.png")->Send();
    add("badAddress", "ftp://127.0.0.1/x")->Send();
    add("badHeader", "index.html")->SetHeader("X-Bad", "a\r\nInjected: 1").Send();
    emscripten_set_main_loop(Poll, 0, false);
    return 0;
}
