/*
 * Answers whether descriptors 0 and 2 are terminals, prompts on stderr and reads one line from
 * std::cin, and redraws a progress bar on stderr in place through a carriage return.
 */
#include "tools/zipextract/Terminal.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace zipextract {

#ifdef _WIN32
bool StdinIsTerminal() {
  return _isatty(0) != 0;
}
bool StderrIsTerminal() {
  return _isatty(2) != 0;
}
#else
bool StdinIsTerminal() {
  return isatty(0) != 0;
}
bool StderrIsTerminal() {
  return isatty(2) != 0;
}
#endif

bool ReadSecret(const std::string& prompt, std::string& answer) {
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
#ifdef _WIN32
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // Echo is restored only when the mode was both read and changed; when stdin is no console the
  // line is read with its mode untouched.
  bool restore = GetConsoleMode(in, &mode) && SetConsoleMode(in, mode & ~ENABLE_ECHO_INPUT);
  bool ok = static_cast<bool>(std::getline(std::cin, answer));
  if (restore) SetConsoleMode(in, mode);
#else
  termios saved{};
  // tcgetattr fails when stdin is not a terminal; the line is then read with no mode change and
  // nothing to restore.
  bool restore = tcgetattr(0, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(0, TCSAFLUSH, &quiet);
  }
  bool ok = static_cast<bool>(std::getline(std::cin, answer));
  if (restore) tcsetattr(0, TCSAFLUSH, &saved);
#endif
  std::fputs("\n", stderr);
  return ok;
}

bool AskYesNo(const std::string& question) {
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

void TProgressBar::Show(int percent) {
  if (!FEnabled || percent == FLast) return;
  constexpr int Width = 40;
  // Integer division: 50 gives 20 of the 40 marks and 99 gives 39, so the bar is full only at 100.
  const int filled = percent * Width / 100;
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(Width - filled), ' ').c_str(), percent);
  std::fflush(stderr);
  FLast = percent;
  FDrawn = true;
}

void TProgressBar::Finish() {
  // FLast goes back to -1 so that the next Show draws even the percentage last shown.
  if (FDrawn) std::fputs("\n", stderr);
  FDrawn = false;
  FLast = -1;
}

}  // namespace zipextract
