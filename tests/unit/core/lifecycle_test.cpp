/*
 * Runs small object trees through an engine world frame by frame and checks the order of component
 * callbacks, the moment objects are created and destroyed, and how copies, messages and lookups
 * behave. Recorder writes every callback as label and event name into one global list, which the
 * tests compare whole or filtered by ending. The fixture empties that list and registers Recorder
 * before each test, since messages find their methods by registered name. Labels have to be set
 * before Awake, so most components are added between BeginCreation and EndCreation, which holds
 * the callbacks back until the batch is closed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

std::vector<std::string> gEvents;

class Recorder : public Behaviour {
  public:
    // The default label shows up in tests that add the component without naming it.
    std::string label = "r";
    Ref<GameObject> other;
    void Awake() override { gEvents.push_back(label + ".Awake"); }
    void OnEnable() override { gEvents.push_back(label + ".OnEnable"); }
    void Start() override { gEvents.push_back(label + ".Start"); }
    void Update() override { gEvents.push_back(label + ".Update"); }
    void LateUpdate() override { gEvents.push_back(label + ".LateUpdate"); }
    void FixedUpdate() override { gEvents.push_back(label + ".FixedUpdate"); }
    void OnDisable() override { gEvents.push_back(label + ".OnDisable"); }
    void OnDestroy() override { gEvents.push_back(label + ".OnDestroy"); }
    void OnApplicationQuit() override { gEvents.push_back(label + ".Quit"); }
    void Ping() { gEvents.push_back(label + ".Ping"); }
    void Say(std::string s) { gEvents.push_back(label + ".Say:" + s); }
};

// The two fields are what Instantiate is expected to carry over to a copy, and the two methods are
// the ones SendMessage can reach. OnDestroy and the other callbacks are virtual and need no entry.
void RegisterTestTypes() {
    Class<Recorder, Behaviour>("Recorder")
        .Field("label", &Recorder::label)
        .Field("other", &Recorder::other)
        .Method("Ping", &Recorder::Ping)
        .Method("Say", &Recorder::Say);
}

// Matches the end of each entry, so the dot matters: ".Update" leaves out "a.LateUpdate", while
// "Update" would include it. The length test comes first because the subtraction would wrap round
// for an entry shorter than the suffix.
std::vector<std::string> Filter(const std::string& suffix) {
    std::vector<std::string> out;
    for (auto& e : gEvents)
        if (e.size() >= suffix.size() &&
            e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(e);
    return out;
}

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterTestTypes();
        gEvents.clear();
    }
    // Adding the component outside a batch would run Awake at once and record it as "r.Awake",
    // before the label could be set.
    Recorder* Add(GameObject* o, const std::string& label) {
        world.BeginCreation();
        auto* r = o->AddComponent<Recorder>();
        r->label = label;
        world.EndCreation();
        return r;
    }
    World world;
};

TEST_F(Lifecycle, ObjectsCreatedTogetherAwakeBeforeAnyStart) {
    world.BeginCreation();
    for (const char* n : {"a", "b", "c"}) {
        auto* o = world.CreateGameObject(n);
        o->AddComponent<Recorder>()->label = n;
    }
    world.EndCreation();
    world.Frame(1.0 / 30);
    // The order goes by phase and not by object: every Awake, then every OnEnable, both at
    // EndCreation. The frame adds Start, one fixed step for its thirtieth of a second, Update and
    // LateUpdate.
    std::vector<std::string> expected = {
        "a.Awake",  "b.Awake",  "c.Awake",  "a.OnEnable",    "b.OnEnable",    "c.OnEnable",
        "a.Start",  "b.Start",  "c.Start",  "a.FixedUpdate", "b.FixedUpdate", "c.FixedUpdate",
        "a.Update", "b.Update", "c.Update", "a.LateUpdate",  "b.LateUpdate",  "c.LateUpdate"};
    EXPECT_EQ(gEvents, expected);
}

TEST_F(Lifecycle, InactiveObjectIsCreatedOnFirstActivation) {
    world.BeginCreation();
    auto* parent = world.CreateGameObject("p");
    // Only the parent is switched off. The child's own flag is untouched, yet it counts as
    // inactive and gets no callback at all, not even Awake.
    parent->SetActive(false);
    auto* child = world.CreateGameObject("c", &parent->transform());
    child->AddComponent<Recorder>()->label = "c";
    world.EndCreation();
    world.Frame(0.1);
    EXPECT_TRUE(gEvents.empty());
    // Awake and OnEnable run inside this call, before any frame. Start waits for the next frame.
    parent->SetActive(true);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    world.Frame(0.01);
    EXPECT_EQ(Filter(".Start").size(), 1u);
    parent->SetActive(false);
    EXPECT_EQ(gEvents.back(), "c.OnDisable");
}

TEST_F(Lifecycle, DisabledBehaviourGetsNoStartOrUpdateUntilEnabled) {
    auto* o = world.CreateGameObject("o");
    world.BeginCreation();
    auto* r = o->AddComponent<Recorder>();
    // Disabled before the batch closes, so OnEnable never runs for it at creation. Awake still
    // does, because it depends on the object being active and not on the component being enabled.
    r->SetEnabled(false);
    world.EndCreation();
    world.Frame(0.01);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r.Awake"}));
    r->SetEnabled(true);
    world.Frame(0.01);
    EXPECT_EQ(Filter(".Start").size(), 1u);
    EXPECT_EQ(Filter(".Update").size(), 1u);
}

TEST_F(Lifecycle, ComponentAddedAtRunTimeIsCreatedAtOnce) {
    auto* o = world.CreateGameObject("o");
    o->AddComponent<Recorder>();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(Lifecycle, DestroyIsDeferredAndReferencesReadEmpty) {
    auto* o = world.CreateGameObject("o");
    auto* child = world.CreateGameObject("child", &o->transform());
    // One handle each for the destroyed object, its child and the child's component, because
    // destroying the parent has to empty all three.
    Ref<GameObject> ref(o), childRef(child);
    Ref<Recorder> rec(Add(child, "c"));
    world.Destroy(o);
    EXPECT_TRUE(ref);  // still there until the end of the frame
    EXPECT_TRUE(o->isDestroyPending());
    world.Frame(0.01);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(rec);
    EXPECT_EQ(rec.get(), nullptr);
    EXPECT_EQ(Filter(".OnDestroy").size(), 1u);
    // The slot is reused by a new object; the old handle stays empty.
    auto* fresh = world.CreateGameObject("fresh");
    EXPECT_FALSE(ref);
    EXPECT_TRUE(Ref<GameObject>(fresh));
}

TEST_F(Lifecycle, DelayedDestroyWaitsForGameTime) {
    auto* o = world.CreateGameObject("o");
    Ref<GameObject> ref(o);
    // Ten frames of 0.04 make 0.4 seconds, short of the 0.5 asked for. Five more make 0.6, so the
    // object is gone by then.
    world.Destroy(o, 0.5f);
    for (int i = 0; i < 10; ++i)
        world.Frame(0.04);
    EXPECT_TRUE(ref);
    for (int i = 0; i < 5; ++i)
        world.Frame(0.04);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DestroyFromUpdateOfAnotherObjectIsSafe) {
    // Asks for the destruction on every Update. In the second frame the victim is already gone, so
    // the handle yields null and Destroy has to accept that.
    struct Killer : Behaviour {
        Ref<GameObject> victim;
        void Update() override { gameObject()->world().Destroy(victim.get()); }
    };
    auto* a = world.CreateGameObject("a");
    auto* b = world.CreateGameObject("b");
    a->AddComponent<Killer>()->victim = b;
    Add(b, "b");
    world.Frame(0.01);
    world.Frame(0.01);
    EXPECT_EQ(world.Find("b"), nullptr);
}

TEST_F(Lifecycle, QuitRunsQuitStepOnLiveComponentsOnce) {
    Add(world.CreateGameObject("a"), "a");
    auto* off = world.CreateGameObject("off");
    off->SetActive(false);
    Add(off, "off");
    // The object that was never active never woke, so it gets no quit step. The second call must
    // add nothing for the live one.
    world.Quit();
    world.Quit();
    EXPECT_EQ(Filter(".Quit"), (std::vector<std::string>{"a.Quit"}));
}

TEST_F(Lifecycle, InstantiateCopiesFieldsAndRemapsInternalReferences) {
    auto* outside = world.CreateGameObject("outside");
    auto* root = world.CreateGameObject("root");
    auto* child = world.CreateGameObject("child", &root->transform());
    root->transform().SetPosition({1, 2, 3});
    auto* r1 = Add(root, "root");
    r1->other = child;  // inside the tree
    auto* r2 = Add(child, "child");
    r2->other = outside;  // outside the tree
    r2->SetEnabled(false);
    // Drops the events of the originals, so that the list below holds only those of the copies.
    gEvents.clear();

    GameObject* copy = world.Instantiate(*root);
    ASSERT_NE(copy, root);
    EXPECT_EQ(copy->name, "root");
    EXPECT_EQ(copy->transform().position(), Vector3(1, 2, 3));
    auto* c1 = copy->GetComponent<Recorder>();
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->label, "root");
    GameObject* copyChild = copy->transform().Find("child")->gameObject();
    // The reference pointed inside the copied tree, so it now leads to the copy's own child. The
    // one below pointed outside and still leads to the same object as before.
    EXPECT_EQ(c1->other.get(), copyChild);
    auto* c2 = copyChild->GetComponent<Recorder>();
    EXPECT_EQ(c2->other.get(), outside);
    EXPECT_FALSE(c2->enabled());
    // Both copies were created together; the disabled one is created but not enabled.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"root.Awake", "child.Awake", "root.OnEnable"}));
}

TEST_F(Lifecycle, MessagesReachReceiversAndSkipMissingOnes) {
    auto* o = world.CreateGameObject("o");
    Add(o, "a");
    o->SendMessage("Ping");
    o->SendMessage("Say", std::string("hi"));
    // Forgets which places have already been reported, so that the count below does not depend on
    // earlier tests. The value of sentAt reaches exactly two lines down to the send inside the
    // loop, so no line may be added between them.
    ClearUnansweredCallLog();
    const std::uint64_t logStart = Log::LastSequence();
    // A wrong name does nothing and is said once per place it is sent from.
    const int sentAt = __LINE__ + 2;
    for (int i = 0; i < 3; ++i)
        o->SendMessage("NoSuchOperation");
    // A second place in the source, and the broadcast is a third. Five sends therefore give three
    // log lines, one of them for the whole loop.
    o->SendMessage("NoSuchOperation");
    o->BroadcastMessage("NoSuchOperation");
    auto* other = world.CreateGameObject("other");
    Add(other, "b");
    world.SendMessageToAll("Ping");
    // The first ping is the direct one to a. The other two come from the message to all, in order
    // of creation.
    EXPECT_EQ(Filter("Ping"), (std::vector<std::string>{"a.Ping", "a.Ping", "b.Ping"}));
    EXPECT_EQ(Filter(":hi"), (std::vector<std::string>{"a.Say:hi"}));
    std::vector<std::string> said;
    // Other lines may have been logged since the mark, so only those that name the operation are
    // counted.
    for (const LogLine& l : Log::Since(logStart))
        if (l.text.find("NoSuchOperation") != std::string::npos) said.push_back(l.text);
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(
        said[0].rfind("tests/unit/core/lifecycle_test.cpp:" + std::to_string(sentAt) + ": ", 0), 0u)
        << said[0];
    EXPECT_NE(said[0].find("no class declares"), std::string::npos) << said[0];
}

TEST_F(Lifecycle, QueriesByNamePathTagAndType) {
    auto* ui = world.CreateGameObject("Canvas");
    auto* panel = world.CreateGameObject("Panel", &ui->transform());
    auto* button = world.CreateGameObject("Button", &panel->transform());
    button->tag = "Target";
    auto* hidden = world.CreateGameObject("Hidden", &panel->transform());
    hidden->SetActive(false);
    Add(hidden, "h");
    Add(button, "b");

    EXPECT_EQ(world.Find("Button"), button);
    EXPECT_EQ(world.Find("Canvas/Panel/Button"), button);
    EXPECT_EQ(world.Find("Canvas/Nope"), nullptr);
    // A plain search passes over inactive objects, while the variant below and the search from a
    // transform both find them.
    EXPECT_EQ(world.Find("Hidden"), nullptr);
    EXPECT_EQ(world.FindIncludingInactive("Canvas/Panel/Hidden"), hidden);
    EXPECT_EQ(ui->transform().Find("Panel/Hidden")->gameObject(), hidden);
    EXPECT_EQ(world.FindWithTag("Target"), button);
    EXPECT_EQ(world.FindGameObjectsWithTag("Target").size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<Recorder>().size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<Recorder>(true).size(), 2u);
    EXPECT_EQ(ui->GetComponentInChildren<Recorder>()->label, "b");
    EXPECT_EQ(ui->GetComponentsInChildren<Recorder>(true).size(), 2u);
    // The search begins at the object itself: no parent of the button has a Recorder, so its own
    // is returned.
    EXPECT_EQ(button->GetComponentInParent<Recorder>()->label, "b");
    // A base class name also finds components of derived classes, here both Recorders.
    EXPECT_EQ(world.FindComponentsByTypeName("Behaviour", true).size(), 2u);
}

}  // namespace
