// The signup window in the running game: M on the practice range opens it, an address typed
// into its field (keys as a keyboard sends them, with their text) goes to a local server intact
// when "Sign me up!" is pressed by keys, and the game's log never holds the address.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class SignupE2E : public GameTest {
  protected:
    void SetUp() override {
        server_.Get("/subscribe/register.php",
                    [this](const httplib::Request& q, httplib::Response& r) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        emails_.push_back(q.get_param_value("email"));
                        r.set_content("ok", "text/plain");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string Assets() const {
        return AssetsWith("hosts:\n  subscribe: http://127.0.0.1:" + std::to_string(port_) + "\n");
    }
    std::vector<std::string> Emails() {
        std::lock_guard<std::mutex> lock(mutex_);
        return emails_;
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> emails_;
};

void Key(GameProcess& game, int code) {
    PressKey(game, code, 2);
}
Json Field(GameProcess& game, const std::string& field) {
    return FieldOf(game, "ScreenController", "RangeScreen", field);
}

TEST_F(SignupE2E, AnAddressTypedIntoTheWindowReachesTheServerAndNeverTheLog) {
    const std::string address = "lee+news&x@example.org";
    GameProcess game({"--headless", "--automation", "--data-dir", data.path(), "--seed", "7",
                      "--assets", Assets(), "--scene", "Range"},
                     StderrFile());
    StepFrames(game, 10);
    Key(game, 109);  // M
    StepFrames(game, 2);
    EXPECT_EQ(Field(game, "shouldShowSignupPopUp"), true);
    // A keyboard sends the key and its text: "l" would take the range to the first level if
    // the field did not own it.
    for (char c : address) {
        if (c >= 'a' && c <= 'z') AskOk(game, {{"cmd", "key"}, {"code", static_cast<int>(c)}});
        AskOk(game, {{"cmd", "text"}, {"text", std::string(1, c)}});
        StepFrames(game, 2);
    }
    EXPECT_EQ(AskOk(game, {{"cmd", "scene"}})["scene"], "Range");
    EXPECT_EQ(Field(game, "signupEmail"), address);
    Key(game, 274);  // Down: Cancel
    Key(game, 274);  // Down: "Sign me up!"
    Key(game, 13);
    EXPECT_EQ(Field(game, "shouldShowSignupPopUp"), false);
    for (int i = 0; i < 200 && Emails().empty(); ++i) {
        StepFrames(game, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Emails(), std::vector<std::string>{address});
    StepFrames(game, 10);
    EXPECT_EQ(Field(game, "isSignupPopUpOpen"), false);

    Json log = AskOk(game, {{"cmd", "log"}})["lines"];
    std::string all = log.dump();
    EXPECT_NE(all.find("RegisterEmail"), std::string::npos);
    EXPECT_EQ(all.find("lee+news"), std::string::npos);
    EXPECT_EQ(all.find("lee%2Bnews"), std::string::npos);
    AskOk(game, {{"cmd", "quit"}});
    EXPECT_EQ(game.Wait(), 0);
    std::stringstream file;
    file << std::ifstream(fs::path(data.path()) / "windshot.log").rdbuf();
    EXPECT_NE(file.str().find("RegisterEmail"), std::string::npos);
    EXPECT_EQ(file.str().find("lee+news"), std::string::npos);
    std::stringstream err;
    err << std::ifstream(StderrFile()).rdbuf();
    EXPECT_EQ(err.str().find("lee+news"), std::string::npos);
}

}  // namespace
}  // namespace e2e
