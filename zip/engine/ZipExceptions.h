// Failures of the extraction engine. Each carries only its message text.
#pragma once

#include "rtl/SysUtils.h"

namespace zip {

using Exception = rtl::Exception;

RTL_EXCEPTION(EZipException, Exception)
RTL_EXCEPTION(EBadZipFile, EZipException)
RTL_EXCEPTION(EIncompleteZip, EZipException)
RTL_EXCEPTION(ENotAZipFile, EZipException)
RTL_EXCEPTION(EFatalUnzipError, EZipException)
RTL_EXCEPTION(EUserCanceled, EZipException)
RTL_EXCEPTION(EBiggerThanUncompressed, EZipException)
RTL_EXCEPTION(ECantWriteUCF, EZipException)
RTL_EXCEPTION(ECanceledUnzipToBuffer, EZipException)

// Failures of the inflate glue.
RTL_EXCEPTION(EZLibError, Exception)
RTL_EXCEPTION(EZCompressionError, EZLibError)

}  // namespace zip
