// The automation channel of the runner: commands from standard input or a script file,
// answers on standard output (docs/automation.md).
#pragma once

#include <cstdio>
#include <string>

#include "app/options.h"

namespace engine {
class World;
}

namespace windshot {

class FrameDriver;

class AutomationDriver {
  public:
    // Takes standard output over at once: answers go to a private copy of it, and whatever
    // else writes to standard output (a library's chatter) lands on standard error instead.
    explicit AutomationDriver(const LaunchOptions& options);
    ~AutomationDriver();
    AutomationDriver(const AutomationDriver&) = delete;
    AutomationDriver& operator=(const AutomationDriver&) = delete;

    // Runs the session until `quit`, the end of the input, the game quitting or (for a
    // script) the first failed command. Returns the exit code for a failure, else -1.
    int Run(engine::World& world, FrameDriver& frames);

  private:
    void Answer(const std::string& answer);

    const LaunchOptions& options_;
    std::FILE* answers_ = nullptr;
};

}  // namespace windshot
