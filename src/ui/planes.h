// Planes that carry buttons and move under the finger: a row of items that swipes from one
// centred item to the next, and a vertical list that scrolls with inertia and springs back.
#pragma once

#include <string>
#include <vector>

#include "ui/generic_button.h"

namespace windshot {

class SwipingPlane : public PassThroughPlane {
  public:
    float previousXAxisValue = 0, previousYAxisValue = 0;
    engine::Ref<GenericButton> backButton;
    bool isTouchDetected = false;
    bool isPageNavActive = false;
    engine::Ref<engine::GameObject> nextButton, previousButton;
    int currentItemIndex = -1;
    int targetItemIndex = 0;
    float mousePosDiff = 0;
    std::vector<engine::Ref<engine::GameObject>> itemsArrayList;
    engine::Vector3 v3StartPos{0}, v3LastPos{0}, v3Delta{0};
    float fStartTime = 0;
    engine::Vector3 topLeftPosition{0}, topRightPosition{0};
    float halfScreenDistance = 0;
    bool bTranslating = false;
    bool isDirectionalButtonHeldDown = false;
    bool isTweening = false;

    // Drags shorter than this (world units) never move the plane.
    static constexpr float kDeadZone = 0.5f;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnPointerDown() override;
    void OnPointerDrag() override;
    void OnPointerUp() override;
    virtual void OnDoneTweening();
    virtual void UnsetTweenFlag();
    virtual void focusToItem(engine::GameObject* target);

    engine::GameObject* GetItemAtIndex(int i);
    void UnhighlightAll();
    int itemCount() const { return static_cast<int>(itemsArrayList.size()); }
    // The swipe evaluation on its own: the target index for a swipe of d world units.
    static int SwipeTarget(int currentTarget, float d, float halfScreen, int count);

  protected:
    void HandleKeys();
    void EvaluateSwipe();
};

class ScrollingPlane : public PassThroughPlane {
  public:
    static inline const std::string SCROLL_POSITION_KEY = "lastWorldSelectScrollYPos";
    // Each frame of coasting keeps this share of the speed.
    static constexpr float kInertia = 0.89f;

    engine::Ref<engine::GameObject> bottomBar;
    float fResistanceFactor = 0.98f;
    float fStopThreashold = 0.01f;
    float mousePosDiff = 0;
    engine::Vector3 v3TopPos{0};
    engine::Vector3 v3StartPos{0}, v3LastPos{0}, v3Delta{0};
    float fStartTime = 0;
    bool bTranslating = false;

    void Start() override;
    void Update() override;
    virtual void AdjustPositions();
    void OnPointerDown() override;
    void OnPointerDrag() override;
    void OnPointerUp() override;
    engine::Vector3 GetHitPoint();
    // The list's height: its box collider's.
    float ListHeight() const;

  private:
    void MoveBy(float dy);
    // The bottom bar's height in the list's parent space.
    float BarY(engine::GameObject* bar) const;
};

void RegisterPlaneTypes();

}  // namespace windshot
