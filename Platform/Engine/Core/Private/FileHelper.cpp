/*
 * Loads and saves whole files as bytes, text or lines. Loading builds up from the byte array to a
 * string and then to lines, with BufferToString choosing the encoding from the byte order mark.
 * Saving goes the other way: lines are joined, the string is encoded to bytes, and WriteAll writes
 * them. Handles belong to the function that opened them and are deleted on each path out.
 */
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
bool WriteAll(const uint8* Data, int64 Size, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	// Tested first, so a file that must not be replaced also keeps its read-only flag.
	if ((WriteFlags & FILEWRITE_NoReplaceExisting) && FileManager->FileExists(Filename)) return false;
	if ((WriteFlags & FILEWRITE_EvenIfReadOnly) && FileManager->FileExists(Filename) && FileManager->IsReadOnly(Filename))
	{
		FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(Filename, false);
	}
	IFileHandle* Handle = FileManager->CreateFileWriter(Filename, (WriteFlags & FILEWRITE_Append) != 0);
	if (!Handle) return false;
	// With no data the file is still created, or emptied when not appending, and Data is not
	// touched.
	const bool bOk = Size == 0 || Handle->Write(Data, Size);
	delete Handle;
	return bOk;
}
} // namespace

bool FFileHelper::LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32)
{
	IFileHandle* Handle = IFileManager::Get().CreateFileReader(Filename);
	if (!Handle) return false;
	const int64 Size = Handle->Size();
	// The array counts in int32, so a file can have at most 2147483647 bytes. Result is still
	// unchanged at this point.
	if (Size < 0 || Size > 0x7fffffff)
	{
		delete Handle;
		return false;
	}
	Result.Reset();
	Result.SetNumUninitialized(int32(Size));
	const bool bOk = Size == 0 || Handle->Read(Result.GetData(), Size);
	delete Handle;
	// A failed read leaves an empty array, not uninitialised bytes.
	if (!bOk) Result.Reset();
	return bOk;
}

bool FFileHelper::SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	return WriteAll(Array.GetData(), Array.Num(), Filename, FileManager, WriteFlags);
}

bool FFileHelper::SaveArrayToFile(const uint8* Data, int64 Size, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	return WriteAll(Data, Size, Filename, FileManager, WriteFlags);
}

void FFileHelper::BufferToString(FString& Result, const uint8* Buffer, int32 Size)
{
	std::u16string Text;
	if (Size >= 2 && Buffer[0] == 0xFF && Buffer[1] == 0xFE)
	{
		// UTF-16 with the low byte first: 41 00 becomes 'A'. The I + 1 test drops an odd byte at
		// the end.
		for (int32 I = 2; I + 1 < Size; I += 2) Text += TCHAR(Buffer[I] | (Buffer[I + 1] << 8));
	}
	else if (Size >= 2 && Buffer[0] == 0xFE && Buffer[1] == 0xFF)
	{
		for (int32 I = 2; I + 1 < Size; I += 2) Text += TCHAR((Buffer[I] << 8) | Buffer[I + 1]);
	}
	else
	{
		// Without a UTF-16 mark the bytes are read as UTF-8, and a UTF-8 mark is skipped so that
		// it does not end up in the text.
		int32 Start = (Size >= 3 && Buffer[0] == 0xEF && Buffer[1] == 0xBB && Buffer[2] == 0xBF) ? 3 : 0;
		Text = FUTF8ToTCHAR(reinterpret_cast<const char*>(Buffer + Start), Size - Start).Get();
	}
	// A file can hold NUL characters; like the engine's, the string ends at the first one.
	const size_t Nul = Text.find(u'\0');
	if (Nul != std::u16string::npos) Text.resize(Nul);
	Result = FString(MoveTemp(Text));
}

bool FFileHelper::LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions, uint32)
{
	TArray<uint8> Bytes;
	if (!LoadFileToArray(Bytes, Filename)) return false;
	BufferToString(Result, Bytes.GetData(), Bytes.Num());
	return true;
}

bool FFileHelper::LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename)
{
	FString Text;
	if (!LoadFileToString(Text, Filename)) return false;
	Result.Reset();
	int32 Start = 0;
	for (int32 I = 0; I < Text.Len(); ++I)
	{
		if (Text[I] == '\n' || Text[I] == '\r')
		{
			Result.Add(Text.Mid(Start, I - Start));
			// Treats CR LF as one line break; otherwise each Windows line would be followed by an
			// empty one.
			if (Text[I] == '\r' && I + 1 < Text.Len() && Text[I + 1] == '\n') ++I;
			Start = I + 1;
		}
	}
	// Adds a last line that has no line break. A break at the very end adds no extra line, so
	// "a\nb\n" and "a\nb" both give two.
	if (Start < Text.Len()) Result.Add(Text.Mid(Start));
	return true;
}

bool FFileHelper::SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions,
	IFileManager* FileManager, uint32 WriteFlags)
{
	bool bUnicode = EncodingOptions == EEncodingOptions::ForceUnicode;
	if (EncodingOptions == EEncodingOptions::AutoDetect)
	{
		for (TCHAR C : String)
		{
			// One character beyond ASCII switches the whole file to UTF-16; pure ASCII is saved as
			// one byte per character.
			if (C > 0x7f) { bUnicode = true; break; }
		}
	}
	TArray<uint8> Bytes;
	if (bUnicode)
	{
		Bytes.Reserve(2 + String.Len() * 2);
		// This mark, followed by low byte first, is what the first branch of BufferToString
		// recognises.
		Bytes.Add(0xFF);
		Bytes.Add(0xFE);
		for (TCHAR C : String)
		{
			Bytes.Add(uint8(C & 0xFF));
			Bytes.Add(uint8(C >> 8));
		}
	}
	else if (EncodingOptions == EEncodingOptions::ForceUTF8 || EncodingOptions == EEncodingOptions::ForceUTF8WithoutBOM)
	{
		if (EncodingOptions == EEncodingOptions::ForceUTF8) Bytes.Append({0xEF, 0xBB, 0xBF});
		const std::string Utf8 = String.ToUtf8();
		Bytes.Append(reinterpret_cast<const uint8*>(Utf8.data()), int32(Utf8.size()));
	}
	else
	{
		// One byte holds codes up to 0xff, so higher ones become '?' and are lost.
		for (TCHAR C : String) Bytes.Add(C > 0xff ? uint8('?') : uint8(C));
	}
	return WriteAll(Bytes.GetData(), Bytes.Num(), Filename, FileManager, WriteFlags);
}

bool FFileHelper::SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename, EEncodingOptions EncodingOptions,
	IFileManager* FileManager, uint32 WriteFlags)
{
	FString Joined;
	for (const FString& Line : Lines)
	{
		Joined += Line;
		// The last line is terminated too, so an empty last line survives a reload by
		// LoadFileToStringArray.
		Joined += LINE_TERMINATOR;
	}
	return SaveStringToFile(Joined, Filename, EncodingOptions, FileManager, WriteFlags);
}
