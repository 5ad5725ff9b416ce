// Codec-API properties of the encoders, with the identifiers the system's contract gives.
#pragma once

#include "WindowsTypes.h"

// Supplies the GUID keys and enum values with which a caller describes an encoder's rate control,
// quality, speed, mean bit rate, latency and H.264 profile.
inline constexpr GUID CODECAPI_AVEncCommonRateControlMode = {0x1C0608E9, 0x370C, 0x4710, {0x8A, 0x58, 0xCB, 0x61, 0x81, 0xC4, 0x24, 0x23}};
inline constexpr GUID CODECAPI_AVEncCommonQuality = {0xFCBF57A3, 0x7EA5, 0x4B0C, {0x96, 0x44, 0x69, 0xB4, 0x0C, 0x39, 0xC3, 0x91}};
inline constexpr GUID CODECAPI_AVEncCommonQualityVsSpeed = {0x98332DF8, 0x03CD, 0x476B, {0x89, 0xFA, 0x3F, 0x9E, 0x44, 0x2D, 0xEC, 0x9F}};
inline constexpr GUID CODECAPI_AVEncCommonMeanBitRate = {0xF7222374, 0x2144, 0x4815, {0xB5, 0x50, 0xA3, 0x7F, 0x8E, 0x12, 0xEE, 0x52}};
inline constexpr GUID CODECAPI_AVLowLatencyMode = {0x9C27891A, 0xED7A, 0x40E1, {0x88, 0xE8, 0xB2, 0x27, 0x27, 0xA0, 0x24, 0xEE}};

// The mode is the value that goes with CODECAPI_AVEncCommonRateControlMode.
enum eAVEncCommonRateControlMode
{
	eAVEncCommonRateControlMode_CBR = 0,
	eAVEncCommonRateControlMode_PeakConstrainedVBR = 1,
	eAVEncCommonRateControlMode_UnconstrainedVBR = 2,
	eAVEncCommonRateControlMode_Quality = 3,
	eAVEncCommonRateControlMode_LowDelayVBR = 4,
	eAVEncCommonRateControlMode_GlobalVBR = 5,
	eAVEncCommonRateControlMode_GlobalLowDelayVBR = 6,
};

// The numbers are the profile_idc values of the H.264 standard, such as 100 for High.
enum eAVEncH264VProfile
{
	eAVEncH264VProfile_unknown = 0,
	eAVEncH264VProfile_Simple = 66,
	// Simple and Base share 66, so a switch cannot have a case for both.
	eAVEncH264VProfile_Base = 66,
	eAVEncH264VProfile_Main = 77,
	eAVEncH264VProfile_High = 100,
};
