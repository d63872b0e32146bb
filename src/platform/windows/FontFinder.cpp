// The font finder on Windows: the file of the face the form asks for, in the Windows fonts folder, by the file name
// Windows installs it under. A look into one folder takes no time: nothing runs beside the game, and every answer is
// in at once.
#include "FontFinder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace {

// The faces the game and its dialogs ask for, by their files in a Windows installation: MS Sans Serif is a face of
// bitmaps that FreeType cannot scale, and Windows itself draws it with the outlines of Microsoft Sans Serif.
constexpr struct {
  const char* Family;
  const char* File;
} KnownFaces[] = {
    {"ms sans serif", "micross.ttf"},
    {"microsoft sans serif", "micross.ttf"},
    {"verdana", "verdana.ttf"},
    {"tahoma", "tahoma.ttf"},
    {"arial", "arial.ttf"},
    {"times new roman", "times.ttf"},
    {"courier new", "cour.ttf"},
    {"segoe ui", "segoeui.ttf"},
};

std::string Lower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Text;
}

// The Windows fonts folder, as UTF-8: the known folder where the shell has it, else the Windows folder's Fonts.
std::string FontsFolder() {
  static const std::string Folder = [] {
    std::wstring Path;
    PWSTR Known = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &Known) == S_OK && Known) Path = Known;
    CoTaskMemFree(Known);
    if (Path.empty()) {
      wchar_t Windows[MAX_PATH];
      const UINT Length = GetWindowsDirectoryW(Windows, MAX_PATH);
      if (Length > 0 && Length < MAX_PATH) Path = std::wstring(Windows, Length) + L"\\Fonts";
    }
    if (Path.empty()) return std::string();
    const int Bytes = WideCharToMultiByte(CP_UTF8, 0, Path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (Bytes <= 1) return std::string();
    std::string Utf8(static_cast<std::size_t>(Bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Path.c_str(), -1, Utf8.data(), Bytes, nullptr, nullptr);
    Utf8.pop_back();
    return Utf8;
  }();
  return Folder;
}

bool FileExists(const std::string& Utf8) {
  const int Length = MultiByteToWideChar(CP_UTF8, 0, Utf8.c_str(), -1, nullptr, 0);
  if (Length <= 0) return false;
  std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Utf8.c_str(), -1, Wide.data(), Length);
  const DWORD Attributes = GetFileAttributesW(Wide.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file of a face: the one Windows installs it under where it is known, else the name itself without its blanks
// (a face the user installed under its own name, "Verdana" as verdana.ttf); empty where the folder has neither.
std::string LookUp(const std::string& Family) {
  static std::map<std::string, std::string> Answers;
  const std::string Key = Lower(Family);
  if (const auto It = Answers.find(Key); It != Answers.end()) return It->second;
  std::string File;
  const std::string Folder = FontsFolder();
  if (!Folder.empty()) {
    std::string Named = Key;
    Named.erase(std::remove(Named.begin(), Named.end(), ' '), Named.end());
    std::string Candidates[] = {"", Named + ".ttf", Named + ".otf"};
    for (const auto& Face : KnownFaces)
      if (Key == Face.Family) Candidates[0] = Face.File;
    for (const std::string& Candidate : Candidates)
      if (!Candidate.empty() && File.empty() && FileExists(Folder + "\\" + Candidate)) File = Folder + "\\" + Candidate;
  }
  Answers[Key] = File;
  return File;
}

}  // namespace

void StartFontFinder() {}

void StopFontFinder() {}

bool LookUpFontFile(const std::string& Family, int, std::string& File) {
  File = LookUp(Family);
  return true;
}

bool FontFileAnswered(const std::string& Family, std::string& File) {
  File = LookUp(Family);
  return true;
}

std::string FontFileOf(const std::string& Family) { return LookUp(Family); }
