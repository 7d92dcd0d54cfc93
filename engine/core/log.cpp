/*
 * Keeps one process-wide log state behind a mutex. Write numbers each line that passes the level,
 * puts it in a bounded queue and sends it to standard error and an optional file. Since and
 * LastSequence let a reader poll that queue by number.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>

namespace engine::Log {
namespace {

struct State {
    std::mutex mutex;
    LogLevel minimum = LogLevel::Info;
    bool echo = true;
    std::FILE* file = nullptr;
    std::deque<LogLine> kept;
    std::uint64_t sequence = 0;
};

State& S() {
    static State s;
    return s;
}

constexpr std::size_t kKeptLines = 4096;

}  // namespace

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Write(LogLevel level, std::string_view text) {
    State& s = S();
    std::lock_guard lock(s.mutex);  // the background scene loader logs too
    // Dropped lines take no sequence number, so the numbers in the queue stay consecutive.
    if (level < s.minimum) return;
    ++s.sequence;
    s.kept.push_back({s.sequence, level, std::string(text)});
    if (s.kept.size() > kKeptLines) s.kept.pop_front();
    const char* prefix =
        level >= LogLevel::Warning ? (level == LogLevel::Error ? "error: " : "warning: ") : "";
    if (s.echo)
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    if (s.file) {
        std::fprintf(s.file, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        // Flushed line by line, so that a crash right after does not lose the last messages.
        std::fflush(s.file);
    }
}

void SetMinimumLevel(LogLevel level) {
    std::lock_guard lock(S().mutex);
    S().minimum = level;
}

bool SetFile(const std::string& path) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

bool StartRunFile(const std::string& path) {
    namespace fs = std::filesystem;
    // The file is closed before the rename, because some platforms refuse to rename an open file.
    // SetFile takes the mutex itself, so it must not be held here.
    SetFile("");
    fs::path p(path), previous = p;
    previous.replace_filename(p.stem().string() + ".1" + p.extension().string());
    std::error_code ec;
    if (fs::exists(p, ec)) fs::rename(p, previous, ec);  // replaces the older one
    return SetFile(path);
}

void SetEcho(bool echo) {
    std::lock_guard lock(S().mutex);
    S().echo = echo;
}

// A reader more than 4096 lines behind gets only what is still kept.
std::vector<LogLine> Since(std::uint64_t since) {
    std::lock_guard lock(S().mutex);
    std::vector<LogLine> out;
    for (const LogLine& l : S().kept)
        if (l.sequence > since) out.push_back(l);
    return out;
}

std::uint64_t LastSequence() {
    std::lock_guard lock(S().mutex);
    return S().sequence;
}

}  // namespace engine::Log
