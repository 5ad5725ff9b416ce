/*
 * Pins down what content and config files can see of the recorder's types: names, order, values,
 * flags and defaults, read back through reflection. The settings tests then write an Engine
 * configuration, set the project path and command line, start the config system again and read the
 * class defaults; that state is process-wide, so each of them sets it up before reading. The last
 * tests follow captured frames and packets through assignment, copy, move and the ring, and check
 * who holds the samples afterwards.
 */
#include "CapturedAudioPacket.h"
#include "CapturedVideoFrame.h"
#include "Containers/CircularQueue.h"
#include "RuntimeEncoderSettings.h"
#include "RuntimeSelectiveRenderingSettings.h"
#include "VarivuvUvavoDuvevede.h"
#include "VarivuvUvavoDuvevedeSettings.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
// The position in Names is the value expected of each entry: Profile_High stands third in its
// list, so it must be 2. An ASSERT returns only from the function it stands in, so a null Enum
// ends this call and the calling test goes on to its next enumeration.
void ExpectEnum(UEnum* Enum, const TCHAR* Name, std::initializer_list<const TCHAR*> Names)
{
	ASSERT_NE(Enum, nullptr);
	EXPECT_EQ(Enum->GetName(), FString(Name));
	// Blueprint accepts an enumeration only when it is stored in one byte.
	EXPECT_EQ(Enum->UnderlyingSize, 1);
	EXPECT_EQ(Enum->CppForm, UEnum::ECppForm::EnumClass);
	EXPECT_TRUE(Enum->HasSpecifier(TEXT("BlueprintType")));
	int32 Index = 0;
	for (const TCHAR* Expected : Names)
	{
		EXPECT_EQ(Enum->GetNameStringByIndex(Index), FString(Expected));
		EXPECT_EQ(Enum->GetValueByIndex(Index), Index);
		++Index;
	}
}
} // namespace

TEST(RecorderTypes, EnumerationsAreConsecutiveFromZero)
{
	ExpectEnum(StaticEnum<ERuntimeEncoderProfile>(), TEXT("ERuntimeEncoderProfile"), {TEXT("Profile_Baseline"), TEXT("Profile_Main"), TEXT("Profile_High")});
	ExpectEnum(StaticEnum<ERuntimeEncoderRCMode>(), TEXT("ERuntimeEncoderRCMode"), {TEXT("RC_Bitrate"), TEXT("RC_Quality")});
	ExpectEnum(StaticEnum<ERenderChannel>(), TEXT("ERenderChannel"),
		{TEXT("Default"), TEXT("SceneDepth"), TEXT("ObjectMask"), TEXT("WorldNormal"), TEXT("BaseColor"), TEXT("Metallic"),
			TEXT("Roughness"), TEXT("Specular"), TEXT("PackedMRSA"), TEXT("BoundingBox2D"), TEXT("CustomPostProcess")});
	ExpectEnum(StaticEnum<ERuntimeRecordingPreset>(), TEXT("ERuntimeRecordingPreset"),
		{TEXT("DefaultQuality"), TEXT("HighQuality"), TEXT("Performance"), TEXT("Quality2K"), TEXT("Quality2K_60FPS"),
			TEXT("Quality4K"), TEXT("Quality4K_60FPS"), TEXT("Custom")});
}

TEST(RecorderTypes, EncoderSettingsMembersInOrderWithDefaults)
{
	UScriptStruct* Struct = FRuntimeEncoderSettings::StaticStruct();
	EXPECT_EQ(Struct->GetName(), FString(TEXT("RuntimeEncoderSettings")));
	struct FMember { const TCHAR* Name; const TCHAR* Type; const TCHAR* Default; };
	// Rows stand in declaration order, and each default is written the way property export spells
	// it: an enumeration by its entry's name, a bool as False.
	const FMember Members[] = {
		{TEXT("VideoBitrate"), TEXT("int32"), TEXT("20000000")},
		{TEXT("Profile"), TEXT("ERuntimeEncoderProfile"), TEXT("Profile_High")},
		{TEXT("RCMode"), TEXT("ERuntimeEncoderRCMode"), TEXT("RC_Quality")},
		{TEXT("TargetQuality"), TEXT("int32"), TEXT("80")},
		{TEXT("WIN_QualityVsSpeed"), TEXT("int32"), TEXT("80")},
		{TEXT("WIN_bUseLowLatencyEncoding"), TEXT("bool"), TEXT("False")},
		{TEXT("KEYFRAME_INTERVAL"), TEXT("int32"), TEXT("10")},
	};
	const TArray<FProperty*>& Properties = Struct->GetOwnProperties();
	// The loop below uses one index for both lists, so a differing count has to end the test
	// before Members is read past its end.
	ASSERT_EQ(Properties.Num(), int32(UE_ARRAY_COUNT(Members)));
	const FRuntimeEncoderSettings Defaults;
	for (int32 I = 0; I < Properties.Num(); ++I)
	{
		FProperty* P = Properties[I];
		EXPECT_EQ(P->GetName(), FString(Members[I].Name));
		EXPECT_EQ(P->GetCPPType(), FString(Members[I].Type));
		EXPECT_TRUE(P->HasSpecifier(TEXT("EditAnywhere")) && P->HasSpecifier(TEXT("BlueprintReadWrite")));
		EXPECT_TRUE(P->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible));
		// Read and write access shows as the visible flag without the read-only one.
		EXPECT_FALSE(P->HasAnyPropertyFlags(CPF_BlueprintReadOnly));
		FString Text;
		// The value is found by adding the property's offset to the start of Defaults, so this
		// reads the default-constructed struct member by member.
		P->ExportTextItem(Text, P->ContainerPtrToValuePtr(&Defaults));
		EXPECT_EQ(Text, FString(Members[I].Default)) << P->GetName().ToUtf8();
	}
}

TEST(RecorderTypes, SelectiveRenderingSettingsHoldPlainActorArrays)
{
	UScriptStruct* Struct = FRuntimeSelectiveRenderingSettings::StaticStruct();
	EXPECT_EQ(Struct->GetName(), FString(TEXT("RuntimeSelectiveRenderingSettings")));
	const TArray<FProperty*>& Properties = Struct->GetOwnProperties();
	ASSERT_EQ(Properties.Num(), 2);
	EXPECT_EQ(Properties[0]->GetName(), FString(TEXT("ShowOnlyActors")));
	EXPECT_EQ(Properties[1]->GetName(), FString(TEXT("HiddenActors")));
	for (FProperty* P : Properties)
	{
		// The type text is compared whole, so changing the elements from raw pointers to a wrapped
		// pointer type fails here.
		EXPECT_EQ(P->GetCPPType(), FString(TEXT("TArray<AActor*>")));
		FArrayProperty* Array = CastField<FArrayProperty>(P);
		// CastField gives null for a property of another kind, so each cast is asserted before its
		// result is used.
		ASSERT_NE(Array, nullptr);
		FObjectProperty* Inner = CastField<FObjectProperty>(Array->Inner);
		ASSERT_NE(Inner, nullptr);
		// Reflected class names drop the C++ prefix, so AActor is Actor here.
		EXPECT_EQ(Inner->PropertyClassName, FString(TEXT("Actor")));
		EXPECT_TRUE(P->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible));
	}
	EXPECT_TRUE(FRuntimeSelectiveRenderingSettings().ShowOnlyActors.IsEmpty());
}

TEST(RecorderSettings, ClassIsEngineConfigWithConfigEditableKeys)
{
	UClass* Class = UVarivuvUvavoDuvevedeSettings::StaticClass();
	EXPECT_EQ(Class->GetName(), FString(TEXT("VarivuvUvavoDuvevedeSettings")));
	EXPECT_EQ(Class->GetSuperClass(), UObject::StaticClass());
	EXPECT_TRUE(Class->HasAllClassFlags(CLASS_Config | CLASS_DefaultConfig));
	EXPECT_EQ(Class->ClassConfigName, FName(TEXT("Engine")));
	// The section is /Script/, the module, a dot and the class name without its U. The ini texts
	// below spell out the same section, so after a rename of the module or class their keys would
	// no longer be found.
	EXPECT_EQ(UObject::GetConfigSectionName(Class), FString(TEXT("/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings")));
	const TCHAR* Keys[] = {TEXT("bUseHardwareAcceleration"), TEXT("bForceHardwareAccelerationForAllVendors"), TEXT("bDebugDumpEachFrame"),
		TEXT("MaxLastSecondsToRecord"), TEXT("bShowRecordingsInMediaFolders")};
	const TArray<FProperty*>& Properties = Class->GetOwnProperties();
	ASSERT_EQ(Properties.Num(), 5);
	for (int32 I = 0; I < 5; ++I)
	{
		EXPECT_EQ(Properties[I]->GetName(), FString(Keys[I]));
		EXPECT_TRUE(Properties[I]->HasAllPropertyFlags(CPF_Config | CPF_Edit));
		EXPECT_FALSE(Properties[I]->HasAnyPropertyFlags(CPF_BlueprintVisible));
	}
}

namespace
{
// A project folder of its own whose Engine configuration is the text given.
void UseProjectWithEngineConfig(const TCHAR* Name, const FString& EngineIni, const TCHAR* CommandLine = TEXT(""))
{
	const FString Dir = FPaths::ConvertRelativePathToFull(FString(TEXT("RecorderSettingsTest_")) + Name);
	FFileHelper::SaveStringToFile(EngineIni, *(Dir / TEXT("Config/DefaultEngine.ini")));
	FPaths::SetProjectFilePath(Dir / TEXT("Zorvacast5_6C.uproject"));
	FCommandLine::Set(CommandLine);
	// This comes last because it reads the ini file by way of the project path and applies the
	// command line set above. The empty default for CommandLine also clears an override left by an
	// earlier test.
	FConfigCacheIni::InitializeConfigSystem();
}
} // namespace

TEST(RecorderSettings, NoSectionMeansTheDefaults)
{
	// The file loads but holds only another class's section, so the values below are the ones the
	// class itself sets.
	UseProjectWithEngineConfig(TEXT("NoSection"), TEXT("[/Script/Engine.Engine]\nX=1\n"));
	const UVarivuvUvavoDuvevedeSettings* Settings = GetDefault<UVarivuvUvavoDuvevedeSettings>();
	EXPECT_TRUE(Settings->bUseHardwareAcceleration);
	EXPECT_FALSE(Settings->bForceHardwareAccelerationForAllVendors);
	EXPECT_FALSE(Settings->bDebugDumpEachFrame);
	EXPECT_EQ(Settings->MaxLastSecondsToRecord, 600.0f);
	EXPECT_TRUE(Settings->bShowRecordingsInMediaFolders);
}

TEST(RecorderSettings, SectionValuesAreLoaded)
{
	UseProjectWithEngineConfig(TEXT("Section"),
		TEXT("[/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings]\nbUseHardwareAcceleration=False\n")
		TEXT("bDebugDumpEachFrame=True\nMaxLastSecondsToRecord=30.5\nbShowRecordingsInMediaFolders=False\n"));
	const UVarivuvUvavoDuvevedeSettings* Settings = GetDefault<UVarivuvUvavoDuvevedeSettings>();
	EXPECT_FALSE(Settings->bUseHardwareAcceleration);
	// This key is absent from the section above, so it keeps its default beside the loaded ones.
	EXPECT_FALSE(Settings->bForceHardwareAccelerationForAllVendors);
	EXPECT_TRUE(Settings->bDebugDumpEachFrame);
	// 30.5 has an exact binary form, so the floats can be compared for plain equality.
	EXPECT_EQ(Settings->MaxLastSecondsToRecord, 30.5f);
	EXPECT_FALSE(Settings->bShowRecordingsInMediaFolders);
}

TEST(RecorderSettings, CommandLineOverrideWins)
{
	// The file says False and the switch says True for the same key, so True can only come from
	// the command line. The switch names the config, the section in brackets, then the key and its
	// value.
	UseProjectWithEngineConfig(TEXT("Override"),
		TEXT("[/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings]\nbForceHardwareAccelerationForAllVendors=False\n"),
		TEXT("-ini:Engine:[/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings]:bForceHardwareAccelerationForAllVendors=True"));
	EXPECT_TRUE(GetDefault<UVarivuvUvavoDuvevedeSettings>()->bForceHardwareAccelerationForAllVendors);
	EXPECT_EQ(GetDefault<UVarivuvUvavoDuvevedeSettings>()->MaxLastSecondsToRecord, 600.0f);
}

TEST(CapturedRecords, FrameAssignmentHandsOverPixelsAndRefusedFramesKeepThem)
{
	FCapturedVideoFrame Source;
	Source.Pixels.SetNumZeroed(16);
	Source.Timestamp = 333333;
	Source.Width = 2;
	Source.Height = 2;
	Source.PixelFormat = 2;
	FCapturedVideoFrame Target;
	// Plain assignment from a named frame moves the pixels instead of copying them: Target gets
	// the 16 and Source is left empty. Code that needs the picture afterwards must read it from
	// the target.
	Target = Source;
	EXPECT_TRUE(Source.Pixels.IsEmpty());
	EXPECT_EQ(Target.Pixels.Num(), 16);
	EXPECT_EQ(Target.Timestamp, 333333);
	EXPECT_EQ(Target.Width, 2);
	EXPECT_EQ(Target.PixelFormat, 2);

	// One slot stays free to tell a full ring from an empty one, so a size of 2 leaves room for
	// one.
	TCircularQueue<FCapturedVideoFrame> Ring(2); // holds one frame
	EXPECT_TRUE(Ring.Enqueue(Target));
	EXPECT_TRUE(Target.Pixels.IsEmpty());
	FCapturedVideoFrame Refused;
	Refused.Pixels.SetNumZeroed(8);
	// The ring is full, so the call must fail before it takes the pixels; the caller still holds
	// all 8 and can offer the frame again.
	EXPECT_FALSE(Ring.Enqueue(Refused));
	EXPECT_EQ(Refused.Pixels.Num(), 8);
}

TEST(CapturedRecords, PacketCopiesExactlyTheSampleCount)
{
	const float Samples[6] = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f};
	FCapturedAudioPacket Packet;
	// Six interleaved samples over 2 channels make 3 frames, and 3 frames at 48000 per second last
	// 62.5 microseconds.
	Packet.Buffer = Audio::TSampleBuffer<float>(Samples, 6, 2, 48000);
	Packet.Timestamp = 5;
	FCapturedAudioPacket Copy = Packet;
	EXPECT_EQ(Packet.Buffer.GetNumSamples(), 6);
	EXPECT_EQ(Copy.Buffer.GetNumSamples(), 6);
	EXPECT_EQ(Copy.Buffer.GetNumFrames(), 3);
	EXPECT_EQ(Copy.Buffer.GetNumChannels(), 2);
	EXPECT_EQ(Copy.Buffer.GetSampleRate(), 48000);
	EXPECT_FLOAT_EQ(Copy.Buffer.GetSampleDuration(), 3.f / 48000.f);
	EXPECT_EQ(Copy.Buffer.GetArrayView().Num(), 6);
	EXPECT_EQ(Copy.Buffer.GetData()[5], -0.3f);
	EXPECT_EQ(Copy.Timestamp, 5);
	// Different addresses show that the copy has samples of its own.
	EXPECT_NE(Copy.Buffer.GetData(), Packet.Buffer.GetData());
}

TEST(CapturedRecords, APacketMovedOutLeavesNoSamplesBehind)
{
	// A ring hands packets out by moving them; what stays in the slot must not hold the samples, or a long
	// recording's sound piles up in the slots the ring has passed.
	const float Samples[4] = {0.1f, -0.1f, 0.2f, -0.2f};
	FCapturedAudioPacket Packet;
	Packet.Buffer = Audio::TSampleBuffer<float>(Samples, 4, 2, 48000);
	Packet.Timestamp = 7;
	FCapturedAudioPacket Moved = MoveTemp(Packet);
	EXPECT_EQ(Moved.Buffer.GetNumSamples(), 4);
	EXPECT_EQ(Moved.Buffer.GetNumFrames(), 2);
	EXPECT_EQ(Moved.Buffer.GetData()[3], -0.2f);
	EXPECT_EQ(Moved.Timestamp, 7);
	EXPECT_EQ(Packet.Buffer.GetNumSamples(), 0);
	// Max is the capacity, not the count: zero shows that the memory itself went with the move,
	// where a merely emptied array could still hold on to it.
	EXPECT_EQ(Packet.Buffer.GetArrayView().Max(), 0);

	TCircularQueue<FCapturedAudioPacket> Ring(4);
	ASSERT_TRUE(Ring.Enqueue(MoveTemp(Moved)));
	FCapturedAudioPacket Out;
	ASSERT_TRUE(Ring.Dequeue(Out));
	EXPECT_EQ(Out.Buffer.GetNumSamples(), 4);
}
