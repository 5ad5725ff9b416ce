// Fundamental types and macros of the engine's core module.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using SIZE_T = std::size_t;
using SSIZE_T = std::ptrdiff_t;
using UPTRINT = std::uintptr_t;
using PTRINT = std::intptr_t;

// The engine's character type is UTF-16 on Windows; we keep that so that every string has the same units.
using TCHAR = char16_t;
using ANSICHAR = char;
using UTF8CHAR = char;
using WIDECHAR = char16_t;

// The extra step lets a macro argument expand before ## joins the u prefix to it; TEXT(__FILE__)
// works only because of this.
#define TEXT_PASTE(x) u##x
#define TEXT(x) TEXT_PASTE(x)

#ifndef CORE_API
#define CORE_API
#endif

// A plain inline here, so it does not force the compiler to inline.
#define FORCEINLINE inline
#define FORCENOINLINE __attribute__((noinline))
// The double negation turns a value into 0 or 1, so that it can match the expected constant.
#define UNLIKELY(x) __builtin_expect(!!(x), 0)
#define LIKELY(x) __builtin_expect(!!(x), 1)

#define INDEX_NONE (-1)

enum EForceInit { ForceInit, ForceInitToZero };
enum ENoInit { NoInit };

namespace ESearchCase
{
// A plain enum inside a namespace gives scoped names such as ESearchCase::IgnoreCase, with
// ESearchCase::Type as the type.
enum Type { CaseSensitive, IgnoreCase };
}
namespace ESearchDir
{
enum Type { FromStart, FromEnd };
}

[[noreturn]] CORE_API void FDebug_AssertFailed(const char* Expr, const char* File, int Line);

// The do/while wrapper makes it one statement, so it can stand in an unbraced if/else. The
// expression is evaluated exactly once.
#define check(expr) do { if (UNLIKELY(!(expr))) FDebug_AssertFailed(#expr, __FILE__, __LINE__); } while (0)
// The message arguments are dropped unevaluated, so they must not have side effects that matter.
#define checkf(expr, ...) check(expr)
#define checkNoEntry() FDebug_AssertFailed("unreachable", __FILE__, __LINE__)
#define verify(expr) check(expr)
// Only yields the condition as a bool: a failure is neither reported nor fatal, and the caller has
// to branch on it.
#define ensure(expr) (!!(expr))
#define ensureMsgf(expr, ...) (!!(expr))
// Works on true arrays only; a pointer would give a meaningless count.
#define UE_ARRAY_COUNT(a) (sizeof(a) / sizeof((a)[0]))
#define STRUCT_OFFSET(Struct, Member) offsetof(Struct, Member)
#define PRAGMA_DISABLE_DEPRECATION_WARNINGS
#define PRAGMA_ENABLE_DEPRECATION_WARNINGS

// Declaring the copy operations also suppresses the implicit moves, so the type can be neither
// copied nor moved.
#define UE_NONCOPYABLE(T) T(const T&) = delete; T& operator=(const T&) = delete;

// Only casts; the receiving constructor or assignment does the move. A const argument stays const,
// so it is normally copied.
template <typename T> inline T&& MoveTemp(T& Value) { return static_cast<T&&>(Value); }
template <typename T> inline T&& MoveTemp(T&& Value) { return static_cast<T&&>(Value); }
template <typename T> inline T CopyTemp(const T& Value) { return Value; }
// T must be written out by the caller, because it can't be deduced from this parameter.
template <typename T> inline T&& Forward(std::remove_reference_t<T>& V) { return static_cast<T&&>(V); }
template <typename T> inline T&& Forward(std::remove_reference_t<T>&& V) { return static_cast<T&&>(V); }
template <typename T> inline void Swap(T& A, T& B) { T Tmp = MoveTemp(A); A = MoveTemp(B); B = MoveTemp(Tmp); }
template <typename T> inline void Exchange(T& A, T& B) { Swap(A, B); }
