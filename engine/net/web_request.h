// Web requests: HTTP GET on libcurl's multi interface, polled once per frame on the main
// thread, never blocking the frame.
//
//   InstallNet(world);                                 // the world owns it
//
//   Routine FetchWording() {
//       auto request = WebRequest::Get(BuildUrl(Deployment::Get().hosts.game, "/gdpr/cst.xml"));
//       request->SetHeader("Accept", "*/*").SetTimeout(1);
//       request->Send();
//       co_await request->Wait();
//       if (!request->ok()) { Log::Warning(request->error()); co_return; }
//       Use(request->text());
//   }
//
// or, without a routine, request->OnComplete([](WebRequest& r) { ... }).Send();
//
// Safety: only http and https, certificates and host names are checked, an https request
// never follows a redirect to plain http, at most a few redirects are followed, and a body
// larger than the limit is cut off with an error. A request with no address (its host is not
// configured) fails at once, so the game plays offline without waiting for timeouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/world.h"

namespace engine {

// A decoded image body: RGBA, 8 bits a channel, rows from the top. Empty when the body was
// not an image.
struct WebImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
    bool empty() const { return width == 0 || height == 0; }
};

class WebClient;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
  public:
    enum class State { Created, Running, Done };

    static constexpr int kMaxRedirects = 5;
    static constexpr std::size_t kDefaultMaxResponseBytes = 8u << 20;
    static constexpr int kMaxImageSide = 4096;

    // A GET of `url`, not sent yet. An empty url stands for a host that is not configured.
    static std::shared_ptr<WebRequest> Get(std::string url);

    // Options, before Send(). Header names are HTTP tokens and values carry no line breaks;
    // a bad one makes the request fail at once.
    WebRequest& SetHeader(std::string name, std::string value);
    // Seconds for the whole request, connecting included; 0 or less takes the client's default.
    WebRequest& SetTimeout(double seconds);
    WebRequest& SetMaxResponseBytes(std::size_t bytes);
    // Certificates to trust instead of the system's (a PEM file); for private deployments.
    WebRequest& SetCaFile(std::string path);
    // Runs on the main thread when the request completes (from the client's poll, or inside
    // Send() when it fails at once). Not run for requests that are aborted.
    WebRequest& OnComplete(std::function<void(WebRequest&)> callback);

    // Starts the request on the running client (InstallNet). Without an address, with a
    // malformed one or a bad header, or with no client running, it is done at once with an
    // error. A request is sent once; later calls do nothing.
    void Send();
    // Stops a running request; it is done with the error "aborted".
    void Abort();

    // Resumes the awaiting routine once the request is done: co_await request->Wait();
    // A request that is already done (it failed at once) does not suspend the routine.
    struct Awaiter : WaitBase {
        std::shared_ptr<WebRequest> request;
        bool await_ready() const { return request->done(); }
    };
    Awaiter Wait();

    State state() const { return state_; }
    bool done() const { return state_ == State::Done; }
    // Done, a response arrived, and its status is below 400.
    bool ok() const { return done() && error_.empty(); }
    // The HTTP status of the final response; 0 when none arrived.
    long status() const { return status_; }
    // Why the request failed: a network error, "HTTP <status>", or why it could not start.
    // Empty while running and on success.
    const std::string& error() const { return error_; }
    // The body as received (also for error statuses: a server's error page).
    const std::string& text() const { return body_; }
    const std::string& url() const { return url_; }
    double timeout() const { return timeout_; }

    // The body decoded as an image (PNG, JPEG ...), on first use; empty with imageError() when
    // it is not one, or larger than kMaxImageSide a side.
    const WebImage& image() const;
    const std::string& imageError() const;

  private:
    friend class WebClient;
    explicit WebRequest(std::string url) : url_(std::move(url)) {}
    void Finish(long status, std::string error, bool runCallback);
    static std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user);

    std::string url_;
    std::vector<std::pair<std::string, std::string>> headers_;
    double timeout_ = 0;
    std::size_t maxBytes_ = kDefaultMaxResponseBytes;
    std::string caFile_;
    std::function<void(WebRequest&)> callback_;
    std::string badOption_;

    State state_ = State::Created;
    long status_ = 0;
    std::string error_;
    std::string body_;
    bool tooLarge_ = false;
    WebClient* client_ = nullptr;
    void* handle_ = nullptr;  // the curl easy handle while running
    void* headerList_ = nullptr;
    std::vector<char> curlError_;

    mutable bool imageDecoded_ = false;
    mutable WebImage image_;
    mutable std::string imageError_;
};

// The transfer engine: one libcurl multi handle. Poll() moves every transfer forward without
// waiting and completes those that are done. Normally owned by the NetSystem.
class WebClient {
  public:
    WebClient();
    ~WebClient();  // aborts what is still running
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // The client that WebRequest::Send() uses: the last one made that is still alive.
    static WebClient* Current();

    void Start(const std::shared_ptr<WebRequest>& request);
    void Poll();
    std::size_t runningCount() const { return running_.size(); }

    // Timeout of requests that set none (seconds).
    double defaultTimeout() const { return defaultTimeout_; }
    void SetDefaultTimeout(double seconds);

  private:
    friend class WebRequest;
    void Remove(WebRequest& request);

    void* multi_ = nullptr;
    double defaultTimeout_ = 10;
    std::vector<std::shared_ptr<WebRequest>> running_;
};

// Polls the client at the start of every frame, so that a completed request is seen by the
// frame's updates, routines and callbacks on the main thread.
class NetSystem : public System {
  public:
    explicit NetSystem(World& world);
    ~NetSystem() override;
    int order() const override { return -50; }
    void BeginFrame() override { client_.Poll(); }
    WebClient& client() { return client_; }

  private:
    World& world_;
    WebClient client_;
};

// Adds web requests to the world, which owns the system (once; later calls return the same
// one). Requests still running when it goes are aborted with it.
NetSystem& InstallNet(World& world);

}  // namespace engine
