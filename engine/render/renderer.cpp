#include "engine/render/renderer.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>
#include <utility>

#include "engine/core/log.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/frustum.h"
#include "engine/render/gpu.h"
#include "engine/render/renderers.h"
#include "engine/render/shaders.h"
#include "engine/render/window.h"

namespace engine {

// ---- GPU resources ----

namespace gpu {
namespace {
bool gAvailable = false;
// Counts the contexts seen so far. Meshes and textures remember the number their handles were made
// under, so handles from an older context can be recognised.
std::uint64_t gGeneration = 0;
}  // namespace
bool Available() {
    return gAvailable;
}
// The generation moves only on a change from unavailable to available. Calling this twice with
// true counts once; true, false, true counts twice and makes every earlier handle stale.
void SetAvailable(bool a) {
    if (a && !gAvailable) ++gGeneration;
    gAvailable = a;
}
std::uint64_t ContextGeneration() {
    return gGeneration;
}

// Handles made in a context that has since gone are dropped, not deleted.
template <class T>
bool OwnedByCurrentContext(T& r) {
    // Has a side effect: on a mismatch the resource is stamped with the current generation at
    // once. A second call would return true, so the caller must clear the old handles right after
    // a false result.
    if (r.gpuContext == gGeneration) return true;
    r.gpuContext = gGeneration;
    return false;
}

// Callable at any time, even after the context is gone. GL delete calls are made only if the
// handles belong to the live context; with a newer one, the same numbers could belong to other
// objects.
void ReleaseMesh(Mesh& m) {
    if (gAvailable && m.gpuContext == gGeneration) {
        if (m.gpuVao) glDeleteVertexArrays(1, &m.gpuVao);
        if (m.gpuVbo) glDeleteBuffers(1, &m.gpuVbo);
        if (m.gpuIbo) glDeleteBuffers(1, &m.gpuIbo);
    }
    m.gpuVao = m.gpuVbo = m.gpuIbo = 0;
    // The largest 64-bit value marks that nothing is uploaded, so the next Upload sends the data
    // again.
    m.gpuVersion = ~0ull;
}

void ReleaseTexture(Texture& t) {
    if (gAvailable && t.gpuContext == gGeneration && t.gpuId) glDeleteTextures(1, &t.gpuId);
    t.gpuId = 0;
    t.gpuVersion = ~0ull;
}
}  // namespace gpu

namespace {

Renderer* gCurrent = nullptr;

// Milliseconds since the last call, after the GPU is done; nothing unless `on`.
struct PassClock {
    // When this is false, Lap does nothing at all, so an unmeasured frame does not pay for the
    // glFinish.
    bool on = false;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    void Lap(double& into) {
        if (!on) return;
        // GL calls just queue work. Without waiting here, the cost of one pass would show up in a
        // later lap.
        glFinish();
        auto now = std::chrono::steady_clock::now();
        // Adds to the total instead of replacing it, so a pass split over several cameras sums up.
        // The time restarts from `now`, which makes consecutive laps cover the frame without gaps.
        into += std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
    }
};

// A failed compile is logged, and the shader is returned all the same. The failure then shows up
// again as a link error, and the program does not draw.
GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("Renderer: shader does not compile: ") + log);
    }
    return s;
}

// The caller owns the returned program and gets a non-zero name even when linking fails, so a zero
// test does not detect the failure.
GLuint Link(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it. It lives until the program goes, so nothing else
    // has to remember `v` and `f`.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(std::string("Renderer: shaders do not link: ") + log);
    }
    return p;
}

// The layout of a vertex in the buffer: 12 floats, 48 bytes. The byte offsets 0, 12, 24 and 32
// given to glVertexAttribPointer follow from the order here, so the two must change together.
struct Vertex {
    float pos[3], normal[3], uv[2], color[4];
};

// Brings the GPU copy of a mesh up to date, and returns at once when version() has not moved since
// the last upload. Code that edits the arrays must therefore change the version, or the old shape
// stays on screen. It leaves no vertex array bound after an upload.
void Upload(Mesh& m) {
    if (!gpu::OwnedByCurrentContext(m)) {
        // These handles belong to a context that has gone. They are forgotten, not deleted, and
        // new ones are generated below.
        m.gpuVao = m.gpuVbo = m.gpuIbo = 0;
        m.gpuVersion = ~0ull;
    }
    if (m.gpuVao && m.gpuVersion == m.version()) return;
    if (!m.gpuVao) {
        glGenVertexArrays(1, &m.gpuVao);
        glGenBuffers(1, &m.gpuVbo);
        glGenBuffers(1, &m.gpuIbo);
    }
    std::vector<Vertex> data(m.vertices.size());
    // Colours count only if there is one for each vertex; otherwise the whole mesh is white.
    // Normals and uvs are filled in one by one instead: vertices past the end of those arrays get
    // an upward normal or a zero uv.
    bool hasColors = m.colors.size() == m.vertices.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
        const Vector3& p = m.vertices[i];
        const Vector3 n = i < m.normals.size() ? m.normals[i] : vec::up;
        const Vector2 t = i < m.uv.size() ? m.uv[i] : Vector2(0);
        Color c = hasColors ? m.colors[i] : Color::White();
        data[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {t.x, t.y}, {c.r, c.g, c.b, c.a}};
    }
    // A hint to the driver: stream for meshes expected to change often, static for the rest.
    // Either way the whole buffer is replaced.
    GLenum usage = m.dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(m.gpuVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.gpuVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(Vertex)),
                 data.data(), usage);
    // The vertex array records the index buffer bound while it is active. This bind has to come
    // after glBindVertexArray, and the buffer must not be unbound before the array is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpuIbo);
    // Indices are 4 bytes wide, matching the GL_UNSIGNED_INT in the draw calls.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * 4),
                 m.indices.data(), usage);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
    glBindVertexArray(0);
    m.gpuVersion = m.version();
}

// Whether the context is a software rasteriser (llvmpipe, softpipe, SwiftShader).
bool SoftwareGl() {
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r && (std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe") ||
                 std::strstr(r, "SwiftShader"));
}

// Anisotropic filtering is nearly free on GPUs but costs a software rasteriser many samples
// per pixel, so llvmpipe (CI, screenshots) goes without.
bool AnisotropyWorthIt() {
    static const bool worth =
        !SoftwareGl() && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    return worth;
}

// Uploads the smaller levels of a mipmapped texture made by halving on the CPU (each texel
// the mean of four): a software GL's own mipmap generation compiles blit shaders first,
// tens of milliseconds of the first frame.
void UploadHalvedLevels(int w, int h, const std::uint8_t* pixels) {
    std::vector<std::uint8_t> from(pixels, pixels + static_cast<std::size_t>(w) * h * 4), to;
    for (int level = 1; w > 1 || h > 1; ++level) {
        int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        to.resize(static_cast<std::size_t>(nw) * nh * 4);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x) {
                int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int px, int py) {
                        return static_cast<unsigned>(
                            from[(static_cast<std::size_t>(py) * w + px) * 4 + c]);
                    };
                    to[(static_cast<std::size_t>(y) * nw + x) * 4 + c] = static_cast<std::uint8_t>(
                        (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                }
            }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     to.data());
        from.swap(to);
        w = nw;
        h = nh;
    }
}

// Mipmapped textures blend two levels, or take the nearest one (the low quality level).
bool gTrilinear = true;

GLint MinFilter(const Texture& t) {
    if (t.filterMode == FilterMode::Point) return GL_NEAREST;
    if (t.filterMode != FilterMode::Trilinear) return GL_LINEAR;
    return gTrilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
}

GLuint Upload(Texture& t) {
    if (!gpu::OwnedByCurrentContext(t)) {
        t.gpuId = 0;
        t.gpuVersion = ~0ull;
    }
    if (t.gpuId && t.gpuVersion == t.version()) {
        if (GLint want = MinFilter(t); want != t.gpuMinFilter) {
            glBindTexture(GL_TEXTURE_2D, t.gpuId);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, want);
            t.gpuMinFilter = want;
        }
        return t.gpuId;
    }
    if (!t.gpuId) glGenTextures(1, &t.gpuId);
    glBindTexture(GL_TEXTURE_2D, t.gpuId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::vector<std::uint8_t>& pixels = std::as_const(t).pixels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    // Most textures differ within their first few pixels, so this stops at once for them.
    t.gpuUniform = pixels.size() >= 4;
    for (std::size_t i = 4; t.gpuUniform && i < pixels.size(); i += 4)
        t.gpuUniform = std::memcmp(&pixels[i], &pixels[0], 4) == 0;
    if (t.gpuUniform)
        t.gpuUniformColor =
            Color(pixels[0] / 255.0f, pixels[1] / 255.0f, pixels[2] / 255.0f, pixels[3] / 255.0f);
    bool mips = t.filterMode == FilterMode::Trilinear;
    static const bool halveOnCpu = SoftwareGl();
    if (mips && halveOnCpu)
        UploadHalvedLevels(t.width(), t.height(), pixels.data());
    else if (mips)
        glGenerateMipmap(GL_TEXTURE_2D);
    // A texture read from a file is on the GPU now; it reads the file again if asked.
    t.ReleasePixels();
    t.gpuMinFilter = MinFilter(t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.gpuMinFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    GLint wrap = t.wrapMode == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (mips && AnisotropyWorthIt())
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8.0f);
    t.gpuVersion = t.version();
    return t.gpuId;
}

// Drops alpha and scales the rest, so a white light with intensity 2 becomes (2, 2, 2). Values
// above 1 are kept.
Vector3 ToVec(const Color& c, float k = 1) {
    return {c.r * k, c.g * k, c.b * k};
}

}  // namespace

// Shrinks a size until both sides and the pixel count are within the limits, keeping its shape.
// With a side limit of 4096 and enough pixels allowed, 8192 x 2048 gives k = 0.5 and the result
// 4096 x 1024. Both inputs must be positive, as they are divided by.
TargetSize FitRenderTarget(int width, int height, int glMaxSide) {
    // A limit of zero or less means the context did not report one, and the engine's own limit
    // applies alone.
    int side = std::min(kMaxTargetSide, glMaxSide > 0 ? glMaxSide : kMaxTargetSide);
    double k = std::min(
        {1.0, static_cast<double>(side) / width, static_cast<double>(side) / height,
         std::sqrt(static_cast<double>(kMaxTargetPixels) / (static_cast<double>(width) * height))});
    if (k >= 1.0) return {width, height};
    // Rounded down (past float noise) so no limit is passed by a pixel.
    auto scaled = [&](int v) { return std::clamp(static_cast<int>(v * k + 1e-6), 1, side); };
    // The lower clamp matters for extreme shapes: a side that would round to 0 stays 1, since a
    // target needs at least one pixel each way.
    return {scaled(width), scaled(height)};
}

std::size_t SceneCameraCount(const std::vector<Camera*>& cameras) {
    // A 3D view in a corner (a preview on a menu) does not make the whole screen a scene.
    auto fullScreen = [](const Camera* c) {
        Rect r = c->rect.Intersect(Rect(0, 0, 1, 1));
        return r.width > 0.99f && r.height > 0.99f;
    };
    bool anyScene = false;
    std::size_t count = 0;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        if (cameras[i]->orthographic) continue;
        anyScene = anyScene || fullScreen(cameras[i]);
        count = i + 1;
    }
    return anyScene ? count : 0;
}

// ---- The GL side ----

struct Renderer::Gl {
    struct SurfaceProgram {
        GLuint id = 0;
        GLint model, viewProj, normalMat, texST, shadowMat, tex, shadowMap, color, lit, additive,
            shadowOn, fogOn, toLight, lightColor, ambientSky, ambientGround, fogColor, fogDensity,
            camPos, shadowStrength, smoothness, emission, localCount, localPos, localColor,
            localSpot, localSpotInner, solid;
        std::uint64_t pass = 0;  // the DrawItems call its per-pass uniforms were last set in
    };
    // The surface program, and the same taking each draw's matrices per instance; `surface`
    // points at the one in use. The unlit pair has no lighting compiled in: a software
    // rasteriser would shade every interface pixel through the sun, the shadow map and the
    // local lights and throw it away.
    SurfaceProgram plain, instanced, unlitPlain, unlitInstanced, sprite, solid;
    std::array<SurfaceProgram*, 6> surfacePrograms() {
        return {&plain, &instanced, &unlitPlain, &unlitInstanced, &sprite, &solid};
    }
    SurfaceProgram* surface = &plain;
    // Each DrawItems call's view: a program takes it when the call first uses it.
    std::uint64_t drawPass = 0;
    Matrix4 passViewProj{1};
    Vector3 passCamPos{0};
    GLuint instanceVbo = 0;
    std::vector<float> instanceData;
    GLuint depthProgram = 0;
    GLint depthMvp = -1;
    GLuint skyProgram = 0;
    GLint skyInv, skyCam, skyTop, skyHorizon, skyGround, skySun, skySunColor, skySunSize;
    GLuint emptyVao = 0;

    GLuint postProgram = 0;
    GLint postScene = -1, postTexel = -1;
    GLuint scaleProgram = 0;
    GLint scaleScene = -1;
    // The tap count `surface` was compiled with. LinkSurface compares it with the level's count to
    // see whether a new program is needed.
    int surfaceTaps = 0;

    // The quality level's choices (QualityParams), applied when the targets are next made.
    int maxSamples = 0;  // what the window offers
    // Written by ApplyQualityLevel between frames. The targets, surface program and shadow map
    // each compare it with what they were built for, so a level change takes effect while the next
    // frame is drawn.
    QualityParams params = ParamsFor(QualityLevel::High);

    int maxSide = kMaxTargetSide;  // the most the context can draw into, a side
    // The frame (`final*`, full resolution: what is shown and read back) and, when the 3D
    // scene is drawn smaller or antialiased afterwards, the scene's own target it is drawn
    // from. Multisampled scenes go through `ms*` and are resolved.
    int width = 0, height = 0;
    int sceneWidth = 0, sceneHeight = 0;
    int samples = 0;
    bool separateScene = false;
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    GLuint resolveFbo = 0, resolveColor = 0, resolveDepth = 0;
    bool targetsMade = false;
    // The frame's own target, for a frame not drawn straight into the window.
    // With depth: the screen's cameras are drawn into it at full size.
    void EnsureFrameTarget() {
        if (resolveFbo) return;
        resolveFbo = ColorTarget(width, height, resolveColor);
        resolveDepth = AttachDepth(width, height, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    bool frameDrawn = false;  // the frame target holds the last frame
    // This frame goes straight into the window (no copy to present): when it is shown, has the
    // frame's size and the scene has a single-sampled target of its own to be scaled or
    // antialiased from (a multisampled one resolves only into a buffer of its exact format,
    // which the window's need not be).
    bool direct = false;
    GLuint frameFbo() const { return direct ? 0 : resolveFbo; }
    // Whether the window's framebuffer has depth: screen cameras drawn straight into it need it.
    bool windowDepth = false;

    // The sun's shadow: casters that have stood still a while are drawn once into `still*`
    // (again only when that set, the sun or the fit changes); each frame the moving ones
    // (arrows, moving targets, the bow) go on top of a copy of it in `shadow*`. The surface
    // program samples `sampledShadow`: the still map itself while nothing moves.
    int shadowSize = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint stillFbo = 0, stillTex = 0;
    GLuint sampledShadow = 0;
    // What each map was last drawn with, so an unchanged frame need not draw it again.
    bool stillDrawn = false, shadowDrawn = false;
    std::uint64_t stillSignature = 0, shadowSignature = 0;
    bool shadowValid = false;
    // Off: every caster is drawn every time the map changes (tests compare the two).
    bool cacheStillCasters = true;
    // Runs of one mesh in one material drawn as instances (off: one draw each).
    bool instancing = true;
    // Frames a caster must keep its place, mesh and size to count as still.
    static constexpr std::uint64_t kStillFrames = 20;
    struct CasterKey {
        const void* owner;
        const Mesh* mesh;
        bool operator==(const CasterKey&) const = default;
    };
    struct CasterKeyHash {
        std::size_t operator()(const CasterKey& k) const {
            return std::hash<const void*>()(k.owner) * 31u ^ std::hash<const void*>()(k.mesh);
        }
    };
    struct CasterMotion {
        Matrix4 model{1};
        std::uint64_t version = 0, lastMoved = 0, lastSeen = 0;
    };
    std::unordered_map<CasterKey, CasterMotion, CasterKeyHash> motion;
    std::uint64_t shadowFrame = kStillFrames;
    Matrix4 shadowMatrix{1};
    Vector3 toLight{0, 1, 0};
    Vector3 lightColor{1};
    float shadowStrength = 0;

    // Point and spot lights of this frame, and which of them the surface program was last
    // given (indices into `locals`; -1 entries: nothing uploaded yet).
    struct LocalLight {
        // `strength` is the largest colour channel, kept for ranking lights. The cosines bound a
        // spot's cone and are -2 for point lights.
        Vector3 position, direction, color;
        float range, cosOuter, cosInner, strength;
    };
    std::vector<LocalLight> locals;
    std::array<int, Light::kMaxLightsPerDraw> uploaded{};
    int uploadedCount = -1;

    // The surface program for the level's shadow filter. The tap count is compiled in: a
    // software rasteriser runs both sides of a branch on a uniform, so it would pay for all.
    void LinkSurface() {
        if (plain.id && surfaceTaps == params.shadowTaps) return;
        for (SurfaceProgram* p : surfacePrograms())
            if (p->id) glDeleteProgram(p->id);
        surfaceTaps = params.shadowTaps;
        std::string fragment = shaders::kSurfaceFragment;
        fragment.insert(fragment.find('\n') + 1, Str("#define SHADOW_TAPS ", surfaceTaps, "\n"));
        std::string unlit = fragment;
        unlit.insert(unlit.find('\n') + 1, "#define UNLIT 1\n");
        std::string vertex = shaders::kSurfaceVertex;
        LinkSurfaceProgram(plain, vertex, fragment);
        LinkSurfaceProgram(unlitPlain, vertex, unlit);
        std::string spriteFragment = unlit;
        spriteFragment.insert(spriteFragment.find('\n') + 1, "#define SPRITE 1\n");
        LinkSurfaceProgram(sprite, vertex, spriteFragment);
        spriteFragment.insert(spriteFragment.find('\n') + 1, "#define SOLID 1\n");
        LinkSurfaceProgram(solid, vertex, spriteFragment);
        vertex.insert(vertex.find('\n') + 1, "#define INSTANCED 1\n");
        LinkSurfaceProgram(instanced, vertex, fragment);
        LinkSurfaceProgram(unlitInstanced, vertex, unlit);
        surface = &plain;
        uploadedCount = -1;
    }

    static void LinkSurfaceProgram(SurfaceProgram& surface, const std::string& vertex,
                                   const std::string& fragment) {
        surface = {};
        surface.id = Link(vertex.c_str(), fragment.c_str());
        auto u = [&](const char* n) { return glGetUniformLocation(surface.id, n); };
        surface.model = u("uModel");
        surface.viewProj = u("uViewProj");
        surface.normalMat = u("uNormalMat");
        surface.texST = u("uTexST");
        surface.shadowMat = u("uShadowMat");
        surface.tex = u("uTex");
        surface.shadowMap = u("uShadowMap");
        surface.color = u("uColor");
        surface.lit = u("uLit");
        surface.additive = u("uAdditive");
        surface.shadowOn = u("uShadowOn");
        surface.fogOn = u("uFogOn");
        surface.toLight = u("uToLight");
        surface.lightColor = u("uLightColor");
        surface.ambientSky = u("uAmbientSky");
        surface.ambientGround = u("uAmbientGround");
        surface.fogColor = u("uFogColor");
        surface.fogDensity = u("uFogDensity");
        surface.camPos = u("uCamPos");
        surface.shadowStrength = u("uShadowStrength");
        surface.smoothness = u("uSmoothness");
        surface.emission = u("uEmission");
        surface.localCount = u("uLocalCount");
        surface.localPos = u("uLocalPos");
        surface.localColor = u("uLocalColor");
        surface.localSpot = u("uLocalSpot");
        surface.localSpotInner = u("uLocalSpotInner");
        surface.solid = u("uSolid");
    }

    // The surface programs are linked at the first frame, for the level then chosen: linking
    // them here for `high` as well cost a two-core start about 8 ms.
    void Init(int requestedSamples) {
        depthProgram = Link(shaders::kDepthVertex, shaders::kDepthFragment);
        depthMvp = glGetUniformLocation(depthProgram, "uLightMvp");
        skyProgram = Link(shaders::kSkyVertex, shaders::kSkyFragment);
        auto s = [&](const char* n) { return glGetUniformLocation(skyProgram, n); };
        skyInv = s("uInvViewProj");
        skyCam = s("uCamPos");
        skyTop = s("uTop");
        skyHorizon = s("uHorizon");
        skyGround = s("uGround");
        skySun = s("uToSun");
        skySunColor = s("uSunColor");
        skySunSize = s("uSunSize");
        postProgram = Link(shaders::kPostVertex, shaders::kPostFragment);
        postScene = glGetUniformLocation(postProgram, "uScene");
        postTexel = glGetUniformLocation(postProgram, "uTexel");
        scaleProgram = Link(shaders::kPostVertex, shaders::kScaleFragment);
        scaleScene = glGetUniformLocation(scaleProgram, "uScene");
        glGenVertexArrays(1, &emptyVao);
        glGenBuffers(1, &instanceVbo);

        GLint contextSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &contextSamples);
        GLint depthBits = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        windowDepth = depthBits > 0;
        maxSamples = std::min(requestedSamples, static_cast<int>(contextSamples));
        GLint maxTexture = 0, maxRenderbuffer = 0, maxViewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
        maxSide = kMaxTargetSide;
        for (GLint limit : {maxTexture, maxRenderbuffer, maxViewport[0], maxViewport[1]})
            if (limit > 0) maxSide = std::min(maxSide, static_cast<int>(limit));

        EnsureShadowMap();
    }

    // The sun's maps at the level's size, made again when the level changes it. 16-bit depth
    // is plenty for the depth bias used and half the memory and bandwidth of 24.
    void EnsureShadowMap() {
        if (shadowTex && shadowSize == params.shadowSize) return;
        FreeShadowMaps();
        shadowSize = params.shadowSize;
        shadowFbo = DepthTarget(shadowSize, shadowTex);
        stillFbo = DepthTarget(shadowSize, stillTex);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void FreeShadowMaps() {
        for (GLuint* fbo : {&shadowFbo, &stillFbo})
            if (*fbo) glDeleteFramebuffers(1, fbo);
        for (GLuint* tex : {&shadowTex, &stillTex})
            if (*tex) glDeleteTextures(1, tex);
        shadowFbo = stillFbo = shadowTex = stillTex = sampledShadow = 0;
        shadowDrawn = stillDrawn = false;
    }

    // A framebuffer with only a comparing depth texture of size x size, left bound.
    static GLuint DepthTarget(int size, GLuint& tex) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        return fbo;
    }

    void FreeTargets() {
        if (msFbo) glDeleteFramebuffers(1, &msFbo);
        if (msColor) glDeleteRenderbuffers(1, &msColor);
        if (msDepth) glDeleteRenderbuffers(1, &msDepth);
        if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
        if (resolveColor) glDeleteTextures(1, &resolveColor);
        if (resolveDepth) glDeleteRenderbuffers(1, &resolveDepth);
        if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
        if (sceneColor) glDeleteTextures(1, &sceneColor);
        if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
        msFbo = msColor = msDepth = resolveFbo = resolveColor = resolveDepth = 0;
        targetsMade = false;
        sceneFbo = sceneColor = sceneDepth = 0;
    }

    void Shutdown() {
        FreeTargets();
        for (SurfaceProgram* p : surfacePrograms())
            glDeleteProgram(p->id);
        glDeleteBuffers(1, &instanceVbo);
        glDeleteProgram(depthProgram);
        glDeleteProgram(skyProgram);
        glDeleteProgram(postProgram);
        glDeleteProgram(scaleProgram);
        glDeleteVertexArrays(1, &emptyVao);
        FreeShadowMaps();
    }

    // The frame is drawn into our own targets, so a screenshot can read it at any time.
    void EnsureTargets(int w, int h) {
        int wantSamples = std::min(params.msaaSamples, maxSamples);
        bool wantPost = params.postAA && wantSamples == 0;
        SceneSize scene = SceneSizeFor(params, w, h);
        int sw = scene.width, sh = scene.height;
        bool separate = wantPost || sw != w || sh != h;
        if (w == width && h == height && targetsMade && sw == sceneWidth && sh == sceneHeight &&
            wantSamples == samples && separate == separateScene)
            return;
        FreeTargets();
        targetsMade = true;
        width = w;
        height = h;
        sceneWidth = sw;
        sceneHeight = sh;
        samples = wantSamples;
        separateScene = separate;
        // The frame's own target: made when first needed if the scene has a target of its
        // own (frames shown straight in the window never touch it). Drawn into directly (no
        // scene target, no multisampling): it needs depth.
        if (!separate) {
            resolveFbo = ColorTarget(w, h, resolveColor);
            if (samples == 0) resolveDepth = AttachDepth(w, h, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        if (separate) {
            sceneFbo = ColorTarget(sw, sh, sceneColor);
            if (samples == 0) sceneDepth = AttachDepth(sw, sh, 0);
        }
        if (samples > 0) {
            glGenFramebuffers(1, &msFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
            glGenRenderbuffers(1, &msColor);
            glBindRenderbuffer(GL_RENDERBUFFER, msColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, sw, sh);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      msColor);
            msDepth = AttachDepth(sw, sh, samples);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Log::Warning("Renderer: no multisampled target; drawing without antialiasing");
                maxSamples = 0;
                FreeTargets();
                EnsureTargets(w, h);
                return;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // A framebuffer with an RGBA8 texture of w x h, left bound.
    static GLuint ColorTarget(int w, int h, GLuint& color) {
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        return fbo;
    }

    // A depth-stencil renderbuffer attached to the bound framebuffer.
    static GLuint AttachDepth(int w, int h, int samples) {
        // The sample count must equal that of the colour attachment, or the framebuffer is
        // incomplete.
        GLuint depth = 0;
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depth);
        return depth;
    }

    // Where the 3D scene is drawn, and how much smaller than the frame it is.
    GLuint sceneDrawFbo() const {
        // The multisampled target wins if there is one, then the separate scene target, and last
        // the frame itself.
        return samples > 0 ? msFbo : separateScene ? sceneFbo : resolveFbo;
    }
    float sceneScale() const {
        // Taken from the width alone; the height uses the same factor up to rounding. DrawFrame
        // multiplies camera rectangles by it.
        return static_cast<float>(sceneWidth) / static_cast<float>(std::max(1, width));
    }

    // The scene into the frame: resolved, then scaled up and antialiased by the post pass
    // when it has its own target. Labels and the GUI are drawn into the frame afterwards, at
    // full resolution.
    void FinishScene(RenderStats& stats) {
        if (samples > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, separateScene ? sceneFbo : frameFbo());
            glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, sceneWidth, sceneHeight,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        if (separateScene) {
            // Antialiased by the post pass, or only scaled up.
            bool post = params.postAA && samples == 0;
            glBindFramebuffer(GL_FRAMEBUFFER, frameFbo());
            glViewport(0, 0, width, height);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            glUseProgram(post ? postProgram : scaleProgram);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, sceneColor);
            glUniform1i(post ? postScene : scaleScene, 0);
            if (post)
                glUniform2f(postTexel, 1.0f / static_cast<float>(sceneWidth),
                            1.0f / static_cast<float>(sceneHeight));
            glBindVertexArray(emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindVertexArray(0);
            ++stats.drawCalls;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo());
    }

    // Issues no GL calls. A direct frame exists only in the window, so the frame target is marked
    // stale and ReadPixels knows it must draw again.
    void Resolve() { frameDrawn = !direct; }

    void Present(int windowWidth, int windowHeight) {
        // Copies the frame into the window, stretching it if the sizes differ. Used only for
        // frames that were not drawn directly.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Fits the sun's shadow map around what `camera` sees up to the shadow distance.
    void RenderShadows(const Camera& camera, const std::vector<DrawItem>& items,
                       RenderStats& stats) {
        shadowValid = false;
        Light* sun = Light::Sun();
        if (!sun || sun->shadows == LightShadows::None || camera.orthographic) return;
        float reach = std::min(RenderSettings::shadowDistance, camera.farClipPlane);
        float radius = reach * 0.5f;
        Vector3 center = camera.transform().position() + camera.transform().forward() * radius;
        Vector3 dir = Normalized(sun->transform().forward());
        Vector3 up = std::fabs(dir.y) > 0.99f ? vec::forward : vec::up;
        Matrix4 view = glm::lookAtLH(Vector3(0), dir, up);
        // The centre snaps to a coarse grid (a sixteenth of the map) so that the fit, and with
        // it the still casters' map, holds while the camera turns a little; the map grows by
        // one step so that it still covers the whole reach. The step is a whole number of
        // texels, so edges do not crawl either.
        EnsureShadowMap();
        float step = 2 * radius / 16;
        float half = radius + step;
        float texel = 2 * half / static_cast<float>(shadowSize);
        step = std::max(texel, std::round(step / texel) * texel);
        Vector3 lc = Vector3(view * Vector4(center, 1));
        lc.x = std::floor(lc.x / step) * step;
        lc.y = std::floor(lc.y / step) * step;
        lc.z = std::floor(lc.z / step) * step;
        Matrix4 proj = glm::orthoLH_NO(lc.x - half, lc.x + half, lc.y - half, lc.y + half,
                                       lc.z - half * 4, lc.z + half * 2 + step);
        Matrix4 lightViewProj = proj * view;
        Frustum frustum(lightViewProj);
        std::vector<const DrawItem*> still, moving;
        ++shadowFrame;
        for (const DrawItem& it : items) {
            if (!it.castShadows || it.material->isBlended()) continue;
            if (it.radius > 0 && !frustum.Visible(it.center, it.radius)) continue;
            (IsStill(it) ? still : moving).push_back(&it);
        }
        std::erase_if(motion, [&](const auto& m) { return m.second.lastSeen != shadowFrame; });
        shadowMatrix = lightViewProj;
        shadowStrength = sun->shadowStrength;
        // Nothing in a map moved, the sun and the fit are the same: it still holds (the sun
        // and the scenery stand still while the player aims).
        std::uint64_t stillSig = ShadowSignature(lightViewProj, still);
        bool stillChanged = !stillDrawn || stillSig != stillSignature;
        if (stillChanged) {
            DrawCasters(stillFbo, still, lightViewProj, stats);
            stillSignature = stillSig;
            stillDrawn = true;
        }
        sampledShadow = stillTex;
        if (!moving.empty()) {
            std::uint64_t sig = ShadowSignature(lightViewProj, moving) ^ stillSig;
            if (stillChanged || !shadowDrawn || sig != shadowSignature) {
                // The still map copied (a depth blit is a plain copy) and the moving on top.
                glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
                glDisable(GL_SCISSOR_TEST);
                glBlitFramebuffer(0, 0, shadowSize, shadowSize, 0, 0, shadowSize, shadowSize,
                                  GL_DEPTH_BUFFER_BIT, GL_NEAREST);
                DrawCasters(shadowFbo, moving, lightViewProj, stats, false);
                shadowSignature = sig;
                shadowDrawn = true;
            }
            sampledShadow = shadowTex;
        }
        // Clip space to texture space happens in the shader (x0.5 + 0.5).
        shadowValid = true;
    }

    // Whether a caster has kept its place and mesh for kStillFrames shadow passes (always
    // false with the cache off or for a draw that comes from no renderer). One seen for the
    // first time counts as still: mostly scenery that has just been loaded, and a thing that
    // moves leaves the still map at its next step.
    bool IsStill(const DrawItem& it) {
        if (!it.owner) return false;
        auto [at, added] = motion.try_emplace({it.owner, it.mesh});
        CasterMotion& m = at->second;
        std::uint64_t version = it.mesh->version();
        if (added) {
            m.model = it.model;
            m.version = version;
        } else if (m.version != version || m.model != it.model) {
            m.model = it.model;
            m.version = version;
            m.lastMoved = shadowFrame;
        }
        m.lastSeen = shadowFrame;
        return cacheStillCasters && shadowFrame - m.lastMoved >= kStillFrames;
    }

    // The run of an item's mesh indices it draws (all of them, or its range), kept in bounds.
    struct IndexRun {
        std::uint32_t first, count;
    };
    static IndexRun IndicesOf(const DrawItem& it) {
        const auto total = static_cast<std::uint32_t>(it.mesh->indices.size());
        std::uint32_t first = std::min(it.firstIndex, total);
        return {first, it.indexCount ? std::min(it.indexCount, total - first) : total - first};
    }

    // Draws an item's triangles (all of its mesh, or its range); returns how many indices.
    static int DrawRange(const DrawItem& it) {
        const auto [first, count] = IndicesOf(it);
        glBindVertexArray(it.mesh->gpuVao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * 4));
        return static_cast<int>(count);
    }

    // Draws casters' depth into a shadow map, cleared first unless `clear` is off.
    void DrawCasters(GLuint fbo, const std::vector<const DrawItem*>& casters,
                     const Matrix4& lightViewProj, RenderStats& stats, bool clear = true) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, shadowSize, shadowSize);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        if (clear) glClear(GL_DEPTH_BUFFER_BIT);
        if (casters.empty()) return;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depthProgram);
        for (const DrawItem* caster : casters) {
            const DrawItem& it = *caster;
            Upload(*it.mesh);
            Matrix4 mvp = lightViewProj * it.model;
            glUniformMatrix4fv(depthMvp, 1, GL_FALSE, &mvp[0][0]);
            DrawRange(it);
            ++stats.drawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // What the shadow map shows: the light's matrix and every caster's mesh (and its
    // version) and place, hashed (FNV-1a).
    static std::uint64_t ShadowSignature(const Matrix4& lightViewProj,
                                         const std::vector<const DrawItem*>& casters) {
        // A 64-bit hash stands in for a copy of the list. The order of casters counts too, so the
        // same set in another order just causes a redraw.
        std::uint64_t h = 1469598103934665603ull;
        auto mix = [&h](const void* data, std::size_t size) {
            const auto* b = static_cast<const unsigned char*>(data);
            for (std::size_t i = 0; i < size; ++i)
                h = (h ^ b[i]) * 1099511628211ull;
        };
        mix(&lightViewProj[0][0], sizeof(Matrix4));
        for (const DrawItem* it : casters) {
            const Mesh* mesh = it->mesh;
            std::uint64_t version = mesh->version();
            // Hashes the pointer itself, not what it points to. The version covers changes to the
            // contents, and the model matrix covers movement.
            mix(&mesh, sizeof mesh);
            mix(&version, sizeof version);
            mix(&it->model[0][0], sizeof(Matrix4));
        }
        return h;
    }

    void SetLightUniforms() {
        Light* sun = Light::Sun();
        if (sun) {
            toLight = -Normalized(sun->transform().forward());
            lightColor = ToVec(sun->color, sun->intensity);
        } else {
            toLight = Normalized(Vector3(0.3f, 1, -0.2f));
            lightColor = Vector3(0);
        }
        float ai = RenderSettings::ambientIntensity;
        Vector3 sky = ToVec(RenderSettings::ambientSkyColor, ai),
                ground = ToVec(RenderSettings::ambientGroundColor, ai);
        Vector3 fog = ToVec(RenderSettings::fogColor);
        for (SurfaceProgram* p : surfacePrograms()) {
            glUseProgram(p->id);
            glUniform3fv(p->toLight, 1, &toLight[0]);
            glUniform3fv(p->lightColor, 1, &lightColor[0]);
            glUniform3fv(p->ambientSky, 1, &sky[0]);
            glUniform3fv(p->ambientGround, 1, &ground[0]);
            glUniform3fv(p->fogColor, 1, &fog[0]);
            glUniform1f(p->fogDensity, RenderSettings::fogDensity);
            glUniform1i(p->tex, 0);
            glUniform1i(p->shadowMap, 1);
        }
        // Instanced runs are only made where no point or spot light reaches.
        glUseProgram(instanced.id);
        glUniform1i(instanced.localCount, 0);
        surface = &plain;
        CollectLocalLights();
    }

    void CollectLocalLights() {
        locals.clear();
        // `uploaded` holds indices into the list just cleared. The same index may now mean another
        // light, so the next item has to send its lights again.
        uploadedCount = -1;
        if (!World::HasCurrent()) return;
        for (Light* l : World::Current().FindObjectsOfType<Light>()) {
            if (!l->isActiveAndEnabled() || l->type == LightType::Directional) continue;
            Vector3 color = ToVec(l->color, l->intensity);
            float strength = std::max({color.x, color.y, color.z});
            // Written as negated comparisons so that a NaN range or strength is dropped too. A
            // positive range also keeps the later 1 / range finite.
            if (!(l->range > 0) || !(strength > 0)) continue;
            LocalLight s;
            s.position = l->transform().position();
            s.direction = Normalized(l->transform().forward());
            s.color = color;
            s.range = l->range;
            s.strength = strength;
            // No cosine is below -1, so -2 passes any cone test and marks a light that shines all
            // around.
            s.cosOuter = s.cosInner = -2;  // no cone
            if (l->type == LightType::Spot) {
                // `spotAngle` is the full angle. For 60 degrees the half is 30, so cosOuter is
                // about 0.87, and the inner cone at 22.5 degrees gives about 0.92. The clamp keeps
                // the half angle between 0.5 and 89.5 degrees.
                float half = glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f);
                s.cosOuter = std::cos(half);
                s.cosInner = std::cos(half * 0.75f);  // the outer quarter of the cone fades
            }
            locals.push_back(s);
        }
    }

    // How much `l` reaches `it`: its strength at the near side of the bounding sphere, 0 for a
    // spot pointing away.
    static float Reach(const LocalLight& l, const DrawItem& it) {
        Vector3 toItem = it.center - l.position;
        float dist = glm::length(toItem);
        float s = Light::Falloff(std::max(0.0f, dist - it.radius), l.range) * l.strength;
        if (s <= 0) return 0;
        if (l.cosOuter > -1 && dist > it.radius) {
            float angle = std::acos(std::clamp(glm::dot(toItem / dist, l.direction), -1.0f, 1.0f));
            if (angle - std::asin(it.radius / dist) > std::acos(l.cosOuter)) return 0;
        }
        return s;
    }
    // Whether no point or spot light reaches `it`, so it may go in an instanced run.
    bool OutOfLocalLights(const DrawItem& it) const {
        for (const LocalLight& l : locals)
            if (Reach(l, it) > 0) return false;
        return true;
    }

    // Gives the surface program the point and spot lights that reach `it` most.
    void SetLocalLights(const DrawItem& it) {
        std::array<int, Light::kMaxLightsPerDraw> pick{};
        std::array<float, Light::kMaxLightsPerDraw> score{};
        int n = 0;
        for (int i = 0; i < static_cast<int>(locals.size()); ++i) {
            const LocalLight& l = locals[static_cast<std::size_t>(i)];
            float s = Reach(l, it);
            if (s <= 0) continue;
            // Keep the best few, strongest first; equal ones in scene order.
            int at = n;
            while (at > 0 && score[static_cast<std::size_t>(at - 1)] < s)
                --at;
            if (at >= Light::kMaxLightsPerDraw) continue;
            for (int j = std::min(n, Light::kMaxLightsPerDraw - 1); j > at; --j) {
                pick[static_cast<std::size_t>(j)] = pick[static_cast<std::size_t>(j - 1)];
                score[static_cast<std::size_t>(j)] = score[static_cast<std::size_t>(j - 1)];
            }
            pick[static_cast<std::size_t>(at)] = i;
            score[static_cast<std::size_t>(at)] = s;
            n = std::min(n + 1, Light::kMaxLightsPerDraw);
        }
        if (n == uploadedCount && std::equal(pick.begin(), pick.begin() + n, uploaded.begin()))
            return;
        std::array<Vector4, Light::kMaxLightsPerDraw> pos{}, spot{};
        std::array<Vector3, Light::kMaxLightsPerDraw> color{};
        std::array<float, Light::kMaxLightsPerDraw> inner{};
        for (int j = 0; j < n; ++j) {
            const LocalLight& l =
                locals[static_cast<std::size_t>(pick[static_cast<std::size_t>(j)])];
            auto k = static_cast<std::size_t>(j);
            pos[k] = Vector4(l.position, 1 / l.range);
            color[k] = l.color;
            spot[k] = Vector4(l.direction, l.cosOuter);
            inner[k] = l.cosInner;
        }
        glUniform1i(plain.localCount, n);
        if (n > 0) {
            glUniform4fv(plain.localPos, n, &pos[0][0]);
            glUniform3fv(plain.localColor, n, &color[0][0]);
            glUniform4fv(plain.localSpot, n, &spot[0][0]);
            glUniform1fv(plain.localSpotInner, n, inner.data());
        }
        uploaded = pick;
        uploadedCount = n;
    }

    // Draws one triangle over the camera's viewport. It runs after the opaque items, so the depth
    // test keeps it off the pixels they cover.
    void DrawSky(const Camera& camera, const Matrix4& viewProj) {
        glUseProgram(skyProgram);
        // Lets the shader turn a screen position back into a world point, and so into a viewing
        // direction.
        Matrix4 inv = glm::inverse(viewProj);
        Vector3 cam = camera.transform().position();
        glUniformMatrix4fv(skyInv, 1, GL_FALSE, &inv[0][0]);
        glUniform3fv(skyCam, 1, &cam[0]);
        Vector3 top = ToVec(RenderSettings::skyTopColor),
                hor = ToVec(RenderSettings::skyHorizonColor),
                gnd = ToVec(RenderSettings::skyGroundColor);
        glUniform3fv(skyTop, 1, &top[0]);
        glUniform3fv(skyHorizon, 1, &hor[0]);
        glUniform3fv(skyGround, 1, &gnd[0]);
        Light* sun = Light::Sun();
        Vector3 toSun = sun ? -Normalized(sun->transform().forward()) : Vector3(0, 1, 0);
        Vector3 sunColor = sun ? ToVec(sun->color, sun->intensity) : Vector3(0);
        glUniform3fv(skySun, 1, &toSun[0]);
        glUniform3fv(skySunColor, 1, &sunColor[0]);
        glUniform1f(skySunSize, RenderSettings::sunSize);
        glEnable(GL_DEPTH_TEST);  // at the far plane, behind whatever is drawn
        // The sky has the same depth as a cleared buffer, so a strict less-than would reject it
        // everywhere.
        glDepthFunc(GL_LEQUAL);
        // The sky must not write depth. The mask is switched back on at the end, since a later
        // depth clear would otherwise have no effect.
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
    }

    // Whether two draws can go as instances of one: the same mesh run, material, texture,
    // tint, shadow receiving and winding (and, checked apart, opaque and out of every point
    // and spot light's reach: each draw would choose its own).
    bool SameInstanceRun(const DrawItem& a, const DrawItem& b) const {
        return a.mesh == b.mesh && a.material == b.material && a.texture == b.texture &&
               a.tint == b.tint && a.receiveShadows == b.receiveShadows &&
               a.firstIndex == b.firstIndex && a.indexCount == b.indexCount &&
               (glm::determinant(glm::mat3(a.model)) < 0) ==
                   (glm::determinant(glm::mat3(b.model)) < 0);
    }

    void DrawItems(const std::vector<const DrawItem*>& items, const Matrix4& viewProj,
                   const Vector3& camPos, bool fogOn, bool lightsOn, RenderStats& stats) {
        ++drawPass;
        passViewProj = viewProj;
        passCamPos = camPos;
        surface = nullptr;  // the first draw picks its program
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, sampledShadow ? sampledShadow : shadowTex);
        glActiveTexture(GL_TEXTURE0);
        const Material* lastMaterial = nullptr;
        const Texture* lastTexture = nullptr;
        Color lastTint(-1, -1, -1, -1);
        bool lastMirrored = false;
        glFrontFace(GL_CW);
        for (std::size_t i = 0; i < items.size();) {
            const DrawItem* it = items[i];
            const Material& m = *it->material;
            std::size_t run = 1;
            if (instancing && !m.isBlended() && OutOfLocalLights(*it))
                while (i + run < items.size() && SameInstanceRun(*it, *items[i + run]) &&
                       OutOfLocalLights(*items[i + run]))
                    ++run;
            const bool lit =
                lightsOn && (m.shader == ShaderKind::Lit || m.shader == ShaderKind::Transparent);
            const Texture* tex = it->texture ? it->texture : m.mainTexture.get();
            if (!tex) tex = Textures::White().get();
            const GLuint texId = Upload(const_cast<Texture&>(*tex));
            const bool flat = !lit && !fogOn && m.isBlended() && m.shader != ShaderKind::Additive;
            SurfaceProgram* want = lit    ? (run > 1 ? &instanced : &plain)
                                   : flat ? (tex->gpuUniform ? &solid : &sprite)
                                          : (run > 1 ? &unlitInstanced : &unlitPlain);
            if (want != surface) {
                // The other program holds its own material state.
                surface = want;
                glUseProgram(surface->id);
                if (surface->pass != drawPass) {
                    surface->pass = drawPass;
                    glUniformMatrix4fv(surface->viewProj, 1, GL_FALSE, &passViewProj[0][0]);
                    glUniform3fv(surface->camPos, 1, &passCamPos[0]);
                    glUniformMatrix4fv(surface->shadowMat, 1, GL_FALSE, &shadowMatrix[0][0]);
                    glUniform1f(surface->shadowStrength, shadowStrength);
                }
                lastMaterial = nullptr;
            }
            if (&m != lastMaterial || !(it->tint == lastTint)) {
                glUniform1i(surface->lit, lit ? 1 : 0);
                glUniform1i(surface->additive, m.shader == ShaderKind::Additive ? 1 : 0);
                glUniform1i(surface->fogOn, fogOn ? 1 : 0);
                Color c(m.color.r * it->tint.r, m.color.g * it->tint.g, m.color.b * it->tint.b,
                        m.color.a * it->tint.a);
                glUniform4f(surface->color, c.r, c.g, c.b, c.a);
                Vector4 st(m.mainTextureScale, m.mainTextureOffset);
                glUniform4fv(surface->texST, 1, &st[0]);
                glUniform1f(surface->smoothness, m.smoothness);
                Vector3 e = ToVec(m.emission);
                glUniform3fv(surface->emission, 1, &e[0]);
                if (m.isBlended()) {
                    glEnable(GL_BLEND);
                    if (m.shader == ShaderKind::Additive)
                        glBlendFunc(GL_ONE, GL_ONE);
                    else
                        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                            GL_ONE_MINUS_SRC_ALPHA);
                    glDepthMask(GL_FALSE);
                } else {
                    glDisable(GL_BLEND);
                    glDepthMask(GL_TRUE);
                }
                if (m.doubleSided || m.isBlended())
                    glDisable(GL_CULL_FACE);
                else
                    glEnable(GL_CULL_FACE);
                lastMaterial = &m;
                lastTint = it->tint;
            }
            glUniform1i(surface->shadowOn, shadowValid && it->receiveShadows ? 1 : 0);
            if (surface == &plain) SetLocalLights(*it);
            if (tex != lastTexture) {
                glBindTexture(GL_TEXTURE_2D, texId);
                lastTexture = tex;
            }
            if (surface == &solid) {
                const Color& u = tex->gpuUniformColor;
                glUniform4f(solid.solid, u.r, u.g, u.b, u.a);
            }
            Upload(*it->mesh);
            // A mirrored object (an odd number of negative scales) winds the other way.
            const bool mirrored = glm::determinant(glm::mat3(it->model)) < 0;
            if (mirrored != lastMirrored) {
                glFrontFace(mirrored ? GL_CCW : GL_CW);
                lastMirrored = mirrored;
            }
            if (run > 1) {
                stats.triangles += DrawInstances(items, i, run) / 3;
            } else {
                glUniformMatrix4fv(surface->model, 1, GL_FALSE, &it->model[0][0]);
                glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(it->model)));
                glUniformMatrix3fv(surface->normalMat, 1, GL_FALSE, &normalMat[0][0]);
                stats.triangles += DrawRange(*it) / 3;
            }
            ++stats.drawCalls;
            i += run;
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glFrontFace(GL_CW);
        glBindVertexArray(0);
        surface = &plain;
    }

    // Draws items[first .. first + count) (one mesh run) as instances; returns the indices
    // drawn in all. Each instance's model and normal matrices go in a buffer of their own,
    // read by attributes 4 to 10 of the mesh's vertex array while this draw lasts.
    int DrawInstances(const std::vector<const DrawItem*>& items, std::size_t first,
                      std::size_t count) {
        constexpr int kFloats = 16 + 9;
        instanceData.resize(count * kFloats);
        for (std::size_t k = 0; k < count; ++k) {
            const Matrix4& model = items[first + k]->model;
            glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
            float* out = &instanceData[k * kFloats];
            std::memcpy(out, &model[0][0], 16 * sizeof(float));
            std::memcpy(out + 16, &normalMat[0][0], 9 * sizeof(float));
        }
        const DrawItem& it = *items[first];
        const auto [start, n] = IndicesOf(it);
        glBindVertexArray(it.mesh->gpuVao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)),
                     instanceData.data(), GL_STREAM_DRAW);
        const GLsizei stride = kFloats * sizeof(float);
        for (GLuint a = 0; a < 7; ++a) {
            GLuint location = 4 + a;
            GLint size = a < 4 ? 4 : 3;
            std::size_t offset = a < 4 ? a * 16 : 64 + (a - 4) * 12;
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offset));
            glVertexAttribDivisor(location, 1);
        }
        glDrawElementsInstanced(
            GL_TRIANGLES, static_cast<GLsizei>(n), GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(start) * 4),
            static_cast<GLsizei>(count));
        for (GLuint location = 4; location < 11; ++location) {
            glVertexAttribDivisor(location, 0);
            glDisableVertexAttribArray(location);
        }
        return static_cast<int>(n * count);
    }
};

// ---- Renderer ----

unsigned gpu::TextureHandle(Texture& t) {
    // Gives other code, such as the GUI, a GL name for a texture. It is 0 without a context, and
    // the upload happens here if needed.
    return gpu::Available() ? Upload(t) : 0u;
}

Renderer* Renderer::Current() {
    return gCurrent;
}

// A missing or closed window leaves `gl_` null, and the methods below test that before using GL.
// The renderer created last becomes the current one.
Renderer::Renderer(Window* window, int msaaSamples) : window_(window) {
    gCurrent = this;
    if (window_ && window_->isOpen()) {
        gl_ = std::make_unique<Gl>();
        gl_->Init(msaaSamples);
        // Starts a new generation, so meshes and textures kept from an earlier renderer are
        // uploaded again instead of using dead handles.
        gpu::SetAvailable(true);
    } else {
        Log::Info("Renderer: no window; running without a picture");
    }
    // Runs after `gl_` is set, because it reads the renderer's name and writes the parameters into
    // it.
    SetQuality(CurrentQualitySetting());
}

// Can be called at any time. It restarts the governor, so its recorded frames and waiting time are
// dropped. Only under Auto does PostLateUpdate move the level afterwards.
void Renderer::SetQuality(QualitySetting setting) {
    qualitySetting_ = setting;
    QualityLevel level = QualityLevel::High;
    switch (setting) {
        case QualitySetting::Low:
            level = QualityLevel::Low;
            break;
        case QualitySetting::Medium:
            level = QualityLevel::Medium;
            break;
        case QualitySetting::High:
            break;
        case QualitySetting::Auto:
            // Without GL nothing is drawn and there is no renderer name to judge by, so Auto just
            // stays at High.
            if (gl_) {
                const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
                int cores = UsableCores();
                level = StartLevel(name ? name : "", cores);
                Log::Info(Str("Renderer: quality auto, starting ", QualityLevelName(level), " (",
                              name ? name : "unknown GL", ", ", cores, " cores)"));
            }
            break;
    }
    governor_.Reset(level);
    ApplyQualityLevel();
}

void Renderer::ApplyQualityLevel() {
    // Changes numbers only. The next DrawFrame rebuilds what no longer fits, which keeps this
    // callable in the middle of PostLateUpdate, between drawing and presenting.
    if (gl_) gl_->params = ParamsFor(governor_.level());
}

Renderer::~Renderer() {
    // The overlay goes first, while `gl_` still exists, so that it can free its own GL objects.
    SetOverlay(nullptr);
    if (gl_) {
        gl_->Shutdown();
        // From here on, meshes and textures that outlive the renderer clear their handles without
        // calling GL.
        gpu::SetAvailable(false);
    }
    // A newer renderer may have taken over already, and its entry must stay.
    if (gCurrent == this) gCurrent = nullptr;
}

// The pointer is borrowed: nothing here deletes it, so the overlay must outlive its use or be
// replaced by null first. The old one is shut down before the new one starts, and setting the same
// one again does nothing.
void Renderer::SetOverlay(RenderOverlay* overlay) {
    if (overlay == overlay_) return;
    if (overlay_ && gl_) overlay_->ShutdownGraphics();
    overlay_ = overlay;
    if (overlay_ && gl_) overlay_->InitGraphics();
}

bool Renderer::hasGL() const {
    return gl_ != nullptr;
}

// One frame from start to end: draw, measure, adjust the level, then show. The cost is taken
// before presenting, so waiting for the display in SwapBuffers does not count against the quality
// level.
void Renderer::PostLateUpdate() {
    double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // A negative start marks the first frame, which has no predecessor to measure from.
    if (lastFrameStart_ >= 0) frameTime_ = static_cast<float>(now - lastFrameStart_);
    lastFrameStart_ = now;
    const bool shown = gl_ && presentEnabled && window_;
    DrawFrame(shown, true);
    const bool automatic = gl_ && qualitySetting_ == QualitySetting::Auto;
    // Wait for the GPU (the rasteriser's threads on a software GL) so the cost is real.
    if (automatic) glFinish();
    renderCost_ = static_cast<float>(
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() -
        now);
    // A level change applies to the next frame; this one is already drawn and is still shown
    // below. AddFrame is called only under Auto, so a pinned level stays put.
    if (automatic && governor_.AddFrame(renderCost_)) {
        ApplyQualityLevel();
        Log::Info(Str("Renderer: quality ", QualityLevelName(governor_.level()), " (",
                      renderCost_ * 1000, " ms a frame)"));
    }
    if (shown) {
        PassClock clock{measurePasses};
        // A direct frame is in the window's back buffer already, and copying the frame target over
        // it would show an old picture.
        if (!gl_->direct) gl_->Present(window_->pixelWidth(), window_->pixelHeight());
        window_->SwapBuffers();
        clock.Lap(stats_.presentMs);
    }
}

// Draws a frame without showing it. It goes to the frame target, so ReadPixels can read it without
// drawing again.
void Renderer::RenderFrame() {
    DrawFrame(false, true);
}

void Renderer::DrawFrame(bool toWindow, bool runOverlay) {
    stats_ = {};
    PassClock clock{measurePasses && gl_};
    std::vector<Camera*> cameras = Camera::allCameras();
    stats_.cameras = static_cast<int>(cameras.size());
    if (gl_ && World::HasCurrent()) {
        int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
        if (TargetSize fit = FitRenderTarget(w, h, gl_->maxSide);
            fit.width != w || fit.height != h) {
            // The screen itself shrinks, so cameras, the GUI and screenshots all agree.
            Log::Warning(Str("Renderer: a ", w, "x", h,
                             " screen is more than this GL context draws ", "(", gl_->maxSide,
                             " a side, ", kMaxTargetPixels, " pixels); drawing ", fit.width, "x",
                             fit.height));
            float k = static_cast<float>(fit.width) / static_cast<float>(w);
            Rect safe = Screen::safeArea();
            Screen::OverrideSize(fit.width, fit.height);
            Screen::OverrideSafeArea({safe.x * k, safe.y * k, safe.width * k, safe.height * k});
            w = fit.width;
            h = fit.height;
        }
        gl_->EnsureTargets(w, h);
        // The 3D scene goes into its own target (smaller, or antialiased afterwards); the
        // cameras after it that draw the screen's interface go straight into the frame at full
        // size, so sprites and text stay sharp at every level.
        const std::size_t sceneCount =
            gl_->separateScene ? SceneCameraCount(cameras) : cameras.size();
        gl_->direct = toWindow && window_ && window_->pixelWidth() == w &&
                      window_->pixelHeight() == h && gl_->separateScene &&
                      (gl_->windowDepth || sceneCount == cameras.size());
        if (!gl_->direct) gl_->EnsureFrameTarget();
        std::vector<RendererComponent*> renderers;
        for (RendererComponent* r : World::Current().FindObjectsOfType<RendererComponent>())
            if (r->isActiveAndEnabled()) renderers.push_back(r);

        gl_->LinkSurface();
        gl_->cacheStillCasters = cacheStillShadows;
        gl_->instancing = drawInstanced;
        gTrilinear = gl_->params.trilinear;
        gl_->SetLightUniforms();
        Camera* shadowCamera = Camera::main();
        if (!shadowCamera || shadowCamera->orthographic)
            for (Camera* c : cameras)
                if (!c->orthographic) {
                    shadowCamera = c;
                    break;
                }
        gl_->shadowValid = false;
        std::vector<DrawItem> items;
        bool shadowsDone = false;

        auto drawCameras = [&](std::size_t from, std::size_t to, GLuint fbo, float scale) {
            for (std::size_t ci = from; ci < to; ++ci) {
                Camera* cam = cameras[ci];
                Rect pr = cam->pixelRect();
                if (pr.width < 1 || pr.height < 1) continue;
                items.clear();
                for (RendererComponent* r : renderers)
                    if (cam->Renders(r->gameObject()->layer())) {
                        try {
                            r->Collect(*cam, items);
                        } catch (const std::exception& e) {
                            Log::Error(
                                Str("Renderer: ", r->name(), " cannot be drawn: ", e.what()));
                        }
                    }
                if (!shadowsDone && cam == shadowCamera) {
                    clock.Lap(stats_.sceneMs);
                    int before = stats_.drawCalls;
                    gl_->RenderShadows(*cam, items, stats_);
                    stats_.shadowDraws = stats_.drawCalls - before;
                    clock.Lap(stats_.shadowMs);
                    shadowsDone = true;
                    gl_->SetLightUniforms();
                }
                glBindFramebuffer(GL_FRAMEBUFFER, fbo);
                GLint x = static_cast<GLint>(std::lround(pr.x * scale)),
                      y = static_cast<GLint>(std::lround(pr.y * scale));
                GLsizei vw = std::max(1, static_cast<GLsizei>(std::lround(pr.width * scale))),
                        vh = std::max(1, static_cast<GLsizei>(std::lround(pr.height * scale)));
                glViewport(x, y, vw, vh);
                glEnable(GL_SCISSOR_TEST);
                glScissor(x, y, vw, vh);
                Matrix4 view = cam->worldToCameraMatrix();
                Matrix4 viewProj = cam->projectionMatrix() * view;
                switch (cam->clearFlags) {
                    case CameraClearFlags::Sky:
                        glClear(GL_DEPTH_BUFFER_BIT);  // the sky is drawn behind the opaque things
                        break;
                    case CameraClearFlags::SolidColor: {
                        const Color& b = cam->backgroundColor;
                        glClearColor(b.r, b.g, b.b, b.a);
                        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                        break;
                    }
                    case CameraClearFlags::Depth:
                        glClear(GL_DEPTH_BUFFER_BIT);
                        break;
                    case CameraClearFlags::Nothing:
                        break;
                }
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_LEQUAL);
                Frustum frustum(viewProj);
                Vector3 camPos = cam->transform().position();
                Vector3 camFwd = cam->transform().forward();
                std::vector<const DrawItem*> opaque, blended;
                for (const DrawItem& it : items) {
                    if (it.radius > 0 && !frustum.Visible(it.center, it.radius)) {
                        ++stats_.culled;
                        continue;
                    }
                    (it.material->isBlended() ? blended : opaque).push_back(&it);
                }
                // Opaque things by queue, then material, texture and mesh, so that runs share
                // their state and their vertex arrays.
                auto textureOf = [](const DrawItem* it) {
                    return it->texture ? it->texture : it->material->mainTexture.get();
                };
                std::stable_sort(opaque.begin(), opaque.end(),
                                 [&](const DrawItem* a, const DrawItem* b) {
                                     if (a->material->renderQueue != b->material->renderQueue)
                                         return a->material->renderQueue < b->material->renderQueue;
                                     if (a->material != b->material)
                                         return a->material < b->material;
                                     if (textureOf(a) != textureOf(b))
                                         return std::less<>()(textureOf(a), textureOf(b));
                                     return std::less<>()(a->mesh, b->mesh);
                                 });
                // Blended things far to near; sorting order breaks ties and can force an order.
                std::stable_sort(blended.begin(), blended.end(),
                                 [&](const DrawItem* a, const DrawItem* b) {
                                     if (a->material->renderQueue != b->material->renderQueue)
                                         return a->material->renderQueue < b->material->renderQueue;
                                     float da = glm::dot(a->center - camPos, camFwd),
                                           db = glm::dot(b->center - camPos, camFwd);
                                     if (std::fabs(da - db) > 1e-4f) return da > db;
                                     return a->sortingOrder < b->sortingOrder;
                                 });
                bool fogOn = RenderSettings::fog && !cam->orthographic;
                gl_->DrawItems(opaque, viewProj, camPos, fogOn, true, stats_);
                // Only where nothing opaque was drawn: the ground covers half the screen, and a
                // software rasteriser pays for every sky pixel it would have shaded under it.
                if (cam->clearFlags == CameraClearFlags::Sky) {
                    gl_->DrawSky(*cam, viewProj);
                    glEnable(GL_DEPTH_TEST);
                }
                gl_->DrawItems(blended, viewProj, camPos, fogOn, true, stats_);
            }
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_DEPTH_TEST);
        };
        auto clearTarget = [&](GLuint fbo, int tw, int th, GLbitfield what) {
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glViewport(0, 0, tw, th);
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 1);
            glDepthMask(GL_TRUE);
            glClear(what);
        };
        glFrontFace(GL_CW);  // left-handed: outward faces wind clockwise on screen
        glCullFace(GL_BACK);
        if (sceneCount > 0) {
            clearTarget(gl_->sceneDrawFbo(), gl_->sceneWidth, gl_->sceneHeight,
                        GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            drawCameras(0, sceneCount, gl_->sceneDrawFbo(), gl_->sceneScale());
            clock.Lap(stats_.sceneMs);
            gl_->FinishScene(stats_);
            clock.Lap(stats_.postMs);
        }
        if (sceneCount < cameras.size() || cameras.empty()) {
            clearTarget(
                gl_->frameFbo(), w, h,
                sceneCount > 0 ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            drawCameras(sceneCount, cameras.size(), gl_->frameFbo(), 1.0f);
            clock.Lap(stats_.sceneMs);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, gl_->frameFbo());
        glViewport(0, 0, w, h);

        // Screen labels: pixels from the bottom-left, over every camera.
        std::vector<TextLabel*> labels;
        if (!TextLabel::allHidden)
            for (TextLabel* l : World::Current().FindObjectsOfType<TextLabel>())
                if (l->isActiveAndEnabled() && !l->text.empty()) labels.push_back(l);
        if (!labels.empty() && Font::Default()) {
            glViewport(0, 0, w, h);
            Matrix4 pixels = glm::orthoLH_NO(0.0f, static_cast<float>(w), 0.0f,
                                             static_cast<float>(h), -1.0f, 1.0f);
            static std::shared_ptr<Material> labelMaterial = [] {
                auto m = Material::Make(ShaderKind::Sprite);
                m->smoothness = 0;
                return m;
            }();
            std::vector<std::shared_ptr<Mesh>> keep;
            std::vector<DrawItem> labelItems;
            for (TextLabel* l : labels) {
                Rect r;
                auto mesh = l->BuildMesh(r);
                if (!mesh || mesh->indices.empty()) continue;
                keep.push_back(mesh);
                DrawItem it;
                it.mesh = mesh.get();
                it.material = labelMaterial.get();
                Font* face = l->resolvedFont();
                if (!face) continue;
                it.texture = face->atlas().get();
                if (l->shadow) {
                    DrawItem s = it;
                    s.tint = Color(0, 0, 0, l->color.a * 0.6f);
                    float off = std::max(1.0f, std::round(l->fontSize / 18.0f));
                    s.model = glm::translate(Matrix4(1), Vector3(off, -off, 0));
                    labelItems.push_back(s);
                }
                it.tint = l->color;
                labelItems.push_back(it);
            }
            std::vector<const DrawItem*> ptrs;
            for (auto& it : labelItems)
                ptrs.push_back(&it);
            Matrix4 none(0);
            std::swap(none, gl_->shadowMatrix);
            bool hadShadow = gl_->shadowValid;
            gl_->shadowValid = false;
            gl_->DrawItems(ptrs, pixels, Vector3(0), false, false, stats_);
            gl_->shadowValid = hadShadow;
            std::swap(none, gl_->shadowMatrix);
        }
    }

    // The overlay (the GUI) runs headless too, so scripted clicks reach its buttons.
    if (overlay_ && (runOverlay || !overlayRan_)) {
        overlay_->RunFrame(frameTime_ > 0 ? frameTime_ : 1.0f / 60.0f);
        overlayRan_ = true;
    }
    if (gl_) {
        glBindFramebuffer(GL_FRAMEBUFFER, gl_->frameFbo());
        glViewport(0, 0, gl_->width, gl_->height);
        if (overlay_) overlay_->Draw();
        clock.Lap(stats_.screenMs);
        gl_->Resolve();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

// Returns tightly packed RGBA, 4 bytes a pixel, with the bottom row first as GL delivers it.
// `width` and `height` are the frame's size, which can differ from the window's.
bool Renderer::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height,
                          std::string& error) {
    if (!gl_) {
        error = "no picture to read: running without GL (--headless)";
        return false;
    }
    // A frame shown straight in the window is drawn again into the target (the same frame:
    // the GUI's logic does not run twice).
    if (!gl_->frameDrawn) DrawFrame(false, false);
    width = gl_->width;
    height = gl_->height;
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->resolveFbo);
    // Rows are to be written without padding, matching the size reserved above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;  // the screen is opaque
    return true;
}

bool Renderer::SaveScreenshot(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h, error)) return false;
    stbi_flip_vertically_on_write(1);  // GL rows run bottom-up, image rows top-down
    // A .jpg name gives a JPEG at quality 80: small enough for pictures in the docs.
    int ok = path.ends_with(".jpg") || path.ends_with(".jpeg")
                 ? stbi_write_jpg(path.c_str(), w, h, 4, rgba.data(), 80)
                 : stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
    stbi_flip_vertically_on_write(0);
    if (!ok) {
        error = "cannot write " + path;
        return false;
    }
    Log::Info("Renderer::SaveScreenshot " + path);
    return true;
}

}  // namespace engine
