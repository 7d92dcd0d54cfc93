/*
 * Runs the game as a child process joined by two pipes and gives the end-to-end suites their
 * helpers on top of it. Ask writes a request line, then ReadLine takes the answer from a buffer
 * that Fill tops up from the game's output. Wait closes the input, drains the output and reaps the
 * child; Kill and the destructor end in it too. The free functions wrap Ask with an expectation
 * that the game answered ok. Requests and answers must alternate, as an answer is matched to its
 * request only by order.
 */
#include "game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace fs = std::filesystem;

namespace {
// Long enough for a slow CI machine; only reached when the game hangs.
constexpr int kHangMs = 60'000;
}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TEST_TMPDIR");
    // An unset or empty TEST_TMPDIR falls back to /tmp. mkdtemp replaces the X's in place, so the
    // string must be writable and is the real path only after the call.
    std::string tmpl = (fs::path(base && *base ? base : "/tmp") / "windshot-e2e-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program from a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

GameProcess::GameProcess(const std::vector<std::string>& args, const std::string& stderrFile) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid_ == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        if (!stderrFile.empty()) {
            int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) ::dup2(err, STDERR_FILENO);
        }
        ::close(toChild[0]);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::close(fromChild[1]);
        // execv wants writable, null-terminated strings and a null pointer at the end, so the
        // arguments are copied into strings that stay alive until the call. If it fails, the child
        // exits with 127 and Wait returns that.
        std::vector<char*> argv;
        std::string exe = WINDSHOT_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // With the child's ends closed on this side, the game's exit shows up as end of file on out_.
    in_ = toChild[1];
    out_ = fromChild[0];
    ::signal(SIGPIPE, SIG_IGN);  // a game that died must fail the test, not kill it
}

GameProcess::~GameProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
}

bool GameProcess::ReadLine(std::string& line) {
    for (;;) {
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        // Buffered lines are handed out before this check, so they can still be read after the end
        // of output or after Wait has closed the pipe.
        if (eof_ || out_ < 0 || !Fill()) return false;
    }
}

bool GameProcess::Fill() {
    for (;;) {
        pollfd p{out_, POLLIN, 0};
        int ready = ::poll(&p, 1, kHangMs);
        if (ready < 0 && errno == EINTR) continue;
        // Either poll failed or the game was silent for the whole of kHangMs. The limit is for
        // each silence, not for the whole run.
        if (ready <= 0) return false;
        char chunk[4096];
        ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // The end of output also returns true: only eof_ tells it apart from new data, so callers
        // must look at it before calling again.
        if (n <= 0)
            eof_ = true;
        else
            buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

Json GameProcess::Ask(const std::string& line) {
    std::string data = line + "\n";
    const char* p = data.data();
    std::size_t left = data.size();
    // A pipe may take only part of the data, so the rest is sent in further rounds.
    while (left > 0) {
        ssize_t n = ::write(in_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Json();
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    std::string answer;
    if (!ReadLine(answer)) return Json();
    // Text that is not JSON gives a discarded value rather than an exception; it is no object, so
    // AskOk rejects it.
    return Json::parse(answer, nullptr, false);
}

int GameProcess::Wait() {
    // The game sees end of file on its standard input from here on.
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    if (pid_ <= 0) return -1;
    // Drain standard output first: a game blocked on a full pipe would never exit.
    // What is left unread stays readable through ReadLine.
    while (out_ >= 0 && !eof_) {
        if (!Fill()) {
            ::kill(pid_, SIGKILL);  // hung: fail rather than wait forever
            break;
        }
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The process id may be reused once the child is reaped. Clearing it keeps Kill and the
    // destructor from signalling a stranger, and makes a second Wait return -1.
    pid_ = -1;
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
    eof_ = true;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A game ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int GameProcess::Kill() {
    // The check matters: kill with a pid of -1 would signal every process this user may signal.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    return Wait();
}

int RunToEnd(const std::vector<std::string>& args, std::string* output,
             const std::string& stderrFile) {
    GameProcess game(args, stderrFile);
    std::string all, line;
    // Waiting comes first because it closes the input and collects the output in the buffer, which
    // the loop then empties.
    int code = game.Wait();
    while (game.ReadLine(line))
        all += line + "\n";
    if (output) *output = all;
    return code;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string GameTest::AssetsWith(const std::string& deployment) const {
    fs::path dir = fs::path(work.path()) / "assets";
    fs::create_directories(dir);
    // The deployment file is not linked, since writing through a link would overwrite the shipped
    // one. Linking throws when the name exists, so a test can call this only once.
    for (const auto& entry : fs::directory_iterator(GAME_ASSETS))
        if (entry.path().filename() != "deployment.yaml")
            fs::create_symlink(entry.path(), dir / entry.path().filename());
    std::ofstream(dir / "deployment.yaml") << deployment;
    return dir.string();
}

Json AskOk(GameProcess& game, const Json& request) {
    Json answer = game.AskJson(request);
    EXPECT_TRUE(answer.is_object() && answer.value("ok", false))
        << request.dump() << " -> " << answer.dump();
    return answer;
}

void StepFrames(GameProcess& game, int frames) {
    AskOk(game, {{"cmd", "step"}, {"frames", frames}});
}

void PressKey(GameProcess& game, int code, int frames) {
    AskOk(game, {{"cmd", "key"}, {"code", code}});
    StepFrames(game, frames);
}

void ClickOn(GameProcess& game, const std::string& path, int frames) {
    AskOk(game, {{"cmd", "click"}, {"path", path}});
    StepFrames(game, frames);
}

Json FieldOf(GameProcess& game, const std::string& path, const std::string& component,
             const std::string& field) {
    // The braces become a JSON object because every inner pair starts with a string.
    return AskOk(
        game,
        {{"cmd", "get"}, {"path", path}, {"component", component}, {"field", field}})["value"];
}

Json StaticOf(GameProcess& game, const std::string& name) {
    return AskOk(game, {{"cmd", "get"}, {"static", name}})["value"];
}

Json Pref(GameProcess& game, const std::string& key) {
    return AskOk(game, {{"cmd", "prefs"}, {"op", "get"}, {"key", key}})["value"];
}

Json FindOne(GameProcess& game, const std::string& path) {
    Json found = AskOk(game, {{"cmd", "find"}, {"path", path}})["objects"];
    EXPECT_EQ(found.size(), 1u) << path;
    // An empty object lets the caller go on after the failed expectation without indexing an empty
    // array.
    return found.empty() ? Json::object() : found[0];
}

bool IsActive(GameProcess& game, const std::string& path) {
    // Inactive objects are included, so a hidden object is found and answers false by its own
    // flag. Only the first match counts.
    Json found =
        AskOk(game, {{"cmd", "find"}, {"path", path}, {"includeInactive", true}})["objects"];
    return !found.empty() && found[0].value("activeInHierarchy", false);
}

}  // namespace e2e
