// Helpers shared by the fuzz targets: fuzz bytes as a stream or as an archive
// on disk, a scratch folder per process, and an engine that never asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "rtl/Classes.h"
#include "zip/engine/ZipExtractor.h"

namespace fuzz {

namespace fs = std::filesystem;

// A memory stream holding the bytes, positioned at 0.
void Fill(rtl::TMemoryStream& stream, const uint8_t* data, size_t size);

// Little-endian readers that take bytes off the front of the input, 0 past its end.
struct TInput {
  const uint8_t* Data;
  size_t Size;
  uint8_t Byte();
  uint16_t Le16();
  uint32_t Le32();
  std::vector<uint8_t> Rest();
};

// One stored entry of a hand-made archive; Data holds the entry's data as
// written (compressed and enciphered as the flags and method say).
struct TRawEntry {
  std::string Name = "entry.bin";
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint32_t Crc = 0;
  uint32_t UncompressedSize = 0;
  std::vector<uint8_t> Extra;  // the same in the local and the central header
  std::vector<uint8_t> Data;
};
std::vector<uint8_t> ArchiveOf(const TRawEntry& entry);

// This process's scratch folder: Root holds the archive and a/dest, and
// nothing else may appear under it.
struct TScratch {
  TScratch();
  fs::path Root;
  fs::path Archive() const { return Root / "archive.zip"; }
  fs::path Dest() const { return Root / "a" / "dest"; }
  void WriteArchive(const uint8_t* data, size_t size) const;
  // Aborts when anything but the archive and the destination's tree is
  // found under Root; then empties the destination.
  void CheckAndClean() const;
};
const TScratch& Scratch();

// The engine's paths are Windows-style; the runtime layer maps them back.
std::string EnginePath(const fs::path& p);

// An engine that extracts everything, never prompts and never pumps messages.
void Quiet(zip::TZipExtractor& engine);

// Reads the directory and extracts every entry into the scratch destination
// with the given password, swallowing the engine's reported failures, then
// checks that nothing was written outside the destination.
void ExtractArchive(const uint8_t* data, size_t size, const std::string& password);

}  // namespace fuzz
