// The game driven as a whole over the automation protocol: what tools and bug-report replays
// see. Each test runs the real executable headless, with its own data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game_process.h"

namespace e2e {
namespace {

// The test framework builds a new fixture for each test, so settings written by one test are not
// seen by another. Runs within one test share the data folder unless the test makes its own.
class AutomationE2E : public ::testing::Test {
  protected:
    // Neither --automation nor --script is included; the caller adds the mode it wants through
    // `extra`.
    std::vector<std::string> Args(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"--headless", "--data-dir", data.path(), "--assets",
                                         E2E_ASSETS};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    std::string StderrFile() const { return work.path() + "/stderr.txt"; }
    // The stream is a temporary that closes before the path is returned, so a process started on
    // the script reads all of it.
    std::string WriteScript(const std::string& name, const std::string& text) const {
        std::string path = work.path() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    TempDir data;  // the settings store and the log
    TempDir work;  // scripts and captured output
};

// An answer that must have succeeded, with the request in the failure message.
Json Ok(GameProcess& game, const std::string& line) {
    // A refusal is a non-fatal failure: the test goes on with whatever came back, and later
    // expectations may fail as a result.
    Json answer = game.Ask(line);
    EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << line << " -> " << answer.dump();
    return answer;
}

TEST_F(AutomationE2E, StepAloneMovesTimeByTheFrameStep) {
    GameProcess game(Args({"--automation"}), StderrFile());
    // Headless: nothing moves between commands, however long they take to arrive.
    EXPECT_EQ(Ok(game, R"({"cmd": "time"})")["frameCount"], 0);
    // Asked twice on purpose: a game running freely between commands would have counted frames by
    // the second answer.
    EXPECT_EQ(Ok(game, R"({"cmd": "time"})")["frameCount"], 0);
    Json s = Ok(game, R"({"cmd": "step", "frames": 3})");
    EXPECT_EQ(s["frame"], 3);
    // Three frames at the default step of 1/30 second make 0.1.
    EXPECT_NEAR(s["time"].get<double>(), 0.1, 1e-6);
    EXPECT_EQ(Ok(game, R"({"cmd": "config", "dt": 0.25})")["dt"], 0.25);
    // Without a frame count the command advances a single frame, now at the new step: 0.1 + 0.25 =
    // 0.35.
    s = Ok(game, R"({"cmd": "step"})");
    EXPECT_EQ(s["frame"], 4);
    EXPECT_NEAR(s["unscaledTime"].get<double>(), 0.35, 1e-6);
    Json t = Ok(game, R"({"cmd": "time"})");
    // Even the real-time clock follows the stepped frames and not the wall clock, which is what
    // lets a replay give the same numbers on a slow machine.
    EXPECT_NEAR(t["realtimeSinceStartup"].get<double>(), 0.35, 1e-6);
    EXPECT_NEAR(t["deltaTime"].get<double>(), 0.25, 1e-6);
    Ok(game, R"({"cmd": "quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

TEST_F(AutomationE2E, FixtureSceneIsReachableThroughTheProtocol) {
    GameProcess game(Args({"--automation"}), StderrFile());
    Json l = Ok(game, R"({"cmd": "load", "scene": "Fixture"})");
    EXPECT_EQ(l["scene"], "Fixture");
    EXPECT_EQ(Ok(game, R"({"cmd": "scene"})")["scene"], "Fixture");

    struct FindCase {
        std::string request;
        std::vector<std::string> paths;
    };
    // Board/Spare turns up only when inactive objects are asked for, so the plain tag search must
    // leave it out. A search that matches nothing is still a success, with an empty list.
    const std::vector<FindCase> finds = {
        {R"({"cmd": "find", "path": "Board/Bullseye"})", {"Board/Bullseye"}},
        {R"({"cmd": "find", "name": "Player"})", {"Player"}},
        {R"({"cmd": "find", "tag": "Target"})", {"Board/Bullseye"}},
        {R"({"cmd": "find", "tag": "Target", "includeInactive": true})",
         {"Board/Bullseye", "Board/Spare"}},
        {R"({"cmd": "find", "component": "InputProbe"})", {"Player", "Board/Bullseye"}},
        {R"({"cmd": "find", "name": "Nobody"})", {}},
    };
    for (const FindCase& c : finds) {
        Json objects = Ok(game, c.request)["objects"];
        std::vector<std::string> paths;
        for (const Json& o : objects)
            paths.push_back(o["path"]);
        // Compared as multisets: the order of the objects is not part of the protocol's promise,
        // but an object listed twice would still fail.
        std::multiset<std::string> got(paths.begin(), paths.end());
        std::multiset<std::string> want(c.paths.begin(), c.paths.end());
        EXPECT_EQ(got, want) << c.request;
    }
    Json player = Ok(game, R"({"cmd": "find", "name": "Player"})")["objects"][0];
    EXPECT_EQ(player["tag"], "Player");
    EXPECT_EQ(player["position"], Json::array({1.0, 2.0, 3.0}));
    EXPECT_EQ(player["components"], Json::array({"InputProbe"}));

    // A key tap: down in the next frame, up in the one after.
    Ok(game,
       R"({"cmd": "call", "path": "Player", "component": "InputProbe", "method": "ResetCounts"})");
    Ok(game, R"({"cmd": "key", "code": 13, "state": "tap"})");
    Ok(game, R"({"cmd": "step", "frames": 2})");
    // The field name is pasted into the JSON as it is, so it must not contain characters that need
    // escaping.
    auto probe = [&game](const std::string& field) {
        return Ok(game,
                  R"({"cmd": "get", "path": "Player", "component": "InputProbe", "field": ")" +
                      field + "\"}")["value"];
    };
    EXPECT_EQ(probe("keyDowns"), 1);
    EXPECT_EQ(probe("keyUps"), 1);
    EXPECT_EQ(probe("lastKeyDown"), 13);
    // The tap is down in the first of the two frames and up in the second, so it counts as held
    // for just one.
    EXPECT_EQ(probe("heldFrames"), 1);

    // A pointer press and release at a point in pixels.
    Ok(game, R"({"cmd": "pointer", "state": "down", "x": 30, "y": 40})");
    // Press and release each get a frame of their own, so that both edges are seen separately.
    Ok(game, R"({"cmd": "step"})");
    Ok(game, R"({"cmd": "pointer", "state": "up"})");
    Ok(game, R"({"cmd": "step"})");
    EXPECT_EQ(probe("buttonDowns"), 1);
    EXPECT_EQ(probe("buttonUps"), 1);
    // The release was sent without coordinates; the recorded point is the one from the press.
    EXPECT_EQ(probe("lastPress"), Json::array({30.0, 40.0}));

    // Fields and statics, read and written by name.
    Ok(game,
       R"({"cmd": "set", "path": "Player", "component": "InputProbe", "field": "keyDowns", "value": 41})");
    EXPECT_EQ(probe("keyDowns"), 41);
    // A lower bound is enough: the search above found two active objects with this component, and
    // more may have been created.
    EXPECT_GE(Ok(game, R"({"cmd": "get", "static": "InputProbe.created"})")["value"].get<int>(), 2);
    // The answer to a set carries the stored value; the get that follows checks that it really
    // stayed.
    EXPECT_EQ(Ok(game, R"({"cmd": "set", "static": "InputProbe.created", "value": 100})")["value"],
              100);
    EXPECT_EQ(Ok(game, R"({"cmd": "get", "static": "InputProbe.created"})")["value"], 100);
    Ok(game,
       R"({"cmd": "set", "path": "Player", "component": "Transform", "field": "position", "value": [0, 5, 0]})");
    EXPECT_EQ(
        Ok(game,
           R"({"cmd": "get", "path": "Player", "component": "Transform", "field": "position"})")
            ["value"],
        Json::array({0.0, 5.0, 0.0}));
    // An unknown scene keeps the current one.
    EXPECT_EQ(game.Ask(R"({"cmd": "load", "scene": "Nowhere"})")["ok"], false);
    // The failed load must not have unloaded anything on its way to the error.
    EXPECT_EQ(Ok(game, R"({"cmd": "scene"})")["scene"], "Fixture");
    Ok(game, R"({"cmd": "quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

TEST_F(AutomationE2E, SettingsSurviveQuitAndARestart) {
    {
        // The inner scope ends the first process object before a second game opens the same data
        // folder.
        GameProcess game(Args({"--automation"}), StderrFile());
        Ok(game, R"({"cmd": "prefs", "op": "set", "key": "levelNo", "type": "int", "value": 7})");
        Ok(game, R"({"cmd": "prefs", "op": "set", "key": "soundVolume", "value": 0.25})");
        Ok(game, R"({"cmd": "prefs", "op": "set", "key": "playerName", "value": "Robin"})");
        // Written first so that the delete has something to remove; the key must still be absent
        // after the restart.
        Ok(game, R"({"cmd": "prefs", "op": "set", "key": "gone", "value": 1})");
        Ok(game, R"({"cmd": "prefs", "op": "delete", "key": "gone"})");
        Ok(game, R"({"cmd": "quit"})");  // no explicit save: quitting flushes the store
        // Waiting for the exit matters: the flush belongs to quitting, and the second game must
        // not read the store before it is done.
        EXPECT_EQ(game.Wait(), 0);
    }
    GameProcess game(Args({"--automation"}), StderrFile());
    Json v = Ok(game, R"({"cmd": "prefs", "op": "get", "key": "levelNo", "type": "int"})");
    EXPECT_EQ(v["value"], 7);
    EXPECT_EQ(v["exists"], true);
    EXPECT_EQ(
        Ok(game,
           R"({"cmd": "prefs", "op": "get", "key": "soundVolume", "type": "float"})")["value"],
        0.25);
    EXPECT_EQ(
        Ok(game,
           R"({"cmd": "prefs", "op": "get", "key": "playerName", "type": "string"})")["value"],
        "Robin");
    EXPECT_EQ(Ok(game, R"({"cmd": "prefs", "op": "has", "key": "gone"})")["exists"], false);
    Ok(game, R"({"cmd": "quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

TEST_F(AutomationE2E, BadLinesAreAnsweredAndTheSessionGoesOn) {
    GameProcess game(Args({"--automation"}), StderrFile());
    // Each line fails at a different stage: parsing, command lookup, object lookup, static lookup,
    // argument type, and a command that cannot work headless. The last one holds a NUL byte and is
    // joined from pieces, because a NUL inside a plain literal would cut the string short.
    const std::vector<std::string> bad = {
        "this is not json",
        R"({"cmd": "dance"})",
        R"({"cmd": "get", "path": "Nobody", "component": "InputProbe", "field": "updates"})",
        R"({"cmd": "get", "static": "Nobody.field"})",
        R"({"cmd": "step", "frames": "many"})",
        R"({"cmd": "screenshot", "path": "shot.png"})",  // nothing is rendered headless
        std::string("{\"cmd\": \"step\", \"frames\": 1") + std::string(1, '\0') + "}",
    };
    for (const std::string& line : bad) {
        Json answer = game.Ask(line);
        // Fatal, unlike the checks below it, because indexing by key into something that is not an
        // object throws.
        ASSERT_TRUE(answer.is_object()) << line;
        EXPECT_EQ(answer["ok"], false) << line;
        EXPECT_FALSE(answer.value("error", std::string()).empty()) << line;
    }
    // Frame 1 shows that neither of the two malformed step commands advanced the game before it
    // was refused.
    EXPECT_EQ(Ok(game, R"({"cmd": "step"})")["frame"], 1);
    // Log lines are there for the asking, never on standard output.
    Json log = Ok(game, R"({"cmd": "log", "since": 0})");
    EXPECT_FALSE(log["lines"].empty());
    Ok(game, R"({"cmd": "quit"})");
    EXPECT_EQ(game.Wait(), 0);
    // Every answer has been read by now, so one more line could only be stray output that would
    // confuse a client reading answers line by line.
    std::string rest;
    EXPECT_FALSE(game.ReadLine(rest)) << "more on standard output: " << rest;
}

TEST_F(AutomationE2E, ScriptStopsWithExitOneAtTheFirstFailure) {
    std::string good = WriteScript("good.txt",
                                   "# a comment\n"
                                   "{\"cmd\": \"step\", \"frames\": 2}\n"
                                   "\n"
                                   "{\"cmd\": \"time\"}\n");
    std::string out;
    EXPECT_EQ(RunToEnd(Args({"--script", good}), &out, StderrFile()), 0);
    // Four lines in the script but two answers: the comment and the blank line produce no output.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;

    std::string bad =
        WriteScript("bad.txt",
                    "{\"cmd\": \"step\"}\n"
                    "{\"cmd\": \"get\", \"static\": \"Nobody.field\"}\n"
                    "{\"cmd\": \"prefs\", \"op\": \"set\", \"key\": \"after\", \"value\": 1}\n");
    EXPECT_EQ(RunToEnd(Args({"--script", bad}), &out, StderrFile()), 1);
    // The step and the failing get are both answered; the third command adds nothing because the
    // run has stopped.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    std::string err = ReadFile(StderrFile());
    EXPECT_NE(err.find("bad.txt:2:"), std::string::npos) << err;
    EXPECT_NE(err.find("Nobody.field"), std::string::npos) << err;

    // The line after the failure never ran.
    std::string check =
        WriteScript("check.txt", "{\"cmd\": \"prefs\", \"op\": \"has\", \"key\": \"after\"}\n");
    // Uses the same data folder as the failed run, where the key would be if the third command had
    // been carried out.
    EXPECT_EQ(RunToEnd(Args({"--script", check}), &out, StderrFile()), 0);
    // The script holds a single command, so the whole output parses as one JSON value.
    EXPECT_EQ(Json::parse(out)["exists"], false);
    // A script that cannot be opened ends with the same exit code as a failing command.
    EXPECT_EQ(RunToEnd(Args({"--script", work.path() + "/missing.txt"}), &out, StderrFile()), 1);
}

TEST_F(AutomationE2E, SameScriptAndSeedGiveTheSameAnswers) {
    std::string script = WriteScript("replay.txt",
                                     "{\"cmd\": \"load\", \"scene\": \"Fixture\"}\n"
                                     "{\"cmd\": \"key\", \"code\": 32}\n"
                                     "{\"cmd\": \"step\", \"frames\": 5}\n"
                                     "{\"cmd\": \"get\", \"path\": \"Player\", \"component\": "
                                     "\"InputProbe\", \"field\": \"noise\"}\n"
                                     "{\"cmd\": \"find\", \"component\": \"InputProbe\"}\n"
                                     "{\"cmd\": \"time\"}\n");
    // Does not use Args, which would share one data folder between the runs; with a fresh folder
    // for each, settings left by an earlier run cannot affect the answers.
    auto run = [&](const std::string& seed) {
        TempDir fresh;
        std::string out;
        EXPECT_EQ(RunToEnd({"--headless", "--data-dir", fresh.path(), "--assets", E2E_ASSETS,
                            "--seed", seed, "--script", script},
                           &out, StderrFile()),
                  0)
            << ReadFile(StderrFile());
        return out;
    };
    std::string first = run("7");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 6) << first;
    // The complete output is compared as text, so a difference in any field of the six answers
    // fails the test.
    EXPECT_EQ(run("7"), first);
    // Guards the check above: if no answer depended on the seed, equal outputs would prove
    // nothing.
    EXPECT_NE(run("8"), first);  // the seed is what makes it repeat
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Copies the fixture assets into `dir`, with project.yaml replaced (or removed when null).
void FixtureAssetsWithProject(const std::string& dir, const char* project) {
    namespace fs = std::filesystem;
    // Creates `dir` itself when it is missing, but not its parents.
    fs::copy(E2E_ASSETS, dir, fs::copy_options::recursive);
    fs::remove(fs::path(dir) / "project.yaml");
    // Null leaves the folder without a project file, while an empty string creates an empty one.
    // The two cases are reported with different messages.
    if (project) std::ofstream(fs::path(dir) / "project.yaml") << project;
}

// Starting on assets that cannot make a game ends at once with an error that says where it
// looked, instead of a silent empty game.
TEST_F(AutomationE2E, UnusableAssetsOrProjectFileEndTheRunWithTheReason) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<std::string(const std::string& dir)> assets;  // the --assets value
        int exitCode;
        std::string message;  // in standard error; "$" stands for the --assets value
    };
    // Exit code 2 means the asset folder itself is unusable; 1 means the folder was accepted but
    // the project file or its first scene was not.
    const Case cases[] = {
        {"missing folder", [](const std::string& d) { return d + "/nowhere"; }, 2,
         "the asset folder $ does not exist"},
        {"empty folder",
         [](const std::string& d) {
             fs::create_directories(d + "/empty");
             return d + "/empty";
         },
         2, "the asset folder $ is empty"},
        {"a file",
         [](const std::string& d) {
             std::ofstream(d + "/file") << "objects:\n";
             return d + "/file";
         },
         2, "the asset folder $ is not a folder"},
        {"no project file",
         [](const std::string& d) {
             FixtureAssetsWithProject(d + "/a", nullptr);
             return d + "/a";
         },
         1, "no project.yaml in $, so no first scene"},
        {"empty project file",
         [](const std::string& d) {
             FixtureAssetsWithProject(d + "/a", "");
             return d + "/a";
         },
         1, "$/project.yaml names no firstScene"},
        {"broken project file",
         [](const std::string& d) {
             FixtureAssetsWithProject(d + "/a", "firstScene: [Fixture\n");
             return d + "/a";
         },
         1, "project file: $/project.yaml:2:1: end of sequence flow not found"},
        {"first scene that does not exist",
         [](const std::string& d) {
             FixtureAssetsWithProject(d + "/a", "firstScene: Nowhere\n");
             return d + "/a";
         },
         1, "the first scene \"Nowhere\" did not load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New folders for each case, which is why several of them can build their assets under the
        // same name "a".
        TempDir place, fresh;
        std::string assets = c.assets(place.path());
        std::string message = c.message;
        // Only the first "$" is replaced, so a message may hold one at most. With assets in /x/a,
        // "$/project.yaml names no firstScene" becomes "/x/a/project.yaml names no firstScene".
        if (std::size_t at = message.find('$'); at != std::string::npos)
            message.replace(at, 1, assets);
        // The frame limit ends the run even if the game starts after all, so a regression shows up
        // as a wrong exit code and not as a hang.
        EXPECT_EQ(RunToEnd({"--headless", "--frames", "3", "--data-dir", fresh.path(), "--assets",
                            assets},
                           nullptr, StderrFile()),
                  c.exitCode);
        std::string err = ReadFile(StderrFile());
        EXPECT_NE(err.find("error: Runner: " + message), std::string::npos) << err;
    }
}

// A data folder the game cannot write (root writes anywhere, so the store's place is taken by
// a folder, or the data folder's by a file): the game runs, every save answers that it
// failed, the log says so once, and the player is told.
TEST_F(AutomationE2E, SavesThatCannotReachTheDiskAreReportedNotAnsweredOk) {
    namespace fs = std::filesystem;
    const std::vector<std::string> dataDirs = {
        [&] {
            // The folder takes the name of the store's file, so the data folder exists but the
            // store cannot be opened in it.
            fs::create_directories(work.path() + "/store-is-a-folder/settings.db");
            return work.path() + "/store-is-a-folder";
        }(),
        [&] {
            std::ofstream(work.path() + "/a-file") << "x";
            // A path below a regular file: here the data folder itself can never be created.
            return work.path() + "/a-file/data";
        }(),
    };
    for (const std::string& dir : dataDirs) {
        SCOPED_TRACE(dir);
        std::vector<std::string> args = {"--headless", "--automation", "--data-dir",
                                         dir,          "--assets",     E2E_ASSETS};
        GameProcess game(args, StderrFile());
        // Succeeds even here, because a set changes the value in memory; only the save has to
        // reach the disk.
        Ok(game, R"({"cmd": "prefs", "op": "set", "key": "best", "value": 3})");
        // Saving twice gives the single log line counted below its meaning: repeated failures must
        // not repeat the error.
        for (int save = 0; save < 2; ++save) {
            Json answer = game.Ask(R"({"cmd": "prefs", "op": "save"})");
            // The default is true, so an answer without "ok" also counts as a failure.
            EXPECT_FALSE(answer.value("ok", true)) << answer.dump();
        }
        // The value is still there to play with, in memory.
        EXPECT_EQ(
            Ok(game, R"({"cmd": "prefs", "op": "get", "key": "best", "type": "int"})")["value"], 3);
        Ok(game, R"({"cmd": "quit"})");
        // Unsaved settings do not turn a normal quit into an error exit.
        EXPECT_EQ(game.Wait(), 0);
        std::string err = ReadFile(StderrFile());
        std::size_t prefsErrors = 0;
        // Each search starts one character past the last match, so it finds the next occurrence
        // and ends at npos. The expected count of one holds only if the file contains this run's
        // output alone.
        for (std::size_t at = err.find("error: Prefs::"); at != std::string::npos;
             at = err.find("error: Prefs::", at + 1))
            ++prefsErrors;
        EXPECT_EQ(prefsErrors, 1u) << err;
    }
}

}  // namespace
}  // namespace e2e
