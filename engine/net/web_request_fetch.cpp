// The browser build's transfers: the page's own fetch (emscripten's fetch API) in place of
// libcurl. The browser follows redirects, checks certificates and keeps an https page from
// reading http. Completions are only recorded when the browser reports them and handed out
// by Poll(), so callbacks still run at the start of a frame as on every other platform.
#ifdef __EMSCRIPTEN__

#include <emscripten/fetch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/core/log.h"
#include "engine/net/url.h"
#include "engine/net/web_request.h"

namespace engine {
namespace {

// One browser transfer. The fetch callbacks own it once the request has been taken away
// (aborted, or its client gone), since the browser still calls back later.
struct Transfer {
    bool done = false;
    bool orphaned = false;
    long status = 0;
    std::string body;
    std::string error;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    double timeout = 0;
};

void Completed(emscripten_fetch_t* fetch, bool failed) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    t->done = true;
    t->status = fetch->status;
    if (fetch->data && fetch->numBytes > 0)
        t->body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    if (failed && t->status == 0) {
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t->started).count();
        t->error = elapsed >= t->timeout * 0.95
                       ? Str("timed out after ", t->timeout, " s")
                       : std::string("the browser could not reach the server (network or CORS)");
    }
    emscripten_fetch_close(fetch);
    if (t->orphaned) delete t;
}

void OnSuccess(emscripten_fetch_t* fetch) {
    Completed(fetch, false);
}
void OnError(emscripten_fetch_t* fetch) {
    Completed(fetch, true);
}

}  // namespace

void WebClient::Start(const std::shared_ptr<WebRequest>& request) {
    WebRequest& r = *request;
    if (r.state_ == WebRequest::State::Done || r.client_) return;
    r.state_ = WebRequest::State::Running;
    if (!ParseUrl(r.url_)) {
        r.Finish(0, "not an http(s) address: " + r.url_, true);
        return;
    }
    if (!r.badOption_.empty()) {
        r.Finish(0, r.badOption_, true);
        return;
    }
    double seconds = r.timeout_ > 0 ? r.timeout_ : defaultTimeout_;
    r.timeout_ = seconds;

    auto* transfer = new Transfer;
    transfer->timeout = seconds;
    // The browser reads the header list when the transfer starts.
    std::vector<const char*> headers;
    for (const auto& [name, value] : r.headers_) {
        headers.push_back(name.c_str());
        headers.push_back(value.c_str());
    }
    headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.userData = transfer;
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.timeoutMSecs = static_cast<unsigned long>(std::ceil(seconds * 1000));
    attr.requestHeaders = headers.data();
    if (!emscripten_fetch(&attr, r.url_.c_str())) {
        delete transfer;
        r.Finish(0, "cannot start a web request", true);
        return;
    }
    r.handle_ = transfer;
    r.client_ = this;
    running_.push_back(request);
}

void WebClient::Remove(WebRequest& r) {
    if (auto* t = static_cast<Transfer*>(r.handle_)) {
        if (t->done)
            delete t;
        else
            t->orphaned = true;  // the browser's callback frees it
        r.handle_ = nullptr;
    }
    r.client_ = nullptr;
    std::erase_if(running_, [&r](const std::shared_ptr<WebRequest>& p) { return p.get() == &r; });
}

void WebClient::Poll() {
    struct Finished {
        std::shared_ptr<WebRequest> request;
        long status;
        std::string error;
    };
    std::vector<Finished> finished;
    for (const auto& request : running_) {
        auto* t = static_cast<Transfer*>(request->handle_);
        if (!t || !t->done) continue;
        std::string error = std::move(t->error);
        if (error.empty() && t->body.size() > request->maxBytes_) {
            error = Str("the response is larger than ", request->maxBytes_, " bytes");
            t->body.clear();
        } else if (error.empty() && t->status >= 400) {
            error = Str("HTTP ", t->status);
        }
        request->body_ = std::move(t->body);
        finished.push_back({request, t->status, std::move(error)});
    }
    // Callbacks run after the transfers are taken out, so they may start new requests.
    for (auto& f : finished) {
        if (f.request->done()) continue;  // aborted by an earlier callback
        Remove(*f.request);
        f.request->Finish(f.status, std::move(f.error), true);
    }
}

}  // namespace engine

#endif  // __EMSCRIPTEN__
