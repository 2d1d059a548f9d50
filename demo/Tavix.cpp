// Stand-in for the product: records each start and its command line in
// Tavix-starts.log beside the executable, one line per start, each argument
// in brackets, so tests can see what the URL protocol handed over.
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string log = exe;
  log = log.substr(0, log.find_last_of('\\') + 1) + "Tavix-starts.log";
  std::string line = std::to_string(__argc - 1);
  for (int i = 1; i < __argc; ++i) line += std::string(" [") + __argv[i] + "]";
  if (FILE* f = std::fopen(log.c_str(), "ab")) {
    std::fprintf(f, "%s\r\n", line.c_str());
    std::fclose(f);
  }
  return 0;
}
