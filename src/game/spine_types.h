// One call that declares the event hub, the progress store and utilities, and the audio
// components to the reflection, so scenes and the automation protocol reach them.
#pragma once

namespace windshot {

// Idempotent.
void RegisterGameSpineTypes();

}  // namespace windshot
