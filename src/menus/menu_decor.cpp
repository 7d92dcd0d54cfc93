/*
 * Animates the menu scenes, mostly by setting transforms each frame from elapsed time. ProgressBar
 * is the exception: it changes only when SetValue is called, and its Start applies the value
 * written in the scene.
 */
#include "menus/menu_decor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/render/renderers.h"

namespace windshot {

using namespace engine;

float ProgressBar::Fraction() const {
    float range = maxValue - minValue;
    // An empty or reversed range reads as 0 and avoids dividing by zero.
    if (range <= 0) return 0;
    return std::clamp((value - minValue) / range, 0.0f, 1.0f);
}

void ProgressBar::SetValue(float v) {
    value = v;
    float f = Fraction();
    if (GameObject* bar = fill.get()) {
        // Scaled about its own centre, so it is moved to keep its left end in place.
        Vector3 scale = bar->transform().localScale();
        scale.x = std::max(f, 0.0001f);
        bar->transform().SetLocalScale(scale);
        Vector3 p = bar->transform().localPosition();
        // With fullLength 4 and f 0.25 the centre sits at -1.5, so the fill spans -2 to -1.
        p.x = -fullLength * 0.5f + fullLength * f * 0.5f;
        bar->transform().SetLocalPosition(p);
    }
    if (TextMesh* text = label.get())
        text->text = labelPrefix + std::to_string(int(std::lround(f * 100))) + "%";
}

void ProgressBar::Start() {
    SetValue(value);
}

void CloudDrift::Update() {
    Vector3 p = transform().position();
    p.x += speed * Time::deltaTime();
    // Both ends are tested, so a cloud with negative speed wraps too.
    if (p.x > maxX) p.x = minX;
    if (p.x < minX) p.x = maxX;
    transform().SetPosition(p);
}

void FlagWave::Update() {
    float t = Time::time();
    int i = 0;
    for (Transform* strip : transform().children()) {
        // The swing grows along the flag: with amplitude 14, strip 0 turns 5.6 degrees and strip 4
        // the full 14.
        float a = amplitude * std::sin(6.2831853f * frequency * t - phaseStep * float(i)) *
                  (0.4f + 0.15f * float(i));
        strip->SetLocalEulerAngles({0, a, 0});
        ++i;
    }
}

void Spinner::Update() {
    transform().Rotate(Vector3(0, degreesPerSecond * Time::deltaTime(), 0));
}

void OrbitCamera::Start() {
    angle_ = startAngle;
    Place();
}

void OrbitCamera::Update() {
    if (sweepDegrees > 0) {
        // Dividing by the sweep caps the angular speed at degreesPerSecond, reached in mid-swing
        // where the cosine is 1.
        phase_ += degreesPerSecond / sweepDegrees * Time::deltaTime();
        angle_ = startAngle + sweepDegrees * std::sin(phase_);
    } else {
        angle_ += degreesPerSecond * Time::deltaTime();
        if (angle_ >= 360) angle_ -= 360;
    }
    Place();
}

void OrbitCamera::Place() {
    float r = glm::radians(angle_);
    // Height is added to the target's own. With the defaults, angle 180 puts the camera at (0, 5,
    // -6).
    Vector3 p = target + Vector3(std::sin(r) * radius, height, std::cos(r) * radius);
    transform().SetPosition(p);
    transform().LookAt(target);
}

}  // namespace windshot
