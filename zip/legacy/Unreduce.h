// Decoder of the reducing method (methods 2 to 5): follower sets per
// preceding byte, then run-length copies introduced by the escape byte 144.
#pragma once

#include "zip/model/ZipPipeline.h"

namespace zip {

// factor is the compression factor, method - 1 (1 to 4). Decodes until the
// entry's uncompressed size is produced, then flushes the output.
void Unreduce(TZipPipeline& p, int factor);

}  // namespace zip
