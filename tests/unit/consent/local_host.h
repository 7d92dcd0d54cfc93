// A local HTTP server standing in for the maker's promotion and subscription hosts, and the
// small pictures it serves.
#pragma once

#include <httplib.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/deployment.h"

namespace consent_test {

// A w by h picture, every channel `value`, as PNG bytes.
inline std::string Png(int w, int h, unsigned char value = 180) {
    std::string png;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w * h * 4), value);
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
        },
        &png, w, h, 4, rgba.data(), w * 4);
    return png;
}

class LocalHost {
  public:
    // Routes go on `server` before Start.
    httplib::Server server;

    // Serves on a free port, one request a connection (so Stop is quick), and points the
    // promotion and subscription hosts here; false when no port could be had.
    bool Start() {
        server.set_keep_alive_max_count(1);
        port_ = server.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine::Deployment d;
        d.hosts.promo = Url();
        d.hosts.subscribe = Url();
        engine::Deployment::Set(d);
        return true;
    }
    void Stop() {
        server.stop();
        if (thread_.joinable()) thread_.join();
        engine::Deployment::Reset();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    std::thread thread_;
    int port_ = 0;
};

}  // namespace consent_test
