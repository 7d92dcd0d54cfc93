// The pass-through loading scene's destination. Callers set it, then load "LoadingScene".
#pragma once

#include <string>

#include "engine/core/behaviour.h"

namespace windshot {

class LoadingScreenController : public engine::Behaviour {
  public:
    static inline std::string nextSceneName = "GameScene1";
};

// Declares LoadingScreenController and its destination. Idempotent.
void RegisterLoadingScreenTypes();

}  // namespace windshot
