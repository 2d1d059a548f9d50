// The terminal services of zipextract: whether a stream is a terminal,
// questions asked on it, and the progress bar.
#pragma once

#include <string>

namespace zipextract {

bool StdinIsTerminal();
bool StderrIsTerminal();
// Asks on the terminal without echoing what is typed; false at end of input.
bool ReadSecret(const std::string& prompt, std::string& answer);
// A yes/no question on the terminal; anything but y or yes is no.
bool AskYesNo(const std::string& question);

// A one-line bar redrawn on stderr; silent when stderr is not a terminal.
class TProgressBar {
 public:
  TProgressBar() : FEnabled(StderrIsTerminal()) {}
  ~TProgressBar() { Finish(); }
  void Show(int percent);
  // Ends the bar's line so that other output starts on a fresh one.
  void Finish();

 private:
  bool FEnabled;
  bool FDrawn = false;
  int FLast = -1;
};

}  // namespace zipextract
