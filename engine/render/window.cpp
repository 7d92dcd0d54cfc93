/*
 * Opens an SDL window with an OpenGL ES 3.0 context, pumps its events and keeps the drawable size
 * up to date. Open builds everything in order and calls Close to undo a half-finished window or
 * context; the destructor calls Close too. RefreshSize passes the size in pixels to Screen after
 * opening, on resize events and after a full-screen switch.
 */
#include "engine/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/platform/screen.h"
#include "engine/render/quality.h"

namespace engine {
namespace {
// Does not own the window. The latest successful Open sets it, and Close clears it only if it
// still points to the window being closed.
Window* gCurrent = nullptr;
}

Window* Window::Current() {
    return gCurrent;
}

Window::~Window() {
    Close();
}

bool Window::Open(const WindowOptions& o, std::string& error) {
    // The driver is chosen at SDL_Init, so the environment must say so first.
    if (o.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    TuneSoftwareRasteriser();
    // Video is shut down in Close only if it was started here, so a subsystem someone else
    // initialised keeps running.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("no video device: ") + SDL_GetError();
            return false;
        }
        ownsVideo_ = true;
    }
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    // The desktop variant keeps the current display mode, so the requested width and height do not
    // decide the full-screen size.
    if (o.fullscreen && !o.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    // The window's own framebuffer stays single-sampled: the renderer antialiases in its own
    // target and blits the result here, and GL ES cannot blit into a multisampled target.
    SDL_GL_ResetAttributes();
    // These attributes must be set before the window and context are created; later changes would
    // not affect them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);  // the interface is drawn straight into it
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               o.width, o.height, flags);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!window_ || !context_) {
        // The message is taken before Close, whose SDL calls could replace the last error.
        error = std::string("no OpenGL ES 3.0 window: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // Epoxy reports ten times the version, so 30 means 3.0. The query needs a current context,
    // hence its place after SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < 30) {
        error = "the GL context is older than OpenGL ES 3.0";
        Close();
        return false;
    }
    // Vsync where the driver offers it; the runner's pacing covers the rest.
    SDL_GL_SetSwapInterval(o.offscreen ? 0 : 1);
    fullscreen_ = o.fullscreen && !o.offscreen;
    msaaSamples_ = o.msaaSamples;
    gCurrent = this;
    RefreshSize();
    // Needs pixelScale_ from RefreshSize above: 96 dpi at scale 2 is passed on as 192. If SDL
    // knows no density, Screen is left as it was.
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 &&
        ddpi > 0)
        Screen::SetDpi(ddpi * pixelScale_);
    Log::Info(Str("Window::Open ", pixelWidth_, "x", pixelHeight_, " ",
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    SDL_StartTextInput();
    return true;
}

// The context goes before its window, and video last. Clearing the handles and the flag makes a
// second call harmless.
void Window::Close() {
    if (gCurrent == this) gCurrent = nullptr;
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

void Window::RefreshSize() {
    if (!window_) return;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    if (pw <= 0 || ph <= 0) pw = w, ph = h;
    pixelWidth_ = pw;
    pixelHeight_ = ph;
    // Drawable pixels per window unit: 2560 pixels across a 1280-wide window give 2. A zero width
    // falls back to 1.
    pixelScale_ = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    Screen::SetSize(pw, ph);
}

// Empties the whole queue, even after a quit request, which only turns the result false; closing
// is left to the caller. Events handled here are forwarded too.
bool Window::PollEvents(const std::function<void(const SDL_Event&)>& forward) {
    bool keepOpen = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                keepOpen = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED)
                    RefreshSize();
                break;
            // Key repeats are skipped, or holding F11 would flip the mode over and over.
            case SDL_KEYDOWN:
                // F11 and Alt+Enter switch full screen, as players expect on the desktop.
                if (!e.key.repeat &&
                    (e.key.keysym.sym == SDLK_F11 ||
                     (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                    ToggleFullscreen();
                break;
            default:
                break;
        }
        if (forward) forward(e);
    }
    return keepOpen;
}

void Window::SwapBuffers() {
    if (window_) SDL_GL_SwapWindow(window_);
}

// fullscreen_ changes only when SDL succeeds, so a failed switch can be tried again. The size is
// refreshed at once, without waiting for the resize event.
void Window::SetFullscreen(bool fullscreen) {
    if (!window_ || fullscreen == fullscreen_) return;
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = fullscreen;
    else
        Log::Warning(std::string("Window::SetFullscreen failed: ") + SDL_GetError());
    RefreshSize();
}

}  // namespace engine
