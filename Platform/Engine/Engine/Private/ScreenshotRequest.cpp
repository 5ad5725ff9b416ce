/*
 * Holds one pending screenshot request in static fields and writes pixel data to PNG files.
 * RequestScreenshot settles the final file name and raises the flag, and Reset clears the request.
 * A later request overwrites an earlier one.
 */
#include "UnrealClient.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "PngWriter.h"

#include <png.h>

bool FScreenshotRequest::bIsScreenshotRequested = false;
bool FScreenshotRequest::bShowUI = false;
FString FScreenshotRequest::Filename;

void FScreenshotRequest::CreateViewportScreenShotFilename(FString& InOutFilename)
{
	if (InOutFilename.IsEmpty()) InOutFilename = TEXT("ScreenShot");
	if (FPaths::IsRelative(InOutFilename)) InOutFilename = FPaths::ScreenShotDir() / InOutFilename;
}

void FScreenshotRequest::RequestScreenshot(const FString& InFilename, bool bInShowUI, bool bAddFilenameSuffix, bool bHDRScreenshot)
{
	FString Name = InFilename;
	CreateViewportScreenShotFilename(Name);
	// The extension comes off first so that the number lands before it: Shot.png becomes Shot,
	// then Shot00000.png.
	if (FPaths::GetExtension(Name).Equals(TEXT("png"), ESearchCase::IgnoreCase)) Name = FPaths::ChangeExtension(Name, FString());
	if (bAddFilenameSuffix)
	{
		for (int32 Number = 0; Number < 100000; ++Number)
		{
			// Takes the first number whose file does not exist. If all 100000 are taken, the name
			// stays without a number.
			const FString Candidate = FString::Printf(TEXT("%s%05d.png"), *Name, Number);
			if (!IFileManager::Get().FileExists(*Candidate))
			{
				Name = Candidate;
				break;
			}
		}
	}
	if (!Name.EndsWith(TEXT(".png"))) Name += TEXT(".png");
	Filename = Name;
	bShowUI = bInShowUI;
	bIsScreenshotRequested = true;
}

void FScreenshotRequest::Reset()
{
	bIsScreenshotRequested = false;
	bShowUI = false;
	Filename.Empty();
}

bool WritePngFile(const FString& Path, int32 Width, int32 Height, const TArray<FColor>& Pixels)
{
	// The writer reads exactly Width * Height pixels from the array, so a mismatched count is
	// refused before anything is created.
	if (Width <= 0 || Height <= 0 || Pixels.Num() != Width * Height) return false;
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
	png_image Image = {};
	Image.version = PNG_IMAGE_VERSION;
	Image.width = png_uint_32(Width);
	Image.height = png_uint_32(Height);
	// Matches the blue, green, red, alpha byte order of FColor, so no channel swap is needed.
	Image.format = PNG_FORMAT_BGRA;
	// The row stride counts 8-bit components, four per pixel: 100 pixels give 400.
	const bool bWritten = png_image_write_to_file(&Image, TCHAR_TO_UTF8(*Path), 0, Pixels.GetData(), png_int_32(Width * 4), nullptr) != 0;
	png_image_free(&Image);
	return bWritten;
}
