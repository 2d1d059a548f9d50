/*
 * Runs zipextract on the arguments after the program name, interactive exactly when stdin is a
 * terminal.
 */
#include <iostream>

#include "tools/zipextract/Cli.h"
#include "tools/zipextract/Terminal.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return zipextract::RunZipExtract(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                   std::cerr, zipextract::StdinIsTerminal());
}
