// The archery controller's own state. It lives in its own header so the hub, the tests and
// the controller share one definition; GameController adopts it as its nested name with
// `using GameStates = windshot::GameStates;`.
#pragma once

#include <cstdint>

namespace windshot {

enum class GameStates : std::int32_t {
    menu = 0,      // never entered by the game
    game = 1,      // a level is in play: aiming, drawing and arrow contacts are handled
    gameOver = 2,  // the last arrow of the level is spent
};

}  // namespace windshot
