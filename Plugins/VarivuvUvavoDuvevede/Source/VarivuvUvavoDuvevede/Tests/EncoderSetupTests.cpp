// The encoder's set-up: output names and folders, frame-rate defaults, last-seconds windows and what cannot be
// recorded.
#include "EncoderPumpSupport.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"

#include <regex>

// Each case gives a new encoder one SetupEncoder call and compares the path, frame rate, window or
// audio rate it stored with the expected value. No recording is started, so the tests cover only
// what is decided before the encoder runs. The fixture supplies the scratch folder, the engine and
// the recorder settings, and FTestAccess reads the private fields. The audio device hooks, the
// largest window and the command line belong to the process, not to an encoder, so a test has to
// change them before the encoder that should see them is built or set up.
TEST_F(RuntimeVideoEncoder, OutputNamesGetTheMp4EndingAndAnAbsolutePath)
{
	struct FCase
	{
		const TCHAR* Name;
		const TCHAR* Expected; // relative to the scratch folder; null: the set-up fails
	};
	// The ending is compared without regard to case, so "clip.MP4" stays as it is, while a foreign
	// ending is kept and ".mp4" goes behind it. A path that ends in a slash has no file name and
	// is refused.
	const FCase Cases[] = {
		{TEXT("clip"), TEXT("clip.mp4")},
		{TEXT("clip.MP4"), TEXT("clip.MP4")},
		{TEXT("clip.mov"), TEXT("clip.mov.mp4")},
		{TEXT("nested/deeper/take"), TEXT("nested/deeper/take.mp4")},
		{TEXT("out/"), nullptr},
	};
	for (const FCase& Case : Cases)
	{
		FBufferOnlyVideoEncoder Encoder;
		const bool bSetUp = Encoder.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + Case.Name);
		EXPECT_EQ(bSetUp, Case.Expected != nullptr) << ToStd(Case.Name);
		if (Case.Expected)
		{
			EXPECT_EQ(ToStd(Encoder.GetOutputPath()), ToStd(Folder + Case.Expected));
			// The scratch folder starts without "nested/deeper", so this shows that the set-up
			// itself makes missing folders, before anything is recorded.
			EXPECT_TRUE(FPaths::DirectoryExists(FPaths::GetPath(Encoder.GetOutputPath())));
		}
	}

	// A relative name is made absolute.
	FBufferOnlyVideoEncoder Relative;
	ASSERT_TRUE(Relative.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, TEXT("relative_clip")));
	EXPECT_FALSE(FPaths::IsRelative(Relative.GetOutputPath()));
	EXPECT_TRUE(Relative.GetOutputPath().EndsWith(TEXT("/relative_clip.mp4")));
}

TEST_F(RuntimeVideoEncoder, AutomaticNameIsTheLocalTimeInTheSavedFolder)
{
	// The switch moves the saved folder into the scratch folder, so it has to be on the command
	// line before a set-up resolves the automatic name.
	FCommandLine::Append(*(FString(TEXT(" -saveddir=")) + Folder + TEXT("Saved")));
	for (const TCHAR* Auto : {TEXT("%auto%"), TEXT("%AUTO%"), TEXT("%Auto%")})
	{
		FBufferOnlyVideoEncoder A;
		FBufferOnlyVideoEncoder B;
		ASSERT_TRUE(A.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Auto));
		ASSERT_TRUE(B.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Auto));
		const std::string Path = ToStd(A.GetOutputPath());
		EXPECT_TRUE(std::regex_match(Path, std::regex(ToStd(Folder) + "Saved/\\d{4}\\.\\d{2}\\.\\d{2}-\\d{2}\\.\\d{2}\\.\\d{2}\\.mp4"))) << Path;
		// Two recordings started within the same second share the name (unless the second turned over).
		const std::string Other = ToStd(B.GetOutputPath());
		// The six characters cut off are the two digits of the seconds and ".mp4", so the names
		// are compared down to the minute.
		EXPECT_EQ(Path.substr(0, Path.size() - 6), Other.substr(0, Other.size() - 6));
	}
}

TEST_F(RuntimeVideoEncoder, FrameRateDefaultsAndLastSecondsWindows)
{
	struct FCase
	{
		int32 Fps;
		float LastSeconds;
		int32 ExpectedFps;
		bool bLastSecondsMode;
		float Window;
	};
	// A rate of zero or less becomes 30. Last seconds of zero or less turn the mode off and leave
	// the window at MAX_flt, while a positive value becomes the window, cut to the configured
	// maximum: 900 becomes 600.
	const FCase Cases[] = {
		{0, -1.f, 30, false, MAX_flt},
		{-5, 0.f, 30, false, MAX_flt},
		{60, -0.5f, 60, false, MAX_flt},
		{30, 5.f, 30, true, 5.f},
		{30, 900.f, 30, true, 600.f},
	};
	for (const FCase& Case : Cases)
	{
		FBufferOnlyVideoEncoder Encoder;
		ASSERT_TRUE(Encoder.SetupEncoder(W, H, Case.Fps, FRuntimeEncoderSettings(), false, false, Case.LastSeconds, Folder + TEXT("x")));
		EXPECT_EQ(FTestAccess::FrameRate(Encoder), Case.ExpectedFps);
		EXPECT_EQ(FTestAccess::LastSecondsMode(Encoder), Case.bLastSecondsMode) << Case.LastSeconds;
		EXPECT_EQ(FTestAccess::VideoWindow(Encoder), Case.Window) << Case.LastSeconds;
	}
	FBufferOnlyVideoEncoder Default;
	// Ring capacities are read before any set-up because they are fixed at construction, from the
	// largest window configured at that moment: 65535 entries for 600 s, 1023 for 10 s.
	EXPECT_EQ(FTestAccess::VideoCapacity(Default), 65535u);
	EXPECT_EQ(FTestAccess::AudioCapacity(Default), 65535u);
	RecorderSettings()->MaxLastSecondsToRecord = 10.f;
	FBufferOnlyVideoEncoder Ten;
	EXPECT_EQ(FTestAccess::VideoCapacity(Ten), 1023u);
	ASSERT_TRUE(Ten.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, 20.f, Folder + TEXT("x")));
	EXPECT_EQ(FTestAccess::VideoWindow(Ten), 10.f);
}

TEST_F(RuntimeVideoEncoder, SetupRefusesWhatCannotBeRecorded)
{
	{
		FAudioDeviceTestHooks::SetMainDeviceAvailable(false);
		FBufferOnlyVideoEncoder Encoder;
		EXPECT_FALSE(Encoder.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, -1.f, Folder + TEXT("a")));
		EXPECT_EQ(FTestAccess::AudioSampleRate(Encoder), -1);
		EXPECT_FALSE(FTestAccess::OpenPending(Encoder));
		FAudioDeviceTestHooks::SetMainDeviceAvailable(true);
	}
	for (int32 Rate : {96000, 22050})
	{
		FAudioDeviceTestHooks::SetMainDeviceSampleRate(Rate);
		FBufferOnlyVideoEncoder Encoder;
		EXPECT_FALSE(Encoder.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, -1.f, Folder + TEXT("a")));
		// The device's rate is stored even when it is the reason for the refusal, unlike the
		// missing device above, which leaves -1.
		EXPECT_EQ(FTestAccess::AudioSampleRate(Encoder), Rate);
	}
	for (int32 Rate : {44100, 48000})
	{
		FAudioDeviceTestHooks::SetMainDeviceSampleRate(Rate);
		FBufferOnlyVideoEncoder Encoder;
		EXPECT_TRUE(Encoder.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, -1.f, Folder + TEXT("a")));
		EXPECT_EQ(FTestAccess::AudioSampleRate(Encoder), Rate);
	}
	// Audio off: the device is not asked.
	FAudioDeviceTestHooks::SetMainDeviceAvailable(false);
	FBufferOnlyVideoEncoder Silent;
	EXPECT_TRUE(Silent.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("a")));
	FAudioDeviceTestHooks::SetMainDeviceAvailable(true);

	// A read-only folder, and a folder that cannot be made (a file is in its way).
	const std::string ReadOnly = ToStd(Folder) + "readonly";
	std::filesystem::create_directories(ReadOnly);
	::chmod(ReadOnly.c_str(), 0555);
	FBufferOnlyVideoEncoder Locked;
	EXPECT_FALSE(Locked.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("readonly/clip")));
	EXPECT_FALSE(FTestAccess::OpenPending(Locked));
	// The absolute path is stored before the folder is found to be unusable, so it can be read
	// after a failed set-up.
	EXPECT_FALSE(FPaths::IsRelative(Locked.GetOutputPath()));
	::chmod(ReadOnly.c_str(), 0755);
	{
		std::FILE* Blocker = std::fopen((ToStd(Folder) + "blocker").c_str(), "w");
		std::fclose(Blocker);
	}
	FBufferOnlyVideoEncoder Blocked;
	EXPECT_FALSE(Blocked.SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, false, -1.f, Folder + TEXT("blocker/sub/clip")));
}
