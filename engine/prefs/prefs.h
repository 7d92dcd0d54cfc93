// The persistent settings store: string keys to int, float or string values.
//
// A write lands in memory at once and on disk at Save() (and at quit). A crash or power cut at
// any moment leaves the last save whole, and a save is in the main file when Save returns. Reading
// a key that holds another type gives the default.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::Prefs {

// Opens (or creates) the store at `path` and loads it, replacing what is in memory. A damaged
// file is moved aside ("<path>.damaged-<UTC time>") and the store starts empty. False (logged)
// when the file cannot be used at all; the store then lives in memory only, as it does
// without Open.
bool Open(const std::string& path);
// Saves and closes; the values stay readable in memory.
void Close();
bool isOpen();

void SetInt(std::string_view key, int value);
void SetFloat(std::string_view key, float value);
void SetString(std::string_view key, std::string_view value);
int GetInt(std::string_view key, int defaultValue = 0);
float GetFloat(std::string_view key, float defaultValue = 0);
std::string GetString(std::string_view key, std::string_view defaultValue = "");
bool HasKey(std::string_view key);
void DeleteKey(std::string_view key);
void DeleteAll();
// Writes every change since the last save in one transaction and moves it from the
// write-ahead log into the main file, so what was saved does not hang on the log surviving.
// False on failure (logged once until a save succeeds again), also when Open failed and the
// store lives in memory only; the changes are then kept and written by the next Save.
bool Save();
// True while what is set cannot reach the disk: the store's file could not be opened or the
// last save failed. The game tells the player that progress will not be kept.
bool lastSaveFailed();
// Called (with the reason) each time saving starts failing, for a notice on screen.
void SetFailureListener(std::function<void(const std::string& reason)> listener);

// For tools and the automation protocol.
enum class Kind { None, Int, Float, String };
Kind KindOf(std::string_view key);
std::vector<std::string> Keys();  // sorted
// The file the store was opened on; empty when in memory only.
std::string path();

}  // namespace engine::Prefs
