// The browser build: the frame loop handed to the page, and the page's hooks into the game.
#pragma once

namespace engine {
class World;
}

namespace windshot {

class FrameDriver;

// Runs the game one frame per browser animation frame. Does not return: the caller's
// locals stay alive for the page's lifetime.
void RunInBrowser(engine::World& world, FrameDriver& frames);

}  // namespace windshot
