#pragma once
// Gradient files ("vqd"): the chunk layouts "VQDD" (one gradient), "VQDC" (a
// named collection) and the older "VQD1". The gradient and collection
// classes load and save themselves (SaveToStream, LoadFromStream,
// SaveToFile, LoadFromFile); this header holds what lies around them.
#include <string>

#include "gradients/chunks.h"
#include "gradients/gradient.h"

// The messages of reading failures.
extern const char* const kGradientFileInvalid;  // "The color gradient file is not valid."
std::string GradientIndexMissingMessage(int index);

// The clipboard format a gradient's "VQDD" bytes travel under.
constexpr const char* kGradientClipboardFormat = "Tarnim Color Gradient";
// The file dialogs' filter, in the platform-neutral form "Text (*.ext)".
constexpr const char* kGradientFileFilter = "Color gradient files (*.vqd);;All files (*)";

// A key list as the single "KEYS" chunk of the "KeyData" property: "CKEY" or
// "OKEY" records by the list's kind (two keys: 56 bytes).
void SaveKeyData(const TTarnimGradientKeyList& keys, TChunkOutput& out);
// Replaces the keys by those of one "KEYS" chunk; records of the other kind
// are ignored. Throws ETarnimGradientError (keys unchanged) when invalid.
void LoadKeyData(TTarnimGradientKeyList& keys, TChunkInput& in);

// Every gradient file is written through here: the bytes go to a temporary
// file that replaces fileName once complete. Throws ETarnimGradientError
// "Cannot create file "NAME". REASON" on failure.
void WriteGradientFile(const std::string& fileName, const TChunkOutput& bytes);
