// The click protocol: a press clicks 0.05 s later (at once while paused), a second press
// while one is pending is ignored, the two click-validity rules, buttons on a container
// plane, rubber buttons by pointer and by Enter, and sections showing and hiding.
#include "ui_fixture.h"

namespace uitest {
namespace {

using Buttons = UiTest;

// Works through time in steps: the second press lands 0.02 s after the first and the click check
// at 0.04 s, still short of 0.05 s. The next advance reaches about 0.09 s, so the one click has
// fired by then.
TEST_F(Buttons, APressClicksAfterAFiftiethOfASecondAndASecondPressWhilePendingIsIgnored) {
    auto* handler = MakeHandler();
    auto* button = MakeButton("PlayButton", handler);
    Frame();
    PointAt({0, 0, 0});
    button->OnPointerDown();
    EXPECT_TRUE(LayerOn(button, "DownState"));
    Frame(0.02);
    button->OnPointerDown();  // pending: ignored
    Frame(0.02);
    EXPECT_EQ(handler->Count("Click"), 0);
    Advance(0.05);
    // ASSERT rather than EXPECT, because the next line reads events[0], which doesn't exist if
    // nothing was recorded.
    ASSERT_EQ(handler->Count("Click"), 1);
    EXPECT_EQ(handler->events[0].button, "PlayButton");
    EXPECT_TRUE(Util::isTouchDetected);
    // Long enough for a click queued by the second press to show up as a count of 2.
    Advance(0.2);
    EXPECT_EQ(handler->Count("Click"), 1);
    EXPECT_FALSE(LayerOn(button, "DownState"));
}

TEST_F(Buttons, AtTimeScaleZeroThePressClicksAtOnceAndTheDownLayerWaitsForTheResume) {
    auto* handler = MakeHandler();
    auto* button = MakeButton("ResumeButton", handler);
    Frame();
    Time::SetTimeScale(0);
    button->OnPointerDown();
    // No frame runs between the press and this check, so the click has to come from inside
    // OnPointerDown.
    EXPECT_EQ(handler->Count("Click"), 1);
    // A full second passes at scale 0 and the layer stays on, though 0.2 s is enough to clear it
    // once the scale is back to 1.
    Advance(1.0);
    EXPECT_TRUE(LayerOn(button, "DownState"));
    Time::SetTimeScale(1);
    Advance(0.2);
    EXPECT_FALSE(LayerOn(button, "DownState"));
}

TEST_F(Buttons, ClickValidityFollowsTheTwoRulesWithStrictLimits) {
    struct Case {
        const char* what;
        float worldOffset;  // from the press point, on the button's plane
        float seconds;      // since the press
        float pixels;       // screen distance from the press point
        float dragMax;
        bool valid;
    };
    // Rows two and three differ only in the age of the press, 0.4 s against 3 s. Rows four and
    // five sit on either side of the screen limit: 19.9 px still counts, exactly 20 px doesn't.
    const Case cases[] = {
        {"still, quick", 0.1f, 0.2f, 0, 0, true},
        {"a 60-unit drag, 10 px away within 0.4 s", 0.1f, 0.4f, 10, 60, true},
        {"the same after 3 s", 0.1f, 3.0f, 10, 60, false},
        {"moved 0.5 units at once, still near on screen", 0.5f, 0.1f, 19.9f, 0, true},
        {"20 px away after a long drag", 0.1f, 0.1f, 20, 60, false},
        {"slow but still", 0.1f, 0.5f, 0, 0, true},
        {"far in the world and on screen", 2.0f, 0.1f, 40, 0, false},
    };
    auto* handler = MakeHandler();
    auto* button = MakeButton("B", handler);
    Frame();
    // The oldest press in the table is 3 s back, so running 4 s first keeps mMouseDownTime from
    // falling before the start of the clock.
    Advance(4.0);
    for (const Case& c : cases) {
        PointAt({0, 0, 0});
        Vector3 hit = button->GetHitPoint();
        // The press is written straight into the button's fields instead of being played out.
        // Offsetting from the current hit points makes the measured distances equal the table's
        // values.
        button->mClickWorldPosition = hit + Vector3(c.worldOffset, 0, 0);
        button->mClickScreenPosition = button->GetScreenHitPoint() + Vector2(c.pixels, 0);
        button->mMouseDownTime = Time::time() - c.seconds;
        button->mDragMaxDistance = c.dragMax;
        EXPECT_EQ(button->IsValidClick(), c.valid) << c.what;
    }
}

// A plane that counts what reaches it.
class CountingPlane : public PassThroughPlane {
  public:
    // The overrides only count and don't call the base class, so the plane does nothing else with
    // the pointer.
    int down = 0, drag = 0, up = 0;
    void OnPointerDown() override { ++down; }
    void OnPointerDrag() override { ++drag; }
    void OnPointerUp() override { ++up; }
};

TEST_F(Buttons, AButtonOnAContainerPlaneHandsThePointerToThePlaneAndNeverClicks) {
    Class<CountingPlane, PassThroughPlane>("TestCountingPlane");
    auto* handler = MakeHandler();
    auto* plane = world.CreateGameObject("Plane")->AddComponent<CountingPlane>();
    auto* button = MakeButton("Card", handler);
    // This field is what sets the button apart from the one in the first test: with it set, a
    // press lights no DownState and goes to the plane.
    button->mContainerPlane = plane;
    Frame();
    button->OnPointerDown();
    EXPECT_FALSE(LayerOn(button, "DownState"));
    button->OnPointerDrag();
    button->OnPointerDrag();
    button->OnPointerUp();
    // Ten times the click delay, so a click that was merely late would still be counted.
    Advance(0.5);
    EXPECT_EQ(plane->down, 1);
    EXPECT_EQ(plane->drag, 2);
    EXPECT_EQ(plane->up, 1);
    EXPECT_EQ(handler->Count("Click"), 0);
}

TEST_F(Buttons, ARubberButtonOnAContainerPlaneActsOnEveryPressNotOnlyTheFirst) {
    Class<CountingPlane, PassThroughPlane>("TestCountingPlane");
    auto* handler = MakeHandler();
    auto* plane = world.CreateGameObject("Plane")->AddComponent<CountingPlane>();
    auto* button = MakeButton<RecordingRubber>("Tile", handler);
    button->mContainerPlane = plane;
    Frame();
    PointAt({0, 0, 0});
    // Both totals must grow by exactly one per round, so state left over from one press that
    // blocked the next would fail at press 2.
    for (int press = 1; press <= 3; ++press) {
        button->OnPointerDown();
        Frame();
        button->OnPointerUp();
        Advance(4.0);  // longer than any press may last and still click
        EXPECT_EQ(button->doneTimes.size(), static_cast<std::size_t>(press));
        EXPECT_EQ(plane->down, press);
    }
    EXPECT_EQ(handler->Count("Click"), 0);
}

TEST_F(Buttons, EnterOnARubberButtonPreClicksThenZoomsAndNeverClicks) {
    auto* handler = MakeHandler();
    auto* button = MakeButton<RecordingRubber>("NextButton", handler);
    Frame();
    // Taken before the key so that the delay is measured from it; the tolerance accepts 0.16 to
    // 0.24 s.
    float start = Time::time();
    button->HandleKeyDownFromNonTouch();
    // Checked before any frame runs: PreClick is sent during the key call, while the button's
    // action follows about 0.2 s later.
    EXPECT_EQ(handler->Count("PreClick"), 1);
    Advance(0.5);
    ASSERT_EQ(button->doneTimes.size(), 1u);
    EXPECT_NEAR(button->doneTimes[0] - start, 0.2f, 0.04f);
    EXPECT_EQ(handler->Count("Click"), 0);
    EXPECT_EQ(button->transform().localScale(), Vector3(1));  // the zoom settles back
}

TEST_F(Buttons, ATouchOnARubberButtonClicksFromThePressAndActsAfterTheRelease) {
    auto* handler = MakeHandler();
    auto* button = MakeButton<RecordingRubber>("HomeButton", handler);
    Frame();
    PointAt({0, 0, 0});
    button->OnPointerDown();
    // Outlasts the 0.05 s click delay with the finger still down, so the click can't depend on the
    // release.
    Advance(0.1);
    EXPECT_EQ(handler->Count("Click"), 1);
    float release = Time::time();
    button->OnPointerUp();
    EXPECT_EQ(handler->Count("PreClick"), 1);
    Advance(0.5);
    ASSERT_EQ(button->doneTimes.size(), 1u);
    // The delay runs from the release. Counted from the press it would be about 0.3 s, outside the
    // tolerance.
    EXPECT_NEAR(button->doneTimes[0] - release, 0.2f, 0.04f);
    ASSERT_EQ(handler->events.size(), 2u);
    EXPECT_EQ(handler->events[0].what, "Click");
    EXPECT_EQ(handler->events[1].what, "PreClick");
}

TEST_F(Buttons, ADestroyedControllerIsSkipped) {
    auto* handler = MakeHandler();
    auto* button = MakeButton("B", handler);
    Frame();
    // From here on the test works only through the button, since handler points to a destroyed
    // component.
    world.Destroy(handler->gameObject());
    Frame();
    EXPECT_FALSE(button->mController);
    button->OnPointerDown();
    Advance(0.2);  // no crash, nothing called
    button->HandleKeyDownFromNonTouch();
}

TEST_F(Buttons, EnableShowsTheDisabledLayerAndSetTextReachesTheLabel) {
    auto* handler = MakeHandler();
    // Layers, label and controller are all set before EndCreation, so the button's first frame
    // finds them complete and "Play" is already on the label afterwards.
    world.BeginCreation();
    GameObject* o = world.CreateGameObject("LockedButton");
    GameObject* disabled = Layer(o, "DisabledState");
    GameObject* text = Layer(o, "Text");
    auto* label = text->AddComponent<TextMesh>();
    auto* button = o->AddComponent<GenericButton>();
    button->mController = handler;
    button->mLabel = "Play";
    world.EndCreation();
    Frame();
    EXPECT_EQ(label->text, "Play");
    // The layer is the inverse of the flag, and it switches within the call, as no frame runs
    // before the checks.
    button->Enable(false);
    EXPECT_TRUE(disabled->activeSelf());
    EXPECT_FALSE(button->IsEnabled());
    button->Enable(true);
    EXPECT_FALSE(disabled->activeSelf());
    button->SetText("Again");
    EXPECT_EQ(label->text, "Again");
}

// A section that counts its layouts.
class CountingSection : public SectionController {
  public:
    int layouts = 0;
    // Forwards to the base after counting, so the section is still really laid out.
    void AdjustPositions() override {
        ++layouts;
        SectionController::AdjustPositions();
    }
};

TEST_F(Buttons, SectionsShowAndHideOnlyOnChangeAndLayOutAgainWhenTheScreenChanges) {
    Class<CountingSection, SectionController>("TestCountingSection");
    GameObject* o = world.CreateGameObject("Board");
    // x = 20 is the resting place away from the centre: Show brings the section to x = 0, Hide
    // returns it to 20, and z stays at 1.
    o->transform().SetPosition({20, 0, 1});
    auto* section = o->AddComponent<CountingSection>();
    Frame();
    EXPECT_EQ(section->layouts, 1);  // the first frame always lays out
    Frame();
    EXPECT_EQ(section->layouts, 1);
    Screen::SetSize(1024, 768);
    Frame();
    EXPECT_EQ(section->layouts, 2);

    // The first action always runs, even though the section counts as visible.
    section->Show();
    Advance(1.2);
    EXPECT_NEAR(o->transform().position().x, 0, 1e-3);
    EXPECT_NEAR(o->transform().position().z, 1, 1e-3);
    float shownAt = section->startDisplayTime;
    // Lets the clock move on, since otherwise a rewritten startDisplayTime would equal shownAt and
    // the check would prove nothing.
    Advance(0.5);
    section->Show();  // already visible: no new tween, no new time
    EXPECT_EQ(section->startDisplayTime, shownAt);
    section->Hide();
    Advance(1.2);
    EXPECT_NEAR(o->transform().position().x, 20, 1e-3);
    EXPECT_FALSE(o->activeSelf());  // deactivated when the hide ends
    section->Hide();                // hidden: nothing
    EXPECT_FALSE(o->activeSelf());
    // Show has to reactivate the object itself, because the check follows with no frame in
    // between.
    section->Show();
    EXPECT_TRUE(o->activeSelf());
}

}  // namespace
}  // namespace uitest
