// Exceptions and small text helpers of the runtime layer.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace rtl {

// Base of every exception the product raises; carries only a message text.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }
  const char* what() const noexcept override { return FMessage.c_str(); }
  // Name of the most derived class ("EListError"), for handlers that show it.
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::string FMessage;
};

#define RTL_EXCEPTION(Name, Base)                               \
  class Name : public Base {                                    \
   public:                                                      \
    using Base::Base;                                           \
    const char* ClassName() const override { return #Name; }    \
  };

RTL_EXCEPTION(EListError, Exception)
RTL_EXCEPTION(EConvertError, Exception)
RTL_EXCEPTION(EStreamError, Exception)
RTL_EXCEPTION(EFileStreamError, EStreamError)
RTL_EXCEPTION(EFOpenError, EFileStreamError)
RTL_EXCEPTION(EFCreateError, EFileStreamError)
RTL_EXCEPTION(EReadError, EStreamError)
RTL_EXCEPTION(EWriteError, EStreamError)
RTL_EXCEPTION(EOSError, Exception)
RTL_EXCEPTION(EOleSysError, Exception)
RTL_EXCEPTION(EAbort, Exception)

// printf-style formatting into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string IntToStr(int64_t value);

// Text of the operating system's last error (errno / GetLastError).
std::string SysErrorMessage(int code);
int GetLastOSError();

}  // namespace rtl
