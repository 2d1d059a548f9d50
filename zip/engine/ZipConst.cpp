/*
 * Maps message numbers to fixed English texts by a linear search of one constant table. Some texts
 * carry a %d for rtl::Format, and the filter text uses the '|' pairs that OpenArchiveDialog
 * expects.
 */
#include "zip/engine/ZipConst.h"

#include <algorithm>
#include <iterator>

namespace zip {

namespace {

struct TMessage {
  int Id;
  const char* Text;
};

// The order of the rows does not matter because the lookup matches on Id. If an Id appeared twice,
// the first row would win.
constexpr TMessage Messages[] = {
    {IDS_OPENZIP, "Open a Zip File"},
    {IDS_ZIPFILESFILTER,
     "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files (*.*)|*.*"},
    {IDS_CANCELDESTDIR, "User canceled Set Desination Directory"},
    {IDS_INDEXOUTOFRANGE, "Index %d is out of range"},
    {IDS_INCOMPLETEZIP, "Incomplete Zip File"},
    {IDS_INVALIDZIP, "Not a valid zip file!"},
    {IDS_INSERTDISK, "Please insert disk "},
    {IDS_OFMULTISET, " of the multi-disk set."},
    {IDS_CANCELZIPNAME, "User canceled setting zip file name."},
    {IDS_SEEKERROR, "Seek error"},
    {IDS_SEEKORIGINERROR, "Invalid seek origin (%d)"},
    {IDS_PUTBACKOVERFLOW, "Putback overflow"},
    {IDS_INFLATEOUTOFMEMORY, "*** inflate out of memory ***"},
    {IDS_PREMATUREEND, "Premature end of file reached"},
    {IDS_REPLACEFILE, "Replace existing file "},
    {IDS_FILEEXISTALERT, "File Exists Alert"},
    {IDS_UNKNOWNMETHOD, "Unknown Compression Method"},
    {IDS_ZIPERROR, "Zip Error"},
    {IDS_FILETOOBIG, "File is larger than uncompressed size!"},
    {IDS_CANTWRITEUCF, "Cant write uncompressed file"},
};

}  // namespace

// An unknown id gives an empty string, so a caller that formats the result gets empty text instead
// of an exception.
std::string LoadZipStr(int id) {
  auto it = std::find_if(std::begin(Messages), std::end(Messages),
                         [id](const TMessage& m) { return m.Id == id; });
  return it == std::end(Messages) ? std::string() : std::string(it->Text);
}

}  // namespace zip
