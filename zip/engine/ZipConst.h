// The engine's numbered message table. A number doubles as the message
// identifier handed to the owner's message handler.
#pragma once

#include <string>

namespace zip {

enum : int {
  IDS_OPENZIP = 176,
  IDS_ZIPFILESFILTER = 177,
  IDS_CANCELDESTDIR = 178,
  IDS_INDEXOUTOFRANGE = 179,
  IDS_INCOMPLETEZIP = 182,
  IDS_INVALIDZIP = 183,
  IDS_INSERTDISK = 184,
  IDS_OFMULTISET = 185,
  IDS_CANCELZIPNAME = 186,
  IDS_SEEKERROR = 190,
  IDS_SEEKORIGINERROR = 191,
  IDS_PUTBACKOVERFLOW = 192,
  IDS_INFLATEOUTOFMEMORY = 193,
  IDS_PREMATUREEND = 194,
  IDS_REPLACEFILE = 195,
  IDS_FILEEXISTALERT = 196,
  IDS_UNKNOWNMETHOD = 197,
  IDS_ZIPERROR = 198,
  IDS_FILETOOBIG = 199,
  IDS_CANTWRITEUCF = 207,
};

// Text of message id; empty for a number the table does not hold.
std::string LoadZipStr(int id);

}  // namespace zip
