// Declares every interface component to the reflection, so scenes, prefabs, the asset check
// and the automation protocol reach them.
#pragma once

namespace windshot {

// Idempotent.
void RegisterUiTypes();

}  // namespace windshot
