// Declares every component of one level of archery to the reflection. Idempotent.
#pragma once

namespace windshot {

void RegisterGameplayTypes();

}  // namespace windshot
