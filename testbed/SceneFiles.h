// Files the testbed and pivex-run write and read beside the scenes: numbered files that
// never overwrite an earlier one (pivex-scene-001.json, pivex-shot-001.png), scene
// documents written with pvJson in readable mode, documents read back with the reader's
// messages kept, and the short notice the title line shows after a save.
#ifndef TESTBED_SCENE_FILES_H
#define TESTBED_SCENE_FILES_H

#include <string>
#include <vector>

#include "common/pvSettings.h"

class pvWorld;

/// Largest number a numbered file takes; past it nothing more is written.
constexpr int32 kMaxFileNumber = 99999;

/// prefix + number with at least three digits + suffix: ("pivex-shot-", 7, ".png") gives
/// "pivex-shot-007.png".
std::string NumberedFileName(const char* prefix, int32 number, const char* suffix);

/// Writes bytes to a new file in directory named by NumberedFileName with the smallest
/// number from 1 whose file does not exist yet. The name is claimed atomically, so an
/// existing file is never overwritten. On success *name is the file name (without the
/// directory); on failure false, nothing is left behind and *error says why.
bool WriteNumberedFile(const std::string& directory, const char* prefix, const char* suffix,
                       const std::string& bytes, std::string* name, std::string* error);

/// Writes bytes to path, creating or truncating it; false with *error on failure (a
/// partly written file is removed).
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error);

/// The world's scene document as pvJson writes it in readable mode (floats as numbers).
std::string WorldDocument(pvWorld* world);

/// Saves the world's document as the next free pivex-scene-NNN.json in directory.
bool SaveWorldDocument(pvWorld* world, const std::string& directory, std::string* name, std::string* error);

/// Reads a scene document with pvJson. Everything the reader prints while reading (its
/// notes, skipped objects, the reason for a failure) is collected line by line in
/// *messages instead of reaching standard output. A path that is not a regular file
/// is refused with a message of its own, before the reader sees it. Returns the new
/// world (the caller owns it) or null.
pvWorld* ReadWorldDocument(const std::string& path, std::vector<std::string>* messages);

/// A line shown in the title area for a few seconds after a save.
class TitleNotice {
  public:
    /// How long a notice stays up.
    static constexpr int32 kMilliseconds = 3000;

    /// Shows text from nowMs (a millisecond clock) on.
    void Show(const std::string& text, int32 nowMs);
    /// The text while it is up at nowMs, null before the first Show and once it has expired.
    const char* Text(int32 nowMs) const;

  private:
    std::string m_text;
    int32 m_shownAt = 0;
    bool m_shown = false;
};

#endif
