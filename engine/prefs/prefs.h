// The persistent settings store: string keys to int, float or string values.
//
// A write lands in memory at once and on disk at Save() (and at quit). A crash or power cut at
// any moment leaves the last save whole. Reading a key that holds another type gives the default.
#pragma once

#include <string>
#include <string_view>

namespace engine::Prefs {

// Opens (or creates) the store at `path`; a damaged file is moved aside and the store starts
// empty. Without Open the store lives in memory only.
bool Open(const std::string& path);
// Saves and closes.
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
// Writes every change since the last save in one transaction. False (logged) on failure.
bool Save();

}  // namespace engine::Prefs
