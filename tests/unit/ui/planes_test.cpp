// Swiping and scrolling planes: swipe thresholds, clamping and springing back, the dead zone,
// key moves with no current item, the home-button toggle; scrolling inertia, the springs at
// both ends and the restored position.
#include "ui/planes.h"
#include "engine/physics/physics.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

TEST(SwipeTarget, ThresholdsAreStrictAndLongSwipesJumpFourClamped) {
    const float W = 16;  // W * 0.125 = 2, W * 0.75 = 12
    struct Case {
        int from;
        float d;
        int to;
    };
    const Case cases[] = {
        {2, -2.0f, 2},                    // exactly an eighth: no change
        {2, -2.01f, 3},                   // finger left: next item
        {2, 2.01f, 1},                    // finger right: previous item
        {2, -12.0f, 3},                   // exactly three quarters: one item only
        {2, -12.01f, 6}, {2, 12.01f, 0},  // four items back, clamped at the first
        {6, -3.0f, 6},                    // past the last: springs back to it
        {3, -30.0f, 6},                   // clamped at the last
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwipingPlane::SwipeTarget(c.from, c.d, W, 7), c.to) << c.from << " " << c.d;
}

class Swiping : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        world.BeginCreation();
        GameObject* o = world.CreateGameObject("Pages");
        for (int i = 0; i < 4; ++i) {
            GameObject* item = world.CreateGameObject("Page" + std::to_string(i), &o->transform());
            item->tag = "Item";
            // Added out of order: the plane sorts by x.
            item->transform().SetLocalPosition({static_cast<float>((3 - i) * 10), 0, 0});
            world.CreateGameObject("Highlighter", &item->transform());
            item->AddComponent<GenericButton>()->mController = MakeHandler("PageHandler");
        }
        GameObject* home = world.CreateGameObject("HomeButton");
        world.CreateGameObject("Highlighter", &home->transform());
        homeButton = home->AddComponent<GenericButton>();
        plane = o->AddComponent<SwipingPlane>();
        world.EndCreation();
        Frame();
    }
    std::string ItemName(int i) { return plane->GetItemAtIndex(i)->name; }
    SwipingPlane* plane = nullptr;
    GenericButton* homeButton = nullptr;
};

TEST_F(Swiping, ItemsAreSortedByXAndARightKeyWithNoCurrentItemGoesToTheSecond) {
    EXPECT_EQ(ItemName(0), "Page3");
    EXPECT_EQ(ItemName(3), "Page0");
    EXPECT_EQ(plane->currentItemIndex, -1);
    TapKey(KeyCode::RightArrow);
    EXPECT_EQ(plane->targetItemIndex, 1);
    Advance(1.5);
    EXPECT_EQ(plane->currentItemIndex, 1);
    EXPECT_NEAR(plane->transform().position().x, -10, 1e-3);
    EXPECT_TRUE(DirectChild(plane->GetItemAtIndex(1), "Highlighter")->activeSelf());
    EXPECT_FALSE(DirectChild(plane->GetItemAtIndex(0), "Highlighter")->activeSelf());
    TapKey(KeyCode::LeftArrow);
    Advance(1.5);
    EXPECT_EQ(plane->currentItemIndex, 0);
}

TEST_F(Swiping, UpTogglesTheFocusToTheHomeButtonAndLeftOrRightTakesItBack) {
    TapKey(KeyCode::UpArrow);
    EXPECT_TRUE(plane->isPageNavActive);
    EXPECT_TRUE(LayerOn(homeButton, "Highlighter"));
    TapKey(KeyCode::UpArrow);
    EXPECT_FALSE(plane->isPageNavActive);
    EXPECT_FALSE(LayerOn(homeButton, "Highlighter"));
    TapKey(KeyCode::DownArrow);
    EXPECT_TRUE(plane->isPageNavActive);
    TapKey(KeyCode::RightArrow);
    EXPECT_FALSE(plane->isPageNavActive);
    EXPECT_FALSE(LayerOn(homeButton, "Highlighter"));
}

TEST_F(Swiping, AShortDragDoesNotMoveThePlaneButItsReleaseIsStillEvaluated) {
    // halfScreenDistance is the visible width: 10 * 16 / 9 units on a 1280 x 720 screen.
    EXPECT_NEAR(plane->halfScreenDistance, 160.0f / 9, 1e-3);
    PointAt({0, 0, 0});
    plane->OnPointerDown();
    PointAt({-0.4f, 0, 0});
    plane->OnPointerDrag();
    EXPECT_NEAR(plane->transform().position().x, 0, 1e-4);
    plane->OnPointerUp();
    Frame();
    EXPECT_EQ(plane->targetItemIndex, 0);  // 0.4 is under an eighth of the width
    Advance(1.5);
    EXPECT_EQ(plane->currentItemIndex, 0);

    // A long drag to the left moves with the finger past the dead zone, then goes on.
    PointAt({0, 0, 0});
    plane->OnPointerDown();
    for (float x = -0.5f; x >= -3.0f; x -= 0.5f) {
        PointAt({x, 0, 0});
        plane->OnPointerDrag();
    }
    EXPECT_LT(plane->transform().position().x, -1.0f);
    plane->OnPointerUp();
    Frame();
    EXPECT_EQ(plane->targetItemIndex, 1);
}

TEST_F(Swiping, EnterPressesTheCurrentItemOrTheHomeButton) {
    auto* itemHandler = plane->GetItemAtIndex(1)->GetComponent<GenericButton>()->mController.get();
    auto* recorder = dynamic_cast<RecordingHandler*>(itemHandler);
    auto* homeHandler = MakeHandler("HomeHandler");
    homeButton->mController = homeHandler;
    TapKey(KeyCode::Return);  // no current item: nothing
    TapKey(KeyCode::RightArrow);
    Advance(1.5);
    TapKey(KeyCode::Return);
    EXPECT_EQ(recorder->Count("Click"), 1);
    TapKey(KeyCode::UpArrow);
    TapKey(KeyCode::Return);
    EXPECT_EQ(homeHandler->Count("Click"), 1);
}

class Scrolling : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterPhysicsTypes();
    }
    ScrollingPlane* MakeList(float height = 12) {
        world.BeginCreation();
        GameObject* bar = world.CreateGameObject("BottomBar");
        bar->transform().SetPosition({0, -4, 0});
        GameObject* o = world.CreateGameObject("List");
        o->transform().SetPosition({0, 2, 0});
        o->AddComponent<BoxCollider>()->size = {4, height, 0.1f};
        auto* list = o->AddComponent<ScrollingPlane>();
        list->bottomBar = bar;
        world.EndCreation();
        return list;
    }
    // Drags the list from y0 to y1 in `frames` frames and lets go.
    void Fling(ScrollingPlane* list, float y0, float y1, int frames) {
        PointAt({0, y0, 0});
        list->OnPointerDown();
        for (int i = 1; i <= frames; ++i) {
            PointAt({0, y0 + (y1 - y0) * i / frames, 0});
            Frame();
            list->OnPointerDrag();
        }
        list->OnPointerUp();
    }
};

TEST_F(Scrolling, AFlickCoastsAndSlowsByTheInertiaFactorEachFrame) {
    ScrollingPlane* list = MakeList(30);  // long: its lower end stays below the bar
    Frame();
    Fling(list, 0, 1, 5);
    float speed = list->mousePosDiff;
    EXPECT_GT(speed, 0);
    float y = list->transform().position().y;
    Frame();
    EXPECT_NEAR(list->transform().position().y - y, speed, 1e-4);
    EXPECT_NEAR(list->mousePosDiff, speed * 0.89f, 1e-5);
    Frame();
    EXPECT_NEAR(list->mousePosDiff, speed * 0.89f * 0.89f, 1e-5);
}

TEST_F(Scrolling, TheListSpringsBackAtBothEnds) {
    ScrollingPlane* list = MakeList();
    Frame();
    // Pulled down below its resting place: closes a twentieth of the gap per frame.
    Fling(list, 0, -1, 5);
    Advance(6.0);
    EXPECT_NEAR(list->transform().position().y, 2, 0.01);
    EXPECT_FALSE(list->bTranslating);
    // Pushed far up: its lower edge (y - 6) may not rise above the bar at -4.
    Fling(list, 0, 6, 5);
    Advance(8.0);
    EXPECT_NEAR(list->transform().position().y, 2, 0.02);
}

TEST_F(Scrolling, TheSavedPositionIsRestoredWithAHalfSecondTween) {
    Prefs::SetFloat("lastWorldSelectScrollYPos", 3.5f);
    ScrollingPlane* list = MakeList();
    Frame();
    Advance(0.2);
    float midway = list->transform().position().y;
    EXPECT_GT(midway, 2);
    Advance(0.5);
    EXPECT_NEAR(list->transform().position().y, 3.5f, 1e-3);
}

}  // namespace
}  // namespace uitest
