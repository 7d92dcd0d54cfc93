// Arbitrary bytes as protocol lines: every line must get exactly one answer, a one-line
// JSON object with "ok", and the session must go on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/automation/automation.h"
#include "engine/automation/probe.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

// The line is a view without a terminating zero, hence the explicit length; abort makes the fuzzer
// record the input as a crash.
[[noreturn]] void Broken(const std::string& why, std::string_view line, const std::string& answer) {
    std::fprintf(stderr, "%s\n  line: %.*s\n  answer: %s\n", why.c_str(),
                 static_cast<int>(line.size()), line.data(), answer.c_str());
    std::abort();
}

void Check(engine::Automation& automation, std::string_view line) {
    std::string answer = automation.Handle(line);
    // Blank lines are the exception to one answer per line: they must get an empty one.
    if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        if (!answer.empty()) Broken("a blank line was answered", line, answer);
        return;
    }
    if (answer.find('\n') != std::string::npos) Broken("the answer spans lines", line, answer);
    engine::Value v = engine::Value::parse(answer, nullptr, false);
    if (!v.is_object() || !v.contains("ok") || !v["ok"].is_boolean())
        Broken("the answer is not an object with \"ok\"", line, answer);
    // A missing "error" defaults to null, which isn't a string, so it is caught as well.
    if (v["ok"] == false && !v.value("error", engine::Value()).is_string())
        Broken("a failure without an error", line, answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace engine;
    // Runs once per process, as the fuzzer calls this function over and over.
    static bool ready = [] {
        Log::SetEcho(false);
        RegisterAutomationTypes();
        return true;
    }();
    (void)ready;
    World world;
    GameObject* player = world.CreateGameObject("Player");
    player->AddComponent<InputProbe>();
    world.CreateGameObject("Child", &player->transform())->tag = "Target";
    AutomationServices services;
    // Long steps are legal but make the fuzzer crawl; the frame count is not what is tested.
    int budget = 200;
    // The budget is shared by all lines of one input: 200 frames run, and later calls return at
    // once. The lambda holds references, so world and budget are declared before automation and
    // outlive it.
    services.runFrame = [&](double dt) {
        if (budget-- <= 0) return;
        Input::NewFrame();
        world.Frame(dt);
    };
    Automation automation(world, std::move(services));
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        // Without a newline, substr takes the rest and the loop ends; "a\n" is one line, with no
        // blank one after it.
        std::size_t nl = input.find('\n');
        Check(automation, input.substr(0, nl));
        if (nl == std::string_view::npos) break;
        input.remove_prefix(nl + 1);
        // A quit request is cleared so that the lines after it are still tested.
        if (Application::isQuitRequested()) Application::ResetQuit();
    }
    // Quit and input state live outside the local world, so they are reset to keep one input from
    // affecting the next.
    Application::ResetQuit();
    world.Clear();
    Input::Reset();
    return 0;
}
