#include "tools/zipextract/Cli.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tools/zipextract/Terminal.h"
#include "zip/engine/ZipExtractor.h"

namespace zipextract {

namespace {

const char* const Usage =
    "usage: zipextract list ARCHIVE\n"
    "       zipextract extract ARCHIVE -d DEST [-p PASSWORD] "
    "[--overwrite always|never|prompt|newer|older]\n"
    "                          [--flat] [--root PREFIX] [--repair] [--classic] [PATTERN ...]\n";

struct TOptions {
  std::string Command;
  std::string Archive;
  std::string Dest;
  bool HaveDest = false;
  std::string Password;
  bool HavePassword = false;
  zip::TUZOverwriteMode Overwrite = zip::Prompt;
  bool Flat = false;
  std::string Root;
  bool Repair = false;
  bool Classic = false;  // parts named base.001, base.002, ...
  std::vector<std::string> Patterns;
};

// The engine takes Windows-style paths on every system; patterns name entries,
// whose stored paths use "/", so both are written with "\\" here.
std::string EnginePath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string ShownPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool ParseOverwrite(const std::string& text, zip::TUZOverwriteMode& mode) {
  static const struct {
    const char* Name;
    zip::TUZOverwriteMode Mode;
  } Modes[] = {{"always", zip::Always},
               {"never", zip::Never},
               {"prompt", zip::Prompt},
               {"newer", zip::ifNewer},
               {"older", zip::ifOlder}};
  for (const auto& m : Modes)
    if (text == m.Name) {
      mode = m.Mode;
      return true;
    }
  return false;
}

// False with a reason in error when the command line is not understood.
bool ParseArgs(const std::vector<std::string>& args, TOptions& o, std::string& error) {
  if (args.size() < 2 || (args[0] != "list" && args[0] != "extract")) {
    error = args.empty() ? "missing command" : "unknown command or missing archive";
    return false;
  }
  o.Command = args[0];
  o.Archive = args[1];
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (o.Command == "list") {
      error = "list takes only the archive";
      return false;
    }
    if (a == "-d" || a == "-p" || a == "--overwrite" || a == "--root") {
      if (!hasValue) {
        error = "option " + a + " needs a value";
        return false;
      }
      const std::string& v = args[++i];
      if (a == "-d") {
        o.Dest = v;
        o.HaveDest = true;
      } else if (a == "-p") {
        o.Password = v;
        o.HavePassword = true;
      } else if (a == "--root") {
        o.Root = v;
      } else if (!ParseOverwrite(v, o.Overwrite)) {
        error = "unknown overwrite mode '" + v + "'";
        return false;
      }
    } else if (a == "--flat") {
      o.Flat = true;
    } else if (a == "--repair") {
      o.Repair = true;
    } else if (a == "--classic") {
      o.Classic = true;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else {
      o.Patterns.push_back(a);
    }
  }
  if (o.Command == "extract" && !o.HaveDest) {
    error = "extract needs -d DEST";
    return false;
  }
  return true;
}

const char* MethodName(uint16_t method) {
  switch (method) {
    case 0:
      return "Stored";
    case 1:
      return "Shrunk";
    case 2:
    case 3:
    case 4:
    case 5:
      return "Reduced";
    case 6:
      return "Imploded";
    case 8:
      return "Deflated";
    case 9:
      return "Deflat64";
    case 12:
      return "BZip2";
    case 14:
      return "LZMA";
    default:
      return "Unknown";
  }
}

// The directory of a set of numbered parts is on its last part, so any part
// given stands for the highest-numbered base.NNN beside it; a part missing
// below that one then fails with an open error naming it.
std::string LastClassicPart(const std::string& given) {
  namespace fs = std::filesystem;
  const fs::path path(given);
  const std::string file = path.filename().string();
  const std::string base = file.substr(0, file.find('.'));
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code ec;
  fs::path last;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    const bool numbered =
        name.size() == base.size() + 4 && name.compare(0, base.size(), base) == 0 &&
        name[base.size()] == '.' &&
        std::all_of(name.end() - 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (numbered && (last.empty() || name > last.filename().string())) last = e.path();
  }
  return last.empty() ? given : (path.parent_path() / last.filename()).string();
}

// Names come from the archive: control characters are shown escaped, so that
// no name can break the one line per problem or drive the terminal.
std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::string EntryPath(const zip::TZipHeaderInfo& e) {
  return Printable(ShownPath(e.DirName() + e.FileName()));
}

// A stored path (backslash separators) that tries to leave the destination
// or to name something other than a file in it: rooted or UNC, a ':' anywhere
// (a drive, or an NTFS stream), or a component Windows folds onto "..".
// The engine keeps such entries inside the destination; the user is told.
bool IsUnsafePath(const std::string& stored) {
  if (!stored.empty() && stored[0] == '\\') return true;
  if (stored.find(':') != std::string::npos) return true;
  size_t start = 0;
  while (start <= stored.size()) {
    size_t end = stored.find('\\', start);
    if (end == std::string::npos) end = stored.size();
    const std::string part = stored.substr(start, end - start);
    if (part.find_first_not_of(". ") == std::string::npos &&
        std::count(part.begin(), part.end(), '.') >= 2)
      return true;
    start = end + 1;
  }
  return false;
}

// A rebuilt directory keeps a streamed entry whose data descriptor was never
// found with the empty sizes of its local header; every other streamed entry
// of a rebuilt directory took its sizes from its descriptor, and only an empty
// stored one can have a compressed size of 0, which never fails.
bool DataEndNotFound(const zip::TZipExtractor& engine, const zip::TZipHeaderInfo& e) {
  return engine.ArchiveRepaired && e.HasDataDescriptor() && e.CompressedSize() == 0;
}

const char* const DataEndNotFoundText = "damaged archive: the end of its data was not found";

int List(const TOptions& o, std::ostream& out) {
  zip::TZipExtractor engine;
  engine.DoProcessMessages = false;
  engine.IncompleteZipMode = zip::izAssumeNotAZip;
  engine.SetZipName(EnginePath(o.Archive));
  engine.ReadDirectory();
  char line[128];
  for (int32_t i = 0; i < engine.EntryCount(); ++i) {
    const zip::TZipHeaderInfo& e = engine.Entry(i);
    const uint32_t dt = e.FileDateTime;
    const std::string method =
        std::string(MethodName(e.EffectiveMethod())) + (e.IsEncrypted() ? "+" : "");
    std::snprintf(line, sizeof line, "%12" PRIu64 "  %04u-%02u-%02u %02u:%02u  %-9s  ",
                  e.UncompressedSize(), (dt >> 25) + 1980, (dt >> 21) & 0x0F, (dt >> 16) & 0x1F,
                  (dt >> 11) & 0x1F, (dt >> 5) & 0x3F, method.c_str());
    out << line << EntryPath(e) << '\n';
  }
  return exOk;
}

int Extract(const TOptions& o, std::ostream& err, bool interactive) {
  zip::TZipExtractor engine;
  TProgressBar bar;
  int failures = 0;
  int32_t selected = 0;
  bool unknownMethod = false;
  int32_t unsafeEntry = -1;    // the running entry, when its stored path is unsafe
  int32_t foldersChecked = 0;  // entries before this index were checked as folders
  auto report = [&](int32_t index, const std::string& what) {
    bar.Finish();
    err << "zipextract: " << EntryPath(engine.Entry(index))
        << (index == unsafeEntry ? ": unsafe path; " : ": ") << what << '\n';
    ++failures;
  };
  // Where the engine put a re-rooted entry, relative to the destination.
  auto placed = [&](const std::string& path) {
    const std::string prefix = engine.DestDir().empty() ? "" : engine.DestDir() + '\\';
    const bool inside = path.compare(0, prefix.size(), prefix) == 0;
    const std::string shown = Printable(ShownPath(inside ? path.substr(prefix.size()) : path));
    return shown.empty() ? std::string("skipped") : "extracted inside the destination as " + shown;
  };
  // Folder entries raise no event: each is looked at when the run has passed it.
  auto reportFoldersBefore = [&](int32_t end) {
    for (; foldersChecked < end; ++foldersChecked) {
      const zip::TZipHeaderInfo& e = engine.Entry(foldersChecked);
      if (!e.FileName().empty() || !(engine.DoAll || e.Matched)) continue;
      if (e.DirName().empty()) {
        // A name that decodes to nothing leaves an entry that nothing is made of.
        bar.Finish();
        err << "zipextract: entry " << foldersChecked + 1 << ": empty name; skipped\n";
        ++failures;
      } else if (IsUnsafePath(e.DirName())) {
        unsafeEntry = foldersChecked;
        report(foldersChecked, placed(engine.EntryFolder(e)));
      }
    }
  };

  engine.DoProcessMessages = false;
  engine.StreamBufferSize = 65536;
  if (o.Classic) engine.BlockMode = zip::bmClassic;
  engine.SetZipName(EnginePath(o.Classic ? LastClassicPart(o.Archive) : o.Archive));
  engine.SetDestDir(EnginePath(o.Dest));
  if (!o.Root.empty()) engine.SetRootDir(EnginePath(o.Root));
  engine.RecreateDirs = !o.Flat;
  engine.OverwriteMode = o.Overwrite;
  engine.IncompleteZipMode = o.Repair ? zip::izAssumeBad : zip::izAssumeMulti;
  engine.DoAll = o.Patterns.empty();
  for (const std::string& p : o.Patterns) engine.FilesList().Add(EnginePath(p));
  if (o.HavePassword) engine.Password = o.Password;

  engine.OnStartUnZipInfo = [&](zip::TObject*, int32_t numFiles, int64_t, bool&) {
    selected = numFiles;
  };
  engine.OnStartUnZip = [&](zip::TObject* sender, int32_t index, std::string&, bool&) {
    reportFoldersBefore(index);
    foldersChecked = std::max(foldersChecked, index + 1);
    unknownMethod = false;
    const zip::TZipHeaderInfo& e = sender->Entry(index);
    unsafeEntry = IsUnsafePath(e.DirName() + e.FileName()) ? index : -1;
  };
  engine.OnEndUnZip = [&](zip::TObject*, int32_t index, const std::string& fname) {
    if (index == unsafeEntry) report(index, placed(fname));
  };
  engine.OnTotalPercentDone = [&](zip::TObject*, int32_t percent) { bar.Show(percent); };
  engine.OnSkippingFile = [&](zip::TObject* sender, zip::TSkipReason reason, const std::string&,
                              int32_t index, bool&) {
    switch (reason) {
      case zip::srBadPassword:
        if (DataEndNotFound(*sender, sender->Entry(index)))
          report(index, DataEndNotFoundText);
        else
          report(index, o.HavePassword || interactive ? "skipped: wrong password"
                                                      : "skipped: encrypted, no password given");
        break;
      case zip::srNoOverwrite:
        report(index, "skipped: file exists");
        break;
      case zip::srCreateError:
        report(index, "skipped: cannot create the output file");
        break;
      default:
        report(index, "skipped");
        break;
    }
  };
  engine.OnBadCRC = [&](zip::TObject* sender, int32_t calc, int32_t stored, int32_t index) {
    const zip::TZipHeaderInfo& e = sender->Entry(index);
    char what[96];
    if (DataEndNotFound(*sender, e))
      std::snprintf(what, sizeof what, "%s", DataEndNotFoundText);
    else if (unknownMethod)
      std::snprintf(what, sizeof what, "unsupported compression method %u",
                    static_cast<unsigned>(e.EffectiveMethod()));
    else if (calc == stored)  // then the size is what failed
      std::snprintf(what, sizeof what, "damaged data (not the declared size of %" PRIu64 " bytes)",
                    e.UncompressedSize());
    else
      std::snprintf(what, sizeof what, "damaged data (CRC %08" PRIx32 ", expected %08" PRIx32 ")",
                    static_cast<uint32_t>(calc), static_cast<uint32_t>(stored));
    report(index, what);
  };
  engine.OnBadPassword = [&](zip::TObject* sender, int32_t index, std::string& newPassword) {
    if (!interactive) return;
    bar.Finish();
    std::string answer;
    if (ReadSecret("Password for " + EntryPath(sender->Entry(index)) + ": ", answer))
      newPassword = answer;
  };
  engine.OnHandleMessage = [&](zip::TObject*, int32_t id, const std::string& text,
                               const std::string&, uint32_t, int32_t& answer) {
    switch (id) {
      case zip::IDS_UNKNOWNMETHOD:
        unknownMethod = true;
        answer = zip::idOK;
        break;
      case zip::IDS_FILEEXISTALERT:
        bar.Finish();
        answer = interactive && AskYesNo(text) ? zip::idYes : zip::idNo;
        break;
      default:  // a disk request: there is no drive to change here
        answer = zip::idCancel;
        break;
    }
  };

  engine.Extract();
  reportFoldersBefore(engine.EntryCount());
  bar.Finish();
  if (!o.Patterns.empty() && selected == 0) {
    err << "zipextract: " << o.Archive << ": no entry matches the patterns\n";
    return exEntryFailed;
  }
  return failures == 0 ? exOk : exEntryFailed;
}

}  // namespace

int RunZipExtract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  bool interactive) {
  TOptions options;
  std::string error;
  if (!ParseArgs(args, options, error)) {
    err << "zipextract: " << error << '\n' << Usage;
    return exUsage;
  }
  try {
    return options.Command == "list" ? List(options, out) : Extract(options, err, interactive);
  } catch (const std::exception& e) {
    err << "zipextract: " << options.Archive << ": " << Printable(e.what()) << '\n';
    return exFatal;
  }
}

}  // namespace zipextract
