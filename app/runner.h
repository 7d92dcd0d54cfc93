// Builds the world and its backends from the launch options and runs the frame loop.
#pragma once

#include "app/options.h"

namespace windshot {

int Run(const LaunchOptions& options);

}  // namespace windshot
