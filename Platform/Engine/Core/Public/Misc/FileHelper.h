// FFileHelper: whole-file reads and writes, binary and text.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "HAL/FileManager.h"

struct CORE_API FFileHelper
{
	enum class EHashOptions { None = 0 };
	enum class EEncodingOptions { AutoDetect, ForceAnsi, ForceUnicode, ForceUTF8, ForceUTF8WithoutBOM };

	static bool LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags = 0);
	static bool SaveArrayToFile(const TArray<uint8>& Array, const TCHAR* Filename, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
	static bool SaveArrayToFile(const uint8* Data, int64 Size, const TCHAR* Filename, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);

	// Text is read by its byte-order mark (UTF-16 LE or BE, UTF-8), else as UTF-8.
	static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);
	static bool LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions = EHashOptions::None, uint32 Flags = 0);
	// Lines split at "\n", "\r\n" and "\r"; empty lines are kept.
	static bool LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename);
	// AutoDetect writes ANSI when every character is below 128, else UTF-16 LE with a byte-order mark.
	static bool SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect,
		IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
	// Each line followed by the platform's line terminator "\r\n".
	static bool SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect,
		IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
};

// Write flags of the file manager.
enum EFileWrite { FILEWRITE_None = 0, FILEWRITE_NoFail = 1, FILEWRITE_NoReplaceExisting = 2, FILEWRITE_EvenIfReadOnly = 4, FILEWRITE_Append = 8, FILEWRITE_AllowRead = 16, FILEWRITE_Silent = 32 };
#define LINE_TERMINATOR TEXT("\r\n")
