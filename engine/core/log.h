// The log: plain lines ("Class::Operation ...") to standard error and to a log file,
// with levels. The last lines are kept in memory with sequence numbers for tools.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

struct LogLine {
    std::uint64_t sequence;
    LogLevel level;
    std::string text;
};

namespace Log {
void Write(LogLevel level, std::string_view text);
inline void Debug(std::string_view t) {
    Write(LogLevel::Debug, t);
}
inline void Info(std::string_view t) {
    Write(LogLevel::Info, t);
}
inline void Warning(std::string_view t) {
    Write(LogLevel::Warning, t);
}
inline void Error(std::string_view t) {
    Write(LogLevel::Error, t);
}

// Lines below this level are dropped (default Info).
void SetMinimumLevel(LogLevel level);
// Mirror every line to this file (appending); empty closes it.
bool SetFile(const std::string& path);
// This run's log file: the last run's file moves to "<stem>.1<ext>" (windshot.1.log, replacing
// the one before), so the folder holds the last two runs and never grows.
bool StartRunFile(const std::string& path);
// Standard error on or off (tests keep it quiet).
void SetEcho(bool echo);
// Kept lines with a sequence number greater than `since`.
std::vector<LogLine> Since(std::uint64_t since);
std::uint64_t LastSequence();
const char* LevelName(LogLevel level);
}  // namespace Log

// Joins the arguments into one string: Str("level", 12, "stars") == "level12stars".
template <class... A>
std::string Str(const A&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

}  // namespace engine
