// GLSL ES 3.00 sources: the same text runs on desktop GL ES, phones and WebGL 2.
#pragma once

namespace engine::shaders {

// The text opens with #version right after the raw string's bracket, because GLSL allows nothing
// but blanks or comments ahead of it; defines such as INSTANCED therefore go in after that line.
// Both variants share main through MODEL and NORMAL_MAT, and the instanced one takes its matrices
// as columns in locations 4 to 10. uTexST scales by xy, then offsets by zw: uv (0.5, 0.5) with (2,
// 2, 0.25, 0) becomes (1.25, 1). vShadow leaves here as a light clip-space position, and the
// fragment stage does the divide and the mapping to 0..1, so uShadowMat must not include that
// mapping.
inline constexpr const char* kSurfaceVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifdef INSTANCED
// Runs of one mesh in one material: each instance's matrices come with it.
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec3 aNormal0;
layout(location = 9) in vec3 aNormal1;
layout(location = 10) in vec3 aNormal2;
#define MODEL mat4(aModel0, aModel1, aModel2, aModel3)
#define NORMAL_MAT mat3(aNormal0, aNormal1, aNormal2)
#else
uniform mat4 uModel;
uniform mat3 uNormalMat;
#define MODEL uModel
#define NORMAL_MAT uNormalMat
#endif
uniform mat4 uViewProj;
uniform vec4 uTexST;
uniform mat4 uShadowMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadow;
void main() {
    vec4 w = MODEL * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = NORMAL_MAT * aNormal;
    vUv = aUv * uTexST.xy + uTexST.zw;
    vColor = aColor;
    vShadow = uShadowMat * w;
    gl_Position = uViewProj * w;
}
)";

// SHADOW_TAPS needs a value before compiling, as GLSL ES rejects an undefined name in #if.
// uToLight must be unit length, since it goes into dot products as it is. Points outside the
// shadow map count as lit, and the depth bias grows at grazing angles: a facing of 0.5 gives
// 0.00185. LightFalloff takes distance over range: 0.5 gives 0.9375 squared / 7.25, about 0.12.
// The local light arrays and loop hold 4, matching Light::kMaxLightsPerDraw, so they change
// together. Additive output fades to black in fog, because adding the fog colour would brighten
// what lies behind.
inline constexpr const char* kSurfaceFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;
uniform sampler2D uTex;
uniform vec4 uSolid;  // SOLID: the texture's one colour
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform int uLit;
uniform int uAdditive;
uniform int uShadowOn;
uniform int uFogOn;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCamPos;
uniform float uShadowStrength;
uniform float uSmoothness;
uniform vec3 uEmission;
// The point and spot lights that reach this draw most: position and 1 / range, colour times
// intensity, and for a spot the direction it shines and the cosines of its cone's outer and
// inner edge (outer below -1: a point light, no cone).
uniform int uLocalCount;
uniform vec4 uLocalPos[4];
uniform vec3 uLocalColor[4];
uniform vec4 uLocalSpot[4];
uniform float uLocalSpotInner[4];
out vec4 fragColor;

// Light::Falloff: inverse square softened near the light, windowed to end at range.
float LightFalloff(float x) {
    if (x >= 1.0) return 0.0;
    float x2 = x * x;
    float w = 1.0 - x2 * x2;
    return w * w / (1.0 + 25.0 * x2);
}

float ShadowAt(vec3 n) {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float facing = clamp(dot(n, uToLight), 0.0, 1.0);
    float bias = mix(0.0030, 0.0007, facing);
    float z = p.z - bias;
    // Each tap is a hardware-filtered 2 x 2 compare; the level chooses how many (SHADOW_TAPS,
    // defined when the program is made).
#if SHADOW_TAPS <= 1
    return texture(uShadowMap, vec3(p.xy, z));
#elif SHADOW_TAPS <= 4
    vec2 d = 0.9 / vec2(textureSize(uShadowMap, 0));
    return 0.25 * (texture(uShadowMap, vec3(p.xy + vec2(-d.x, -d.y), z)) +
                   texture(uShadowMap, vec3(p.xy + vec2(d.x, -d.y), z)) +
                   texture(uShadowMap, vec3(p.xy + vec2(-d.x, d.y), z)) +
                   texture(uShadowMap, vec3(p.xy + vec2(d.x, d.y), z)));
#else
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            sum += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * texel * 1.25, z));
    return sum / 9.0;
#endif
}

void main() {
#ifdef SPRITE
    // Blended, unlit and unfogged (the interface): nothing else to work out. Depth is not
    // written, so what the discard below would leave out blends to nothing anyway.
#ifdef SOLID
    vec4 sprite = uSolid * uColor * vColor;
#else
    vec4 sprite = texture(uTex, vUv) * uColor * vColor;
#endif
    fragColor = vec4(sprite.rgb + uEmission, sprite.a);
    return;
#endif
    vec4 base = texture(uTex, vUv) * uColor * vColor;
    if (base.a < 0.004) discard;
    vec3 c = base.rgb;
#ifndef UNLIT
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float ndl = max(dot(n, uToLight), 0.0);
        float lit = uShadowOn == 1 && ndl > 0.0 ? mix(1.0, ShadowAt(n), uShadowStrength) : 1.0;
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        vec3 toEye = normalize(uCamPos - vWorld);
        vec3 h = normalize(uToLight + toEye);
        float specular = pow(max(dot(n, h), 0.0), mix(6.0, 120.0, uSmoothness)) * uSmoothness * 0.5;
        // A little light wraps round the rim so that shaded sides are never flat.
        float edge = 1.0 - max(dot(n, toEye), 0.0);
        float rim = edge * edge * edge * 0.12;
        c = base.rgb * (ambient + uLightColor * ndl * lit) + uLightColor * specular * lit * step(0.0001, ndl)
            + ambient * rim;
        for (int i = 0; i < 4; ++i) {
            if (i >= uLocalCount) break;
            vec3 d = uLocalPos[i].xyz - vWorld;
            float dist = length(d);
            float falloff = LightFalloff(dist * uLocalPos[i].w);
            if (falloff <= 0.0) continue;
            vec3 l = d / max(dist, 1e-4);
            float cone = uLocalSpot[i].w < -1.0 ? 1.0
                                                 : smoothstep(uLocalSpot[i].w, uLocalSpotInner[i], dot(-l, uLocalSpot[i].xyz));
            float ndlLocal = max(dot(n, l), 0.0);
            float specLocal = pow(max(dot(n, normalize(l + toEye)), 0.0), mix(6.0, 120.0, uSmoothness)) * uSmoothness * 0.5;
            c += uLocalColor[i] * (falloff * cone) * (base.rgb * ndlLocal + specLocal * step(0.0001, ndlLocal));
        }
    }
#endif
    c += uEmission;
    float fogAmount = 1.0;
    if (uFogOn == 1) {
        float d = length(uCamPos - vWorld) * uFogDensity;
        fogAmount = exp(-d * d);
    }
    if (uAdditive == 1) {
        fragColor = vec4(c * base.a * fogAmount, 1.0);
    } else {
        fragColor = vec4(mix(uFogColor, c, fogAmount), base.a);
    }
}
)";

// Uses the same location 0 for positions as the surface shader, so a mesh's vertex layout serves
// both. There is no separate model matrix: uLightMvp has to hold the object's own transform as
// well and be set again for each object. It must agree with the surface shader's uShadowMat times
// the model matrix, or the depths compared in ShadowAt would belong to different points and
// shadows would shift or vanish.
inline constexpr const char* kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
uniform mat4 uLightMvp;
void main() { gl_Position = uLightMvp * vec4(aPos, 1.0); }
)";

// The body is empty because the rasteriser writes depth by itself and no colour is wanted. No
// texture is read either, so the transparent parts of a material still cast shadows as solid
// triangles.
inline constexpr const char* kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Makes one triangle that covers the screen from gl_VertexID alone, so it is drawn as three
// vertices with no attributes. Ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3); the parts beyond
// 1 are clipped, and there is no diagonal seam as with two triangles. The depth of 0.99999 sits
// just inside the far plane, so the sky passes a less-than test against depth cleared to 1 yet
// stays behind nearer geometry.
inline constexpr const char* kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.99999, 1.0);
}
)";

// Finds the view ray by unprojecting the pixel at the near and far planes and subtracting; each
// point must be divided by its own w first. Splitting on the sign of y keeps the base of pow from
// going negative, which GLSL leaves undefined. Exponents below 1 make the colour leave the horizon
// quickly: y = 0.1 is already about 28% of the way to uTop. uSunSize scales only the tightest of
// the three sun terms, so at 0 the disc goes but the wide glow remains. The noise stays within
// half an 8-bit step either way.
inline constexpr const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform float uSunSize;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec4 near = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    float y = dir.y;
    vec3 c = y > 0.0 ? mix(uHorizon, uTop, pow(y, 0.55)) : mix(uHorizon, uGround, pow(-y, 0.35));
    float s = max(dot(dir, uToSun), 0.0);
    c += uSunColor * (pow(s, 900.0) * 3.0 * uSunSize + pow(s, 40.0) * 0.18 + pow(s, 6.0) * 0.08);
    // A touch of noise hides the banding of 8-bit gradients.
    float n = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
    c += (n - 0.5) / 255.0;
    fragColor = vec4(c, 1.0);
}
)";

// The scene's picture into the frame, antialiased by blending along edges found from the luma
// of four diagonal half-texel samples (an edge-directed blur: nine taps a pixel, far cheaper
// than multisampling on a software rasteriser; scaled up too when the scene is smaller).
inline constexpr const char* kPostVertex = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Pixels with little contrast return early, unchanged: with hi at 0.8 the range must reach 0.1 to
// count as an edge. For an upright edge, dark (0) on the left and bright (1) on the right, dir is
// (0, -2) and reduce is 0.0625, giving (0, -32), clamped to 4 texels along the edge. The reduce
// term also prevents a division by zero when one axis has no gradient. The narrow blur a samples a
// sixth of dir to each side, and b adds taps at half of it. If b's luma leaves the lo to hi range,
// its outer taps have reached something beyond this edge, so a is used instead.
inline constexpr const char* kPostFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 fragColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 m = texture(uScene, vUv).rgb;
    float nw = Luma(texture(uScene, vUv + vec2(-0.5, 0.5) * uTexel).rgb);
    float ne = Luma(texture(uScene, vUv + vec2(0.5, 0.5) * uTexel).rgb);
    float sw = Luma(texture(uScene, vUv + vec2(-0.5, -0.5) * uTexel).rgb);
    float se = Luma(texture(uScene, vUv + vec2(0.5, -0.5) * uTexel).rgb);
    float lm = Luma(m);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.05, hi * 0.125)) {
        fragColor = vec4(m, 1.0);
        return;
    }
    // Across the gradient is along the edge: blur that way, a little and a little more.
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -4.0, 4.0) * uTexel;
    vec3 a = 0.5 * (texture(uScene, vUv - dir * (1.0 / 6.0)).rgb +
                    texture(uScene, vUv + dir * (1.0 / 6.0)).rgb);
    vec3 b = 0.5 * a + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb +
                               texture(uScene, vUv + dir * 0.5).rgb);
    float lb = Luma(b);
    fragColor = vec4(lb < lo || lb > hi ? a : b, 1.0);
}
)";

// The scene's picture scaled up into the frame, bilinear: one fetch a pixel. (A filtered
// framebuffer blit costs a software GL a shader of its own compiled at the first frame.)
inline constexpr const char* kScaleFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

}  // namespace engine::shaders
