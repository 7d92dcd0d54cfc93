// Declares every component and static record of the target gallery to the reflection, so
// its scenes, the asset check and the automation protocol reach them.
#pragma once

namespace windshot {

// Idempotent.
void RegisterGalleryTypes();

}  // namespace windshot
