#include "engine/render/renderer.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "engine/automation/automation.h"
#include "engine/physics/picking.h"
#include "engine/core/log.h"
#include "engine/gui/gui.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/gpu.h"
#include "engine/render/renderers.h"
#include "engine/render/shaders.h"
#include "engine/render/window.h"

namespace engine {

// ---- GPU resources ----

namespace gpu {
namespace {
bool gAvailable = false;
std::uint64_t gGeneration = 0;
}
bool Available() { return gAvailable; }
void SetAvailable(bool a) {
    if (a && !gAvailable) ++gGeneration;
    gAvailable = a;
}
std::uint64_t ContextGeneration() { return gGeneration; }

// Handles made in a context that has since gone are dropped, not deleted.
template <class T>
bool OwnedByCurrentContext(T& r) {
    if (r.gpuContext == gGeneration) return true;
    r.gpuContext = gGeneration;
    return false;
}

void ReleaseMesh(Mesh& m) {
    if (gAvailable && m.gpuContext == gGeneration) {
        if (m.gpuVao) glDeleteVertexArrays(1, &m.gpuVao);
        if (m.gpuVbo) glDeleteBuffers(1, &m.gpuVbo);
        if (m.gpuIbo) glDeleteBuffers(1, &m.gpuIbo);
    }
    m.gpuVao = m.gpuVbo = m.gpuIbo = 0;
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

GLuint Link(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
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

struct Vertex {
    float pos[3], normal[3], uv[2], color[4];
};

void Upload(Mesh& m) {
    if (!gpu::OwnedByCurrentContext(m)) {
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
    bool hasColors = m.colors.size() == m.vertices.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
        const Vector3& p = m.vertices[i];
        const Vector3 n = i < m.normals.size() ? m.normals[i] : vec::up;
        const Vector2 t = i < m.uv.size() ? m.uv[i] : Vector2(0);
        Color c = hasColors ? m.colors[i] : Color::White();
        data[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {t.x, t.y}, {c.r, c.g, c.b, c.a}};
    }
    GLenum usage = m.dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(m.gpuVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.gpuVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(Vertex)), data.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpuIbo);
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

// Anisotropic filtering is nearly free on GPUs but costs a software rasteriser many samples
// per pixel, so llvmpipe (CI, screenshots) goes without.
bool AnisotropyWorthIt() {
    static const bool worth = [] {
        const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        bool software = r && (std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe"));
        return !software && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    }();
    return worth;
}

GLuint Upload(Texture& t) {
    if (!gpu::OwnedByCurrentContext(t)) {
        t.gpuId = 0;
        t.gpuVersion = ~0ull;
    }
    if (t.gpuId && t.gpuVersion == t.version()) return t.gpuId;
    if (!t.gpuId) glGenTextures(1, &t.gpuId);
    glBindTexture(GL_TEXTURE_2D, t.gpuId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t.pixels().data());
    bool mips = t.filterMode == FilterMode::Trilinear;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    GLint minFilter = t.filterMode == FilterMode::Point ? GL_NEAREST
                      : mips                            ? GL_LINEAR_MIPMAP_LINEAR
                                                        : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    GLint wrap = t.wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (mips && AnisotropyWorthIt())
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8.0f);
    t.gpuVersion = t.version();
    return t.gpuId;
}

Vector3 ToVec(const Color& c, float k = 1) { return {c.r * k, c.g * k, c.b * k}; }

// Frustum planes (normals pointing inward) from a view-projection matrix.
struct Frustum {
    Vector4 planes[6];
    explicit Frustum(const Matrix4& m) {
        Matrix4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes) p /= glm::length(Vector3(p));
    }
    bool Visible(const Vector3& c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(Vector3(p), c) + p.w < -r) return false;
        return true;
    }
};

}  // namespace

// ---- The GL side ----

struct Renderer::Gl {
    struct SurfaceProgram {
        GLuint id = 0;
        GLint model, viewProj, normalMat, texST, shadowMat, tex, shadowMap, color, lit, additive,
            shadowOn, fogOn, toLight, lightColor, ambientSky, ambientGround, fogColor, fogDensity,
            camPos, shadowStrength, smoothness, emission;
    } surface;
    GLuint depthProgram = 0;
    GLint depthMvp = -1;
    GLuint skyProgram = 0;
    GLint skyInv, skyCam, skyTop, skyHorizon, skyGround, skySun, skySunColor, skySunSize;
    GLuint emptyVao = 0;

    int samples = 0;
    int width = 0, height = 0;
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    GLuint resolveFbo = 0, resolveColor = 0, resolveDepth = 0;
    bool frameDrawn = false;

    static constexpr int kShadowSize = 2048;
    GLuint shadowFbo = 0, shadowTex = 0;
    bool shadowValid = false;
    Matrix4 shadowMatrix{1};
    Vector3 toLight{0, 1, 0};
    Vector3 lightColor{1};
    float shadowStrength = 0;

    void Init(int requestedSamples) {
        surface.id = Link(shaders::kSurfaceVertex, shaders::kSurfaceFragment);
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
        glGenVertexArrays(1, &emptyVao);

        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        samples = std::min(requestedSamples, static_cast<int>(maxSamples));

        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void FreeTargets() {
        if (msFbo) glDeleteFramebuffers(1, &msFbo);
        if (msColor) glDeleteRenderbuffers(1, &msColor);
        if (msDepth) glDeleteRenderbuffers(1, &msDepth);
        if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
        if (resolveColor) glDeleteTextures(1, &resolveColor);
        if (resolveDepth) glDeleteRenderbuffers(1, &resolveDepth);
        msFbo = msColor = msDepth = resolveFbo = resolveColor = resolveDepth = 0;
    }

    void Shutdown() {
        FreeTargets();
        glDeleteProgram(surface.id);
        glDeleteProgram(depthProgram);
        glDeleteProgram(skyProgram);
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTex);
    }

    // The frame is drawn into our own targets, so a screenshot can read it at any time.
    void EnsureTargets(int w, int h) {
        if (w == width && h == height && resolveFbo) return;
        FreeTargets();
        width = w;
        height = h;
        glGenTextures(1, &resolveColor);
        glBindTexture(GL_TEXTURE_2D, resolveColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor, 0);
        if (samples > 0) {
            glGenRenderbuffers(1, &msColor);
            glBindRenderbuffer(GL_RENDERBUFFER, msColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            glGenRenderbuffers(1, &msDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
            glGenFramebuffers(1, &msFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      msDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Log::Warning("Renderer: no multisampled target; drawing without antialiasing");
                samples = 0;
                FreeTargets();
                EnsureTargets(w, h);
                return;
            }
        } else {
            glGenRenderbuffers(1, &resolveDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, resolveDepth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      resolveDepth);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    GLuint drawFbo() const { return samples > 0 ? msFbo : resolveFbo; }

    void Resolve() {
        if (samples > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        frameDrawn = true;
    }

    void Present(int windowWidth, int windowHeight) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Fits the sun's shadow map around what `camera` sees up to the shadow distance.
    void RenderShadows(const Camera& camera, const std::vector<DrawItem>& items, RenderStats& stats) {
        shadowValid = false;
        Light* sun = Light::Sun();
        if (!sun || sun->shadows == LightShadows::None || camera.orthographic) return;
        float reach = std::min(RenderSettings::shadowDistance, camera.farClipPlane);
        float radius = reach * 0.5f;
        Vector3 center = camera.transform().position() + camera.transform().forward() * radius;
        Vector3 dir = Normalized(sun->transform().forward());
        Vector3 up = std::fabs(dir.y) > 0.99f ? vec::forward : vec::up;
        Matrix4 view = glm::lookAtLH(Vector3(0), dir, up);
        // Snap the centre to whole shadow texels so that edges do not crawl as the camera turns.
        float texel = 2 * radius / kShadowSize;
        Vector3 lc = Vector3(view * Vector4(center, 1));
        lc.x = std::floor(lc.x / texel) * texel;
        lc.y = std::floor(lc.y / texel) * texel;
        Matrix4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                       lc.z - radius * 4, lc.z + radius * 2);
        Matrix4 lightViewProj = proj * view;
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, kShadowSize, kShadowSize);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depthProgram);
        Frustum frustum(lightViewProj);
        for (const DrawItem& it : items) {
            if (!it.castShadows || it.material->isBlended()) continue;
            if (it.radius > 0 && !frustum.Visible(it.center, it.radius)) continue;
            Upload(*it.mesh);
            Matrix4 mvp = lightViewProj * it.model;
            glUniformMatrix4fv(depthMvp, 1, GL_FALSE, &mvp[0][0]);
            glBindVertexArray(it.mesh->gpuVao);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(it.mesh->indices.size()), GL_UNSIGNED_INT, nullptr);
            ++stats.drawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        // Clip space to texture space happens in the shader (x0.5 + 0.5).
        shadowMatrix = lightViewProj;
        shadowValid = true;
        shadowStrength = sun->shadowStrength;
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
        glUseProgram(surface.id);
        glUniform3fv(surface.toLight, 1, &toLight[0]);
        glUniform3fv(surface.lightColor, 1, &lightColor[0]);
        Vector3 sky = ToVec(RenderSettings::ambientSkyColor, ai),
                ground = ToVec(RenderSettings::ambientGroundColor, ai);
        glUniform3fv(surface.ambientSky, 1, &sky[0]);
        glUniform3fv(surface.ambientGround, 1, &ground[0]);
        Vector3 fog = ToVec(RenderSettings::fogColor);
        glUniform3fv(surface.fogColor, 1, &fog[0]);
        glUniform1f(surface.fogDensity, RenderSettings::fogDensity);
        glUniform1i(surface.tex, 0);
        glUniform1i(surface.shadowMap, 1);
    }

    void DrawSky(const Camera& camera, const Matrix4& viewProj) {
        glUseProgram(skyProgram);
        Matrix4 inv = glm::inverse(viewProj);
        Vector3 cam = camera.transform().position();
        glUniformMatrix4fv(skyInv, 1, GL_FALSE, &inv[0][0]);
        glUniform3fv(skyCam, 1, &cam[0]);
        Vector3 top = ToVec(RenderSettings::skyTopColor), hor = ToVec(RenderSettings::skyHorizonColor),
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
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
    }

    void DrawItems(const std::vector<const DrawItem*>& items, const Matrix4& viewProj,
                   const Vector3& camPos, bool fogOn, bool lightsOn, RenderStats& stats) {
        glUseProgram(surface.id);
        glUniformMatrix4fv(surface.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniform3fv(surface.camPos, 1, &camPos[0]);
        glUniformMatrix4fv(surface.shadowMat, 1, GL_FALSE, &shadowMatrix[0][0]);
        glUniform1f(surface.shadowStrength, shadowStrength);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glActiveTexture(GL_TEXTURE0);
        const Material* lastMaterial = nullptr;
        const Texture* lastTexture = nullptr;
        Color lastTint(-1, -1, -1, -1);
        for (const DrawItem* it : items) {
            const Material& m = *it->material;
            if (&m != lastMaterial || !(it->tint == lastTint)) {
                bool lit = lightsOn && (m.shader == ShaderKind::Lit || m.shader == ShaderKind::Transparent);
                glUniform1i(surface.lit, lit ? 1 : 0);
                glUniform1i(surface.additive, m.shader == ShaderKind::Additive ? 1 : 0);
                glUniform1i(surface.fogOn, fogOn ? 1 : 0);
                Color c(m.color.r * it->tint.r, m.color.g * it->tint.g, m.color.b * it->tint.b,
                        m.color.a * it->tint.a);
                glUniform4f(surface.color, c.r, c.g, c.b, c.a);
                Vector4 st(m.mainTextureScale, m.mainTextureOffset);
                glUniform4fv(surface.texST, 1, &st[0]);
                glUniform1f(surface.smoothness, m.smoothness);
                Vector3 e = ToVec(m.emission);
                glUniform3fv(surface.emission, 1, &e[0]);
                if (m.isBlended()) {
                    glEnable(GL_BLEND);
                    if (m.shader == ShaderKind::Additive) glBlendFunc(GL_ONE, GL_ONE);
                    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                    glDepthMask(GL_FALSE);
                } else {
                    glDisable(GL_BLEND);
                    glDepthMask(GL_TRUE);
                }
                if (m.doubleSided || m.isBlended()) glDisable(GL_CULL_FACE);
                else glEnable(GL_CULL_FACE);
                lastMaterial = &m;
                lastTint = it->tint;
            }
            glUniform1i(surface.shadowOn, shadowValid && it->receiveShadows ? 1 : 0);
            const Texture* tex = it->texture ? it->texture : m.mainTexture.get();
            if (!tex) tex = Textures::White().get();
            if (tex != lastTexture) {
                glBindTexture(GL_TEXTURE_2D, Upload(const_cast<Texture&>(*tex)));
                lastTexture = tex;
            }
            Upload(*it->mesh);
            glUniformMatrix4fv(surface.model, 1, GL_FALSE, &it->model[0][0]);
            glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(it->model)));
            glUniformMatrix3fv(surface.normalMat, 1, GL_FALSE, &normalMat[0][0]);
            glBindVertexArray(it->mesh->gpuVao);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(it->mesh->indices.size()),
                           GL_UNSIGNED_INT, nullptr);
            ++stats.drawCalls;
            stats.triangles += static_cast<int>(it->mesh->indices.size() / 3);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
    }
};

// ---- Renderer ----

unsigned gpu::TextureHandle(Texture& t) { return gpu::Available() ? Upload(t) : 0u; }

Renderer* Renderer::Current() { return gCurrent; }

Renderer::Renderer(Window* window, int msaaSamples) : window_(window) {
    gCurrent = this;
    GUI::Init();
    if (window_ && window_->isOpen()) {
        gl_ = std::make_unique<Gl>();
        gl_->Init(msaaSamples);
        gpu::SetAvailable(true);
        GUI::InitGraphics();
    } else {
        Log::Info("Renderer: no window; running without a picture");
    }
}

Renderer::~Renderer() {
    if (world_) {
        world_->RemoveSystem(this);
        Automation::SetScreenshotHook({});
        Automation::SetScreenPointHook({});
        Physics::SetPickRaysProvider({});
    }
    if (gl_) {
        GUI::ShutdownGraphics();
        gl_->Shutdown();
        gpu::SetAvailable(false);
    }
    GUI::Shutdown();
    if (gCurrent == this) gCurrent = nullptr;
}

bool Renderer::hasGL() const { return gl_ != nullptr; }

void Renderer::PostLateUpdate() {
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (lastFrameStart_ >= 0) frameTime_ = static_cast<float>(now - lastFrameStart_);
    lastFrameStart_ = now;
    RenderFrame();
    if (gl_ && presentEnabled && window_) {
        gl_->Present(window_->pixelWidth(), window_->pixelHeight());
        window_->SwapBuffers();
    }
}

void Renderer::RenderFrame() {
    stats_ = {};
    std::vector<Camera*> cameras = Camera::allCameras();
    stats_.cameras = static_cast<int>(cameras.size());
    if (gl_ && World::HasCurrent()) {
        int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
        gl_->EnsureTargets(w, h);
        std::vector<RendererComponent*> renderers;
        for (RendererComponent* r : World::Current().FindObjectsOfType<RendererComponent>())
            if (r->isActiveAndEnabled()) renderers.push_back(r);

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

        glBindFramebuffer(GL_FRAMEBUFFER, gl_->drawFbo());
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFrontFace(GL_CW);  // left-handed: outward faces wind clockwise on screen
        glCullFace(GL_BACK);

        for (Camera* cam : cameras) {
            Rect pr = cam->pixelRect();
            if (pr.width < 1 || pr.height < 1) continue;
            items.clear();
            for (RendererComponent* r : renderers)
                if (cam->Renders(r->gameObject()->layer())) {
                    try {
                        r->Collect(*cam, items);
                    } catch (const std::exception& e) {
                        Log::Error(Str("Renderer: ", r->name(), " cannot be drawn: ", e.what()));
                    }
                }
            if (!shadowsDone && cam == shadowCamera) {
                gl_->RenderShadows(*cam, items, stats_);
                shadowsDone = true;
                gl_->SetLightUniforms();
            }
            glBindFramebuffer(GL_FRAMEBUFFER, gl_->drawFbo());
            GLint x = static_cast<GLint>(std::lround(pr.x)), y = static_cast<GLint>(std::lround(pr.y));
            GLsizei vw = static_cast<GLsizei>(std::lround(pr.width)), vh = static_cast<GLsizei>(std::lround(pr.height));
            glViewport(x, y, vw, vh);
            glEnable(GL_SCISSOR_TEST);
            glScissor(x, y, vw, vh);
            Matrix4 view = cam->worldToCameraMatrix();
            Matrix4 viewProj = cam->projectionMatrix() * view;
            switch (cam->clearFlags) {
                case CameraClearFlags::Sky:
                    glClear(GL_DEPTH_BUFFER_BIT);
                    gl_->DrawSky(*cam, viewProj);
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
            std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem* a, const DrawItem* b) {
                if (a->material->renderQueue != b->material->renderQueue)
                    return a->material->renderQueue < b->material->renderQueue;
                return a->material < b->material;
            });
            // Blended things far to near; sorting order breaks ties and can force an order.
            std::stable_sort(blended.begin(), blended.end(), [&](const DrawItem* a, const DrawItem* b) {
                if (a->material->renderQueue != b->material->renderQueue)
                    return a->material->renderQueue < b->material->renderQueue;
                float da = glm::dot(a->center - camPos, camFwd), db = glm::dot(b->center - camPos, camFwd);
                if (std::fabs(da - db) > 1e-4f) return da > db;
                return a->sortingOrder < b->sortingOrder;
            });
            bool fogOn = RenderSettings::fog && !cam->orthographic;
            gl_->DrawItems(opaque, viewProj, camPos, fogOn, true, stats_);
            gl_->DrawItems(blended, viewProj, camPos, fogOn, true, stats_);
        }
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);

        // Screen labels: pixels from the bottom-left, over every camera.
        std::vector<TextLabel*> labels;
        for (TextLabel* l : World::Current().FindObjectsOfType<TextLabel>())
            if (l->isActiveAndEnabled() && !l->text.empty()) labels.push_back(l);
        if (!labels.empty() && Font::Default()) {
            glViewport(0, 0, w, h);
            Matrix4 pixels = glm::orthoLH_NO(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h), -1.0f, 1.0f);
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
            for (auto& it : labelItems) ptrs.push_back(&it);
            Matrix4 none(0);
            std::swap(none, gl_->shadowMatrix);
            bool hadShadow = gl_->shadowValid;
            gl_->shadowValid = false;
            gl_->DrawItems(ptrs, pixels, Vector3(0), false, false, stats_);
            gl_->shadowValid = hadShadow;
            std::swap(none, gl_->shadowMatrix);
        }
    }

    // The immediate-mode GUI runs headless too, so scripted clicks reach its buttons.
    GUI::RunFrame(frameTime_ > 0 ? frameTime_ : 1.0f / 60.0f);
    if (gl_) {
        glBindFramebuffer(GL_FRAMEBUFFER, gl_->drawFbo());
        glViewport(0, 0, gl_->width, gl_->height);
        GUI::RenderDrawData();
        gl_->Resolve();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

bool Renderer::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height,
                          std::string& error) {
    if (!gl_) {
        error = "no picture to read: running without GL (--headless)";
        return false;
    }
    if (!gl_->frameDrawn) RenderFrame();
    width = gl_->width;
    height = gl_->height;
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the screen is opaque
    return true;
}

bool Renderer::SaveScreenshot(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h, error)) return false;
    stbi_flip_vertically_on_write(1);  // GL rows run bottom-up, PNG rows top-down
    int ok = stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
    stbi_flip_vertically_on_write(0);
    if (!ok) {
        error = "cannot write " + path;
        return false;
    }
    Log::Info("Renderer::SaveScreenshot " + path);
    return true;
}

}  // namespace engine
