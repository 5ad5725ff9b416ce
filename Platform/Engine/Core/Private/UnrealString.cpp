/*
 * Implements the engine string on UTF-16 storage: conversion to and from UTF-8, searching,
 * cutting, splitting, number text and printf-style formatting. Most operations build on a few
 * others: Split, ReplaceInline and ParseIntoArray locate text with Find, and the cutting methods
 * rely on Mid to clamp ranges. Narrow text enters through AppendUtf8AsUtf16 and leaves through
 * AppendUtf16AsUtf8. Lengths and positions count UTF-16 units, so a character outside the basic
 * plane takes two.
 */
#include "Containers/UnrealString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace
{
void AppendUtf8AsUtf16(std::u16string& Out, const char* Utf8, size_t Len)
{
	const auto* S = reinterpret_cast<const unsigned char*>(Utf8);
	size_t I = 0;
	while (I < Len)
	{
		uint32 Code = S[I];
		int Extra = 0;
		// The lead byte tells how many continuation bytes follow and holds the top bits; each
		// later byte adds six. E2 82 AC starts as 2, becomes 0x82, then 0x20AC. A stray
		// continuation byte becomes U+FFFD.
		if (Code >= 0xF0 && Code < 0xF8) { Code &= 0x07; Extra = 3; }
		else if (Code >= 0xE0) { Code &= 0x0F; Extra = 2; }
		else if (Code >= 0xC0) { Code &= 0x1F; Extra = 1; }
		else if (Code >= 0x80) { Code = 0xFFFD; }
		++I;
		for (int K = 0; K < Extra; ++K, ++I)
		{
			// A cut or broken sequence gives one U+FFFD. The offending byte is not consumed, so it
			// is decoded next as a lead byte of its own.
			if (I >= Len || (S[I] & 0xC0) != 0x80)
			{
				Code = 0xFFFD;
				break;
			}
			Code = (Code << 6) | (S[I] & 0x3F);
		}
		if (Code >= 0x10000)
		{
			// Splits the code into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
			// bits give D83D and lower ten bits DE00.
			Code -= 0x10000;
			Out += TCHAR(0xD800 + (Code >> 10));
			Out += TCHAR(0xDC00 + (Code & 0x3FF));
		}
		else
		{
			Out += TCHAR(Code);
		}
	}
}

void AppendUtf16AsUtf8(std::string& Out, const TCHAR* S, size_t Len)
{
	for (size_t I = 0; I < Len; ++I)
	{
		uint32 Code = S[I];
		if (Code >= 0xD800 && Code < 0xDC00 && I + 1 < Len && S[I + 1] >= 0xDC00 && S[I + 1] < 0xE000)
		{
			Code = 0x10000 + ((Code - 0xD800) << 10) + (S[I + 1] - 0xDC00);
			++I;
		}
		// The size of the code picks one to four bytes. 0xE9 takes two: C0 | 3 = C3 and 80 | 29 =
		// A9, in hexadecimal.
		if (Code < 0x80) { Out += char(Code); }
		else if (Code < 0x800) { Out += char(0xC0 | (Code >> 6)); Out += char(0x80 | (Code & 0x3F)); }
		else if (Code < 0x10000)
		{
			Out += char(0xE0 | (Code >> 12));
			Out += char(0x80 | ((Code >> 6) & 0x3F));
			Out += char(0x80 | (Code & 0x3F));
		}
		else
		{
			Out += char(0xF0 | (Code >> 18));
			Out += char(0x80 | ((Code >> 12) & 0x3F));
			Out += char(0x80 | ((Code >> 6) & 0x3F));
			Out += char(0x80 | (Code & 0x3F));
		}
	}
}

int CompareChars(TCHAR A, TCHAR B, ESearchCase::Type Case)
{
	if (Case == ESearchCase::IgnoreCase)
	{
		A = FChar::ToLower(A);
		B = FChar::ToLower(B);
	}
	// Both units are widened to int first, so the difference cannot overflow and its sign gives
	// the order.
	return int(A) - int(B);
}
} // namespace

void FDebug_AssertFailed(const char* Expr, const char* File, int Line)
{
	std::fprintf(stderr, "Assertion failed: %s [%s:%d]\n", Expr, File, Line);
	std::fflush(stderr);
	std::abort();
}

FString::FString(const char* Utf8)
{
	if (Utf8)
	{
		AppendUtf8AsUtf16(Data, Utf8, std::char_traits<char>::length(Utf8));
	}
}

std::string FString::ToUtf8() const
{
	std::string Out;
	Out.reserve(Data.size());
	AppendUtf16AsUtf8(Out, Data.data(), Data.size());
	return Out;
}

FTCHARToUTF8::FTCHARToUTF8(const TCHAR* Str)
{
	if (Str)
	{
		AppendUtf16AsUtf8(Converted, Str, std::char_traits<TCHAR>::length(Str));
	}
}

void FString::PathAppend(const TCHAR* Str, int32 StrLength)
{
	// Must come first, as the tests below read Str[0].
	if (StrLength == 0)
	{
		return;
	}
	// Puts one slash at the join: "a" with "b" and "a/" with "/b" both give "a/b". An empty left
	// side gets none, so a relative path does not turn absolute.
	if (!Data.empty() && Data.back() != '/' && Data.back() != '\\' && Str[0] != '/')
	{
		Data += u'/';
	}
	else if (!Data.empty() && Data.back() == '/' && Str[0] == '/')
	{
		++Str;
		--StrLength;
	}
	Data.append(Str, StrLength);
}

int32 FString::Compare(const FString& Other, ESearchCase::Type Case) const
{
	const size_t N = Data.size() < Other.Data.size() ? Data.size() : Other.Data.size();
	for (size_t I = 0; I < N; ++I)
	{
		if (const int D = CompareChars(Data[I], Other.Data[I], Case))
		{
			return D;
		}
	}
	// With equal common parts the shorter string sorts first: "ab" against "abc" gives -1. Callers
	// can rely on the sign alone, not on the size.
	return int32(Data.size()) - int32(Other.Data.size());
}

int32 FString::Find(const FString& Sub, ESearchCase::Type Case, ESearchDir::Type Dir, int32 StartPosition) const
{
	const int32 N = Len();
	const int32 M = Sub.Len();
	if (M == 0)
	{
		// An empty Sub matches without a search: at the start position going forward, at the end
		// of the string going backward.
		return Dir == ESearchDir::FromStart ? (StartPosition == INDEX_NONE ? 0 : StartPosition) : N;
	}
	auto MatchAt = [&](int32 At)
	{
		for (int32 K = 0; K < M; ++K)
		{
			if (CompareChars(Data[At + K], Sub.Data[K], Case) != 0)
			{
				return false;
			}
		}
		return true;
	};
	if (Dir == ESearchDir::FromStart)
	{
		// The bound keeps MatchAt inside the string; a Sub longer than the string never enters the
		// loop.
		for (int32 At = StartPosition == INDEX_NONE ? 0 : StartPosition; At + M <= N; ++At)
		{
			if (MatchAt(At)) return At;
		}
	}
	else
	{
		// Going backward, StartPosition is where a match must end at the latest. In "abcabc",
		// "abc" is found at 3 by default, but at 0 with StartPosition 5.
		int32 At = (StartPosition == INDEX_NONE ? N : StartPosition) - M;
		for (; At >= 0; --At)
		{
			if (MatchAt(At)) return At;
		}
	}
	return INDEX_NONE;
}

bool FString::FindChar(TCHAR Ch, int32& OutIndex) const
{
	const size_t At = Data.find(Ch);
	OutIndex = At == std::u16string::npos ? INDEX_NONE : int32(At);
	return OutIndex != INDEX_NONE;
}

bool FString::FindLastChar(TCHAR Ch, int32& OutIndex) const
{
	const size_t At = Data.rfind(Ch);
	OutIndex = At == std::u16string::npos ? INDEX_NONE : int32(At);
	return OutIndex != INDEX_NONE;
}

bool FString::StartsWith(const FString& Prefix, ESearchCase::Type Case) const
{
	return Prefix.Len() <= Len() && Left(Prefix.Len()).Equals(Prefix, Case);
}

bool FString::EndsWith(const FString& Suffix, ESearchCase::Type Case) const
{
	return Suffix.Len() <= Len() && Right(Suffix.Len()).Equals(Suffix, Case);
}

bool FString::Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type Case, ESearchDir::Type Dir) const
{
	const int32 At = Find(InS, Case, Dir);
	if (At == INDEX_NONE)
	{
		// Without a match neither output is written.
		return false;
	}
	const FString Copy = *this; // LeftS or RightS may be this string
	if (LeftS) *LeftS = Copy.Left(At);
	// The separator goes to neither side: "a:b:c" split at the first ":" gives "a" and "b:c", at
	// the last "a:b" and "c".
	if (RightS) *RightS = Copy.Mid(At + InS.Len());
	return true;
}

FString FString::Mid(int32 Start, int32 Count) const
{
	const int32 N = Len();
	// A negative start uses up part of the count: Mid(-2, 5) of "abcdef" becomes Mid(0, 3), "abc".
	if (Start < 0) { Count += Start; Start = 0; }
	if (Start > N) Start = N;
	if (Count < 0) Count = 0;
	// Compared with the remaining length rather than adding Start and Count, which could overflow
	// for a very large Count.
	if (Count > N - Start) Count = N - Start;
	return FString(Data.substr(Start, Count));
}

FString FString::ToUpper() const
{
	FString R(*this);
	for (TCHAR& C : R.Data) C = FChar::ToUpper(C);
	return R;
}

FString FString::ToLower() const
{
	FString R(*this);
	for (TCHAR& C : R.Data) C = FChar::ToLower(C);
	return R;
}

FString FString::TrimStart() const
{
	int32 I = 0;
	while (I < Len() && FChar::IsWhitespace(Data[I])) ++I;
	return Mid(I);
}

FString FString::TrimEnd() const
{
	int32 I = Len();
	while (I > 0 && FChar::IsWhitespace(Data[I - 1])) --I;
	return Left(I);
}

FString FString::TrimQuotes(bool* bQuotesRemoved) const
{
	// At least two characters are needed, or a single quote mark would count as both opening and
	// closing. One pair is removed at most.
	const bool bQuoted = Len() >= 2 && Data.front() == '"' && Data.back() == '"';
	if (bQuotesRemoved) *bQuotesRemoved = bQuoted;
	return bQuoted ? Mid(1, Len() - 2) : *this;
}

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type Case) const
{
	FString R(*this);
	R.ReplaceInline(From, To, Case);
	return R;
}

int32 FString::ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type Case)
{
	const FString FromS(From);
	// An empty From would match at the same position forever.
	if (FromS.IsEmpty())
	{
		return 0;
	}
	const FString ToS(To);
	FString Out;
	int32 Count = 0;
	int32 Pos = 0;
	for (;;)
	{
		// The search runs over the old text while Out collects the new, so inserted text is not
		// searched again: replacing "a" by "aa" in "aa" gives "aaaa" and a count of 2.
		const int32 At = Find(FromS, Case, ESearchDir::FromStart, Pos);
		if (At == INDEX_NONE) break;
		Out.Data.append(Data, Pos, At - Pos);
		Out += ToS;
		Pos = At + FromS.Len();
		++Count;
	}
	Out.Data.append(Data, Pos, std::u16string::npos);
	Data = MoveTemp(Out.Data);
	return Count;
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool bCullEmpty) const
{
	OutArray.Reset();
	const FString Delim(Delimiter);
	int32 Pos = 0;
	// Pos may equal the length, so a closing delimiter yields a last empty piece: "a," gives "a"
	// and "", the latter dropped when culling. An empty delimiter gives the whole string as one
	// piece.
	while (Pos <= Len())
	{
		int32 At = Delim.IsEmpty() ? INDEX_NONE : Find(Delim, ESearchCase::CaseSensitive, ESearchDir::FromStart, Pos);
		if (At == INDEX_NONE) At = Len();
		FString Piece = Mid(Pos, At - Pos);
		if (!bCullEmpty || !Piece.IsEmpty()) OutArray.Add(MoveTemp(Piece));
		Pos = At + (Delim.IsEmpty() ? 1 : Delim.Len());
		if (At == Len()) break;
	}
	return OutArray.Num();
}

int32 FString::ParseIntoArrayLines(TArray<FString>& OutArray, bool bCullEmpty) const
{
	OutArray.Reset();
	int32 Start = 0;
	for (int32 I = 0; I <= Len(); ++I)
	{
		// The end of the text closes a line too, so a last line without a newline is kept.
		if (I == Len() || Data[I] == '\n' || Data[I] == '\r')
		{
			FString Piece = Mid(Start, I - Start);
			if (!bCullEmpty || !Piece.IsEmpty()) OutArray.Add(MoveTemp(Piece));
			// Steps over the second half of "\r\n", which would otherwise add an empty line
			// between "a" and "b" in "a\r\nb".
			if (I < Len() && Data[I] == '\r' && I + 1 < Len() && Data[I + 1] == '\n') ++I;
			Start = I + 1;
		}
	}
	return OutArray.Num();
}

bool FString::IsNumeric() const
{
	if (IsEmpty()) return false;
	int32 I = (Data[0] == '-' || Data[0] == '+') ? 1 : 0;
	bool bDot = false;
	bool bDigit = false;
	for (; I < Len(); ++I)
	{
		if (Data[I] == '.') { if (bDot) return false; bDot = true; }
		else if (FChar::IsDigit(Data[I])) bDigit = true;
		else return false;
	}
	// A sign or dot alone is not a number: "-" and "." fail, while "5." and ".5" pass.
	return bDigit;
}

FString FString::FromInt(int32 Value)
{
	return FString(std::to_string(Value));
}

FString FString::SanitizeFloat(double Value, int32 MinFractionalDigits)
{
	char Buffer[64];
	std::snprintf(Buffer, sizeof(Buffer), "%f", Value);
	std::string S(Buffer);
	// Infinity and NaN print without a dot and stay as they are.
	if (S.find('.') != std::string::npos)
	{
		while (!S.empty() && S.back() == '0') S.pop_back();
		const size_t Dot = S.find('.');
		size_t Frac = S.size() - Dot - 1;
		// 3.000000 has been cut to "3." by now. With no minimum the dot goes too, giving "3"; with
		// a minimum of 1 the loop below makes it "3.0".
		if (Frac == 0 && MinFractionalDigits == 0) S.pop_back();
		for (; int32(Frac) < MinFractionalDigits; ++Frac) S += '0';
	}
	return FString(S);
}

// Formats from an array of tagged arguments instead of C varargs, so a conversion can check what
// it was given. Each one is rebuilt as a narrow format for snprintf, except characters and
// strings, which go straight to Out.
FString FString::PrintfImpl(const TCHAR* Format, const FStringFormatArg* Args, int32 NumArgs)
{
	std::u16string Out;
	int32 NextArg = 0;
	// Once the arguments run out this gives null, which the conversions turn into a zero, "?" or
	// "(null)".
	auto TakeArg = [&]() -> const FStringFormatArg* { return NextArg < NumArgs ? &Args[NextArg++] : nullptr; };
	for (const TCHAR* P = Format; P && *P; ++P)
	{
		if (*P != '%')
		{
			Out += *P;
			continue;
		}
		++P;
		if (*P == '%')
		{
			Out += u'%';
			continue;
		}
		// Gather the conversion's flags, width and precision into a narrow format for snprintf.
		std::string Conversion = "%";
		while (*P == '-' || *P == '+' || *P == ' ' || *P == '#' || *P == '0') Conversion += char(*P++);
		if (*P == '*')
		{
			const FStringFormatArg* W = TakeArg();
			// A "*" takes its number from the arguments before the value itself: "%*d" with 5 and
			// 42 becomes "%5lld". A negative width brings its own "-", which means left alignment.
			Conversion += std::to_string(W ? W->I : 0);
			++P;
		}
		while (FChar::IsDigit(*P)) Conversion += char(*P++);
		if (*P == '.')
		{
			Conversion += char(*P++);
			if (*P == '*')
			{
				const FStringFormatArg* W = TakeArg();
				Conversion += std::to_string(W ? W->I : 0);
				++P;
			}
			while (FChar::IsDigit(*P)) Conversion += char(*P++);
		}
		// Length modifiers are dropped, as integers are passed with 64 bits and get their own "ll"
		// below.
		while (*P == 'l' || *P == 'h' || *P == 'z' || *P == 'j' || *P == 't' || *P == 'L' || *P == 'I')
		{
			if (*P == 'I' && P[1] == '6' && P[2] == '4') P += 2;
			++P;
		}
		const TCHAR Conv = *P;
		// A format that ends inside a conversion stops here and prints nothing for it.
		if (!Conv) break;
		const FStringFormatArg* Arg = TakeArg();
		char Buffer[512];
		Buffer[0] = 0;
		switch (Conv)
		{
		case 'd': case 'i':
			Conversion += "lld";
			// A floating-point argument is converted by value, cutting the fraction: 2.9 prints as
			// 2.
			std::snprintf(Buffer, sizeof(Buffer), Conversion.c_str(), (long long)(Arg ? (Arg->Kind == FStringFormatArg::Double ? int64(Arg->D) : Arg->I) : 0));
			break;
		case 'u': case 'x': case 'X': case 'o':
			Conversion += "ll";
			Conversion += char(Conv);
			std::snprintf(Buffer, sizeof(Buffer), Conversion.c_str(), (unsigned long long)(Arg ? Arg->U : 0));
			break;
		case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
		{
			Conversion += char(Conv);
			double V = 0;
			// Integers are converted too, since snprintf expects a real double here.
			if (Arg) V = Arg->Kind == FStringFormatArg::Double ? Arg->D : (Arg->Kind == FStringFormatArg::Unsigned ? double(Arg->U) : double(Arg->I));
			std::snprintf(Buffer, sizeof(Buffer), Conversion.c_str(), V);
			break;
		}
		case 'c':
			Out += Arg ? TCHAR(Arg->I) : TCHAR('?');
			// In this switch, continue moves on to the next format character and skips the append
			// of Buffer after it.
			continue;
		case 'p':
			std::snprintf(Buffer, sizeof(Buffer), "%p", Arg ? Arg->P : nullptr);
			break;
		case 's': case 'S':
		{
			std::u16string Text;
			if (Arg && Arg->Kind == FStringFormatArg::WideText && Arg->W) Text = Arg->W;
			else if (Arg && Arg->Kind == FStringFormatArg::NarrowText && Arg->N) Text = FString(Arg->N).GetStd();
			else if (!Arg || (Arg->Kind != FStringFormatArg::WideText && Arg->Kind != FStringFormatArg::NarrowText)) Text = u"(null)";
			// Width and precision for strings are applied here, in UTF-16 units.
			bool bLeft = Conversion.find('-') != std::string::npos;
			size_t Dot = Conversion.find('.');
			int Width = 0, Precision = -1;
			std::string Digits;
			// Digits before the dot are the width, those after it the precision. "%-8.3s" with
			// "abcdef" cuts to "abc", then adds five spaces on the right.
			for (size_t K = 1; K < (Dot == std::string::npos ? Conversion.size() : Dot); ++K)
				if (Conversion[K] >= '0' && Conversion[K] <= '9') Digits += Conversion[K];
			if (!Digits.empty()) Width = std::atoi(Digits.c_str());
			if (Dot != std::string::npos) Precision = std::atoi(Conversion.c_str() + Dot + 1);
			if (Precision >= 0 && int(Text.size()) > Precision) Text.resize(Precision);
			const int Pad = Width > int(Text.size()) ? Width - int(Text.size()) : 0;
			if (!bLeft) Out.append(Pad, u' ');
			Out += Text;
			if (bLeft) Out.append(Pad, u' ');
			continue;
		}
		default:
			// An unknown conversion is printed as its letter after "%", yet it has already used up
			// an argument.
			Out += u'%';
			Out += Conv;
			continue;
		}
		AppendUtf8AsUtf16(Out, Buffer, std::char_traits<char>::length(Buffer));
	}
	return FString(MoveTemp(Out));
}

uint32 GetTypeHash(const FString& S)
{
	// FNV-1a over lowercased UTF-16 units, so strings that differ only in case get the same hash,
	// which a map with case-blind keys needs.
	uint32 Hash = 2166136261u;
	for (TCHAR C : S)
	{
		Hash = (Hash ^ uint32(FChar::ToLower(C))) * 16777619u;
	}
	return Hash;
}

int32 FCString::Atoi(const TCHAR* S) { return static_cast<int32>(Atoi64(S)); }

int64 FCString::Atoi64(const TCHAR* S)
{
	// Reads leading digits and stops at the first other character: "12abc" gives 12, "abc" gives
	// 0. The temporary holding the UTF-8 text lives until the call has ended.
	return S ? std::strtoll(FTCHARToUTF8(S).Get(), nullptr, 10) : 0;
}

double FCString::Atod(const TCHAR* S)
{
	return S ? std::strtod(FTCHARToUTF8(S).Get(), nullptr) : 0.0;
}

TCHAR* FCString::Strncpy(TCHAR* Dest, const TCHAR* Src, int32 MaxLen)
{
	int32 I = 0;
	// Leaves room for the terminator: MaxLen 4 with "abcdef" stores "abc". The rest of Dest is not
	// padded, and a MaxLen of 0 writes nothing.
	for (; I < MaxLen - 1 && Src[I]; ++I) Dest[I] = Src[I];
	if (MaxLen > 0) Dest[I] = 0;
	return Dest;
}

void PrintTo(const FString& S, std::ostream* Os)
{
	*Os << '"' << S.ToUtf8() << '"';
}
