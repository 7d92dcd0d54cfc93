// The screens' ad operations as the ad controller serves them: installed over the screen
// base's do-nothing routing by the application (app/modules.cpp).
#pragma once

#include <memory>

#include "ui/screen_controller.h"

namespace windshot {

std::shared_ptr<AdRouting> MakeScreenAdRouting();

}  // namespace windshot
