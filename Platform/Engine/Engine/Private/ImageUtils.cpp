/*
 * Encodes an array of colours as a JPEG in memory with libjpeg, turning the library's fatal errors
 * into an empty result.
 */
#include "ImageUtils.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace
{
struct FJpegError
{
	// Has to stay the first member: OnJpegError casts the address of the manager to the whole
	// struct.
	jpeg_error_mgr Manager;
	jmp_buf Jump;
};

void OnJpegError(j_common_ptr Info)
{
	// libjpeg does not expect error_exit to return, and its default ends the process, so control
	// jumps back into CompressImageArray.
	longjmp(reinterpret_cast<FJpegError*>(Info->err)->Jump, 1);
}

void SilenceJpeg(j_common_ptr) {}
} // namespace

void FImageUtils::CompressImageArray(int32 ImageWidth, int32 ImageHeight, const TArray<FColor>& SrcData, TArray<uint8>& DstData)
{
	DstData.Empty();
	// A pixel count that does not match the size leaves DstData empty.
	if (ImageWidth <= 0 || ImageHeight <= 0 || SrcData.Num() != ImageWidth * ImageHeight) return;

	jpeg_compress_struct Info;
	FJpegError Error;
	Info.err = jpeg_std_error(&Error.Manager);
	Error.Manager.error_exit = OnJpegError;
	Error.Manager.output_message = SilenceJpeg;
	unsigned char* Out = nullptr;
	unsigned long OutSize = 0;
	if (setjmp(Error.Jump))
	{
		jpeg_destroy_compress(&Info);
		free(Out);
		DstData.Empty();
		return;
	}
	jpeg_create_compress(&Info);
	jpeg_mem_dest(&Info, &Out, &OutSize);
	Info.image_width = JDIMENSION(ImageWidth);
	Info.image_height = JDIMENSION(ImageHeight);
	// FColor is B, G, R, A in memory.
	Info.input_components = 4;
	// Lets libjpeg read the FColor rows in place, without repacking them to three channels.
	Info.in_color_space = JCS_EXT_BGRA;
	jpeg_set_defaults(&Info);
	jpeg_set_quality(&Info, 85, TRUE);
	jpeg_start_compress(&Info, TRUE);
	const uint8* Pixels = reinterpret_cast<const uint8*>(SrcData.GetData());
	while (Info.next_scanline < Info.image_height)
	{
		JSAMPROW Row = const_cast<JSAMPROW>(Pixels + size_t(Info.next_scanline) * ImageWidth * 4);
		jpeg_write_scanlines(&Info, &Row, 1);
	}
	jpeg_finish_compress(&Info);
	jpeg_destroy_compress(&Info);
	DstData.SetNumUninitialized(int32(OutSize));
	if (OutSize) memcpy(DstData.GetData(), Out, OutSize);
	// jpeg_mem_dest allocates the buffer with malloc and leaves it to the caller to free.
	free(Out);
}
