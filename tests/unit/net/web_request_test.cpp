// Web requests against local servers on 127.0.0.1 (random ports): plain HTTP for the
// protocol cases, HTTPS with a certificate made here for the certificate checks.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <stb/stb_image_write.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/url.h"
#include "engine/net/web_request.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A 3x2 picture with distinct pixels, so a flipped or swizzled decode shows.
std::vector<unsigned char> TestPixels() {
    // Row by row, four bytes per pixel. The last pixel (i = 5) is 200, 105, 200, 128; it alone is
    // half transparent, so a decoder that drops or multiplies in alpha changes the bytes.
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 6; ++i) {
        rgba.push_back(static_cast<unsigned char>(40 * i));
        rgba.push_back(static_cast<unsigned char>(255 - 30 * i));
        rgba.push_back(static_cast<unsigned char>(i % 2 ? 200 : 10));
        rgba.push_back(static_cast<unsigned char>(i == 5 ? 128 : 255));
    }
    return rgba;
}

// Encodes the test picture in memory. The lambda captures nothing because stb takes a plain
// function pointer; the string travels through the context argument instead. Appending keeps the
// result right however many pieces the encoder delivers. The last argument is the row stride, 3
// pixels of 4 bytes.
std::string TestPng() {
    std::string png;
    std::vector<unsigned char> pixels = TestPixels();
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
        },
        &png, 3, 2, 4, pixels.data(), 3 * 4);
    return png;
}

// Runs a server on its own thread; the routes are set by the caller before Start.
template <class Server>
class Running {
  public:
    // Builds the server in place from the caller's arguments: none for plain HTTP, the certificate
    // and key paths for SSLServer.
    template <class... A>
    explicit Running(A&&... args) : server(std::forward<A>(args)...) {}
    // Joins the thread even when a test leaves early through an ASSERT; destroying a joinable
    // std::thread would terminate the process.
    ~Running() { Stop(); }
    // Binding happens before the thread starts, so the port is known here and never written while
    // the server runs. If binding fails, the ASSERT leaves this function with no thread started,
    // and Stop then has nothing to join.
    void Start() {
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        // Returns only once the server is accepting, so the first request does not race its
        // startup.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The flag goes up first so that a /slow handler leaves its loop; otherwise the join could
    // wait for the full five seconds. A second call does no harm: the thread is no longer
    // joinable.
    void Stop() {
        stopping = true;
        server.stop();
        if (thread.joinable()) thread.join();
    }
    // Usable after Start, since the port is 0 until then. An empty path gives the scheme, host and
    // port alone, the form BuildUrl is given as its host.
    std::string Url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
    }

    Server server;
    int port = 0;
    // Atomic because the test's thread sets it while handler threads read it.
    std::atomic<bool> stopping = false;
    std::thread thread;
};

// Must run before Start, while no server thread reads the routes. The /slow handler keeps a
// reference to the flag, so the flag has to live as long as the server; Running holds both.
void AddRoutes(httplib::Server& s, std::atomic<bool>& stopping) {
    s.Get("/text", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("hello from the host", "text/plain");
    });
    // Answers with three fields split by '|': Accept, User-Agent and how many Accept headers came.
    // The count shows a header sent twice, which the value alone would hide.
    s.Get("/echo", [](const httplib::Request& q, httplib::Response& r) {
        r.set_content(q.get_header_value("Accept") + "|" + q.get_header_value("User-Agent") + "|" +
                          std::to_string(q.get_header_value_count("Accept")),
                      "text/plain");
    });
    // The values come back decoded by the server, so a test can compare them with what it put in
    // before encoding.
    s.Get("/query", [](const httplib::Request& q, httplib::Response& r) {
        r.set_content(q.get_param_value("email") + "|" + q.get_param_value("source"), "text/plain");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& r) {
        r.status = 404;
        r.set_content("no such page", "text/plain");
    });
    s.Get("/image.png", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(TestPng(), "image/png");
    });
    // Answers only after five seconds, or when the server stops.
    s.Get("/slow", [&stopping](const httplib::Request&, httplib::Response& r) {
        // 250 waits of 20 ms make the five seconds. Looking at the flag between the short waits
        // lets Stop get through after about one of them.
        for (int i = 0; i < 250 && !stopping; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r.set_content("late", "text/plain");
    });
    // /hop/N redirects N times before answering.
    s.Get(R"(/hop/(\d+))", [](const httplib::Request& q, httplib::Response& r) {
        // The route's pattern admits only digits here. /hop/2 leads to /hop/1, then /hop/0, which
        // answers: two redirects. The Location has no host, so the client must resolve it against
        // the current address.
        int n = std::stoi(q.matches[1]);
        if (n == 0)
            r.set_content("arrived", "text/plain");
        else
            r.set_redirect("/hop/" + std::to_string(n - 1));
    });
    // A body of 65536 bytes sent with its length in the headers.
    s.Get("/big", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(std::string(64 * 1024, 'x'), "text/plain");
    });
    // The same size without a length up front: the limit must hold while it streams.
    s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("text/plain",
                                       [](std::size_t offset, httplib::DataSink& sink) {
                                           // The offset counts the bytes sent so far: 16 pieces of
                                           // 4096 make 65536, and the 17th call ends the body.
                                           // Returning true after done() matters, because false
                                           // would mean a broken transfer.
                                           if (offset >= 64 * 1024) {
                                               sink.done();
                                               return true;
                                           }
                                           std::string piece(4096, 'y');
                                           sink.write(piece.data(), piece.size());
                                           return true;
                                       });
    });
}

// Gives each test its own server on its own port and its own client, so connections and client
// settings such as the default timeout do not leak from one test to the next.
class WebRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        AddRoutes(http.server, http.stopping);
        http.Start();
    }
    void TearDown() override { Log::SetEcho(true); }

    // Polls until the request is done; the limit only keeps a broken build from hanging.
    static void PollUntilDone(WebClient& client, const WebRequest& request) {
        // The steady clock is used so that a change of the system time cannot end or stretch the
        // wait. Twenty seconds is well above the 5 s timeout most requests here set, so a request
        // normally ends by its own rules first.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!request.done() && std::chrono::steady_clock::now() < give_up) {
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A fatal failure leaves only this helper; the test goes on with an unfinished request but
        // is already marked as failed.
        ASSERT_TRUE(request.done()) << request.url();
    }

    // Returns the finished request whether it succeeded or not; callers check ok() themselves. The
    // request is sent to the fixture's client without naming it, as Send finds the current one.
    std::shared_ptr<WebRequest> Fetch(const std::string& path, double timeout = 5) {
        auto request = WebRequest::Get(http.Url(path));
        request->SetTimeout(timeout);
        request->Send();
        PollUntilDone(client, *request);
        return request;
    }

    // The client goes first, closing its kept-alive connections before the server stops.
    Running<httplib::Server> http;
    WebClient client;
};

}  // namespace

TEST_F(WebRequestTest, TextBodyWithStatusAndHeaders) {
    auto r = WebRequest::Get(http.Url("/echo"));
    // A name set twice keeps the last value, whatever its case.
    r->SetHeader("Accept", "text/html").SetHeader("User-Agent", "windshot/0.1");
    // Overwrites the earlier Accept although the case differs. If it were added beside the first,
    // the route would report a count of 2.
    r->SetHeader("accept", "*/*");
    r->SetTimeout(5);
    int calls = 0;
    r->OnComplete([&calls](WebRequest& done) {
        ++calls;
        EXPECT_TRUE(done.ok());
    });
    r->Send();
    // Send returns with the transfer still under way; the result and the callback come later,
    // while the client is polled.
    EXPECT_EQ(r->state(), WebRequest::State::Running);
    EXPECT_EQ(client.runningCount(), 1u);
    PollUntilDone(client, *r);
    EXPECT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->status(), 200);
    // The last Accept value, the agent, and one Accept header in all.
    EXPECT_EQ(r->text(), "*/*|windshot/0.1|1");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client.runningCount(), 0u);

    auto plain = Fetch("/text");
    EXPECT_TRUE(plain->ok());
    EXPECT_EQ(plain->text(), "hello from the host");
}

TEST_F(WebRequestTest, EncodedQueryValuesArriveIntact) {
    // The address value holds each troublesome character: a bare '+' would arrive as a space, a
    // bare '&' would start a new parameter, and the two bytes C3 A9 and the space are not allowed
    // in a URL as they stand. The second value shows that the separator between parameters still
    // works.
    std::string host = http.Url("");
    auto r = WebRequest::Get(
        BuildUrl(host, "/query",
                 {{"email", "me+news&you=\xC3\xA9 x@mail.example"}, {"source", "glade_runner"}}));
    r->Send();
    PollUntilDone(client, *r);
    EXPECT_EQ(r->text(), "me+news&you=\xC3\xA9 x@mail.example|glade_runner");
}

TEST_F(WebRequestTest, ErrorStatusKeepsTheBody) {
    // An HTTP error is still a complete answer: ok() is false, yet the status and the body stay
    // readable.
    auto r = Fetch("/missing");
    EXPECT_FALSE(r->ok());
    EXPECT_EQ(r->status(), 404);
    EXPECT_EQ(r->error(), "HTTP 404");
    EXPECT_EQ(r->text(), "no such page");
}

TEST_F(WebRequestTest, TimeoutFiresPerRequestOrFromTheClientDefault) {
    // The order matters: the client's default stays changed after the second pass, so if that pass
    // came first it could hide a per-request timeout that does nothing.
    for (bool perRequest : {true, false}) {
        auto r = WebRequest::Get(http.Url("/slow"));
        if (perRequest)
            r->SetTimeout(0.3);
        else
            client.SetDefaultTimeout(0.3);
        r->Send();
        // Read after Send, when a request without its own timeout has taken the client's default.
        EXPECT_DOUBLE_EQ(r->timeout(), 0.3);
        PollUntilDone(client, *r);
        EXPECT_FALSE(r->ok());
        // No response had arrived, so there is no status to report.
        EXPECT_EQ(r->status(), 0);
        EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
        EXPECT_TRUE(r->text().empty());
    }
}

TEST_F(WebRequestTest, ImageBodyDecodesToRgbaPixels) {
    auto r = Fetch("/image.png");
    ASSERT_TRUE(r->ok()) << r->error();
    const WebImage& image = r->image();
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    // PNG loses nothing, so all 24 bytes must match exactly, including row order and alpha.
    EXPECT_EQ(image.pixels, TestPixels());
    EXPECT_TRUE(r->imageError().empty());

    // A body that is not a picture gives an empty image and says why.
    auto text = Fetch("/text");
    EXPECT_TRUE(text->image().empty());
    EXPECT_NE(text->imageError().find("no image"), std::string::npos);
    auto missing = Fetch("/missing");
    EXPECT_TRUE(missing->image().empty());
}

TEST_F(WebRequestTest, RedirectsAreFollowedUpToTheLimit) {
    // Exactly as many redirects as allowed must still arrive; the request below needs one more and
    // must fail. Together they pin the limit on both sides.
    auto near = Fetch("/hop/" + std::to_string(WebRequest::kMaxRedirects));
    EXPECT_TRUE(near->ok()) << near->error();
    EXPECT_EQ(near->text(), "arrived");

    auto far = Fetch("/hop/" + std::to_string(WebRequest::kMaxRedirects + 1));
    EXPECT_FALSE(far->ok());
    EXPECT_NE(far->error().find("redirect"), std::string::npos) << far->error();
}

TEST_F(WebRequestTest, ResponsesLargerThanTheLimitAreCutOff) {
    // One path announces its size and the other does not, and both must fail at 1024 bytes of
    // 65536. The part already received is dropped, so the text is empty rather than cut short.
    for (const char* path : {"/big", "/big-chunked"}) {
        auto r = WebRequest::Get(http.Url(path));
        r->SetMaxResponseBytes(1024).SetTimeout(5);
        r->Send();
        PollUntilDone(client, *r);
        EXPECT_FALSE(r->ok()) << path;
        EXPECT_NE(r->error().find("larger than 1024 bytes"), std::string::npos) << r->error();
        EXPECT_TRUE(r->text().empty()) << path;
    }
    // The same body without SetMaxResponseBytes arrives whole, so it was the limit that stopped
    // the others.
    auto whole = Fetch("/big");
    EXPECT_TRUE(whole->ok());
    EXPECT_EQ(whole->text().size(), 64u * 1024);
}

TEST_F(WebRequestTest, RequestsThatCannotStartFailAtOnce) {
    struct Case {
        std::string url;
        std::string header, value;
        std::string error;
    };
    // BuildUrl with an empty host has to keep the cause visible: the second case reports the
    // missing host, while the same path given directly counts as a wrong address. A line break in
    // a header value would start another header line, and a space is not allowed in a header name.
    const Case cases[] = {
        {"", "", "", "no web host is configured"},
        {BuildUrl("", "/gdpr/cst.xml"), "", "", "no web host is configured"},
        {"ftp://127.0.0.1/file", "", "", "not an http(s) address"},
        {"/gdpr/cst.xml", "", "", "not an http(s) address"},
        {http.Url("/echo"), "X-Bad", "a\r\nX-Injected: 1", "control character"},
        {http.Url("/echo"), "Bad Name", "v", "not a valid HTTP token"},
    };
    for (const Case& c : cases) {
        auto r = WebRequest::Get(c.url);
        if (!c.header.empty()) r->SetHeader(c.header, c.value);
        bool called = false;
        // Such a request finishes inside Send, callback included, so the callback must be set
        // before Send.
        r->OnComplete([&called](WebRequest&) { called = true; });
        r->Send();
        EXPECT_TRUE(r->done()) << c.url;  // no poll, no waiting for a timeout
        EXPECT_TRUE(called) << c.url;
        EXPECT_FALSE(r->ok());
        EXPECT_EQ(r->status(), 0);
        EXPECT_NE(r->error().find(c.error), std::string::npos) << r->error();
        // A request refused this way is never counted as running.
        EXPECT_EQ(client.runningCount(), 0u);
    }
}

TEST_F(WebRequestTest, AbortStopsWithoutTheCallback) {
    auto r = WebRequest::Get(http.Url("/slow"));
    bool called = false;
    r->OnComplete([&called](WebRequest&) { called = true; });
    r->Send();
    // One poll before aborting and one after it: the first gives the transfer a chance to get
    // going, the second would deliver a callback that was left queued.
    client.Poll();
    r->Abort();
    EXPECT_TRUE(r->done());
    EXPECT_EQ(r->error(), "aborted");
    EXPECT_EQ(client.runningCount(), 0u);
    client.Poll();
    EXPECT_FALSE(called);
}

// The second request is created inside the first one's callback, while the client is in the middle
// of finishing the first. It must be stored outside the lambda, or its handle would be gone when
// the callback returns.
TEST_F(WebRequestTest, CallbacksMayStartTheNextRequest) {
    // As the promotion does: the text names an image, which is fetched from the callback.
    std::shared_ptr<WebRequest> second;
    auto first = WebRequest::Get(http.Url("/text"));
    first->OnComplete([&](WebRequest&) {
        second = WebRequest::Get(http.Url("/image.png"));
        second->Send();
    });
    first->Send();
    PollUntilDone(client, *first);
    // Set by now, as the callback has run by the time the first request counts as done.
    ASSERT_TRUE(second);
    PollUntilDone(client, *second);
    EXPECT_EQ(second->image().width, 3);
}

// Uses no fixture, so no client exists. The ASSERT also checks that clients from earlier tests no
// longer count as current after their destruction.
TEST(WebRequestWithoutClient, FailsAtOnce) {
    ASSERT_EQ(WebClient::Current(), nullptr);
    auto r = WebRequest::Get("http://127.0.0.1:9/");
    r->Send();
    EXPECT_TRUE(r->done());
    EXPECT_NE(r->error().find("no client"), std::string::npos);
}

// The client dies at the end of the inner block while /slow is still unanswered. The request and
// the flag are declared outside it so that they can be looked at afterwards.
TEST(WebClientShutdown, AbortsWhatIsRunning) {
    Running<httplib::Server> http;
    AddRoutes(http.server, http.stopping);
    http.Start();
    std::shared_ptr<WebRequest> r;
    bool called = false;
    {
        WebClient client;
        r = WebRequest::Get(http.Url("/slow"));
        r->OnComplete([&called](WebRequest&) { called = true; });
        r->Send();
        client.Poll();
    }
    EXPECT_TRUE(r->done());
    EXPECT_EQ(r->error(), "aborted");
    EXPECT_FALSE(called);
}

// ---- From a routine in a running world ----

namespace {

// Fetches a text from a coroutine and counts the frames that pass meanwhile. Set url before the
// first frame, because the routine reads it when it begins.
class Fetcher : public Behaviour {
  public:
    std::string url;
    std::string text, error;
    bool finished = false;
    int framesWaited = 0;

    Routine FetchText() {
        auto request = WebRequest::Get(url);
        request->SetHeader("Accept", "*/*").SetTimeout(5);
        request->Send();
        // The routine sleeps here while the request runs and goes on without a pause if it is
        // already done. The local pointer lives in the coroutine, so the request stays alive
        // across the wait.
        co_await request->Wait();
        text = request->text();
        error = request->error();
        // Set last, so whoever sees it true can also read text and error.
        finished = true;
    }
    void Start() override { StartRoutine(FetchText()); }
    void Update() override {
        if (!finished) ++framesWaited;
    }
};

}  // namespace

TEST_F(WebRequestTest, RoutineResumesWhenTheRequestIsDone) {
    World world;
    NetSystem& net = InstallNet(world);
    // The net system brings its own client, which takes over from the fixture's as the current
    // one. The loop below therefore never calls Poll: running frames has to be enough.
    ASSERT_EQ(WebClient::Current(), &net.client());
    auto* ok = world.CreateGameObject("ok")->AddComponent<Fetcher>();
    ok->url = http.Url("/text");
    auto* offline = world.CreateGameObject("offline")->AddComponent<Fetcher>();
    offline->url = BuildUrl("", "/gdpr/cst.xml");

    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ok->finished && std::chrono::steady_clock::now() < give_up) {
        world.Frame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(ok->finished);
    EXPECT_EQ(ok->text, "hello from the host");
    EXPECT_TRUE(ok->error.empty());
    // The frame loop went on while the request ran.
    EXPECT_GE(ok->framesWaited, 1);

    // Without a host the routine went on at once, before the first frame's updates.
    EXPECT_TRUE(offline->finished);
    // Send had already failed the request, so the wait did not suspend and the first Update found
    // the routine finished.
    EXPECT_EQ(offline->framesWaited, 0);
    EXPECT_NE(offline->error.find("no web host"), std::string::npos);
    world.Clear();
}

// ---- HTTPS ----

namespace {

// A self-signed certificate for 127.0.0.1, written as PEM files into a fresh folder.
struct Certificate {
    fs::path folder, cert, key;

    // Builds the key, the certificate and both files with OpenSSL. The process id and the clock in
    // the folder's name keep test runs at the same time apart.
    Certificate() {
        folder = fs::temp_directory_path() /
                 ("windshot-tls-" + std::to_string(::getpid()) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(folder);
        cert = folder / "cert.pem";
        key = folder / "key.pem";
        EVP_PKEY* pkey = EVP_EC_gen("P-256");
        X509* x = X509_new();
        // The field counts from zero, so 2 means X.509 version 3, the version that allows the
        // extensions added below.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from an hour ago until a day from now, so the start is already past.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
        X509_set_pubkey(x, pkey);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, as self-signing requires; the extension context
        // below names this certificate for both roles too.
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        // A client that connects to an IP address looks for it in the subject alternative name.
        // The CA flag lets the certificate serve as its own trust anchor when given as a CA file.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            // Adding stores a copy, so the extension is freed here each time round.
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // The signature covers everything set above, so signing comes last; a later change would
        // invalidate it.
        X509_sign(x, pkey, EVP_sha256());
        FILE* f = std::fopen(cert.c_str(), "wb");
        PEM_write_X509(f, x);
        std::fclose(f);
        f = std::fopen(key.c_str(), "wb");
        // Written without a passphrase, so the server can load it without asking.
        PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        X509_free(x);
        EVP_PKEY_free(pkey);
    }
    ~Certificate() {
        // With the error code, a failed removal is ignored instead of throwing out of a
        // destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

}  // namespace

TEST_F(WebRequestTest, HttpsChecksTheCertificate) {
    // Declared before the server, so the files outlive it.
    Certificate certificate;
    Running<httplib::SSLServer> https(certificate.cert.c_str(), certificate.key.c_str());
    ASSERT_TRUE(https.server.is_valid());
    // This server is a local and goes before the fixture's client, the reverse of the plain one,
    // so a connection kept alive could hold up its stop.
    https.server.set_keep_alive_max_count(1);  // lets the server stop without waiting
    https.server.Get("/text", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("secret", "text/plain");
    });
    // Points at the plain server of the fixture, whose /text answers with its own greeting.
    https.server.Get("/down", [this](const httplib::Request&, httplib::Response& r) {
        r.set_redirect(http.Url("/text"));
    });
    https.Start();

    // Not signed by anyone the system trusts: refused, nothing read.
    auto untrusted = WebRequest::Get(https.Url("/text", "https"));
    untrusted->SetTimeout(5).Send();
    PollUntilDone(client, *untrusted);
    EXPECT_FALSE(untrusted->ok());
    EXPECT_NE(untrusted->error().find("certificate"), std::string::npos) << untrusted->error();
    EXPECT_TRUE(untrusted->text().empty());

    // Trusted explicitly, the same server answers: the refusal was the certificate check.
    auto trusted = WebRequest::Get(https.Url("/text", "https"));
    trusted->SetCaFile(certificate.cert.string()).SetTimeout(5).Send();
    PollUntilDone(client, *trusted);
    EXPECT_TRUE(trusted->ok()) << trusted->error();
    EXPECT_EQ(trusted->text(), "secret");

    // A trusted https answer that redirects to plain http is not followed.
    auto downgrade = WebRequest::Get(https.Url("/down", "https"));
    downgrade->SetCaFile(certificate.cert.string()).SetTimeout(5).Send();
    PollUntilDone(client, *downgrade);
    EXPECT_FALSE(downgrade->ok());
    // The greeting here would mean that the redirect to plain http had been followed.
    EXPECT_NE(downgrade->text(), "hello from the host");
}
