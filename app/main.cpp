// The command line. CLI11 is slow to compile, so it lives in this one file.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/options.h"
#include "app/runner.h"

// Each option is bound to a field of `o`, so parsing fills the struct directly and an option left
// out keeps the field's default. The exit code is CLI11's when parsing stops early, else whatever
// Run returns.
int main(int argc, char** argv) {
    windshot::LaunchOptions o;
    CLI::App cli{"Windshot: a 3D archery game"};
    cli.set_version_flag("--version", std::string("windshot ") + WINDSHOT_VERSION);
    cli.add_flag("--headless", o.headless,
                 "Run without window or sound device, at a fixed frame step");
    cli.add_flag("--offscreen", o.offscreen, "Render without a display (screenshots on CI)");
    cli.add_flag("--automation", o.automation,
                 "Read commands from standard input (docs/automation.md)");
    // Enough by itself to start automation: Run makes the driver when either this or --automation
    // is given, and a script is then read in place of standard input.
    cli.add_option("--script", o.script,
                   "Run automation commands from a file; exit 1 at the first failure");
    cli.add_flag("--check-assets", o.checkAssets,
                 "Check every scene, prefab and data file and report problems");
    // Optional, so zero differs from absent: with `--frames 0` the free-running loop breaks before
    // its first frame, as 0 >= 0.
    cli.add_option("--frames", o.frames, "Run this many frames, then quit");
    cli.add_option("--seed", o.seed, "Seed the random source");
    cli.add_option("--data-dir", o.dataDir, "Where the settings store and the log live");
    cli.add_option("--assets", o.assetsDir, "The asset folder");
    cli.add_option("--scene", o.scene, "Start in this scene");
    cli.add_option("--device-model", o.deviceModel, "Simulate a device model (AFTB: a TV box)");
    cli.add_option("--screen", o.screen, "Simulate a screen size, WxH");
    cli.add_option("--safe-area", o.safeArea, "Simulate a safe area, x,y,w,h in pixels");
    cli.add_option("--dpi", o.dpi, "Simulate the screen's dots per inch");
    cli.add_flag("--fullscreen", o.fullscreen, "Start in full screen");
    cli.add_option("--quality", o.quality,
                   "Rendering quality: low, medium, high, or auto (chosen by the renderer)")
        ->check(CLI::IsMember({"low", "medium", "high", "auto"}));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version; exit() prints their text and returns 0, and
        // for a real error a nonzero code.
        return cli.exit(e);
    }
    return windshot::Run(o);
}
