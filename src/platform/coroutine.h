#pragma once
// C++20 coroutine types under one name: some standard libraries (clang 14's libc++, which the
// browser build uses) still keep them in std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace pk::co {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace pk::co
#else
#include <experimental/coroutine>
namespace pk::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace pk::co
#endif
