#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kFewKeys = 40;

class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Prefs::Close();
        Prefs::DeleteAll();
        dir = fs::path(::testing::TempDir()) /
              ("prefs-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "settings.db").string();
    }
    void TearDown() override {
        Prefs::Close();
        Prefs::DeleteAll();
        fs::remove_all(dir);
    }
    std::vector<fs::path> DamagedCopies() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir))
            if (std::string name = e.path().filename().string();
                name.rfind("settings.db.damaged-", 0) == 0 &&
                name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
                out.push_back(e.path());
        return out;
    }
    // Rows on disk, read with a connection of its own.
    int RowsOnDisk() const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }
    fs::path dir;
    std::string file;
};

TEST_F(PrefsTest, WorksInMemoryWithoutOpen) {
    EXPECT_FALSE(Prefs::isOpen());
    Prefs::SetInt("level", 4);
    Prefs::SetString("name", "Robin");
    EXPECT_EQ(Prefs::GetInt("level"), 4);
    EXPECT_EQ(Prefs::GetString("name"), "Robin");
    EXPECT_TRUE(Prefs::Save());
    Prefs::DeleteKey("level");
    EXPECT_FALSE(Prefs::HasKey("level"));
    EXPECT_EQ(Prefs::GetInt("level", -1), -1);
}

TEST_F(PrefsTest, AnotherTypeReadsTheDefault) {
    Prefs::SetInt("i", 3);
    Prefs::SetFloat("f", 2.5f);
    Prefs::SetString("s", "12");
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        std::string asString;
    } cases[] = {
        {"i", 3, -1.0f, "default"},
        {"f", -1, 2.5f, "default"},
        {"s", -1, -1.0f, "12"},  // a number-like string stays a string
        {"missing", -1, -1.0f, "default"},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + (pass ? " after reopening" : ""));
            EXPECT_EQ(Prefs::GetInt(c.key, -1), c.asInt);
            EXPECT_EQ(Prefs::GetFloat(c.key, -1.0f), c.asFloat);
            EXPECT_EQ(Prefs::GetString(c.key, "default"), c.asString);
        }
        // The kinds survive the trip through the file.
        if (pass == 0) {
            ASSERT_TRUE(Prefs::Open(file));
            Prefs::SetInt("i", 3);
            Prefs::SetFloat("f", 2.5f);
            Prefs::SetString("s", "12");
            Prefs::Close();
            Prefs::DeleteAll();
            ASSERT_TRUE(Prefs::Open(file));
        }
    }
    EXPECT_EQ(Prefs::KindOf("f"), Prefs::Kind::Float);
}

TEST_F(PrefsTest, WritesReachTheFileOnlyAtSave) {
    ASSERT_TRUE(Prefs::Open(file));
    Prefs::SetInt("a", 1);
    Prefs::SetInt("b", 2);
    EXPECT_EQ(RowsOnDisk(), 0);
    ASSERT_TRUE(Prefs::Save());
    EXPECT_EQ(RowsOnDisk(), 2);
    Prefs::DeleteKey("a");
    ASSERT_TRUE(Prefs::Save());
    EXPECT_EQ(RowsOnDisk(), 1);
    Prefs::DeleteAll();
    Prefs::SetInt("c", 3);
    Prefs::Close();  // saves
    EXPECT_EQ(RowsOnDisk(), 1);
    ASSERT_TRUE(Prefs::Open(file));
    EXPECT_EQ(Prefs::Keys(), std::vector<std::string>{"c"});
}

TEST_F(PrefsTest, KeysAndValuesAreDataNotSql) {
    const std::string nasty = "x'); DROP TABLE prefs; --";
    const std::string withNul("a\0b", 3);
    ASSERT_TRUE(Prefs::Open(file));
    Prefs::SetString(nasty, nasty);
    Prefs::SetString("unicode \xe2\x98\x85", "\xe2\x98\x85 stars");
    Prefs::SetString(withNul, withNul);
    Prefs::SetString("empty", "");
    Prefs::SetFloat("tiny", 1e-30f);
    Prefs::SetInt("min", std::numeric_limits<int>::min());
    Prefs::Close();
    Prefs::DeleteAll();
    ASSERT_TRUE(Prefs::Open(file));
    EXPECT_EQ(Prefs::GetString(nasty), nasty);
    EXPECT_EQ(Prefs::GetString("unicode \xe2\x98\x85"), "\xe2\x98\x85 stars");
    EXPECT_EQ(Prefs::GetString(withNul), withNul);
    EXPECT_TRUE(Prefs::HasKey("empty"));
    EXPECT_EQ(Prefs::GetString("empty", "d"), "");
    EXPECT_EQ(Prefs::GetFloat("tiny"), 1e-30f);
    EXPECT_EQ(Prefs::GetInt("min"), std::numeric_limits<int>::min());
}

// A file that is not a database, and a real one with a page overwritten: both are moved aside
// with a log line and the store starts fresh and usable.
TEST_F(PrefsTest, DamagedFileIsMovedAsideAndStoreStartsFresh) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "garbage file" : "overwritten page");
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (variant == 0) {
            std::ofstream(file, std::ios::binary) << std::string(8192, 'Z');
        } else {
            ASSERT_TRUE(Prefs::Open(file));
            for (int i = 0; i < 2000; ++i)
                Prefs::SetString("key" + std::to_string(i), std::string(40, 'v'));
            Prefs::Close();
            {
                // Fold the log into the main file, then spoil the b-tree pages.
                sqlite3* db = nullptr;
                sqlite3_open(file.c_str(), &db);
                sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
                sqlite3_close(db);
            }
            std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(4096 * 3);
            f << std::string(4096 * 4, '\x5a');
        }
        Prefs::DeleteAll();
        auto before = Log::LastSequence();
        EXPECT_TRUE(Prefs::Open(file));
        EXPECT_TRUE(Prefs::Keys().empty());
        auto copies = DamagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_GT(fs::file_size(copies[0]), 0u);
        bool logged = false;
        for (auto& line : Log::Since(before))
            logged |= line.text.find("damaged") != std::string::npos;
        EXPECT_TRUE(logged);
        Prefs::SetInt("fresh", 1);
        ASSERT_TRUE(Prefs::Save());
        Prefs::Close();
        Prefs::DeleteAll();
        ASSERT_TRUE(Prefs::Open(file));
        EXPECT_EQ(Prefs::GetInt("fresh"), 1);
        Prefs::Close();
    }
}

// The game goes on in memory, but no save claims to have reached the disk: Save fails, the
// flag the game shows a notice from is up, and the log and the listener hear of it once.
TEST_F(PrefsTest, UnusableFolderFallsBackToMemoryAndSavesFail) {
    int told = 0;
    Prefs::SetFailureListener([&](const std::string&) { ++told; });
    std::uint64_t before = Log::LastSequence();
    EXPECT_FALSE(Prefs::Open((dir / "no" / "such" / "folder" / "settings.db").string()));
    EXPECT_FALSE(Prefs::isOpen());
    EXPECT_TRUE(Prefs::lastSaveFailed());
    Prefs::SetInt("still", 1);
    EXPECT_EQ(Prefs::GetInt("still"), 1);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(told, 1);
    int errors = 0;
    for (auto& line : Log::Since(before))
        if (line.level == LogLevel::Error) ++errors;
    EXPECT_EQ(errors, 1);
    // A store that opens again is fine again.
    ASSERT_TRUE(Prefs::Open(file));
    EXPECT_FALSE(Prefs::lastSaveFailed());
    EXPECT_TRUE(Prefs::Save());
    Prefs::SetFailureListener(nullptr);
}

// What Save answered as saved is in the main file: a write-ahead log damaged or cut short
// by a crash afterwards costs nothing of it, and dropping the log is reported.
TEST_F(PrefsTest, DamagedWriteAheadLogAfterASaveLosesNothingSaved) {
    struct Case {
        const char* what;
        // Leaves the log a crash left behind in its broken state.
        void (*damage)(const std::string& wal);
    };
    const Case cases[] = {
        {"garbage over the log",
         [](const std::string& wal) {
             std::ofstream(wal, std::ios::binary) << std::string(9000, 'x');
         }},
        {"log cut inside its header", [](const std::string& wal) { fs::resize_file(wal, 17); }},
        {"log cut inside a frame",
         [](const std::string& wal) { fs::resize_file(wal, 32 + 24 + 1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Log::SetEcho(false);
            if (!Prefs::Open(file)) _exit(3);
            for (int k = 0; k < kFewKeys; ++k)
                Prefs::SetInt("saved" + std::to_string(k), k);
            if (!Prefs::Save()) _exit(4);
            // Another writer leaves a committed transaction in the log and the process dies
            // before anyone folds it in: the state a crash leaves.
            sqlite3* raw = nullptr;
            if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) _exit(5);
            sqlite3_exec(raw, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
            sqlite3_exec(raw, "INSERT INTO prefs (key, kind, value) VALUES ('late', 0, 1)", nullptr,
                         nullptr, nullptr);
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
        std::string wal = file + "-wal";
        ASSERT_GT(fs::file_size(wal), 32u + 24u + 1000u);
        c.damage(wal);
        std::uint64_t before = Log::LastSequence();
        ASSERT_TRUE(Prefs::Open(file));
        for (int k = 0; k < kFewKeys; ++k)
            EXPECT_EQ(Prefs::GetInt("saved" + std::to_string(k), -1), k);
        bool reported = false;
        for (auto& line : Log::Since(before))
            reported = reported || line.text.find("discarded") != std::string::npos;
        EXPECT_TRUE(reported);
        EXPECT_EQ(fs::file_size(wal), 0u);  // folded in at open
        Prefs::Close();
        Prefs::DeleteAll();
    }
}

constexpr int kKeys = 24;

// The child: continues from the saved generation, writing every key of the next one per save;
// every seventh save empties the store first. Each finished save is reported on `report`.
[[noreturn]] void SaveForever(const std::string& file, int report) {
    Log::SetEcho(false);
    if (!Prefs::Open(file)) _exit(3);
    int generation = Prefs::GetInt("generation", 0);
    for (;;) {
        ++generation;
        if (generation % 7 == 0) Prefs::DeleteAll();
        // Built with append: GCC 12 misreads "k" + to_string(k) here as an overlapping copy.
        for (int k = 0; k < kKeys; ++k)
            Prefs::SetInt(std::string("k").append(std::to_string(k)), generation);
        Prefs::SetString("label", std::string("generation ").append(std::to_string(generation)));
        Prefs::SetFloat("half", generation * 0.5f);
        Prefs::SetInt("generation", generation);
        if (!Prefs::Save()) _exit(4);
        if (write(report, &generation, sizeof generation) != sizeof generation) _exit(5);
    }
}

TEST_F(PrefsTest, SurvivesBeingKilledWhileSaving) {
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> wait(0, 12000);  // microseconds
    int saved = 0;      // the generation on disk after the last kill
    int confirmed = 0;  // the newest save the child reported finished
    for (int round = 0; round < 200; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            SaveForever(file, pipeEnds[1]);
        }
        close(pipeEnds[1]);
        // Wait for the child's first finished save, so every round kills a store with data in
        // it however slow the machine is; then kill at a random moment of later saves.
        int first = 0;
        ASSERT_EQ(read(pipeEnds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
        confirmed = std::max(confirmed, first);
        std::this_thread::sleep_for(std::chrono::microseconds(wait(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
        int g;
        while (read(pipeEnds[0], &g, sizeof g) == sizeof g)
            confirmed = std::max(confirmed, g);
        close(pipeEnds[0]);

        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(Prefs::Open(file));
        int generation = Prefs::GetInt("generation", 0);
        ASSERT_GE(generation, confirmed) << "a finished save was lost";
        ASSERT_GE(generation, saved);
        if (generation > 0) {
            // One whole generation: no key from an older or newer save.
            for (int k = 0; k < kKeys; ++k)
                ASSERT_EQ(Prefs::GetInt(std::string("k").append(std::to_string(k)), -1), generation)
                    << "k" << k;
            ASSERT_EQ(Prefs::GetString("label"), "generation " + std::to_string(generation));
            ASSERT_EQ(Prefs::GetFloat("half"), generation * 0.5f);
            ASSERT_EQ(Prefs::Keys().size(), static_cast<std::size_t>(kKeys + 3));
        }
        saved = generation;
        Prefs::Close();
        Prefs::DeleteAll();
    }
    EXPECT_TRUE(DamagedCopies().empty());
    // Each round added at least one whole save on top of the last.
    EXPECT_GE(saved, 200);
}

}  // namespace
