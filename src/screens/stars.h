// Stars for level content: a row that pops in one star at a time with a message each, and a
// star to collect.
#pragma once

#include <string>
#include <vector>

#include "audio/sound_clip.h"
#include "engine/core/behaviour.h"
#include "engine/math/math.h"

namespace engine {
class ParticleSystem;
class TextMesh;
class Collider2D;
}  // namespace engine

namespace windshot {

class StarDisplayController : public engine::Behaviour {
  public:
    std::vector<engine::Ref<engine::GameObject>> starObjs;
    std::vector<engine::Vector3> originalScale;
    std::vector<std::string> messages;
    engine::Ref<engine::TextMesh> messageTextMesh;
    int numOfStars = 0;
    int currentStarIndex = 0;
    std::vector<SoundClip> starSounds;
    engine::Ref<engine::GameObject> ButtonGroup;

    void Awake() override;
    void OnEnable() override;
    void ShowStars(int count, std::vector<std::string> newMessages);
    void AnimateStar();
    void DoneAnimatingStar();
};

class StarScript : public engine::Behaviour {
  public:
    engine::Ref<engine::ParticleSystem> hitParticleSystem;

    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
};

void RegisterStarTypes();

}  // namespace windshot
