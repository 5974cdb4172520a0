// Exceptions: the failure kinds that asynchronous operations carry. A failure's message is shown
// to players as it stands, so it never holds secrets.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace hummbox::engine {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  virtual const char* KindName() const noexcept { return "Exception"; }
  std::string Message() const { return what(); }
};

#define HUMMBOX_EXCEPTION_KIND(Name, Base)                 \
  class Name : public Base {                               \
   public:                                                 \
    using Base::Base;                                      \
    const char* KindName() const noexcept override { return #Name; } \
  }

HUMMBOX_EXCEPTION_KIND(InvalidOperationException, Exception);
HUMMBOX_EXCEPTION_KIND(ArgumentException, Exception);
HUMMBOX_EXCEPTION_KIND(ArgumentOutOfRangeException, ArgumentException);
HUMMBOX_EXCEPTION_KIND(OperationCanceledException, Exception);
HUMMBOX_EXCEPTION_KIND(TimeoutException, Exception);
HUMMBOX_EXCEPTION_KIND(IOException, Exception);
HUMMBOX_EXCEPTION_KIND(InvalidDataException, Exception);
HUMMBOX_EXCEPTION_KIND(OverflowException, Exception);

// The message of any exception, ours or the standard library's.
std::string MessageOf(const std::exception_ptr& error);
// "Kind: message", how a caught failure is logged whole.
std::string DescribeException(const std::exception_ptr& error);
std::string DescribeException(const std::exception& error);

}  // namespace hummbox::engine
