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

std::string EntryPath(const zip::TZipHeaderInfo& e) {
  return ShownPath(e.DirName() + e.FileName());
}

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
  auto report = [&](const std::string& path, const std::string& what) {
    bar.Finish();
    err << "zipextract: " << path << ": " << what << '\n';
    ++failures;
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
  engine.OnStartUnZip = [&](zip::TObject*, int32_t, std::string&, bool&) { unknownMethod = false; };
  engine.OnTotalPercentDone = [&](zip::TObject*, int32_t percent) { bar.Show(percent); };
  engine.OnSkippingFile = [&](zip::TObject* sender, zip::TSkipReason reason, const std::string&,
                              int32_t index, bool&) {
    const std::string path = EntryPath(sender->Entry(index));
    switch (reason) {
      case zip::srBadPassword:
        report(path, o.HavePassword || interactive ? "skipped: wrong password"
                                                   : "skipped: encrypted, no password given");
        break;
      case zip::srNoOverwrite:
        report(path, "skipped: file exists");
        break;
      case zip::srCreateError:
        report(path, "skipped: cannot create the output file");
        break;
      default:
        report(path, "skipped");
        break;
    }
  };
  engine.OnBadCRC = [&](zip::TObject* sender, int32_t calc, int32_t stored, int32_t index) {
    const zip::TZipHeaderInfo& e = sender->Entry(index);
    char what[96];
    if (unknownMethod)
      std::snprintf(what, sizeof what, "unsupported compression method %u",
                    static_cast<unsigned>(e.EffectiveMethod()));
    else
      std::snprintf(what, sizeof what, "damaged data (CRC %08" PRIx32 ", expected %08" PRIx32 ")",
                    static_cast<uint32_t>(calc), static_cast<uint32_t>(stored));
    report(EntryPath(e), what);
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
    err << "zipextract: " << options.Archive << ": " << e.what() << '\n';
    return exFatal;
  }
}

}  // namespace zipextract
