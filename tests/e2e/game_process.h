// The game as a child process, driven over the automation protocol: requests go to its
// standard input, one answer per line comes back on its standard output.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace e2e {

using Json = nlohmann::json;

// A fresh folder under the test temp dir, removed again by the destructor.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A suite's fixture: a fresh data folder (the settings store and the log) and a work folder
// (captured output) for every test.
class GameTest : public ::testing::Test {
  protected:
    std::string StderrFile() const { return work.path() + "/stderr.txt"; }
    // The shipped assets with a deployment of the test's own: every entry linked, the
    // settings file written; the folder.
    std::string AssetsWith(const std::string& deployment) const;
    TempDir data;
    TempDir work;
};

class GameProcess {
  public:
    // Starts `windshot ARGS...`; standard error goes to `stderrFile` ("" keeps it).
    explicit GameProcess(const std::vector<std::string>& args, const std::string& stderrFile = "");
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Writes one line and reads the one answer; a JSON null when the game gave none.
    Json Ask(const std::string& line);
    Json AskJson(const Json& request) { return Ask(request.dump()); }
    // The next line of standard output, or false at its end (or after a long silence,
    // which means the game hung: the test then fails instead of waiting forever).
    bool ReadLine(std::string& line);
    // Closes standard input and waits; the exit code (128 + signal when killed).
    int Wait();
    // Kills the game with SIGKILL, as a phone's system does to an app in the background, and
    // waits; the exit code (137).
    int Kill();

  private:
    // Waits for more standard output and appends it (or notes its end); false when the
    // game stayed silent too long.
    bool Fill();
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    bool eof_ = false;
};

// Runs the game to its end with no input; its exit code, and its standard output.
int RunToEnd(const std::vector<std::string>& args, std::string* output,
             const std::string& stderrFile = "");

std::string ReadFile(const std::string& path);

// Protocol helpers shared by the suites.
// Sends a request and expects ok (the test fails otherwise); the answer.
Json AskOk(GameProcess& game, const Json& request);
void StepFrames(GameProcess& game, int frames);
// Presses the key with that code, or clicks the object at `path`, then steps `frames` frames.
void PressKey(GameProcess& game, int code, int frames);
void ClickOn(GameProcess& game, const std::string& path, int frames);
// A field of a component of the object at `path`.
Json FieldOf(GameProcess& game, const std::string& path, const std::string& component,
             const std::string& field);
Json StaticOf(GameProcess& game, const std::string& name);
// The stored value of a preference key.
Json Pref(GameProcess& game, const std::string& key);
// The one active object at `path` (the test fails when there is not exactly one).
Json FindOne(GameProcess& game, const std::string& path);
// Whether the object at `path` is active in the hierarchy (false when there is none).
bool IsActive(GameProcess& game, const std::string& path);

}  // namespace e2e
