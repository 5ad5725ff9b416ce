// UTF-8 and UTF-16 conversion on arbitrary input. No fault; valid UTF-16 survives the way to UTF-8 and back
// unchanged, and any bytes read as UTF-8 give text that converts back to UTF-8 the same way twice.
#include "CoreMinimal.h"

#include <cstdlib>
#include <string>

namespace
{
bool IsValidUtf16(const std::u16string& Units)
{
	for (size_t I = 0; I < Units.size(); ++I)
	{
		const char16_t C = Units[I];
		if (C == 0) return false;
		if (C >= 0xD800 && C <= 0xDBFF)
		{
			if (I + 1 >= Units.size() || Units[I + 1] < 0xDC00 || Units[I + 1] > 0xDFFF) return false;
			++I;
		}
		else if (C >= 0xDC00 && C <= 0xDFFF)
		{
			return false;
		}
	}
	return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
	const FString FromBytes(UTF8_TO_TCHAR(Bytes.c_str()));
	const std::string Once = FromBytes.ToUtf8();
	const FString Back(UTF8_TO_TCHAR(Once.c_str()));
	if (Back.ToUtf8() != Once) std::abort();
	const FString Counted(FUTF8ToTCHAR(Bytes.data(), int32(Bytes.size())).Get());

	std::u16string Units;
	for (size_t I = 0; I + 1 < Size; I += 2) Units.push_back(char16_t(Data[I] | (Data[I + 1] << 8)));
	const FString Text{Units};
	const std::string Utf8 = Text.ToUtf8();
	const FString Round(UTF8_TO_TCHAR(Utf8.c_str()));
	if (IsValidUtf16(Units) && !Round.Equals(Text, ESearchCase::CaseSensitive)) std::abort();
	return 0;
}
