// Loading scene and prefab files: every field kind, objects, prefabs and their overrides.
#include "test_types.h"

using namespace datatest;

namespace {

// Used by both the loading test and the write and read back test. Holder's fields refer to Aim, by
// id and by path, before Aim appears in the text, so references can be resolved only after the
// objects are known. A new field kind added here is covered by both tests, though the first needs
// its own expectation.
const char* kEverythingScene = R"(# every kind of field, as a designer would write them
objects:
  - name: Holder
    id: holder
    tag: Target
    layer: Targets
    transform:
      position: [1, 2, 3]
      rotation: [10, 20, 30]
      scale: 2
    components:
      Everything:
        flag: true
        count: -7
        speed: 2.5
        label: "123"          # quoted: stays a string
        mood: Sleepy
        v2: [1, 2]
        v3: {x: 1, y: 2, z: 3}
        v4: [1, 2, 3, 4]
        turn: [0, 90, 0]
        tint: "#FF8000"
        area: {x: 1, y: 2, width: 3, height: 4}
        numbers: [3, 1, 2]
        triple: [0.5, 1.5, 2.5]
        words: [alpha, "beta gamma"]
        target: {ref: aim}
        other: {ref: Holder/Aim}
        targets: [{ref: aim}, {ref: holder}, null]
        clip: sounds/hit.wav
        spawn: prefabs/Crate.yaml
        spawnTemplate: {prefab: Crate}
        note: {text: hello, count: 4, target: {ref: aim}}
        notes:
          - {text: one}
          - {text: two, count: 2}
    children:
      - name: Aim
        id: aim
        active: false
        layer: 9
        components:
          Other: {value: 42, enabled: false}
          Caller: {onClick: Ping, messages: [Ping, Caller.Ping], notice: {receiverTag: Target, functionName: Ping}}
)";

const char* kCrate = R"(name: Crate
components:
  Other: {value: 1}
)";

TEST_F(DataTest, EveryFieldKindLoadsFromTheFile) {
    // The scene names this prefab in spawn and spawnTemplate, and a missing asset is a load error,
    // so the file is written first.
    assets.Write("prefabs/Crate.yaml", kCrate);
    LoadScene("Main", kEverythingScene);
    GameObject* holder = world.FindIncludingInactive("Holder");
    ASSERT_NE(holder, nullptr);
    GameObject* aim = world.FindIncludingInactive("Holder/Aim");
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(holder->tag, "Target");
    // A layer can be given by name or by number: Targets resolves to 8, while Aim writes 9
    // directly.
    EXPECT_EQ(holder->layer(), 8);
    EXPECT_EQ(aim->layer(), 9);
    EXPECT_FALSE(aim->activeSelf());
    EXPECT_EQ(holder->transform().localPosition(), Vector3(1, 2, 3));
    // A single number for scale applies to all three axes.
    EXPECT_EQ(holder->transform().localScale(), Vector3(2, 2, 2));
    Vector3 e = holder->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 20, 1e-3);
    EXPECT_NEAR(e.z, 30, 1e-3);

    auto* c = holder->GetComponent<Everything>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->flag);
    EXPECT_EQ(c->count, -7);
    EXPECT_FLOAT_EQ(c->speed, 2.5f);
    EXPECT_EQ(c->label, "123");
    EXPECT_EQ(c->mood, Mood::Sleepy);
    EXPECT_EQ(c->v2, Vector2(1, 2));
    EXPECT_EQ(c->v3, Vector3(1, 2, 3));
    EXPECT_EQ(c->v4, Vector4(1, 2, 3, 4));
    // The file gives Euler degrees but the field holds a quaternion, so it is converted back and
    // compared with a tolerance.
    EXPECT_NEAR(QuaternionToEuler(c->turn).y, 90, 1e-3);
    EXPECT_FLOAT_EQ(c->tint.r, 1);
    // The hex pair 80 is 128, and 128 / 255 is about 0.502. The tolerance is tight enough to
    // reject a plain 0.5.
    EXPECT_NEAR(c->tint.g, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(c->tint.b, 0);
    EXPECT_FLOAT_EQ(c->area.width, 3);
    EXPECT_FLOAT_EQ(c->area.height, 4);
    EXPECT_EQ(c->numbers, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(c->triple, (std::array<float, 3>{0.5f, 1.5f, 2.5f}));
    EXPECT_EQ(c->words, (std::vector<std::string>{"alpha", "beta gamma"}));
    EXPECT_EQ(c->target.get(), aim);
    // The path names an object, but the field is a component reference, so it ends at the Other
    // component on that object.
    EXPECT_EQ(c->other.get(), aim->GetComponent<Other>());
    ASSERT_EQ(c->targets.size(), 3u);
    EXPECT_EQ(c->targets[0].get(), aim);
    EXPECT_EQ(c->targets[1].get(), holder);
    // A null in the list stays as an empty entry, so the later ones would keep their positions and
    // the size is 3.
    EXPECT_EQ(c->targets[2].get(), nullptr);
    ASSERT_TRUE(c->clip);
    EXPECT_EQ(c->clip->file, "sounds/hit.wav");
    ASSERT_TRUE(c->spawn);
    EXPECT_EQ(c->spawn->name(), "Crate");
    // Both fields name the same prefab file, but spawn holds the asset and spawnTemplate points
    // straight at the template object.
    ASSERT_NE(c->spawnTemplate.get(), nullptr);
    EXPECT_EQ(c->spawnTemplate->name, "Crate");
    EXPECT_FALSE(c->spawnTemplate->activeSelf());  // a template is kept inactive
    EXPECT_EQ(c->note.text, "hello");
    EXPECT_EQ(c->note.count, 4);
    EXPECT_EQ(c->note.target.get(), aim);
    ASSERT_EQ(c->notes.size(), 2u);
    EXPECT_EQ(c->notes[1].text, "two");
    EXPECT_EQ(c->notes[1].count, 2);

    auto* other = aim->GetComponent<Other>();
    EXPECT_EQ(other->value, 42);
    // The enabled key sits among the fields in the file but sets the component's own switch.
    EXPECT_FALSE(other->enabled());
}

// Loading, writing out and loading again keeps every field's value.
TEST_F(DataTest, WrittenSceneReadsBackTheSame) {
    assets.Write("prefabs/Crate.yaml", kCrate);
    auto first = LoadScene("Main", kEverythingScene);
    std::vector<GameObject*> scene;
    // Objects that survive scene loads do not belong to the scene. Leaving them out means the text
    // holds Holder alone, which the check for one root below depends on.
    for (GameObject* r : first)
        if (!world.SurvivesSceneLoad(*r)) scene.push_back(r);
    std::string text = WriteSceneText(scene);

    // Flattens a tree into plain values, one entry per object with its components' fields. The two
    // trees live in different worlds, so comparing object pointers would never match. Rotation is
    // not part of the entry, because this comparison is exact and angles need a tolerance.
    auto valuesOf = [](GameObject& root) {
        Value all = Value::array();
        root.VisitTree(true, [&](GameObject& o) {
            Value obj{{"name", o.name},
                      {"tag", o.tag},
                      {"layer", o.layer()},
                      {"active", o.activeSelf()},
                      {"path", o.transform().path()}};
            for (auto& c : o.components()) {
                Value fields = Value::object();
                for (const FieldInfo* f : c->type()->AllFields())
                    fields[f->name] = f->type->ToValue(f->address(static_cast<void*>(c.get())),
                                                       DefaultResolveContext());
                // The enabled state is read from the component itself, since the loop covers just
                // the declared fields.
                fields["enabled"] = c->enabled();
                obj[c->type()->name()] = fields;
            }
            all.push_back(obj);
            return true;
        });
        return all;
    };
    Value before = valuesOf(*world.FindIncludingInactive("Holder"));
    Vector3 euler = world.FindIncludingInactive("Holder")->transform().localEulerAngles();

    // A second world keeps the rebuilt objects apart from the first ones, so lookups by name or
    // path cannot find the originals.
    World again;
    SceneDocument doc = ParseSceneText(text, "written.yaml");
    for (auto& e : doc.errors)
        ADD_FAILURE() << e.ToString() << "\n" << text;
    BuildResult built = BuildDocument(again, doc);
    for (auto& e : built.errors)
        ADD_FAILURE() << e.ToString() << "\n" << text;
    // Stops the test before roots[0] is read if the build gave no root.
    ASSERT_EQ(built.roots.size(), 1u);
    EXPECT_EQ(valuesOf(*built.roots[0]), before) << text;
    Vector3 euler2 = built.roots[0]->transform().localEulerAngles();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(euler[i], euler2[i], 1e-3);
}

TEST_F(DataTest, PrefabInstancesTakeOverridesByChildPath) {
    // The prefab refers to itself in three ways: by its root's id, by its root's name and by a
    // full path. Two instances of it are made below, so a reference that leaked into the template
    // or the other instance would show.
    assets.Write("prefabs/Target.yaml", R"(
name: Target
id: self
components:
  Other: {value: 1}
children:
  - name: Face
    children:
      - name: Ring
        id: ring
        components:
          Everything: {count: 10, target: {ref: self}, other: {ref: Target}, targets: [{ref: Target/Face/Ring}]}
)");
    // Override keys are paths below the prefab's root, so it is Face/Ring and not
    // Target/Face/Ring. Near and Far change different things, which lets the checks show that one
    // instance's overrides leave the other alone.
    LoadScene("Main", R"(
objects:
  - name: Marker
    id: marker
  - prefab: Target
    name: Near
    transform: {position: [0, 0, 10]}
    components:
      Other: {value: 2}       # changes the prefab's component
      Probe: {label: added}   # adds one
    overrides:
      Face/Ring:
        id: nearRing
        components:
          Everything: {count: 20, words: [x]}
      Face:
        active: false
  - prefab: Target
    name: Far
    overrides:
      Face/Ring:
        components:
          Everything: {target: {ref: marker}}
  - name: Watcher
    components:
      Everything: {target: {ref: nearRing}}
)");
    GameObject* near = world.FindIncludingInactive("Near");
    GameObject* far = world.FindIncludingInactive("Far");
    ASSERT_TRUE(near && far);
    EXPECT_EQ(near->transform().localPosition(), Vector3(0, 0, 10));
    EXPECT_EQ(near->GetComponent<Other>()->value, 2);
    // Two, not three: the Other entry was merged into the prefab's component, and only Probe was
    // added.
    EXPECT_EQ(near->components().size(), 2u);
    EXPECT_EQ(near->GetComponent<Probe>()->label, "added");
    EXPECT_EQ(far->GetComponent<Other>()->value, 1);
    EXPECT_EQ(far->GetComponent<Probe>(), nullptr);

    GameObject* nearRing = world.FindIncludingInactive("Near/Face/Ring");
    GameObject* farRing = world.FindIncludingInactive("Far/Face/Ring");
    ASSERT_TRUE(nearRing && farRing);
    EXPECT_FALSE(world.FindIncludingInactive("Near/Face")->activeSelf());
    EXPECT_TRUE(world.FindIncludingInactive("Far/Face")->activeSelf());
    auto* n = nearRing->GetComponent<Everything>();
    auto* f = farRing->GetComponent<Everything>();
    EXPECT_EQ(n->count, 20);
    EXPECT_EQ(n->words, std::vector<std::string>{"x"});
    // Far's override of this component sets target alone, so count keeps the prefab's 10 while
    // Near has 20.
    EXPECT_EQ(f->count, 10);
    // References inside a prefab point into their own instance, even through a path
    // that names the prefab's root by its file name.
    EXPECT_EQ(n->target.get(), near);
    EXPECT_EQ(n->other.get(), near->GetComponent<Other>());
    ASSERT_EQ(n->targets.size(), 1u);
    EXPECT_EQ(n->targets[0].get(), nearRing);
    EXPECT_EQ(f->targets[0].get(), farRing);
    // A reference written in an override is resolved in the scene around the instance, so it can
    // reach Marker, which the prefab knows nothing of.
    EXPECT_EQ(f->target.get(), world.FindIncludingInactive("Marker"));
    // The id nearRing was given inside an override, yet other scene objects can refer to it.
    EXPECT_EQ(Get<Everything>("Watcher")->target.get(), nearRing);
}

TEST_F(DataTest, ComponentReferenceFindsTheComponentOnAnotherObject) {
    // B is listed after A, and its Probe comes before its Other. The reference must therefore wait
    // for B to exist and then choose the component by the field's type, not take the first one.
    LoadScene("Main", R"(
objects:
  - name: A
    components:
      Everything: {other: {ref: B}}
  - name: B
    components:
      Probe: {}
      Other: {value: 3}
)");
    auto* a = Get<Everything>("A");
    ASSERT_NE(a->other.get(), nullptr);
    EXPECT_EQ(a->other.get(), Get<Other>("B"));
    EXPECT_EQ(a->other->value, 3);
}

TEST_F(DataTest, InstantiatedPrefabIsALiveCopyOfTheTemplate) {
    assets.Write("prefabs/Crate.yaml", R"(
name: Crate
components:
  Probe: {label: crate}
  Everything: {target: {ref: Crate/Lid}}
children:
  - name: Lid
)");
    GameObject* a = Resources::InstantiatePrefab("Crate");
    GameObject* b = Resources::InstantiatePrefab("Crate");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->activeInHierarchy());
    // The copy's reference leads to its own Lid. Had it been copied unchanged, it would still
    // point into the template.
    EXPECT_EQ(a->GetComponent<Everything>()->target.get(),
              a->transform().Find("Lid")->gameObject());
    // Two copies give two pairs of events. The template adds none, as it is kept inactive.
    EXPECT_EQ(Events(), (std::vector<std::string>{"crate.Awake", "crate.OnEnable", "crate.Awake",
                                                  "crate.OnEnable"}));
    // Loading the same prefab twice gives the same result, unlike instantiating, which made two
    // separate objects above.
    EXPECT_EQ(Resources::LoadPrefab("Crate"), Resources::LoadPrefab("Crate"));
    EXPECT_EQ(Resources::InstantiatePrefab("Missing"), nullptr);
}

TEST_F(DataTest, ProjectFileDeclaresTagsLayersAndTheFirstScene) {
    ProjectSettings p = ParseProjectText(
        "firstScene: Intro\ntags: [A, B]\nlayers: {Arrows: 9, UI: 12}\n", "p.yaml");
    EXPECT_TRUE(p.errors.empty());
    EXPECT_EQ(p.firstScene, "Intro");
    EXPECT_TRUE(p.HasTag("A"));
    // Untagged counts as declared although the file does not list it. In the same way Default
    // keeps layer 0 below.
    EXPECT_TRUE(p.HasTag("Untagged"));
    EXPECT_FALSE(p.HasTag("C"));
    EXPECT_EQ(p.LayerFromName("Arrows"), 9);
    EXPECT_EQ(p.LayerFromName("UI"), 12);  // a project may move a built-in layer
    EXPECT_EQ(p.LayerFromName("Default"), 0);
    EXPECT_EQ(p.LayerName(9), "Arrows");
    ProjectSettings bad = ParseProjectText("layers: {Arrows: 40}\nextra: 1\n", "p.yaml");
    // One error is for layer 40, past the highest allowed 31, and one for the unknown key. Column
    // 18 is where the number itself starts.
    ASSERT_EQ(bad.errors.size(), 2u);
    EXPECT_EQ(bad.errors[0].ToString(), "p.yaml:1:18: a layer is name: number, the number 0 to 31");
}

}  // namespace
