// FString: the engine's dynamic UTF-16 string. Comparisons and case changes follow the engine's rules:
// only the ASCII letters have case, and == ignores it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Templates/TypeHash.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

// One Printf argument with its type recorded at compile time, so the formatter reads the right
// union member through Kind. Text is held by pointer, not copied, so it must outlive the call.
struct FStringFormatArg
{
	enum EKind : uint8 { Signed, Unsigned, Double, WideText, NarrowText, Pointer };
	EKind Kind;
	// Only the member that matches Kind may be read.
	union
	{
		int64 I;
		uint64 U;
		double D;
		const TCHAR* W;
		const char* N;
		const void* P;
	};
	template <typename T>
	FStringFormatArg(T Value)
	{
		using D = std::decay_t<T>;
		// Order matters: character pointers come before the general pointer case, or they would be
		// stored as addresses, and bool comes before the integers, or it would count as unsigned.
		// The local alias D hides the union member, hence this->D.
		if constexpr (std::is_same_v<D, const TCHAR*> || std::is_same_v<D, TCHAR*>) { Kind = WideText; W = Value; }
		else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) { Kind = NarrowText; N = Value; }
		else if constexpr (std::is_floating_point_v<D>) { Kind = Double; this->D = static_cast<double>(Value); }
		else if constexpr (std::is_enum_v<D>) { Kind = Signed; I = static_cast<int64>(Value); }
		else if constexpr (std::is_same_v<D, bool>) { Kind = Signed; I = Value ? 1 : 0; }
		else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) { Kind = Signed; I = Value; }
		else if constexpr (std::is_integral_v<D>) { Kind = Unsigned; U = Value; }
		else if constexpr (std::is_pointer_v<D>) { Kind = Pointer; P = Value; }
		else { static_assert(sizeof(D) == 0, "Printf takes numbers, characters pointers and TCHAR strings (use *Str)"); }
	}
};

// Wraps a std::u16string, so lengths and indices count UTF-16 units and leave out the terminating
// zero. Equals and Compare respect case by default, while the operators and the searches ignore
// it.
class CORE_API FString
{
public:
	using ElementType = TCHAR;

	FString() = default;
	FString(const FString&) = default;
	FString(FString&&) noexcept = default;
	FString& operator=(const FString&) = default;
	FString& operator=(FString&&) noexcept = default;
	// A null pointer gives an empty string. The pointer and length constructors below have no such
	// test.
	FString(const TCHAR* Str) : Data(Str ? Str : u"") {}
	// Takes exactly Len units: Str needs no terminator, and zeros inside the range are kept.
	FString(const TCHAR* Str, int32 Len) : Data(Str, Str + Len) {}
	FString(int32 Len, const TCHAR* Str) : Data(Str, Str + Len) {}
	// Narrow text is taken as UTF-8.
	FString(const char* Utf8);
	FString(const std::string& Utf8) : FString(Utf8.c_str()) {}
	// Taken by value and moved, so a caller that passes a temporary pays for no copy of the text.
	explicit FString(std::u16string Str) : Data(std::move(Str)) {}
	FString(std::u16string_view Str) : Data(Str) {}
	FString& operator=(const TCHAR* Str) { Data = Str ? Str : u""; return *this; }

	// The pointer is zero-terminated and belongs to this string; changing or destroying the string
	// can invalidate it.
	const TCHAR* operator*() const { return Data.c_str(); }
	int32 Len() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	// Slack is capacity to reserve for later appends, not a length; the string is empty afterwards
	// either way.
	void Empty(int32 Slack = 0) { Data.clear(); if (Slack) Data.reserve(Slack); }
	void Reset(int32 Slack = 0) { Empty(Slack); }
	void Reserve(int32 Count) { Data.reserve(Count); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }
	// Index must be below Len(), so the terminator can't be reached this way. A failed check does
	// not return.
	TCHAR& operator[](int32 Index) { check(IsValidIndex(Index)); return Data[Index]; }
	const TCHAR& operator[](int32 Index) const { check(IsValidIndex(Index)); return Data[Index]; }
	const std::u16string& GetStd() const { return Data; }
	// The UTF-8 form, for the platform layer's calls into the operating system.
	std::string ToUtf8() const;

	FString& Append(const FString& Str) { Data += Str.Data; return *this; }
	// Null appends nothing. The overload with a Count copies exactly that many units and does not
	// stop at a zero.
	FString& Append(const TCHAR* Str) { if (Str) Data += Str; return *this; }
	FString& Append(const TCHAR* Str, int32 Count) { Data.append(Str, Count); return *this; }
	FString& AppendChar(TCHAR Ch) { Data += Ch; return *this; }
	FString& AppendChars(const TCHAR* Str, int32 Count) { return Append(Str, Count); }
	FString& operator+=(const FString& Str) { return Append(Str); }
	FString& operator+=(const TCHAR* Str) { return Append(Str); }
	FString& operator+=(TCHAR Ch) { return AppendChar(Ch); }
	// Index may equal Len(), which appends.
	void InsertAt(int32 Index, TCHAR Ch) { Data.insert(Data.begin() + Index, Ch); }
	void InsertAt(int32 Index, const FString& Str) { Data.insert(Index, Str.Data); }
	// A Count past the end is cut to what is left: RemoveAt(2, 10) on "abcd" leaves "ab".
	void RemoveAt(int32 Index, int32 Count = 1) { Data.erase(Index, Count); }

	// Appends with exactly one "/" between the two parts (none when either is empty).
	void PathAppend(const TCHAR* Str, int32 StrLength);
	FString& operator/=(const FString& Str) { PathAppend(*Str, Str.Len()); return *this; }
	// Goes through a temporary FString to get the length PathAppend needs; a null Str becomes an
	// empty part.
	FString& operator/=(const TCHAR* Str) { return *this /= FString(Str); }

	friend FString operator+(const FString& A, const FString& B) { FString R(A); R += B; return R; }
	// The left side is a temporary, so its buffer is extended and moved out. In A + B + C only the
	// first + copies A; the second appends to that result.
	friend FString operator+(FString&& A, const FString& B) { A += B; return MoveTemp(A); }
	friend FString operator+(const FString& A, const TCHAR* B) { FString R(A); R += B; return R; }
	friend FString operator+(FString&& A, const TCHAR* B) { A += B; return MoveTemp(A); }
	friend FString operator+(const TCHAR* A, const FString& B) { FString R(A); R += B; return R; }
	friend FString operator/(const FString& A, const FString& B) { FString R(A); R /= B; return R; }
	friend FString operator/(const FString& A, const TCHAR* B) { FString R(A); R /= B; return R; }
	friend FString operator/(const TCHAR* A, const FString& B) { FString R(A); R /= B; return R; }

	// The result is negative, zero or positive, as Equals and operator< use it.
	int32 Compare(const FString& Other, ESearchCase::Type Case = ESearchCase::CaseSensitive) const;
	bool Equals(const FString& Other, ESearchCase::Type Case = ESearchCase::CaseSensitive) const
	{
		return Compare(Other, Case) == 0;
	}
	// "ABC" == "abc" is true, while Equals("abc") on "ABC" is false unless IgnoreCase is passed.
	friend bool operator==(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::IgnoreCase); }
	// A null B is turned into an empty string, so it equals an empty A.
	friend bool operator==(const FString& A, const TCHAR* B) { return A.Equals(FString(B), ESearchCase::IgnoreCase); }
	friend bool operator==(const TCHAR* A, const FString& B) { return B == A; }
	friend bool operator!=(const FString& A, const FString& B) { return !(A == B); }
	friend bool operator!=(const FString& A, const TCHAR* B) { return !(A == B); }
	// Ignores case like ==, so two strings that differ only in case are equivalent in sorted
	// containers too.
	friend bool operator<(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }

	// Returns INDEX_NONE when there is no match, which Contains relies on; test against it, since
	// 0 is a match at the start.
	int32 Find(const FString& Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase,
		ESearchDir::Type Dir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	int32 Find(const TCHAR* Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase,
		ESearchDir::Type Dir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const
	{
		return Find(FString(Sub), Case, Dir, StartPosition);
	}
	bool Contains(const FString& Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase,
		ESearchDir::Type Dir = ESearchDir::FromStart) const
	{
		return Find(Sub, Case, Dir) != INDEX_NONE;
	}
	bool FindChar(TCHAR Ch, int32& OutIndex) const;
	bool FindLastChar(TCHAR Ch, int32& OutIndex) const;
	bool StartsWith(const FString& Prefix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& Suffix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
	bool Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type Case = ESearchCase::IgnoreCase,
		ESearchDir::Type Dir = ESearchDir::FromStart) const;

	FString Left(int32 Count) const { return Mid(0, Count); }
	// LeftChop(2) on "abcde" asks for Mid(0, 3) and gives "abc". A Count above Len() passes Mid a
	// negative count.
	FString LeftChop(int32 Count) const { return Mid(0, Len() - Count); }
	// Count is clamped to 0..Len() first, so the start can't go negative. On "abcde", Right(2)
	// becomes Mid(3, 2) and Right(9) becomes Mid(0, 5).
	FString Right(int32 Count) const { const int32 N = Count < 0 ? 0 : (Count > Len() ? Len() : Count); return Mid(Len() - N, N); }
	FString RightChop(int32 Count) const { return Mid(Count < 0 ? 0 : Count); }
	// The default Count is the largest int32 and stands for the rest of the string; adding it to a
	// Start above 0 would overflow int32.
	FString Mid(int32 Start, int32 Count = 0x7fffffff) const;
	// The Inline forms build the result as a new string and assign it, so pointers taken earlier
	// with operator* must not be used afterwards.
	void LeftInline(int32 Count) { *this = Left(Count); }
	void LeftChopInline(int32 Count) { *this = LeftChop(Count); }
	void RightChopInline(int32 Count) { *this = RightChop(Count); }
	void MidInline(int32 Start, int32 Count = 0x7fffffff) { *this = Mid(Start, Count); }

	FString ToUpper() const;
	FString ToLower() const;
	void ToUpperInline() { *this = ToUpper(); }
	void ToLowerInline() { *this = ToLower(); }
	FString TrimStart() const;
	FString TrimEnd() const;
	FString TrimStartAndEnd() const { return TrimStart().TrimEnd(); }
	void TrimStartInline() { *this = TrimStart(); }
	void TrimEndInline() { *this = TrimEnd(); }
	void TrimStartAndEndInline() { *this = TrimStartAndEnd(); }
	FString TrimQuotes(bool* bQuotesRemoved = nullptr) const;
	FString Reverse() const { return FString(std::u16string(Data.rbegin(), Data.rend())); }

	FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
	int32 ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type Case = ESearchCase::IgnoreCase);
	// Matches the exact unit, case included, unlike Replace, whose default ignores case. The
	// length stays the same.
	void ReplaceCharInline(TCHAR From, TCHAR To) { for (TCHAR& C : Data) if (C == From) C = To; }

	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool bCullEmpty = true) const;
	int32 ParseIntoArrayLines(TArray<FString>& OutArray, bool bCullEmpty = true) const;
	bool IsNumeric() const;

	// Arguments are taken by value, so string literals and arrays decay to pointers. An FString is
	// refused at compile time; pass *Str.
	template <typename... ArgTypes>
	static FString Printf(const TCHAR* Format, ArgTypes... Args)
	{
		// The leading dummy keeps the array from having zero elements when there are no arguments.
		// With two arguments it holds three, and Packed + 1 skips the dummy.
		const FStringFormatArg Packed[] = {FStringFormatArg(0), FStringFormatArg(Args)...};
		return PrintfImpl(Format, Packed + 1, static_cast<int32>(sizeof...(Args)));
	}
	static FString PrintfImpl(const TCHAR* Format, const FStringFormatArg* Args, int32 NumArgs);
	static FString FromInt(int32 Value);
	static FString SanitizeFloat(double Value, int32 MinFractionalDigits = 1);
	static FString Chr(TCHAR Ch) { return FString(std::u16string(1, Ch)); }
	// Count must not be negative, because it is converted to an unsigned size.
	static FString ChrN(int32 Count, TCHAR Ch) { return FString(std::u16string(Count, Ch)); }
	// Items can be whatever += accepts: FString, TCHAR text or a single TCHAR. An empty range
	// gives an empty string.
	template <typename RangeType>
	static FString Join(const RangeType& Range, const TCHAR* Separator)
	{
		FString Result;
		// A flag is used instead of testing Result for emptiness, so an empty first item still
		// gets its separator: "" and "a" joined with "," give ",a".
		bool bFirst = true;
		for (const auto& Item : Range)
		{
			if (!bFirst) Result += Separator;
			Result += Item;
			bFirst = false;
		}
		return Result;
	}

	auto begin() { return Data.begin(); }
	auto end() { return Data.end(); }
	auto begin() const { return Data.begin(); }
	auto end() const { return Data.end(); }

private:
	std::u16string Data;
};

// Hash containers need equal keys to have equal hashes, and == ignores ASCII case, so "Ab" and
// "aB" must hash alike.
CORE_API uint32 GetTypeHash(const FString& S);
// Test output: the UTF-8 text in quotes.
CORE_API void PrintTo(const FString& S, std::ostream* Os);

// ASCII-only case rules, as the engine applies them to its strings.
struct FChar
{
	// Upper and lower case ASCII letters are 32 apart: 'a' is 97 and becomes 65, 'A'. Units
	// outside a to z come back unchanged, accented letters included.
	static TCHAR ToUpper(TCHAR C) { return (C >= 'a' && C <= 'z') ? TCHAR(C - 32) : C; }
	static TCHAR ToLower(TCHAR C) { return (C >= 'A' && C <= 'Z') ? TCHAR(C + 32) : C; }
	// Covers only these six ASCII characters; a no-break space, for one, is not whitespace here.
	static bool IsWhitespace(TCHAR C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f'; }
	static bool IsDigit(TCHAR C) { return C >= '0' && C <= '9'; }
	static bool IsAlpha(TCHAR C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
	static bool IsAlnum(TCHAR C) { return IsAlpha(C) || IsDigit(C); }
};

struct CORE_API FCString
{
	// Null counts as length 0.
	static int32 Strlen(const TCHAR* S) { return S ? static_cast<int32>(std::char_traits<TCHAR>::length(S)) : 0; }
	// Both texts are copied into FStrings first, so null compares equal to empty text, at the cost
	// of two temporary strings per call.
	static int32 Strcmp(const TCHAR* A, const TCHAR* B) { return FString(A).Compare(FString(B)); }
	static int32 Stricmp(const TCHAR* A, const TCHAR* B) { return FString(A).Compare(FString(B), ESearchCase::IgnoreCase); }
	static int32 Atoi(const TCHAR* S);
	static int64 Atoi64(const TCHAR* S);
	static double Atod(const TCHAR* S);
	// Parses as double and then narrows, so the value is rounded to float precision.
	static float Atof(const TCHAR* S) { return static_cast<float>(Atod(S)); }
	static TCHAR* Strncpy(TCHAR* Dest, const TCHAR* Src, int32 MaxLen);
};

// Scoped conversions, as the engine's macros give them; the pointer lives until the end of the full expression.
class CORE_API FTCHARToUTF8
{
public:
	explicit FTCHARToUTF8(const TCHAR* Str);
	const char* Get() const { return Converted.c_str(); }
	// Counts bytes, not TCHARs: one "é" is a single TCHAR but two bytes in UTF-8.
	int32 Length() const { return static_cast<int32>(Converted.size()); }
private:
	std::string Converted;
};
class CORE_API FUTF8ToTCHAR
{
public:
	explicit FUTF8ToTCHAR(const char* Str) : Converted(Str) {}
	// Copies Len bytes into a std::string first, so Str needs no terminator of its own.
	explicit FUTF8ToTCHAR(const char* Str, int32 Len) : Converted(std::string(Str, Len)) {}
	const TCHAR* Get() const { return *Converted; }
	int32 Length() const { return Converted.Len(); }
private:
	FString Converted;
};
// Builds an unnamed converter whose buffer Get() points into. Pass the result straight to a call;
// to keep the text longer, hold a named FTCHARToUTF8.
#define TCHAR_TO_UTF8(Str) (FTCHARToUTF8((const TCHAR*)(Str)).Get())
#define UTF8_TO_TCHAR(Str) (FUTF8ToTCHAR((const char*)(Str)).Get())
// The ANSI names are aliases for the UTF-8 conversions; no system code page is involved.
#define TCHAR_TO_ANSI(Str) TCHAR_TO_UTF8(Str)
#define ANSI_TO_TCHAR(Str) UTF8_TO_TCHAR(Str)

// The identity overload lets generic code call LexToString on a value that is already a string.
inline FString LexToString(const FString& S) { return S; }
inline FString LexToString(int32 V) { return FString::FromInt(V); }
inline FString LexToString(bool B) { return B ? FString(TEXT("true")) : FString(TEXT("false")); }
// The float is widened to double before it is formatted.
inline FString LexToString(float V) { return FString::SanitizeFloat(V); }
inline FString LexToString(double V) { return FString::SanitizeFloat(V); }
inline FString LexToString(int64 V) { return FString::Printf(TEXT("%lld"), V); }
inline FString LexToString(uint32 V) { return FString::Printf(TEXT("%u"), V); }
