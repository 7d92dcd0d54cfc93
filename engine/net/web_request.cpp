/*
 * Carries a GET request from building to completion. Send checks the address and options, then
 * hands the request to the newest live WebClient, whose Start turns it into a curl easy handle and
 * keeps shared ownership in running_. Poll later collects finished transfers, detaches each one
 * through Remove and settles it through Finish. Failures found in Send or Start go straight to
 * Finish, so the callback can run before Send returns. A request's state, client_ and handle_
 * fields tell both classes who must still clean up.
 */
#include "engine/net/web_request.h"

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif
#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>

#include "engine/core/log.h"
#include "engine/net/url.h"

namespace engine {
namespace {

#ifndef __EMSCRIPTEN__
// call_once keeps the process-wide curl setup to a single run, however many clients come and go.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
#endif

// Non-owning list of live clients in order of construction; each client adds itself in its
// constructor and erases itself in its destructor. Being a function-local static, it exists before
// the first client uses it.
std::vector<WebClient*>& Clients() {
    static std::vector<WebClient*> clients;
    return clients;
}

// Spelled out as ASCII ranges instead of isalnum, so the answer does not depend on the locale or
// on the sign of char.
bool IsTokenChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

// Why a header may not be sent; empty when it may. A line break in a value would let text
// from outside add headers of its own.
std::string CheckHeader(const std::string& name, const std::string& value) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar))
        return "the header name \"" + name + "\" is not a valid HTTP token";
    for (char c : value) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fall below 0x20;
        // the cast lets bytes from 0x80 up pass.
        auto u = static_cast<unsigned char>(c);
        if (u == '\r' || u == '\n' || u == 0 || (u < 0x20 && u != '\t') || u == 0x7f)
            return "the value of header \"" + name + "\" holds a control character";
    }
    return {};
}

}  // namespace

// ---- WebRequest ----

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url)));
}

WebRequest& WebRequest::SetHeader(std::string name, std::string value) {
    // Keeps only the first problem and reports nothing yet; Send and Start fail the request with
    // it. The header is still stored below, but a request with badOption_ set never reaches curl.
    if (std::string why = CheckHeader(name, value); !why.empty() && badOption_.empty())
        badOption_ = why;
    // A repeated name replaces the earlier value, as a dictionary of headers would.
    for (auto& h : headers_)
        if (h.first.size() == name.size() &&
            std::equal(h.first.begin(), h.first.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            // Only the value changes: "Accept" followed by "accept" leaves one header, still
            // spelled "Accept".
            h.second = std::move(value);
            return *this;
        }
    headers_.emplace_back(std::move(name), std::move(value));
    return *this;
}

WebRequest& WebRequest::SetTimeout(double seconds) {
    // Zero, negative, infinite and NaN values all become 0, which Start reads as "use the client's
    // default".
    timeout_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    return *this;
}

WebRequest& WebRequest::SetMaxResponseBytes(std::size_t bytes) {
    maxBytes_ = bytes;
    return *this;
}

WebRequest& WebRequest::SetCaFile(std::string path) {
    caFile_ = std::move(path);
    return *this;
}

WebRequest& WebRequest::OnComplete(std::function<void(WebRequest&)> callback) {
    callback_ = std::move(callback);
    return *this;
}

// The checks run from the most specific message to the most general: an empty address would also
// fail ParseUrl, but is reported as offline play. A request aborted before it was sent is already
// Done, so sending it does nothing.
void WebRequest::Send() {
    if (state_ != State::Created) return;
    state_ = State::Running;
    if (url_.empty()) {
        Finish(0, "no web host is configured (deployment settings); working offline", true);
        return;
    }
    if (!ParseUrl(url_)) {
        Finish(0, "not an http(s) address: " + url_, true);
        return;
    }
    if (!badOption_.empty()) {
        Finish(0, badOption_, true);
        return;
    }
    WebClient* client = WebClient::Current();
    if (!client) {
        Finish(0, "web requests are not available: no client is running", true);
        return;
    }
    client->Start(shared_from_this());
}

// client_ is set only while a transfer is attached, so a request that was never sent skips Remove
// and just becomes Done.
void WebRequest::Abort() {
    if (state_ == State::Done) return;
    if (client_) client_->Remove(*this);
    Finish(0, "aborted", false);
}

WebRequest::Awaiter WebRequest::Wait() {
    // The predicate captures a shared pointer, so the request outlives a caller that drops its own
    // while the routine waits.
    auto self = shared_from_this();
    Awaiter awaiter{WaitUntil([self] { return self->done(); }), self};
    return awaiter;
}

// Records the result before calling back, so the callback sees done(), status() and error()
// settled. It does not touch the curl handle; a request with a transfer must go through Remove
// first.
void WebRequest::Finish(long status, std::string error, bool runCallback) {
    status_ = status;
    error_ = std::move(error);
    state_ = State::Done;
    if (!runCallback || !callback_) return;
    // The callback may drop the last other owner of this request.
    auto keep = shared_from_this();
    // Moved to a local so it is destroyed on return: a callback that captured its own request's
    // shared pointer would otherwise keep that request alive in a cycle.
    auto callback = std::move(callback_);
    try {
        // An exception stops here, so Poll can go on to complete the other finished requests.
        callback(*this);
    } catch (const std::exception& e) {
        Log::Error(Str("WebRequest: the completion callback of ", url_, " failed: ", e.what()));
    } catch (...) {
        Log::Error(Str("WebRequest: the completion callback of ", url_, " failed"));
    }
}

// Decodes on first use and caches the outcome in mutable fields. A call before completion returns
// the empty image without setting imageDecoded_, so a later call can still decode; a failed decode
// is remembered and not retried.
const WebImage& WebRequest::image() const {
    if (imageDecoded_ || !done()) return image_;
    imageDecoded_ = true;
    // stb takes the length as an int, so the size must fit before the cast below.
    if (body_.empty() || body_.size() > static_cast<std::size_t>(INT32_MAX)) {
        imageError_ = "no image: the body is empty";
        return image_;
    }
    auto* bytes = reinterpret_cast<const stbi_uc*>(body_.data());
    int size = static_cast<int>(body_.size());
    int w = 0, h = 0, channels = 0;
    // Checked before decoding, so a small file that claims a huge picture costs nothing.
    if (!stbi_info_from_memory(bytes, size, &w, &h, &channels)) {
        imageError_ = Str("no image: ", stbi_failure_reason());
        return image_;
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        imageError_ = Str("no image: ", w, "x", h, " is larger than ", kMaxImageSide, " a side");
        return image_;
    }
    // The final 4 forces RGBA whatever the file holds; channels only receives the file's own
    // count.
    stbi_uc* pixels = stbi_load_from_memory(bytes, size, &w, &h, &channels, 4);
    if (!pixels) {
        imageError_ = Str("no image: ", stbi_failure_reason());
        return image_;
    }
    image_.width = w;
    image_.height = h;
    // Four bytes a pixel: 2 x 3 gives 24 bytes, and the largest accepted picture, 4096 x 4096,
    // gives 67108864.
    image_.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return image_;
}

const std::string& WebRequest::imageError() const {
    image();
    return imageError_;
}

// curl's write callback, static because curl takes a plain function pointer; user is the request
// set as CURLOPT_WRITEDATA. With a limit of 10 and 8 bytes held, a chunk of 2 is accepted and a
// chunk of 3 refused whole. tooLarge_ lets Poll tell this refusal from other write errors.
std::size_t WebRequest::WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& request = *static_cast<WebRequest*>(user);
    std::size_t n = size * count;
    if (request.body_.size() + n > request.maxBytes_) {
        request.tooLarge_ = true;
        return 0;  // curl stops the transfer with a write error
    }
    request.body_.append(data, n);
    return n;
}

// ---- WebClient ----

WebClient::WebClient() {
    // curl (and the TLS library under it) starts at the first request: a run that sends
    // none does not pay for it (the browser build sends through fetch, web_request_fetch.cpp).
    Clients().push_back(this);
}

WebClient::~WebClient() {
    // Leaves the list first, so Current() can no longer return a client that is being torn down.
    std::erase(Clients(), this);
    // Aborted without callbacks: the objects they would touch may be gone already.
    auto running = std::move(running_);
    // Iterates over the moved-out list because Remove erases from running_; the local list also
    // keeps each request alive until its Finish. Every easy handle is gone before the multi handle
    // is cleaned up.
    for (auto& r : running) {
        Remove(*r);
        r->Finish(0, "aborted", false);
    }
#ifndef __EMSCRIPTEN__
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
#endif
}

WebClient* WebClient::Current() {
    return Clients().empty() ? nullptr : Clients().back();
}

void WebClient::SetDefaultTimeout(double seconds) {
    // An unusable value leaves the previous default in place.
    if (std::isfinite(seconds) && seconds > 0) defaultTimeout_ = seconds;
}

#ifndef __EMSCRIPTEN__
// Repeats Send's address and header checks because it can also be called directly. State Running
// is not a reason to refuse, since Send sets it beforehand; client_ is what shows that a transfer
// is already attached.
void WebClient::Start(const std::shared_ptr<WebRequest>& request) {
    WebRequest& r = *request;
    if (r.state_ == WebRequest::State::Done || r.client_) return;
    r.state_ = WebRequest::State::Running;
    std::optional<UrlParts> parts = ParseUrl(r.url_);
    if (!parts) {
        r.Finish(0, "not an http(s) address: " + r.url_, true);
        return;
    }
    if (!r.badOption_.empty()) {
        r.Finish(0, r.badOption_, true);
        return;
    }
    if (!multi_) {
        InitCurlOnce();
        multi_ = curl_multi_init();
    }
    CURL* easy = multi_ ? curl_easy_init() : nullptr;
    if (!easy) {
        r.Finish(0, "cannot start a web request (out of memory)", true);
        return;
    }
    // curl writes into this buffer during the transfer, so it must not be resized while the handle
    // lives. The zero fill makes an unwritten buffer read as an empty message in Poll.
    r.curlError_.assign(CURL_ERROR_SIZE, '\0');
    double seconds = r.timeout_ > 0 ? r.timeout_ : defaultTimeout_;
    // Stored back so that timeout() and the timeout message show the value really used.
    r.timeout_ = seconds;
    // Rounds up so a tiny timeout does not become 0, which curl takes as no limit: 0.0001 s gives
    // 1 ms, 1.5 s gives 1500 ms.
    auto ms = static_cast<long>(std::ceil(seconds * 1000));

    curl_easy_setopt(easy, CURLOPT_URL, r.url_.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Lets Poll find the request from its handle; the raw pointer stays valid because running_
    // owns the request until Remove.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r.curlError_.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ms);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https request stays encrypted all the way.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     parts->scheme == "https" ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(WebRequest::kMaxRedirects));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!r.caFile_.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, r.caFile_.c_str());
    // Lets curl refuse a body whose announced length is over the limit; WriteBody applies the same
    // limit to the bytes that arrive.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBytes_));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // compressed bodies; the limit
                                                          // counts decoded bytes
    curl_slist* list = nullptr;
    for (const auto& [name, value] : r.headers_) {
        // "Name;" is curl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        // curl copies the text of the line but not the list itself, which must last as long as the
        // transfer and is therefore kept in headerList_.
        list = curl_slist_append(list, line.c_str());
    }
    if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        curl_slist_free_all(list);
        curl_easy_cleanup(easy);
        r.Finish(0, "cannot start a web request", true);
        return;
    }
    // Set only once the handle has been added; from here on Remove does the freeing, while the
    // failure path above frees both itself.
    r.handle_ = easy;
    r.headerList_ = list;
    r.client_ = this;
    running_.push_back(request);
}

// Detaches the easy handle from the multi handle before freeing it, the order curl requires, and
// frees the header list only after the handle that uses it. Erasing from running_ drops the
// client's ownership, so Poll and the destructor hold their own shared pointer across the call.
void WebClient::Remove(WebRequest& r) {
    if (r.handle_) {
        auto* easy = static_cast<CURL*>(r.handle_);
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
        curl_easy_cleanup(easy);
        r.handle_ = nullptr;
    }
    curl_slist_free_all(static_cast<curl_slist*>(r.headerList_));
    r.headerList_ = nullptr;
    r.client_ = nullptr;
    std::erase_if(running_, [&r](const std::shared_ptr<WebRequest>& p) { return p.get() == &r; });
}

// Works in two passes: first it advances the transfers and copies out every result, then it
// removes and finishes them. Callbacks can change running_ through Send or Abort, so none runs
// while curl's messages are being read.
void WebClient::Poll() {
    if (running_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_);
    int stillRunning = 0;
    curl_multi_perform(multi, &stillRunning);

    struct Finished {
        std::shared_ptr<WebRequest> request;
        long status;
        std::string error;
    };
    std::vector<Finished> finished;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        WebRequest* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        // Turns the raw pointer into an owning one by matching it against running_.
        auto it = std::find_if(running_.begin(), running_.end(),
                               [raw](const auto& p) { return p.get() == raw; });
        if (it == running_.end()) continue;
        std::shared_ptr<WebRequest> request = *it;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        std::string error;
        CURLcode code = message->data.result;
        if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && request->tooLarge_)) {
            error = Str("the response is larger than ", request->maxBytes_, " bytes");
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            error = Str("timed out after ", request->timeout_, " s");
        } else if (code != CURLE_OK) {
            const char* detail = request->curlError_.data();
            error = *detail ? std::string(detail) : std::string(curl_easy_strerror(code));
        } else if (status >= 400) {
            // The transfer itself succeeded, so the body is kept: a 404 gives the error "HTTP 404"
            // with the server's page in text().
            error = Str("HTTP ", status);
        }
        if (code != CURLE_OK) {
            // A cut-off body is not the server's answer.
            request->body_.clear();
        }
        finished.push_back({request, status, std::move(error)});
    }
    // Callbacks run after the transfers are taken out, so they may start new requests.
    for (auto& f : finished) {
        if (f.request->done()) continue;  // aborted by an earlier callback
        // Detached before the callback runs, so runningCount() no longer includes it and an Abort
        // from inside the callback finds nothing to stop.
        Remove(*f.request);
        f.request->Finish(f.status, std::move(f.error), true);
    }
}

#endif  // __EMSCRIPTEN__

// ---- NetSystem ----

NetSystem::NetSystem(World& world) : world_(world) {}

NetSystem::~NetSystem() = default;

NetSystem& InstallNet(World& world) {
    // A second NetSystem would bring a second WebClient, and Current() would switch to that one.
    if (auto* existing = world.GetSystem<NetSystem>()) return *existing;
    return *world.AddSystem(std::make_unique<NetSystem>(world));
}

}  // namespace engine
