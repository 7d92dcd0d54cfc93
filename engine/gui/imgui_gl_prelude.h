// Forced in front of ImGui's GL backend: its calls go through epoxy, and the desktop-only
// states that epoxy's header also declares are hidden so an ES context never reaches them.
#pragma once
#include <epoxy/gl.h>
#undef GL_POLYGON_MODE
#undef GL_CLIP_ORIGIN
