// The zipextract command line:
//   zipextract list    ARCHIVE
//   zipextract extract ARCHIVE -d DEST [-p PASSWORD] [--overwrite MODE] [--flat]
//                      [--root PREFIX] [--repair] [--classic] [PATTERN ...]
// A split set is extracted from its last part (base.zip); with --classic
// from any of its parts base.001, base.002, ...
// Exit status: 0 every selected entry extracted and checked; 1 some entry
// skipped or failed, or stored under a path that tries to leave the
// destination (it is kept inside, and named with where it went); 2 the
// archive could not be read or the run ended early; 3 bad command line.
// One line on stderr per entry concerned and per fatal error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zipextract {

enum TExitCode : int { exOk = 0, exEntryFailed = 1, exFatal = 2, exUsage = 3 };

// args excludes the program name. Listings go to out, problems to err.
// Passwords and overwrite questions are asked on the terminal only when
// interactive; otherwise the entry concerned fails with its line.
int RunZipExtract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  bool interactive);

}  // namespace zipextract
