// The game's window: SDL2 with an OpenGL ES 3.0 context through libepoxy. The same context
// and shaders serve the desktop, phones and a later web build. It keeps engine::Screen current.
#pragma once

#include <functional>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace engine {

struct WindowOptions {
    std::string title = "Windshot";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // SDL's offscreen driver: EGL without a display server (CI, screenshots).
    bool offscreen = false;
    bool resizable = true;
    int msaaSamples = 4;  // the renderer's antialiasing; dropped when the driver refuses
};

class Window {
  public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and makes its GL context current. False (with `error`) when there is no
    // video device or no GL ES 3.0; the caller then falls back to running without a picture.
    bool Open(const WindowOptions& options, std::string& error);
    void Close();
    bool isOpen() const { return window_ != nullptr; }

    // Handles quit and resize itself and hands every event to `forward` (the input backend).
    // Returns false once the user asked to close the window.
    bool PollEvents(const std::function<void(const SDL_Event&)>& forward = {});
    void SwapBuffers();

    void SetFullscreen(bool fullscreen);
    bool isFullscreen() const { return fullscreen_; }
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }

    // Drawable size in pixels (larger than the window's size on high-DPI screens).
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // Pixels per window coordinate: mouse events come in window coordinates.
    float pixelScale() const { return pixelScale_; }
    int msaaSamples() const { return msaaSamples_; }
    SDL_Window* sdlWindow() const { return window_; }

    // The open window, or nullptr (headless).
    static Window* Current();

  private:
    void RefreshSize();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    bool ownsVideo_ = false;
    int msaaSamples_ = 0;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    float pixelScale_ = 1;
};

}  // namespace engine
