// Media Foundation's platform functions and identifiers. Media subtypes follow the FOURCC pattern
// {XXXXXXXX-0000-0010-8000-00AA00389B71}; the identifiers the system's contract gives are used as given; the
// other keys are the stand-in's own.
#pragma once

#include "mfobjects.h"
#include "WindowsTypes.h"

// Defines the vocabulary that media types, devices, transforms and writers are described with, and
// declares the functions that create those objects. Subtype GUIDs are built at compile time from a
// 32-bit code, while attribute keys are literal GUIDs. Callers run MFStartup first, create an
// attribute store or media type, and fill it under these keys. The inline helpers at the end pack
// pairs such as width and height into a single UINT64 attribute and unpack them again.
#define MF_SDK_VERSION 0x0002
#define MF_API_VERSION 0x0070
// The shift binds tighter than the OR, so this is 0x00020070: SDK version in the high half, API
// version in the low half.
#define MF_VERSION (MF_SDK_VERSION << 16 | MF_API_VERSION)
#define MFSTARTUP_NOSOCKET 0x1
#define MFSTARTUP_LITE (MFSTARTUP_NOSOCKET)
#define MFSTARTUP_FULL 0

// The code lands unchanged in Data1 and the rest is constant, so two subtypes are equal exactly
// when their codes are. SetVideo4LinuxFormat relies on this when it reads Data1 back as the
// driver's pixel format.
constexpr GUID MFMediaSubtypeFromCode(uint32 Code)
{
	return GUID{Code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
// The first character goes into the lowest byte: 'N','V','1','2' gives 0x3231564E. Video4Linux
// builds its pixel format codes in the same order, so they need no byte swap.
constexpr uint32 MFFourCC(char A, char B, char C, char D)
{
	// The cast to uint8 comes before the widening because char may be signed; a character above
	// 127 would otherwise spread ones over the higher bytes.
	return uint32(uint8(A)) | (uint32(uint8(B)) << 8) | (uint32(uint8(C)) << 16) | (uint32(uint8(D)) << 24);
}

// Major types use the same pattern as subtypes; 'vids' becomes 0x73646976 in Data1.
inline constexpr GUID MFMediaType_Video = MFMediaSubtypeFromCode(MFFourCC('v', 'i', 'd', 's'));
inline constexpr GUID MFMediaType_Audio = MFMediaSubtypeFromCode(MFFourCC('a', 'u', 'd', 's'));

inline constexpr GUID MFVideoFormat_Base = MFMediaSubtypeFromCode(0);
// The RGB formats have small numeric codes instead of four characters, so RGB32 has 0x00000016 in
// Data1.
inline constexpr GUID MFVideoFormat_RGB32 = MFMediaSubtypeFromCode(22);
inline constexpr GUID MFVideoFormat_ARGB32 = MFMediaSubtypeFromCode(21);
inline constexpr GUID MFVideoFormat_RGB24 = MFMediaSubtypeFromCode(20);
inline constexpr GUID MFVideoFormat_H264 = MFMediaSubtypeFromCode(MFFourCC('H', '2', '6', '4'));
inline constexpr GUID MFVideoFormat_HEVC = MFMediaSubtypeFromCode(MFFourCC('H', 'E', 'V', 'C'));
// IYUV and I420 name the same planar layout but are different GUIDs, so a comparison with one does
// not match the other.
inline constexpr GUID MFVideoFormat_IYUV = MFMediaSubtypeFromCode(MFFourCC('I', 'Y', 'U', 'V'));
inline constexpr GUID MFVideoFormat_I420 = MFMediaSubtypeFromCode(MFFourCC('I', '4', '2', '0'));
inline constexpr GUID MFVideoFormat_NV12 = MFMediaSubtypeFromCode(MFFourCC('N', 'V', '1', '2'));
inline constexpr GUID MFVideoFormat_YUY2 = MFMediaSubtypeFromCode(MFFourCC('Y', 'U', 'Y', '2'));
inline constexpr GUID MFVideoFormat_UYVY = MFMediaSubtypeFromCode(MFFourCC('U', 'Y', 'V', 'Y'));
inline constexpr GUID MFVideoFormat_YV12 = MFMediaSubtypeFromCode(MFFourCC('Y', 'V', '1', '2'));
inline constexpr GUID MFVideoFormat_MJPG = MFMediaSubtypeFromCode(MFFourCC('M', 'J', 'P', 'G'));
// Audio subtypes put a wave format tag in Data1, where most video subtypes have a character code.
inline constexpr GUID MFAudioFormat_PCM = MFMediaSubtypeFromCode(0x0001);
inline constexpr GUID MFAudioFormat_Float = MFMediaSubtypeFromCode(0x0003);
inline constexpr GUID MFAudioFormat_AAC = MFMediaSubtypeFromCode(0x1610);

// From here to MF_MT_AM_FORMAT_TYPE the GUIDs differ only in a counter, which stands in the low
// part of Data1 and again in the last byte, running from 0x01 to 0x31. A new one needs an unused
// number: stores compare whole GUIDs, so two keys with equal values would overwrite each other's
// items.
inline constexpr GUID MF_MT_MAJOR_TYPE = {0x5a0d0001, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x01}};
inline constexpr GUID MF_MT_SUBTYPE = {0x5a0d0002, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x02}};
inline constexpr GUID MF_MT_AVG_BITRATE = {0x5a0d0003, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x03}};
inline constexpr GUID MF_MT_INTERLACE_MODE = {0x5a0d0004, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x04}};
inline constexpr GUID MF_MT_MAX_KEYFRAME_SPACING = {0x5a0d0005, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x05}};
// Holds a UINT64 with the width in the high half; write and read it with MFSetAttributeSize and
// MFGetAttributeSize.
inline constexpr GUID MF_MT_FRAME_SIZE = {0x5a0d0006, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x06}};
// Holds a UINT64 ratio with the numerator in the high half, so 30 frames per second is 30 over 1.
inline constexpr GUID MF_MT_FRAME_RATE = {0x5a0d0007, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x07}};
inline constexpr GUID MF_MT_FRAME_RATE_RANGE_MIN = {0x5a0d0008, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x08}};
inline constexpr GUID MF_MT_FRAME_RATE_RANGE_MAX = {0x5a0d0009, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x09}};
inline constexpr GUID MF_MT_PIXEL_ASPECT_RATIO = {0x5a0d000a, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x0a}};
inline constexpr GUID MF_MT_MPEG2_PROFILE = {0x5a0d000b, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x0b}};
inline constexpr GUID MF_MT_MPEG2_LEVEL = {0x5a0d000c, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x0c}};
inline constexpr GUID MF_MT_AUDIO_BITS_PER_SAMPLE = {0x5a0d000d, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x0d}};
inline constexpr GUID MF_MT_AUDIO_SAMPLES_PER_SECOND = {0x5a0d000e, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x0e}};
inline constexpr GUID MF_MT_AUDIO_NUM_CHANNELS = {0x5a0d000f, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x0f}};
inline constexpr GUID MF_MT_AUDIO_AVG_BYTES_PER_SECOND = {0x5a0d0010, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x10}};
inline constexpr GUID MF_MT_AUDIO_BLOCK_ALIGNMENT = {0x5a0d0011, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x11}};
inline constexpr GUID MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION = {0x5a0d0012, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x12}};
inline constexpr GUID MF_MT_AAC_PAYLOAD_TYPE = {0x5a0d0013, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x13}};
inline constexpr GUID MF_MT_DEFAULT_STRIDE = {0x5a0d0014, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x14}};
inline constexpr GUID MF_MT_ALL_SAMPLES_INDEPENDENT = {0x5a0d0015, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x15}};
inline constexpr GUID MF_MT_FIXED_SIZE_SAMPLES = {0x5a0d0016, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x16}};
inline constexpr GUID MF_MT_SAMPLE_SIZE = {0x5a0d0017, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x17}};
inline constexpr GUID MF_MT_VIDEO_NOMINAL_RANGE = {0x5a0d0018, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x18}};
inline constexpr GUID MF_MT_VIDEO_PRIMARIES = {0x5a0d0019, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x19}};
inline constexpr GUID MF_MT_TRANSFER_FUNCTION = {0x5a0d001a, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x1a}};
inline constexpr GUID MF_MT_YUV_MATRIX = {0x5a0d001b, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x1b}};
inline constexpr GUID MF_MT_COMPRESSED = {0x5a0d001c, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x1c}};
inline constexpr GUID MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE = {0x5a0d001d, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x1d}};
// This and the audio GUID below are values stored under MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, not
// keys themselves.
inline constexpr GUID MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID = {0x5a0d001e, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x1e}};
inline constexpr GUID MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_AUDCAP_GUID = {0x5a0d001f, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x1f}};
inline constexpr GUID MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME = {0x5a0d0020, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x20}};
inline constexpr GUID MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK = {0x5a0d0021, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x21}};
inline constexpr GUID MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_CATEGORY = {0x5a0d0022, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x22}};
// The three categories are passed to MFTEnumEx as its Category argument and are not attribute
// keys.
inline constexpr GUID MFT_CATEGORY_VIDEO_ENCODER = {0x5a0d0023, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x23}};
inline constexpr GUID MFT_CATEGORY_AUDIO_ENCODER = {0x5a0d0024, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x24}};
inline constexpr GUID MFT_CATEGORY_VIDEO_DECODER = {0x5a0d0025, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x25}};
inline constexpr GUID MFT_TRANSFORM_CLSID_Attribute = {0x5a0d0026, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x26}};
inline constexpr GUID MFT_FRIENDLY_NAME_Attribute = {0x5a0d0027, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x27}};
inline constexpr GUID MFT_INPUT_TYPES_Attributes = {0x5a0d0028, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x28}};
inline constexpr GUID MFT_OUTPUT_TYPES_Attributes = {0x5a0d0029, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x29}};
inline constexpr GUID MFT_ENUM_HARDWARE_URL_Attribute = {0x5a0d002a, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x2a}};
inline constexpr GUID MFT_ENUM_HARDWARE_VENDOR_ID_Attribute = {0x5a0d002b, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x2b}};
inline constexpr GUID MF_TRANSCODE_CONTAINERTYPE = {0x5a0d002c, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x2c}};
// A value for MF_TRANSCODE_CONTAINERTYPE, not a key.
inline constexpr GUID MFTranscodeContainerType_MPEG4 = {0x5a0d002d, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x2d}};
inline constexpr GUID MF_SINK_WRITER_D3D_MANAGER = {0x5a0d002e, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x2e}};
inline constexpr GUID MF_LOW_LATENCY = {0x5a0d002f, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x2f}};
inline constexpr GUID MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING = {0x5a0d0030, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x30}};
inline constexpr GUID MF_MT_AM_FORMAT_TYPE = {0x5a0d0031, 0x2026, 0x1218, {0x8e, 0x21, 0x6c, 0x0f, 0x00, 0x00, 0x00, 0x31}};
inline constexpr GUID MF_SINK_WRITER_DISABLE_THROTTLING = {0x08B845D8, 0x2B74, 0x4AFE, {0x9D, 0x53, 0xBE, 0x16, 0xD2, 0xD5, 0xAE, 0x4F}};
inline constexpr GUID MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS = {0xA634A91C, 0x822B, 0x41B9, {0xA4, 0x94, 0x4D, 0xE4, 0x64, 0x36, 0x12, 0xB0}};
inline constexpr GUID MF_READWRITE_DISABLE_CONVERTERS = {0x98D5B065, 0x1374, 0x4847, {0x8D, 0x5D, 0x31, 0x52, 0x0F, 0xEE, 0x71, 0x56}};

// The numbers have gaps, so they cannot serve as array indexes or be looped over.
enum MFVideoInterlaceMode
{
	MFVideoInterlace_Unknown = 0,
	MFVideoInterlace_Progressive = 2,
	MFVideoInterlace_FieldInterleavedUpperFirst = 3,
	MFVideoInterlace_FieldInterleavedLowerFirst = 4,
	MFVideoInterlace_MixedInterlaceOrProgressive = 7,
};
// 0_255 means full-range samples; 16_235 means the limited range, where luma runs from 16 for
// black to 235 for white.
enum MFNominalRange { MFNominalRange_Unknown = 0, MFNominalRange_0_255 = 1, MFNominalRange_16_235 = 2 };
enum MFVideoPrimaries { MFVideoPrimaries_BT709 = 2 };
enum MFVideoTransferFunction { MFVideoTransFunc_709 = 5 };
enum MFVideoTransferMatrix { MFVideoTransferMatrix_BT709 = 1 };

struct MFT_REGISTER_TYPE_INFO
{
	GUID guidMajorType;
	GUID guidSubtype;
};
// Guards against padding between or after the two 16-byte GUIDs, which would break code that
// treats an array of these as raw bytes.
static_assert(sizeof(MFT_REGISTER_TYPE_INFO) == 32, "two GUIDs");

// Single bits to be combined with OR.
enum _MFT_ENUM_FLAG
{
	MFT_ENUM_FLAG_SYNCMFT = 0x00000001,
	MFT_ENUM_FLAG_ASYNCMFT = 0x00000002,
	MFT_ENUM_FLAG_HARDWARE = 0x00000004,
	MFT_ENUM_FLAG_FIELDOFUSE = 0x00000008,
	MFT_ENUM_FLAG_LOCALMFT = 0x00000010,
	MFT_ENUM_FLAG_TRANSCODE_ONLY = 0x00000020,
	MFT_ENUM_FLAG_SORTANDFILTER = 0x00000040,
	// Covers the six bits from 0x01 to 0x20. SORTANDFILTER (0x40) is outside it and has to be
	// added explicitly.
	MFT_ENUM_FLAG_ALL = 0x0000003F,
};

// Start-up and shut-down are counted per process; every object works only between them (see the stand-in's notes).
HRESULT MFStartup(ULONG Version, DWORD Flags = MFSTARTUP_FULL);
// Meant to be called once for each successful MFStartup;
// FMediaFoundationTestHooks::GetStartupBalance reports the difference.
HRESULT MFShutdown();
HRESULT MFCreateAttributes(IMFAttributes** Attributes, UINT32 InitialSize);
HRESULT MFCreateMediaType(IMFMediaType** MediaType);
HRESULT MFCreateMemoryBuffer(DWORD MaxLength, IMFMediaBuffer** Buffer);
// Alignment is given as (bytes - 1), as the platform's MF_xx_BYTE_ALIGNMENT constants are.
HRESULT MFCreateAlignedMemoryBuffer(DWORD MaxLength, DWORD Alignment, IMFMediaBuffer** Buffer);
HRESULT MFCreateSample(IMFSample** Sample);
// The time is in units of 100 nanoseconds, as elsewhere in Media Foundation: 30 over 1 is about
// 333333.
HRESULT MFFrameRateToAverageTimePerFrame(UINT32 Numerator, UINT32 Denominator, UINT64* AverageTimePerFrame);
// Encoders and other transforms of a category, as activation objects in a CoTaskMemAlloc'ed array.
HRESULT MFTEnumEx(GUID Category, UINT32 Flags, const MFT_REGISTER_TYPE_INFO* InputType, const MFT_REGISTER_TYPE_INFO* OutputType,
	IMFActivate*** Activates, UINT32* NumActivates);

// Each value is a power of two less one, which also makes it the mask of the address bits that
// must be zero.
#define MF_1_BYTE_ALIGNMENT 0x00000000
#define MF_2_BYTE_ALIGNMENT 0x00000001
#define MF_4_BYTE_ALIGNMENT 0x00000003
#define MF_8_BYTE_ALIGNMENT 0x00000007
#define MF_16_BYTE_ALIGNMENT 0x0000000f
#define MF_32_BYTE_ALIGNMENT 0x0000001f
#define MF_64_BYTE_ALIGNMENT 0x0000003f

// Two 32-bit halves in one 64-bit attribute: the first in the high half.
inline UINT64 Pack2UINT32AsUINT64(UINT32 High, UINT32 Low) { return (UINT64(High) << 32) | Low; }
// Both outputs are written unconditionally, so neither pointer may be null. The cast of the whole
// value keeps just its low 32 bits.
inline void Unpack2UINT32AsUINT64(UINT64 Packed, UINT32* High, UINT32* Low)
{
	*High = UINT32(Packed >> 32);
	*Low = UINT32(Packed);
}
// 640 by 480 is stored as 0x00000280000001E0. Swapping the arguments would still succeed and yield
// a 480 by 640 size.
inline HRESULT MFSetAttributeSize(IMFAttributes* Attributes, REFGUID Key, UINT32 Width, UINT32 Height)
{
	return Attributes->SetUINT64(Key, Pack2UINT32AsUINT64(Width, Height));
}
inline HRESULT MFGetAttributeSize(IMFAttributes* Attributes, REFGUID Key, UINT32* Width, UINT32* Height)
{
	UINT64 Packed = 0;
	const HRESULT Hr = Attributes->GetUINT64(Key, &Packed);
	// On failure Width and Height stay as they were, so a caller can preset defaults or must check
	// the result.
	if (SUCCEEDED(Hr)) Unpack2UINT32AsUINT64(Packed, Width, Height);
	return Hr;
}
// The ratio is stored as given, without reduction: 60 over 2 and 30 over 1 are different values to
// anything that compares the raw attribute.
inline HRESULT MFSetAttributeRatio(IMFAttributes* Attributes, REFGUID Key, UINT32 Numerator, UINT32 Denominator)
{
	return Attributes->SetUINT64(Key, Pack2UINT32AsUINT64(Numerator, Denominator));
}
inline HRESULT MFGetAttributeRatio(IMFAttributes* Attributes, REFGUID Key, UINT32* Numerator, UINT32* Denominator)
{
	// Size and ratio share one layout, with the first number in the high half, so the same
	// unpacking serves both.
	return MFGetAttributeSize(Attributes, Key, Numerator, Denominator);
}
// Falls back to Default when the key is missing and also when it holds another type, so the caller
// cannot tell these cases apart. Attributes itself must not be null.
inline UINT32 MFGetAttributeUINT32(IMFAttributes* Attributes, REFGUID Key, UINT32 Default)
{
	UINT32 Value = Default;
	return SUCCEEDED(Attributes->GetUINT32(Key, &Value)) ? Value : Default;
}
