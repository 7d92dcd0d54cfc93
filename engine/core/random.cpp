/*
 * Draws random numbers from one shared generator, seeded from the clock until Seed is called. The
 * ranges and shapes are all built on Next, so each call moves the common sequence on.
 */
#include "engine/core/random.h"

#include <chrono>

namespace engine::Random {
namespace {

// xoshiro128** with a splitmix64 seeding: small, fast and well distributed.
struct Generator {
    std::uint32_t s[4];
    Generator() {
        Seed(static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    void Seed(std::uint64_t seed) {
        for (auto& word : s) {
            seed += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
        }
    }
    // k must lie in 1..31, since a shift by 32 is undefined.
    static std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
    std::uint32_t Next() {
        std::uint32_t result = Rotl(s[1] * 5, 7) * 9;
        std::uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 11);
        return result;
    }
};

Generator& G() {
    static Generator g;
    return g;
}

}  // namespace

void Seed(std::uint64_t seed) {
    G().Seed(seed);
}

int Range(int min, int max) {
    if (max <= min) return min;
    // Widened before subtracting, because max - min can overflow an int. For Range(0, 6), a draw
    // of 2^31 gives (2^31 * 6) >> 32 = 3.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Multiply-shift keeps the bias negligible for the small spans games use.
    std::uint64_t r = (static_cast<std::uint64_t>(G().Next()) * span) >> 32;
    return static_cast<int>(min + static_cast<std::int64_t>(r));
}

float Value() {
    return static_cast<float>(G().Next() / 4294967295.0);
}

float Range(float min, float max) {
    return min + (max - min) * Value();
}

Vector2 InsideUnitCircle() {
    // Draws from the enclosing square until a point falls inside, which keeps the spread even; the
    // number of draws therefore varies.
    while (true) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector3 InsideUnitSphere() {
    while (true) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector3 OnUnitSphere() {
    while (true) {
        Vector3 p = InsideUnitSphere();
        float len = glm::length(p);
        // Very short vectors are drawn again, as dividing by a length near zero would magnify
        // rounding errors.
        if (len > 1e-3f) return p / len;
    }
}

}  // namespace engine::Random
