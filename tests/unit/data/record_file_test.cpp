/*
 * Reads YAML text into a plain struct through its registered fields and checks both the values and
 * the exact place of every reported problem. The reader fills the struct it is given and returns a
 * list of errors, empty on success, so fields the text leaves out keep their initial values. The
 * later tests read from files under the asset folder and then run the check that walks registered
 * folders.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/data/record_file.h"
#include "engine/data/scene_system.h"
#include "test_types.h"

namespace datatest {
namespace {

// A data file of every kind of field a settings file holds.
struct Kit {
    // These initial values are the defaults a file falls back on. The first test relies on speed
    // staying 2 when its text leaves that key out.
    int count = 1;
    float speed = 2;
    bool loud = false;
    Mood mood = Mood::Calm;
    Color tint = Color::White();
    Vector2 size{1, 1};
    std::vector<int> numbers;
    Asset<FakeClip> clip;
    Note note;
};

void RegisterKit() {
    static std::once_flag once;
    // SetUp runs before every test but the registration lasts for the process, so it is done once.
    std::call_once(once, [] {
        RegisterTestTypes();
        // The order of the fields shows in the unknown key message, which lists them as declared
        // here. A new or moved field changes the text expected for "volume".
        Record<Kit>("Kit")
            .Field("count", &Kit::count)
            .Field("speed", &Kit::speed)
            .Field("loud", &Kit::loud)
            .Field("mood", &Kit::mood)
            .Field("tint", &Kit::tint)
            .Field("size", &Kit::size)
            .Field("numbers", &Kit::numbers)
            .Field("clip", &Kit::clip)
            .Field("note", &Kit::note);
    });
}

class RecordFile : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        RegisterKit();
    }
};

TEST_F(RecordFile, ReadsEveryFieldKindAndKeepsDefaultsForTheRest) {
    // The clip has to exist before the read, because a path to a missing file is itself reported
    // as an error.
    assets.Write("sounds/bell.wav", "a bell");
    Kit kit;
    auto errors = ReadRecordText(
        "count: 4\nmood: Sleepy\ntint: \"#FF0000\"\nsize: [2, 3]\n"
        "numbers: [1, 2]\nclip: sounds/bell.wav\nnote: {text: hi}\n",
        "kit.yaml", kit);
    for (const LoadError& e : errors)
        ADD_FAILURE() << e.ToString();
    EXPECT_EQ(kit.count, 4);
    EXPECT_EQ(kit.speed, 2);  // left out
    EXPECT_EQ(kit.mood, Mood::Sleepy);
    EXPECT_EQ(kit.tint, Color(1, 0, 0, 1));
    EXPECT_EQ(kit.size, Vector2(2, 3));
    EXPECT_EQ(kit.numbers, (std::vector<int>{1, 2}));
    ASSERT_TRUE(kit.clip);
    EXPECT_EQ(kit.clip.path, "sounds/bell.wav");
    EXPECT_EQ(kit.note.text, "hi");
    EXPECT_TRUE(ReadRecordText("", "empty.yaml", kit).empty());  // an empty file is all defaults
}

TEST_F(RecordFile, EveryMistakeIsReportedWithItsPlace) {
    struct Case {
        const char* text;
        // An entry is the start of the message, not all of it. Places are line:column counted from
        // 1: an unknown key is marked at the key, a wrong value at the value, so "count: many"
        // gives column 8.
        std::vector<std::string> expected;  // every problem, in file order
    } cases[] = {
        {"cuont: 3\n", {"kit.yaml:1:1: unknown key \"cuont\" (did you mean \"count\"?)"}},
        {"volume: 3\n",
         {"kit.yaml:1:1: unknown key \"volume\" (Kit has count, speed, loud, mood, "
          "tint, size, numbers, clip, note)"}},
        {"count: many\n", {"kit.yaml:1:8: count: expected a whole number, not a string"}},
        {"speed: [1]\n", {"kit.yaml:1:8: speed: expected a number, not a list"}},
        {"mood: Grumpy\n", {"kit.yaml:1:7: mood: "}},
        {"tint: [1, 2]\n", {"kit.yaml:1:7: tint: "}},
        {"clip: sounds/none.wav\n", {"kit.yaml:1:7: clip: "}},
        {"note: {text: hi, cuont: 2}\n",
         {"kit.yaml:1:18: unknown key \"cuont\" (did you mean \"count\"?)"}},
        {"count: 1\ncount: 2\n", {"kit.yaml:2:1: "}},
        {"- count\n", {"kit.yaml:1:1: expected a map of Kit fields"}},
        {"count: [1\n", {"kit.yaml:2:1: "}},
        // Several at once: the good keys between them are still read.
        {"smothness: 1\ncount: 2\nspeed: fast\n",
         {"kit.yaml:1:1: unknown key \"smothness\"", "kit.yaml:3:8: speed: "}},
    };
    for (const Case& c : cases) {
        Kit kit;
        auto errors = ReadRecordText(c.text, "kit.yaml", kit);
        // A differing count ends the test here, which also keeps the index below inside both
        // lists.
        ASSERT_EQ(errors.size(), c.expected.size()) << c.text << FirstProblem(errors);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. An entry such as "kit.yaml:1:7: mood: " pins the place and field and leaves
        // the wording free.
        for (std::size_t i = 0; i < errors.size(); ++i)
            EXPECT_EQ(errors[i].ToString().rfind(c.expected[i], 0), 0u)
                << c.text << "\n  got: " << errors[i].ToString();
    }
}

TEST_F(RecordFile, FilesAreFoundUnderTheAssetFolderAndNamedByTheirPath) {
    assets.Write("kits/a.yaml", "count: 7\n");
    assets.Write("kits/b.yaml", "count: x\n");
    Kit kit;
    EXPECT_TRUE(ReadRecordFile("kits/a.yaml", kit).empty());
    EXPECT_EQ(kit.count, 7);
    auto errors = ReadRecordFile("kits/b.yaml", kit);
    ASSERT_EQ(errors.size(), 1u);
    // Once a file has been opened, its errors carry the full path; a file that is not found is
    // named by the relative path the caller gave.
    EXPECT_EQ(errors[0].mark.file, assets.Path("kits/b.yaml"));
    EXPECT_EQ(FirstProblem(ReadRecordFile("kits/none.yaml", kit)),
              "kits/none.yaml:1:1: no file kits/none.yaml under the asset folder");
    // Data files share the scene files' size limit, checked before anything is parsed.
    assets.Write("kits/huge.yaml", "count: 7\n" + std::string(Application::kMaxDataFileBytes, '#'));
    // The file is 9 bytes over the limit, and the padding is one long YAML comment, so nothing but
    // the size can be the cause of the error.
    errors = ReadRecordFile("kits/huge.yaml", kit);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("limit"), std::string::npos) << errors[0].message;
}

TEST_F(RecordFile, TheAssetCheckWalksEveryDeclaredFolder) {
    // Two kinds of file in one folder, told apart by the end of their names.
    RegisterDataFolder("kits", ".big.yaml",
                       [](const std::string& path) { return FileProblem(path, "big"); });
    RegisterDataFolder("kits", ".yaml", [](const std::string& path) {
        Kit kit;
        return ReadRecordFile(path, kit);
    });
    assets.Write("scenes/Main.yaml", "objects: []\n");
    assets.Write("kits/fine.yaml", "count: 2\n");
    assets.Write("kits/deeper/wrong.yaml", "loud: very\n");
    // This name ends in both registered suffixes. The single "big" error expected below shows that
    // the first matching registration takes the file; the Kit reader would have complained about
    // the key "anything".
    assets.Write("kits/huge.big.yaml", "anything: 1\n");
    std::vector<std::string> got;
    // The walk goes into subfolders, which is how kits/deeper/wrong.yaml is found. The valid scene
    // and kits/fine.yaml add nothing to the list.
    for (const LoadError& e : CheckAssets(world))
        got.push_back(e.ToString());
    EXPECT_EQ(got, (std::vector<std::string>{assets.Path("kits/deeper/wrong.yaml") +
                                                 ":1:7: loud: expected true or false, not a string",
                                             "kits/huge.big.yaml:1:1: big"}));
}

}  // namespace
}  // namespace datatest
