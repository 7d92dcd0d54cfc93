/*
 * Registers a small component, a record and an enum by name, then reads, writes, calls and copies
 * them through those names alone. Values cross over in the generic Value type, so the tests mostly
 * concern conversion: which kinds are accepted, which are refused, and that a refused write leaves
 * the field as it was. The fixture registers the types before it creates the gadget, on an object
 * named g, and that name is how references to it are written.
 */
#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// The gap between the numbers shows that a name maps to its value and not to its position in the
// list.
enum class Mood { Calm = 0, Angry = 2 };

struct Slot {
    std::string label;
    int count = 0;
    Ref<GameObject> target;
};

class Gadget : public Behaviour {
  public:
    int power = 3;
    Mood mood = Mood::Calm;
    std::vector<Slot> slots;
    std::array<float, 2> pair{1, 2};
    static int made;
    int Add(int a, float b) { return a + static_cast<int>(b) + power; }
    static std::string Join(std::string a, int n) { return a + std::to_string(n); }
    GameObject* Self() { return gameObject(); }
};
int Gadget::made = 0;

void Register() {
    Enum<Mood>("Mood", {{"Calm", 0}, {"Angry", 2}});
    Record<Slot>("Slot")
        .Field("label", &Slot::label)
        .Field("count", &Slot::count)
        .Field("target", &Slot::target);
    Class<Gadget, Behaviour>("Gadget")
        .Field("power", &Gadget::power)
        .Field("mood", &Gadget::mood)
        .Field("slots", &Gadget::slots)
        .Field("pair", &Gadget::pair)
        .Method("Add", &Gadget::Add)
        .Method("Self", &Gadget::Self)
        .StaticField("made", &Gadget::made)
        .StaticMethod("Join", &Gadget::Join);
}

class Reflect : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Register();
        gadget = world.CreateGameObject("g")->AddComponent<Gadget>();
    }
    World world;
    Gadget* gadget = nullptr;
};

TEST_F(Reflect, FieldsConvertAndRejectWrongKindsWithoutChange) {
    std::string error;
    struct Case {
        const char* field;
        Value value;
        bool ok;
    };
    // Text is not turned into a number, so "7" is refused for power. An enum takes a known name or
    // a number. The pair has a fixed length of two, and one unknown key makes the whole slot list
    // fail.
    const Case cases[] = {
        {"power", 7, true},
        {"power", 7.0, true},  // integral float is accepted
        {"power", 7.5, false},
        {"power", "7", false},
        {"mood", "Angry", true},
        {"mood", 0, true},
        {"mood", "Sleepy", false},
        {"pair", Value{3, 4}, true},
        {"pair", Value{3, 4, 5}, false},
        {"slots", Value::parse(R"([{"label":"a","count":2,"target":"g"}])"), true},
        {"slots", Value::parse(R"([{"label":"a","nope":1}])"), false},
        {"nope", 1, false},
    };
    for (const Case& c : cases) {
        Value before, after;
        // The unknown field has no value to compare, so only the refusal is checked for it.
        if (std::string(c.field) != "nope") GetField(*gadget, c.field, before, error);
        EXPECT_EQ(SetField(*gadget, c.field, c.value, error), c.ok) << c.field << " " << c.value;
        if (!c.ok && std::string(c.field) != "nope") {
            GetField(*gadget, c.field, after, error);
            EXPECT_EQ(before, after) << "a failed set must not change " << c.field;
        }
    }
    gadget->slots.clear();
    ASSERT_TRUE(SetField(*gadget, "slots", Value::parse(R"([{"label":"x","target":"g"}])"), error));
    // The target was given as the text "g" and has been resolved to the object of that name. The
    // count was left out, which is allowed.
    EXPECT_EQ(gadget->slots.at(0).target.get(), gadget->gameObject());
    Value v;
    ASSERT_TRUE(GetField(*gadget, "mood", v, error));
    // Enums read back as names, even though the last accepted write used the number 0.
    EXPECT_EQ(v, "Calm");
}

TEST_F(Reflect, MethodsAndStaticsByName) {
    Value result;
    std::string error;
    ASSERT_TRUE(CallMethod(*gadget, "Add", {2, 4.0}, result, error)) << error;
    // The sum is 2 + 4 + 3, the last being the default power, with 4.0 passed as the float
    // parameter.
    EXPECT_EQ(result, 9);
    EXPECT_FALSE(CallMethod(*gadget, "Add", {2}, result, error));
    // The error names the number of arguments the method takes, not the one that was given.
    EXPECT_NE(error.find("2 argument"), std::string::npos);
    ASSERT_TRUE(CallMethod(*gadget, "Self", {}, result, error));
    // A returned object pointer comes back as the object's name.
    EXPECT_EQ(result, "g");
    ASSERT_TRUE(CallStatic("Gadget.Join", {"level", 12}, result, error));
    EXPECT_EQ(result, "level12");
    ASSERT_TRUE(SetStatic("Gadget.made", 5, error));
    EXPECT_EQ(Gadget::made, 5);
    // An unknown member and an unknown class are both reported by the return value.
    EXPECT_FALSE(GetStatic("Gadget.unknown", result, error));
    EXPECT_FALSE(CallStatic("NoClass.Join", {}, result, error));
}

TEST_F(Reflect, CopyComponentCopiesRegisteredFields) {
    gadget->power = 11;
    // Set away from the defaults, since a fresh gadget would match an unchanged one even if
    // nothing were copied.
    gadget->slots = {{"s", 1, {}}};
    auto* other = world.CreateGameObject("h")->AddComponent<Gadget>();
    ASSERT_TRUE(CopyComponent(*gadget, *other));
    EXPECT_EQ(other->power, 11);
    EXPECT_EQ(other->slots.size(), 1u);
}

}  // namespace
