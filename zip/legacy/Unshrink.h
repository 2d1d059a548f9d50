// Decoder of the shrinking method (method 1): LZW with code widths growing
// from 9 to 13 bits and partial clearing of the code table, both under the
// compressor's control.
#pragma once

#include "zip/model/ZipPipeline.h"

namespace zip {

// Decodes the entry's whole compressed data, then flushes the output. Damaged
// data end decoding early; the CRC check of the entry then fails it.
void Unshrink(TZipPipeline& p);

}  // namespace zip
