/*
 * Turns fuzz bytes into what the targets need: a rewound memory stream, a cursor that takes
 * little-endian values off the front, a hand-built one-entry archive, or a file in a per-process
 * scratch folder. ExtractArchive ties these together: it writes the archive file, runs a quiet
 * extractor on it, then has CheckAndClean walk the scratch tree and empty the destination for the
 * next run.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fuzz {

void Fill(rtl::TMemoryStream& stream, const uint8_t* data, size_t size) {
  stream.Bytes().assign(data, data + size);
  // Replacing the bytes leaves the stream's position where it was, so it is reset here.
  stream.Seek(0, rtl::soBeginning);
}

uint8_t TInput::Byte() {
  // Past the end the cursor stays put and yields 0, so a short input reads as if zero-filled.
  if (Size == 0) return 0;
  --Size;
  return *Data++;
}
uint16_t TInput::Le16() {
  // The low byte is taken in its own statement, so it is always consumed first: bytes 34 12 give
  // 0x1234.
  const uint16_t lo = Byte();
  return static_cast<uint16_t>(lo | Byte() << 8);
}
uint32_t TInput::Le32() {
  const uint32_t lo = Le16();
  return lo | static_cast<uint32_t>(Le16()) << 16;
}
std::vector<uint8_t> TInput::Rest() {
  std::vector<uint8_t> rest(Data, Data + Size);
  Data += Size;
  Size = 0;
  return rest;
}

namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Append(std::vector<uint8_t>& b, const void* p, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  b.insert(b.end(), bytes, bytes + n);
}

}  // namespace

std::vector<uint8_t> ArchiveOf(const TRawEntry& e) {
  std::vector<uint8_t> b;
  const uint32_t dosTime = 0x52645000;
  // The local header sits at offset 0; its compressed size is Data's length, since Data is stored
  // as written.
  Put32(b, 0x04034B50);
  Put16(b, 20);
  Put16(b, e.Flags);
  Put16(b, e.Method);
  Put32(b, dosTime);
  Put32(b, e.Crc);
  Put32(b, static_cast<uint32_t>(e.Data.size()));
  Put32(b, e.UncompressedSize);
  Put16(b, static_cast<uint32_t>(e.Name.size()));
  Put16(b, static_cast<uint32_t>(e.Extra.size()));
  Append(b, e.Name.data(), e.Name.size());
  Append(b, e.Extra.data(), e.Extra.size());
  Append(b, e.Data.data(), e.Data.size());
  // The central header's offset equals the local header's length: 30 fixed bytes plus name, extra
  // and data.
  const size_t central = b.size();
  Put32(b, 0x02014B50);
  Put16(b, 20);
  Put16(b, 20);
  Put16(b, e.Flags);
  Put16(b, e.Method);
  Put32(b, dosTime);
  Put32(b, e.Crc);
  Put32(b, static_cast<uint32_t>(e.Data.size()));
  Put32(b, e.UncompressedSize);
  Put16(b, static_cast<uint32_t>(e.Name.size()));
  Put16(b, static_cast<uint32_t>(e.Extra.size()));
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  Put32(b, 0x20);
  Put32(b, 0);
  Append(b, e.Name.data(), e.Name.size());
  Append(b, e.Extra.data(), e.Extra.size());
  const size_t end = b.size();
  Put32(b, 0x06054B50);
  // End record: disk numbers 0, one entry on this disk and in all, then the directory's size and
  // offset, and an empty comment.
  Put32(b, 0);
  Put16(b, 1);
  Put16(b, 1);
  Put32(b, static_cast<uint32_t>(end - central));
  Put32(b, static_cast<uint32_t>(central));
  Put16(b, 0);
  return b;
}

TScratch::TScratch() {
  // The process id keeps parallel fuzz processes apart, and remove_all drops anything left by an
  // earlier process with the same id.
  Root = fs::temp_directory_path() / ("tavix-fuzz-" + std::to_string(getpid()));
  fs::remove_all(Root);
  fs::create_directories(Dest());
}

void TScratch::WriteArchive(const uint8_t* data, size_t size) const {
  std::ofstream(Archive(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void TScratch::CheckAndClean() const {
  const fs::path dest = Dest();
  for (const auto& e : fs::recursive_directory_iterator(Root)) {
    const fs::path& p = e.path();
    // The archive, the intermediate folder a and dest itself are the only paths allowed outside
    // dest's tree.
    if (p == Archive() || p == Root / "a" || p == dest) continue;
    const auto rel = p.lexically_relative(dest);
    // lexically_relative yields an empty path when none exists and a leading .. when p lies
    // outside dest; Root/a/x gives ../x and aborts.
    if (rel.empty() || *rel.begin() == "..") {
      std::fprintf(stderr, "written outside the destination: %s\n", p.c_str());
      std::abort();
    }
  }
  // Entries may leave read-only files behind: make them removable first.
  for (const auto& e : fs::recursive_directory_iterator(dest))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
  fs::remove_all(dest);
  fs::create_directories(dest);
}

const TScratch& Scratch() {
  // Built on first use and kept for the process, so every run shares one folder.
  static const TScratch scratch;
  return scratch;
}

void Quiet(zip::TZipExtractor& engine) {
  engine.DoProcessMessages = false;
  engine.DoAll = true;
  engine.RecreateDirs = true;
  engine.OverwriteMode = zip::Always;
  // Every prompt the engine raises is answered with cancel.
  engine.OnHandleMessage = [](zip::TObject*, int32_t, const std::string&, const std::string&,
                              uint32_t, int32_t& result) { result = zip::idCancel; };
}

std::string EnginePath(const fs::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

void ExtractArchive(const uint8_t* data, size_t size, const std::string& password) {
  const TScratch& scratch = Scratch();
  scratch.WriteArchive(data, size);
  {
    zip::TZipExtractor engine;
    Quiet(engine);
    engine.Password = password;
    engine.IncompleteZipMode = zip::izAssumeBad;
    engine.SetZipName(EnginePath(scratch.Archive()));
    engine.SetDestDir(EnginePath(scratch.Dest()));
    try {
      engine.ReadDirectory();
      engine.Extract();
    } catch (const rtl::Exception&) {
      // A refused archive or a failed write is an outcome, not a finding.
    }
  }
  scratch.CheckAndClean();
}

}  // namespace fuzz
