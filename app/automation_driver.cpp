#include "app/automation_driver.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "app/frame.h"
#include "engine/automation/automation.h"
#include "engine/automation/probe.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace windshot {
namespace {

// Lines from a file descriptor, with or without waiting.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd) {}

    // The next whole line; waits up to timeoutMs (-1: as long as it takes). False when no
    // line is ready yet, or at the end of the input once every line has been taken.
    bool Next(std::string& line, int timeoutMs) {
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            if (eof_) {
                if (buffer_.empty()) return false;
                line.swap(buffer_);
                buffer_.clear();
                return true;
            }
            pollfd p{fd_, POLLIN, 0};
            int ready = ::poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                if (ready < 0) eof_ = true;
                if (!eof_) return false;
                continue;
            }
            char chunk[65536];
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0)
                eof_ = true;
            else
                buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    bool atEnd() const { return eof_ && buffer_.empty(); }

  private:
    int fd_;
    std::string buffer_;
    bool eof_ = false;
};

bool IsComment(const std::string& line) {
    auto first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

bool AnswerFailed(const std::string& answer) {
    engine::Value v = engine::Value::parse(answer, nullptr, false);
    return !v.is_object() || v.value("ok", false) != true;
}

}  // namespace

AutomationDriver::AutomationDriver(const LaunchOptions& options) : options_(options) {
    std::fflush(stdout);
    int answers = ::dup(STDOUT_FILENO);
    if (answers >= 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        answers_ = ::fdopen(answers, "w");
    }
    if (!answers_) answers_ = stdout;  // no spare descriptor: answer on stdout as it is
    // Before any scene loads: fixture scenes may hold the probe.
    engine::RegisterAutomationTypes();
}

AutomationDriver::~AutomationDriver() {
    if (answers_ && answers_ != stdout) std::fclose(answers_);
}

void AutomationDriver::Answer(const std::string& answer) {
    std::fwrite(answer.data(), 1, answer.size(), answers_);
    std::fputc('\n', answers_);
    std::fflush(answers_);
}

int AutomationDriver::Run(engine::World& world, FrameDriver& frames) {
    using namespace engine;
    AutomationServices services;
    services.runFrame = [&frames](double dt) { frames.Run(dt); };
    Automation automation(world, std::move(services));
    frames.afterNewInputFrame = [&automation] { automation.ApplyPendingInput(); };
    // The quit steps after the session must not reach a gone session.
    struct Detach {
        FrameDriver& frames;
        ~Detach() { frames.afterNewInputFrame = nullptr; }
    } detach{frames};
    auto done = [&automation] {
        return automation.quitRequested() || Application::isQuitRequested();
    };

    if (!options_.script.empty()) {
        std::ifstream in(options_.script);
        if (!in) {
            Log::Error("Automation: cannot read the script " + options_.script);
            return 1;
        }
        std::string line;
        for (int number = 1; !done() && std::getline(in, line); ++number) {
            if (IsComment(line)) continue;
            std::string answer = automation.Handle(line);
            Answer(answer);
            if (AnswerFailed(answer)) {
                // file:line: the command, then the answer, as compilers report errors.
                std::fprintf(stderr, "%s:%d: failed: %s\n  answer: %s\n", options_.script.c_str(),
                             number, line.c_str(), answer.c_str());
                Log::Error(Str("Automation: ", options_.script, ":", number, " failed"));
                return 1;
            }
        }
        return -1;
    }

    LineReader input(STDIN_FILENO);
    std::string line;
    if (frames.headless()) {
        // Nothing moves between commands; the end of the input quits as the application would.
        while (!done() && input.Next(line, -1)) {
            std::string answer = automation.Handle(line);
            if (!answer.empty()) Answer(answer);
        }
        return -1;
    }
    // Windowed: the game runs on; commands are taken between frames without waiting.
    while (!done()) {
        while (!done() && input.Next(line, 0)) {
            std::string answer = automation.Handle(line);
            if (!answer.empty()) Answer(answer);
        }
        if (done()) break;
        if (options_.frames && frames.count() >= *options_.frames) break;
        frames.Run(automation.frameStep());
    }
    return -1;
}

}  // namespace windshot
