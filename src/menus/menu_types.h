// The menus' types for the reflection.
#pragma once

namespace windshot {

// The progress bar and the title's backdrop pieces. Idempotent.
void RegisterMenuDecorTypes();
// Everything in src/menus (and the loading screen it drives). Idempotent.
void RegisterMenuTypes();

}  // namespace windshot
